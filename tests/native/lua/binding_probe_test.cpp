// The frame's edge cases on a probe class bound only here: self, argument conversion, object
// arguments across a class hierarchy, rows with their own Lua signature, and the method table limit.
#include "native/lua/binding.h"
#include "native/lua/luakivprivate.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

#include <string>
#include <vector>

namespace binding_probe_test {

// The values run 0 to 3 without gaps, so the range registered from first to last accepts exactly
// [0, 3], the bounds that the enumeration warnings print.
enum class Kind { first, second, third, last };

struct ProbeBase {
    int id = 10;
    int baseId() const { return id; }
};
struct Probe : ProbeBase {
    int value = 0;
    // Returns the converted argument, so a case sees what the conversion produced. It also leaves
    // it in value, which is why SetUp has to reset the shared object.
    int truncate(int v) { return value = v; }
    unsigned asUint(unsigned v) { return v; }
    bool flag(bool b) { return b; }
    glm::vec2 vec(glm::vec2 v) { return v; }
    // The factor 100 keeps the arguments apart: two(1, 2) gives 102, while swapped arguments would
    // give 201.
    int two(int a, int b) { return a * 100 + b; }
    int kind(Kind k) { return int(k); }
    const char* name() { return nullptr; }
    Probe* none() { return nullptr; }
    Probe* self() { return this; }
    void touch() { ++value; }
};
// Adds no members, so a child differs from a Probe by its class alone. That is enough for
// Probe.truncate(child, 1) to raise, although child is accepted as an object argument of type
// Probe.
struct ProbeChild : Probe {};
// Derives from the bound base second: its base part does not start at the object's address.
struct Mixin {
    // The virtual destructor and the double give Mixin a size, which pushes the ProbeBase part of
    // Twin away from offset zero.
    virtual ~Mixin() = default;
    double weight = 1.5;
};
// Reading id through a ProbeBase pointer gives 77 only if the pointer was adjusted to the base
// part; reusing the object's own address would read Mixin's bytes.
struct Twin : Mixin, ProbeBase {};
// Has an id like ProbeBase but no relation to it. The conversion must refuse it by class, giving
// -1 and not 99.
struct Stranger {
    int id = 99;
};
// A class whose table the test fills up.
struct Full {};

// A free function bound as a method: the first parameter takes self, so the object is Lua argument
// 2, the index named in the warnings. The -1 marks a null object and differs from every id used
// here.
int idOf(Probe&, ProbeBase* object) {
    return object ? object->id : -1;
}
// Asks for the derived class where idOf asks for the base, so base and twin, both fine for idOf,
// arrive here as null and give -1.
int probeValue(Probe&, Probe* object) {
    return object ? object->value : -1;
}
int made = 0;
// Declared ahead of its body because the registration of make needs its address, while the body
// needs gProbe, which is defined after the registrations.
Probe* makeProbe();

} // namespace binding_probe_test

KIV_LUA_CLASS(binding_probe_test::ProbeBase, "ProbeBase");
// The third argument names the bound base. ProbeChild names Probe in turn, so a child reaches a
// ProbeBase parameter over two steps.
KIV_LUA_CLASS(binding_probe_test::Probe, "Probe", binding_probe_test::ProbeBase);
KIV_LUA_CLASS(binding_probe_test::ProbeChild, "ProbeChild", binding_probe_test::Probe);
KIV_LUA_CLASS(binding_probe_test::Twin, "ProbeTwin", binding_probe_test::ProbeBase);
KIV_LUA_CLASS(binding_probe_test::Stranger, "ProbeStranger");
KIV_LUA_CLASS(binding_probe_test::Full, "ProbeFull");
// Both ends are included: 3.9 is cut to 3 and accepted, while 4 warns and reaches the native
// method as 0.
KIV_LUA_ENUM_RANGE(binding_probe_test::Kind, binding_probe_test::Kind::first, binding_probe_test::Kind::last);

