// The two roots of every object a star base owns: BaseObject ties it to its star base and names
// its kind; BaseObjectUID adds the unique id by which client, server and scripts name a placed
// object.
#pragma once

#include <cstdint>

namespace gameAPI {

class StarBase;

class BaseObject {
public:
    enum ObjectType { otBuilding = 0, otProcess = 1, otGarbage = 2, otDecoration = 3 };

    explicit BaseObject(StarBase* starBase);
    virtual ~BaseObject() = default;
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    virtual int getObjectType() const = 0;

    StarBase* getStarBase() const { return mStarBase; }

protected:
    StarBase* mStarBase; // not owned: the star base owns the object
};

class BaseObjectUID : public BaseObject {
public:
    // A uid of 0 takes the next generated one: objects the client creates before the server
    // has seen them.
    BaseObjectUID(uint32_t uid, StarBase* starBase);

    virtual bool hasDrone() const = 0;
    virtual int droneUID() const = 0;

    uint32_t getUID() const { return mUID; }

    // The program-wide counter: each star base seeds it with the profile's last uid.
    static uint32_t generateUID();
    static void setLastUID(uint32_t value);
    static uint32_t getLastUID() { return msLastUID; }

private:
    uint32_t mUID;
    static uint32_t msLastUID;
};

} // namespace gameAPI
