// Checked handles of native objects that scripts hold: a slot and the generation it had when the
// object was attached. Detaching an object bumps the slot's generation, so every userdata that
// still names it resolves to null from then on. Objects may be attached and detached on any
// thread (the resource loader's worker makes materials and textures); the table is locked.
#pragma once

#include <cstdint>

namespace luaKiv {

namespace objectHandlesDetail {
// Moved by detachObject (a release increment) while it holds the table's lock, after the slot went
// dead. Read and moved through the compiler's atomic builtins: <atomic> here would bring the POSIX
// declarations (pause, ...) into every binding's file.
inline uint64_t gDetachCount = 0;
} // namespace objectHandlesDetail

struct ObjectHandle {
    uint32_t slot = 0; // 0: no handle
    uint32_t generation = 0;
    bool isSet() const { return slot != 0; }
};

// Makes the object reachable from scripts; the same handle while it stays attached.
ObjectHandle attachObject(void* object);
// Every handle of the object goes dead; nothing for an object that is not attached.
void detachObject(void* object);
ObjectHandle findObjectHandle(const void* object); // an unset handle when not attached
int getAttachedObjectCount();

// The object, or null once it was detached.
void* resolveHandle(ObjectHandle handle);
// Grows with every detach: a pointer resolved while the count stayed the same is still attached,
// so a holder may keep it without resolving again. Inline: the binding asks it on every call
// through a pointer object.
inline uint64_t getDetachCount() {
    return __atomic_load_n(&objectHandlesDetail::gDetachCount, __ATOMIC_ACQUIRE);
}

// Lends an object to scripts for one scope, such as the script callback that receives it.
class ScopedScriptObject {
public:
    explicit ScopedScriptObject(void* object) : mObject(object) { attachObject(object); }
    ~ScopedScriptObject() { detachObject(mObject); }
    ScopedScriptObject(const ScopedScriptObject&) = delete;
    ScopedScriptObject& operator=(const ScopedScriptObject&) = delete;

private:
    void* mObject;
};

} // namespace luaKiv
