// AchievementsHelper, TutorialHelper, TutorialManagerHelper and UnlocksHelper in every star-base
// mode: the achievements' values and claims (only on the own base), the tutorial's resources and
// themes with the actions they queue, and the unlock states with their range; the rows of the
// missions, daily rewards, event missions and rewards and the periodical event.
#include "native/common/config.h"
#include "proto/achievements.pb.h"
#include "proto/daily_rewards.pb.h"
#include "proto/missions.pb.h"
#include "proto/periodic_event.pb.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "tests/sources/tools/lua_support/helper_modes_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace progress_helpers_test {

using gameAPI::Building;
using test::always;
using test::HelperRow;
using test::onAnyBase;
using test::ownOnly;
namespace gu = game_logic::unlocks;
namespace pd = game_logic::profile_data;

// Appends one record, so the order of the calls fixes the index that scripts use: in withProgress
// "builder" becomes achievement 0 and "fighter" achievement 1. The name is also the key under
// which SetUp installs the star entries, so the two spellings must match.
void achievement(test::ProfileBuilder& builder, const char* name, uint32_t stars, uint32_t progress) {
    game_logic::achievements::Achievement* record = builder.edit().add_achievements();
    record->set_name(name);
    record->set_num_stars(stars);
    record->set_progress(progress);
}

// Every base: two achievements, one of them complete for its second star, an opened unlock, a
// running tutorial and storages for the tutorial's resources.
void withProgress(test::ProfileBuilder& builder) {
    // The 100 crystals are the baseline of the later sums: a claimed second star must give 106,
    // and a refused call must leave 100.
    builder.crystals(100).exp(0, 1);
    // Titan and energy need a storage with room before the tutorial can add them.
    // TutorialResourcesAreAddedAllOrNone builds its own profile without the energy storage to get
    // the refusal.
    builder.storage(1, Building::btTitanStorage, {.capacity = 1000});
    builder.storage(2, Building::btEnergyStorage, {.capacity = 1000});
    // One star is held, so the next one is entry 1 with target 20. Progress 25 passes it, which
    // makes the achievement claimable and its percentage 100 rather than 125. After a claim the
    // target is 30 and the same 25 reads as 83.
    achievement(builder, "builder", 1, 25);
    // The config gives "fighter" a target of 0, so its progress of 3 is met by comparison alone,
    // yet the rows expect 0 percent and no claim.
    achievement(builder, "fighter", 0, 3);
    // The one unlock this profile opens; the getState(6) row reads it back as 3 on the own and the
    // developer's base.
    builder.unlock(gu::RATING, gu::OPENED);
    builder.tutorial(true);
    // Calling the mutable accessors makes the nested messages present even though the value stored
    // is 0. ThemesInEveryMode counts on the attack being a tutorial attack, since it expects the
    // new theme to be sent there too.
    builder.edit().mutable_attack_mode_data()->mutable_tutorial_data()->set_value_1(0);
}

// Every base: a daily-reward calendar on its second day and a periodical event; only the own base
// loads them.
void withEvents(test::ProfileBuilder& builder) {
    builder.unlock(gu::DAILY_REWARDS, gu::OPENED);
    pd::ProfileData& profile = builder.edit();
    // Days count from 0. Day 0 is taken and reads state 1, day 1 can be taken and reads state 0,
    // and day 2 has neither flag. Three entries make index 3 the first one past the end, which
    // reads state 3.
    profile.add_daily_rewards()->set_taken(true);
    profile.add_daily_rewards()->set_can_take(true);
    profile.add_daily_rewards();
    // Index 1 is the second day, the one marked as takeable above; a claim of day 1 succeeds
    // because both agree.
    profile.set_daily_reward_day(1);
    // The remaining-time row expects exactly 100, so the test clock has to stand at 1700000000
    // while the rows are read.
    profile.set_daily_rewards_reset_time(1700000000 + 100);
    game_logic::periodic_event::PeriodicEvent* event = profile.mutable_periodic_event();
    // The three times are set around the same 1700000000: the preview and the start lie behind it
    // and the finish 1000 seconds ahead, so the event is running. The getters must return them as
    // 1699999900, 1699999950 and 1700001000.
    event->set_preview_timestamp(1700000000 - 100);
    event->set_start_timestamp(1700000000 - 50);
    event->set_finish_timestamp(1700000000 + 1000);
    // The values from here on differ from what a base without the event returns (level 5, for
    // instance), so a getter that falls back to its default on the own base fails its row.
    event->set_event_hq_level(6);
    event->set_need_sign_about_event(true);
    event->set_need_show_event_finished(true);
    event->mutable_default_title()->set_text("Raid");
    event->mutable_default_message()->set_text("Go");
    // The fraction is deliberate input: getConversionRate is expected to give the script 2, not
    // 2.5.
    event->set_conversion_rate(2.5f);
    event->set_reward_type(game_logic::rewards::HERO_CLONE);
    event->set_artifact_type(game_logic::modules::ARTIFACT_TYPE_BERSERK);
    event->set_hero_clone_type(game_logic::heroes::HERO_TYPE_HEALER);
    event->set_artifact_level(2);
    // The message's numbers are not the script's: type 1 set here is expected back from
    // getModuleType as 0. Compare with the getter table, not with the enum values, when changing
    // these.
    event->mutable_module_info()->set_module_type(game_logic::modules::ModuleType(1));
    event->mutable_module_info()->set_tier(game_logic::modules::TIER_TYPE_RARE);
    event->mutable_module_info()->set_level(3);
}

// Adds the achievements' config to the mode fixture. "builder" has three star entries with rising
// rewards and targets, and "fighter" has a single entry with target 0. A test then enters a mode
// with a profile function, runs script expressions through eval and compares the result, the
// recorded actions and the raised asserts.
class ProgressHelpersTest : public test::HelperModesFixture {
protected:
    void SetUp() override {
        HelperModesFixture::SetUp();
        plist::Elem achievements = install(config::getIndexByName("achievements"));
        plist::Elem builder = achievements.addArray("builder");
        // Entry n describes the step from n stars to n + 1, so a player with one star is measured
        // against entry 1. The crystals are 5, 6 and 7, while experience and target are both 10,
        // 20 and 30. Three entries are also what ends the claims at three stars.
        for (int star = 0; star < 3; ++star) {
            plist::Elem entry = builder.addDict(nullptr);
            entry.addInt("crystals", 5 + star);
            entry.addInt("exp", 10 * (star + 1));
            entry.addInt("target", 10 * (star + 1));
        }
        // A zero target checks the percentage without a valid divisor: the result has to be 0 and
        // the achievement must not be claimable, although any progress reaches 0.
        achievements.addArray("fighter").addDict(nullptr).addInt("target", 0);
    }
};