namespace binding_probe_test {
namespace {

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(ProbeBase, memberOwned);
KIV_LUA_METHOD(ProbeBase, baseId, &ProbeBase::baseId);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Probe, memberOwned);
KIV_LUA_METHOD(Probe, truncate, &Probe::truncate);
KIV_LUA_METHOD(Probe, asUint, &Probe::asUint);
KIV_LUA_METHOD(Probe, flag, &Probe::flag);
KIV_LUA_METHOD(Probe, vec, &Probe::vec);
KIV_LUA_METHOD(Probe, two, &Probe::two);
KIV_LUA_METHOD(Probe, kind, &Probe::kind);
KIV_LUA_METHOD(Probe, name, &Probe::name);
KIV_LUA_METHOD(Probe, none, &Probe::none);
KIV_LUA_METHOD(Probe, touch, &Probe::touch);
KIV_LUA_METHOD(Probe, idOf, &idOf);
KIV_LUA_METHOD(Probe, probeValue, &probeValue);
// Rows whose Lua types differ from the native ones.
KIV_LUA_METHOD_AS(Probe, kindAsInt, &Probe::kind, int(int));
// The constant fills the first native argument without using a Lua one, so twoFromZero(7) calls
// two(0, 7) and gives 7.
KIV_LUA_METHOD_AS(Probe, twoFromZero, &Probe::two, int(luaKiv::Const<0>, int));
KIV_LUA_METHOD_AS(Probe, truncateQuietly, &Probe::truncate, void(int));
// The declared result type picks the class the script sees: the same object comes back with
// ProbeBase as its metatable, and baseId reads 10.
KIV_LUA_METHOD_AS(Probe, asBase, &Probe::self, ProbeBase*());
// Both directions use the unsigned rule: -1 wraps to 4294967295 and is then capped at 2147483647
// to fit the int, while 2^32 + 5 wraps to 5.
KIV_LUA_METHOD_AS(Probe, truncateUnsigned, &Probe::truncate, luaKiv::Unsigned(luaKiv::Unsigned));
// Only the result is unsigned here. For (-1, 0) the native method returns -100, which the script
// receives as 0.
KIV_LUA_METHOD_AS(Probe, twoUnsigned, &Probe::two, luaKiv::Unsigned(int, int));
// The fallback answers when the method is called on the class table itself, where truncate raises
// an error. Other wrong selfs still raise, as touchOrNothing(5) shows.
KIV_LUA_METHOD_OR(Probe, nameOrNil, &Probe::name, nil);
KIV_LUA_METHOD_OR(Probe, touchOrNothing, &Probe::touch, noop);
KIV_LUA_CLASS_FUNCTION(Probe, make, &makeProbe);
// One native operation under two names: two wrappers.
KIV_LUA_METHOD(Probe, truncateAgain, &Probe::truncate);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(ProbeChild, memberOwned);
// Without this row of its own, child:truncate would have no wrapper that takes a ProbeChild as
// self, since the one in Probe accepts exactly a Probe.
KIV_LUA_METHOD(ProbeChild, truncate, &Probe::truncate);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Twin, memberOwned);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Stranger, memberOwned);

Probe gProbe;
ProbeBase gBase;
ProbeChild gChild;
Twin gTwin;
Stranger gStranger;

} // namespace

// Hands out the same object as the global p, so the result of make can be used as a self straight
// away.
Probe* makeProbe() {
    ++made;
    return &gProbe;
}

namespace {

class BindingProbeTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // The objects are globals that outlive a test, and truncate and touch write to value, so
        // every test starts from id 10 and value 0 again.
        gProbe = Probe{};
        gBase.id = 20;
        gChild.id = 30;
        gChild.value = 3;
        gTwin.id = 77;
        made = 0;
        createState();
        openTestDebug();
        // Must follow createState, which sets up the state that the pushes below work on.
        L = luaKiv::getLuaState();
        luaKiv::toLua(L, &gProbe);
        lua_setglobal(L, "p");
        luaKiv::toLua(L, &gBase);
        lua_setglobal(L, "base");
        luaKiv::toLua(L, &gChild);
        lua_setglobal(L, "child");
        luaKiv::toLua(L, &gTwin);
        lua_setglobal(L, "twin");
        luaKiv::toLua(L, &gStranger);
        lua_setglobal(L, "stranger");
        // A light userdata with the address of gProbe. Lua also calls its type userdata, so it
        // checks that the right address alone is not accepted as self or as an object argument.
        lua_pushlightuserdata(L, &gProbe);
        lua_setglobal(L, "light");
        // The vec cases need the global Vec2, which the binding calls to build its results. The
        // forged value is a userdata without an object that carries Probe's metatable, so a check
        // of the metatable alone would let it pass; debug.setmetatable is needed because the plain
        // setmetatable takes only tables. The function show turns a vector into "x,y" and anything
        // else into its tostring form.
        ASSERT_TRUE(
            run("function Vec2(x, y) return {x = x, y = y} end\n"
                "forged = newproxy(false); debug.setmetatable(forged, Probe)\n"
                "function show(v) return type(v) == 'table' and (v.x .. ',' .. v.y) or tostring(v) end"));
    }
    lua_State* L = nullptr;
    // As fixture members these are constructed before SetUp pushes the objects and destroyed after
    // TearDown, so they span each test.
    luaKiv::ScopedScriptObject mProbe{&gProbe}, mBase{&gBase}, mChild{&gChild}, mTwin{&gTwin},
        mStranger{&gStranger};
};

