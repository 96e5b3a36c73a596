// StarBaseHelper on the star base itself, the player, resources, the shield, chat and the owned
// objects: each function a row answered in every mode, and without a star base its fallback with
// a report (strict) or a log line (tolerant), never a stop.
#include "tests/sources/tools/lua_support/star_base_helper_fixture.h"

#include "native/resources/localization.h"

namespace star_base_helper_test {

using test::StarBaseHelperFixture;
namespace pd = game_logic::profile_data;

// Evaluates StarBaseHelper expressions in Lua and compares the answers, as text, with the values
// of the fixture's profile. Reading calls share one base per mode; changing calls get a base of
// their own and are followed by a state expression and the queued actions, which tells an answer
// from its effect. The other tests cover refused arguments, price steps, the calls made to the
// script's handler and a running shield. Expected reports are exact lists, so whatever an earlier
// step raised has to be taken before the next comparison.
class StarBaseHelperTest : public StarBaseHelperFixture {};

// How a function finds its star base, and so what it raises without one.
using Base = test::FacadeModesFixture::Base;

// The call is either a method with its arguments or, where StarBaseHelper: appears in it, a whole
// Lua expression; the test tells them apart by that text.
struct ValueRow {
    const char* call;
    // Decides what is checked without a base: strict expects one gStarBase report, tolerant no
    // report but a log line, and free nothing beyond the answer, which is the same in all modes,
    // like the 6 of getCrystalCost(0, 500).
    Base base;
    // In Mode order, which differs from the number getMode() gives: the developer column has index
    // 3 and answers 4, the last has index 4 and answers 6.
    const char* answers[StarBaseHelperFixture::numModes]; // own, guest, attack, developer, no base
};

// Objects are wrapped in type(...), because tostring of a userdata gives no fixed text to compare.
// In attack mode getCrystals() answers the attacker's 7 while
// getAvailableLootCrystalsThisMission() keeps to the base's 40, so mixing up the two players
// shows. Ignored players count from 0: index 1 is bob.
const ValueRow kValues[] = {
    {"getMode()", Base::tolerant, {"0", "1", "2", "4", "6"}},
    {"getState()", Base::tolerant, {"0", "0", "0", "0", "2"}},
    {"getReplayType()", Base::tolerant, {"0", "0", "0", "0", "6"}},
    {"canManageOwnStarBase()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"canManageOtherStarBase()", Base::strict, {"true", "true", "true", "true", "false"}},
    {"canManageMission()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"getIsEpicBase()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"hasSpaceStarBase()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"getHeroesDiscountDuration()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getEndHeroesDiscountTimestamp()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getLastRatingsUpdateTime()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getNumMissionsNeedToCompleteForMultiplayer()", Base::strict, {"10", "10", "10", "10", "0"}},
    {"getNumMissions()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getMissionNumStars(0)", Base::strict, {"-1", "-1", "-1", "-1", "0"}},
    {"getPlayerId()", Base::strict, {"p1", "p1", "p1", "p1", ""}},
    {"getPlayerName()", Base::strict, {"owner", "owner", "owner", "owner", ""}},
    {"getPlayerRank()", Base::strict, {"3", "3", "3", "3", "0"}},
    {"type(StarBaseHelper:getPlayerRankHelper())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"type(StarBaseHelper:getPlayerLeague())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"getExp()", Base::strict, {"30", "30", "30", "30", "0"}},
    {"getExpForRankUp()", Base::strict, {"300", "300", "300", "300", "0"}},
    {"getTrophies()", Base::strict, {"12", "12", "12", "12", "0"}},
    {"getCrystals()", Base::strict, {"40", "40", "7", "40", "0"}},
    {"getAvailableLootCrystalsThisMission()", Base::strict, {"40", "40", "40", "40", "0"}},
    {"getResource(0)", Base::strict, {"20", "20", "20", "20", "0"}},
    {"getResource(1)", Base::strict, {"10", "10", "10", "10", "0"}},
    {"getAntimatter()", Base::strict, {"5", "5", "5", "5", "0"}},
    {"getResourceCapacity(0)", Base::strict, {"100", "100", "100", "100", "0"}},
    {"getResourceCapacity(2)", Base::strict, {"30", "30", "30", "30", "0"}},
    {"canBuyResource(0, 10)", Base::strict, {"true", "false", "false", "false", "false"}},
    {"canBuyResource(0, 0)", Base::strict, {"false", "false", "false", "false", "false"}},
    {"getCrystalCost(0, 500)", Base::free, {"6", "6", "6", "6", "6"}},
    {"getCrystalCost(2, 10)", Base::free, {"20", "20", "20", "20", "20"}},
    {"getNumCrystalsForFinishProcess(60)", Base::free, {"1", "1", "1", "1", "1"}},
    {"getVideoAdSpeedUpTimeSeconds()", Base::free, {"900", "900", "900", "900", "900"}},
    {"getShieldFullTime()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getShieldRemainedTime()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getShieldReloadTime(0)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getShieldRemainedTimeByType(3)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"getTypeName(2)", Base::strict, {"week", "week", "week", "week", ""}},
    {"getTypeName(3)", Base::strict, {"after_battle", "after_battle", "after_battle", "after_battle", ""}},
    {"canPurchase(0)", Base::strict, {"true", "false", "false", "false", "false"}},
    {"getNumIgnoredPlayersInChat()", Base::strict, {"2", "2", "2", "2", "0"}},
    {"getIgnoredPlayerInChat(1)", Base::strict, {"bob", "bob", "bob", "bob", ""}},
    {"getIgnoredPlayerInChat(2)", Base::strict, {"", "", "", "", ""}},
    {"getIgnoredPlayerInChat(-1)", Base::strict, {"", "", "", "", ""}},
    {"type(StarBaseHelper:getCorporatWars())",
     Base::tolerant,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"type(StarBaseHelper:getSurfacesPtr())",
     Base::tolerant,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"type(StarBaseHelper:getCorporationInfo())",
     Base::tolerant,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"type(StarBaseHelper:getWarGames())",
     Base::tolerant,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"getCorpBonus_buildingsDamageCoef()", Base::strict, {"1", "1", "1", "1", "0"}},
    {"getCorpBonus_buildingsDefenseCoef()", Base::strict, {"1", "1", "1", "1", "0"}},
    {"type(StarBaseHelper:getSpecialOffersPtr(0))",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"type(StarBaseHelper:getSpecialOffersPtr(6))",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
};

TEST_F(StarBaseHelperTest, EveryValueInEveryMode) {
    for (int mode = 0; mode < numModes; ++mode) {
        enter(Mode(mode));
        for (const ValueRow& row : kValues) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + row.call);
            // Created per row, so that the log line looked for below was written by this call and
            // not by an earlier one.
            test::LogCapture log;
            // helper() would put its prefix before type(...) and break the expression, so a call
            // that already names StarBaseHelper: goes to eval() as it is.
            const bool whole = std::string(row.call).find("StarBaseHelper:") != std::string::npos;
            EXPECT_EQ(whole ? eval(row.call) : helper(row.call), row.answers[mode]) << mLastError;
            const Asserts raised = takeAsserts();
            if (mode == none && row.base == Base::strict) {
                EXPECT_EQ(raised, Asserts{"gStarBase != nullptr"});
            } else if (mode == none && row.base == Base::tolerant) {
                // Both checks are needed: a tolerant function must not raise a report, yet the
                // missing base has to leave a trace in the log.
                EXPECT_EQ(raised, Asserts{});
                EXPECT_TRUE(log.contains("no star base")) << log.text();
            }
        }
        EXPECT_EQ(actions(), "") << kModeNames[mode];
        // Reading must stay silent: after the whole table the script's handler has not been
        // called, just as no action is queued.
        EXPECT_EQ(calls(), "") << kModeNames[mode];
    }
}

// The language is the localization's, read only while there is a base.
TEST_F(StarBaseHelperTest, LanguageNeedsABase) {
    for (int mode = 0; mode < numModes; ++mode) {
        enter(Mode(mode));
        SCOPED_TRACE(kModeNames[mode]);
        // The expected language is asked from localization at run time, so the test does not
        // depend on the one set where it runs. Without a base the answer is 0 whatever that
        // language is.
        EXPECT_EQ(helper("getLanguage()"), mode == none ? "0" : std::to_string(localization::getLanguage()));
        EXPECT_EQ(takeAsserts(), mode == none ? Asserts{"gStarBase != nullptr"} : Asserts{});
    }
}

// Arguments out of range are refused by the model with its report, in every mode with a base.
TEST_F(StarBaseHelperTest, RefusedArgumentsAnswerTheirFallback) {
    // The refused values lie right beside the valid ranges: resources go from 0 to 2, shield types
    // from 0 to 3 and special offers from 0 to 6. canPurchase also refuses 3, a valid type, since
    // it is the after-battle shield. The fallback depends on the call: 0 for a resource, -1 for a
    // shield time or a price.
    const struct {
        const char* call;
        const char* answer;
        const char* report;
    } cases[] = {
        {"getResource(-1)", "0", "resourceType < numResourceTypes"},
        {"getResource(3)", "0", "resourceType < numResourceTypes"},
        {"getResourceCapacity(-1)", "0", "resourceType < numResourceTypes"},
        {"getShieldReloadTime(4)", "-1", "shieldType < numShieldTypes"},
        {"getShieldRemainedTimeByType(-1)", "-1", "shieldType < numShieldTypes"},
        {"canPurchase(3)", "false",
         "shieldType < numShieldTypes && mStarBase && shieldType != stAfterBattle"},
        {"canPurchase(4)", "false",
         "shieldType < numShieldTypes && mStarBase && shieldType != stAfterBattle"},
        {"getSpecialOffersPtr(7)", "nil", "index >= 0 && index < kNumSpecialOffers"},
        {"getSpecialOffersPtr(-1)", "nil", "index >= 0 && index < kNumSpecialOffers"},
        {"getCrystalCost(-1, 10)", "-1", "resourceType < numResourceTypes && resourceCount >= 0"},
    };
    // none is left out, because a strict call would report the missing base there instead of the
    // argument.
    for (int mode = own; mode < none; ++mode) {
        enter(Mode(mode));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + c.call);
            EXPECT_EQ(helper(c.call), c.answer);
            EXPECT_EQ(takeAsserts(), Asserts{c.report});
        }
    }
}

// Price steps that give no resources per crystal are refused, never divided by; the price needs
// no star base.
TEST_F(StarBaseHelperTest, CrystalCostOfBrokenPriceSteps) {
    // The lower step is fixed at 0 resources for 1 crystal; these fields give the upper one. With
    // 1000 for 11 crystals, 1000 / (11 - 1) = 100 resources go to a crystal, so 50 cost more than
    // 1 crystal and the answer is 2. With 1000 for 1 the crystal difference is 0 and cannot be a
    // divisor; with 100 for 150, 100 / 149 is 0 in whole numbers and is refused as well.
    const struct {
        const char* name;
        int highCount, highCost;
        const char* answer;
        Asserts reports;
    } cases[] = {
        {"same price at both steps", 1000, 1, "-1", {"crysMax > crysMin"}},
        {"fewer resources than crystals", 100, 150, "-1", {"perCrystal > 0"}},
        {"a sound step", 1000, 11, "2", {}},
    };
    // Entered once and without a base: the price comes from the config installed in the loop, and
    // a sound step must raise no report at all.
    enter(none);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const plist::Elem steps =
            install(gameAPI::resources::kResourceCrystalsConfig).addArray("resource_crystals");
        for (const auto& [count, cost] : {std::pair{0, 1}, {c.highCount, c.highCost}}) {
            const plist::Elem step = steps.addDict(nullptr);
            step.addInt("resource_count", count);
            step.addInt("crystal_cost", cost);
        }
        EXPECT_EQ(helper("getCrystalCost(0, 50)"), c.answer);
        EXPECT_EQ(takeAsserts(), c.reports);
    }
}