// A row with a braced list gives its results in the order own, guest, attack, developer, no base.
// The index rows probe both ends: with two achievements, 2 is the first position past the end and
// -1 lies before the start, and both must give the neutral value.
TEST_F(ProgressHelpersTest, QueriesInEveryMode) {
    // clang-format off
    const HelperRow rows[] = {
        onAnyBase("AchievementsHelper:getNum()", "2", "0"),
        onAnyBase("AchievementsHelper:getName(0)", "builder", ""),
        always("AchievementsHelper:getName(2)", ""),
        always("AchievementsHelper:getName(-1)", ""),
        onAnyBase("AchievementsHelper:getNumStars(0)", "1", "0"),
        always("AchievementsHelper:getNumStars(5)", "0"),
        onAnyBase("AchievementsHelper:getProgress(1)", "3", "0"),
        // against the target of the next star (20), at most 100; a target of 0 gives 0
        onAnyBase("AchievementsHelper:getCompletePercent(0)", "100", "0"),
        always("AchievementsHelper:getCompletePercent(1)", "0"),
        always("AchievementsHelper:getCompletePercent(2)", "0"),
        // only the own base claims
        ownOnly("AchievementsHelper:canClaimReward(0)", "true", "false"),
        always("AchievementsHelper:canClaimReward(1)", "false"),
        always("AchievementsHelper:canClaimReward(2)", "false"),
        always("AchievementsHelper:getInfo_crystals('builder', 2)", "7"),
        always("AchievementsHelper:getInfo_exp('builder', 1)", "20"),
        always("AchievementsHelper:getInfo_target('builder', 0)", "10"),
        always("AchievementsHelper:getInfo_target('builder', 3)", "0"),
        always("AchievementsHelper:getInfo_target('builder', -1)", "0"),
        always("AchievementsHelper:getInfo_target(nil, 0)", "0"),
        always("TutorialHelper:getInfo_getReferenceNumMissions()", "1"),
        always("TutorialHelper:getInfo_getReferenceMissionName(0)", "tutorial01"),
        always("TutorialHelper:getInfo_getReferenceMissionName(1)", ""),
        always("TutorialHelper:getInfo_getReferenceMissionName(-1)", ""),
        always("TutorialManagerHelper:getNumThemes()", "0"),
        always("TutorialManagerHelper:getThemeIndex('intro')", "-1"),
        always("TutorialManagerHelper:getThemeIndex('')", "-1"),
        always("TutorialManagerHelper:getThemeIndex(nil)", "-1"),
        always("TutorialManagerHelper:getThemeCompleteSteps(0)", "0"),
        always("TutorialManagerHelper:getThemeParamBool(0, 'seen', true)", "true"),
        always("TutorialManagerHelper:getThemeParamInt(0, 'count', 7)", "7"),
        always("TutorialManagerHelper:getThemeParamString(0, 'text', 'none')", "none"),
        always("TutorialManagerHelper:getThemeParamString(0, 'text', nil)", ""),
        // the unlocks of the base's player (a guest's and an attacker's bring none); types 1 to 16
        {"UnlocksHelper:getState(6)", {"3", "0", "0", "3", "0"}},
        always("UnlocksHelper:getState(0)", "0"),
        always("UnlocksHelper:getState(17)", "0"),
        always("UnlocksHelper:getState(-1)", "0"),
    };
    // clang-format on
    EXPECT_EQ(checkEveryMode(rows, &withProgress, true), "");
}

// Comparing metatables tells which class an accessor's object has. Without a base the accessor
// gives nil, getmetatable(nil) is nil as well, and the comparison yields "false" instead of an
// error. The session query is called on the class itself, so it has to answer without a base too.
TEST_F(ProgressHelpersTest, ModuleAccessorsInEveryMode) {
    // clang-format off
    std::vector<HelperRow> rows = {
        onAnyBase("getmetatable(MissionsHelper:getMissionsHelper()) == Missions", "true", "false"),
        onAnyBase("getmetatable(DailyRewardsHelper:getDailyRewardsHelper()) == DailyRewards", "true", "false"),
        {"(function(d) return d and d:getCurrentDay() end)(DailyRewardsHelper:getDailyRewardsHelper())", {"1", "0", "0", "0", "nil"}},
        onAnyBase("getmetatable(PeriodicalEventHelper:getPeriodicalEvent()) == PeriodicalEvent", "true", "false"),
        onAnyBase("getmetatable(EventMissionsHelper:getEventMissionsHelper()) == EventMissions", "true", "false"),
        onAnyBase("getmetatable(EventRewardsHelper:getEventRewardsHelper()) == EventRewards", "true", "false"),
        always("type(PeriodicalEvent:getIsFirstLaunchBySession())", "boolean"),
    };
    // the event's getters: the own base's event, defaults elsewhere, nil without a base
    const struct {
        // A bare method name; the loop below builds the call around it.
        const char* getter;
        const char* own;
        // Kept apart from the other modes because an attack still knows the finish time,
        // 1700001000, where guest and developer read 0.
        const char* attack;
        // Used twice per row, for the guest's and for the developer's base.
        const char* other;
    } getters[] = {
        {"getEventName", "Raid", "", ""},
        {"getEventDesc", "Go", "", ""},
        {"getEventPreviewTimetamp", "1699999900", "0", "0"},
        {"getEventStartTimetamp", "1699999950", "0", "0"},
        {"getEventFinishTimetamp", "1700001000", "1700001000", "0"}, // an attack keeps the own event's end
        {"getEventHQLevel", "6", "5", "5"},
        {"getConversionRate", "2", "0", "0"},
        {"getRewardType", "12", "10", "10"},
        {"getArtifactType", "3", "22", "22"},
        {"getArtifactLevel", "2", "0", "0"},
        {"getHeroCloneType", "2", "3", "3"},
        {"getModuleType", "0", "35", "35"},
        {"getModuleTier", "1", "3", "3"},
        {"getModuleLevel", "3", "0", "0"},
    };
    // clang-format on
    std::deque<std::string> expressions;
    for (const auto& g : getters) {
        // The row keeps only a pointer to the text, so the string must stay where it is while more
        // are added. A deque leaves its elements in place on push_back; a vector would move them
        // when it grows and leave the earlier pointers dangling. "e and e:..." hands nil through,
        // so a missing event gives "nil" and not a script error.
        expressions.push_back(std::string("(function(e) return e and e:") + g.getter +
                              "() end)(PeriodicalEventHelper:getPeriodicalEvent())");
        // The columns follow the modes: own, guest, attack, developer, no base. The table above
        // lists attack before the others, so the fields are reordered here.
        rows.push_back({expressions.back().c_str(), {g.own, g.other, g.attack, g.other, "nil"}});
    }
    EXPECT_EQ(checkEveryMode(rows, &withEvents, true), "");
}

