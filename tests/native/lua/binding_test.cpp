/*
 * Binds three small classes and a few free functions to Lua, then checks from script and from C++
 * how calls, arguments and object lifetimes behave. Scripts get objects from class functions, free
 * functions or globals; eval brings results back as text, mLastError holds what a failed run
 * raised, and a LogCapture holds warnings. That split matters throughout: a wrong self raises,
 * while a bad argument or a dead object only warns and the call goes on. The last two tests work
 * on the registration containers directly.
 */
#include "native/lua/binding.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

#include <memory>
#include <string>

namespace binding_test {

// Classes bound only in this test binary.
struct Gadget {
    int value = 0;
    int get() const { return value; }
    void set(int v) { value = v; }
    float scale(float f) { return float(value) * f; }
};
// Supplies userdata of the wrong class wherever a test needs something that is bound but is not a
// Gadget.
struct Other {
    int unused = 0;
};
// A value class that counts its destroyed copies.
// Counts the values that end: a copy collected under a call moves out to end at the safe point,
// and the shell it leaves is not one.
struct Tally {
    // Shared by all instances and never reset between tests by the fixture, so tests compare
    // differences rather than totals.
    static inline int destroyed = 0;
    int n = 0;
    bool movedFrom = false;
    Tally() = default;
    Tally(const Tally&) = default;
    // Marking the source keeps one value from counting twice: the shell's destructor adds 0, and
    // the new object, whose own flag starts false, adds 1.
    Tally(Tally&& other) noexcept : n(other.n) { other.movedFrom = true; }
    ~Tally() { destroyed += movedFrom ? 0 : 1; }
};

} // namespace binding_test

// Class traits are specialised in the global namespace.
KIV_LUA_CLASS(binding_test::Gadget, "TestGadget");
KIV_LUA_CLASS(binding_test::Other, "TestOther");
KIV_LUA_CLASS(binding_test::Tally, "TestTally");

namespace binding_test {
namespace {

// Shared by all tests; SetUp restores the values 1 and 2, which the expected sums rely on.
Gadget gFirst{1}, gSecond{2};
Other gOther;

const char* label(Gadget& g) {
    // The null branch exists to show that a null C string reaches the script as nil.
    return g.value > 0 ? "positive" : nullptr;
}
int sumWith(Gadget& g, Gadget* other) {
    // The 1000 makes a null argument visible in the result: with g.value at 1, a null gives 1001
    // and gSecond gives 3.
    return g.value + (other ? other->value : 1000);
}
Gadget* pickFirst() {
    return &gFirst;
}
Gadget* pickSecond() {
    return &gSecond;
}
int tallyN(const Tally& t) {
    return t.n;
}
// Returns by value, so the script's userdata holds a Tally of its own. Whether the local is elided
// or moved out, the count of destroyed values is the same.
Tally makeTally(int n) {
    Tally t;
    t.n = n;
    return t;
}
int add(int a, int b) {
    return a + b;
}
void nothing() {}

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Gadget, memberOwned);
KIV_LUA_METHOD(Gadget, get, &Gadget::get);
KIV_LUA_METHOD(Gadget, set, &Gadget::set);
KIV_LUA_METHOD(Gadget, scale, &Gadget::scale);
// A free function can serve as a method because its first parameter takes the self object; the
// script's own arguments start at the second.
KIV_LUA_METHOD(Gadget, label, &label);
KIV_LUA_METHOD(Gadget, sumWith, &sumWith);
KIV_LUA_CLASS_FUNCTION(Gadget, first, &pickFirst);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Other, memberOwned);
// Registered on Other but returning a Gadget: the userdata's class follows the function's return
// type, not the table it is called on.
KIV_LUA_CLASS_FUNCTION(Other, make, &pickFirst);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Tally, memberOwned);
KIV_LUA_METHOD(Tally, n, &tallyN);

} // namespace

KIV_LUA_FUNCTION(test_second, &pickSecond);
KIV_LUA_FUNCTION(test_add, &add);
KIV_LUA_FUNCTION(test_nothing, &nothing);
KIV_LUA_FUNCTION(test_makeTally, &makeTally);
// A function that reads the stack itself: the number of its arguments.
KIV_LUA_RAW_FUNCTION(test_count, [](lua_State* L) -> int {
    lua_pushinteger(L, lua_gettop(L));
    return 1;
});

namespace {

class BindingTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        gFirst.value = 1;
        gSecond.value = 2;
        // The state must exist before the debug library is opened in it and before its pointer is
        // fetched.
        createState();
        openTestDebug();
        L = luaKiv::getLuaState();
    }
    void pushOther() { luaKiv::toLua(L, &gOther); }
    lua_State* L = nullptr;
    // As fixture members these attach the globals before SetUp runs and detach them after
    // TearDown. Without them a push of &gFirst would give nil.
    luaKiv::ScopedScriptObject mFirst{&gFirst}, mSecond{&gSecond}, mOther{&gOther};
};

