#include "sources/gameapi/protocol/rules/rewards_rules.h"

#include <algorithm>
#include <limits>

#include "proto/rewards.pb.h"
#include "sources/gameapi/protocol/rules/config_time.h"

namespace gameAPI {
namespace rewards {

namespace {

using game_logic::rewards::PlayerReward;

constexpr int64_t kMaxSeconds = std::numeric_limits<int32_t>::max();

// The client's value of a protocol enumeration that counts from 1; `none` outside 1 to count.
int32_t fromOneBased(int32_t wire, int32_t count, int32_t none) {
    return wire >= 1 && wire <= count ? wire - 1 : none;
}

} // namespace

RewardItemCopy copyRewardItem(const game_logic::rewards::RewardItem& item) {
    RewardItemCopy copy;
    copy.visualizationType = item.visualization_type();
    copy.itemType = item.item_type();
    copy.count = item.count();
    if (item.has_module()) {
        copy.hasModule = true;
        copy.moduleRandom = item.module().is_random();
        copy.moduleTier = fromOneBased(item.module().tier(), kNumModuleTiers, -1);
    }
    if (item.has_artifact_type())
        copy.artifactType = fromOneBased(item.artifact_type(), kNoArtifactType, kNoArtifactType);
    if (item.has_mini_boost_type()) mini_boosts::keyFromWire(item.mini_boost_type(), &copy.miniBoost);
    if (item.has_drones_duration())
        copy.dronesDuration = game_tools::parseConfigTimeStr(item.drones_duration().c_str());
    if (item.has_hero_card()) {
        if (item.hero_card().has_hero_type())
            copy.heroCardType = fromOneBased(item.hero_card().hero_type(), kNoHeroType, kNoHeroType);
        copy.randomHeroCard = item.hero_card().has_is_random() && item.hero_card().is_random();
    }
    if (item.has_hero_clone_type())
        copy.heroCloneType = fromOneBased(item.hero_clone_type(), kNoHeroType, kNoHeroType);
    if (item.has_artifact_level()) {
        copy.artifactLevel = item.artifact_level() < std::numeric_limits<uint32_t>::max()
                                 ? item.artifact_level() + 1
                                 : item.artifact_level();
    }
    return copy;
}

int64_t droneEndTime(uint32_t serverTime, int64_t durationSeconds) {
    return int64_t(serverTime) + std::clamp<int64_t>(durationSeconds, 0, kMaxSeconds);
}

uint64_t percentOfCapacity(uint32_t percent, uint32_t capacity) {
    // Two 32-bit factors always fit the 64-bit product; no float rounding can lose a unit.
    return uint64_t(percent) * capacity / 100;
}

bool appliesOnEventOwnBase(int32_t itemType) {
    return itemType == game_logic::rewards::CRYSTALS;
}

RewardTexts rewardTexts(const PlayerReward& reward) {
    RewardTexts texts;
    if (reward.has_compensation_event_info()) {
        texts.title = reward.compensation_event_info().title();
        texts.description = reward.compensation_event_info().description();
    }
    if (reward.has_rate_game_event_info()) {
        texts.title = reward.rate_game_event_info().title();
        texts.description = reward.rate_game_event_info().description();
    }
    return texts;
}

std::array<uint32_t, kNumModuleTiers> chipCounts(const PlayerReward& reward) {
    std::array<uint32_t, kNumModuleTiers> counts{};
    if (!reward.has_chips_remove_event_info()) return counts;
    for (const auto& chip : reward.chips_remove_event_info().chips()) {
        const int32_t tier = fromOneBased(chip.tier(), kNumModuleTiers, -1);
        if (tier < 0) continue;
        const uint64_t sum = uint64_t(counts[tier]) + chip.count();
        counts[tier] = uint32_t(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
    }
    return counts;
}

std::array<uint32_t, kNumModuleTiers> moduleCounts(const PlayerReward& reward) {
    std::array<uint32_t, kNumModuleTiers> counts{};
    if (!reward.has_chips_remove_event_info()) return counts;
    for (const auto& item : reward.items()) {
        if (!item.has_module()) continue;
        const int32_t tier = fromOneBased(item.module().tier(), kNumModuleTiers, -1);
        if (tier >= 0) ++counts[tier];
    }
    return counts;
}

int newRewardSortGroup(int32_t eventType) {
    switch (eventType) {
    case game_logic::rewards::LEAGUE_TUTORIAL:
        return 1;
    case game_logic::rewards::WAR_TUTORIAL:
        return 2;
    case game_logic::rewards::VALUABLE_CARGO:
        return 3;
    default:
        return 0;
    }
}

std::vector<int> newRewardOrder(const google::protobuf::RepeatedPtrField<PlayerReward>& rewards) {
    // The groups are 0 to 3: the records are read once, then placed group by group in a stable
    // counting pass.
    const int count = rewards.size();
    std::vector<int> order(size_t(std::max(count, 0)));
    std::vector<uint8_t> groups(order.size());
    int starts[5] = {};
    for (int i = 0; i < count; ++i) {
        groups[size_t(i)] = uint8_t(newRewardSortGroup(rewards.Get(i).event_type()));
        ++starts[groups[size_t(i)] + 1];
    }
    for (int group = 0; group < 4; ++group)
        starts[group + 1] += starts[group];
    for (int i = 0; i < count; ++i)
        order[size_t(starts[groups[size_t(i)]]++)] = i;
    return order;
}

bool rewardKindsHidePlayerSee(const google::protobuf::RepeatedField<int>& kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [](int kind) {
        return kind == game_logic::rewards::WAR_REWARD || kind == game_logic::rewards::TOURNAMENT_REWARD ||
               kind == game_logic::rewards::LEAGUE_REWARD;
    });
}

std::array<uint8_t, 4> eventTypeParam(int32_t eventType) {
    const uint32_t bits = uint32_t(eventType);
    return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

std::vector<EventRewardStep>
eventRewardSteps(const google::protobuf::RepeatedPtrField<game_logic::rewards::EventReward>& rewards) {
    std::vector<EventRewardStep> steps;
    steps.reserve(rewards.size());
    for (const auto& reward : rewards)
        steps.push_back({reward.points(), reward.collected()});
    return steps;
}

int currentEventRewardIndex(const std::vector<EventRewardStep>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].collected) return int(i);
    }
    return -1;
}

std::vector<int> collectEventRewardSteps(std::vector<EventRewardStep>& steps, uint32_t* savedPoints) {
    std::vector<int> collected;
    if (!savedPoints) return collected;
    for (int index = currentEventRewardIndex(steps); index >= 0; index = currentEventRewardIndex(steps)) {
        EventRewardStep& step = steps[size_t(index)];
        if (*savedPoints < step.points) break;
        *savedPoints -= step.points;
        step.collected = true;
        collected.push_back(index);
    }
    return collected;
}

} // namespace rewards
} // namespace gameAPI
