#include "native/lua/luakiv.h"

#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/call_gate.h"
#include "native/core/script_call_probe.h"
#include "native/core/seams.h"
#include "native/lua/lua_heap.h"
#include "native/lua/call_clock.h"
#include "native/lua/lua515_layout.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/host_functions.h"
#include "native/lua/registrator.h"
#include "native/lua/script_libraries.h"
#include "native/lua/state_objects.h"
#include "native/lua/traceback.h"
#include "native/tools/compression.h"

extern "C" {
#include <lua-bit32.h>
}

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>

namespace luaKiv {

constexpr PrototypeLayout kLua515Layout = {
    offsetof(lua515::LClosure, isC),
    offsetof(lua515::LClosure, p),
    offsetof(lua515::Proto, source),
    offsetof(lua515::Proto, linedefined),
    offsetof(lua515::Proto, lastlinedefined),
    offsetof(lua515::Proto, numparams),
    offsetof(lua515::Proto, is_vararg),
    sizeof(lua515::TString),
    offsetof(lua515::State, top),
    offsetof(lua515::TValue, tt),
    sizeof(lua515::TValue),
    offsetof(lua515::State, l_G),
    offsetof(lua515::GlobalState, GCthreshold),
    offsetof(lua515::GlobalState, totalbytes),
};

namespace {

lua_State* gLuaState = nullptr;
seams::Slot<ErrorCallback> gErrorCallback({"luaKiv::create", seams::kProgram, seams::kStart,
                                           "the root's script host (its error report)"});
uint32_t gStateGeneration = 0;
int gErrorHandlerRef = LUA_NOREF; // the message handler kept in the state's registry
int gCallBodyRef = LUA_NOREF;     // runScriptCall's protected body, kept there too
int gIndexKeyRef = LUA_NOREF;     // the string "__index", kept there too

// The names of the functions and methods called, each kept as a Lua string in the registry by the
// full frame of a call (which may allocate), so that a later call pushes its name without making
// a string. One slot a hash of the name's text; a name meeting another's slot takes it over. The
// slot last found for a name's address is remembered: most names are literals, found again there
// without hashing.
struct KeptName {
    uint32_t hash = 0;
    int ref = LUA_NOREF;
};
constexpr uint32_t kKeptNames = 256;
KeptName gKeptNames[kKeptNames];
struct NameMemo {
    const char* name = nullptr;
    int ref = LUA_NOREF;
};
constexpr int kNameMemoBits = 6;
NameMemo gNameMemos[1 << kNameMemoBits];

// Longest text one print argument may log; longer ones are cut with a warning.
constexpr size_t kMaxPrintLength = 10000;
// Longest line one print writes, its values joined: what the log's outputs keep of a line. A
// script's many values would otherwise make one print's text as large as it likes.
constexpr size_t kMaxPrintLineLength = kLogBufferSize - 1;

using ModuleName = SimpleString<256>;
using ScriptPath = SimpleString<256>;

int runScriptCallBody(lua_State* L);

// Lua functions whose call can run the collector before their first instruction are told from
// their prototype, read through Lua 5.1.5's private layout, only when the host's start found
// functions of known shapes where that layout puts them; otherwise every call takes the full frame.
PrototypeLayout gLayout = kLua515Layout;
bool gReadsPrototypes = false;
uint64_t gFullFrameCalls = 0;

constexpr uint8_t kVarargNeedsArg = 4; // the prototype's is_vararg bit: the call makes `arg`

// A byte or a value of the object at the offset.
uint8_t byteAt(const void* object, size_t offset) {
    return static_cast<const uint8_t*>(object)[offset];
}
template <class T> T valueAt(const void* object, size_t offset) {
    T value;
    memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
    return value;
}

// The call without the full frame reads what it looks at through Lua 5.1.5's layout, which the
// start checked (readsPrototypes), and no API call: the top stack value's type tag and object.
const char* topSlotIn(const void* L, const PrototypeLayout& layout) {
    return valueAt<const char*>(L, layout.stateTop) - layout.valueSize;
}
int topTypeIn(const void* L, const PrototypeLayout& layout) {
    return valueAt<int>(topSlotIn(L, layout), layout.valueTag);
}
const void* topObjectIn(const void* L, const PrototypeLayout& layout) {
    return valueAt<const void*>(topSlotIn(L, layout), 0);
}
[[gnu::always_inline]] inline int topType(lua_State* L) {
    return topTypeIn(L, kLua515Layout);
}

// The collector's threshold and the bytes it counts, read through the layout.
size_t gcThresholdIn(const void* L, const PrototypeLayout& layout) {
    return valueAt<size_t>(valueAt<const void*>(L, layout.stateGlobal), layout.globalThreshold);
}
size_t gcTotalIn(const void* L, const PrototypeLayout& layout) {
    return valueAt<size_t>(valueAt<const void*>(L, layout.stateGlobal), layout.globalTotal);
}
// Whether the next allocation runs a step of the collector (Lua's luaC_checkGC).
[[gnu::always_inline]] inline bool collectionDue(lua_State* L) {
    return gcTotalIn(L, kLua515Layout) >= gcThresholdIn(L, kLua515Layout);
}

// Whether the function on top runs nothing before its first instruction that could run the
// collector: a C function, or a Lua function that makes no `arg` table.
[[gnu::always_inline]] inline bool topStartsQuietly(lua_State* L) {
    const void* closure = topObjectIn(L, kLua515Layout);
    if (byteAt(closure, kLua515Layout.closureIsC)) return true;
    const void* proto = valueAt<const void*>(closure, kLua515Layout.closureProto);
    return (byteAt(proto, kLua515Layout.protoIsVararg) & kVarargNeedsArg) == 0;
}

// Functions of known shapes: their text, parameters and is_vararg byte (7: a vararg function that
// never names `...`, 3: one that does, 2: a main chunk, 0: a fixed one).
const struct {
    const char* text;
    uint8_t numParams;
    uint8_t isVararg;
} kShapes[] = {
    {"return function(a, ...) end", 1, 7},
    {"\n\nreturn function(a, b, ...)\n return ...\nend", 2, 3},
    {"\nreturn function(a, b, c)\n\n\nend", 3, 0},
    {"return function(...) return arg end", 0, 7},
};

// Whether the value on top reads as the layout says: the type lua_type gives, and the object
// lua_topointer gives.
bool topReadsAs(lua_State* L, const PrototypeLayout& layout) {
    const int type = lua_type(L, -1);
    if (topTypeIn(L, layout) != type) return false;
    return (type != LUA_TTABLE && type != LUA_TFUNCTION) || topObjectIn(L, layout) == lua_topointer(L, -1);
}

// Whether the function on top reads as the layout says: not a C function, the source, lines and
// parameters lua_getinfo gives, and the expected is_vararg byte.
bool readsAsShape(lua_State* L, const PrototypeLayout& layout, uint8_t numParams, uint8_t isVararg) {
    if (lua_type(L, -1) != LUA_TFUNCTION || lua_iscfunction(L, -1) || !topReadsAs(L, layout)) return false;
    const void* closure = lua_topointer(L, -1);
    lua_Debug ar;
    lua_pushvalue(L, -1);
    if (!lua_getinfo(L, ">S", &ar) || byteAt(closure, layout.closureIsC) != 0) return false;
    const void* proto = valueAt<const void*>(closure, layout.closureProto);
    if (!proto) return false;
    const char* source = valueAt<const char*>(proto, layout.protoSource);
    return source && source + layout.stringText == ar.source &&
           valueAt<int>(proto, layout.protoLineDefined) == ar.linedefined &&
           valueAt<int>(proto, layout.protoLastLineDefined) == ar.lastlinedefined &&
           byteAt(proto, layout.protoNumParams) == numParams &&
           byteAt(proto, layout.protoIsVararg) == isVararg;
}

bool sameLayout(const PrototypeLayout& a, const PrototypeLayout& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

struct ShapeCheck {
    const PrototypeLayout* layout;
    bool sound = false;
};

int checkShapes(lua_State* L) {
    ShapeCheck& check = *static_cast<ShapeCheck*>(lua_touserdata(L, 1));
    const PrototypeLayout& layout = *check.layout;
    lua_pushcfunction(L, luaErrorHandler);
    if (byteAt(lua_topointer(L, -1), layout.closureIsC) != 1 || !topReadsAs(L, layout)) return 0;
    lua_pop(L, 1);
    // Values of the other types the call reads the tag of.
    lua_pushnil(L);
    lua_pushnumber(L, double(LUA_TFUNCTION));
    lua_pushliteral(L, "__index");
    lua_newtable(L);
    for (int i = 0; i < 4; ++i) {
        if (!topReadsAs(L, layout)) return 0;
        lua_pop(L, 1);
    }
    for (const auto& shape : kShapes) {
        if (luaL_loadstring(L, shape.text) != 0 || !readsAsShape(L, layout, 0, 2)) return 0;
        lua_call(L, 0, 1);
        if (!readsAsShape(L, layout, shape.numParams, shape.isVararg)) return 0;
    }
    // Lua makes the `arg` table of the last, which reads so: the bit means what it says.
    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    if (!lua_istable(L, -1)) return 0;
    lua_getfield(L, -1, "n");
    if (lua_tointeger(L, -1) != 2) return 0;
    // The collector's count reads as lua_gc tells it; a stopped collector's threshold is Lua's
    // MAX_LUMEM, a restarted one's the count (a step is due at once, as after any restart).
    const size_t total = size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0));
    if (gcTotalIn(L, layout) != total) return 0;
    lua_gc(L, LUA_GCSTOP, 0);
    const bool stopped = gcThresholdIn(L, layout) == ~size_t(0) - 2;
    lua_gc(L, LUA_GCRESTART, 0);
    check.sound = stopped && gcThresholdIn(L, layout) == gcTotalIn(L, layout);
    return 0;
}

void reportToCallback(const char* text) {
    if (gErrorCallback) gErrorCallback(text);
}

// What a print shows of a value's text: up to its first zero byte, cut to the limit on a code
// point boundary.
size_t shownLength(const char* text, size_t length) {
    constexpr size_t kRoom = kMaxPrintLength - 1;
    size_t n = 0;
    while (n < length && n <= kRoom && text[n] != 0)
        ++n;
    return n > kRoom ? simple_string::fitLength(text, uint32_t(kRoom)) : n;
}

// One line held by the print's position whatever its values. The values' texts are collected
// (numbers converted, which may raise) before the log is entered, and the line is written whole.
int luaPrint(lua_State* L) {
    callClock::countSteps(L, 1 + lua_gettop(L));
    lua_Debug ar;
    SimpleString<512> tag;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sln", &ar)) {
        // A chunk loaded from a string has its whole text as its source: the tag keeps its first
        // line, as Lua's own short source does, so that a position is one line.
        constexpr size_t kSourceShown = 400;
        int source = 0;
        while (source < int(kSourceShown) && ar.source[source] && ar.source[source] != '\n' &&
               ar.source[source] != '\r')
            ++source;
        if (ar.namewhat && *ar.namewhat)
            tag.formatTruncated("%.*s.lua > %.*s() [%d]", source, ar.source, int(kSourceShown),
                                ar.name ? ar.name : "", ar.currentline);
        else
            tag.formatTruncated("%.*s.lua > [%d]", source, ar.source, ar.currentline);
    }
    const int top = lua_gettop(L);
    const char* line = "";
    size_t lineLength = 0;
    size_t length = 0;
    if (top == 1 && lua_isstring(L, 1)) {
        line = lua_tolstring(L, 1, &length);
        lineLength = shownLength(line, length);
    }
    if (top != 1 || lineLength != length) {
        luaL_Buffer buffer;
        luaL_buffinit(L, &buffer);
        size_t joined = 0;
        for (int i = 1; i <= top; ++i) {
            if (!lua_isstring(L, i)) continue;
            const char* text = lua_tolstring(L, i, &length);
            const size_t shown = shownLength(text, length);
            if (shown != length) // too long, or with zero bytes inside
                KIV_LOG_WARNING("print argument %d of %u bytes was cut\n", i, unsigned(length));
            const size_t gap = i > 1 ? 1 : 0;
            if (shown + gap > kMaxPrintLineLength - joined) {
                // The line is full: what fits of this value on a code point boundary, no more.
                const size_t room =
                    kMaxPrintLineLength - joined > gap ? kMaxPrintLineLength - joined - gap : 0;
                if (room > 0) {
                    if (gap) luaL_addchar(&buffer, ' ');
                    luaL_addlstring(&buffer, text, simple_string::fitLength(text, uint32_t(room)));
                }
                KIV_LOG_WARNING("print of %d values was cut at %u bytes, in value %d\n", top,
                                unsigned(kMaxPrintLineLength), i);
                break;
            }
            if (gap) luaL_addchar(&buffer, ' ');
            luaL_addlstring(&buffer, text, shown);
            joined += gap + shown;
        }
        luaL_pushresult(&buffer);
        line = lua_tolstring(L, -1, &lineLength);
    }
    kiv_log_print(tag.c_str(), line, lineLength);
    return 0;
}

