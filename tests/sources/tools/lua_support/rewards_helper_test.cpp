// PlayerRewardsHelper in every star-base mode: the rewards of the own base's lists by list type,
// id and item index, the values for what is not found, and claims with the action they send.
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "tests/sources/tools/lua_support/helper_modes_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace rewards_helper_test {

using test::always;
using test::HelperRow;
using test::onAnyBase;
using test::ownOnly;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gr = game_logic::rewards;
namespace pr = profile_records;

// Reward 7 with an item of each kind read here and every event record; two rewards with id 9.
gr::PlayerReward fullReward() {
    // The type is CHIPS_REMOVE, yet the rows below read the season, league, tournament, war and
    // compensation records from this same reward. The getters therefore answer from whichever
    // record is present and do not look at the reward's type.
    gr::PlayerReward reward = pr::playerReward(7, gr::CHIPS_REMOVE);
    *reward.add_items() = pr::moduleItem(game_logic::modules::TIER_TYPE_RARE);
    // Item order matters: scripts address items by index from 0, so this is item 1 after the
    // module at 0. Adding an item in between shifts every index used in both the row table and the
    // track test.
    gr::RewardItem* cards = reward.add_items();
    *cards = pr::rewardItem(gr::HERO_CARDS, 5);
    // Scripts read KILLER as 1. An item without a hero card, or an unknown index, reads as 3
    // instead.
    cards->mutable_hero_card()->set_hero_type(game_logic::heroes::HERO_TYPE_KILLER);
    gr::RewardItem* artifact = reward.add_items();
    *artifact = pr::rewardItem(gr::ARTIFACT, 1);
    // Expected back as 3 from getItemRewardVisualizationType, while the module at index 0 reads 1
    // and an unknown index reads 0.
    artifact->set_visualization_type(gr::BRONZE_CHEST);
    // Read back as 2; 22 is the answer for an item that is no artifact and for an index out of
    // range.
    artifact->set_artifact_type(game_logic::modules::ARTIFACT_TYPE_DESTRUCTION);
    artifact->set_artifact_level(3); // counted from 0 on the wire: level 4
    gr::RewardItem* boost = reward.add_items();
    *boost = pr::rewardItem(gr::MINI_BOOST, 1);
    // The value a script sees is one lower than the wire value: 3 here is expected as 2. Its
    // target reads as 0, which differs from the -1 given for an item that has no mini boost.
    boost->set_mini_boost_type(game_logic::mini_boosts::MiniBoostType(3)); // grab titan
    gr::RewardItem* drones = reward.add_items();
    *drones = pr::rewardItem(gr::DRONES, 2);
    // The duration travels as text and scripts get it in seconds, so "1h" must come back as 3600.
    drones->set_drones_duration("1h");
    gr::RewardItem* clone = reward.add_items();
    *clone = pr::rewardItem(gr::HERO_CLONE, 1);
    // HEALER reads as 2, so this differs from the card's hero, and a getter that took the wrong
    // item's hero would show up.
    clone->set_hero_clone_type(game_logic::heroes::HERO_TYPE_HEALER);
    *reward.mutable_chips_remove_event_info()->add_chips() =
        pr::chip(game_logic::modules::TIER_TYPE_SIMPLE, 3);
    // Each event record below gets values that differ from each other within the record, so a
    // getter wired to the neighbouring field gives a wrong answer instead of passing by luck.
    auto* season = reward.mutable_ratings_season_event_info();
    season->set_medals(4);
    // Scripts read the grade as a rank number, and CORPORAL is expected as 2.
    season->set_grade(game_logic::ratings::GRADE_CORPORAL);
    season->set_season_year(2026);
    season->set_season_month(11);
    auto* league = reward.mutable_league_tournament_event_info();
    league->set_reward_group(2);
    league->set_place(1);
    league->set_league(3);
    league->set_group_id("lg");
    auto* tournament = reward.mutable_tournament_reward_event_info();
    tournament->set_reward_group(4);
    tournament->set_place(6);
    tournament->set_win_criteria(game_logic::tournaments::WIN_CRITERIA_2);
    // Negative on purpose of the check: the value has to reach the script as -8, which an unsigned
    // conversion on the way would turn into a huge number.
    tournament->set_win_criteria_value(-8);
    tournament->set_for_top_player(true);
    tournament->set_group_id("tg");
    tournament->set_tournament_id(12);
    // Player place 2 and corporation place 5 sit in one record and are read by two getters with
    // similar names, so they must stay different.
    reward.mutable_corporation_war_event_info()->set_player_place(2);
    reward.mutable_corporation_war_event_info()->set_corporation_place(5);
    auto* war = reward.mutable_war_event_info();
    // Another signed value. It also has to differ from 0, which is what a script gets when the
    // reward is not found.
    war->set_reward_group(-1);
    war->set_place(9);
    war->set_war_id(77);
    war->set_corporation_id("corp");
    reward.mutable_compensation_event_info()->set_title("sorry");
    reward.mutable_compensation_event_info()->set_description("late");
    // Any value other than 0 works here, because 0 is the answer for a reward that was not found.
    reward.set_add_timestamp(1234);
    return reward;
}

