#include "sources/gameapi/logic/events/game_api_event_handler.h"

#include <functional>

#include "sources/gameapi/logic/baseobject/base_object.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

namespace game_api_event_handler_test {

using gameAPI::BaseObjectUID;

gameAPI::StarBase* const kOwner = reinterpret_cast<gameAPI::StarBase*>(alignof(void*));

class Placed : public BaseObjectUID {
public:
    explicit Placed(uint32_t uid) : BaseObjectUID(uid, kOwner) {}
    int getObjectType() const override { return otBuilding; }
    bool hasDrone() const override { return false; }
    int droneUID() const override { return -1; }
};

// A handler whose every method records its name and arguments in the global list `calls`.
const char kRecordingHandler[] = R"lua(
calls = {}
handler = setmetatable({}, {__index = function(self, name)
    return function(me, ...)
        assert(me == self, "self is the handler")
        local parts = {}
        for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
        calls[#calls + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
    end
end})
)lua";

class GameAPIEventHandlerTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        ASSERT_TRUE(run(kRecordingHandler)) << mLastError;
    }
    void TearDown() override {
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        LuaFixture::TearDown();
    }
    luaKiv::LuaRef refOf(const char* global) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, global);
        const luaKiv::LuaRef ref = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
        lua_pop(L, 1);
        return ref;
    }
    std::string calls() { return eval("table.concat(calls, ' ')"); }

    GameAPIEventHandler handler;
};

TEST_F(GameAPIEventHandlerTest, EachEventCallsTheScriptMethodOfItsName) {
    handler.setHandlerRef(refOf("handler"));
    Placed building(31);
    const struct {
        std::function<void(const GameAPIEventHandler&)> raise;
        const char* call;
    } cases[] = {
        {[](auto& h) { h.onChangeResourcesCount(); }, "onChangeResourcesCount()"},
        {[](auto& h) { h.onCrystalsChange(-25, "buy_shield"); }, "onCrystalsChange(-25,buy_shield)"},
        {[](auto& h) { h.onCrystalsChange(7, nullptr); }, "onCrystalsChange(7,not specified)"},
        {[](auto& h) { h.onRankChanged(); }, "onRankChanged()"},
        {[](auto& h) { h.onExpChanged(); }, "onExpChanged()"},
        {[](auto& h) { h.onBuildingExpired(4000000000u); }, "onBuildingExpired(4000000000)"},
        {[](auto& h) { h.onUpgradeComplete(12); }, "onUpgradeComplete(12)"},
        {[](auto& h) { h.onMineBoostFinished(13); }, "onMineBoostFinished(13)"},
        {[](auto& h) { h.onMineBoostStarted(14); }, "onMineBoostStarted(14)"},
        {[](auto& h) { h.onMercenariesCooldownExpired(15); }, "onMercenariesCooldownExpired(15)"},
        {[](auto& h) { h.onStarshipUpgradeComplete(16, 2); }, "onStarshipUpgradeComplete(16,2)"},
        {[&](auto& h) { h.onGarbageRemoved(&building); }, "onGarbageRemoved(31)"},
        {[&](auto& h) { h.onDecorationSold(&building); }, "onDecorationSold(31)"},
        {[](auto& h) { h.onDecorationSold(nullptr); }, "onDecorationSold(nil)"},
        {[](auto& h) { h.onDronesStateChanged(); }, "onDronesStateChanged()"},
        {[](auto& h) { h.onHeroLevelUpCancel(1); }, "onHeroLevelUpCancel(1)"},
        {[](auto& h) { h.onHeroLevelUpComplete(2); }, "onHeroLevelUpComplete(2)"},
        {[](auto& h) { h.onHeroRepairCallback(0); }, "onHeroRepairCallback(0)"},
        {[&](auto& h) { h.onBuildingCreated(&building); }, "onBuildingCreated(31)"},
    };
    lua_State* L = luaKiv::getLuaState();
    for (const auto& c : cases) {
        ASSERT_TRUE(run("calls = {}"));
        lua_pushliteral(L, "caller's value");
        const int top = lua_gettop(L);
        c.raise(handler);
        EXPECT_EQ(lua_gettop(L), top) << c.call;
        lua_settop(L, top - 1);
        EXPECT_EQ(calls(), c.call);
    }
    EXPECT_TRUE(sErrors.empty());
}

TEST_F(GameAPIEventHandlerTest, WithoutAReferenceNothingIsCalled) {
    EXPECT_FALSE(handler.getHandlerRef().isValid());
    handler.onExpChanged();
    handler.onCrystalsChange(1, "x");
    Placed building(5);
    handler.onBuildingCreated(&building);
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(sErrors.empty());
}

TEST_F(GameAPIEventHandlerTest, AFailingScriptMethodIsReportedAndGoesNoFurther) {
    ASSERT_TRUE(run(R"(
        failing = {}
        function failing:onExpChanged() error("exp boom") end
        function failing:onRankChanged() error({}) end
    )"));
    handler.setHandlerRef(refOf("failing"));
    lua_State* L = luaKiv::getLuaState();
    const int top = lua_gettop(L);
    test::LogCapture log;
    handler.onExpChanged();
    ASSERT_EQ(sErrors.size(), 1u);
    EXPECT_NE(sErrors[0].find("exp boom"), std::string::npos) << sErrors[0];
    EXPECT_NE(sErrors[0].find("stack traceback:"), std::string::npos) << sErrors[0];
    EXPECT_TRUE(log.contains("exp boom"));

    handler.onRankChanged(); // an error value that is no text
    ASSERT_EQ(sErrors.size(), 2u);
    EXPECT_EQ(sErrors[1].rfind("no error message\nstack traceback:", 0), 0u) << sErrors[1];

    handler.onDronesStateChanged(); // missing method
    ASSERT_EQ(sErrors.size(), 3u);
    EXPECT_NE(sErrors[2].find("attempt to call"), std::string::npos) << sErrors[2];
    EXPECT_NE(sErrors[2].find("stack traceback:"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(GameAPIEventHandlerTest, AReferenceToNoTableFailsTheCallOnly) {
    ASSERT_TRUE(run("notATable = 42"));
    handler.setHandlerRef(refOf("notATable"));
    lua_State* L = luaKiv::getLuaState();
    const int top = lua_gettop(L);
    handler.onStarshipUpgradeComplete(3, 1);
    EXPECT_EQ(sErrors.size(), 1u);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(GameAPIEventHandlerTest, MapObjectHooksDecideCreation) {
    handler.setHandlerRef(refOf("handler"));
    Placed building(8);
    Placed decoration(9);
    // No script binding installed: the objects count as established.
    EXPECT_TRUE(handler.onDecorationCreated(&decoration));
    EXPECT_FALSE(handler.onDecorationCreated(nullptr));

    static std::vector<uint32_t> sAsked;
    static bool sAnswer = false;
    sAsked.clear();
    MapObjectHook hook = [](BaseObjectUID* object) {
        sAsked.push_back(object->getUID());
        return sAnswer;
    };
    GameAPIEventHandler::setMapObjectHooks(hook, hook);
    sAnswer = false;
    EXPECT_FALSE(handler.onDecorationCreated(&decoration));
    handler.onBuildingCreated(&building);
    EXPECT_EQ(calls(), ""); // not established: not raised
    sAnswer = true;
    EXPECT_TRUE(handler.onDecorationCreated(&decoration));
    handler.onBuildingCreated(&building);
    EXPECT_EQ(calls(), "onBuildingCreated(8)");
    EXPECT_EQ(sAsked, (std::vector<uint32_t>{9, 8, 9, 8}));
}

} // namespace game_api_event_handler_test
