#include "native/lua/lua_heap.h"

#include "native/core/call_gate.h"
#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/lua/lua515_layout.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>

namespace luaKiv::heap {
namespace {

// What one state's allocator knows. A slot is taken by newState and given up by the state's last
// free (its own block, the first it took).
struct Heap {
    bool used = false;
    lua_State* main = nullptr;    // set once the state stands: until then nothing is refused
    bool readsCatchPoint = false; // the layout's catch point was found sound: else the call stack
    int unrefused = 0;            // Unrefused scopes alive: nothing refused
    uint64_t held = 0;
    uint64_t refused = 0, recovered = 0;
    int collectRef = LUA_NOREF;
};
constexpr int kHeaps = 4;
Heap gHeaps[kHeaps];
uint64_t gRefusals = 0;
uint64_t gUnsaid = 0; // refusals not said yet
std::chrono::steady_clock::time_point gLastLine{};

void* const& catchPointOf(lua_State* L) {
    return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(L) +
                                           offsetof(lua515::State, errorJmp));
}

bool caught(const Heap& heap) {
    if (!heap.main) return false;
    if (heap.readsCatchPoint) return catchPointOf(heap.main) != nullptr;
    lua_Debug ar;
    return lua_getstack(heap.main, 0, &ar) != 0;
}

// What the C heap holds for a block: its usable bytes and the chunk's size word before them. On
// glibc 2.36 the arena's bytes in use (mallinfo2) grow by exactly this, block for block; a block
// mapped on its own (from 128 KiB) holds 8 bytes more. Read from the block, so a free gives back
// what its making took whatever size Lua says it had.
uint64_t heldBy(void* block) {
    return malloc_usable_size(block) + sizeof(size_t);
}

// What a block of `bytes` will hold, before it is made: glibc's chunk for it, in whole pages from
// the size it maps blocks on their own. A block that ends up holding more (an arena chunk grown in
// place into a neighbour too small to split off) is charged the few bytes more after it is made.
constexpr uint64_t kMappedFrom = 128 * 1024;
constexpr uint64_t kPage = 4096;
uint64_t heldFor(size_t bytes) {
    const uint64_t chunk = std::max<uint64_t>(32, (bytes + sizeof(size_t) + 15) & ~uint64_t(15));
    if (bytes < kMappedFrom) return chunk;
    return ((chunk + sizeof(size_t) + kPage - 1) & ~(kPage - 1)) - sizeof(size_t);
}

// The charge of a block made or moved: `charged` taken for it so far, `held` what it holds.
void settle(uint64_t charged, uint64_t held) {
    if (held > charged) ledger::takeAlways(ledger::Kept::luaHeap, held - charged);
    if (held < charged) ledger::giveBack(ledger::Kept::luaHeap, charged - held);
}

void* allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    Heap& heap = *static_cast<Heap*>(ud);
    if (!block) oldSize = 0;
    const uint64_t had = block ? heldBy(block) : 0;
    if (newSize == 0) {
        std::free(block);
        ledger::giveBack(ledger::Kept::luaHeap, had);
        heap.held -= had;
        if (heap.held == 0) { // the state's own block: the state is gone
            detail::gUnrecovered -= std::min(detail::gUnrecovered, heap.refused - heap.recovered);
            heap = Heap{};
        }
        return nullptr;
    }
    if (newSize <= oldSize) {
        // A shrink never fails: the block stays as it is when realloc cannot move it.
        void* kept = std::realloc(block, newSize);
        if (!kept) kept = block;
        const uint64_t held = heldBy(kept);
        settle(had, held);
        heap.held = heap.held - had + held;
        return kept;
    }
    const uint64_t wanted = heldFor(newSize);
    const uint64_t grows = wanted > had ? wanted - had : 0;
    if (grows != 0 && !ledger::take(ledger::Kept::luaHeap, grows)) {
        if (heap.unrefused == 0 && caught(heap)) {
            ++heap.refused;
            ++gRefusals;
            ++detail::gUnrecovered;
            return nullptr; // Lua raises its memory error, which the protected call catches
        }
        ledger::takeAlways(ledger::Kept::luaHeap, grows); // a raise here would end the process
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) {
        ledger::giveBack(ledger::Kept::luaHeap, grows);
        return nullptr;
    }
    const uint64_t held = heldBy(moved);
    settle(had + grows, held);
    heap.held = heap.held - had + held;
    return moved;
}

