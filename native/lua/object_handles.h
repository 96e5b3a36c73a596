// Checked handles of native objects that scripts hold: a slot and the generation it had when the
// object was attached. Detaching an object bumps the slot's generation, so every userdata that
// still names it resolves to null from then on. Main thread only.
#pragma once

#include <cstdint>

namespace luaKiv {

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

namespace detail {
struct HandleSlot {
    void* object;
    uint32_t generation;
};
extern HandleSlot* gSlots;
extern uint32_t gNumSlots;
} // namespace detail

// The object, or null once it was detached.
inline void* resolveHandle(ObjectHandle handle) {
    if (handle.slot >= detail::gNumSlots) return nullptr;
    const detail::HandleSlot& slot = detail::gSlots[handle.slot];
    return slot.generation == handle.generation ? slot.object : nullptr;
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
