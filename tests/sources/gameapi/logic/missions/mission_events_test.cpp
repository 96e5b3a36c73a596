// Daily missions hear the war games and the duels of the own base: the real modules answered by
// the game-server stand-in report a final place, a finished duel and a claimed duel reward, and
// claim their rewards on the base.
#include "proto/missions.pb.h"
#include "proto/pvp_duel_tournament.pb.h"
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/wargames/war_games.h"
#include "tests/sources/gameapi/logic/duel/duel_records.h"
#include "tests/sources/gameapi/logic/missions/mission_slots.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"

#include <string>
#include <vector>

namespace mission_events_test {

using gameAPI::DuelInfo;
using gameAPI::Missions;
using gameAPI::WarGames;
using test::GameAnswer;
using test::GameRequest;
using test::ProfileBuilder;
using test::mission_slots::active;
namespace pd = game_logic::profile_data;
namespace gm = game_logic::missions;
namespace ms = gameAPI::missions;
namespace pv = game_logic::pvp_duel;
namespace dt = game_logic::pvp_duel_tournament;

const std::string kTournament = "/proto_gs_api/pvp_duel_tournament/state";
const std::string kDuelState = "/proto_gs_api/pvp_duel/state";

// A finished war games table of the players in order; the player is "me". A reward record of
// 12 crystals with the id when rewardId >= 0.
std::string finishedTable(const std::vector<std::string>& rows, int rewardId = -1) {
    dt::TournamentPlayerStateInfo state;
    // -1 stands for no reward, so id 0 remains usable as a real one.
    if (rewardId >= 0) {
        game_logic::rewards::PlayerReward* reward = state.mutable_player_reward();
        reward->set_id(uint32_t(rewardId));
        game_logic::rewards::RewardItem* item = reward->add_items();
        item->set_visualization_type(game_logic::rewards::NO_CHEST);
        item->set_item_type(game_logic::rewards::CRYSTALS);
        item->set_count(12);
    }
    state.set_status(dt::TOURNAMENT_FINISHED);
    // The place is found by matching this id with the rows, whose order is the ranking: {"a", "b",
    // "me"} puts the player third, and a table without "me" gives no place.
    state.set_player_id("me");
    state.set_player_name("Me");
    for (const std::string& id : rows) {
        dt::TournamentPlayerScoreboardInfo* row = state.add_scoreboard();
        row->set_player_id(id);
        row->set_player_name("name " + id);
    }
    return state.SerializeAsString();
}

class MissionEventsTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        // The hooks belong to the classes, not to a base, so they would last from one test to the
        // next. Empty ones are set before the base is made.
        WarGames::setHooks({});
        DuelInfo::setHooks({});
        setClock(1700000000);
        // Place 3 or better twice; two duels; one duel won.
        ProfileBuilder builder(pd::MODE_OWN);
        // Starting from 100 crystals shows that rewards are added to the balance: 112 after the
        // war games reward of 12, 109 after the duel reward of 9.
        builder.unlock(game_logic::unlocks::MISSIONS, game_logic::unlocks::OPENED).crystals(100);
        builder.edit().set_duel_status(pv::DUEL_STATUS_NONE);
        *builder.edit().add_mission_levels() = active(1, ms::dmWarGamesPositionUpperOrEqual, 2, 3);
        *builder.edit().add_mission_levels() = active(2, ms::dmDuelParticipate, 2);
        *builder.edit().add_mission_levels() = active(3, ms::dmDuelVictory, 1);
        make(builder.build());
        mBase->stop(); // the count-down runs only by the test's steps
        gameAPI::profile::setStarBase(mBase.get());
        // Attached after the base is loaded, so calls() starts without anything raised by loading.
        attachRecordingHandler();
        missions = mBase->getMissions();
        ASSERT_TRUE(missions->isValid());
    }
    void TearDown() override {
        // The global pointer is raw and does not keep the base alive, so it is cleared before the
        // parent fixture tears down.
        gameAPI::profile::setStarBase(nullptr);
        ServerActionsFixture::TearDown();
    }
    void serve(const std::string& path, const std::string& body) {
        // The body is captured by value because the handler answers after serve() has returned.
        // Serving a path again replaces its earlier answer.
        server().setHandler(path, [body](const GameRequest&) { return GameAnswer::served(body); });
    }
    Missions* missions = nullptr;
};

