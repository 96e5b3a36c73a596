#include "native/lua/host_raw.h"
#include "native/core/memory.h"
#include "native/lua/luakiv.h"
#include "native/lua/registrator.h"
#include "native/tools/compression.h"
#include "tests/native/core/file_fixture.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

#include <cstring>

namespace luakiv_test {

namespace {

using test::LuaFixture;

// A "kiva" container of the text, as content packs carry scripts.
std::string kivaPack(const std::string& text) {
    int32_t packedSize = 0;
    void* packed = compression::lzo_compress(text.data(), uint32_t(text.size()), &packedSize);
    std::string bytes = "kiva";
    const uint32_t size = uint32_t(text.size());
    for (int i = 0; i < 4; ++i)
        bytes += char((size >> (8 * i)) & 0xFF);
    std::string body(static_cast<const char*>(packed), size_t(packedSize));
    kiv_free(packed);
    compression::kivaScramble(reinterpret_cast<uint8_t*>(body.data()), uint32_t(body.size()));
    return bytes + body;
}

TEST_F(LuaFixture, CreateRunsInitScriptFromDisk) {
    writeData("scripts/init.lua", "initRan = 'disk'");
    test::LogCapture log;
    createState();
    EXPECT_EQ(eval("initRan"), "disk");
    EXPECT_TRUE(log.contains("luaKiv::create\n"));
    EXPECT_TRUE(log.contains("PATH = " + mRoots[0] + "/scripts/?.lua\n"));
    // The registries run in this order, each with its count.
    const std::string text = log.text();
    const size_t funcs =
        text.find("Registering " + std::to_string(luaKiv::Registrator::funcs().getCount()) + " lua funcs\n");
    const size_t classes = text.find(
        "Registering " + std::to_string(luaKiv::Registrator::classes().getCount()) + " lua classes\n");
    const size_t enums =
        text.find("Registering " + std::to_string(luaKiv::Registrator::enums().getCount()) + " lua enums\n");
    ASSERT_NE(funcs, std::string::npos);
    ASSERT_NE(classes, std::string::npos);
    ASSERT_NE(enums, std::string::npos);
    EXPECT_LT(funcs, classes);
    EXPECT_LT(classes, enums);
    EXPECT_EQ(lua_gettop(luaKiv::getLuaState()), 0);
}

TEST_F(LuaFixture, CreateWithoutInitScriptRunsNothing) {
    test::LogCapture log;
    createState();
    EXPECT_TRUE(sErrors.empty());
    EXPECT_FALSE(log.contains("file not found"));
    EXPECT_EQ(eval("type(bit32.band)"), "function");
    EXPECT_EQ(eval("bit32.band(12, 10)"), "8");
    EXPECT_EQ(eval("package.loaders[1] == kiv_loadfile"), "true");
}

TEST_F(LuaFixture, CreateAgainReplacesTheState) {
    createState();
    ASSERT_TRUE(run("leftover = 1"));
    test::LogCapture log;
    createState();
    EXPECT_TRUE(log.contains("already initLua!  old lua_state will be destroyed\n"));
    EXPECT_EQ(eval("leftover"), "nil");
}

// The state closes only when no call into it is on the stack: asked from a bound call, from a
// coroutine or from a finaliser, the close is reported and the state stays; asked once the call
// has returned, it closes.
TEST_F(LuaFixture, TheStateDoesNotCloseUnderACallIntoIt) {
    const struct {
        const char* from;
        const char* script;
    } cases[] = {
        {"a bound call", "closeState()"},
        {"a bound call in a script's pcall", "pcall(closeState)"},
        {"a coroutine", "coroutine.wrap(function() closeState() end)()"},
        {"a finaliser",
         "local p = newproxy(true) getmetatable(p).__gc = closeState p = nil collectgarbage()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        createState();
        lua_State* L = luaKiv::getLuaState();
        lua_register(L, "closeState", [](lua_State* L) -> int {
            lua_pushboolean(L, luaKiv::isCallRunning());
            lua_setglobal(L, "running");
            luaKiv::destroy();
            return 0;
        });
        EXPECT_FALSE(luaKiv::isCallRunning());
        test::AssertCapture asserts;
        ASSERT_TRUE(run(c.script)) << mLastError;
        EXPECT_EQ(luaKiv::getLuaState(), L);
        EXPECT_EQ(eval("running"), "true");
        EXPECT_EQ(asserts.expressions(),
                  std::vector<std::string>{"the Lua state closes while a call into it runs"});
        EXPECT_FALSE(luaKiv::isCallRunning());
        luaKiv::destroy();
        EXPECT_EQ(luaKiv::getLuaState(), nullptr);
    }
}

TEST_F(LuaFixture, InitScriptFromPackedContainerInAPack) {
    // A content pack opened over the data storage, its scripts packed as containers.
    test::makeZip(mDirs.file("cache/pack.zip"),
                  {{"scripts/init.lua", kivaPack("initRan = 'pack'; helper = require('helper')")},
                   {"scripts/helper.lua", "return 'helper from pack'"}});
    ASSERT_NE(file::zipOpen(file::stCache, "pack.zip", false), nullptr);
    writeData("scripts/init.lua", "initRan = 'disk'");
    createState();
    EXPECT_EQ(eval("initRan"), "pack");
    EXPECT_EQ(eval("helper"), "helper from pack");
}

TEST_F(LuaFixture, RequireReadsPlainAndPackedModules) {
    writeData("scripts/plain.lua", "return 'plain'");
    writeData("scripts/packed.lua", kivaPack("return 'packed'"));
    createState();
    EXPECT_EQ(eval("require('plain')"), "plain");
    EXPECT_EQ(eval("require('packed')"), "packed");
}

TEST_F(LuaFixture, RequireErrorNamesTheModuleInTheTraceback) {
    writeData("scripts/broken.lua", "local x = nil\nreturn x.field\n");
    createState();
    EXPECT_FALSE(run("require('broken')"));
    EXPECT_NE(mLastError.find("\n\t[ [string \"broken\"] ]:2:"), std::string::npos) << mLastError;
    ASSERT_FALSE(sErrors.empty());
    EXPECT_EQ(sErrors.back(), mLastError);
}

TEST_F(LuaFixture, RequireOfMissingModuleLogsOnceAndFallsBack) {
    createState();
    test::LogCapture log;
    EXPECT_FALSE(run("require('absent')"));
    EXPECT_EQ(log.countOf("no file with name 'absent' and path 'scripts/absent.lua'\n"), 1u);
    EXPECT_NE(mLastError.find("module 'absent' not found"), std::string::npos);
}

// A module past the script cap is refused by the host's loader, and no searcher of Lua's own
// reads it, nor a native library, after that. Before, Lua's file searcher loaded it from the same
// folder.
TEST_F(LuaFixture, RequireReadsModulesOnlyThroughTheHostsLoader) {
    writeData("scripts/large.lua", "large = true\n--" + std::string(file::kScriptCap, 'x') + "\n");
    createState();
    EXPECT_EQ(eval("#package.loaders"), "2");
    EXPECT_EQ(eval("package.loaders[1] == kiv_loadfile"), "true");
    test::LogCapture log;
    EXPECT_FALSE(run("require('large')"));
    EXPECT_EQ(eval("large"), "nil");
    EXPECT_TRUE(log.contains(" read takes ")) << log.text();
}

TEST_F(LuaFixture, RequireRefusesNamesOutsideTheDataStorage) {
    mDirs.write("secret.lua", "return 'secret'");
    createState();
    test::LogCapture log;
    EXPECT_FALSE(run("require('../../secret')"));
    EXPECT_TRUE(log.contains("no file with name '../../secret'"));
    EXPECT_FALSE(run("require('/etc/passwd')"));
    // A name so long that the path would lose its ".lua" must not read the file the cut path names.
    const std::string longName = std::string(243, 'a') + ".dat";
    writeData("scripts/" + longName, "return 'not a module'");
    EXPECT_FALSE(run("require('" + longName + "')"));
    EXPECT_NE(mLastError.find("not found"), std::string::npos) << mLastError;
}

TEST_F(LuaFixture, LoadScriptFailures) {
    test::LogCapture log;
    EXPECT_FALSE(luaKiv::loadScript("scripts/x.lua", file::stData));
    EXPECT_TRUE(log.contains("first call initLua!\n"));
    createState();
    EXPECT_FALSE(luaKiv::loadScript(nullptr, file::stData));
    EXPECT_FALSE(luaKiv::loadScript("", file::stData));

    EXPECT_FALSE(luaKiv::loadScript("scripts/missing.lua", file::stData));
    EXPECT_TRUE(log.contains("file not found [scripts/missing.lua]\n"));
    ASSERT_FALSE(sErrors.empty());
    EXPECT_EQ(sErrors.back(), "file not found [scripts/missing.lua]");

    writeData("scripts/syntax.lua", "local = 1");
    EXPECT_FALSE(luaKiv::loadScript("scripts/syntax.lua", file::stData));
    EXPECT_TRUE(log.contains("Fail to parse lua script: [scripts/syntax.lua]\n"));
    EXPECT_EQ(sErrors.back().rfind("Fail to parse lua script: [scripts/syntax.lua]\n", 0), 0u);

    writeData("scripts/runtime.lua", "error('boom')");
    EXPECT_FALSE(luaKiv::loadScript("scripts/runtime.lua", file::stData));
    EXPECT_TRUE(
        log.contains("Something went wrong during execution: [string \"scripts/runtime.lua\"]:1: boom\n"));

    writeData("scripts/badpack.lua", std::string("kiva\x10\0\0\0garbage", 15));
    EXPECT_FALSE(luaKiv::loadScript("scripts/badpack.lua", file::stData));
    EXPECT_TRUE(log.contains("Lua script 'scripts/badpack.lua' was failed to decompress\n"));
    EXPECT_EQ(lua_gettop(luaKiv::getLuaState()), 0);
}

TEST_F(LuaFixture, LoadfileToEnvironmentGivesTheChunkItsTable) {
    writeData("scripts/env.lua", "value = 42");
    createState();
    ASSERT_TRUE(run("env = {}; local chunk = kiv_loadfileToEnvironment('env', env); chunk()"));
    EXPECT_EQ(eval("env.value"), "42");
    EXPECT_EQ(eval("value"), "nil");
    EXPECT_FALSE(run("kiv_loadfileToEnvironment('env', 5)"));
}

// A module that cannot be loaded gives its name, as the package loader does, never one of the
// caller's arguments.
TEST_F(LuaFixture, LoadfileToEnvironmentGivesTheNameWhenTheModuleFails) {
    writeData("scripts/syntax.lua", "local = 1");
    writeData("scripts/badpack.lua", std::string("kiva\x10\0\0\0garbage", 15));
    createState();
    struct Case {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"kiv_loadfileToEnvironment('missing', {})", "string missing"},
        {"kiv_loadfileToEnvironment('syntax', {})", "string syntax"},
        {"kiv_loadfileToEnvironment('badpack', {})", "string badpack"},
        {"kiv_loadfileToEnvironment('syntax', {}, 'extra')", "string syntax"},
        {"kiv_loadfile('syntax', {})", "string syntax"},
        {"kiv_loadfile('badpack', 7)", "string badpack"},
    };
    for (const Case& c : cases) {
        const std::string expression =
            std::string("(function() local r = ") + c.call + " return type(r) .. ' ' .. tostring(r) end)()";
        EXPECT_EQ(eval(expression), c.expected) << c.call;
    }
    EXPECT_EQ(lua_gettop(luaKiv::getLuaState()), 0);
}

TEST_F(LuaFixture, PrintWritesOneTaggedLine) {
    createState();
    test::LogCapture log;
    ASSERT_TRUE(run("function show()\n print('a', 1, nil, true, 'b')\nend\nshow()"));
    EXPECT_TRUE(log.contains(" > test.lua > show() [2]:  a 1 b\n")) << log.text();
    log.clear();
    ASSERT_TRUE(run("print('top')"));
    EXPECT_TRUE(log.contains(" > test.lua > [1]:  top\n")) << log.text();
    log.clear();
    ASSERT_TRUE(run("print(nil, 'x', 'y')"));
    EXPECT_EQ(log.text(), " > test.lua > [1]:   x y\n") << "a line of its position whatever its first value";
}

// A chunk loaded from a string has its whole text as its source: a print's position names its
// first line, so that the position is one line.
TEST_F(LuaFixture, APrintsPositionInAChunkOfTextNamesItsFirstLine) {
    createState();
    test::LogCapture log;
    ASSERT_TRUE(run("loadstring('local a = 1\\nprint(a)\\nprint(a + 1)')()"));
    EXPECT_EQ(log.text(), " > local a = 1.lua > [2]:  1\n > local a = 1.lua > [3]:  2\n");
}

TEST_F(LuaFixture, PrintOfAVeryLongTextIsCutWithoutAssertion) {
    createState();
    test::LogCapture log;
    ASSERT_TRUE(run("print(string.rep('z', 20000))"));
    EXPECT_TRUE(log.contains("was cut"));
    EXPECT_TRUE(log.contains(std::string(9000, 'z')));
    EXPECT_FALSE(log.contains(std::string(10000, 'z')));
}

TEST_F(LuaFixture, IsFunctionExists) {
    createState();
    ASSERT_TRUE(run("function g() end; t = {f = function() end}; n = 3"));
    lua_State* L = luaKiv::getLuaState();
    lua_pushinteger(L, 7); // a value a native caller holds
    struct Case {
        const char* table;
        const char* name;
        bool exists;
    };
    for (const Case& c : {Case{nullptr, "g", true}, Case{nullptr, "absent", false}, Case{"t", "f", true},
                          Case{"t", "absent", false}, Case{"absent", "g", false}, Case{"n", "f", false}})
        EXPECT_EQ(luaKiv::isFunctionExists(c.table, c.name), c.exists)
            << (c.table ? c.table : "") << "." << c.name;
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 7);
}

TEST_F(LuaFixture, CallHelpersCallByNameAndKeepTheCallersStack) {
    createState();
    ASSERT_TRUE(run("calls = ''\n"
                    "function proc(a, b) calls = calls .. 'proc' .. tostring(a) .. tostring(b) .. ';' end\n"
                    "function add(a, b) return a + b end\n"
                    "function name() return 'text' end\n"
                    "obj = {n = 5}\n"
                    "function obj:get(x) return self.n + x end\n"
                    "function obj:set(x) self.n = x end\n"
                    "function obj:touch() self.touched = true end\n"
                    "t = {f = function() calls = calls .. 'tf;' end}"));
    lua_State* L = luaKiv::getLuaState();
    lua_pushstring(L, "held"); // re-entry through an event must not wipe what a caller holds

    luaKiv::callLuaProc(nullptr, "proc");
    luaKiv::callLuaProc(nullptr, "proc", 1, "x");
    luaKiv::callLuaProc("t", "f");
    luaKiv::callLuaProc("absentTable", "proc"); // a nil table name takes the global
    EXPECT_EQ(eval("calls"), "procnilnil;proc1x;tf;procnilnil;");
    EXPECT_EQ(luaKiv::callLuaFunc<int>(nullptr, "add", 2, 3), 5);
    EXPECT_EQ(luaKiv::callLuaFunc<std::string>(nullptr, "name"), "text");

    lua_getglobal(L, "obj");
    luaKiv::LuaRef obj = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(luaKiv::callLuaObjFunc<int>(obj, "get", 2), 7);
    luaKiv::callLuaObjProc(obj, "set", 10);
    EXPECT_EQ(luaKiv::callLuaObjFunc<int>(obj, "get", 0), 10);
    luaKiv::callLuaObjProc(obj, "touch");
    EXPECT_EQ(eval("obj.touched"), "true");

    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "held");
    luaKiv::unref(obj);
}

