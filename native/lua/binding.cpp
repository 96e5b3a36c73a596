#include "native/lua/binding.h"

#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace luaKiv {
namespace {

std::unordered_set<const ClassInfo*>& registeredClasses() {
    static std::unordered_set<const ClassInfo*> classes;
    return classes;
}

} // namespace

void addRegisteredClass(const ClassInfo* info) {
    registeredClasses().insert(info);
}

bool isRegisteredClass(const ClassInfo* info) {
    return registeredClasses().count(info) != 0;
}

LuaPtrContainer* toContainer(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(LuaPtrContainer)) return nullptr;
    void* data = lua_touserdata(L, index);
    // Only compared until it is known to be a class of ours.
    const ClassInfo* claimed;
    memcpy(&claimed, data, sizeof claimed);
    if (!isRegisteredClass(claimed) || !lua_getmetatable(L, index)) return nullptr;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    return metatable == claimed->metatable ? static_cast<LuaPtrContainer*>(data) : nullptr;
}

namespace {
// Filled during static initialisation, read only afterwards.
std::unordered_map<lua_CFunction, DescribeWrapper>& wrapperKinds() {
    static std::unordered_map<lua_CFunction, DescribeWrapper> kinds;
    return kinds;
}
} // namespace

void addWrapperKinds(lua_CFunction wrapper, DescribeWrapper describe) {
    if (wrapper && describe) wrapperKinds()[wrapper] = describe;
}

bool findWrapperKinds(lua_CFunction wrapper, WrapperKinds* kinds) {
    const auto found = wrapperKinds().find(wrapper);
    if (found == wrapperKinds().end()) return false;
    found->second(kinds);
    return true;
}

namespace {
// The recorded globals and class functions: their calls go through recordedCall, which notes a
// function's first call before it hands the stack to the function itself. A class's method is
// named "Class:method", a class-level function "Class.function".
struct RecordedCall {
    std::string name;
    lua_CFunction function;
    bool called;
};
struct CallRecord {
    std::string path;
    std::vector<RecordedCall> calls;
    std::unordered_map<std::string, size_t> places; // by name
};
CallRecord& callRecord() {
    static CallRecord record;
    return record;
}

// Holds no object with a destructor: the function may raise a Lua error through it.
int recordedCall(lua_State* L) {
    // The index is the closure's upvalue, which a script's debug.setupvalue may change.
    const lua_Integer index = lua_tointeger(L, lua_upvalueindex(1));
    if (index < 0 || size_t(index) >= callRecord().calls.size())
        return luaL_error(L, "a recorded function's place is gone");
    RecordedCall& call = callRecord().calls[size_t(index)];
    if (!call.called && !callRecord().path.empty()) {
        call.called = true;
        // Appended through the file door: the record is an outside file, counted as one.
        char line[256];
        const int length = std::snprintf(line, sizeof(line), "%s\n", call.name.c_str());
        if (length <= 0 || size_t(length) >= sizeof(line) ||
            !file::writeData(file::stNone, callRecord().path.c_str(), file::Reader::Document, line,
                             uint32_t(length), false, true))
            KIV_LOG_ERROR("Can't record the script call of '%s'\n", call.name.c_str());
    }
    return call.function(L);
}

// Pushes the function as it is, or, while calls are recorded, as recorded under the name.
void pushRecorded(lua_State* L, std::string name, lua_CFunction function) {
    CallRecord& record = callRecord();
    if (record.path.empty()) {
        lua_pushcfunction(L, function);
        return;
    }
    const auto place = record.places.try_emplace(name, record.calls.size());
    if (place.second) record.calls.push_back({std::move(name), function, false});
    lua_pushinteger(L, lua_Integer(place.first->second));
    lua_pushcclosure(L, &recordedCall, 1);
}
} // namespace

void recordGlobalCalls(const char* path) {
    // A new record starts with no call; states made before keep their functions' places.
    callRecord().path = path ? path : "";
    for (RecordedCall& call : callRecord().calls)
        call.called = false;
}

void detail::setGlobalFunction(lua_State* L, const char* name, lua_CFunction function) {
    pushRecorded(L, name, function);
    lua_setglobal(L, name);
}