// The rows of the daily rewards and the periodical event's automatic attacks read through the
// accessors: the own base's calendar, defaults elsewhere, nil without a base. Days, entries and
// resource types outside their lists give the neutral value.
TEST_F(ProgressHelpersTest, DailyRewardAndAutoAttackRowsInEveryMode) {
    // The calendar has three days, so index 3 is the first one outside it. The
    // isCurrentDay(4294967296) row is false whether the number is refused or wraps to 0, because
    // the current day is 1; it does not settle which of the two happens.
    const struct {
        const char* accessor;
        // The method with its arguments, without the object; it is put after "o:" below.
        const char* row;
        const char* own;
        // One value for the guest, attack and developer columns. Where it equals the own value,
        // the row checks a neutral value, such as building type 57 for an item that does not
        // exist.
        const char* other;
    } cases[] = {
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getDaysCount()", "3", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "checkCanTakeCurrentDay()", "true", "false"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getDayState(0)", "1", "3"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getDayState(1)", "0", "3"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getDayState(3)", "3", "3"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getDayState(-1)", "3", "3"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getCrystalsCount(3)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getAntimatterCount(-1)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getAdvisorCrystalsCount(7)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getAdvisorAntimatterCount(3)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getBuildingType(1, 3)", "57", "57"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getBuildingType(-1, 0)", "57", "57"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getRewardsCount(3)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getModule(1, 0)", "nil", "nil"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getModule(-1, 7)", "nil", "nil"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getRewardType(1, 0)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getResourceType(1, 0)", "2", "2"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getPowerUpType(9, 0)", "7", "7"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getPowerUpTarget(-1, 0)", "-1", "-1"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getRewardItemCount(0, 4294967295)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "isValid()", "true", "false"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "isCurrentDay(1)", "true", "false"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "isCurrentDay(0)", "false", "false"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "isCurrentDay(3)", "false", "false"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "isCurrentDay(-1)", "false", "false"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "isCurrentDay(4294967296)", "false", "false"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getUnitType(1, 0)", "0", "0"},
        {"DailyRewardsHelper:getDailyRewardsHelper()", "getUpdateTableRemainingTime()", "100", "0"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "isNeedShowEventFinished()", "true", "false"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "isNeedSignAboutEvent()", "true", "false"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "hasEventAutoAttackInfo()", "false", "false"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "hasEventAutoNextAttackInfo()", "false", "false"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "getEventAutoAttackAttackerName()", "", ""},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "getEventAutoAttackNextAttackerName()", "", ""},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "getEventAutoAttackNextAttackBonus()", "0", "0"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "getEventAutoAttackNextAttackTimastamp()", "0", "0"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "getEventAutoAttackResource(0)", "0", "0"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "getEventAutoAttackResource(3)", "0", "0"},
        {"PeriodicalEventHelper:getPeriodicalEvent()", "getEventAutoAttackResource(-1)", "0", "0"},
        {"EventMissionsHelper:getEventMissionsHelper()", "getBuildingType(0)", "57", "57"},
        {"EventMissionsHelper:getEventMissionsHelper()", "getBuildingLevel(-1)", "0", "0"},
        {"EventMissionsHelper:getEventMissionsHelper()", "getMissionState(0)", "0", "0"},
        {"EventMissionsHelper:getEventMissionsHelper()", "getNotificationType(0)", "2", "2"},
        {"EventMissionsHelper:getEventMissionsHelper()", "getNotificationMissionId(-1)", "-1", "-1"},
        {"EventMissionsHelper:getEventMissionsHelper()", "missionsCount()", "0", "0"},
        {"EventMissionsHelper:getEventMissionsHelper()", "notificationsCount()", "0", "0"},
        {"EventMissionsHelper:getEventMissionsHelper()", "isNewMission(0)", "false", "false"},
        {"EventRewardsHelper:getEventRewardsHelper()", "isCollected(0)", "false", "false"},
        {"EventRewardsHelper:getEventRewardsHelper()", "isHighlighted(-1)", "false", "false"},
        {"EventRewardsHelper:getEventRewardsHelper()", "getNum()", "0", "0"},
        {"EventRewardsHelper:getEventRewardsHelper()", "getCurrentRewardIndex()", "-1", "-1"},
    };
    // Owns the texts that the rows point to, so it has to outlive checkEveryMode and must not move
    // its elements while it grows.
    std::deque<std::string> expressions;
    std::vector<HelperRow> rows;
    for (const auto& c : cases) {
        // For example "getDaysCount()" turns into a function that returns o and o:getDaysCount(),
        // called with the accessor's result. The object is fetched anew for each row, so none is
        // carried from one base to the next.
        expressions.push_back(std::string("(function(o) return o and o:") + c.row + " end)(" + c.accessor +
                              ")");
        rows.push_back({expressions.back().c_str(), {c.own, c.other, c.other, c.other, "nil"}});
    }
    EXPECT_EQ(checkEveryMode(rows, &withEvents, true), "");
}