// One count sets both the medals and the crystals. The medals tell apart two rewards that share an
// id, and the crystals show in the balance which of them was claimed: medals(9, 2) reads as 2
// medals and pays 2 crystals.
gr::PlayerReward medals(uint32_t id, uint32_t count) {
    gr::PlayerReward reward = pr::playerReward(id, gr::RATINGS_SEASON);
    reward.mutable_ratings_season_event_info()->set_medals(count);
    *reward.add_items() = pr::rewardItem(gr::CRYSTALS, count);
    return reward;
}

// Every base gets the rewards in its profile; only the own base loads them.
void withRewards(test::ProfileBuilder& builder) {
    // The starting balance behind the claim test's sums: 100 in the modes that cannot claim, then
    // 101 and 105 on the own base.
    builder.crystals(100);
    *builder.edit().add_player_rewards() = fullReward();
    *builder.edit().add_player_rewards() = medals(9, 1);
    *builder.edit().add_player_rewards() = medals(9, 2);
}

// Adds nothing of its own. The recorder, the base, the last script error and the mode switching
// used below are inherited from HelperModesFixture.
class RewardsHelperTest : public test::HelperModesFixture {};

// A row is a Lua expression with its expected text. ownOnly gives the own base's answer and then
// the one for the other modes, onAnyBase gives the answer with a base and then without one, and
// always gives one answer for all modes. Ids and indexes are tried just outside the range too:
// with three rewards loaded, index 2 gives id 9 while 3 and -1 give -1. Where rows pass 1 for the
// list they mean the same list as PlayerRewards.NEW.
TEST_F(RewardsHelperTest, ReadsTheOwnBasesRewardsAndAnswersNotFoundElsewhere) {
    // clang-format off
    const HelperRow rows[] = {
        ownOnly("PlayerRewardsHelper:getCount(PlayerRewards.NEW)", "3", "0"),
        always("PlayerRewardsHelper:getCount(PlayerRewards.EVENTS)", "0"),
        always("PlayerRewardsHelper:getCount(PlayerRewards.RewardsListType_END)", "0"),
        always("PlayerRewardsHelper:getCount(0)", "0"),
        onAnyBase("PlayerRewardsHelper:isPlayerSee()", "true", "false"),
        onAnyBase("PlayerRewardsHelper:loadEventsRewardsList(2)", "true", "false"),
        ownOnly("PlayerRewardsHelper:getRewardId(PlayerRewards.NEW, 0)", "7", "-1"),
        ownOnly("PlayerRewardsHelper:getRewardId(PlayerRewards.NEW, 2)", "9", "-1"),
        always("PlayerRewardsHelper:getRewardId(PlayerRewards.NEW, 3)", "-1"),
        always("PlayerRewardsHelper:getRewardId(PlayerRewards.NEW, -1)", "-1"),
        always("PlayerRewardsHelper:getRewardId(3, 0)", "-1"),
        ownOnly("PlayerRewardsHelper:getRewardType(1, 7)", "5", "16"),
        always("PlayerRewardsHelper:getRewardType(1, 8)", "16"),
        always("PlayerRewardsHelper:getRewardType(2, 7)", "16"),
        ownOnly("PlayerRewardsHelper:getRewardClaimed(1, 7)", "false", "true"),
        always("PlayerRewardsHelper:getRewardClaimed(1, 8)", "true"),
        ownOnly("PlayerRewardsHelper:getAddTimestamp(1, 7)", "1234", "0"),
        ownOnly("PlayerRewardsHelper:getCompensationTitle(1, 7)", "sorry", ""),
        ownOnly("PlayerRewardsHelper:getCompensationDescription(1, 7)", "late", ""),
        ownOnly("PlayerRewardsHelper:getSeasonMedals(1, 7)", "4", "0"),
        ownOnly("PlayerRewardsHelper:getSeasonRank(1, 7)", "2", "0"),
        ownOnly("PlayerRewardsHelper:getSeasonYear(1, 7)", "2026", "0"),
        ownOnly("PlayerRewardsHelper:getSeasonMonth(1, 7)", "11", "0"),
        ownOnly("PlayerRewardsHelper:getLeagueRewardGroup(1, 7)", "2", "0"),
        ownOnly("PlayerRewardsHelper:getLeaguePlace(1, 7)", "1", "0"),
        ownOnly("PlayerRewardsHelper:getLeagueLeague(1, 7)", "3", "0"),
        ownOnly("PlayerRewardsHelper:getLeagueGroupId(1, 7)", "lg", ""),
        ownOnly("PlayerRewardsHelper:getTournamentRewardGroup(1, 7)", "4", "0"),
        ownOnly("PlayerRewardsHelper:getTournamentPlace(1, 7)", "6", "0"),
        ownOnly("PlayerRewardsHelper:getTournamentWinCriteria(1, 7)", "2", "0"),
        ownOnly("PlayerRewardsHelper:getTournamentCriteriaValue(1, 7)", "-8", "0"),
        ownOnly("PlayerRewardsHelper:getTournamentForTopPlayer(1, 7)", "true", "false"),
        ownOnly("PlayerRewardsHelper:getTournamentGroupId(1, 7)", "tg", ""),
        ownOnly("PlayerRewardsHelper:getTournamentId(1, 7)", "12", "0"),
        ownOnly("PlayerRewardsHelper:getWarPlayerPlace(1, 7)", "2", "0"),
        ownOnly("PlayerRewardsHelper:getWarCorporationPlace(1, 7)", "5", "0"),
        ownOnly("PlayerRewardsHelper:getOldWarRewardGroup(1, 7)", "-1", "0"),
        ownOnly("PlayerRewardsHelper:getOldWarPlace(1, 7)", "9", "0"),
        ownOnly("PlayerRewardsHelper:getOldWarWarId(1, 7)", "77", "0"),
        ownOnly("PlayerRewardsHelper:getOldWarCorporationId(1, 7)", "corp", ""),
        ownOnly("PlayerRewardsHelper:getItemsCount(1, 7)", "6", "0"),
        // two rewards with one id: the first answers
        ownOnly("PlayerRewardsHelper:getSeasonMedals(1, 9)", "1", "0"),
        // chips by tier 0 to 2
        ownOnly("PlayerRewardsHelper:getChipsCount(1, 7, 0)", "3", "0"),
        always("PlayerRewardsHelper:getChipsCount(1, 7, 1)", "0"),
        always("PlayerRewardsHelper:getChipsCount(1, 7, 3)", "0"),
        always("PlayerRewardsHelper:getChipsCount(1, 7, -1)", "0"),
        ownOnly("PlayerRewardsHelper:getChipsModulesCount(1, 7, 1)", "1", "0"),
        always("PlayerRewardsHelper:getChipsModulesCount(1, 7, 3)", "0"),
        always("PlayerRewardsHelper:getChipsModulesCount(1, 8, 1)", "0"),
        // items: index 0 module, 1 hero cards, 2 artifact, 3 mini boost, 4 drones, 5 clone
        ownOnly("PlayerRewardsHelper:getItemType(1, 7, 0)", "6", "13"),
        ownOnly("PlayerRewardsHelper:getItemType(1, 7, 5)", "12", "13"),
        always("PlayerRewardsHelper:getItemType(1, 7, 6)", "13"),
        always("PlayerRewardsHelper:getItemType(1, 7, -1)", "13"),
        always("PlayerRewardsHelper:getItemType(1, 8, 0)", "13"),
        ownOnly("PlayerRewardsHelper:getItemRewardVisualizationType(1, 7, 0)", "1", "0"),
        ownOnly("PlayerRewardsHelper:getItemRewardVisualizationType(1, 7, 2)", "3", "0"),
        always("PlayerRewardsHelper:getItemRewardVisualizationType(1, 7, 6)", "0"),
        ownOnly("PlayerRewardsHelper:getItemPrizeCount(1, 7, 1)", "5", "0"),
        always("PlayerRewardsHelper:getItemPrizeCount(1, 7, 6)", "0"),
        ownOnly("getmetatable(PlayerRewardsHelper:getItemModule(1, 7, 0)) == Module", "true", "false"),
        always("PlayerRewardsHelper:getItemModule(1, 7, 1)", "nil"),
        always("PlayerRewardsHelper:getItemModule(1, 7, 6)", "nil"),
        always("PlayerRewardsHelper:getItemModule(1, 8, 0)", "nil"),
        ownOnly("PlayerRewardsHelper:getItemArtifact(1, 7, 2)", "2", "22"),
        always("PlayerRewardsHelper:getItemArtifact(1, 7, 0)", "22"),
        always("PlayerRewardsHelper:getItemArtifact(1, 7, 6)", "22"),
        ownOnly("PlayerRewardsHelper:getItemArtifactLevel(1, 7, 2)", "4", "0"),
        always("PlayerRewardsHelper:getItemArtifactLevel(1, 7, 6)", "0"),
        ownOnly("PlayerRewardsHelper:getItemDronesDuration(1, 7, 4)", "3600", "0"),
        always("PlayerRewardsHelper:getItemDronesDuration(1, 7, 6)", "0"),
        ownOnly("PlayerRewardsHelper:getItemHeroCardType(1, 7, 1)", "1", "3"),
        always("PlayerRewardsHelper:getItemHeroCardType(1, 7, 0)", "3"),
        always("PlayerRewardsHelper:getItemHeroCardType(1, 7, 6)", "3"),
        ownOnly("PlayerRewardsHelper:getItemHeroCloneType(1, 7, 5)", "2", "3"),
        always("PlayerRewardsHelper:getItemHeroCloneType(1, 7, 6)", "3"),
        ownOnly("PlayerRewardsHelper:getItemMiniBoostType(1, 7, 3)", "2", "7"),
        always("PlayerRewardsHelper:getItemMiniBoostType(1, 7, 0)", "7"),
        always("PlayerRewardsHelper:getItemMiniBoostType(1, 7, 6)", "7"),
        ownOnly("PlayerRewardsHelper:getItemMiniBoostTarget(1, 7, 3)", "0", "0"),
        // a known reward without the item: -1; an unknown reward: 0
        ownOnly("PlayerRewardsHelper:getItemMiniBoostTarget(1, 7, 0)", "-1", "0"),
        ownOnly("PlayerRewardsHelper:getItemMiniBoostTarget(1, 7, 6)", "-1", "0"),
        always("PlayerRewardsHelper:getItemMiniBoostTarget(1, 8, 0)", "0"),
    };
    // clang-format on
    EXPECT_EQ(checkEveryMode(rows, &withRewards, true), "");
}