int loadfileToEnvironment(lua_State* L) {
    callClock::countSteps(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    custom_load(L);
    lua_pushvalue(L, 2);
    if (!lua_setfenv(L, -2))
        KIV_LOG_WARNING("kiv_loadfileToEnvironment: no environment set for '%s'\n", lua_tostring(L, 1));
    return 1;
}

// A script's own pcall, xpcall or coroutine.resume catches an error that longjmped past the
// scopes of the bound calls it unwound: the call depth and the notification holds go back to what
// they were before the call.
int keepCallDepth(lua_State* L) {
    callClock::countSteps(L, 1);
    const int depth = getCallDepth();
    const int holds = getHoldDepth();
    const int deliveries = getDeliveryDepth();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    restoreCallDepth(depth);
    restoreHoldDepth(holds, deliveries);
    return lua_gettop(L);
}

// Replaces table[name] (a C function of the base library) with keepCallDepth around it.
void keepCallDepthIn(lua_State* L, const char* table, const char* name) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, keepCallDepth, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void setPackagePath(lua_State* L) {
    file::Path root;
    file::getFullPath(file::stData, "scripts", root);
    SimpleString<256> path;
    path.formatTruncated("%s/?.lua", root.c_str());
    lua_getglobal(L, "package");
    KIV_LOG_INFO("PATH = %s\n", path.c_str());
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

} // namespace

void create(ErrorCallback onError) {
    KIV_LOG_INFO("luaKiv::create\n");
    if (gLuaState) {
        KIV_LOG_ERROR("already initLua!  old lua_state will be destroyed\n");
        destroy();
        if (gLuaState) return; // a call into it runs: it stays
    }
    gErrorCallback = onError;
    callClock::beginTurn();       // the state's making and its page's load are a turn of their own
    gLuaState = heap::newState(); // on the memory ledger
    ++gStateGeneration;
    if (!KIV_ASSERT(gLuaState != 0)) {
        KIV_LOG_ERROR("Fail to create Lua state! Couldn't initialize LUA library!\n");
        return;
    }
    lua_State* L = gLuaState;
    // What the host makes before any script runs is never refused: at a spent share the state still
    // stands whole, its layout probes and bindings among it.
    std::optional<heap::Unrefused> unrefused(std::in_place, L);
    lua_checkstack(L, 128);
    lua_pushcfunction(L, luaErrorHandler);
    gErrorHandlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, runScriptCallBody);
    gCallBodyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "__index");
    gIndexKeyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    scriptLibraries::open(L); // the standard libraries less what reaches past the program
    gFullFrameCalls = 0;
    // The call without the full frame reads with Lua 5.1.5's offsets themselves.
    gReadsPrototypes = checkPrototypeLayout(L, gLayout) && sameLayout(gLayout, kLua515Layout);
    if (!gReadsPrototypes)
        KIV_LOG_WARNING(
            "Lua functions do not read as Lua 5.1.5 lays them out: every call takes the full frame\n");
    keepCallDepthIn(L, "_G", "pcall");
    keepCallDepthIn(L, "_G", "xpcall");
    keepCallDepthIn(L, "coroutine", "resume");
    callClock::install(L);     // before any script: every coroutine copies the hook
    hostFunctions::install(L); // the host's copies of Lua's functions, over the wrapped resume
    // This build of bit32 returns its table instead of setting the global.
    lua_pushcfunction(L, luaopen_bit32);
    lua_pushstring(L, "bit32");
    lua_call(L, 1, 1);
    if (lua_istable(L, -1)) {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaded");
        lua_pushvalue(L, -3);
        lua_setfield(L, -2, "bit32");
        lua_pop(L, 2);
        lua_setglobal(L, "bit32");
    } else {
        lua_pop(L, 1);
    }
    detail::setGlobalFunction(L, "kiv_loadfileToEnvironment", loadfileToEnvironment);
    detail::setGlobalFunction(L, "kiv_loadfile", custom_load);
    // The host's loader reads every module, through the file module and its script cap; Lua's own
    // file searchers would read what it refused (past the cap, outside the data storage's door)
    // and native libraries, so only it and the preloaded modules stay.
    if (luaL_loadstring(L, "table.insert(package.loaders, 1, kiv_loadfile)\n"
                           "for i = #package.loaders, 3, -1 do table.remove(package.loaders, i) end") == 0)
        lua_call(L, 0, 0);
    const luaL_Reg printReg[] = {{"print", luaPrint}, {nullptr, nullptr}};
    lua_getglobal(L, "_G");
    luaL_setfuncs(L, printReg, 0);
    lua_pop(L, 1);
    setPackagePath(L);
    installTracebackProvider(true);
    setScriptCallProbe(&isCallRunning); // what the program logs under a call is the scripts' share

    const int top = lua_gettop(L);
    Registrator::funcs().registerAll();
    Registrator::classes().registerAll();
    Registrator::enums().registerAll();
    lua_settop(L, top);
    callClock::keepHostFinalisers(L);
    unrefused.reset();

    if (file::isExists(file::stData, "scripts/init.lua")) loadScript("scripts/init.lua", file::stData);
}

