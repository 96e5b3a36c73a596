// The Lua heap on the program's memory ledger. Every block a state takes is charged to the Lua
// heap's share (ledger::Kept::luaHeap) by what the C heap holds for it, malloc's own bytes
// included, and given back when Lua frees or shrinks it. A growth past the share is refused only
// while a raise is caught (a protected call runs on the main thread): the call then ends with
// Lua's memory error, which a script's pcall sees. Outside one (the host's own pushes, luaL_ref,
// the libraries' opening) a block is never refused, so no refusal makes Lua panic; a free or a
// shrink is never refused.
//
// Lua 5.1 has no emergency collection: once a block was refused, the host's next return to depth
// 0 (recover) restarts the collector, brings its pause and step back within what keeps a live set
// of half the share unrefused, and runs a full collection under a protected call of its own,
// inside the call's entry (its finalisers are the call's: bounded in time, and their blocks
// refused past the share as any other); it says the refusals in one line a second at most, which
// is the one line of the calls that failed with the memory error.
#pragma once

#include <cstdint>

struct lua_State;

namespace luaKiv::heap {

// The collector's settings of a state: a cycle starts once the heap is 150% of what the last one
// kept, and runs whole at that step. Lua's own incremental steps fall behind large allocations
// (a step's work is fixed, whatever a block's size), and its 200% would start a cycle of a live
// set of half the share only at the share itself: with these a live set of half the share and
// blocks of up to a quarter of it are never refused.
constexpr int kPause = 150;
constexpr int kStepMul = 0; // Lua's "no limit": the cycle in one step

lua_State* newState(); // a state on the ledger's allocator, the collector set as above; null on failure
// After a host call into L returned: when a block was refused since the last time and no call
// runs, restarts the collector and collects in full (a finaliser's error logged), and says it.
namespace detail {
inline uint64_t gUnrecovered = 0; // blocks refused, every state together, no recovery has seen
void recover(lua_State* L);
} // namespace detail
inline void recover(lua_State* L) {
    if (detail::gUnrecovered != 0) detail::recover(L);
}
uint64_t getRefusals(); // blocks refused so far, every state together

// While one lives, no block of L's heap is refused, protected call or not: the host's own making
// of a state (its libraries, its layout probes, its bindings) before any script runs.
class Unrefused {
public:
    explicit Unrefused(lua_State* L);
    ~Unrefused();
    Unrefused(const Unrefused&) = delete;
    Unrefused& operator=(const Unrefused&) = delete;

private:
    int* mDepth;
};

} // namespace luaKiv::heap
