// Duels of an own base against the game-server stand-in: search, state, history, clear and claim
// go out over loopback as the stand-in receives them (path, no parameters, signed), its answers
// come back through the client's queue, and failed answers leave everything as it was.
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "tests/sources/gameapi/logic/duel/duel_records.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"

#include <string>
#include <vector>

namespace duel_server_test {

using gameAPI::DuelInfo;
using gameAPI::DuelState;
using test::GameAnswer;
using test::GameRequest;
namespace pv = game_logic::pvp_duel;
using Texts = std::vector<std::string>;

const std::string kState = "/proto_gs_api/pvp_duel/state";
const std::string kSearch = "/proto_gs_api/pvp_duel/search";
const std::string kHistory = "/proto_gs_api/pvp_duel/history";
const std::string kClear = "/proto_gs_api/pvp_duel/clear";
const std::string kActions = "/proto_gs_api/star_base/owner/apply_actions";

std::vector<std::string>& gHookCalls = test::duel_records::hookCalls;

using Player = test::duel_records::Player;

// A duel answer's body; a reward record of 9 crystals when rewardId >= 0.
std::string duel(pv::DuelStatus status, const std::vector<Player>& players, uint32_t price = 0,
                 int rewardId = -1) {
    pv::DuelStateInfo info = test::duel_records::duel(status, players, price);
    if (rewardId >= 0)
        test::duel_records::addReward(info, uint32_t(rewardId), {{game_logic::rewards::CRYSTALS, 9}});
    return info.SerializeAsString();
}

std::string history(int entries) {
    pv::DuelHistory message;
    for (int i = 0; i < entries; ++i)
        *message.add_duels() =
            test::duel_records::duel(pv::DUEL_STATUS_FINISHED, {{"player", true, uint32_t(i)}, {"rival"}});
    return message.SerializeAsString();
}

// Every duel request carries no parameters and no data, and is signed.
void expectPlainRequest(const GameRequest& request) {
    SCOPED_TRACE(request.path);
    EXPECT_TRUE(request.params.empty());
    EXPECT_FALSE(request.hasData);
    EXPECT_TRUE(request.signatureValid);
}

class DuelServerTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        DuelInfo::setHooks(test::duel_records::recordingHooks());
    }
    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        DuelInfo::setHooks({});
        ServerActionsFixture::TearDown();
    }
    // An own base with 100 crystals, total wins 7 and current wins 2, and a recording handler.
    DuelInfo* ownDuels() {
        make(test::duel_records::ownProfile());
        gameAPI::profile::setStarBase(mBase.get());
        EXPECT_TRUE(test::attachRecordingHandler(mBase.get()));
        return mBase->getPlayerInfo()->getDuelInfo();
    }
    // Serves each duel path with a fixed body.
    void serve(const std::string& path, const std::string& body) {
        server().setHandler(path, [body](const GameRequest&) { return GameAnswer::served(body); });
    }
    size_t duelAnswers() const {
        return answered(kState) + answered(kSearch) + answered(kHistory) + answered(kClear);
    }
};

