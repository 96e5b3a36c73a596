#pragma once

extern "C" {
#include <lua.h>
}

#include <cstddef>
#include <cstdint>

namespace luaKiv {

// Lua 5.1.5's closure, prototype, string and stack value headers (lobject.h), and its thread and
// global state (lstate.h) as far as the host reads them, field for field. Each reader checks the
// layout against the linked library before it trusts it.
namespace lua515 {
struct TValue {
    union {
        void* gc;
        double n;
    } value;
    int tt;
};
// A thread (lua_State) up to the main thread's catch point: null while no raise is caught.
struct State {
    void* next;
    uint8_t tt, marked, status;
    void *top, *base, *l_G, *ci, *savedpc, *stack_last, *stack, *end_ci, *base_ci;
    int stacksize, size_ci;
    unsigned short nCcalls, baseCcalls;
    uint8_t hookmask, allowhook;
    int basehookcount, hookcount;
    lua_Hook hook;
    TValue l_gt, env;
    void *openupval, *gclist;
    void* errorJmp;
};
// The global state up to the collector's debt: a step is due at the next allocation once
// totalbytes reaches GCthreshold.
struct GlobalState {
    struct {
        void* hash;
        uint32_t nuse;
        int size;
    } strt;
    void* frealloc;
    void* ud;
    uint8_t currentwhite, gcstate;
    int sweepstrgc;
    void *rootgc, *sweepgc, *gray, *grayagain, *weak, *tmudata;
    struct {
        char* buffer;
        size_t n, buffsize;
    } buff;
    size_t GCthreshold, totalbytes;
};
struct LClosure {
    void* next;
    uint8_t tt, marked, isC, nupvalues;
    void* gclist;
    void* env;
    void* p;
};
struct Proto {
    void* next;
    uint8_t tt, marked;
    void *k, *code, *p, *lineinfo, *locvars, *upvalues, *source;
    int sizeupvalues, sizek, sizecode, sizelineinfo, sizep, sizelocvars, linedefined, lastlinedefined;
    void* gclist;
    uint8_t nups, numparams, is_vararg, maxstacksize;
};
union TString {
    union {
        double u;
        void* s;
        long l;
    } dummy;
    struct {
        void* next;
        uint8_t tt, marked, reserved;
        unsigned hash;
        size_t len;
    } tsv;
};
} // namespace lua515

} // namespace luaKiv