TEST_F(RewardsHelperTest, ClaimingSendsOneActionAndANewRewardLeavesItsList) {
    // Declared outside the loop, so it gathers messages across modes. It has to be cleared before
    // a step that looks for a message of its own.
    test::LogCapture log;
    for (test::HelperMode mode : test::kHelperModes) {
        SCOPED_TRACE(test::kHelperModeNames[mode]);
        // Entering a mode sets up the profile again, so claims made in one mode do not reduce the
        // rewards or change the crystals of the next. The result is null in the mode without a
        // base.
        gameAPI::StarBase* base = enter(mode, &withRewards);
        // The script has to run without an error in every mode, including those where there is no
        // reward to claim and no base at all.
        ASSERT_TRUE(run("PlayerRewardsHelper:applyReward(PlayerRewards.NEW, 7)"));
        if (mode != test::hmOwn) {
            // nothing to claim: no action, no crystals
            EXPECT_EQ(actions(), "");
            // The balance can be checked only where a base exists; the mode without one ends at
            // the action check.
            if (base) {
                EXPECT_EQ(base->getCrystals(), 100);
            }
            // Everything after this point uses base without a null check and relies on the three
            // loaded rewards, so only the own mode may go on.
            continue;
        }
        EXPECT_EQ(actions(), "claim_reward(reward_id=7)");
        // Three rewards were loaded and reward 7 has left the list, which leaves the two with id
        // 9.
        EXPECT_EQ(eval("PlayerRewardsHelper:getCount(PlayerRewards.NEW)"), "2");
        // True here is the answer for a reward that is not in the list, the same one the row table
        // expects for unknown id 8. It does not come from a flag on reward 7, which is gone.
        EXPECT_EQ(eval("PlayerRewardsHelper:getRewardClaimed(PlayerRewards.NEW, 7)"), "true");
        // the first of two rewards with one id is claimed and removed; the second stays unclaimed
        mRecorder.clear();
        // Both remaining rewards carry id 9, so this shows which one the lookup takes and that a
        // single claim does not consume both.
        ASSERT_TRUE(run("PlayerRewardsHelper:applyReward(PlayerRewards.NEW, 9)"));
        EXPECT_EQ(actions(), "claim_reward(reward_id=9)");
        // 100 at the start, nothing from reward 7, which holds no crystals, and 1 from medals(9,
        // 1). Had the second reward been taken, the balance would be 102.
        EXPECT_EQ(base->getCrystals(), 101);
        EXPECT_EQ(eval("PlayerRewardsHelper:getCount(PlayerRewards.NEW)"), "1");
        // Before the claim the same id answered 1, from the first reward. Now the second one is
        // found and its 2 medals are read.
        EXPECT_EQ(eval("PlayerRewardsHelper:getSeasonMedals(PlayerRewards.NEW, 9)"), "2");
        // False can come only from a reward that is still in the list, since a missing one reads
        // as claimed.
        EXPECT_EQ(eval("PlayerRewardsHelper:getRewardClaimed(PlayerRewards.NEW, 9)"), "false");
        // an EVENTS reward stays in its list, claimed once
        gr::PlayerRewards reply;
        *reply.add_rewards() = medals(20, 4);
        // Puts reward 20 into the EVENTS list, which was empty until now. The NEW list still holds
        // the second reward 9, so the later checks can tell the two lists apart.
        base->getPlayerRewards()->mergeEventsRewards(reply);
        // The unclaimed rewards in NEW do not count here: the row table expects true on the own
        // base while three of them are waiting.
        EXPECT_EQ(eval("PlayerRewardsHelper:isPlayerSee()"), "false"); // an event reward to claim
        // The recorder and the log are emptied together, so the action and the message checked
        // next can come only from the two claims that follow.
        mRecorder.clear();
        log.clear();
        // Both claims run in one script. The second must be refused quietly, with a log message
        // and no Lua error, or run would fail.
        ASSERT_TRUE(run("PlayerRewardsHelper:applyReward(PlayerRewards.EVENTS, 20)\n"
                        "PlayerRewardsHelper:applyReward(PlayerRewards.EVENTS, 20)"));
        EXPECT_EQ(actions(), "claim_reward(reward_id=20)");
        // 101 plus the 4 crystals of medals(20, 4). If the repeated claim paid again, the balance
        // would be 109.
        EXPECT_EQ(base->getCrystals(), 105);
        EXPECT_TRUE(log.contains("applyReward(index = 20) ERROR already claimed."));
        EXPECT_EQ(eval("PlayerRewardsHelper:getCount(PlayerRewards.EVENTS)"), "1");
        // Unlike reward 7 above, this one is still in its list, as the count of 1 shows, so true
        // is the reward's own claimed state.
        EXPECT_EQ(eval("PlayerRewardsHelper:getRewardClaimed(PlayerRewards.EVENTS, 20)"), "true");
        EXPECT_EQ(eval("PlayerRewardsHelper:isPlayerSee()"), "true");
        // unknown ids and list types change nothing
        mRecorder.clear();
        // Id 8 belongs to no reward. List type 3 is no list, but id 9 does exist in NEW, so a
        // claim that fell back to the NEW list would send an action and drop the count to 0.
        ASSERT_TRUE(run("PlayerRewardsHelper:applyReward(PlayerRewards.NEW, 8)\n"
                        "PlayerRewardsHelper:applyReward(3, 9)"));
        EXPECT_EQ(actions(), "");
        EXPECT_EQ(eval("PlayerRewardsHelper:getCount(PlayerRewards.NEW)"), "1");
    }
}