bool isCallRunning() {
    // A coroutine runs under a resume on the main thread's stack, a finaliser under the
    // collector's call there: the main thread's first level is active while any of them runs.
    lua_Debug ar;
    return gLuaState && lua_getstack(gLuaState, 0, &ar) != 0;
}

void destroy() {
    if (!gLuaState) return;
    if (!KIV_REPORT_MSG(!isCallRunning(), "the Lua state closes while a call into it runs")) {
        KIV_LOG_ERROR("luaKiv::destroy: a call into the Lua state is on the stack, the state stays\n");
        return;
    }
    installTracebackProvider(false);
    callClock::beginTurn(); // the close is a turn of its own
    {
        const callClock::Entry close(true);
        lua_close(gLuaState); // the finalisers it runs are script calls too
    }
    callClock::uninstall();
    callClock::beginTurn();
    gLuaState = nullptr;
    setScriptCallProbe(nullptr);
    gErrorHandlerRef = LUA_NOREF;
    gCallBodyRef = LUA_NOREF;
    gIndexKeyRef = LUA_NOREF;
    gReadsPrototypes = false;
    std::fill(std::begin(gKeptNames), std::end(gKeptNames), KeptName{});
    std::fill(std::begin(gNameMemos), std::end(gNameMemos), NameMemo{});
    gErrorCallback = nullptr;
    resetReferences();
    // What the scripts were handed ends now that nothing can call into them.
    endStateObjects();
}