// Claims of the own base's calendar: only a day that can be taken, once; the day is sent at once.
TEST_F(ProgressHelpersTest, DailyRewardClaims) {
    const struct {
        const char* call;
        // Empty when the claim is refused, since then nothing may be sent.
        const char* action;
        // Day 1 is read even when another day was claimed: a refused claim has to leave it
        // takeable, state 0, and only the good claim turns it to 1.
        const char* state; // of day 1 after the call
        bool reported;
    } cases[] = {
        {"rewards:claimReward(1)", "claim_daily_reward(day=1)", "1", false},
        {"rewards:claimReward(0)", "", "0", true},
        {"rewards:claimReward(3)", "", "0", true},
        {"rewards:claimReward(-1)", "", "0", true},
        {"rewards:claimReward(4294967295)", "", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // A fresh base for each case, because the first one takes day 1 and would change what the
        // later ones find.
        enter(test::hmOwn, &withEvents);
        // The script object belongs to the base just entered and is refused once that base is
        // replaced, so it is fetched again after each enter.
        ASSERT_TRUE(run("rewards = DailyRewardsHelper:getDailyRewardsHelper()"));
        // Whatever entering the mode and fetching the object recorded or raised is dropped, so the
        // checks below see the claim alone.
        mRecorder.clear();
        mAsserts->clear();
        // select('#', ...) counts the results, so "0" means the method returns nothing at all; a
        // returned nil would count as 1.
        EXPECT_EQ(eval(std::string("select('#', ") + c.call + ")"), "0");
        EXPECT_EQ(actions(), c.action);
        EXPECT_EQ(eval("rewards:getDayState(1)"), c.state);
        // The report is recognised by the text of its asserted expression, which is the literal
        // false.
        EXPECT_EQ(mAsserts->has("false"), c.reported);
    }
}

// Skips and claims of the own base's daily missions: a position at or past the end changes nothing
// without a report; a mission in the wrong state is reported and kept.
TEST_F(ProgressHelpersTest, MissionSkipsAndClaims) {
    namespace gm = game_logic::missions;
    namespace ms = gameAPI::missions;
    // Position 0 holds a running mission and position 1 a finished one. Skipping suits only the
    // first and claiming only the second, so swapping the two gives the reported cases. Positions
    // 2, -1 and 4294967295 lie outside the list and stay silent.
    const struct {
        const char* call;
        // mission_level is the slot's type, not its position: position 0 is sent as 1 and position
        // 1 as 2.
        const char* action;
        int crystals;
        bool reported;
    } cases[] = {
        {"missions:abortMission(0)", "mission_skip(mission_level=1)", 0, false},
        {"missions:claimReward(1)", "mission_claim_reward(mission_level=2)", 40, false},
        {"missions:abortMission(1)", "", 0, true},
        {"missions:claimReward(0)", "", 0, true},
        {"missions:abortMission(2)", "", 0, false},
        {"missions:claimReward(2)", "", 0, false},
        {"missions:claimReward(-1)", "", 0, false},
        {"missions:abortMission(4294967295)", "", 0, false},
    };
    const auto withMissions = [](test::ProfileBuilder& builder) {
        // Starting from 0 crystals makes the expected balance equal the reward, 40 or nothing.
        // Without the opened unlock no missions are loaded, as the end of this test checks.
        builder.unlock(gu::MISSIONS, gu::OPENED).crystals(0);
        gm::MissionLevel* active = builder.edit().add_mission_levels();
        active->set_type(gm::MissionLevelType(1));
        // The cast carries the game's number into the message unchanged, so it relies on both
        // enums numbering this mission alike; the getMissionType row compares the result with the
        // script's constant.
        active->mutable_mission()->set_type(gm::MissionType(ms::dmCollectEnergy));
        // 1 of 5 leaves the mission unfinished: its state reads 1, it can be skipped and a claim
        // is refused.
        active->mutable_mission()->set_counter(1);
        active->mutable_mission()->set_required(5);
        gm::MissionLevel* complete = builder.edit().add_mission_levels();
        complete->set_type(gm::MissionLevelType(2));
        complete->mutable_mission()->set_type(gm::MissionType(ms::dmCollectTitan));
        // A counter equal to the required number is already enough: the state reads 2 and the 40
        // crystals can be claimed.
        complete->mutable_mission()->set_counter(5);
        complete->mutable_mission()->set_required(5);
        complete->set_reward_crystals(40);
        // Only this mission carries the new mark, so isNewMission(1) shows whether setMissionsSeen
        // has cleared it.
        complete->set_is_new(true);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case changes or removes a mission on success, so the two slots are built again
        // every time.
        enter(test::hmOwn, withMissions);
        ASSERT_TRUE(run("missions = MissionsHelper:getMissionsHelper()"));
        mRecorder.clear();
        mAsserts->clear();
        EXPECT_EQ(eval(std::string("select('#', ") + c.call + ")"), "0");
        EXPECT_EQ(actions(), c.action);
        // Read from the base directly and not through the script, so a claim has to change the
        // actual balance.
        EXPECT_EQ(mBase->getCrystals(), c.crystals);
        EXPECT_EQ(mAsserts->has("false"), c.reported);
    }
    // the rows of the untouched slots, and the neutral values past them
    const struct {
        // Position 0 is not new, so the expected false at 4294967296 holds whether the index wraps
        // to 0 or is refused. The event missions, whose first mission is new, do show the wrap.
        const char* row;
        const char* value;
    } rows[] = {
        {"missions:getMissionState(0)", "1"},
        {"missions:getMissionState(1)", "2"},
        {"missions:getMissionCounter(0)", "1"},
        {"missions:getMissionRequired(0)", "5"},
        {"missions:getMissionRewardCrystals(1)", "40"},
        {"missions:getMissionType(1) == Missions.dmCollectTitan", "true"},
        {"missions:getMissionState(2)", "0"},
        {"missions:getMissionRewardHeroCardsType(2)", "3"},
        {"missions:getMissionRewardHeroCardsType(-1)", "3"},
        {"missions:isValid()", "true"},
        {"missions:missionsCount()", "2"},
        {"missions:isNewMission(0)", "false"},
        {"missions:isNewMission(1)", "true"},
        {"missions:isNewMission(2)", "false"},
        {"missions:isNewMission(-1)", "false"},
        {"missions:isNewMission(4294967296)", "false"},
    };
    // The loop leaves the base of its last case behind; entering again gives these rows both slots
    // as built.
    enter(test::hmOwn, withMissions);
    ASSERT_TRUE(run("missions = MissionsHelper:getMissionsHelper()"));
    // The rows only read, so one base serves them all and their order does not matter.
    for (const auto& r : rows)
        EXPECT_EQ(eval(r.row), r.value) << r.row;
    // seen once: the new mark goes and the server hears of it once
    mRecorder.clear();
    // Checks that the method returns no result and performs the first call at the same time; the
    // mark is gone afterwards.
    EXPECT_EQ(eval("select('#', missions:setMissionsSeen())"), "0");
    EXPECT_EQ(eval("missions:isNewMission(1)"), "false");
    // The second call finds nothing new. The recorder is not cleared in between, so the single
    // action expected next covers both calls.
    ASSERT_TRUE(run("missions:setMissionsSeen()"));
    EXPECT_EQ(actions(), "mission_player_see");
    // a base whose missions are locked has loaded none
    enter(test::hmOwn);
    // The accessor still returns an object here, so a script has to ask isValid() and cannot rely
    // on a nil test to learn that no missions were loaded.
    EXPECT_EQ(eval("MissionsHelper:getMissionsHelper():isValid()"), "false");
    EXPECT_EQ(eval("MissionsHelper:getMissionsHelper():missionsCount()"), "0");
}

// Clearing the event missions' notifications tells the server on the own base only.
TEST_F(ProgressHelpersTest, ClearingEventMissionNotificationsInEveryMode) {
    // The profile holds no event-mission notifications, so the own base is expected to send the
    // action even when there is nothing to clear.
    for (test::HelperMode mode : test::kHelperModes) {
        SCOPED_TRACE(test::kHelperModeNames[mode]);
        enter(mode, &withEvents);
        mRecorder.clear();
        // The outer "m and" makes the result "nil" without a base; with one, the count shows that
        // the method returns nothing.
        EXPECT_EQ(eval("(function(m) return m and select('#', m:clearNotifications()) end)("
                       "EventMissionsHelper:getEventMissionsHelper())"),
                  mode == test::hmNoBase ? "nil" : "0");
        // The guest's, attack and developer's bases accept the call but must not send anything.
        EXPECT_EQ(actions(), mode == test::hmOwn ? "clear_mission_notifications" : "");
    }
}

// Between scenes the event objects are nil without a report; the missions and daily rewards, which
// need a base, report its absence.
TEST_F(ProgressHelpersTest, EventAccessorsAreNilWithoutAReportBetweenScenes) {
    // The flag separates two ways of returning nil: the event accessors treat a missing base as
    // normal, the other two assert that there is one.
    const struct {
        const char* call;
        bool reported;
    } cases[] = {
        {"EventMissionsHelper:getEventMissionsHelper()", false},
        {"EventRewardsHelper:getEventRewardsHelper()", false},
        {"PeriodicalEventHelper:getPeriodicalEvent()", false},
        {"MissionsHelper:getMissionsHelper()", true},
        {"DailyRewardsHelper:getDailyRewardsHelper()", true},
    };
    enter(test::hmNoBase);
    for (const auto& c : cases) {
        // Cleared before each call, or a report from one accessor would be counted for the next.
        mAsserts->clear();
        EXPECT_EQ(eval(c.call), "nil") << c.call;
        // Matches the text of the asserted expression, so renaming the variable in that assert has
        // to be followed here.
        EXPECT_EQ(mAsserts->has("gStarBase != nullptr"), c.reported) << c.call;
    }
}

// The base's objects a script keeps past the base read as gone.
TEST_F(ProgressHelpersTest, ObjectsKeptPastTheirBaseAreGone) {
    enter(test::hmOwn, &withEvents);
    ASSERT_TRUE(run("event = PeriodicalEventHelper:getPeriodicalEvent()\n"
                    "rewards = DailyRewardsHelper:getDailyRewardsHelper()"));
    // Reading both objects first shows that they worked, so the empty results below come from the
    // change of base and from nothing else.
    EXPECT_EQ(eval("event:getEventHQLevel()"), "6");
    EXPECT_EQ(eval("rewards:getCurrentDay()"), "1");
    // Replaces the own base, which ends the life of the objects the script globals still refer to.
    // The guest base has an event object of its own, but the old reference must not start
    // answering for it.
    enter(test::hmGuest, &withEvents);
    // A live getter would give one result, here a level; zero results tell a refused call from one
    // that returned nil or a default.
    EXPECT_EQ(eval("select('#', event:getEventHQLevel())"), "0"); // refused: no result
    EXPECT_EQ(eval("select('#', rewards:getCurrentDay())"), "0");
}

TEST_F(ProgressHelpersTest, AnUnlockTypeOutOfRangeLogsTheRange) {
    enter(test::hmOwn, &withProgress);
    // The two values just outside the valid range 1 to 16, one on each side.
    for (int type : {0, 17}) {
        // A capture per value, so the line logged for 0 cannot satisfy the check for 17. The
        // message is compared to the letter, including its spacing, so rewording it means changing
        // the text here.
        test::LogCapture log;
        EXPECT_EQ(eval("UnlocksHelper:getState(" + std::to_string(type) + ")"), "0");
        EXPECT_TRUE(
            log.contains("Unlock type( " + std::to_string(type) + " ) incorrect! Valide range[ 1: 16 ]"))
            << log.text();
    }
}

// Claiming an achievement: the crystals and experience of the claimed star, one action, one star
// more; a guest base, a missing base or an incomplete achievement claim nothing.
TEST_F(ProgressHelpersTest, ClaimingAnAchievementInEveryMode) {
    for (test::HelperMode mode : test::kHelperModes) {
        SCOPED_TRACE(test::kHelperModeNames[mode]);
        // Null in the mode without a base; the claim and its missing action are still checked
        // before the loop moves on.
        gameAPI::StarBase* base = enter(mode, &withProgress);
        const bool own = mode == test::hmOwn;
        EXPECT_EQ(eval("AchievementsHelper:claimReward(0)"), own ? "true" : "false");
        // Actions name the achievement by its key and not by the index 0 that the script passed.
        EXPECT_EQ(actions(), own ? "achievement_claim_reward(achievement_key=builder)" : "");
        // Everything below reads the base or expects its values, so it can run only where there is
        // one.
        if (!base) continue;
        // The claimed star is the second, entry 1, worth 6 crystals: 100 + 6 = 106.
        EXPECT_EQ(base->getCrystals(), own ? 106 : 100);
        EXPECT_EQ(eval("AchievementsHelper:getNumStars(0)"), own ? "2" : "1");
        // 25 of the third star's 30
        EXPECT_EQ(eval("AchievementsHelper:getCompletePercent(0)"), own ? "83" : "100");
        // False for two reasons: on the own base 25 no longer reaches the next target of 30, and
        // the other bases cannot claim at all.
        EXPECT_EQ(eval("AchievementsHelper:canClaimReward(0)"), "false");
        // Drops the action of the successful claim, so the empty list below speaks only for the
        // three refused ones.
        mRecorder.clear();
        // The three refusals differ: index 0 is short of its next target, index 1 has a target of
        // 0, and index 9 does not exist.
        EXPECT_EQ(eval("AchievementsHelper:claimReward(0)"), "false");
        EXPECT_EQ(eval("AchievementsHelper:claimReward(1)"), "false");
        EXPECT_EQ(eval("AchievementsHelper:claimReward(9)"), "false");
        EXPECT_EQ(actions(), "");
    }
}

// Three claims with the target met each time reach three stars; a fourth is refused.
TEST_F(ProgressHelpersTest, AnAchievementStopsAtThreeStars) {
    enter(test::hmOwn, [](test::ProfileBuilder& builder) {
        // Must run first: it adds the achievement records, and mutable_achievements(0) needs a
        // record that already exists.
        withProgress(builder);
        builder.edit().mutable_achievements(0)->set_num_stars(0);
        // Progress is not used up by a claim, so 30 meets the targets 10, 20 and 30 one after the
        // other and allows three claims in a row.
        builder.edit().mutable_achievements(0)->set_progress(30);
    });
    EXPECT_EQ(eval("AchievementsHelper:claimReward(0)"), "true");
    EXPECT_EQ(eval("AchievementsHelper:claimReward(0)"), "true");
    EXPECT_EQ(eval("AchievementsHelper:claimReward(0)"), "true");
    EXPECT_EQ(eval("AchievementsHelper:getNumStars(0)"), "3");
    // With three stars there is no entry left. getInfo_target reads 0 for entry 3, and that 0 must
    // not count as a target already met.
    EXPECT_EQ(eval("AchievementsHelper:canClaimReward(0)"), "false");
    EXPECT_EQ(eval("AchievementsHelper:claimReward(0)"), "false");
    // The sum of the three entries, 118; it also shows that the refused fourth claim paid nothing.
    EXPECT_EQ(mBase->getCrystals(), 100 + 5 + 6 + 7);
}

// Tutorial resources: the own base adds them and queues one action; the developer's base takes
// anything and sends nothing; a guest takes nothing; the attacker's base runs no tutorial.
TEST_F(ProgressHelpersTest, TutorialResourcesInEveryMode) {
    const struct {
        const char* call;
        // Indexed by the mode: own, guest, attack, developer, no base. A request that adds
        // nothing, with zero or negative amounts, succeeds even for a guest, who is refused as
        // soon as a real amount is asked for.
        std::array<const char*, test::numHelperModes> results;
        const char* action;  // on the own base
        // For -5 the balance stays at 100: a negative amount is neither taken away nor sent,
        // although the call returns true.
        int crystals, titan; // after the call, on the own base
    } cases[] = {
        {"TutorialHelper:addNecessaryResources(0, 0, 0)",
         {"true", "true", "false", "true", "false"},
         "",
         100,
         0},
        {"TutorialHelper:addNecessaryResources(-5, 0, 0)",
         {"true", "true", "false", "true", "false"},
         "",
         100,
         0},
        {"TutorialHelper:addNecessaryResources(10, 20, 0)",
         {"true", "false", "false", "true", "false"},
         "tutorial_add_necessary_resources(crystals=10,titan=20,energy=0)",
         110,
         20},
    };
    for (test::HelperMode mode : test::kHelperModes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(test::kHelperModeNames[mode]) + ": " + c.call);
            // Entered again for every call, so the amounts do not add up from case to case.
            gameAPI::StarBase* base = enter(mode, &withProgress);
            EXPECT_EQ(eval(c.call), c.results[mode]);
            EXPECT_EQ(actions(), mode == test::hmOwn ? c.action : "");
            // The developer's balances are left unchecked, and without a base there is nothing to
            // read.
            if (base && mode != test::hmDeveloper) {
                const bool own = mode == test::hmOwn;
                // A base other than the own one keeps the 100 crystals and 0 titan of its profile,
                // whatever the call returned.
                EXPECT_EQ(base->getCrystals(), own ? c.crystals : 100);
                EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), own ? c.titan : 0);
            }
        }
    }
    // after the tutorial nothing is added
    gameAPI::StarBase* base = enter(test::hmOwn, [](test::ProfileBuilder& builder) {
        withProgress(builder);
        // Has to follow withProgress, which starts the tutorial; the other way round it would be
        // running again.
        builder.tutorial(false);
    });
    mAsserts->clear();
    EXPECT_EQ(eval("TutorialHelper:addNecessaryResources(10, 0, 0)"), "false");
    // Here the refusal is also reported: calling once the tutorial has ended breaks a condition
    // the code asserts.
    EXPECT_TRUE(mAsserts->has("tutorialIsActive"));
    EXPECT_EQ(base->getCrystals(), 100);
    EXPECT_EQ(actions(), "");
}

