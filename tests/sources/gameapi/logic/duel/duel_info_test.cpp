// Duels of the own base's player: search, state, history, clear and claim against recorded
// requests and their answers, the counters, the search price, finished duels and the limits.
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/player_info.pb.h"
#include "proto/pvp_duel.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/attack/attack_modules.h"
#include "sources/gameapi/logic/duel/duel_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "tests/sources/gameapi/logic/duel/duel_records.h"
#include "tests/sources/gameapi/logic/playerrewards/kept_reward_cases.h"
#include "tests/support/star_base_support.h"

namespace duel_info_test {

using gameAPI::DuelInfo;
using gameAPI::DuelState;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace pv = game_logic::pvp_duel;
using Asserts = std::vector<std::string>;

std::vector<std::string>& gHookCalls = test::duel_records::hookCalls;

using PlayerDesc = test::duel_records::Player;
using test::duel_records::duel;

class DuelInfoTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        DuelInfo::setHooks(test::duel_records::recordingHooks());
        make(test::duel_records::ownProfile());
        gameAPI::profile::setStarBase(mBase.get());
        info = mBase->getPlayerInfo()->getDuelInfo();
    }
    void TearDown() override {
        DuelInfo::setHooks({});
        StarBaseFixture::TearDown();
    }
    // Answers the request of the path made last with the message (null: the state given).
    void answer(const std::string& path, const std::string& body, int status = sCompleted) {
        const auto& requests = mRecorder.requests();
        auto it = std::find(requests.rbegin(), requests.rend(), path);
        ASSERT_NE(it, requests.rend()) << path;
        // The handles are handed out in order, eight of them round.
        const size_t index = size_t(requests.rend() - it) - 1;
        GSProtocol::Request* handle = handleAt(index);
        GSProtocol::Response response(handle, nullptr, path.c_str(), 0, nullptr);
        response.status = status;
        response.data = body.data();
        response.dataSize = uint32_t(body.size());
        event::send(EVENT_GS_REQUEST_FINISHED, &response);
    }
    GSProtocol::Request* handleAt(size_t index) {
        // The recorder's handle of the request made last; earlier ones follow in steps of one.
        GSProtocol::Request* last = mRecorder.lastRequestHandle();
        const size_t lastIndex = mRecorder.requests().size() - 1;
        return last - (lastIndex % 8) + (index % 8);
    }
    DuelInfo* info = nullptr;
};

const std::string kState = "proto_gs_api/pvp_duel/state";
const std::string kSearch = "proto_gs_api/pvp_duel/search";
const std::string kHistory = "proto_gs_api/pvp_duel/history";
const std::string kClear = "proto_gs_api/pvp_duel/clear";