TEST_F(DuelServerTest, SearchStateHistoryAndClearRoundTrip) {
    const std::string started = duel(pv::DUEL_STATUS_STARTED, {{"player", false, 7}, {"rival"}}, 10);
    const struct {
        const char* name;
        void (DuelInfo::*request)();
        std::string state; // the stand-in's state answer
        Texts paths;       // as the stand-in received them
        int crystals;
        int status;
        int totalWins, currentWins;
        std::string calls;
        Texts hooks;
    } cases[] = {
        {"a search starts a paid duel",
         &DuelInfo::requestSearch,
         started,
         {kSearch},
         90,
         DuelState::dsStarted,
         7,
         2,
         "onCrystalsChange -10 price_for_duel;onCurrentDuelStateLoaded true",
         {}},
        {"the state of a started duel is free",
         &DuelInfo::requestCurrentDuelState,
         started,
         {kState},
         100,
         DuelState::dsStarted,
         7,
         2,
         "onCurrentDuelStateLoaded true",
         {}},
        {"a finished duel won counts once",
         &DuelInfo::requestCurrentDuelState,
         duel(pv::DUEL_STATUS_FINISHED, {{"rival"}, {"player", true, 7}}, 10),
         {kState},
         100,
         DuelState::dsFinished,
         8, // 7 from the server and the local win
         3,
         "onCurrentDuelStateLoaded true",
         {"mission 8 0"}},
        {"the history keeps twenty-four",
         &DuelInfo::requestDuelHistory,
         started,
         {kHistory},
         100,
         DuelState::dsNo,
         7,
         2,
         "onDuelHistoryLoaded",
         {}},
        {"a clear fetches the state that follows",
         &DuelInfo::requestClear,
         started,
         {kClear, kState},
         100, // a state answer takes no price
         DuelState::dsStarted,
         7,
         2,
         "onCurrentDuelStateLoaded true",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        serve(kSearch, started);
        serve(kState, c.state);
        serve(kHistory, history(30));
        DuelInfo* duels = ownDuels();
        const size_t before = duelAnswers();
        (duels->*c.request)();
        ASSERT_TRUE(pumpUntil([&] { return duelAnswers() >= before + c.paths.size(); }));
        EXPECT_EQ(receivedPaths(), c.paths);
        for (const GameRequest& request : server().requests())
            expectPlainRequest(request);
        EXPECT_EQ(mBase->getCrystals(), c.crystals);
        EXPECT_EQ(duels->getCurrentDuelStatus(), c.status);
        EXPECT_EQ(duels->getTotalWins(), c.totalWins);
        EXPECT_EQ(duels->getCurrentWins(), c.currentWins);
        EXPECT_EQ(test::recordedCalls(true), c.calls);
        EXPECT_EQ(gHookCalls, c.hooks);
        gHookCalls.clear();
        if (c.request == &DuelInfo::requestDuelHistory) {
            EXPECT_TRUE(duels->isHistoryLoaded());
            EXPECT_EQ(duels->getDuelHistoryNum(), 24);
            ASSERT_NE(duels->getDuelHistory(23), nullptr);
            EXPECT_EQ(duels->getDuelHistory(23)->getPlayerWins(0), 24); // 23 and the local win
        }
    }
    EXPECT_EQ(mAsserts->expressions(), Texts());
}

TEST_F(DuelServerTest, ClaimSendsTheRewardAtOnceOrClearsAFinishedDuel) {
    DuelInfo* duels = ownDuels();
    // A finished duel with a reward: the claim goes to the server at once, the missions are told.
    serve(kState, duel(pv::DUEL_STATUS_FINISHED, {{"player", true}, {"rival"}}, 0, 77));
    duels->requestCurrentDuelState();
    ASSERT_TRUE(pumpAnswered(kState, 1));
    ASSERT_NE(duels->getCurrentDuelState().getReward(), nullptr);
    EXPECT_EQ(duels->getCurrentDuelState().getRealReward().crystals, 9);
    gHookCalls.clear();
    duels->requestClaimReward();
    EXPECT_EQ(gHookCalls, (Texts{"apply reward 77", "mission 8 0", "mission 9 0"}));
    EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), 0); // not left for the timer
    ASSERT_TRUE(pumpAnswered(kActions, 1));
    EXPECT_EQ(receivedPaths(), (Texts{kState, kActions}));
    EXPECT_EQ(received(), Texts{"claim_reward(reward_id=77)"});

    // A finished duel whose reward was claimed: the claim clears it and fetches the next state.
    server().reset();
    serve(kState, duel(pv::DUEL_STATUS_FINISHED, {{"player", true}, {"rival"}}));
    duels->requestCurrentDuelState();
    ASSERT_TRUE(pumpAnswered(kState, 2));
    EXPECT_EQ(duels->getCurrentDuelState().getReward(), nullptr);
    serve(kState, duel(pv::DUEL_STATUS_NONE, {}));
    gHookCalls.clear();
    duels->requestClaimReward();
    ASSERT_TRUE(pumpAnswered(kState, 3));
    EXPECT_EQ(receivedPaths(), (Texts{kState, kClear, kState}));
    for (const GameRequest& request : server().requests())
        expectPlainRequest(request);
    EXPECT_EQ(duels->getCurrentDuelStatus(), DuelState::dsNo);
    EXPECT_EQ(gHookCalls, Texts());

    // No duel and no reward: nothing goes out.
    server().reset();
    duels->requestClaimReward();
    pumpFor(100);
    EXPECT_EQ(server().requestCount(), 0u);
    EXPECT_EQ(mAsserts->expressions(), Texts());
}

TEST_F(DuelServerTest, OneRequestOfEachKindInFlight) {
    DuelInfo* duels = ownDuels();
    server().setHandler(kSearch, [](const GameRequest&) {
        return GameAnswer::served(duel(pv::DUEL_STATUS_STARTED, {{"player"}, {"rival"}}, 10)).after(200);
    });
    serve(kState, duel(pv::DUEL_STATUS_STARTED, {{"player"}, {"rival"}}, 10));
    duels->requestSearch();
    duels->requestSearch(); // in flight: not sent
    duels->requestCurrentDuelState();
    ASSERT_TRUE(pumpUntil([&] { return answered(kSearch) == 1 && answered(kState) == 1; }));
    EXPECT_EQ(receivedPaths(), (Texts{kSearch, kState}));
    EXPECT_EQ(mBase->getCrystals(), 90); // one search paid once
    // Answered, the kind is free again.
    duels->requestSearch();
    ASSERT_TRUE(pumpAnswered(kSearch, 2));
    EXPECT_EQ(receivedPaths(), (Texts{kSearch, kState, kSearch}));
    EXPECT_EQ(mBase->getCrystals(), 80);
}