// All or nothing: when one amount cannot be added (no energy storage, crystals past the int range)
// none is, and nothing is sent.
TEST_F(ProgressHelpersTest, TutorialResourcesAreAddedAllOrNone) {
    // In both cases the 20 titan would fit by themselves. The first fails on 5 energy without a
    // storage, the second because 100 + 2147483647 exceeds the largest int. The titan must stay
    // out all the same.
    const struct {
        const char* call;
        int crystals;
    } cases[] = {
        {"TutorialHelper:addNecessaryResources(10, 20, 5)", 100},
        {"TutorialHelper:addNecessaryResources(2147483647, 20, 0)", 100},
    };
    for (const auto& c : cases) {
        gameAPI::StarBase* base = enter(test::hmOwn, [](test::ProfileBuilder& builder) {
            // Only titan gets a storage, so energy has nowhere to go.
            builder.crystals(100).tutorial(true);
            builder.storage(1, Building::btTitanStorage, {.capacity = 1000});
        });
        EXPECT_EQ(eval(c.call), "false") << c.call;
        EXPECT_EQ(base->getCrystals(), c.crystals) << c.call;
        // The check that matters most: adding the amounts one by one without testing them all
        // beforehand could leave the 20 titan behind after a failed call.
        EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 0) << c.call;
        EXPECT_EQ(actions(), "") << c.call;
    }
    // what fits is added
    enter(test::hmOwn, [](test::ProfileBuilder& builder) {
        builder.crystals(100).tutorial(true);
        builder.storage(1, Building::btTitanStorage, {.capacity = 1000});
    });
    // The same base without energy storage as above: an energy amount of 0 needs no room and does
    // not block the other two.
    EXPECT_EQ(eval("TutorialHelper:addNecessaryResources(10, 20, 0)"), "true");
    EXPECT_EQ(mBase->getCrystals(), 110);
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), 20);
}