TEST_F(DuelInfoTest, TheProfileGivesTheCountersAndTheStatus) {
    EXPECT_TRUE(info->isValid());
    EXPECT_EQ(info->getRank(), 4);
    EXPECT_EQ(info->getTotalWins(), 7);
    EXPECT_EQ(info->getLoses(), 3);
    EXPECT_EQ(info->getCurrentDuelStatus(), DuelState::dsNo);
    const struct {
        int wire;
        int status;
        Asserts asserts;
    } cases[] = {
        {1, DuelState::dsNo, {}},
        {4, DuelState::dsStarted, {}},
        {5, DuelState::dsFinished, {}},
        {2, DuelState::dsNo, {"!\"Unknown proto duel status!\""}},
        {3, DuelState::dsNo, {"!\"Unknown proto duel status!\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(DuelState::statusFromProto(c.wire), c.status);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// The profile's duel status goes to the player info of the base's mode: the own player's on the
// own base, the attacker's in an attack, nobody's elsewhere.
TEST_F(DuelInfoTest, TheProfilesDuelStatusGoesToThePlayerOfTheMode) {
    const struct {
        const char* name;
        pd::ModeType mode;
        pv::DuelStatus wire;
        int own, attacker;
    } cases[] = {
        {"own, started", pd::MODE_OWN, pv::DUEL_STATUS_STARTED, DuelState::dsStarted,
         DuelState::numDuelStatus},
        {"own, finished", pd::MODE_OWN, pv::DUEL_STATUS_FINISHED, DuelState::dsFinished,
         DuelState::numDuelStatus},
        {"attack", pd::MODE_ATTACK, pv::DUEL_STATUS_STARTED, DuelState::numDuelStatus, DuelState::dsStarted},
        {"guest", pd::MODE_GUEST, pv::DUEL_STATUS_FINISHED, DuelState::numDuelStatus,
         DuelState::numDuelStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileBuilder builder(c.mode);
        builder.edit().set_duel_status(c.wire);
        if (c.mode != pd::MODE_OWN) builder.modeRecords();
        make(builder.build());
        takeAsserts(); // the other modes' records are not what this case looks at
        EXPECT_EQ(mBase->getPlayerInfo()->getDuelInfo()->getCurrentDuelStatus(), c.own);
        EXPECT_EQ(mBase->getPlayerInfo()->getDuelInfo()->getCurrentDuelState().getStatus(), c.own);
        EXPECT_EQ(mBase->getAttackInfo()->getAttackerPlayerInfo()->getDuelInfo()->getCurrentDuelStatus(),
                  c.attacker);
    }
}

TEST_F(DuelInfoTest, ASearchTakesItsPriceOnlyWhenItStartsARealDuel) {
    const struct {
        const char* name;
        std::string path;
        pv::DuelStatus status;
        uint32_t price;
        bool fake;
        int crystals;
    } cases[] = {
        {"search", kSearch, pv::DUEL_STATUS_STARTED, 10, false, 90},
        {"state answer takes nothing", kState, pv::DUEL_STATUS_STARTED, 10, false, 100},
        {"fake duel", kSearch, pv::DUEL_STATUS_STARTED, 10, true, 100},
        {"free", kSearch, pv::DUEL_STATUS_STARTED, 0, false, 100},
        {"no duel found", kSearch, pv::DUEL_STATUS_NONE, 10, false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mBase->getPlayerInfo()->setCrystals(100);
        if (c.path == kSearch)
            info->requestSearch();
        else
            info->requestCurrentDuelState();
        clearCalls();
        answer(c.path,
               duel(c.status, {{"player"}, {"rival", false, 0, 0, c.fake}}, c.price).SerializeAsString());
        EXPECT_EQ(mBase->getCrystals(), c.crystals);
        EXPECT_EQ(info->getCurrentDuelStatus(), DuelState::statusFromProto(c.status));
        EXPECT_NE(calls().find("onCurrentDuelStateLoaded"), std::string::npos);
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(DuelInfoTest, OneRequestOfEachKindAtATime) {
    info->requestSearch();
    info->requestSearch();
    info->requestCurrentDuelState();
    info->requestDuelHistory();
    info->requestClear();
    EXPECT_EQ(mRecorder.requests(), (std::vector<std::string>{kSearch, kState, kHistory, kClear}));
    // A failed answer frees its kind and changes nothing.
    answer(kSearch, "", sConnectionError);
    EXPECT_EQ(info->getCurrentDuelStatus(), DuelState::dsNo);
    info->requestSearch();
    EXPECT_EQ(mRecorder.requests().size(), 5u);
    // An answer that does not parse frees the kind too.
    answer(kSearch, "\x08", sCompleted);
    EXPECT_FALSE(info->getCurrentDuelState().isValid());
    info->requestSearch();
    EXPECT_EQ(mRecorder.requests().size(), 6u);
}

TEST_F(DuelInfoTest, ARequestMadeBeforeTheRecordIsAnswered) {
    DuelInfo fresh; // not loaded
    EXPECT_FALSE(fresh.isValid());
    fresh.requestCurrentDuelState();
    answer(kState, duel(pv::DUEL_STATUS_STARTED, {{"player"}, {"rival"}}).SerializeAsString());
    EXPECT_EQ(fresh.getCurrentDuelStatus(), DuelState::dsStarted);
    fresh.requestCurrentDuelState(); // the kind is free again
    EXPECT_EQ(std::count(mRecorder.requests().begin(), mRecorder.requests().end(), kState), 2);
}

TEST_F(DuelInfoTest, TheOwnPlayersWinsMoveTheCounters) {
    const struct {
        const char* name;
        int currentBefore;
        uint32_t ownWins;
        int current;
        int total;
    } cases[] = {
        {"one more win", 2, 8, 3, 8},
        {"never below zero", 0, 5, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pv::PlayerDuelInfo record;
        record.set_rank(1);
        record.set_current_wins(uint32_t(c.currentBefore));
        record.set_total_wins(7);
        record.set_wins_streak(0);
        record.set_loses(0);
        DuelInfo counters;
        counters.load(&record);
        counters.requestCurrentDuelState();
        answer(
            kState,
            duel(pv::DUEL_STATUS_STARTED, {{"rival"}, {"player", false, c.ownWins, 4}}).SerializeAsString());
        EXPECT_EQ(counters.getCurrentWins(), c.current);
        EXPECT_EQ(counters.getTotalWins(), c.total);
        EXPECT_EQ(counters.getWinsStreak(), 4);
        EXPECT_EQ(counters.getCurrentDuelState().getFinishTimestamp(), 900); // the own player's
    }
}

TEST_F(DuelInfoTest, AFinishedDuelCountsOnceLocally) {
    const struct {
        const char* name;
        std::vector<PlayerDesc> players;
        std::vector<int> wins, streaks;
        std::vector<std::string> missions;
    } cases[] = {
        {"own player won", {{"player", true, 3, 1}, {"rival", false, 2, 2}}, {4, 2}, {2, 0}, {"mission 8 0"}},
        {"nobody won", {{"player", false, 3, 1}, {"rival", false, 2, 2}}, {3, 2}, {0, 0}, {"mission 8 0"}},
        {"own player absent", {{"a", true, 3, 1}, {"b", false, 2, 2}}, {3, 2}, {1, 2}, {"mission 8 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DuelState state;
        const pv::DuelStateInfo message = duel(pv::DUEL_STATUS_FINISHED, c.players);
        for (int load = 0; load < 2; ++load) {
            ASSERT_TRUE(state.load(&message));
            for (int i = 0; i < 2; ++i) {
                // Only the first load of the finished duel adds the local change.
                EXPECT_EQ(state.getPlayerWins(i),
                          load == 0 ? c.wins[size_t(i)] : int(c.players[size_t(i)].wins));
                EXPECT_EQ(state.getPlayerStreak(i),
                          load == 0 ? c.streaks[size_t(i)] : int(c.players[size_t(i)].streak));
            }
        }
        const DuelState::Player* first = state.getPlayer(0);
        ASSERT_NE(first, nullptr);
        gHookCalls.clear();
        info->requestCurrentDuelState();
        answer(kState, message.SerializeAsString());
        EXPECT_EQ(gHookCalls, c.missions);
    }
}

// The reward kept for the claim holds the items the claim reads and the chips summed per tier.
TEST_F(DuelInfoTest, TheKeptRewardHoldsWhatTheClaimReads) {
    for (const test::kept_reward::Case& c : test::kept_reward::cases()) {
        DuelState state;
        pv::DuelStateInfo message =
            duel(pv::DUEL_STATUS_FINISHED, {{"player", true, 3, 1}, {"rival", false, 2, 2}});
        test::kept_reward::fill(message.mutable_player_reward(), c);
        ASSERT_TRUE(state.load(&message)) << c.name;
        test::kept_reward::check(state.getReward(), c);
    }
}

TEST_F(DuelInfoTest, HistoryKeepsTwentyFourAndReadersCheckTheirIndexes) {
    pv::DuelHistory history;
    for (int i = 0; i < 30; ++i)
        *history.add_duels() = duel(pv::DUEL_STATUS_FINISHED, {{"player", true, uint32_t(i)}, {"rival"}});
    info->requestDuelHistory();
    clearCalls();
    answer(kHistory, history.SerializeAsString());
    EXPECT_TRUE(info->isHistoryLoaded());
    EXPECT_EQ(info->getDuelHistoryNum(), 24);
    EXPECT_EQ(calls(), "onDuelHistoryLoaded");
    ASSERT_NE(info->getDuelHistory(23), nullptr);
    EXPECT_EQ(info->getDuelHistory(23)->getPlayer(0)->wins, 24); // 23 and the local win
    EXPECT_EQ(info->getDuelHistory(24), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0 && index < mDuelHistory.size()"});
    const DuelState* entry = info->getDuelHistory(0);
    EXPECT_STREQ(entry->getPlayerName(5), "");
    EXPECT_EQ(entry->getRequiredUnitType(-1), 10);
    EXPECT_EQ(takeAsserts(), (Asserts{"index >= 0 && index < mPlayers.size()",
                                      "index >= 0 && index < mRequiredUnits.size()"}));
    EXPECT_EQ(entry->getConfigReward().crystals, 5);
    EXPECT_TRUE(entry->getConfigReward().isModule);
}

TEST_F(DuelInfoTest, ClaimAppliesTheRewardOrClearsAFinishedDuel) {
    // Without a reward: a finished duel is cleared, then its state fetched again.
    info->requestCurrentDuelState();
    answer(kState, duel(pv::DUEL_STATUS_FINISHED, {{"player", true}, {"rival"}}).SerializeAsString());
    gHookCalls.clear();
    info->requestClaimReward();
    EXPECT_EQ(mRecorder.requests().back(), kClear);
    answer(kClear, "");
    EXPECT_EQ(mRecorder.requests().back(), kState);
    // With a reward: applied, sent at once, missions told.
    pv::DuelStateInfo rewarded = duel(pv::DUEL_STATUS_FINISHED, {{"player", true}, {"rival"}});
    test::duel_records::addReward(rewarded, 77,
                                  {{game_logic::rewards::CRYSTALS, 4},
                                   {game_logic::rewards::CRYSTALS, 9},
                                   {game_logic::rewards::MEDALS, 2}});
    answer(kState, rewarded.SerializeAsString());
    EXPECT_EQ(info->getCurrentDuelState().getRealReward().crystals, 9);
    EXPECT_EQ(info->getCurrentDuelState().getRealReward().medals, 2);
    gHookCalls.clear();
    const size_t requests = mRecorder.requests().size();
    info->requestClaimReward();
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"apply reward 77", "mission 8 0", "mission 9 0"}));
    EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), 0);
    EXPECT_EQ(mRecorder.requests().size(), requests);
    // Claiming it again counts for no mission.
    gHookCalls.clear();
    info->requestClaimReward();
    EXPECT_EQ(gHookCalls, std::vector<std::string>{"apply reward 77"});
    // A duel that is not finished and has no reward: nothing.
    DuelInfo idle;
    idle.requestClaimReward();
    EXPECT_EQ(mRecorder.requests().size(), requests);
}

// Duel hooks that record their calls as recordingHooks does, then release the current base, as a
// handler the missions or the grants told may do.
gameAPI::DuelHooks releasingHooks() {
    gameAPI::DuelHooks hooks = test::duel_records::recordingHooks();
    hooks.updateMissionProgress = [](gameAPI::StarBase*, int kind, int value) {
        gHookCalls.push_back("mission " + std::to_string(kind) + " " + std::to_string(value));
        gameAPI::profile::releaseStarBase();
    };
    hooks.applyReward = [](gameAPI::StarBase*, const game_logic::rewards::PlayerReward& reward) {
        gHookCalls.push_back("apply reward " + std::to_string(reward.id()));
        gameAPI::profile::releaseStarBase();
    };
    return hooks;
}

// The missions told of a finished duel, or the grants of its claimed reward, release the base and
// the duel with it: nothing of the duel is read, claimed or counted after that.
TEST_F(DuelInfoTest, ADuelStopsWhereItsMissionsOrItsGrantsReleasedTheBase) {
    const struct {
        const char* name;
        std::function<void(DuelInfo*)> call;
        std::vector<std::string> told;
    } cases[] = {
        {"a finished duel's missions",
         [this](DuelInfo* duelInfo) {
             duelInfo->requestCurrentDuelState();
             const std::string body =
                 duel(pv::DUEL_STATUS_FINISHED, {{"player", true}, {"rival"}}).SerializeAsString();
             GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, kState.c_str(), 0,
                                           nullptr);
             response.status = sCompleted;
             response.data = body.data();
             response.dataSize = uint32_t(body.size());
             DuelInfo::setHooks(releasingHooks());
             duelInfo->onEvent(EVENT_GS_REQUEST_FINISHED, &response);
         },
         {"mission 8 0"}},
        {"a claimed reward's grants",
         [this](DuelInfo* duelInfo) {
             duelInfo->requestCurrentDuelState();
             pv::DuelStateInfo rewarded = duel(pv::DUEL_STATUS_FINISHED, {{"player", true}, {"rival"}});
             test::duel_records::addReward(rewarded, 77, {{game_logic::rewards::CRYSTALS, 4}});
             answer(kState, rewarded.SerializeAsString());
             DuelInfo::setHooks(releasingHooks());
             duelInfo->requestClaimReward();
         },
         {"apply reward 77"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(test::duel_records::ownProfile());
        DuelInfo* duelInfo = mBase->getPlayerInfo()->getDuelInfo();
        gameAPI::profile::setStarBase(mBase.release());
        DuelInfo::setHooks(test::duel_records::recordingHooks());
        c.call(duelInfo);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(gHookCalls, c.told);
    }
    takeAsserts();
}

} // namespace duel_info_test

namespace duel_info_test {

// Scripts reach the history through the player's duel info; an entry of a history the next
// answer rebuilt reads as gone, and the players' fields outside the duel answer the neutral value.
TEST_F(DuelInfoTest, ScriptsReadTheHistoryAndOldEntriesOfARebuiltOneReadAsGone) {
    auto historyOf = [](int count) {
        pv::DuelHistory history;
        for (int i = 0; i < count; ++i)
            *history.add_duels() = duel(pv::DUEL_STATUS_FINISHED, {{"player", true, uint32_t(i)}, {"rival"}});
        return history.SerializeAsString();
    };
    info->requestDuelHistory();
    answer(kHistory, historyOf(3));
    luaKiv::toLua(luaKiv::getLuaState(), mBase->getPlayerInfo());
    lua_setglobal(luaKiv::getLuaState(), "player");
    EXPECT_EQ(eval("(function() duels = player:getDuelInfo()\n"
                   "  old = duels:getDuelHistory(0)\n"
                   "  return duels:getDuelHistoryNum() .. ' ' .. old:getPlayerName(1) .. ' ' ..\n"
                   "      old:getPlayerWins(0) .. ' [' .. old:getPlayerCountry(7) .. '] ' ..\n"
                   "      tostring(old:getPlayerGoldNick(7)) .. ' ' .. tostring(duels:getDuelHistory(3))\n"
                   "end)()"),
              "3 name rival 1 [] false nil")
        << mLastError;
    takeAsserts();
    info->requestDuelHistory();
    answer(kHistory, historyOf(2));
    EXPECT_EQ(eval("select('#', old:getPlayerName(0)) .. ' ' .. duels:getDuelHistory(0):getPlayerName(0)"),
              "0 name player")
        << mLastError;
}

} // namespace duel_info_test