TEST_F(BindingTest, ClassTableIsTheMetatableUnderTwoNames) {
    EXPECT_EQ(eval("TestGadget == debug.getregistry()['luaL_TestGadget']"), "true");
    // Method lookup on a userdata goes through its metatable's __index, so pointing it at the same
    // table makes g:get() find TestGadget.get.
    EXPECT_EQ(eval("TestGadget.__index == TestGadget"), "true");
    EXPECT_EQ(eval("type(TestGadget.__gc)"), "function");
    EXPECT_EQ(eval("type(TestGadget.sumWith)"), "function");
    EXPECT_STREQ(luaKiv::LuaClass<Gadget>::getLuaClassName(), "luaL_TestGadget");
    EXPECT_STREQ(luaKiv::LuaClass<Gadget>::table().regs[0].name, "__gc");
}

TEST_F(BindingTest, MethodsReachTheObject) {
    // g and h are separate userdata for one C++ object, so a set through g must show through h.
    ASSERT_TRUE(run("g = TestGadget:first(); g:set(41); h = TestGadget:first()"));
    EXPECT_EQ(gFirst.value, 41);
    EXPECT_EQ(eval("h:get()"), "41");
    EXPECT_EQ(eval("g == h"), "false"); // one userdata per push
    EXPECT_EQ(eval("g:scale(0.5)"), "20.5");
    EXPECT_EQ(eval("g:label()"), "positive");
    ASSERT_TRUE(run("g:set(-1)"));
    EXPECT_EQ(eval("g:label()"), "nil");
    EXPECT_EQ(eval("g:sumWith(test_second())"), "1");
    // g.value is -1 here, so the null argument gives -1 + 1000 = 999, as the line before gives -1
    // + 2 = 1.
    EXPECT_EQ(eval("g:sumWith(nil)"), "999");
    EXPECT_EQ(eval("test_add(2, '3')"), "5");
    // select('#') counts results, which tells a call returning nothing from one returning nil.
    EXPECT_EQ(eval("select('#', test_nothing())"), "0");
    EXPECT_EQ(eval("test_count(1, nil, 3)"), "3");
    EXPECT_EQ(eval("select('#', g:set(1))"), "0");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindingTest, WrongSelfRaisesTheStandardArgumentError) {
    // The dot call puts 5 in the self position, which a colon call on a number could not reach.
    EXPECT_FALSE(run("TestGadget.get(5)"));
    EXPECT_NE(mLastError.find("luaL_TestGadget expected, got number"), std::string::npos) << mLastError;
    pushOther();
    lua_setglobal(L, "other");
    EXPECT_FALSE(run("TestGadget.get(other)"));
    EXPECT_NE(mLastError.find("luaL_TestGadget expected, got userdata"), std::string::npos) << mLastError;
    EXPECT_FALSE(run("local t = TestTally; t.n(TestGadget:first())"));
    EXPECT_NE(mLastError.find("luaL_TestTally expected"), std::string::npos);
}

TEST_F(BindingTest, AMetatableGivenToAnotherUserdataIsNotEnough) {
    // debug.setmetatable gives both userdata Gadget's metatable: one from newproxy, one holding a
    // Tally. A check of the metatable alone would accept them and read their memory as a Gadget.
    ASSERT_TRUE(run("forged = newproxy(false); debug.setmetatable(forged, TestGadget)\n"
                    "tally = test_makeTally(3); debug.setmetatable(tally, TestGadget)"));
    EXPECT_FALSE(run("forged:get()"));
    EXPECT_NE(mLastError.find("luaL_TestGadget expected, got userdata"), std::string::npos) << mLastError;
    EXPECT_FALSE(run("tally:get()"));
    test::LogCapture log;
    EXPECT_EQ(eval("TestGadget:first():sumWith(forged)"), "1001");
    EXPECT_TRUE(log.contains("function must return a userdata of class [luaL_TestGadget], index: 2\n"));
    // Both are collected while Gadget's table is still their metatable, so its __gc has to cope
    // with userdata that were not made for a Gadget.
    ASSERT_TRUE(run("forged = nil; tally = nil; collectgarbage(); collectgarbage()"));
}