// Follows one theme list through adding, refusing and reading. Indexes are handed out in the order
// of adding, and -1 stands for a refusal. The steps build on each other, so a call moved or
// inserted changes the later indexes and counts.
TEST_F(ProgressHelpersTest, ThemesInEveryMode) {
    for (test::HelperMode mode : test::kHelperModes) {
        SCOPED_TRACE(test::kHelperModeNames[mode]);
        gameAPI::StarBase* base = enter(mode, &withProgress);
        // Without a base adding fails and the count is 0; the rest needs a tutorial object, which
        // comes from the base.
        if (!base) {
            EXPECT_EQ(eval("TutorialManagerHelper:addNewTheme('intro')"), "-1");
            EXPECT_EQ(eval("TutorialManagerHelper:getNumThemes()"), "0");
            continue;
        }
        EXPECT_EQ(eval("TutorialManagerHelper:addNewTheme('intro')"), "0");
        // sent by the own base, and by the attacker's tutorial attack
        const bool sends = mode == test::hmOwn || mode == test::hmAttack;
        // A new theme starts with one completed step, not zero, both in the action and in
        // getThemeCompleteSteps below.
        EXPECT_EQ(actions(),
                  sends ? "set_tutorial_info(tutorial_name=intro,is_complete=false,complete_steps=1)" : "");
        mRecorder.clear();
        mAsserts->clear();
        // Adding a name twice reports it and returns -1; it does not return the index of the
        // existing theme, which is what getThemeIndex is for.
        EXPECT_EQ(eval("TutorialManagerHelper:addNewTheme('intro')"), "-1");
        EXPECT_TRUE(mAsserts->has("Theme already exists!"));
        // An empty name and nil are refused as well, and like the duplicate they must not send
        // anything.
        EXPECT_EQ(eval("TutorialManagerHelper:addNewTheme('')"), "-1");
        EXPECT_EQ(eval("TutorialManagerHelper:addNewTheme(nil)"), "-1");
        EXPECT_EQ(actions(), "");
        // Index 1 shows that the three refused calls left no entries behind.
        EXPECT_EQ(eval("TutorialManagerHelper:addNewTheme('next')"), "1");
        EXPECT_EQ(eval("TutorialManagerHelper:getNumThemes()"), "2");
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeIndex('next')"), "1");
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeCompleteSteps(1)"), "1");
        // The parameters are written through the game object and read back through the script, so
        // both must reach the same tutorial.
        gameAPI::Tutorial* tutorial = base->getTutorial();
        ASSERT_TRUE(tutorial->setThemeParamBool(0, "seen", true));
        ASSERT_TRUE(tutorial->setThemeParamInt(0, "count", 42));
        ASSERT_TRUE(tutorial->setThemeParamString(0, "text", "hello"));
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeParamBool(0, 'seen', false)"), "true");
        // A parameter that was never set gives the default passed by the caller.
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeParamBool(0, 'other', false)"), "false");
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeParamInt(0, 'count', 7)"), "42");
        // Parameters belong to their theme: "count" is 42 in theme 0, while theme 1 has none and
        // gives the default 7.
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeParamInt(1, 'count', 7)"), "7");
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeParamString(0, 'text', 'none')"), "hello");
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeParamString(0, nil, 'none')"), "none");
        mAsserts->clear();
        // Two themes exist, so 2 is the first invalid index: the count of steps is 0 and the index
        // is reported.
        EXPECT_EQ(eval("TutorialManagerHelper:getThemeCompleteSteps(2)"), "0");
        EXPECT_TRUE(mAsserts->has("Invalid tutorial theme index!"));
    }
}

