// The two roots of every object a star base owns: BaseObject ties it to its star base and names
// its kind; BaseObjectUID adds the unique id by which client, server and scripts name a placed
// object.
//
// Ending and freeing are two steps. release ends an object at once (onEnd: it leaves its star
// base's lists, does its side effects on other objects, its script handles go dead) and frees it
// at the safe point, when no script call that may hold it is on the stack; the free touches only
// the object itself. A release of an ended object does nothing.
#pragma once

#include "native/core/call_gate.h"
#include "sources/gameapi/profile/profile.h"

#include <cstdint>
#include <memory>

namespace luaKiv {
class SafeDelete;
}

namespace gameAPI {

class StarBase;

class BaseObject {
public:
    enum ObjectType { otBuilding = 0, otProcess = 1, otGarbage = 2, otDecoration = 3 };

    explicit BaseObject(StarBase* starBase);
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    // Ends the object now and frees it at the safe point; null-safe, nothing once ended.
    static void release(BaseObject* object);
    bool isEnded() const { return mEnded; }
    // An owner's deleter: ObjectPtr below.
    struct Release {
        void operator()(BaseObject* object) const { release(object); }
    };

    virtual int getObjectType() const = 0;

    // Taken before a step that may reach a script (a handler told of a change): holds() says the
    // base was not released and the object (when one is given) was not ended. When not, the
    // caller stops without touching either and sends no action. While it lives, what a script
    // ends is freed only after it.
    class Watch {
    public:
        explicit Watch(const BaseObject* object) : mObject(object) {}
        bool holds() const { return mBaseWatch.holds() && (!mObject || !mObject->isEnded()); }

    private:
        luaKiv::CallScope mHold;
        profile::BaseWatch mBaseWatch;
        const BaseObject* mObject;
    };

    StarBase* getStarBase() const { return mStarBase; }

protected:
    friend class luaKiv::SafeDelete;
    // Reports a free of an object that was not ended, or one under a script call.
    virtual ~BaseObject();
    // The end step: an override does its own part, then calls its parent's.
    virtual void onEnd() {}

    StarBase* mStarBase; // not owned: the star base owns the object

private:
    bool mEnded = false;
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

template <class T> using ObjectPtr = std::unique_ptr<T, BaseObject::Release>;

} // namespace gameAPI