void init() {
    KIV_LOG_INFO("LUA init\n");
}

void shutdown() {
    KIV_LOG_INFO("LUA shutdown\n");
}

lua_State* getLuaState() {
    return gLuaState;
}

bool checkPrototypeLayout(lua_State* L, const PrototypeLayout& layout) {
    ShapeCheck check{&layout};
    const int top = lua_gettop(L);
    const bool ran = lua_cpcall(L, checkShapes, &check) == 0;
    lua_settop(L, top);
    return ran && check.sound;
}

void usePrototypeLayout(const PrototypeLayout& layout) {
    gLayout = layout;
}

bool readsPrototypes() {
    return gReadsPrototypes;
}

uint64_t getFullFrameCalls() {
    return gFullFrameCalls;
}

uint32_t getStateGeneration() {
    return gStateGeneration;
}

// Next to the state they check, so the call helpers below get them inline.
bool isCurrent(const LuaRef& ref) {
    return ref.isValid() && ref.generation == gStateGeneration && gLuaState;
}

int ToLua<LuaRef>::push(lua_State* L, LuaRef ref) {
    if (isCurrent(ref)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref.ref);
        return 1;
    }
    if (ref.isValid()) KIV_LOG_WARNING("Lua reference %d of a closed Lua state is not used\n", int(ref.ref));
    lua_pushnil(L);
    return 1;
}

bool loadScript(const char* path, int storage) {
    if (!path || !*path) return false;
    if (!gLuaState) {
        KIV_LOG_ERROR("first call initLua!\n");
        return false;
    }
    uint32_t size = 0;
    void* data = file::readData(storage, path, file::Reader::Script, &size);
    if (!data) {
        KIV_LOG_ERROR("file not found [%s]\n", path);
        SimpleString<512> text;
        text.formatTruncated("file not found [%s]", path);
        reportToCallback(text.c_str());
        return false;
    }
    // The load and the chunk's run are one host use: a collection the load falls due at runs
    // inside it. A raise before the chunk runs makes the load again; once it ran, it is not.
    bool started = false, ran = false;
    runHostUse(gLuaState, [&](lua_State* L) {
        if (started || !loadScript_with_data(L, static_cast<const char*>(data), size, path)) return;
        started = true;
        ran = luaProtectedCall(L, 0, 0) == 0;
        if (!ran) KIV_LOG_SCRIPT_ERROR(elError, errorText(L), "Something went wrong during execution: ");
    });
    kiv_free(data);
    return ran;
}