struct Case {
    const char* code;     // an expression; its results are shown joined by spaces
    const char* result;   // "<error>" when the call raises
    const char* error;    // a part of the Lua error, or null
    const char* warnings; // the warnings in order, "|"-separated; "" for none
};

// Every value a call gives back, as text: the number of results first.
std::string resultsOf(const std::string& code) {
    // Passing the code as the only call argument keeps all its results, and select('#') also
    // counts nils, so "1 nil" (one nil result) stays distinct from "0" (no result). The extra
    // parentheses around select(i, ...) cut its list down to one value.
    return "(function(...) local t = {select('#', ...)} for i = 1, select('#', ...) do "
           "t[#t + 1] = show((select(i, ...))) end return table.concat(t, ' ') end)(" +
           code + ")";
}

// Empty text gives no parts, so a case without warnings skips the search loop. For "a|b" the first
// pass takes "a" and leaves "b"; the second finds no bar and takes the rest.
std::vector<std::string> split(const char* text) {
    std::vector<std::string> parts;
    std::string rest = text;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        parts.push_back(rest.substr(0, bar));
        rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    }
    return parts;
}

// The cases run in order in one Lua state on the same objects, so a new case must not upset later
// ones. For example, child:truncate(3) stores the 3 that SetUp already put there, and
// probeValue(child) further down still reads 3.
const Case kCases[] = {
    // Self of an instance method: exactly a userdata of the class.
    {"Probe.truncate(Probe, 1)", "<error>", "bad argument #1 to 'truncate' (luaL_Probe expected, got table)",
     ""},
    {"Probe:truncate(1)", "<error>", "calling 'truncate' on bad self (luaL_Probe expected, got table)", ""},
    {"Probe.truncate(nil, 1)", "<error>", "luaL_Probe expected, got nil", ""},
    {"Probe.truncate(5, 1)", "<error>", "luaL_Probe expected, got number", ""},
    {"Probe.truncate()", "<error>", "luaL_Probe expected, got no value", ""},
    {"Probe.truncate(base, 1)", "<error>", "luaL_Probe expected, got userdata", ""},
    {"Probe.truncate(child, 1)", "<error>", "luaL_Probe expected, got userdata", ""},
    {"Probe.truncate(forged, 1)", "<error>", "luaL_Probe expected, got userdata", ""},
    {"Probe.truncate(light, 1)", "<error>", "luaL_Probe expected, got userdata", ""},
    {"child:truncate(3)", "1 3", nullptr, ""},
    // Rows that answer on the class table, and a class-level function.
    {"Probe:nameOrNil()", "1 nil", nullptr, ""},
    {"Probe:touchOrNothing()", "0", nullptr, ""},
    {"Probe.touchOrNothing(5)", "<error>", "luaL_Probe expected, got number", ""},
    {"Probe:make():truncate(6)", "1 6", nullptr, ""},
    {"p:make():truncate(7)", "1 7", nullptr, ""},
    // Numbers.
    {"p:truncate(2.9)", "1 2", nullptr, ""},
    {"p:truncate(-2.9)", "1 -2", nullptr, ""},
    {"p:truncate('12')", "1 12", nullptr, ""},
    {"p:truncate(2^31)", "1 2147483647", nullptr, ""},
    {"p:truncate(0/0)", "1 0", nullptr, ""},
    {"p:truncate('x')", "1 0", nullptr, "function must return a int, actual return type is [string]"},
    {"p:truncate()", "1 0", nullptr, "function must return a int, actual return type is [no value]"},
    {"p:asUint(-1)", "1 4294967295", nullptr, ""},
    // Unsigned values kept as ints: read with the unsigned rule, saturated on the way in; a negative
    // native result reads 0.
    {"p:truncateUnsigned(7)", "1 7", nullptr, ""},
    {"p:truncateUnsigned(-1)", "1 2147483647", nullptr, ""},
    {"p:truncateUnsigned(2^32 + 5)", "1 5", nullptr, ""},
    {"p:truncateUnsigned('x')", "1 0", nullptr,
     "function must return a uint, actual return type is [string]"},
    {"p:twoUnsigned(1, 2)", "1 102", nullptr, ""},
    {"p:twoUnsigned(-1, 0)", "1 0", nullptr, ""},
    // Booleans: Lua truth, with a warning for anything but a boolean.
    {"p:flag(true)", "1 true", nullptr, ""},
    {"p:flag(nil)", "1 false", nullptr, "function must return a boolean, actual return type is [nil]"},
    {"p:flag(0)", "1 true", nullptr, "function must return a boolean, actual return type is [number]"},
    // vec2 tables in, Vec2 values out.
    {"p:vec({x = 1})", "1 1,0", nullptr, ""},
    {"p:vec({x = 1, y = 2})", "1 1,2", nullptr, ""},
    {"p:vec(5)", "1 0,0", nullptr, "function must return a vec2, actual return type is [number]"},
    // The later argument is read first; extra arguments are ignored.
    {"p:two({}, 'x')", "1 0", nullptr,
     "function must return a int, actual return type is [string]|"
     "function must return a int, actual return type is [table]"},
    {"p:two(1, 2, 3, 4)", "1 102", nullptr, ""},
    // Enumerations: only values inside the enumeration.
    {"p:kind(2)", "1 2", nullptr, ""},
    {"p:kind(3.9)", "1 3", nullptr, ""},
    {"p:kind(-1)", "1 0", nullptr, "enumeration value -1 is outside [0, 3]"},
    {"p:kind(4)", "1 0", nullptr, "enumeration value 4 is outside [0, 3]"},
    {"p:kind(2^31)", "1 0", nullptr, "enumeration value 2147483647 is outside [0, 3]"},
    {"p:kind('x')", "1 0", nullptr, "function must return a number, actual return type is [string]"},
    {"p:kindAsInt(-1)", "1 0", nullptr, "enumeration value -1 is outside [0, 3]"},
    {"p:kindAsInt('x')", "1 0", nullptr, "function must return a int, actual return type is [string]"},
    // Null results reach the script as nil; a row may drop a result or fix an argument.
    {"p:name()", "1 nil", nullptr, ""},
    {"p:none()", "1 nil", nullptr, ""},
    {"p:touch()", "0", nullptr, ""},
    {"p:truncateQuietly(5)", "0", nullptr, ""},
    {"p:twoFromZero(7)", "1 7", nullptr, ""},
    {"getmetatable(p:asBase()) == ProbeBase and p:asBase():baseId()", "1 10", nullptr, ""},
    // Object arguments: the class or a class derived from it.
    {"p:idOf(nil)", "1 -1", nullptr, ""},
    {"p:idOf(base)", "1 20", nullptr, ""},
    {"p:idOf(p)", "1 10", nullptr, ""},
    {"p:idOf(child)", "1 30", nullptr, ""},
    {"p:idOf(twin)", "1 77", nullptr, ""},
    {"p:probeValue(child)", "1 3", nullptr, ""},
    {"p:idOf()", "1 -1", nullptr, "function must return a userdata [no value], index: 2"},
    {"p:idOf(5)", "1 -1", nullptr, "function must return a userdata [number], index: 2"},
    {"p:idOf({})", "1 -1", nullptr, "function must return a userdata [table], index: 2"},
    {"p:idOf(light)", "1 -1", nullptr, "function must return a userdata [userdata], index: 2"},
    {"p:idOf(stranger)", "1 -1", nullptr,
     "function must return a userdata of class [luaL_ProbeBase], index: 2"},
    {"p:idOf(forged)", "1 -1", nullptr,
     "function must return a userdata of class [luaL_ProbeBase], index: 2"},
    {"p:probeValue(base)", "1 -1", nullptr,
     "function must return a userdata of class [luaL_Probe], index: 2"},
    {"p:probeValue(twin)", "1 -1", nullptr,
     "function must return a userdata of class [luaL_Probe], index: 2"},
};

