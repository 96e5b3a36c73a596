// A backtracking matcher over Lua 5.1's pattern language. The pattern is read up to its first zero
// byte as 5.1 reads it, and the subject's terminator stands for the frontier's "past the end".
// Everything here is plain data: a Lua error longjmps out of any depth of the match. Each step
// is also spent on the call clock's account (call_clock.h), and every walk over a set, the
// subject or a string spends as it goes, a chunk at a time, so that no unit of work between two
// spends grows with what a script chose.
#include "native/lua/pattern_match.h"

#include "native/lua/call_clock.h"
#include "native/lua/host_functions.h"

#include <cctype>
#include <cstddef>
#include <cstring>

namespace luaKiv::pattern {
namespace {

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int kMaxCaptures = 32; // Lua 5.1's LUA_MAXCAPTURES
constexpr ptrdiff_t kUnfinished = -1;
constexpr ptrdiff_t kPosition = -2;
constexpr int kBytesPerStep = 32; // what a back-reference compares for one step
// The most a walk (over a set, the subject, a replacement) does between two spends.
constexpr ptrdiff_t kWalkChunk = 4096;
constexpr long kStepBatch = 64;
// A set walk up to this long is part of its item's step.
constexpr long kShortSet = 16;
// What a plain find searches for at once, and where, between two spends.
constexpr size_t kFindWindow = 64 * 1024;

struct Capture {
    const char* init;
    ptrdiff_t len; // kUnfinished, kPosition or the length
};

struct MatchState {
    lua_State* L;
    const char* srcInit;
    const char* srcEnd;
    long steps;   // left of the call's budget
    long budget;  // for the message
    long unspent; // steps not yet spent on the call clock's account
    int depth;    // the recursion's current depth
    int level;    // captures open or closed
    Capture capture[kMaxCaptures];
};

unsigned char uchar(char c) {
    return static_cast<unsigned char>(c);
}

[[gnu::noinline]] void spendPast(MatchState* ms) {
    if (ms->steps < 0)
        luaL_error(ms->L, "pattern too costly (more than %d matching steps)", static_cast<int>(ms->budget));
    callClock::countSteps(ms->L, ms->unspent);
    ms->unspent = 0;
}

// Spent on the account kStepBatch at a time: a call leaves fewer unspent, beside the step its
// start spends.
[[gnu::always_inline]] inline void spend(MatchState* ms, long steps) {
    ms->steps -= steps;
    ms->unspent += steps;
    if (ms->steps < 0 || ms->unspent >= kStepBatch) spendPast(ms);
}

// Whether len bytes at a and b are the same, compared and spent a chunk at a time.
bool sameBytes(lua_State* L, const char* a, const char* b, size_t len) {
    for (size_t at = 0; at < len; at += kFindWindow) {
        const size_t piece = len - at < kFindWindow ? len - at : kFindWindow;
        callClock::countSteps(L, static_cast<int64_t>(piece));
        if (memcmp(a + at, b + at, piece) != 0) return false;
    }
    return true;
}

// Adds len bytes to the buffer, spending them a chunk at a time.
void addSpending(lua_State* L, luaL_Buffer* b, const char* s, size_t len) {
    while (len > 0) {
        const size_t piece = len < size_t(kWalkChunk) ? len : size_t(kWalkChunk);
        callClock::countSteps(L, static_cast<int64_t>(piece));
        luaL_addlstring(b, s, piece);
        s += piece;
        len -= piece;
    }
}

int captureIndex(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int captureToClose(MatchState* ms) {
    for (int level = ms->level - 1; level >= 0; --level)
        if (ms->capture[level].len == kUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// The end of the single-character class at p.
const char* classEnd(MatchState* ms, const char* p) {
    switch (*p++) {
    case kEscape:
        if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[': {
        const char* walked = p;
        if (*p == '^') p++;
        do {
            if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && *p != '\0') p++; // an escaped ']' stays inside
            if (p - walked >= kWalkChunk) {
                spend(ms, p - walked);
                walked = p;
            }
        } while (*p != ']');
        if (p - walked > kShortSet) spend(ms, p - walked);
        return p + 1;
    }
    default:
        return p;
    }
}

// The class letters are ASCII, whose case is one bit in every locale: tolower and islower as Lua
// calls them choose the same case.
bool matchClass(int c, int cl) {
    bool res;
    switch (cl | 0x20) {
    case 'a':
        res = isalpha(c);
        break;
    case 'c':
        res = iscntrl(c);
        break;
    case 'd':
        res = isdigit(c);
        break;
    case 'l':
        res = islower(c);
        break;
    case 'p':
        res = ispunct(c);
        break;
    case 's':
        res = isspace(c);
        break;
    case 'u':
        res = isupper(c);
        break;
    case 'w':
        res = isalnum(c);
        break;
    case 'x':
        res = isxdigit(c);
        break;
    case 'z':
        res = (c == 0);
        break;
    default:
        return cl == c;
    }
    return (cl & 0x20) ? res : !res;
}

// p at the set's '[', last at its ']'. Spends the bytes it walks and a step for each class test.
bool matchSet(MatchState* ms, int c, const char* p, const char* last) {
    bool found = true;
    if (*(p + 1) == '^') {
        found = false;
        p++;
    }
    const char* walked = p;
    long classTests = 0;
    bool in = false;
    while (++p < last) {
        if (*p == kEscape) {
            p++;
            ++classTests;
            if (matchClass(c, uchar(*p))) {
                in = true;
                break;
            }
        } else if (*(p + 1) == '-' && p + 2 < last) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) {
                in = true;
                break;
            }
        } else if (uchar(*p) == c) {
            in = true;
            break;
        }
        if (p - walked >= kWalkChunk) {
            spend(ms, (p - walked) + classTests);
            walked = p;
            classTests = 0;
        }
    }
    if ((p - walked) + classTests > kShortSet) spend(ms, (p - walked) + classTests);
    return in ? found : !found;
}

bool singleMatch(MatchState* ms, int c, const char* p, const char* ep) {
    switch (*p) {
    case '.':
        return true;
    case kEscape:
        return matchClass(c, uchar(*(p + 1)));
    case '[':
        return matchSet(ms, c, p, ep - 1);
    default:
        return uchar(*p) == c;
    }
}

const char* matchBalance(MatchState* ms, const char* s, const char* p) {
    if (*p == '\0' || *(p + 1) == '\0') luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->srcEnd || *s != *p) return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    const char* walked = s;
    const char* end = (ms->srcEnd - s > ms->steps) ? s + ms->steps + 1 : ms->srcEnd;
    while (++s < end) {
        if (*s == close) {
            if (--depth == 0) {
                spend(ms, s - walked);
                return s + 1;
            }
        } else if (*s == open) {
            depth++;
        }
        if (s - walked >= kWalkChunk) {
            spend(ms, s - walked);
            walked = s;
        }
    }
    spend(ms, s - walked);
    return nullptr;
}

const char* match(MatchState* ms, const char* s, const char* p);

// The longest run first, then one shorter at a time.
const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    // The scan spends a chunk at a time, so that a spent budget raises within a chunk of it.
    ptrdiff_t i = 0;
    for (;;) {
        const ptrdiff_t from = i;
        const ptrdiff_t chunkEnd = i + kWalkChunk;
        while (i < chunkEnd && s + i < ms->srcEnd && singleMatch(ms, uchar(*(s + i)), p, ep))
            i++;
        spend(ms, i - from);
        if (i < chunkEnd) break;
    }
    for (; i >= 0; --i) {
        const char* res = match(ms, s + i, ep + 1);
        if (res) return res;
    }
    return nullptr;
}

