// Checked handles of native objects that scripts hold: a slot and the generation it had when the
// object was attached. Detaching an object bumps the slot's generation, so every userdata that
// still names it resolves to null from then on. Objects may be attached and detached on any
// thread (the resource loader's worker makes materials and textures); the table is locked.
//
// Ending is not detaching: an object a script ends (endObject) loses its handles and its address
// stays marked until its destructor detaches it, so code that attaches an object it did not make
// (a copy naming its star base, a push) gets an unset handle for it between the end and the free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace luaKiv {

namespace objectHandlesDetail {
// Moved by detachObject and endObject (a release increment) while it holds the table's lock, after the slot
// went dead. Read and moved through the compiler's atomic builtins: <atomic> here would bring the POSIX
// declarations (pause, ...) into every binding's file.
inline uint64_t gDetachCount = 0;
} // namespace objectHandlesDetail

struct ObjectHandle {
    uint32_t slot = 0; // 0: no handle
    uint32_t generation = 0;
    bool isSet() const { return slot != 0; }
};

// Makes the object reachable from scripts; the same handle while it stays attached. An unset
// handle for an ended object (endObject), until its destructor detaches it.
ObjectHandle attachObject(void* object);
// Every handle of the object goes dead and an end mark of its address (or of a block starting
// there) is cleared: for objects that live on, and for every destructor of a class that ends.
void detachObject(void* object);
// The end of an object a script may reach: its handles go dead and no attach gives it one again
// until detachObject. Its destructor detaches, so a block used again attaches normally.
void endObject(void* object);
// endObject of the object at the start of the block and of every object inside its bytes (its
// member parts, theirs too): an attach of any address in the block is refused. detachObject of
// its start clears the mark; detachObjectBlock also kills what was attached inside since.
void endObjectBlock(void* object, size_t bytes);
void detachObjectBlock(void* object, size_t bytes);
// Marked by endObject or inside a block marked by endObjectBlock.
bool isObjectEnded(const void* object);
ObjectHandle findObjectHandle(const void* object); // an unset handle when not attached
// An address in [begin, begin + bytes) that is attached (*attached set) or marked ended, or inside
// an ended block; null when the range holds none.
const void* findObjectIn(const void* begin, size_t bytes, bool* attached);
int getAttachedObjectCount();

// Counts of live objects by group: an attached object counted in a group (1 to kCountGroups - 1)
// leaves its group's count when its handle goes dead (a detach or an end), so each count stays the
// number of its objects still reachable. False when the handle is dead or counted already.
constexpr uint8_t kCountGroups = 16;
bool countObject(ObjectHandle handle, uint8_t group);
void uncountObject(ObjectHandle handle); // nothing for a dead or uncounted handle
uint32_t getCountedObjects(uint8_t group);

// Runs check(context) with the table locked and every object address it keeps masked, so that a
// leak check finds no object reachable through the table alone.
void runWithObjectsHidden(void (*check)(void* context), void* context);

// The object, or null once it was detached.
void* resolveHandle(ObjectHandle handle);
// Grows with every detach: a pointer resolved while the count stayed the same is still attached,
// so a holder may keep it without resolving again. Inline: the binding asks it on every call
// through a pointer object.
inline uint64_t getDetachCount() {
    return __atomic_load_n(&objectHandlesDetail::gDetachCount, __ATOMIC_ACQUIRE);
}

// Lends an object to scripts for one scope, such as the script callback that receives it. An
// object ended meanwhile keeps its end mark: its own destructor clears it.
class ScopedScriptObject {
public:
    explicit ScopedScriptObject(void* object) : mObject(object) { attachObject(object); }
    ~ScopedScriptObject() {
        if (!isObjectEnded(mObject)) detachObject(mObject);
    }
    ScopedScriptObject(const ScopedScriptObject&) = delete;
    ScopedScriptObject& operator=(const ScopedScriptObject&) = delete;

private:
    void* mObject;
};

} // namespace luaKiv