bool loadScript_with_data(lua_State* L, const char* data, uint32_t length, const char* chunkName) {
    int status;
    if (compression::isKiva(data, length)) {
        // The unpacking descrambles its input in place, so it works on a copy.
        void* packed = kiv_malloc(length);
        if (!packed) return false;
        memcpy(packed, data, length);
        uint32_t unpackedSize = 0;
        void* unpacked = compression::kiva_decompress(packed, length, &unpackedSize);
        kiv_free(packed);
        if (!unpacked || unpackedSize == 0) {
            KIV_LOG_ERROR("Lua script '%s' was failed to decompress\n", chunkName);
            if (unpacked) kiv_free(unpacked);
            return false;
        }
        status = scriptLibraries::loadSource(L, static_cast<const char*>(unpacked), unpackedSize, chunkName);
        kiv_free(unpacked);
    } else {
        status = scriptLibraries::loadSource(L, data, length, chunkName);
    }
    if (status == LUA_ERRSYNTAX) {
        const char* message = errorText(L);
        KIV_LOG_SCRIPT_ERROR(elError, message, "Fail to parse lua script: [%s]\n", chunkName);
        if (gErrorCallback) {
            SimpleString<2048> text;
            text.formatTruncated("Fail to parse lua script: [%s]\n%s", chunkName, message);
            gErrorCallback(text.c_str());
        }
        lua_pop(L, 1);
    } else if (status != 0) {
        KIV_LOG_ERROR("Lua script '%s' was failed with result '%d'\n", chunkName, status);
    }
    return status == 0;
}

int custom_load(lua_State* L) {
    callClock::countSteps(L, 1);
    const char* name = luaL_checkstring(L, 1);
    const int top = lua_gettop(L); // the caller's arguments stay below the result
    ScriptPath path;
    // A cut path would name another file than the module's (one without the ".lua").
    const bool fits = strlen(name) <= ScriptPath::maxLength() - strlen("scripts/.lua");
    path.formatTruncated("scripts/%s.lua", name);
    // Module names come from scripts: only plain names inside the data storage are read.
    void* data = nullptr;
    uint32_t size = 0;
    if (fits && file::isSafeName(path.c_str()))
        data = file::readData(file::stData, path.c_str(), file::Reader::Script, &size);
    if (!data) {
        KIV_LOG_ERROR("no file with name '%s' and path '%s'\n", name, path.c_str());
        lua_pushvalue(L, 1);
        return 1;
    }
    ModuleName chunkName;
    chunkName.assignTruncated(name);
    // A parse error or a failed unpacking leaves nothing: the result is the name. Another load
    // failure leaves its message, which is the result.
    if (!loadScript_with_data(L, static_cast<const char*>(data), size, chunkName.c_str()) &&
        lua_gettop(L) == top)
        lua_pushvalue(L, 1);
    kiv_free(data);
    return 1;
}

bool isFunctionExists(const char* table, const char* name) {
    lua_State* L = gLuaState;
    if (!L || !name) return false;
    bool exists = false;
    runHostUse(L, [&](lua_State* L) {
        exists = false;
        if (!table) {
            pushFieldProtected(L, LUA_GLOBALSINDEX, name);
            exists = !lua_isnil(L, -1);
        } else {
            pushFieldProtected(L, LUA_GLOBALSINDEX, table);
            if (lua_istable(L, -1)) {
                pushFieldProtected(L, -1, name);
                exists = !lua_isnil(L, -1);
            }
        }
    });
    return exists;
}

void reportError() {
    if (!gErrorCallback || !gLuaState) return;
    gErrorCallback(lua_type(gLuaState, -1) == LUA_TSTRING ? lua_tostring(gLuaState, -1)
                                                          : "<no error string>");
}

int luaErrorHandler(lua_State* L) {
    if (!lua_isstring(L, 1)) lua_pushliteral(L, "no error message");
    lua_pushliteral(L, "\n");
    // The full frame's body is no level of the script's: the text is the one the call without it gives.
    luaTraceback(L, L, nullptr, 1, runScriptCallBody);
    lua_concat(L, 3);
    return 1;
}

void pushErrorHandler(lua_State* L) {
    // Kept in the registry: a C function pushed per call would be a new closure for the collector
    // each time. Another state, or a slot a script overwrote, gets a fresh one.
    lua_rawgeti(L, LUA_REGISTRYINDEX, gErrorHandlerRef);
    if (lua_tocfunction(L, -1) == luaErrorHandler) return;
    lua_pop(L, 1);
    lua_pushcfunction(L, luaErrorHandler);
}

int luaProtectedCallAt(lua_State* L, int handler, int numArgs, int numResults) {
    int status;
    if (callClock::refusesCall()) {
        lua_pop(L, numArgs + 1);
        callClock::pushRefusal(L);
        status = LUA_ERRRUN;
    } else {
        // What the script ends meanwhile is freed when the outermost call returns.
        const CallScope scope;
        const callClock::Entry entry; // the recovery's collection runs finalisers: the call's too
        status = lua_pcall(L, numArgs, numResults, handler);
        scope.restore(); // an error longjmps past the scopes of the bound calls it unwound
        heap::recover(L);
    }
    if (status != 0) {
        for (int i = 0; i < numResults; ++i) {
            lua_pushnil(L);
            lua_insert(L, -2);
        }
        if (status != LUA_ERRMEM) reportError(); // the heap's line says a memory error
    }
    return status;
}

