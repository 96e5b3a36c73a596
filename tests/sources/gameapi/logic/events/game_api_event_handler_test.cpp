/*
 * Checks that events raised on a GameAPIEventHandler arrive as method calls on the Lua value it
 * refers to, with the right name and arguments. The fixture loads a Lua table that answers to any
 * method name and writes the call as text into the global list `calls`. A test points a handler at
 * that table through refOf(), raises events from C++ and compares the text that calls() reads
 * back. Script errors are counted in sErrors, while the log and assert captures cover events that
 * are dropped or raised too late. The map object hooks are static state shared between handlers,
 * so TearDown clears them after each test.
 */
#include "sources/gameapi/logic/events/game_api_event_handler.h"

#include <functional>

#include "native/core/plist/plist.h"
#include "sources/gameapi/logic/baseobject/base_object.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

namespace game_api_event_handler_test {

using gameAPI::BaseObjectUID;

// A made-up address, non-null and aligned like a pointer, with no StarBase behind it. Code that a
// test reaches through a Placed must not dereference its owner.
gameAPI::StarBase* const kOwner = reinterpret_cast<gameAPI::StarBase*>(alignof(void*));

// A minimal map object whose uid is the one thing that varies, since the uid is what the script
// gets to see. It answers otBuilding even where a test uses it as a decoration or garbage, so the
// event name in the expected text comes from the method raised and not from the object's type.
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

// googletest builds a new fixture for each test, so a test starts with its own handler, which has
// no reference until the test sets one.
class GameAPIEventHandlerTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // `calls` and `handler`. The recorder counts arguments with select("#"), which includes
        // nil: a null object shows as `(nil)` and not as an empty list.
        ASSERT_TRUE(run(kRecordingHandler)) << mLastError;
    }
    void TearDown() override {
        // The hooks are set on the class, not on one handler, so a hook left behind by one test
        // would decide creation in the next.
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        LuaFixture::TearDown();
    }
    // Turns a Lua global into a reference that C++ can hold. The value is pushed, wrapped while it
    // is at the top of the stack, then popped, so the stack is left as it was and the returned
    // reference alone stands for the value.
    luaKiv::LuaRef refOf(const char* global) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, global);
        const luaKiv::LuaRef ref = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
        lua_pop(L, 1);
        return ref;
    }
    // Joins the recorded calls with a space, so two calls read as `a() b()` and an empty list
    // reads as an empty string.
    std::string calls() { return eval("table.concat(calls, ' ')"); }
    // Each case raises one event: exactly its call reaches the script and the caller's stack
    // top is kept.
    template <class Cases> void expectCalls(const Cases& cases) {
        lua_State* L = luaKiv::getLuaState();
        for (const auto& c : cases) {
            // The recorder looks up the global `calls` at the time of each call, so a new table is
            // enough to forget the previous case. A failed ASSERT here leaves this helper but not
            // the test that called it.
            ASSERT_TRUE(run("calls = {}"));
            // Gives the stack a value that belongs to the caller, so that an event popping one
            // value too many shows up as a lower top even if the stack was empty before.
            lua_pushliteral(L, "caller's value");
            const int top = lua_gettop(L);
            c.raise(handler);
            EXPECT_EQ(lua_gettop(L), top) << c.call;
            // Removes the caller's value and also anything a failed case left above it, so one
            // unbalanced event does not upset the cases after it.
            lua_settop(L, top - 1);
            // Compares the whole list and not just a part of it, so an event that calls the script
            // twice, or calls a second method too, fails as well.
            EXPECT_EQ(calls(), c.call);
        }
    }

    // Destroyed with the fixture, after TearDown has run, so a reference it still holds then is
    // given back at that point.
    GameAPIEventHandler handler;
};

// Covers the conversions as well as the names: an object is passed as its uid (31), a null object
// as nil, and a null reason for a crystal change as the text `not specified`.
TEST_F(GameAPIEventHandlerTest, EachEventCallsTheScriptMethodOfItsName) {
    handler.setHandlerRef(refOf("handler"));
    // ObjectPtr keeps the object until the test ends; the plain reference next to it is what the
    // lambdas capture.
    const gameAPI::ObjectPtr<Placed> buildingOwner(new Placed(31));
    Placed& building = *buildingOwner;
    // The uid 4000000000 lies above 2147483647, the largest signed 32-bit value. Passed through a
    // signed int it would reach the script as -294967296, so this case holds the unsigned path in
    // place.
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
    expectCalls(cases);
    // A failed `self` check inside the recorder is a Lua error, so it would appear here as well as
    // in a missing call.
    EXPECT_TRUE(sErrors.empty());
}