// Lua raised where nothing catches: only a fault of the host's reaches here.
int panic(lua_State* L) {
    KIV_LOG_CRITICAL("Lua raised outside any protected call: %s\n",
                     lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "<no error string>");
    kiv_log_writeHeldCounts();
    std::abort();
}

int readCatchPoint(lua_State* L) {
    *static_cast<bool*>(lua_touserdata(L, 1)) = catchPointOf(L) != nullptr;
    return 0;
}

int collect(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// A pause within kPause and whole cycles, whatever the script set.
void boundCollector(lua_State* L) {
    const int pause = lua_gc(L, LUA_GCSETPAUSE, kPause);
    if (pause < kPause) lua_gc(L, LUA_GCSETPAUSE, pause);
    lua_gc(L, LUA_GCSETSTEPMUL, kStepMul);
}

Heap* heapOf(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != &allocate) return nullptr;
    return static_cast<Heap*>(ud);
}

} // namespace

lua_State* newState() {
    Heap* heap = nullptr;
    for (Heap& each : gHeaps)
        if (!each.used) {
            heap = &each;
            break;
        }
    if (!heap) {
        KIV_LOG_ERROR("memory: no room for another Lua state's heap\n");
        return nullptr;
    }
    heap->used = true;
    lua_State* L = lua_newstate(&allocate, heap);
    if (!L) {
        *heap = Heap{};
        return nullptr;
    }
    lua_atpanic(L, panic);
    // Its catch point reads null here and set under a protected call, or the call stack tells.
    bool inside = false;
    heap->readsCatchPoint = catchPointOf(L) == nullptr && lua_cpcall(L, readCatchPoint, &inside) == 0 &&
                            inside && catchPointOf(L) == nullptr;
    if (!heap->readsCatchPoint)
        KIV_LOG_WARNING("Lua's state does not read as Lua 5.1.5 lays it out: its call stack tells a "
                        "protected call\n");
    lua_pushcfunction(L, collect);
    heap->collectRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // The texts Lua raises when a block is refused or a handler fails are kept, so raising them
    // makes no string.
    lua_pushliteral(L, "not enough memory");
    luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "error in error handling");
    luaL_ref(L, LUA_REGISTRYINDEX);
    lua_gc(L, LUA_GCSETPAUSE, kPause);
    lua_gc(L, LUA_GCSETSTEPMUL, kStepMul);
    heap->main = L;
    return L;
}

void detail::recover(lua_State* L) {
    Heap* heap = L ? heapOf(L) : nullptr;
    if (!heap || heap->refused == heap->recovered || caught(*heap)) return;
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar)) return; // the outermost call recovers
    const uint64_t refused = heap->refused - heap->recovered;
    heap->recovered = heap->refused;
    detail::gUnrecovered -= std::min(detail::gUnrecovered, refused);
    gUnsaid += refused;
    const uint64_t before = heap->held;
    lua_gc(L, LUA_GCRESTART, 0);
    boundCollector(L);
    // The finalisers it runs are script calls; their errors are caught here.
    const int top = lua_gettop(L);
    const CallScope scope;
    lua_rawgeti(L, LUA_REGISTRYINDEX, heap->collectRef);
    int status = lua_tocfunction(L, -1) == collect ? lua_pcall(L, 0, 0, 0) : -1;
    scope.restore();
    if (status > 0)
        KIV_LOG_ERROR("memory: a finaliser failed in the Lua heap's collection: %s\n",
                      lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "<no error string>");
    lua_settop(L, top);
    const auto now = std::chrono::steady_clock::now();
    if (gLastLine != std::chrono::steady_clock::time_point{} && now - gLastLine < std::chrono::seconds(1))
        return;
    gLastLine = now;
    KIV_LOG_ERROR("memory: the Lua heap's share is spent: %llu blocks refused, their calls ended with Lua's "
                  "memory error (%llu of %llu bytes held); %llu bytes held after a full collection\n",
                  (unsigned long long)gUnsaid, (unsigned long long)before,
                  (unsigned long long)ledger::shareOf(ledger::Kept::luaHeap), (unsigned long long)heap->held);
    gUnsaid = 0;
}

uint64_t getRefusals() {
    return gRefusals;
}

Unrefused::Unrefused(lua_State* L) {
    Heap* heap = L ? heapOf(L) : nullptr;
    mDepth = heap ? &heap->unrefused : nullptr;
    if (mDepth) ++*mDepth;
}

Unrefused::~Unrefused() {
    if (mDepth) --*mDepth;
}

} // namespace luaKiv::heap