TEST_F(LuaFixture, FailedCallsAreLoggedReportedAndCleanedUp) {
    createState();
    ASSERT_TRUE(run("function fails() error('bad') end\nobj = {}\nfunction obj:fails() error('worse') end"));
    lua_State* L = luaKiv::getLuaState();
    test::LogCapture log;
    luaKiv::callLuaProc(nullptr, "fails");
    EXPECT_TRUE(log.contains("callLuaProc error: fails [string \"test\"]:1: bad\n"));
    EXPECT_EQ(luaKiv::callLuaFunc<int>(nullptr, "fails", 1), 0);
    EXPECT_EQ(luaKiv::callLuaFunc<int>(nullptr, "absent"), 0);
    lua_getglobal(L, "obj");
    luaKiv::LuaRef obj = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    luaKiv::callLuaObjProc(obj, "fails");
    EXPECT_TRUE(log.contains("callLuaObjProc error: fails [string \"test\"]:3: worse\n"));
    EXPECT_EQ(luaKiv::callLuaObjFunc<int>(obj, "fails"), 0);
    EXPECT_TRUE(log.contains("callLuaObjFunc error: [string \"test\"]:3: worse\n"));
    EXPECT_EQ(sErrors.size(), 5u);
    EXPECT_EQ(lua_gettop(L), 0);
    // A global that is not a table is not indexed outside the protected call.
    ASSERT_TRUE(run("notTable = 5"));
    luaKiv::callLuaProc("notTable", "fails", 1);
    EXPECT_TRUE(log.contains("'notTable' is not a table"));
    luaKiv::unref(obj);
}