// The event base's missions and reward track: flags by index (false past either end), the counts,
// the seen mark and the saved points, which buy the steps they cover in order.
TEST_F(ProgressHelpersTest, EventMissionAndRewardRowsOnTheEventBase) {
    namespace gm = game_logic::missions;
    // Built by hand instead of through enter(), because the test needs a profile in the own-event
    // mode.
    test::ProfileBuilder builder(pd::MODE_OWN_EVENT);
    pd::ProfileData& profile = builder.edit();
    // 5 points are at hand and 20 are saved. Neither amount tells the whole story: only together,
    // as 25, do they pay for the step that costs 20.
    profile.mutable_player_info()->set_event_points(5);
    profile.mutable_player_info()->set_remaining_event_points(20);
    // Mission 0 is new and mission 1 is not, so an index that wraps to 0 can be told from one that
    // is refused.
    for (bool fresh : {true, false}) {
        gm::EventMission* mission = profile.add_event_missions();
        mission->set_type(gm::MissionType(gameAPI::missions::dmCollectEnergy));
        mission->set_required(3);
        mission->set_is_new(fresh);
    }
    // The steps cost 10, 20 and 30. The first is already collected and must be passed over when
    // buying, and only the last is highlighted, so each flag is true at a different index.
    for (uint32_t i = 0; i < 3; ++i) {
        game_logic::rewards::EventReward* step = profile.add_event_rewards();
        step->set_points(10 * (i + 1));
        step->set_collected(i == 0);
        step->set_highlighted(i == 2);
    }
    profile.add_event_mission_notifications()->set_mission_id(1);
    // Makes the built base the current one; the accessors called next find it there, so this has
    // to come first.
    gameAPI::profile::setStarBase(make(builder.build()));
    ASSERT_TRUE(run("missions = EventMissionsHelper:getEventMissionsHelper()\n"
                    "track = EventRewardsHelper:getEventRewardsHelper()"));
    const struct {
        const char* row;
        const char* value;
    } rows[] = {
        {"missions:missionsCount()", "2"},
        {"missions:notificationsCount()", "1"},
        {"missions:isNewMission(0)", "true"},
        {"missions:isNewMission(1)", "false"},
        {"missions:isNewMission(2)", "false"},
        {"missions:isNewMission(-1)", "false"},
        {"missions:isNewMission(4294967295)", "false"},
        {"missions:isNewMission(4294967296)", "true"}, // an unsigned index: 2^32 reads 0
        {"track:isCollected(0)", "true"},
        {"track:isCollected(1)", "false"},
        {"track:isCollected(3)", "false"},
        {"track:isCollected(-1)", "false"},
        {"track:isHighlighted(2)", "true"},
        {"track:isHighlighted(0)", "false"},
        {"track:isHighlighted(3)", "false"},
        {"track:isHighlighted(-2147483648)", "false"},
    };
    // 4294967295 and the negative numbers become large unsigned positions, past the end of lists
    // this short, and read false.
    for (const auto& r : rows)
        EXPECT_EQ(eval(r.row), r.value) << r.row;
    // Indexes outside the lists are an ordinary question here: none of the rows may have raised an
    // assert.
    EXPECT_EQ(mAsserts->count(), 0u);

    mRecorder.clear();
    ASSERT_TRUE(run("missions:setMissionsSeen()"));
    EXPECT_EQ(eval("missions:isNewMission(0)"), "false");
    EXPECT_EQ(actions(), "mission_player_see");
    // 5 + 20 points buy the second step (20); the third (30) stays
    mRecorder.clear();
    EXPECT_EQ(eval("select('#', missions:useSavedPoints())"), "0");
    // The exchange goes out first, then the claim, since the points must be there before they can
    // pay. The index counts from 0, so 1 is the second step.
    EXPECT_EQ(actions(), "exchange_event_points;claim_reward_by_index(reward_index=1)");
    // Buying uses up points: 5 + 20 - 20 leaves 5, and nothing remains saved.
    EXPECT_EQ(eval("missions:getPoints() .. ' ' .. missions:getSavedPoints()"), "5 0");
    EXPECT_EQ(eval("track:isCollected(1) and not track:isCollected(2)"), "true");
    // nothing saved: the exchange is still sent, and nothing more is bought
    mRecorder.clear();
    ASSERT_TRUE(run("missions:useSavedPoints()"));
    // The 5 points left do not reach the third step's 30, so no claim follows.
    EXPECT_EQ(actions(), "exchange_event_points");
}