// The shortest run first, then one longer at a time.
const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = match(ms, s, ep + 1);
        if (res) return res;
        if (s < ms->srcEnd && singleMatch(ms, uchar(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

const char* startCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    const int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = match(ms, s, p);
    if (!res) ms->level--;
    return res;
}

const char* endCapture(MatchState* ms, const char* s, const char* p) {
    const int l = captureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    if (!res) ms->capture[l].len = kUnfinished;
    return res;
}

// A back-reference: a position capture (its length negative, read unsigned) never matches.
const char* matchCapture(MatchState* ms, const char* s, int l) {
    l = captureIndex(ms, l);
    const size_t len = static_cast<size_t>(ms->capture[l].len);
    if (static_cast<size_t>(ms->srcEnd - s) < len) return nullptr;
    // Compared a chunk of steps at a time.
    constexpr size_t kChunkBytes = size_t(kWalkChunk) * kBytesPerStep;
    const char* init = ms->capture[l].init;
    size_t spent = 0;
    for (size_t at = 0; at < len; at += kChunkBytes) {
        const size_t piece = len - at < kChunkBytes ? len - at : kChunkBytes;
        const size_t due = (at + piece) / kBytesPerStep;
        spend(ms, static_cast<long>(due - spent));
        spent = due;
        if (memcmp(init + at, s + at, piece) != 0) return nullptr;
    }
    return s + len;
}

// The rest of the pattern from p against the subject from s: where the match ends, or null. Each
// level that can backtrack recurses; a plain item continues in the loop.
const char* match(MatchState* ms, const char* s, const char* p) {
    if (++ms->depth > kMaxMatchDepth) luaL_error(ms->L, "pattern too complex");
    const char* res = nullptr;
    for (;;) {
        spend(ms, 1);
        switch (*p) {
        case '(':
            if (*(p + 1) == ')')
                res = startCapture(ms, s, p + 2, kPosition);
            else
                res = startCapture(ms, s, p + 1, kUnfinished);
            break;
        case ')':
            res = endCapture(ms, s, p + 1);
            break;
        case '\0':
            res = s;
            break;
        case '$':
            if (*(p + 1) == '\0') {
                res = (s == ms->srcEnd) ? s : nullptr;
                break;
            }
            goto item;
        case kEscape:
            if (*(p + 1) == 'b') {
                s = matchBalance(ms, s, p + 2);
                if (!s) break;
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {
                p += 2;
                if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = classEnd(ms, p);
                const char previous = (s == ms->srcInit) ? '\0' : *(s - 1);
                const char current = (s < ms->srcEnd) ? *s : '\0';
                if (matchSet(ms, uchar(previous), p, ep - 1) || !matchSet(ms, uchar(current), p, ep - 1))
                    break;
                p = ep;
                continue;
            }
            if (isdigit(uchar(*(p + 1)))) {
                s = matchCapture(ms, s, uchar(*(p + 1)));
                if (!s) break;
                p += 2;
                continue;
            }
            goto item;
        default:
        item : {
            const char* ep = classEnd(ms, p);
            const bool m = s < ms->srcEnd && singleMatch(ms, uchar(*s), p, ep);
            switch (*ep) {
            case '?':
                if (m && (res = match(ms, s + 1, ep + 1)) != nullptr) break;
                p = ep + 1;
                continue;
            case '*':
                res = maxExpand(ms, s, p, ep);
                break;
            case '+':
                res = m ? maxExpand(ms, s + 1, p, ep) : nullptr;
                break;
            case '-':
                res = minExpand(ms, s, p, ep);
                break;
            default:
                if (!m) break;
                s++;
                p = ep;
                continue;
            }
        }
        }
        break;
    }
    ms->depth--;
    return res;
}

void pushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i == 0)
            lua_pushlstring(ms->L, s, e - s); // the whole match
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kPosition)
        lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, l);
}