// Scripts often make undeclared globals an error and give their objects an __index; a lookup by
// the call helpers that raises must fail the call, not end the process outside a protected call.
TEST_F(LuaFixture, LookupErrorsOutsideProtectedCallsFailTheCall) {
    createState();
    ASSERT_TRUE(run("strictObj = setmetatable({}, {__index = function(_, k) error('no member ' .. k) end})\n"
                    "bare = newproxy(false)\n"
                    "function badVec() return strictObj end\n"
                    "setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k) end})"));
    lua_State* L = luaKiv::getLuaState();
    luaKiv::LuaRef objects[2];
    for (int i = 0; i < 2; ++i) {
        lua_getglobal(L, i == 0 ? "strictObj" : "bare");
        objects[i] = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
        lua_pop(L, 1);
        ASSERT_TRUE(objects[i].isValid());
    }
    test::LogCapture log;
    const struct {
        const char* what;
        void (*call)(luaKiv::LuaRef* objects);
    } cases[] = {
        {"proc of an undeclared global", [](luaKiv::LuaRef*) { luaKiv::callLuaProc(nullptr, "absent"); }},
        {"proc in an undeclared table", [](luaKiv::LuaRef*) { luaKiv::callLuaProc("absentTable", "f", 1); }},
        {"func of an undeclared global",
         [](luaKiv::LuaRef*) { EXPECT_EQ(luaKiv::callLuaFunc<int>(nullptr, "absent", 1), 0); }},
        {"exists of an undeclared global",
         [](luaKiv::LuaRef*) { EXPECT_FALSE(luaKiv::isFunctionExists(nullptr, "absent")); }},
        {"exists in an undeclared table",
         [](luaKiv::LuaRef*) { EXPECT_FALSE(luaKiv::isFunctionExists("absentTable", "f")); }},
        {"method of a strict object", [](luaKiv::LuaRef* o) { luaKiv::callLuaObjProc(o[0], "m"); }},
        {"method with arguments of a strict object",
         [](luaKiv::LuaRef* o) { luaKiv::callLuaObjProc(o[0], "m", 1); }},
        {"func of a strict object",
         [](luaKiv::LuaRef* o) { EXPECT_EQ(luaKiv::callLuaObjFunc<int>(o[0], "m"), 0); }},
        {"method of a userdata without metatable",
         [](luaKiv::LuaRef* o) { luaKiv::callLuaObjProc(o[1], "m"); }},
        {"vector result with a strict __index",
         [](luaKiv::LuaRef*) {
             const glm::vec2 v = luaKiv::callLuaFunc<glm::vec2>(nullptr, "badVec");
             EXPECT_EQ(v.x, 0.0f);
             EXPECT_EQ(v.y, 0.0f);
         }},
        {"vector argument without the Vec2 global",
         [](luaKiv::LuaRef*) { luaKiv::callLuaProc(nullptr, "badVec", glm::vec2(1.0f, 2.0f)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.call(objects);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_TRUE(log.contains("looking up 'absent' failed"));
    EXPECT_TRUE(log.contains("looking up 'm' failed"));
    for (luaKiv::LuaRef& ref : objects)
        luaKiv::unref(ref);
}

// Methods and functions are found as Lua finds them: raw fields, __index tables along a chain,
// and __index functions.
TEST_F(LuaFixture, CallHelpersFindInheritedMethods) {
    createState();
    ASSERT_TRUE(run(
        "Base = {}; Base.__index = Base\n"
        "function Base:get(x) return x + 1 end\n"
        "Derived = setmetatable({}, Base); Derived.__index = Derived\n"
        "function Derived:twice(x) return 2 * x end\n"
        "obj = setmetatable({}, Derived)\n"
        "lazy = setmetatable({}, {__index = function(_, k) return function(_, x) return k .. x end end})\n"
        "holder = setmetatable({}, {__index = {inner = {f = function() return 9 end}}})"));
    lua_State* L = luaKiv::getLuaState();
    luaKiv::LuaRef refs[2];
    const char* globals[] = {"obj", "lazy"};
    for (int i = 0; i < 2; ++i) {
        lua_getglobal(L, globals[i]);
        refs[i] = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
        lua_pop(L, 1);
    }
    test::LogCapture log;
    EXPECT_EQ(luaKiv::callLuaObjFunc<int>(refs[0], "get", 4), 5);
    EXPECT_EQ(luaKiv::callLuaObjFunc<int>(refs[0], "twice", 4), 8);
    EXPECT_EQ(luaKiv::callLuaObjFunc<std::string>(refs[1], "any", 3), "any3");
    EXPECT_EQ(luaKiv::callLuaFunc<int>("holder", "inner"), 0); // a table, not a function
    EXPECT_TRUE(luaKiv::isFunctionExists("Derived", "get"));
    EXPECT_FALSE(luaKiv::isFunctionExists("Derived", "absent"));
    EXPECT_FALSE(log.contains("looking up"));
    EXPECT_EQ(sErrors.size(), 1u);
    EXPECT_EQ(lua_gettop(L), 0);
    for (luaKiv::LuaRef& ref : refs)
        luaKiv::unref(ref);
}

// A line hook that does nothing: with a hook set every call takes the full frame.
void quietHook(lua_State*, lua_Debug*) {}

// A call made again finds its function as Lua finds it at that call (raw fields, __index tables
// along a chain, __index functions, a table's function, the global one a nil table names), after
// the script changed it, after a script rewrote the names kept in the registry, and when the
// buffer of its name now holds another. One with numbers only, no result and a function that raw
// lookups find skips the full frame, unless Lua could run the collector before the function's
// first instruction (a vararg function that never names `...` has its `arg` table made there, a
// hook runs there); every other call takes it.
TEST_F(LuaFixture, CallsMadeAgainFindTheirFunctionAndOnlyQuietOnesSkipTheFrame) {
    createState();
    openTestDebug();
    ASSERT_TRUE(run(
        "function hear(text) heard = heard .. text .. ';' end\n"
        "own = {hit = function(self, x) hear('own ' .. x) end,\n"
        "       hop = function(self, x) hear('hop ' .. x) end,\n"
        "       named = function(self, ...) hear('named ' .. ...) end,\n"
        "       unnamed = function(self, x, ...) hear('unnamed ' .. x) end,\n"
        "       callable = setmetatable({}, {__call = function(t, self, x) hear('callable ' .. x) end})}\n"
        "Base = {}; Base.__index = Base\n"
        "function Base:hit(x) hear('base ' .. x) end\n"
        "Derived = setmetatable({}, Base); Derived.__index = Derived\n"
        "inherited = setmetatable({}, Derived)\n"
        "lazy = setmetatable({}, {__index = function(_, k) return function(_, x) hear(k .. x) end end})\n"
        "proxy = newproxy(true); getmetatable(proxy).__index = own\n"
        "function hit(x) hear('global ' .. x) end\n"
        "t = {hit = function(x) hear('t ' .. x) end}"));
    lua_State* L = luaKiv::getLuaState();
    static luaKiv::LuaRef sRefs[4];
    const char* globals[] = {"own", "inherited", "lazy", "proxy"};
    for (int i = 0; i < 4; ++i) {
        lua_getglobal(L, globals[i]);
        sRefs[i] = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
        lua_pop(L, 1);
    }
    static char sName[8];
    const struct {
        const char* what;
        void (*call)(int round); // made in round 0, then again in round 1 after `between`
        const char* between;
        const char* heard;
        bool quick; // the call made again skips the frame
    } cases[] = {
        {"an own method", [](int round) { luaKiv::callLuaObjProc(sRefs[0], "hit", round); }, "",
         "own 0;own 1;", true},
        {"an own method the script replaced",
         [](int round) { luaKiv::callLuaObjProc(sRefs[0], "hit", round); },
         "own.hit = function(self, x) hear('new ' .. x) end", "own 0;new 1;", true},
        {"a method along __index tables", [](int round) { luaKiv::callLuaObjProc(sRefs[1], "hit", round); },
         "function Derived:hit(x) hear('derived ' .. x) end", "base 0;derived 1;", true},
        {"an own field shadowing the inherited method",
         [](int round) { luaKiv::callLuaObjProc(sRefs[1], "hit", round); },
         "inherited.hit = function(self, x) hear('shadow ' .. x) end", "derived 0;shadow 1;", true},
        {"a method an __index function makes",
         [](int round) { luaKiv::callLuaObjProc(sRefs[2], "hit", round); }, "", "hit0;hit1;", false},
        {"a method of a userdata", [](int round) { luaKiv::callLuaObjProc(sRefs[3], "hop", round); }, "",
         "hop 0;hop 1;", false},
        {"a method given a text",
         [](int round) { luaKiv::callLuaObjProc(sRefs[0], "hop", round == 0 ? "a" : "b"); }, "",
         "hop a;hop b;", false},
        {"a global function", [](int round) { luaKiv::callLuaProc(nullptr, "hit", round); },
         "function hit(x) hear('new global ' .. x) end", "global 0;new global 1;", true},
        {"a table's function", [](int round) { luaKiv::callLuaProc("t", "hit", round); },
         "t = {hit = function(x) hear('new t ' .. x) end}", "t 0;new t 1;", true},
        {"the global function a nil table names",
         [](int round) { luaKiv::callLuaProc("absent", "hit", round); },
         "absent = {hit = function(x) hear('absent ' .. x) end}", "new global 0;absent 1;", true},
        {"a method whose name's buffer now holds another",
         [](int round) {
             std::strcpy(sName, round == 0 ? "hit" : "hop");
             luaKiv::callLuaObjProc(sRefs[0], sName, round);
             if (round == 0) luaKiv::callLuaObjProc(sRefs[0], "hop", round);
         },
         "", "new 0;hop 0;hop 1;", true},
        {"a vararg method that names ...",
         [](int round) { luaKiv::callLuaObjProc(sRefs[0], "named", round); }, "", "named 0;named 1;", true},
        {"a vararg method that never names ...",
         [](int round) { luaKiv::callLuaObjProc(sRefs[0], "unnamed", round); }, "", "unnamed 0;unnamed 1;",
         false},
        {"a callable table as a method",
         [](int round) { luaKiv::callLuaObjProc(sRefs[0], "callable", round); }, "", "callable 0;callable 1;",
         false},
        {"a method while a hook is set",
         [](int round) {
             lua_State* L = luaKiv::getLuaState();
             if (round == 1) lua_sethook(L, quietHook, LUA_MASKLINE, 0);
             luaKiv::callLuaObjProc(sRefs[0], "hop", round);
             lua_sethook(L, nullptr, 0, 0);
         },
         "", "hop 0;hop 1;", false},
        {"a method after a script rewrote the kept names",
         [](int round) { luaKiv::callLuaObjProc(sRefs[0], "hit", round); },
         "local registry = debug.getregistry()\n"
         "for k, v in pairs(registry) do if v == 'hit' then registry[k] = 'hop' end end",
         "new 0;new 1;", false},
        {"a method while a collection step is due",
         [](int round) {
             // A restarted collector's step is due at the next allocation.
             if (round == 1) lua_gc(luaKiv::getLuaState(), LUA_GCRESTART, 0);
             luaKiv::callLuaObjProc(sRefs[0], "hop", round);
         },
         "", "hop 0;hop 1;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run("heard = ''"));
        c.call(0);
        ASSERT_TRUE(run(c.between));
        lua_gc(L, LUA_GCCOLLECT, 0); // no step is due unless the row makes one due
        const uint64_t fullFrames = luaKiv::getFullFrameCalls();
        c.call(1);
        EXPECT_EQ(luaKiv::getFullFrameCalls() == fullFrames, c.quick);
        EXPECT_EQ(eval("heard"), c.heard);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(sErrors, std::vector<std::string>{});
    for (luaKiv::LuaRef& ref : sRefs)
        luaKiv::unref(ref);
}

// The host reads a Lua function's prototype through Lua 5.1.5's layout only when its start finds
// functions of known shapes where the layout puts them: each field of the layout moved off its
// place fails the check, and a host started with such a layout makes every call in the full frame.
TEST_F(LuaFixture, ALayoutTheStartDoesNotFindSendsEveryCallThroughTheFullFrame) {
    createState();
    lua_State* L = luaKiv::getLuaState();
    EXPECT_TRUE(luaKiv::readsPrototypes());
    EXPECT_TRUE(luaKiv::checkPrototypeLayout(L, luaKiv::kLua515Layout));
    using Field = size_t luaKiv::PrototypeLayout::*;
    // Each moved to a neighbour within its object, so that the check reads only what is there.
    const struct {
        const char* field;
        Field member;
        int by;
    } moved[] = {
        {"closureIsC", &luaKiv::PrototypeLayout::closureIsC, 1},
        {"protoSource", &luaKiv::PrototypeLayout::protoSource, int(sizeof(void*))},
        {"protoLineDefined", &luaKiv::PrototypeLayout::protoLineDefined, -4},
        {"protoLastLineDefined", &luaKiv::PrototypeLayout::protoLastLineDefined, 4},
        {"protoNumParams", &luaKiv::PrototypeLayout::protoNumParams, -1},
        {"protoIsVararg", &luaKiv::PrototypeLayout::protoIsVararg, 1},
        {"stringText", &luaKiv::PrototypeLayout::stringText, 1},
        {"stateTop", &luaKiv::PrototypeLayout::stateTop, int(sizeof(void*))},
        {"valueTag", &luaKiv::PrototypeLayout::valueTag, 4},
        {"valueSize", &luaKiv::PrototypeLayout::valueSize, 8},
        {"stateGlobal", &luaKiv::PrototypeLayout::stateGlobal, int(sizeof(void*))},
        {"globalThreshold", &luaKiv::PrototypeLayout::globalThreshold, int(sizeof(size_t))},
        {"globalTotal", &luaKiv::PrototypeLayout::globalTotal, int(sizeof(size_t))},
    };
    for (const auto& m : moved) {
        SCOPED_TRACE(m.field);
        luaKiv::PrototypeLayout layout = luaKiv::kLua515Layout;
        layout.*m.member = size_t(ptrdiff_t(layout.*m.member) + m.by);
        EXPECT_FALSE(luaKiv::checkPrototypeLayout(L, layout));
        EXPECT_EQ(lua_gettop(L), 0);
    }

    luaKiv::PrototypeLayout wrong = luaKiv::kLua515Layout;
    wrong.protoIsVararg += 1;
    luaKiv::usePrototypeLayout(wrong);
    test::LogCapture log;
    createState();
    luaKiv::usePrototypeLayout(luaKiv::kLua515Layout);
    EXPECT_FALSE(luaKiv::readsPrototypes());
    EXPECT_TRUE(log.contains("every call takes the full frame"));
    ASSERT_TRUE(run("heard = '' obj = {} function obj:hit(x) heard = heard .. x end"));
    L = luaKiv::getLuaState();
    lua_getglobal(L, "obj");
    luaKiv::LuaRef obj = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    for (int i = 0; i < 3; ++i)
        luaKiv::callLuaObjProc(obj, "hit", i);
    EXPECT_EQ(luaKiv::getFullFrameCalls(), 3u);
    EXPECT_EQ(eval("heard"), "012");
    luaKiv::unref(obj);
    // The next start with the sound layout reads again.
    createState();
    EXPECT_TRUE(luaKiv::readsPrototypes());
}

// One error gives the error callback one text, whether the call skips the full frame (numbers
// only) or takes it (a text), from native code or below script levels, a stack cut or not.
TEST_F(LuaFixture, AnErrorGivesTheCallbackOneTextThroughEitherFrame) {
    createState();
    ASSERT_TRUE(run("obj = {}\n"
                    "function obj:fails(x) error('bad ' .. x) end\n"
                    "function down(n) if n == 0 then callFails() else down(n - 1) end end"));
    lua_State* L = luaKiv::getLuaState();
    static luaKiv::LuaRef sObj;
    static bool sText;
    lua_getglobal(L, "obj");
    sObj = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    lua_register(L, "callFails", [](lua_State*) -> int {
        if (sText)
            luaKiv::callLuaObjProc(sObj, "fails", "1");
        else
            luaKiv::callLuaObjProc(sObj, "fails", 1);
        return 0;
    });
    luaKiv::callLuaObjProc(sObj, "fails", 0); // its first call keeps its name
    for (const int depth : {-1, 0, 40}) {     // -1: from native code
        SCOPED_TRACE(depth);
        std::string texts[2];
        for (const bool text : {false, true}) {
            sErrors.clear();
            sText = text;
            lua_gc(L, LUA_GCCOLLECT, 0); // a step due would take the full frame
            const uint64_t fullFrames = luaKiv::getFullFrameCalls();
            if (depth < 0) {
                lua_getglobal(L, "callFails");
                lua_tocfunction(L, -1)(L);
                lua_pop(L, 1);
            } else {
                ASSERT_TRUE(run("down(" + std::to_string(depth) + ")"));
            }
            ASSERT_EQ(sErrors.size(), 1u);
            texts[text] = sErrors[0];
            EXPECT_EQ(luaKiv::getFullFrameCalls() != fullFrames, text);
        }
        EXPECT_EQ(texts[0], texts[1]);
        EXPECT_EQ(texts[0].find("[C] ]: in ?"), std::string::npos) << texts[0];
        EXPECT_EQ(texts[0].find("\t...") != std::string::npos, depth > 22) << texts[0];
    }
    luaKiv::unref(sObj);
}

TEST_F(LuaFixture, ProtectedCallLeavesNilsUnderTheErrorText) {
    createState();
    lua_State* L = luaKiv::getLuaState();
    luaL_loadstring(L, "error('x')");
    ASSERT_NE(luaKiv::luaProtectedCall(L, 0, 2), 0);
    ASSERT_EQ(lua_gettop(L), 3);
    EXPECT_TRUE(lua_isnil(L, 1));
    EXPECT_TRUE(lua_isnil(L, 2));
    EXPECT_EQ(std::string(lua_tostring(L, 3)).rfind("[string \"error('x')\"]:1: x\nstack traceback:", 0), 0u);
    lua_settop(L, 0);
    // A non-string error value.
    luaL_loadstring(L, "error({})");
    ASSERT_NE(luaKiv::luaProtectedCall(L, 0, 0), 0);
    EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("no error message\nstack traceback:", 0), 0u);
    lua_settop(L, 0);
}

// The message handler is kept in the registry, which scripts can reach: a script that overwrites
// its slot must not cost the next failures their traceback.
TEST_F(LuaFixture, FailuresKeepTheirTracebackAfterAScriptRewritesTheRegistry) {
    createState();
    openTestDebug();
    ASSERT_TRUE(run("function fails() error('bad') end\n"
                    "local registry = debug.getregistry()\n"
                    "for k, v in pairs(registry) do\n"
                    "  if type(k) == 'number' and type(v) == 'function' then registry[k] = 42 end\n"
                    "end"));
    lua_State* L = luaKiv::getLuaState();
    test::LogCapture log;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        luaL_loadstring(L, "error('x')");
        ASSERT_NE(luaKiv::luaProtectedCall(L, 0, 0), 0);
        EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("[string \"error('x')\"]:1: x\nstack traceback:", 0),
                  0u);
        lua_settop(L, 0);
        sErrors.clear();
        luaKiv::callLuaProc(nullptr, "fails");
        ASSERT_EQ(sErrors.size(), 1u);
        EXPECT_EQ(sErrors[0].rfind("[string \"test\"]:1: bad\nstack traceback:", 0), 0u) << sErrors[0];
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaFixture, DestroyWithoutStateDoesNothing) {
    luaKiv::destroy();
    EXPECT_EQ(luaKiv::getLuaState(), nullptr);
    test::LogCapture log;
    luaKiv::init();
    luaKiv::shutdown();
    EXPECT_TRUE(log.contains("LUA init\n"));
    EXPECT_TRUE(log.contains("LUA shutdown\n"));
}

} // namespace

} // namespace luakiv_test