// The rows that change the model or talk to the server: the answer, what the base then holds and
// the actions queued, in every mode.
TEST_F(StarBaseHelperTest, ChangesAndActionsInEveryMode) {
    // The three are kept apart because they can disagree: in developer mode addResource(0, -30)
    // answers true while the 20 stay as they are.
    struct Outcome {
        const char* answer;
        const char* after; // the state expression afterwards
        const char* actions;
    };
    // select('#', ...) counts the returned values, so 0 means the method returns nothing, not even
    // nil. Buying 50 of resource 0 for 2 crystals moves 20 to 70 and 40 to 38; the action names
    // that resource as type 1, one more than the script's number. Ignoring a player queues the
    // action but leaves the local list at 2.
    const struct {
        const char* call;
        const char* state; // read after the call
        Outcome outcomes[numModes];
    } rows[] = {
        {"addResource(0, 5)",
         "StarBaseHelper:getResource(0)",
         {{"true", "25", ""},
          {"false", "20", ""},
          {"false", "20", ""},
          {"true", "20", ""},
          {"false", "0", ""}}},
        {"addResource(0, -30)",
         "StarBaseHelper:getResource(0)",
         {{"false", "20", ""},
          {"false", "20", ""},
          {"false", "20", ""},
          {"true", "20", ""},
          {"false", "0", ""}}},
        {"addAntimatter(-5)",
         "StarBaseHelper:getAntimatter()",
         {{"true", "0", ""}, {"false", "5", ""}, {"false", "5", ""}, {"true", "5", ""}, {"false", "0", ""}}},
        {"addCrystals(-15, 'spend')",
         "StarBaseHelper:getAvailableLootCrystalsThisMission()",
         {{"true", "25", ""},
          {"false", "40", ""},
          {"false", "40", ""},
          {"true", "40", ""},
          {"false", "0", ""}}},
        {"addCrystals(-41, 'spend')",
         "StarBaseHelper:getAvailableLootCrystalsThisMission()",
         {{"false", "40", ""},
          {"false", "40", ""},
          {"false", "40", ""},
          {"true", "40", ""},
          {"false", "0", ""}}},
        {"buyResource(0, 50)",
         "StarBaseHelper:getResource(0) .. ' ' .. StarBaseHelper:getAvailableLootCrystalsThisMission()",
         {{"true", "70 38", "resource_buy_v2(resource_type=1,resource_count=50,crystals_count=2)"},
          {"false", "20 40", ""},
          {"false", "20 40", ""},
          {"false", "20 40", ""},
          {"false", "0 0", ""}}},
        // More than the storages take: nothing is paid, nothing is sent.
        {"buyResource(1, 500)",
         "StarBaseHelper:getResource(1) .. ' ' .. StarBaseHelper:getAvailableLootCrystalsThisMission()",
         {{"false", "10 40", ""},
          {"false", "10 40", ""},
          {"false", "10 40", ""},
          {"false", "10 40", ""},
          {"false", "0 0", ""}}},
        {"select('#', StarBaseHelper:blamePlayerInChat('cat'))",
         "nil",
         {{"0", "nil", "chat_blame_user(player_id=cat)"},
          {"0", "nil", ""},
          {"0", "nil", ""},
          {"0", "nil", ""},
          {"0", "nil", ""}}},
        {"select('#', StarBaseHelper:ignorePlayerInChat('cat'))",
         "StarBaseHelper:getNumIgnoredPlayersInChat()",
         {{"0", "2", "chat_ignore_user(player_id=cat)"},
          {"0", "2", ""},
          {"0", "2", ""},
          {"0", "2", ""},
          {"0", "0", ""}}},
        {"select('#', StarBaseHelper:ignorePlayerInChat(nil))",
         "nil",
         {{"0", "nil", ""}, {"0", "nil", ""}, {"0", "nil", ""}, {"0", "nil", ""}, {"0", "nil", ""}}},
        {"select('#', StarBaseHelper:hudAnalytics('open', 'shop'))",
         "nil",
         {{"0", "nil", "ui_action(event_type=open,label_type=shop)"},
          {"0", "nil", ""},
          {"0", "nil", ""},
          {"0", "nil", ""},
          {"0", "nil", ""}}},
        {"select('#', StarBaseHelper:hudAnalytics(nil, 'shop'))",
         "nil",
         {{"0", "nil", ""}, {"0", "nil", ""}, {"0", "nil", ""}, {"0", "nil", ""}, {"0", "nil", ""}}},
        {"cancel()",
         "StarBaseHelper:getShieldRemainedTime()",
         {{"false", "0", ""},
          {"false", "0", ""},
          {"false", "0", ""},
          {"false", "0", ""},
          {"false", "0", ""}}},
    };
    for (const auto& row : rows)
        for (int mode = 0; mode < numModes; ++mode) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + row.call);
            // A new base for each row and mode; otherwise the first row would hand its 25 of
            // resource 0 to the second, which expects to start from 20.
            enter(Mode(mode));
            const Outcome& expected = row.outcomes[mode];
            const bool whole = std::string(row.call).find("StarBaseHelper:") != std::string::npos;
            EXPECT_EQ(whole ? eval(row.call) : helper(row.call), expected.answer) << mLastError;
            // Evaluated before the actions are read, so an action queued by the state expression
            // would show up too. Rows with nothing to read use the expression nil.
            EXPECT_EQ(eval(row.state), expected.after);
            EXPECT_EQ(actions(), expected.actions);
            takeAsserts();
        }
}

