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

#include <cstddef>
#include <cstdint>
#include <memory>

namespace luaKiv {
class SafeDelete;
}

namespace gameAPI {

class StarBase;

// Storage for the objects a star base makes as it loads: hundreds of buildings, processes, garbage
// and decorations are placed one after another in a few large chunks instead of taking a heap
// allocation each, and their frees only count down. The room of a freed object is kept for the
// next object of its size that the store places, so a load that makes and refuses objects keeps
// no more room than it holds at once. The chunks go with the last of the store's objects or its
// owner, whichever goes last, so a placed object may outlive its base. Main thread only, as the
// star base is.
class ObjectStore {
public:
    static constexpr size_t kChunkBytes = 32 * 1024;
    static constexpr size_t kLargestPlaced = 1024; // bytes of a block; larger objects take the heap

    static ObjectStore* create();
    void release();                       // the owner lets go
    bool holds(const void* object) const; // placed in one of the store's chunks
    static int getLiveCount();            // stores whose chunks are still there

    // While it lives, the base objects made on this thread are placed in the store.
    class Placing {
    public:
        explicit Placing(ObjectStore* store);
        ~Placing();
        Placing(const Placing&) = delete;
        Placing& operator=(const Placing&) = delete;

    private:
        ObjectStore* mOuter;
    };

private:
    friend class BaseObject;
    struct Chunk;
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr size_t kBlockStep = 16;
    ObjectStore() = default;
    ~ObjectStore();
    // A block of that many bytes (a multiple of kBlockStep); null when larger than kLargestPlaced.
    void* place(size_t bytes);
    void takeBack(void* block, size_t bytes); // a placed object was freed
    void drop();                              // the owner let go, or an object's block came back

    int mUsers = 1; // the owner and each object placed here and not yet freed
    Chunk* mChunks = nullptr;
    unsigned char* mNext = nullptr; // free room of the newest chunk
    unsigned char* mEnd = nullptr;
    FreeBlock* mFreeBlocks[kLargestPlaced / kBlockStep] = {}; // by size: kBlockStep, 2 kBlockStep ...
};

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

    // Objects made while an ObjectStore places them come from its chunks, the others from the
    // heap; a delete frees either.
    static void* operator new(size_t size);
    static void operator delete(void* object, size_t size);
    // The bytes operator new gave the object (its dynamic type's): the range its free checks.
    static size_t blockBytesOf(const BaseObject* object);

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

protected:
    friend class luaKiv::SafeDelete;
    ~BaseObjectUID() override = default; // freed through release only, as every base object

private:
    uint32_t mUID;
    static uint32_t msLastUID;
};

template <class T> using ObjectPtr = std::unique_ptr<T, BaseObject::Release>;

} // namespace gameAPI