TEST_F(BindingTest, InstanceMethodsRaiseOnTheClassTable) {
    struct Case {
        const char* code;
        const char* error;
    };
    for (const Case& c :
         {Case{"TestGadget:get()", "calling 'get' on bad self (luaL_TestGadget expected, got table)"},
          Case{"TestGadget.set({}, 5)", "bad argument #1 to 'set' (luaL_TestGadget expected, got table)"},
          Case{"TestTally:n()", "calling 'n' on bad self (luaL_TestTally expected, got table)"}}) {
        test::LogCapture log;
        EXPECT_FALSE(run(c.code)) << c.code;
        EXPECT_NE(mLastError.find(c.error), std::string::npos) << c.code << ": " << mLastError;
        // A table as self must raise an argument error and not take the dead-object path, which
        // only logs.
        EXPECT_FALSE(log.contains("without a live object")) << c.code;
    }
    EXPECT_EQ(gFirst.value, 1);
    // A class function ignores self; "__gc" on the class table does nothing.
    EXPECT_EQ(eval("TestOther:make():get()"), "1");
    EXPECT_EQ(eval("select('#', TestGadget.__gc(TestGadget))"), "0");
}

TEST_F(BindingTest, ObjectsDetachedByTheirOwnerAreNotReached) {
    Gadget temporary{7};
    {
        luaKiv::ScopedScriptObject lent(&temporary);
        luaKiv::toLua(L, &temporary);
        lua_setglobal(L, "t");
        EXPECT_EQ(eval("t:get()"), "7");
    }
    test::LogCapture log;
    // The userdata outlives the attachment. Calling a method on it logs and returns no values
    // instead of raising, so the script carries on.
    EXPECT_EQ(eval("select('#', t:get())"), "0");
    EXPECT_TRUE(log.contains("without a live object"));
    EXPECT_EQ(eval("TestGadget:first():sumWith(t)"), "1001");
    // Objects that were never attached are pushed as nil.
    Gadget stranger;
    luaKiv::toLua(L, &stranger);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

// A userdata keeps its object between calls while nothing is detached: the detach of another
// object leaves it reachable, its own detach ends it, and attaching the object again at the same
// address does not bring the old userdata back.
TEST_F(BindingTest, AUserdataKeepsItsObjectUntilItIsDetached) {
    Gadget kept{5}, other{6};
    // Held by pointer so that the detach can happen at a chosen point, after the checks that
    // follow the inner scope.
    auto lentKept = std::make_unique<luaKiv::ScopedScriptObject>(&kept);
    {
        luaKiv::ScopedScriptObject lentOther(&other);
        luaKiv::toLua(L, &kept);
        lua_setglobal(L, "k");
        luaKiv::toLua(L, &other);
        lua_setglobal(L, "o");
        EXPECT_EQ(eval("k:get() + o:get()"), "11");
    }
    EXPECT_EQ(eval("k:get()"), "5");
    EXPECT_EQ(eval("TestGadget:first():sumWith(k)"), "6");
    {
        test::LogCapture log;
        EXPECT_EQ(eval("select('#', o:get())"), "0");
        EXPECT_TRUE(log.contains("without a live object"));
    }
    EXPECT_EQ(eval("k:get()"), "5");
    lentKept.reset();
    // Same object, same address, new attachment: k must stay dead, so matching on the address
    // alone would fail here. Only the fresh push below reaches the object again.
    luaKiv::ScopedScriptObject again(&kept);
    test::LogCapture log;
    EXPECT_EQ(eval("select('#', k:get())"), "0");
    EXPECT_TRUE(log.contains("without a live object"));
    EXPECT_EQ(eval("TestGadget:first():sumWith(k)"), "1001");
    luaKiv::toLua(L, &kept);
    lua_setglobal(L, "k");
    EXPECT_EQ(eval("k:get()"), "5");
}

TEST_F(BindingTest, BadObjectArgumentsWarnAndReadAsNull) {
    pushOther();
    lua_setglobal(L, "other");
    struct Case {
        const char* argument;
        const char* warning; // null: no warning
    };
    // Self is index 1, hence index 2 in the warnings. Each case reads as null and gives 1 + 1000;
    // an explicit nil is a valid null and logs nothing, whereas a left-out argument warns.
    for (const Case& c :
         {Case{"nil", nullptr}, Case{"5", "function must return a userdata [number], index: 2\n"},
          Case{"", "function must return a userdata [no value], index: 2\n"},
          Case{"other", "function must return a userdata of class [luaL_TestGadget], index: 2\n"},
          Case{"{}", "function must return a userdata [table], index: 2\n"}}) {
        test::LogCapture log;
        EXPECT_EQ(eval(std::string("TestGadget:first():sumWith(") + c.argument + ")"), "1001") << c.argument;
        if (c.warning)
            EXPECT_TRUE(log.contains(c.warning)) << c.argument << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.argument;
    }
}

TEST_F(BindingTest, WrongScalarArgumentsWarnAndGoOn) {
    test::LogCapture log;
    ASSERT_TRUE(run("g = TestGadget:first(); g:set('x')"));
    // The string that is not a number is read as 0 and the setter still runs, replacing the 1 from
    // SetUp.
    EXPECT_EQ(gFirst.value, 0);
    EXPECT_TRUE(log.contains("function must return a int, actual return type is [string]\n"));
    EXPECT_TRUE(log.contains("Callstack:\n"));
    EXPECT_EQ(eval("test_add({}, nil)"), "0");
}

TEST_F(BindingTest, ValueClassesHoldTheirOwnCopy) {
    Tally::destroyed = 0;
    ASSERT_TRUE(run("a = test_makeTally(4); b = test_makeTally(5)"));
    EXPECT_EQ(eval("a:n() + b:n()"), "9");
    // Taken after the calls, so that temporaries destroyed on the way into the userdata stay out
    // of the difference; the collection must then add exactly one for a and one for b.
    const int before = Tally::destroyed;
    ASSERT_TRUE(run("a = nil; b = nil; collectgarbage(); collectgarbage()"));
    EXPECT_EQ(Tally::destroyed, before + 2);
    // Value arguments: a copy, or a default after a warning.
    test::LogCapture log;
    // The stack is empty, so index 1 holds no value and the result is a default Tally with n at 0.
    const Tally t = luaKiv::fromLua<Tally>(L, 1);
    EXPECT_EQ(t.n, 0);
    EXPECT_TRUE(log.contains("function must return a userdata [no value], index '1'\n"));
}

// A script may call "__gc" itself; the collector calls it again later. The copy is destroyed once.
TEST_F(BindingTest, DestroyingAValueUserdataTwiceDestroysItOnce) {
    ASSERT_TRUE(run("c = test_makeTally(6)"));
    const int before = Tally::destroyed;
    ASSERT_TRUE(run("c.__gc(c); c.__gc(c)"));
    EXPECT_EQ(Tally::destroyed, before + 1);
    test::LogCapture log;
    EXPECT_EQ(eval("select('#', c:n())"), "0"); // the copy is gone
    EXPECT_TRUE(log.contains("luaL_TestTally method called without a live object\n"));
    // This is the third finalisation of the same userdata, after the two by hand, and it must
    // leave the count alone.
    ASSERT_TRUE(run("c = nil; collectgarbage(); collectgarbage()"));
    EXPECT_EQ(Tally::destroyed, before + 1);
}

TEST_F(BindingTest, ClassRegsKeepTheirTerminatorWhenFull) {
    static luaKiv::LuaClassRegs regs{};
    // Fills entries 0 to 254 of the 256, leaving the last one as the null terminator that ends a
    // luaL_Reg list.
    for (int i = 0; i < 255; ++i)
        regs.add(luaL_Reg{"m", &luaKiv::function<&nothing>});
    EXPECT_EQ(regs.numRegs, 255);
    test::AssertCapture asserts;
    // The full table must refuse the entry after asserting: writing it would overwrite the
    // terminator, and a reader of the list would run past the end.
    regs.add(luaL_Reg{"extra", &luaKiv::function<&nothing>});
    EXPECT_TRUE(asserts.has("numRegs < (256)-1"));
    EXPECT_EQ(regs.numRegs, 255);
    EXPECT_EQ(regs.regs[255].name, nullptr);
    EXPECT_EQ(regs.regs[255].func, nullptr);
}

std::vector<int> gRuns;
luaKiv::Registrator* gRegistry = nullptr;
void second() {
    gRuns.push_back(2);
}
void first() {
    gRuns.push_back(1);
    // Adds to the registry while registerAll is still going through it, so the run has to pick up
    // entries beyond the count it started with.
    gRegistry->add(&second);
}

TEST_F(BindingTest, RegistratorRunsFunctionsAddedWhileRunning) {
    luaKiv::Registrator registry("tests");
    gRegistry = &registry;
    gRuns.clear();
    {
        test::LogCapture log;
        registry.registerAll();
        EXPECT_TRUE(log.contains("Registering 0 lua tests\n"));
    }
    registry.add(&first);
    registry.registerAll();
    // The order shows that second ran after first, within the same registerAll call.
    EXPECT_EQ(gRuns, (std::vector<int>{1, 2}));
    test::AssertCapture asserts;
    registry.add(nullptr);
    EXPECT_TRUE(asserts.has("regF"));
    // The two are first and second; the null function was refused after the assert and took no
    // slot.
    EXPECT_EQ(registry.getCount(), 2);
}

} // namespace

} // namespace binding_test