void detail::setClassFunctions(lua_State* L, const char* className, const luaL_Reg* regs) {
    if (callRecord().path.empty()) {
        luaL_setfuncs(L, regs, 0);
        return;
    }
    for (const luaL_Reg* reg = regs; reg->name; ++reg) {
        // The collector's and the metatable's own entries are no script's calls.
        if (std::strncmp(reg->name, "__", 2) == 0) {
            lua_pushcfunction(L, reg->func);
        } else {
            WrapperKinds kinds;
            const bool classLevel = findWrapperKinds(reg->func, &kinds) && kinds.classLevel;
            pushRecorded(L, std::string(className) + (classLevel ? "." : ":") + reg->name, reg->func);
        }
        lua_setfield(L, -2, reg->name);
    }
}

namespace {
// Filled during static initialisation, read only afterwards.
std::unordered_map<const void*, const void*>& forwardings() {
    static std::unordered_map<const void*, const void*> targets;
    return targets;
}
} // namespace

void addForwarding(const void* facade, const void* target) {
    if (facade && target && facade != target) forwardings()[facade] = target;
}

const void* forwardedTarget(const void* function) {
    // A chain of facades is short; the bound keeps a registration loop from hanging.
    for (int step = 0; step < 8; ++step) {
        const auto found = forwardings().find(function);
        if (found == forwardings().end()) break;
        function = found->second;
    }
    return function;
}

void tellRowHeld(RowVerdict verdict, const char* className, const char* method) {
    const char* dot = className ? ":" : "";
    if (!className) className = "";
    if (verdict == RowVerdict::notYet)
        KIV_LOG_WARNING("%s%s%s does nothing before the battle starts: its record is not open yet\n",
                        className, dot, method);
    else
        KIV_LOG_WARNING("%s%s%s is refused during a battle: its change would not be in the battle's record\n",
                        className, dot, method);
}

void LuaClassRegs::add(luaL_Reg entry) {
    if (!KIV_ASSERT_MSG(numRegs < kMaxClassRegs - 1, "numRegs < (256)-1")) return;
    regs[numRegs++] = entry;
    regs[numRegs] = luaL_Reg{nullptr, nullptr};
}

int refuseWithoutObject(lua_State* L, const char* metatable) {
    (void)L;
    KIV_WARN_WITH_TRACEBACK("%s method called without a live object\n", metatable);
    return 0;
}

void warnNotUserdata(lua_State* L, int index, bool pointer) {
    if (pointer)
        KIV_WARN_WITH_TRACEBACK("function must return a userdata [%s], index: %d\n", luaL_typename(L, index),
                                index);
    else
        KIV_WARN_WITH_TRACEBACK("function must return a userdata [%s], index '%d'\n", luaL_typename(L, index),
                                index);
}

void warnWrongClass(lua_State* L, int index, const char* metatable) {
    (void)L;
    KIV_WARN_WITH_TRACEBACK("function must return a userdata of class [%s], index: %d\n", metatable, index);
}

void reportEndedPush(const char* className, const void* object) {
    KIV_LOG_WARNING("%s object %p was ended: scripts get nil for it\n", className, object);
#ifndef NDEBUG
    KIV_REPORT_MSG(false, "an ended object handed to scripts");
#endif
}

namespace {
struct HeldPush {
    const void* value;
    int (*push)(lua_State* L, const void* value);
};
// The registry's slot of a held push's value: once made it stays (false between pushes), so
// reading and clearing it allocate nothing.
char gHeldKey;

int pushHeldBody(lua_State* L) {
    const HeldPush& held = *static_cast<const HeldPush*>(lua_touserdata(L, 1));
    held.push(L, held.value);
    lua_pushlightuserdata(L, &gHeldKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}
} // namespace

int detail::pushHeld(lua_State* L, const void* value, int (*push)(lua_State* L, const void* value)) {
    HeldPush held{value, push};
    const int status = lua_cpcall(L, pushHeldBody, &held);
    if (status != 0) return status;
    lua_pushlightuserdata(L, &gHeldKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &gHeldKey);
    lua_pushboolean(L, 0);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void registerLuaEnum(const EnumEntry& entry) {
    lua_State* L = getLuaState();
    if (!L) return;
    lua_getglobal(L, entry.owner);
    if (!lua_istable(L, -1)) {
        // A nil owner gets a new table; a value of another kind is replaced the same way.
        lua_pop(L, 1);
        lua_newtable(L);
    }
    lua_pushnumber(L, entry.value);
    lua_setfield(L, -2, entry.name);
    lua_setglobal(L, entry.owner);
}

} // namespace luaKiv