TEST_F(GameAPIEventHandlerTest, WithoutAReferenceNothingIsCalled) {
    // A handler starts with an invalid reference, and raising on it is allowed: the three events
    // below must pass silently, whether they carry nothing, a text or an object.
    EXPECT_FALSE(handler.getHandlerRef().isValid());
    handler.onExpChanged();
    handler.onCrystalsChange(1, "x");
    const gameAPI::ObjectPtr<Placed> buildingOwner(new Placed(5));
    Placed& building = *buildingOwner;
    handler.onBuildingCreated(&building);
    // The recording table exists in Lua from SetUp on, so an empty list means the handler did not
    // call it, not that there was nothing to call.
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(sErrors.empty());
}

TEST_F(GameAPIEventHandlerTest, AFailingScriptMethodIsReportedAndGoesNoFurther) {
    // A plain table without a metatable: two methods that fail in different ways, and nil for any
    // other name, which gives the missing method case further down.
    ASSERT_TRUE(run(R"(
        failing = {}
        function failing:onExpChanged() error("exp boom") end
        function failing:onRankChanged() error({}) end
    )"));
    handler.setHandlerRef(refOf("failing"));
    lua_State* L = luaKiv::getLuaState();
    // Taken once before the three failures and compared at the end, so an error message or
    // traceback left on the stack by any of them is noticed.
    const int top = lua_gettop(L);
    test::LogCapture log;
    handler.onExpChanged();
    // ASSERT and not EXPECT, because the next lines index sErrors and must not run if the entry is
    // missing. The count also shows that one failure is reported once.
    ASSERT_EQ(sErrors.size(), 1u);
    // Searched for and not compared whole, because Lua's error() puts the chunk name and line
    // before a string message.
    EXPECT_NE(sErrors[0].find("exp boom"), std::string::npos) << sErrors[0];
    EXPECT_NE(sErrors[0].find("stack traceback:"), std::string::npos) << sErrors[0];
    EXPECT_TRUE(log.contains("exp boom"));

    handler.onRankChanged(); // an error value that is no text
    ASSERT_EQ(sErrors.size(), 2u);
    EXPECT_EQ(sErrors[1].rfind("no error message\nstack traceback:", 0), 0u) << sErrors[1];

    // The lookup yields nil and calling nil is an ordinary Lua error, so a method the script lacks
    // is reported like one that fails, with a traceback, and is not skipped quietly.
    handler.onDronesStateChanged(); // missing method
    ASSERT_EQ(sErrors.size(), 3u);
    EXPECT_NE(sErrors[2].find("attempt to call"), std::string::npos) << sErrors[2];
    EXPECT_NE(sErrors[2].find("stack traceback:"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), top);
}

// A handler its base let go calls nothing more. After the base's release a raise comes from a
// caller that went on after a handler released the base, and is reported; after another handler
// was set, the base lives on and the raise is only dropped.
TEST_F(GameAPIEventHandlerTest, ARetiredHandlerCallsNothingAndReportsARaiseAfterTheRelease) {
    using Retired = GameAPIEventHandler::Retired;
    // `reports` is the number of asserts expected from the two raises made after retiring: one for
    // each after a release, none after a replacement. The log line is expected in both cases.
    const struct {
        Retired why;
        const char* logged;
        int reports;
    } cases[] = {
        {Retired::kReleased, "'onRankChanged' raised on the handler of a released base", 2},
        {Retired::kReplaced, "'onRankChanged' raised on a handler its base let go", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ASSERT_TRUE(run("calls = {}"));
        GameAPIEventHandler told;
        told.setHandlerRef(refOf("handler"));
        // Raised before retiring, to prove that the handler was connected. Without it, the list
        // would also be empty if the reference had never worked.
        told.onExpChanged();
        told.retire(c.why);
        // Both captures start after retire(), so what they hold comes from the two late raises
        // alone.
        test::AssertCapture asserts;
        test::LogCapture log;
        told.onRankChanged();
        told.onCrystalsChange(3, "x");
        // Just the event from before retire() is there; the reference was valid, so it is the
        // retirement that stops the other two.
        EXPECT_EQ(calls(), "onExpChanged()");
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
#ifndef NDEBUG
        // Compares the full list of asserts, so for kReplaced, with a count of 0, it must be
        // empty. The check is compiled for builds without NDEBUG.
        EXPECT_EQ(asserts.expressions(),
                  std::vector<std::string>(size_t(c.reports), "a retired handler raised"));
#endif
    }
}

// A reference can be valid and still name something that has no methods. Such a raise writes the
// event's name to the log but is not counted as a script error, unlike a missing method on a
// table.
TEST_F(GameAPIEventHandlerTest, AReferenceToNoTableIsALoggedNoOp) {
    // The text is the subtle one: with Lua's string library open, a string can be indexed through
    // its metatable, so merely trying the lookup would not tell it from a table.
    const char* const values[] = {"42", "'text'", "function() end", "true"};
    lua_State* L = luaKiv::getLuaState();
    for (const char* value : values) {
        ASSERT_TRUE(run(std::string("notATable = ") + value));
        // A new holder for each value, so no reference from the round before plays a part.
        GameAPIEventHandler holder;
        holder.setHandlerRef(refOf("notATable"));
        const int top = lua_gettop(L);
        test::LogCapture log;
        holder.onStarshipUpgradeComplete(3, 1);
        EXPECT_TRUE(sErrors.empty()) << value;
        EXPECT_TRUE(log.contains("onStarshipUpgradeComplete")) << value;
        EXPECT_EQ(lua_gettop(L), top) << value;
    }
}

TEST_F(GameAPIEventHandlerTest, TheHolderGivesItsReferenceBack) {
    // Counts are compared with this starting value and not with fixed numbers, because other code
    // may hold references already.
    const int before = luaKiv::getReferenceCount();
    {
        GameAPIEventHandler holder;
        holder.setHandlerRef(refOf("handler"));
        // The temporary from refOf() is gone by the end of the statement above, so the one extra
        // reference is the holder's own.
        EXPECT_EQ(luaKiv::getReferenceCount(), before + 1);
        holder.setHandlerRef(refOf("handler")); // a new reference to the same value: the old one goes back
        EXPECT_EQ(luaKiv::getReferenceCount(), before + 1);
        // Here the old and the new reference are the same one. A setter that let go of the old
        // before taking the new could lose it, or count it twice.
        holder.setHandlerRef(holder.getHandlerRef()); // the reference held: kept
        EXPECT_EQ(luaKiv::getReferenceCount(), before + 1);
        // A reference to another value: the holder still accounts for one, so replacing never adds
        // up.
        holder.setHandlerRef(refOf("calls"));
        EXPECT_EQ(luaKiv::getReferenceCount(), before + 1);
    }
    // The holder's destruction gives back the last reference, and the count is where it began.
    EXPECT_EQ(luaKiv::getReferenceCount(), before);
}

// Every further callback: its script method, the values in order and their script types.
TEST_F(GameAPIEventHandlerTest, EveryCallbackReachesItsScriptMethodWithTypedValues) {
    // Puts the Lua type before each value, because tostring alone shows the text "500" and the
    // number 500 alike. In onNetworkError the code must arrive as `string:500` and the last
    // argument as `number:3`. A userdata is shown through its own getString(), which also proves
    // that the script can use the element it was given.
    ASSERT_TRUE(run(R"lua(
typed = setmetatable({}, {__index = function(self, name)
    return function(me, ...)
        local parts = {}
        for i = 1, select("#", ...) do
            local v = (select(i, ...))
            local shown = type(v) == "userdata" and v:getString() or tostring(v)
            parts[#parts + 1] = type(v) .. ":" .. shown
        end
        calls[#calls + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
    end
end})
)lua")) << mLastError;
    // The typed recorder writes to the same global `calls` as the first one, so expectCalls()
    // works with it unchanged.
    handler.setHandlerRef(refOf("typed"));
    const gameAPI::ObjectPtr<Placed> garbageOwner(new Placed(41));
    Placed& garbage = *garbageOwner;
    // Created by hand and released by hand at the end of the test; `war` is obtained from it and
    // is passed to the script by the last case.
    plist::Element* rating = plist::Element::create(plist::tDict, nullptr, nullptr);
    const plist::Elem war = plist::Elem(rating).addString("name", "war");
    // A null text is treated per event: onCouponApplyResult passes it on as nil, whereas
    // onCrystalsChange replaces it with a text of its own.
    const struct {
        std::function<void(const GameAPIEventHandler&)> raise;
        const char* call;
    } cases[] = {
        {[](auto& h) { h.onAccountServiceHasConnectedBase(); }, "onAccountServiceHasConnectedBase()"},
        {[](auto& h) { h.onAdditionalDroneGainedTarget(3, 77u); },
         "onAdditionalDroneGainedTarget(number:3,number:77)"},
        {[](auto& h) { h.onAllRewardsLoaded(); }, "onAllRewardsLoaded()"},
        {[](auto& h) { h.onArtifactListUpdated(true); }, "onArtifactListUpdated(boolean:true)"},
        {[](auto& h) { h.onBattleTimerSecondsChanged(2.5f); }, "onBattleTimerSecondsChanged(number:2.5)"},
        {[](auto& h) { h.onBuildingApiUpdatedFromOffer(9u); }, "onBuildingApiUpdatedFromOffer(number:9)"},
        {[](auto& h) { h.onBuyMiniboost(2, 5); }, "onBuyMiniboost(number:2,number:5)"},
        {[](auto& h) { h.onChangeAccountInfo(); }, "onChangeAccountInfo()"},
        {[](auto& h) { h.onChangeOffer(4); }, "onChangeOffer(number:4)"},
        {[](auto& h) { h.onChangePlayerLeague(); }, "onChangePlayerLeague()"},
        {[](auto& h) { h.onCloseOfferPopup(); }, "onCloseOfferPopup()"},
        {[](auto& h) { h.onCorpWarsLoaded(); }, "onCorpWarsLoaded()"},
        {[](auto& h) { h.onCorporationChanged(); }, "onCorporationChanged()"},
        {[](auto& h) { h.onCorporationCrystalsChanged(120); }, "onCorporationCrystalsChanged(number:120)"},
        {[](auto& h) { h.onCorporationExpChanged(); }, "onCorporationExpChanged()"},
        {[](auto& h) { h.onCorporationLevelChanged(); }, "onCorporationLevelChanged()"},
        {[](auto& h) { h.onCorporationsRatingResponse(); }, "onCorporationsRatingResponse()"},
        {[](auto& h) { h.onCountryRatingResponse(); }, "onCountryRatingResponse()"},
        {[](auto& h) { h.onCouponApplyResult(0, "wrong_key"); },
         "onCouponApplyResult(number:0,string:wrong_key)"},
        {[](auto& h) { h.onCouponApplyResult(50, nullptr); }, "onCouponApplyResult(number:50,nil:nil)"},
        {[](auto& h) { h.onCurrentDuelStateLoaded(false); }, "onCurrentDuelStateLoaded(boolean:false)"},
        {[](auto& h) { h.onDailyRewardsBuildBuilding(6); }, "onDailyRewardsBuildBuilding(number:6)"},
        {[](auto& h) { h.onDailyRewardsDayReached(3); }, "onDailyRewardsDayReached(number:3)"},
        {[](auto& h) { h.onDailyRewardsLoaded(); }, "onDailyRewardsLoaded()"},
        {[](auto& h) { h.onDailyRewardsTimeIsUp(); }, "onDailyRewardsTimeIsUp()"},
        {[](auto& h) { h.onDuelHistoryLoaded(); }, "onDuelHistoryLoaded()"},
        {[](auto& h) { h.onEventMissionComplete(2); }, "onEventMissionComplete(number:2)"},
        {[](auto& h) { h.onEventMissionNew(1); }, "onEventMissionNew(number:1)"},
        {[](auto& h) { h.onEventPointsChanged(); }, "onEventPointsChanged()"},
        {[](auto& h) { h.onEventRewardCollected(0); }, "onEventRewardCollected(number:0)"},
        {[](auto& h) { h.onFinishAdvisor(2); }, "onFinishAdvisor(number:2)"},
        {[&](auto& h) { h.onGarbageRemoved(&garbage); }, "onGarbageRemoved(number:41)"},
        {[](auto& h) { h.onGlobalRatingResponse(); }, "onGlobalRatingResponse()"},
        {[](auto& h) { h.onHeroLevelUpStarted(2); }, "onHeroLevelUpStarted(number:2)"},
        {[](auto& h) { h.onHireAdvisor(1); }, "onHireAdvisor(number:1)"},
        {[](auto& h) { h.onLoadingAttackFinish(); }, "onLoadingAttackFinish()"},
        {[](auto& h) { h.onLoadingAttackStart(); }, "onLoadingAttackStart()"},
        {[](auto& h) { h.onMiniBoostFinished(1, 8); }, "onMiniBoostFinished(number:1,number:8)"},
        {[](auto& h) { h.onMissionComplete(7); }, "onMissionComplete(number:7)"},
        {[](auto& h) { h.onMissionStateChanged(7); }, "onMissionStateChanged(number:7)"},
        {[](auto& h) { h.onMissionsLoaded(); }, "onMissionsLoaded()"},
        {[](auto& h) { h.onModuleInventoryUpdated(true); }, "onModuleInventoryUpdated(boolean:true)"},
        {[](auto& h) { h.onNetworkError("NON_SPECIALISED_NETWORK_ERROR", "500", "down", 3); },
         "onNetworkError(string:NON_SPECIALISED_NETWORK_ERROR,string:500,string:down,number:3)"},
        {[](auto& h) { h.onOfferRewardAction(1, -1, 20, -1); },
         "onOfferRewardAction(number:1,number:-1,number:20,number:-1)"},
        {[](auto& h) { h.onOffersCrystalPriceLoaded(true, 300); },
         "onOffersCrystalPriceLoaded(boolean:true,number:300)"},
        {[](auto& h) { h.onPlayerProfileResponse(); }, "onPlayerProfileResponse()"},
        {[](auto& h) { h.onPlayerRequestResponse(); }, "onPlayerRequestResponse()"},
        {[](auto& h) { h.onProductionTechsCompete(5u); }, "onProductionTechsCompete(number:5)"},
        {[](auto& h) { h.onProductionTechsFinish(5u); }, "onProductionTechsFinish(number:5)"},
        {[](auto& h) { h.onProductionTechsStart(5u); }, "onProductionTechsStart(number:5)"},
        {[](auto& h) { h.onProductionTroopCompete(6u); }, "onProductionTroopCompete(number:6)"},
        {[](auto& h) { h.onProductionTroopsFinish(6u); }, "onProductionTroopsFinish(number:6)"},
        {[](auto& h) { h.onProductionTroopsStart(6u); }, "onProductionTroopsStart(number:6)"},
        {[](auto& h) { h.onPurchaseFailed("crys500"); }, "onPurchaseFailed(string:crys500)"},
        {[](auto& h) { h.onPurchaseStart("crys500"); }, "onPurchaseStart(string:crys500)"},
        {[](auto& h) { h.onPurchaseSuccess("crys500"); }, "onPurchaseSuccess(string:crys500)"},
        {[](auto& h) { h.onQuestCompleted("q1"); }, "onQuestCompleted(string:q1)"},
        {[](auto& h) { h.onQuestContentDownloadingComplete(); }, "onQuestContentDownloadingComplete()"},
        {[](auto& h) { h.onQuestRewardClaimed("q2"); }, "onQuestRewardClaimed(string:q2)"},
        {[](auto& h) { h.onRecruitingBoardStateResponse(); }, "onRecruitingBoardStateResponse()"},
        {[](auto& h) { h.onRemoveAdditionalDrone(4); }, "onRemoveAdditionalDrone(number:4)"},
        {[](auto& h) { h.onRewardsLoaded(true); }, "onRewardsLoaded(boolean:true)"},
        {[](auto& h) { h.onSecretKeyInvalidated("wrongKey"); }, "onSecretKeyInvalidated(string:wrongKey)"},
        {[](auto& h) { h.onSecretKeyObtained("Error", 0); }, "onSecretKeyObtained(string:Error,number:0)"},
        {[](auto& h) { h.onSecretKeyValidated("acc", 3, 12); },
         "onSecretKeyValidated(string:acc,number:3,number:12)"},
        {[](auto& h) { h.onSpawnAdditionalDron(4); }, "onSpawnAdditionalDron(number:4)"},
        {[](auto& h) { h.onSpecialOfferPurchaseFailed(); }, "onSpecialOfferPurchaseFailed()"},
        {[](auto& h) { h.onSpecialOfferStartApply(); }, "onSpecialOfferStartApply()"},
        {[](auto& h) { h.onSpecialOfferUpdate(); }, "onSpecialOfferUpdate()"},
        {[](auto& h) { h.onStarshipUpgradeStart(16u, 1); }, "onStarshipUpgradeStart(number:16,number:1)"},
        {[](auto& h) { h.onTechAddedToProduction(5u, 3, 2); },
         "onTechAddedToProduction(number:5,number:3,number:2)"},
        {[](auto& h) { h.onTechUpgradeStarted(5u, 9); }, "onTechUpgradeStarted(number:5,number:9)"},
        {[](auto& h) { h.onUnitAddedToProduction(6u, 0, 10); },
         "onUnitAddedToProduction(number:6,number:0,number:10)"},
        {[](auto& h) { h.onUnitUpgradeStarted(6u, 4); }, "onUnitUpgradeStarted(number:6,number:4)"},
        {[](auto& h) { h.onUnitsRecreationFinish(false); }, "onUnitsRecreationFinish(boolean:false)"},
        {[](auto& h) { h.onUpgradeCancel(12u); }, "onUpgradeCancel(number:12)"},
        {[](auto& h) { h.onVideoAdAvailabilityChange(2); }, "onVideoAdAvailabilityChange(number:2)"},
        {[](auto& h) { h.onVideoForLuckyWheelCallback(0); }, "onVideoForLuckyWheelCallback(number:0)"},
        {[](auto& h) { h.onVideoPackReady("intro"); }, "onVideoPackReady(string:intro)"},
        {[&](auto& h) { h.onWarRatingLoaded(war); }, "onWarRatingLoaded(userdata:war)"},
    };
    expectCalls(cases);
    // Adds the first error to the failure message; the empty check keeps sErrors[0] from being
    // read when there is none.
    EXPECT_TRUE(sErrors.empty()) << (sErrors.empty() ? "" : sErrors[0]);
    // Must stay after expectCalls(), since the lambda for onWarRatingLoaded uses `war` when it is
    // run, not when the table is built.
    plist::Element::release(rating);
}

// The creation events return whether the object counts as established. A hook, if set, decides
// that, and a building's creation is told to the script after a yes; a decoration's creation
// returns the answer without a script call.
TEST_F(GameAPIEventHandlerTest, MapObjectHooksDecideCreation) {
    handler.setHandlerRef(refOf("handler"));
    const gameAPI::ObjectPtr<Placed> buildingOwner(new Placed(8));
    Placed& building = *buildingOwner;
    const gameAPI::ObjectPtr<Placed> decorationOwner(new Placed(9));
    Placed& decoration = *decorationOwner;
    // No script binding installed: the objects count as established.
    EXPECT_TRUE(handler.onDecorationCreated(&decoration));
    // Null is refused even with no hook to ask, so the default yes applies to real objects.
    EXPECT_FALSE(handler.onDecorationCreated(nullptr));

    // Static, because the lambda below captures nothing, which is what lets it convert to a plain
    // function pointer; it can still use static locals.
    static std::vector<uint32_t> sAsked;
    static bool sAnswer = false;
    // Static locals keep their contents if the test is repeated in the same process, so the list
    // is emptied at the start.
    sAsked.clear();
    MapObjectHook hook = [](BaseObjectUID* object) {
        sAsked.push_back(object->getUID());
        return sAnswer;
    };
    // One function serves both hooks; the uid it records tells which object it was asked about.
    GameAPIEventHandler::setMapObjectHooks(hook, hook);
    sAnswer = false;
    EXPECT_FALSE(handler.onDecorationCreated(&decoration));
    EXPECT_FALSE(handler.onBuildingCreated(&building));
    // The list has not been reset since SetUp, so this also shows that the decoration accepted
    // without a hook raised nothing.
    EXPECT_EQ(calls(), ""); // not established: not raised
    sAnswer = true;
    EXPECT_TRUE(handler.onDecorationCreated(&decoration));
    EXPECT_TRUE(handler.onBuildingCreated(&building));
    // Both objects were accepted, yet the building with uid 8 alone appears.
    EXPECT_EQ(calls(), "onBuildingCreated(8)");
    // Two rounds, decoration 9 before building 8 in each: the hook is asked once per event, and
    // its earlier no is not remembered.
    EXPECT_EQ(sAsked, (std::vector<uint32_t>{9, 8, 9, 8}));
}

} // namespace game_api_event_handler_test