int luaProtectedCall(lua_State* L, int numArgs, int numResults) {
    const int handler = lua_gettop(L) - numArgs;
    pushErrorHandler(L);
    lua_insert(L, handler);
    const int status = luaProtectedCallAt(L, handler, numArgs, numResults);
    lua_remove(L, handler);
    return status;
}

const char* errorText(lua_State* L) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    return text ? text : "<no error string>";
}

namespace {

int getField(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

} // namespace

namespace {

// Pushes the table's own field when it has one; pushes nothing and answers false otherwise.
bool pushOwnField(lua_State* L, int index, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// The rest of pushFieldProtected for the value at the absolute index `object`, past its own
// field: a table's was looked up already, and an __index table's are looked up raw.
void pushInheritedField(lua_State* L, int object, const char* name) {
    // Raw lookups along __index tables, as Lua makes them, cannot raise; a function (or another
    // value) as __index is called under a protected call below.
    const int top = lua_gettop(L);
    for (int depth = 0; depth < 100; ++depth) {
        if (depth > 0 && lua_istable(L, object)) {
            lua_pushstring(L, name);
            lua_rawget(L, object);
            if (!lua_isnil(L, -1)) {
                lua_insert(L, top + 1);
                lua_settop(L, top + 1);
                return;
            }
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, object)) {
            if (!lua_istable(L, object)) break; // indexing it raises: the protected lookup reports it
            lua_settop(L, top);
            lua_pushnil(L);
            return;
        }
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_isnil(L, -1) && lua_istable(L, object)) {
            lua_settop(L, top);
            lua_pushnil(L);
            return;
        }
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        object = lua_gettop(L);
    }
    lua_pushcfunction(L, getField);
    lua_pushvalue(L, object);
    lua_pushstring(L, name);
    const CallScope scope; // an __index function is a script call
    const callClock::Entry entry;
    const int status = lua_pcall(L, 2, 1, 0);
    scope.restore();
    if (status != 0) {
        KIV_LOG_SCRIPT_ERROR(elWarning, errorText(L), "looking up '%s' failed: ", name ? name : "");
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_insert(L, top + 1);
    lua_settop(L, top + 1);
}

} // namespace

void pushFieldProtected(lua_State* L, int index, const char* name) {
    // A table's own field, the common case, is one raw lookup.
    if (lua_istable(L, index) && pushOwnField(L, index, name)) return;
    pushInheritedField(L, lua_absindex(L, index), name);
}

void pushFunction(lua_State* L, const char* table, const char* function) {
    if (table) {
        pushFieldProtected(L, LUA_GLOBALSINDEX, table);
        if (lua_istable(L, -1)) {
            pushFieldProtected(L, -1, function);
            lua_remove(L, -2);
            return;
        }
        if (!lua_isnil(L, -1)) {
            // Indexing it could raise an error outside the protected call: the call fails instead.
            KIV_LOG_WARNING("'%s' is not a table, '%s' is not called\n", table, function);
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pop(L, 1);
    }
    pushFieldProtected(L, LUA_GLOBALSINDEX, function);
}

void pushMethod(lua_State* L, LuaRef object, const char* method) {
    toLua(L, object);
    const int type = lua_type(L, -1);
    if (type == LUA_TTABLE) {
        if (!pushOwnField(L, -1, method)) pushInheritedField(L, lua_gettop(L), method);
    } else if (type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA) {
        pushInheritedField(L, lua_gettop(L), method);
    } else {
        lua_pushnil(L);
    }
    lua_insert(L, -2);
}

namespace {

// A call that met the heap's share is said by the heap's own line, one a second at most.
bool saysFailure(int status) {
    return status != 0 && status != LUA_ERRMEM;
}

void logCallFailure(const ScriptCall& call, const char* text) {
    const char* name = call.function ? call.function : "";
    switch (call.failure) {
    case ScriptCall::kNamed:
        KIV_LOG_SCRIPT_ERROR(elWarning, text, "%s ", name);
        break;
    case ScriptCall::kPlain:
        KIV_LOG_SCRIPT_ERROR_TEXT(elError, text);
        break;
    case ScriptCall::kObjFunc:
        KIV_LOG_SCRIPT_ERROR(elError, text, "callLuaObjFunc error: ");
        break;
    case ScriptCall::kNamedProc:
        KIV_LOG_SCRIPT_ERROR(elWarning, text, "callLuaProc error: %s ", name);
        break;
    case ScriptCall::kNamedObjProc:
        KIV_LOG_SCRIPT_ERROR(elError, text, "callLuaObjProc error: %s ", name);
        break;
    }
}

KeptName& keptNameSlot(const char* name, size_t length, uint32_t* hash) {
    uint32_t h = 2166136261u; // FNV-1a
    for (size_t i = 0; i < length; ++i)
        h = (h ^ uint8_t(name[i])) * 16777619u;
    *hash = h;
    return gKeptNames[h % kKeptNames];
}

NameMemo& nameMemo(const char* name) {
    return gNameMemos[(uint64_t(uintptr_t(name)) * 0x9E3779B97F4A7C15u) >> (64 - kNameMemoBits)];
}

// True when the value on top is the string of the name, of that length. `quick`: the type is read
// through the checked layout.
[[gnu::always_inline]] inline bool topIsName(lua_State* L, const char* name, size_t length,
                                             bool quick = false) {
    if ((quick ? topType(L) : lua_type(L, -1)) != LUA_TSTRING) return false;
    size_t topLength = 0;
    const char* text = lua_tolstring(L, -1, &topLength);
    return topLength == length && memcmp(text, name, length) == 0;
}

// Keeps the name's string in the registry. Allocates: called inside the protected body only.
void keepName(lua_State* L, const char* name) {
    if (!name || L != gLuaState) return;
    const size_t length = strlen(name);
    uint32_t hash;
    KeptName& slot = keptNameSlot(name, length, &hash);
    if (slot.ref != LUA_NOREF && slot.hash == hash) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot.ref);
        const bool kept = topIsName(L, name, length);
        lua_pop(L, 1);
        if (kept) return;
    }
    lua_pushlstring(L, name, length);
    if (slot.ref == LUA_NOREF)
        slot.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    else
        lua_rawseti(L, LUA_REGISTRYINDEX, slot.ref);
    slot.hash = hash;
}

// pushKeptName past the name's address: by the hash of its text.
bool pushKeptNameByText(lua_State* L, const char* name, size_t length, NameMemo& memo) {
    uint32_t hash;
    const KeptName& slot = keptNameSlot(name, length, &hash);
    if (slot.ref == LUA_NOREF || slot.hash != hash) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot.ref);
    if (!topIsName(L, name, length, true)) {
        lua_pop(L, 1);
        return false;
    }
    memo = {name, slot.ref};
    return true;
}

