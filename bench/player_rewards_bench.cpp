// Merging a reply of 4,096 rewards into a full EVENTS list of 4,096, the list's and the door's caps,
// every id known (a reply of claimed flags): the module's merge, indexed by id, against a reference
// that scans the list for every reply record.
// Both run in turn in one benchmark, timed apart; the counter gives the time ratio (target: at
// least 20) and both lists must end equal.
#include "bench/targets.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kListed = gameAPI::PlayerRewards::kMaxEventsRewards;
constexpr int kReply = gameAPI::PlayerRewards::kMaxEventsRewards;

game_logic::rewards::PlayerRewards rewards(uint32_t firstId, int count, bool claimed) {
    game_logic::rewards::PlayerRewards reply;
    for (int i = 0; i < count; ++i) {
        game_logic::rewards::PlayerReward* reward = reply.add_rewards();
        reward->set_id(firstId + uint32_t(i));
        reward->set_event_type(game_logic::rewards::TOURNAMENT_REWARD);
        reward->set_claimed(claimed);
        game_logic::rewards::RewardItem* item = reward->add_items();
        item->set_item_type(game_logic::rewards::CRYSTALS);
        item->set_count(10);
    }
    return reply;
}

// Each record looks for its id from the front of the list; an unknown one is appended.
void referenceMerge(std::vector<gameAPI::PlayerReward>& list,
                    const game_logic::rewards::PlayerRewards& reply) {
    for (const game_logic::rewards::PlayerReward& record : reply.rewards()) {
        bool matched = false;
        for (gameAPI::PlayerReward& reward : list)
            if (reward.mId == int64_t(record.id())) {
                reward.setClaimed(record.claimed());
                matched = true;
            }
        if (!matched && list.size() < size_t(gameAPI::PlayerRewards::kMaxEventsRewards)) {
            list.emplace_back();
            list.back().load(record);
        }
    }
}

void eventsMerge(benchmark::State& state) {
    const game_logic::rewards::PlayerRewards listed = rewards(1, kListed, false);
    const game_logic::rewards::PlayerRewards reply = rewards(1, kReply, true);
    using Clock = std::chrono::steady_clock;
    Clock::duration indexed{}, reference{};
    bool equal = true;
    for (auto _ : state) {
        gameAPI::PlayerRewards module(nullptr);
        module.mergeEventsRewards(listed);
        std::vector<gameAPI::PlayerReward> plain;
        plain.reserve(kListed + kReply);
        referenceMerge(plain, listed);

        const auto start = Clock::now();
        module.mergeEventsRewards(reply);
        const auto middle = Clock::now();
        referenceMerge(plain, reply);
        const auto end = Clock::now();
        indexed += middle - start;
        reference += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        equal = equal && module.getCount(gameAPI::PlayerRewards::EVENTS) == int(plain.size());
        for (size_t i = 0; equal && i < plain.size(); ++i) {
            const gameAPI::PlayerReward* reward =
                module.getRewardByIndex(gameAPI::PlayerRewards::EVENTS, int(i));
            equal = reward->mId == plain[i].mId && reward->mClaimed == plain[i].mClaimed;
        }
    }
    if (!equal) state.SkipWithError("the merges disagree");
    bench::setTimePair(state, "reference_ms", reference, "indexed_ms", indexed, "reference_over_indexed");
}

BENCHMARK(eventsMerge)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

bool checkMerge(const bench::RecordingReporter& reporter) {
    return bench::checkAtLeast("rewards merge: the list scan over the index",
                               reporter.counterSamples("eventsMerge", "reference_over_indexed"), 20.0);
}
const bench::TargetRegistration kTargets(&checkMerge);

} // namespace