TEST_F(MissionEventsTest, TheFinalPlaceOfTheWarGamesCountsUpToTheTarget) {
    WarGames* games = mBase->getWarGames();
    // The answers arrive one after another on the same base, so the counter runs on: place 3 meets
    // the target of 3 and gives 1, place 4 and a missing row add nothing, and place 1 gives 2 of 2
    // and completes the mission.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        int counter;
        std::string calls;
    } answers[] = {
        {"third", {"a", "b", "me"}, 1, "onMissionStateChanged 1"},
        {"fourth", {"a", "b", "c", "me"}, 1, ""},
        {"not in the table", {"a"}, 1, ""},
        {"first", {"me", "a"}, 2, "onMissionComplete 1;onMissionStateChanged 1"},
    };
    size_t count = 0;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        serve(kTournament, finishedTable(answer.rows));
        games->requestCurrentState();
        // The expected number of answers is a running total for the path, so it grows with each
        // round.
        ASSERT_TRUE(pumpAnswered(kTournament, ++count));
        EXPECT_EQ(games->getStatus(), WarGames::wgsFinished);
        EXPECT_EQ(missions->getMissionCounter(0), answer.counter);
        // Reading the calls also empties them, which is why the second answer can expect none. The
        // number in a call is the mission's level, 1, not its index, 0.
        EXPECT_EQ(calls(), answer.calls);
    }
    EXPECT_EQ(missions->getMissionState(0), ms::msComplete);
    EXPECT_EQ(missions->getMissionCounter(1), 0); // the duel missions heard nothing
    EXPECT_EQ(answered(Missions::kUpdatePath), 0u);
}

TEST_F(MissionEventsTest, TheWarGamesRewardIsClaimedOnTheBaseOnce) {
    WarGames* games = mBase->getWarGames();
    serve(kTournament, finishedTable({"me"}, 31));
    games->requestCurrentState();
    ASSERT_TRUE(pumpAnswered(kTournament, 1));
    // The first place in this table has already counted for a mission. Reading the calls here
    // drops that, leaving only those of the claim.
    calls();
    games->requestClaimReward();
    // The repeated claim must neither pay nor send again: the balance is 100 + 12 and one action
    // goes out.
    games->requestClaimReward();
    EXPECT_EQ(mBase->getCrystals(), 112);
    EXPECT_EQ(calls(), "onCrystalsChange 12 compensation");
    EXPECT_EQ(sendAndReceive(), std::vector<std::string>{"claim_reward(reward_id=31)"});
}

TEST_F(MissionEventsTest, AFinishedDuelAsksForTheMissionsAndItsClaimedRewardCounts) {
    DuelInfo* duels = mBase->getPlayerInfo()->getDuelInfo();
    // The server's missions after the duel: one victory of two counted, the participation not yet.
    gm::Missions after;
    *after.add_levels() = active(2, ms::dmDuelParticipate, 2);
    *after.add_levels() = active(3, ms::dmDuelVictory, 2);
    // Index 1 is the victory mission, the second one added above.
    after.mutable_levels(1)->mutable_mission()->set_counter(1);
    serve(Missions::kUpdatePath, after.SerializeAsString());

    pv::DuelStateInfo finished =
        test::duel_records::duel(pv::DUEL_STATUS_FINISHED, {{"player", true}, {"rival"}});
    test::duel_records::addReward(finished, 77, {{game_logic::rewards::CRYSTALS, 9}});
    serve(kDuelState, finished.SerializeAsString());
    duels->requestCurrentDuelState();
    ASSERT_TRUE(pumpAnswered(kDuelState, 1));
    EXPECT_TRUE(missions->isRequesting()); // the victory is the server's to count
    ASSERT_TRUE(pumpUntil([this] { return !missions->isRequesting(); }));
    EXPECT_EQ(answered(Missions::kUpdatePath), 1u);
    // The answer holds two missions, so the three loaded in SetUp are gone and the indexes have
    // shifted: 0 is now the participation and 1 the victory.
    ASSERT_EQ(missions->missionsCount(), 2);
    EXPECT_EQ(missions->getMissionCounter(1), 1);
    EXPECT_EQ(missions->getMissionCounter(0), 0);
    calls();

    // The claim pays the reward, then asks again and counts the participation.
    duels->requestClaimReward();
    EXPECT_EQ(mBase->getCrystals(), 109);
    EXPECT_EQ(missions->getMissionCounter(0), 1);
    EXPECT_EQ(missions->getMissionState(0), ms::msActive);
    EXPECT_TRUE(missions->isRequesting());
    EXPECT_EQ(calls(), "onCrystalsChange 9 compensation;onMissionStateChanged 2");
    ASSERT_TRUE(pumpUntil([this] { return !missions->isRequesting(); }));
    EXPECT_EQ(answered(Missions::kUpdatePath), 2u);
    EXPECT_EQ(received(), std::vector<std::string>{"claim_reward(reward_id=77)"});
    // Claimed once: a second claim pays nothing.
    duels->requestClaimReward();
    EXPECT_EQ(mBase->getCrystals(), 109);
    ASSERT_TRUE(pumpUntil([this] { return !missions->isRequesting(); }));
}

} // namespace mission_events_test
