// What the scripts of a Lua state were handed. Each factory that gives a script an object it must
// free (a sprite, an interface element, a document, a path, a sound) lists it here by its checked
// handle, never by its pointer, with its class. The list is walked when the state closes, after
// lua_close and with no state left, so no end calls into the closed state: each live object ends by
// its class's rule, and what an owner outside the state holds lives on with that owner. Within a
// state each class holds at most its cap of live objects; past it the factory answers nil before it
// makes anything, with one line each time the cap is reached. What native code makes, even during
// a script call, is not listed. Main thread only.
#pragma once

#include "native/core/call_ref.h"
#include "native/core/object_handles.h"

#include <cstdint>

namespace luaKiv {

// A class of objects scripts make and free themselves, declared once beside its factories (a
// namespace-scope constant: it takes its count group at static initialisation).
class StateClass {
public:
    // name: plural, for the refusal line; freedBy: the script call that frees one; why: the cap's
    // reason; end: ends a live object of the class after its state closed.
    StateClass(const char* name, uint32_t cap, const char* why, const char* freedBy,
               void (*end)(void* object));
    StateClass(const StateClass&) = delete;
    StateClass& operator=(const StateClass&) = delete;

    const char* getName() const { return mName; }
    uint32_t getCap() const { return mCap; }
    const char* getReason() const { return mWhy; }
    uint32_t liveCount() const; // live objects of the class the current state was handed
    // Whether the current state may be handed one more: false at the cap, with one line naming the
    // factory, the class and the reason each time the cap is reached. Costs a count's read.
    bool hasRoom(const char* factory);

private:
    friend struct StateObjectsAccess;
    const char* mName;
    uint32_t mCap;
    const char* mWhy;
    const char* mFreedBy;
    void (*mEnd)(void* object);
    uint8_t mGroup = 0;      // its count group in the handle table
    bool mCapLogged = false; // since the class last had room
};

// The one door of every factory (nothing else lists an object with a state): asks the class for
// room first, then calls make (the new object, or null) and hands what it gives to the current
// state. Past the cap nothing is made, attached or retired, and null comes back.
void* makeForState(StateClass& cls, const char* factory, CallRef<void*> make);
// The same, typed as make's object.
template <class Make>
auto makeForState(StateClass& cls, const char* factory, Make&& make) -> decltype(make()) {
    return static_cast<decltype(make())>(makeForState(cls, factory, CallRef<void*>(make)));
}

// Where the list stands: objects handed from here on are listed after the mark.
uint64_t getStateMark();
// Calls visit(object) for each live object of the class handed since the mark, in the order they
// were handed; each is resolved at its turn, so one an earlier visit ended is skipped.
void forEachHandedSince(uint64_t mark, const StateClass& cls, void (*visit)(void* object));

// Ends what the closed state was handed, each by its class's rule, and empties the list. Called by
// luaKiv::destroy once the state is gone.
void endStateObjects();
int getStateObjectEntries(); // the list's entries, live or not (for tests of its bound)
// The class of that name ("sprites", "interface elements", "documents", "paths", "sounds"); null
// for none.
const StateClass* findStateClass(const char* name);

} // namespace luaKiv