// The captures, or the whole match when there are none and s is given.
int pushCaptures(MatchState* ms, const char* s, const char* e) {
    const int levels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++)
        pushOneCapture(ms, i, s, e);
    return levels;
}

void startMatch(MatchState* ms, lua_State* L, const char* s, size_t len, long budget) {
    ms->L = L;
    ms->srcInit = s;
    ms->srcEnd = s + len;
    ms->steps = budget;
    ms->budget = budget;
    ms->unspent = 0;
}

// A relative position: negative counts back from the end.
ptrdiff_t relativePosition(ptrdiff_t pos, size_t len) {
    if (pos < 0) pos += static_cast<ptrdiff_t>(len) + 1;
    return pos >= 0 ? pos : 0;
}

long budgetOf(lua_State* L) {
    return static_cast<long>(lua_tointeger(L, lua_upvalueindex(1)));
}

int findOrMatch(lua_State* L, bool find) {
    size_t l1, l2;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    ptrdiff_t init = relativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > l1)
        init = static_cast<ptrdiff_t>(l1);
    callClock::countSteps(L, static_cast<int64_t>(l2));
    if (find && (lua_toboolean(L, 4) || strpbrk(p, kSpecials) == nullptr)) {
        // Searched a window at a time: a text up to a window long whole (linear), a longer one by
        // its first window, each candidate's rest compared a chunk at a time (at most Lua's own
        // search, which compares every candidate of its first byte).
        const size_t head = l2 <= kFindWindow ? l2 : kFindWindow;
        for (size_t from = static_cast<size_t>(init); l1 - from >= l2;) {
            const size_t area = l1 - from - l2 + head; // where the head of a whole match lies
            const size_t span = area < kFindWindow + head - 1 ? area : kFindWindow + head - 1;
            callClock::countSteps(L, static_cast<int64_t>(span));
            const void* at = memmem(s + from, span, p, head);
            if (!at) {
                from += span - head + 1;
                continue;
            }
            const char* s2 = static_cast<const char*>(at);
            if (sameBytes(L, s2 + head, p + head, l2 - head)) {
                lua_pushinteger(L, s2 - s + 1);
                lua_pushinteger(L, s2 - s + l2);
                return 2;
            }
            from = static_cast<size_t>(s2 - s) + 1;
        }
    } else {
        MatchState ms;
        const bool anchor = (*p == '^');
        if (anchor) p++;
        const char* s1 = s + init;
        startMatch(&ms, L, s, l1, budgetOf(L));
        do {
            ms.level = 0;
            ms.depth = 0;
            const char* res = match(&ms, s1, p);
            if (res) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, res - s);
                    return pushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

// Upvalues: the subject, the pattern, where the next search starts, the budget. A '^' is an
// ordinary character here, as in 5.1.
int gmatchStep(lua_State* L) {
    callClock::countSteps(L, 1);
    size_t ls;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    startMatch(&ms, L, s, ls, static_cast<long>(lua_tointeger(L, lua_upvalueindex(4))));
    for (const char* src = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.srcEnd;
         src++) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = match(&ms, src, p);
        if (e) {
            lua_Integer next = e - s;
            if (e == src) next++; // an empty match moves on by one
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return pushCaptures(&ms, src, e);
        }
    }
    return 0;
}