// Pushes the kept string of the name and answers true; pushes nothing and answers false when it
// is not kept (or a script rewrote its registry slot). Never allocates.
[[gnu::always_inline]] inline bool pushKeptName(lua_State* L, const char* name, size_t length) {
    NameMemo& memo = nameMemo(name);
    if (memo.name == name) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, memo.ref);
        if (topIsName(L, name, length, true)) return true;
        lua_pop(L, 1);
    }
    return pushKeptNameByText(L, name, length, memo);
}

// pushRawField past the table's own field: along the chain of __index tables.
int pushInheritedRawField(lua_State* L, int table, const char* name, size_t length) {
    if (!pushKeptName(L, name, length)) return LUA_TNIL;
    const int key = lua_gettop(L);
    lua_pushvalue(L, table);
    for (int depth = 0; depth < 100; ++depth) {
        if (!lua_getmetatable(L, -1)) return LUA_TNIL;
        lua_rawgeti(L, LUA_REGISTRYINDEX, gIndexKeyRef);
        if (!topIsName(L, "__index", strlen("__index"), true)) return LUA_TNIL;
        lua_rawget(L, -2);
        lua_replace(L, -3);
        lua_pop(L, 1);
        if (topType(L) != LUA_TTABLE) return LUA_TNIL;
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
        if (const int type = topType(L); type != LUA_TNIL) return type;
        lua_pop(L, 1);
    }
    return LUA_TNIL;
}

// Pushes the field of the name of the table at `table`, looked up raw along a chain of __index
// tables as Lua looks it up, and answers its type. LUA_TNIL where that lookup would call a
// metamethod or finds nil, or the name is not kept: the full frame looks it up then. Never
// allocates; what it pushed before it answers LUA_TNIL is the caller's to drop.
[[gnu::always_inline]] inline int pushRawField(lua_State* L, int table, const char* name) {
    const size_t length = strlen(name);
    if (!pushKeptName(L, name, length)) return LUA_TNIL;
    lua_rawget(L, table);
    if (const int type = topType(L); type != LUA_TNIL) return type;
    lua_pop(L, 1);
    return pushInheritedRawField(L, table, name, length);
}

// Whether the value pushed last is a function whose call runs nothing that could run the collector
// before its first instruction. Only a function: a __call goes through the full frame as well.
[[gnu::always_inline]] inline bool pushedQuietFunction(lua_State* L, int type) {
    return type == LUA_TFUNCTION && topStartsQuietly(L);
}

// Pushes the call's function (and the object as self above it) as pushMethod and pushFunction
// would, when raw lookups of kept names find it and it is a function that starts quietly, and
// answers true; false otherwise. What lies between `top` and the function is left there: the
// protected call takes the function and what is above it.
[[gnu::always_inline]] inline bool pushQuickFunction(lua_State* L, const ScriptCall& call, int top) {
    const int at = top + 1;
    if (call.object) {
        if (!isCurrent(*call.object)) return false; // the full frame logs it
        lua_rawgeti(L, LUA_REGISTRYINDEX, call.object->ref);
        if (topType(L) != LUA_TTABLE || !pushedQuietFunction(L, pushRawField(L, at, call.function)))
            return false;
        lua_pushvalue(L, at);
        return true;
    }
    if (!call.table) return pushedQuietFunction(L, pushRawField(L, LUA_GLOBALSINDEX, call.function));
    // A table name whose global is nil names the global function: the full frame looks it up.
    if (pushRawField(L, LUA_GLOBALSINDEX, call.table) != LUA_TTABLE) return false;
    return pushedQuietFunction(L, pushRawField(L, lua_gettop(L), call.function));
}