// An event's reward track: each step's item as a PlayerRewardItem, the track's own. A script's
// value of an item reads as gone once the track is loaded again or the base is gone.
TEST_F(RewardsHelperTest, EventTrackItemsAndTheirStaleValues) {
    // This test builds one own base by itself instead of going through the modes, because it must
    // reload the track and destroy the base at chosen moments.
    ProfileBuilder builder(pd::MODE_OWN_EVENT);
    builder.crystals(0);
    // Kept in a named variable because items() refers into the reward. Looping straight over
    // fullReward().items() would, before C++23, read a temporary that is already destroyed.
    const gr::PlayerReward items = fullReward(); // module, cards, artifact, boost, drones, clone
    for (const gr::RewardItem& item : items.items()) {
        // One step for each item, in the same order, so the track's index equals the item's index:
        // 0 is the module and 5 is the clone.
        gr::EventReward* step = builder.edit().add_event_rewards();
        *step->mutable_reward_item() = item;
        step->set_points(10);
    }
    // Kept for the whole test, since the track is loaded from the same profile a second time
    // further down.
    const pd::ProfileData profile = builder.build();
    make(profile);
    // The base is registered by hand here, so the test must also take it out by hand before
    // destroying it.
    gameAPI::profile::setStarBase(mBase.get());
    // track is a global Lua variable, so it stays available to the later run and eval calls; a
    // local would end with this script.
    ASSERT_TRUE(run("track = EventRewardsHelper:getEventRewardsHelper()")) << mLastError;
    // The wrong kind of item is asked too: item 1 gives nil for a module and 3 for a clone's hero,
    // item 0 gives 22 for an artifact and 7 for a mini boost. Indexes 6 and -1 lie just outside
    // the six steps and give nil.
    const struct {
        const char* expression;
        const char* answer;
    } rows[] = {
        {"track:getRewardItem(0):getRewardItemType()", "6"},
        {"getmetatable(track:getRewardItem(0):getModule()) == Module", "true"},
        {"track:getRewardItem(0):getIsModuleRandom()", "false"},
        {"track:getRewardItem(1):getRewardItemType() == PlayerRewardItem.HERO_CARDS", "true"},
        {"track:getRewardItem(1):getCount()", "5"},
        {"track:getRewardItem(1):getHeroCardType()", "1"},
        {"track:getRewardItem(1):isRandomHeroCard()", "false"},
        {"track:getRewardItem(1):getModule()", "nil"},
        {"track:getRewardItem(2):getArtifactType()", "2"},
        {"track:getRewardItem(2):getArtifactLevel()", "4"},
        {"track:getRewardItem(3):getMiniBoostType()", "2"},
        {"track:getRewardItem(3):getMiniBoostTarget()", "0"},
        {"track:getRewardItem(4):getDronesDuration()", "3600"},
        {"track:getRewardItem(5):getHeroCloneType()", "2"},
        {"track:getRewardItem(1):getHeroCloneType()", "3"},
        {"track:getRewardItem(0):getArtifactType()", "22"},
        {"track:getRewardItem(0):getMiniBoostType()", "7"},
        {"track:getRewardItem(6)", "nil"},
        {"track:getRewardItem(-1)", "nil"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(eval(row.expression), row.answer) << row.expression << " " << mLastError;

    // Started only after the rows have run, so the message looked for below cannot come from one
    // of them.
    test::LogCapture log;
    ASSERT_TRUE(run("item = track:getRewardItem(1)")) << mLastError;
    // The same data is loaded again, so the values would not differ; what makes the script's item
    // stale is the reload itself.
    ASSERT_TRUE(mBase->getEventRewards()->load(&profile));
    // The extra parentheses matter: in Lua they cut a call's results to exactly one value, so a
    // call that returns nothing reads as nil.
    EXPECT_EQ(eval("(item:getCount())"), "nil");
    EXPECT_TRUE(log.contains("luaL_PlayerRewardItem method called without a live object")) << log.text();
    // The track object outlives the reload, and an item fetched through it afterwards works again.
    EXPECT_EQ(eval("track:getRewardItem(1):getCount()"), "5");

    // The earlier item is stale already, so a live one is fetched to test the second way of losing
    // it.
    ASSERT_TRUE(run("item = track:getRewardItem(1)")) << mLastError;
    // Unregistered before it is destroyed, so that the registered pointer does not refer to a
    // deleted base in between.
    gameAPI::profile::setStarBase(nullptr);
    mBase.reset();
    // The script still holds the item although its base is gone, and the call must end in nil
    // instead of reaching into freed memory.
    EXPECT_EQ(eval("(item:getCount())"), "nil");
}

} // namespace rewards_helper_test