TEST_F(DuelServerTest, FailedAnswersChangeNothingAndFreeTheKind) {
    const struct {
        const char* name;
        GameAnswer answer;
        Texts paths; // a completed clear asks for the state; its body is not read
    } cases[] = {
        {"refused by the server",
         GameAnswer::refused(12, "DUEL_NOT_FOUND", "no duel"),
         {kSearch, kState, kHistory, kClear}},
        {"HTTP error", GameAnswer::status(500, "down"), {kSearch, kState, kHistory, kClear}},
        {"data that does not parse",
         GameAnswer::served(std::string("\x08", 1)),
         {kSearch, kState, kHistory, kClear, kState}},
        {"connection dropped", GameAnswer::dropped(), {kSearch, kState, kHistory, kClear}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
        server().reset();
        DuelInfo* duels = ownDuels();
        for (const std::string& path : {kSearch, kState, kHistory, kClear})
            server().setHandler(path, [answer = c.answer](const GameRequest&) { return answer; });
        const size_t before = duelAnswers();
        duels->requestSearch();
        duels->requestCurrentDuelState();
        duels->requestDuelHistory();
        duels->requestClear();
        ASSERT_TRUE(pumpUntil([&] { return duelAnswers() >= before + c.paths.size(); }));
        EXPECT_EQ(receivedPaths(), c.paths);
        EXPECT_EQ(duels->getCurrentDuelStatus(), DuelState::dsNo);
        EXPECT_FALSE(duels->getCurrentDuelState().isValid());
        EXPECT_FALSE(duels->isHistoryLoaded());
        EXPECT_EQ(mBase->getCrystals(), 100);
        EXPECT_EQ(test::recordedCalls(true), "");
        // Every kind can be asked again and its answer is taken.
        serve(kSearch, duel(pv::DUEL_STATUS_STARTED, {{"player"}, {"rival"}}, 10));
        serve(kHistory, history(2));
        duels->requestSearch();
        duels->requestDuelHistory();
        ASSERT_TRUE(pumpUntil([&] { return duelAnswers() >= before + c.paths.size() + 2; }));
        EXPECT_EQ(duels->getCurrentDuelStatus(), DuelState::dsStarted);
        EXPECT_EQ(duels->getDuelHistoryNum(), 2);
        EXPECT_EQ(mBase->getCrystals(), 90);
    }
    EXPECT_EQ(mAsserts->expressions(), Texts());
}

// Each DuelInfo takes the answers of its own requests, whether its record was loaded or not, and
// no other component's answer.
TEST_F(DuelServerTest, EachDuelInfoTakesItsOwnAnswers) {
    DuelInfo* duels = ownDuels();
    DuelInfo unloaded;
    ASSERT_FALSE(unloaded.isValid());
    // The default queue runs one request at a time: the queued answers go in request order.
    server().queueAnswer(GameAnswer::served(duel(pv::DUEL_STATUS_STARTED, {{"player"}, {"rival"}})));
    server().queueAnswer(
        GameAnswer::served(duel(pv::DUEL_STATUS_FINISHED, {{"player", true, 3}, {"rival"}})));
    unloaded.requestCurrentDuelState();
    duels->requestCurrentDuelState();
    // Another component's request on the same path.
    gs_protocol::KeyValues none;
    ASSERT_NE(GSProtocol::makeRequest("proto_gs_api/pvp_duel/state", &none, GSProtocol::getDefaultQueue()),
              nullptr);
    serve(kState, duel(pv::DUEL_STATUS_NONE, {{"player"}}));
    ASSERT_TRUE(pumpAnswered(kState, 3));
    EXPECT_EQ(unloaded.getCurrentDuelStatus(), DuelState::dsStarted);
    EXPECT_EQ(duels->getCurrentDuelStatus(), DuelState::dsFinished);
    EXPECT_EQ(duels->getTotalWins(), 4);
    // Both are free for their next request.
    unloaded.requestCurrentDuelState();
    duels->requestCurrentDuelState();
    ASSERT_TRUE(pumpAnswered(kState, 5));
    EXPECT_EQ(unloaded.getCurrentDuelStatus(), DuelState::dsNo);
    EXPECT_EQ(duels->getCurrentDuelStatus(), DuelState::dsNo);
}

} // namespace duel_server_test