// The script hears of every change of resources and crystals, refused or not; nothing without a
// base.
TEST_F(StarBaseHelperTest, HandlerHearsTheChanges) {
    enter(own);
    // Adding 0 is refused, yet the handler is still called. The call carries no amount, unlike
    // onCrystalsChange, which passes the change and its reason.
    EXPECT_EQ(helper("addResource(0, 0)"), "false");
    EXPECT_EQ(calls(), "onChangeResourcesCount");
    clearCalls();
    EXPECT_EQ(helper("addCrystals(5, 'gift')"), "true");
    // The base holds 40 + 5 = 45 crystals by now, too few for 100. The refused call adds nothing
    // to the record, so the check below finds the gift alone.
    EXPECT_EQ(helper("addCrystals(-100, 'spend')"), "false");
    EXPECT_EQ(calls(), "onCrystalsChange 5 gift");
    clearCalls();
    // Without a reason the handler receives the text not specified in its place.
    EXPECT_EQ(helper("addCrystals(1)"), "true");
    EXPECT_EQ(calls(), "onCrystalsChange 1 not specified");
    takeAsserts();
}

// The shield bought earlier reloads; an active one is cancelled with every type reloading.
TEST_F(StarBaseHelperTest, ShieldCancelAndPurchaseState) {
    plist::Elem shield = install(config::getIndexByName("shield"));
    // The names are added in the order of the shield types, 0 to 3, matching getTypeName(), which
    // answers week for 2. All four reload for two days, 2 * 86400 = 172800 s, the number checked
    // after the cancel.
    for (const char* name : {"one_day", "two_days", "week", "after_battle"}) {
        plist::Elem entry = shield.addDict(name);
        entry.addInt("crystal_cost", 100);
        entry.addString("reload_days", "2d");
    }
    test::ProfileBuilder builder = profile(own);
    // Type 1 is active from 10 s before the server's time until 50 s after it, a span of 60 s, the
    // number the first check expects.
    builder.shield(1, true, uint32_t(kServerNow - 10), uint32_t(kServerNow + 50), 0);
    enter(own, builder.build());
    EXPECT_EQ(helper("getShieldRemainedTime()"), "60");
    EXPECT_EQ(helper("canPurchase(0)"), "false"); // 40 crystals, 100 asked
    EXPECT_EQ(helper("cancel()"), "true");
    // Type 2 is asked although type 1 was running, which shows that a cancel starts the reload of
    // other types as well.
    EXPECT_EQ(eval("StarBaseHelper:getShieldRemainedTime() .. ' ' .. StarBaseHelper:getShieldReloadTime(2)"),
              "0 172800");
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

} // namespace star_base_helper_test