// Whether the thread has no hook or the host's count hook alone, which allocates nothing: read
// through the layout where the clock's start found it sound.
[[gnu::always_inline]] inline bool quietHook(lua_State* L) {
    if (callClock::detail::gHostHook) {
        const auto* thread = reinterpret_cast<const lua515::State*>(L);
        return thread->hookmask == 0 ||
               (reinterpret_cast<const void*>(thread->hook) == callClock::detail::gHostHook &&
                thread->hookmask == LUA_MASKCOUNT);
    }
    return lua_gethookmask(L) == 0 || callClock::isHostHook(L);
}

// The call without the full frame, when nothing before its own protected call can allocate (its
// function found by pushQuickFunction, its arguments quiet, no result to read) and with the
// state's own message handler: one protected call, one call scope. False, with the stack above
// `top` to be dropped, when the call needs the full frame; nothing of the call has run then.
bool runQuickScriptCall(lua_State* L, ScriptCall& call, int top) {
    // A hook runs before the function's first instruction, and ldblib's pushes a string: the
    // collector may run there. The host's count hook allocates nothing.
    if (L != gLuaState || !gReadsPrototypes || !call.function || call.readResult ||
        (call.pushArgs && !call.quietArgs) || !quietHook(L))
        return false;
    const int handler = top + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, gErrorHandlerRef);
    if (lua_tocfunction(L, handler) != luaErrorHandler || !pushQuickFunction(L, call, handler)) return false;
    if (call.pushArgs) call.pushArgs(L, call.args);
    // A collection step due now would run at the function's first allocation, where a finaliser's
    // raise would count as the function's own error: the full frame runs it first and retries.
    if (collectionDue(L)) return false;
    if (call.defined) *call.defined = true;
    const int numArgs = call.numArgs + (call.object ? 1 : 0);
    call.status = luaProtectedCallAt(L, handler, numArgs, call.numResults);
    if (saysFailure(call.status)) logCallFailure(call, errorText(L));
    return true;
}

// The protected body of runScriptCall: its one argument is the call.
int runScriptCallBody(lua_State* L) {
    ScriptCall& call = *static_cast<ScriptCall*>(lua_touserdata(L, 1));
    if (!call.function) { // a host use of the state: its pushes and reads, no script function
        if (call.pushArgs) call.pushArgs(L, call.args);
        if (call.readResult) call.readResult(L, call.result);
        call.status = 0;
        return 0;
    }
    // Kept for the next calls, which then may skip this frame.
    keepName(L, call.table);
    keepName(L, call.function);
    const int handler = lua_gettop(L) + 1;
    pushErrorHandler(L);
    if (call.object)
        pushMethod(L, *call.object, call.function);
    else
        pushFunction(L, call.table, call.function);
    if (call.defined && !(*call.defined = lua_isfunction(L, call.object ? -2 : -1))) {
        call.status = 0;
        return 0;
    }
    if (call.pushArgs) call.pushArgs(L, call.args);
    const int numArgs = call.numArgs + (call.object ? 1 : 0);
    call.status = luaProtectedCallAt(L, handler, numArgs, call.numResults);
    if (call.status != 0) {
        if (saysFailure(call.status)) logCallFailure(call, errorText(L));
        lua_pop(L, 1);
    }
    if (call.readResult) call.readResult(L, call.result);
    return 0;
}

// One attempt of the call; the status of its protected frame (the call's own is in call.status).
int attemptScriptCall(lua_State* L, ScriptCall& call) {
    // The body is kept in the registry and handed the call as a light userdata: nothing here
    // allocates, so nothing before the protected call can run the collector. Another state
    // gets the body through lua_cpcall, whose closure is made inside its own protected call.
    call.status = -1;
    const CallScope scope;
    const callClock::Entry entry;
    int status;
    lua_rawgeti(L, LUA_REGISTRYINDEX, gCallBodyRef);
    if (lua_tocfunction(L, -1) == runScriptCallBody) {
        lua_pushlightuserdata(L, &call);
        status = lua_pcall(L, 1, 0, 0);
    } else {
        lua_pop(L, 1);
        status = lua_cpcall(L, runScriptCallBody, &call);
    }
    scope.restore();
    heap::recover(L);
    if (status != 0) {
        // Raised while the call was made ready or its result read, outside the script's own call.
        logCallFailure(call, errorText(L));
        reportError();
    }
    return status;
}

} // namespace

int runScriptCall(lua_State* L, ScriptCall& call) {
    if (callClock::refusesCall()) {
        call.status = LUA_ERRRUN;
        return call.status;
    }
    const int top = lua_gettop(L);
    const bool quick = runQuickScriptCall(L, call, top);
    lua_settop(L, top);
    if (quick) return call.status;
    // A raise while the call was made ready (a script's __gc at an allocation) came before the
    // script's function ran: the call is made again, so what it tells is not lost. A finaliser
    // runs once, so a few attempts are enough.
    constexpr int kAttempts = 3;
    ++gFullFrameCalls;
    int status = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        status = attemptScriptCall(L, call);
        lua_settop(L, top);
        if (status == 0 || call.status != -1) break;
    }
    return status != 0 ? status : call.status;
}

void callLuaProc(const char* table, const char* function) {
    lua_State* L = gLuaState;
    if (!L) return;
    ScriptCall call;
    call.table = table;
    call.function = function;
    call.failure = ScriptCall::kNamedProc;
    runScriptCall(L, call);
}

void callLuaObjProc(LuaRef object, const char* method) {
    lua_State* L = gLuaState;
    if (!L) return;
    ScriptCall call;
    call.function = method;
    call.object = &object;
    call.failure = ScriptCall::kNamedObjProc;
    runScriptCall(L, call);
}

} // namespace luaKiv