TEST_F(BindingProbeTest, EdgeCases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        // A fresh capture for each case, so that a warning from one case cannot satisfy the next.
        test::LogCapture log;
        EXPECT_EQ(eval(resultsOf(c.code)), c.result);
        if (c.error) {
            EXPECT_NE(mLastError.find(c.error), std::string::npos) << mLastError;
        }
        // The search for each warning starts after the previous hit, which enforces the order and
        // makes two equal warnings need two occurrences. After a miss the position stays, so the
        // remaining warnings are still looked for.
        size_t from = 0;
        for (const std::string& warning : split(c.warnings)) {
            const size_t at = log.text().find(warning, from);
            EXPECT_NE(at, std::string::npos) << warning << " in order in\n" << log.text();
            from = at == std::string::npos ? from : at + warning.size();
        }
        // An empty list is a check too: the log must hold no conversion warning of the "function
        // must return" form.
        if (!*c.warnings) {
            EXPECT_EQ(log.text().find("function must return"), std::string::npos) << log.text();
        }
        // Holds for raising cases as well: a value left behind would shift the stack for those
        // that follow.
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

// Comparing Lua functions with ~= tests identity, so rows sharing &Probe::truncate must still hold
// distinct functions, both within one class and across two.
TEST_F(BindingProbeTest, EachRowHasAWrapperOfItsOwn) {
    EXPECT_EQ(eval("Probe.truncate ~= Probe.truncateAgain"), "true");
    EXPECT_EQ(eval("Probe.truncate ~= ProbeChild.truncate"), "true");
    EXPECT_EQ(eval("p:truncateAgain(8)"), "8");
}

TEST_F(BindingProbeTest, AFailingVec2GivesNil) {
    // Replaces the function that SetUp defined. The failure happens while the result is being
    // converted, after the native method has returned; the script still gets one result, nil, and
    // its own call does not raise.
    ASSERT_TRUE(run("function Vec2() error('no vectors') end"));
    test::LogCapture log;
    EXPECT_EQ(eval(resultsOf("p:vec({x = 1, y = 2})")), "1 nil");
    EXPECT_TRUE(log.contains("Something went wrong during execution: "));
    // Has to stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(sErrors.empty());
    EXPECT_NE(sErrors.back().find("no vectors"), std::string::npos);
}

// A bound function that calls into Lua keeps its own arguments: the nested call restores the stack
// top it found instead of clearing the stack.
int nestedCall(const char* text) {
    lua_State* L = luaKiv::getLuaState();
    const int top = lua_gettop(L);
    luaKiv::callLuaProc(nullptr, "inner", 1);
    // No such function is defined, so this covers the failing path, which must restore the stack
    // top just like the successful call above.
    luaKiv::callLuaProc(nullptr, "missingInner", 1);
    // Compares pointers, not text: slot 1 must still hold the very string that was passed in. The
    // length is read only after both checks pass, since text points into memory owned by Lua.
    return lua_gettop(L) == top && lua_tostring(L, 1) == text ? int(strlen(text)) : -1;
}

} // namespace
} // namespace binding_probe_test