// A replacement string: %0-%9 insert captures, '%' before anything else inserts that byte (a '%'
// at the end inserts the string's terminating zero, as 5.1 does).
void addString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l;
    const char* news = lua_tolstring(ms->L, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (i % kWalkChunk == 0)
            callClock::countSteps(ms->L, l - i < size_t(kWalkChunk) ? l - i : kWalkChunk);
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++;
        if (!isdigit(uchar(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            addSpending(ms->L, b, s, e - s);
        } else {
            pushOneCapture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void addValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        addString(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        callClock::countCallback(L, 3);
        lua_pushvalue(L, 3);
        const int n = pushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        // Its __index may be a C function whose work the account cannot know.
        callClock::countSteps(L,
                              lua_getmetatable(L, 3) ? (lua_pop(L, 1), 1 + callClock::kCCallbackSteps) : 1);
        pushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false keeps the match
        lua_pop(L, 1);
        lua_pushlstring(L, s, e - s);
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

} // namespace

int find(lua_State* L) {
    callClock::countSteps(L, 1);
    return findOrMatch(L, true);
}

int match(lua_State* L) {
    callClock::countSteps(L, 1);
    return findOrMatch(L, false);
}

int gmatch(lua_State* L) {
    callClock::countSteps(L, 1);
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, gmatchStep, 4);
    return 1;
}

int gsub(lua_State* L) {
    callClock::countSteps(L, 1);
    size_t srcl;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    const int maxN = luaL_optint(L, 4, static_cast<int>(srcl + 1));
    const bool anchor = (*p == '^');
    if (anchor) p++;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    startMatch(&ms, L, src, srcl, budgetOf(L));
    int n = 0;
    while (n < maxN) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = match(&ms, src, p);
        if (e) {
            n++;
            addValue(&ms, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    addSpending(L, &b, src, ms.srcEnd - src);
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

void install(lua_State* L, long stepBudget) {
    hostFunctions::install(L, hostFunctions::kMatcher, stepBudget);
}

} // namespace luaKiv::pattern
