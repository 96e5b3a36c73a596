// The EVENTS list against the game-server stand-in: one fetch in flight with its event type, the
// reply merged by id, failed and unreadable replies, and claims reaching the server.
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"

#include <string>
#include <vector>

namespace player_rewards_server_test {

using gameAPI::PlayerRewards;
using test::GameAnswer;
using test::GameRequest;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gr = game_logic::rewards;
namespace pr = profile_records;

// Builds the serialized body of a fetch reply. Each reward carries 10 crystals, the amount the
// claim test later finds on the base, and the claimed flag is left unset rather than written as
// false.
std::string reply(const std::vector<std::pair<uint32_t, bool>>& rewards) {
    gr::PlayerRewards answer;
    for (const auto& [id, claimed] : rewards) {
        gr::PlayerReward* reward = answer.add_rewards();
        *reward = pr::playerReward(id, gr::TOURNAMENT_REWARD);
        *reward->add_items() = pr::rewardItem(gr::CRYSTALS, 10);
        if (claimed) reward->set_claimed(true);
    }
    return answer.SerializeAsString();
}

class PlayerRewardsServerTest : public test::ServerActionsFixture {
protected:
    // The base starts with no crystals, so the balance after a claim is exactly what the reward
    // granted.
    PlayerRewards* own() {
        make(ProfileBuilder(pd::MODE_OWN).crystals(0).build());
        attachRecordingHandler();
        return mBase->getPlayerRewards();
    }
    // Fetches with the answer queued and waits for its end.
    bool fetch(PlayerRewards* rewards, const GameAnswer& answer, int eventType = 2) {
        // The answer is captured by value because the handler stays installed after this function
        // has returned and its parameter is gone.
        server().setHandler(PlayerRewards::kRequestPath, [answer](const GameRequest&) { return answer; });
        // False here means the load was refused at once; false from the line below means the wait
        // ran out.
        if (!rewards->loadEventsRewardsList(eventType)) return false;
        return pumpUntil([rewards] { return !rewards->isLoading(); });
    }
    // Picks the list fetches out of everything the server received, in order of arrival, so other
    // requests do not disturb the counts.
    std::vector<GameRequest> fetches() const {
        std::vector<GameRequest> out;
        for (const GameRequest& request : server().requests())
            if (request.path == PlayerRewards::kRequestPath) out.push_back(request);
        return out;
    }
    // Writes the EVENTS list as ids in list order with a "c" after claimed ones, so "1 2c" is an
    // open reward 1 followed by a claimed reward 2.
    std::string listed(PlayerRewards* rewards) {
        std::string text;
        for (int i = 0; i < rewards->getCount(PlayerRewards::EVENTS); ++i) {
            const gameAPI::PlayerReward* reward = rewards->getRewardByIndex(PlayerRewards::EVENTS, i);
            text += (i ? " " : "") + std::to_string(reward->mId) + (reward->mClaimed ? "c" : "");
        }
        return text;
    }
};

TEST_F(PlayerRewardsServerTest, OneFetchInFlightThenMergedById) {
    PlayerRewards* rewards = own();
    EXPECT_TRUE(rewards->isPlayerSee()); // nothing fetched: all claimed
    server().setHandler(PlayerRewards::kRequestPath, [](const GameRequest&) {
        return GameAnswer::served(reply({{1, false}, {2, true}}));
    });
    ASSERT_TRUE(rewards->loadEventsRewardsList(2));
    // The second call still returns true although it sends nothing, so the result does not tell a
    // caller that its event type was asked for: the single request below carries type 2, not 5.
    EXPECT_TRUE(rewards->loadEventsRewardsList(5)); // in flight: nothing new is sent
    ASSERT_TRUE(pumpUntil([rewards] { return !rewards->isLoading(); }));
    std::vector<GameRequest> sent = fetches();
    ASSERT_EQ(sent.size(), 1u);
    // The length is given because a string made from the bare literal would end at the first zero
    // byte. The parameter is a four-byte integer with its lowest byte first.
    EXPECT_EQ(sent[0].param("event_type"), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(listed(rewards), "1 2c");
    EXPECT_EQ(calls(), "onRewardsLoaded true;onAllRewardsLoaded");
    EXPECT_FALSE(rewards->isPlayerSee()); // reward 1 waits

    // Known ids take the reply's flag; new ones are added; those it leaves out stay.
    ASSERT_TRUE(fetch(rewards, GameAnswer::served(reply({{1, true}, {3, false}, {3, false}})), 14));
    EXPECT_EQ(fetches().size(), 2u);
    EXPECT_EQ(fetches()[1].param("event_type"), std::string("\x0e\0\0\0", 4));
    // Reward 1 turned claimed, reward 2 was missing from the reply and kept its place and flag,
    // and reward 3 was sent twice but is listed once.
    EXPECT_EQ(listed(rewards), "1c 2c 3");
}

TEST_F(PlayerRewardsServerTest, AFailedOrUnreadableFetchKeepsTheListAndSaysSo) {
    PlayerRewards* rewards = own();
    ASSERT_TRUE(fetch(rewards, GameAnswer::served(reply({{4, false}}))));
    // Reading the calls empties the record, so each case below sees only the notices of its own
    // fetch.
    calls();
    const struct {
        const char* name;
        GameAnswer answer;
    } cases[] = {
        {"refused", GameAnswer::refused(500, "INTERNAL", "no")},
        {"unreadable", GameAnswer::served("\x0a\xff\xff")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fetch(rewards, c.answer));
        EXPECT_EQ(listed(rewards), "4");
        // The first notice carries the failure, yet the closing notice still comes, so a listener
        // waiting for the end of loading is released either way.
        EXPECT_EQ(calls(), "onRewardsLoaded false;onAllRewardsLoaded");
    }
}

TEST_F(PlayerRewardsServerTest, AnEventsClaimReachesTheServerAndStaysListed) {
    PlayerRewards* rewards = own();
    ASSERT_TRUE(fetch(rewards, GameAnswer::served(reply({{77, false}}))));
    server().reset();
    rewards->applyReward(PlayerRewards::EVENTS, 77);
    EXPECT_EQ(mBase->getCrystals(), 10);
    EXPECT_EQ(sendAndReceive(), std::vector<std::string>{"claim_reward(reward_id=77)"});
    // A claimed reward stays in EVENTS with its flag set, whereas one claimed from the NEW list is
    // removed from it.
    EXPECT_EQ(listed(rewards), "77c");
    EXPECT_TRUE(rewards->isPlayerSee());
}

} // namespace player_rewards_server_test