// getUnitType reads the one kind value that unit, resource and building items share; a module item
// has none, and a day or item outside the calendar is reported.
TEST_F(ProgressHelpersTest, DailyRewardItemKinds) {
    namespace gd = game_logic::daily_rewards;
    enter(test::hmOwn, [](test::ProfileBuilder& builder) {
        builder.unlock(gu::DAILY_REWARDS, gu::OPENED);
        pd::ProfileData& profile = builder.edit();
        // One day with three kinds of reward. Items are numbered across the kinds as one list: the
        // resource is item 0, the building item 1 and the unit item 2, which makes item 3 the
        // first one outside.
        gd::DailyReward* mixed = profile.add_daily_rewards();
        mixed->set_can_take(true);
        gd::DailyRewardResources* resource = mixed->add_resources_rewards();
        resource->set_type(game_logic::resources::ENERGY);
        resource->set_percent(10);
        mixed->add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_TITAN_MINE);
        gd::DailyRewardUnits* unit = mixed->add_units_rewards();
        unit->set_type(game_logic::units::HEAVY_ROBOT);
        // The count does not multiply items: three robots are still the single item 2, and item 3
        // is out of range.
        unit->set_count(3);
        // Day 1 holds only a module, whose kind reads 0 without a report. An item outside the
        // calendar also gives 0, so the report is what tells the two apart.
        profile.add_daily_rewards()->add_module_rewards()->set_tier(game_logic::modules::TIER_TYPE_RARE);
        profile.set_daily_reward_day(0);
        profile.set_daily_rewards_reset_time(1700000000 + 100);
    });
    ASSERT_TRUE(run("rewards = DailyRewardsHelper:getDailyRewardsHelper()"));
    const struct {
        const char* row;
        const char* value;
        bool reported;
    } cases[] = {
        {"rewards:getUnitType(0, 0) == resources.rtEnergy", "true", false},
        {"rewards:getUnitType(0, 1) == Building.btTitanMine", "true", false},
        {"rewards:getUnitType(0, 2) == units.utHeavyRobot", "true", false},
        {"rewards:getUnitType(1, 0)", "0", false},
        {"rewards:getUnitType(0, 3)", "0", true},
        {"rewards:getUnitType(1, 1)", "0", true},
        {"rewards:getUnitType(2, 0)", "0", true},
        {"rewards:getUnitType(-1, 0)", "0", true},
        {"rewards:getUnitType(0, 4294967295)", "0", true},
        // Unsigned positions: 2^32 reads 0.
        {"rewards:getUnitType(0, 4294967296) == resources.rtEnergy", "true", false},
    };
    for (const auto& c : cases) {
        // Reports are counted per row; a leftover one would make the unreported rows fail.
        mAsserts->clear();
        EXPECT_EQ(eval(c.row), c.value) << c.row;
        EXPECT_EQ(mAsserts->has("false"), c.reported) << c.row;
    }
}

// A claimed day with a building reward waits for that building; only its own type, reported by the
// script, grants the day. Other values, out-of-range ones included, change nothing.
TEST_F(ProgressHelpersTest, DailyRewardBuildingIsGrantedForItsType) {
    namespace gd = game_logic::daily_rewards;
    const struct {
        const char* call;
        // State 2 is the claimed day waiting for its building, and state 1 the day granted.
        const char* state; // of day 0 after the call
        // The day's 7 crystals come with the building and not with the claim, so 107 goes with
        // state 1 and 100 with state 2.
        int crystals;
    } cases[] = {
        {"rewards:onBuildBuilding(Building.btTitanMine)", "1", 107},
        {"rewards:onBuildBuilding(Building.btDronPod)", "2", 100},
        {"rewards:onBuildBuilding(Building.btTitanMine_am)", "2", 100},
        {"rewards:onBuildBuilding(-1)", "2", 100},
        {"rewards:onBuildBuilding(57)", "2", 100},
        {"rewards:onBuildBuilding(2147483648)", "2", 100},
        {"rewards:onBuildBuilding(nil)", "2", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Built anew for each case, because the matching building grants the day for good and the
        // others need one that still waits.
        gameAPI::StarBase* base = enter(test::hmOwn, [](test::ProfileBuilder& builder) {
            builder.crystals(100).unlock(gu::DAILY_REWARDS, gu::OPENED);
            pd::ProfileData& profile = builder.edit();
            gd::DailyReward* day = profile.add_daily_rewards();
            day->set_can_take(true);
            day->set_crystals(7);
            // Must name the same building as Building.btTitanMine in the script. The near variant
            // btTitanMine_am is a different type and leaves the day waiting.
            day->add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_TITAN_MINE);
            profile.set_daily_reward_day(0);
            profile.set_daily_rewards_reset_time(1700000000 + 100);
        });
        ASSERT_TRUE(run("rewards = DailyRewardsHelper:getDailyRewardsHelper()\nrewards:claimReward(0)"));
        // Makes sure that the day is waiting before the call; otherwise the unmatched cases could
        // pass without testing anything.
        EXPECT_EQ(eval("rewards:getDayState(0)"), "2");
        EXPECT_EQ(eval(std::string("select('#', ") + c.call + ")"), "0");
        EXPECT_EQ(eval("rewards:getDayState(0)"), c.state);
        EXPECT_EQ(base->getCrystals(), c.crystals);
    }
}

// The finished-event window: the flag is the script's, kept here; seeing the window tells the
// server at once on the own base only.
TEST_F(ProgressHelpersTest, FinishedEventWindowInEveryMode) {
    for (test::HelperMode mode : test::kHelperModes) {
        // The event accessor gives nil there, and calling a method on it would be a script error.
        if (mode == test::hmNoBase) continue;
        SCOPED_TRACE(test::kHelperModeNames[mode]);
        enter(mode, &withEvents);
        ASSERT_TRUE(run("event = PeriodicalEventHelper:getPeriodicalEvent()"));
        mRecorder.clear();
        // The own event starts with the flag set and the other bases start without it. Going true,
        // false, true makes the flag change in both directions on each of them.
        for (const char* flag : {"true", "false", "true"}) {
            EXPECT_EQ(eval(std::string("select('#', event:setNeedShowEventFinished(") + flag + "))"), "0");
            EXPECT_EQ(eval("event:isNeedShowEventFinished()"), flag);
        }
        // Covers the three calls above: setting the flag is local and sends nothing, even on the
        // own base.
        EXPECT_EQ(actions(), "");
        EXPECT_EQ(eval("select('#', event:onShowFinishWindow())"), "0");
        EXPECT_EQ(actions(), mode == test::hmOwn ? "show_finish_window_see" : "");
    }
}

} // namespace progress_helpers_test