KIV_LUA_FUNCTION(probe_nested, &binding_probe_test::nestedCall);

namespace binding_probe_test {
namespace {

TEST_F(BindingProbeTest, NestedCallsKeepTheCallersStack) {
    // The concatenation in the call below builds the string at run time, so the argument slot is
    // what keeps it alive. The collection inside inner could free it if the nested call had
    // cleared the stack. The expected 9 is the length of "outertext".
    ASSERT_TRUE(run("innerCalls = 0; function inner(n) innerCalls = innerCalls + n; collectgarbage() end"));
    EXPECT_EQ(eval("probe_nested('outer' .. 'text')"), "9");
    EXPECT_EQ(eval("innerCalls"), "1");
}

TEST_F(BindingProbeTest, TheTwoHundredFiftySixthRegistrationIsRefused) {
    // A reference to the live table, so the counts and slots read further down include the rows
    // added in between.
    const luaKiv::LuaClassRegs& regs = luaKiv::LuaClass<Full>::table();
    static const char* const names[] = {"m0", "m1", "m2"};
    // Starts from the current count, so the table ends at 255 rows whatever it held before, and a
    // repeated run in the same process adds nothing. Names repeat every three rows, yet each row
    // takes a slot. Probe's method serves as filler because these rows are never called.
    for (int i = regs.numRegs; i < 255; ++i)
        luaKiv::MethodRegistrar<Full>(
            luaKiv::handWrittenRow<Full>(names[i % 3], &luaKiv::method<Probe, &Probe::touch>));
    // Created after the filling, so it covers only the registration that must be refused.
    test::AssertCapture asserts;
    luaKiv::MethodRegistrar<Full>(
        luaKiv::handWrittenRow<Full>("extra", &luaKiv::method<Probe, &Probe::touch>));
    EXPECT_TRUE(asserts.has("numRegs < (256)-1"));
    EXPECT_EQ(regs.numRegs, 255);
    // The last of the 256 slots has to stay null, as the end mark that Lua registration arrays
    // rely on; that is why 255 rows is the limit.
    EXPECT_EQ(regs.regs[255].name, nullptr);
    EXPECT_EQ(regs.regs[255].func, nullptr);
}

} // namespace
} // namespace binding_probe_test
