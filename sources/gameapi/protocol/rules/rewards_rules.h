// Rewards: what the reward model copies from a reward item, the amounts an item gives, and the
// rules it applies to player rewards and to the steps of an event's reward track.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/repeated_field.h>
#include <google/protobuf/repeated_ptr_field.h>

#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"

namespace game_logic::rewards {
class RewardItem;
class PlayerReward;
class PlayerRewards;
class EventReward;
} // namespace game_logic::rewards

namespace gameAPI {
namespace rewards {

// End markers of the reward enumerations as scripts see them (the values count from 0).
constexpr int32_t RewardEventType_END = 16;
constexpr int32_t RewardItemType_END = 13;
constexpr int32_t RewardVisualizationType_END = 4;

constexpr int kMaxLoadedItems = 11; // items of a player reward the reward model keeps
// Steps of an event's reward track one load keeps, in order: well above what an event's track shows.
constexpr int kMaxEventRewards = 256;
constexpr int kNumModuleTiers = 3;
constexpr int32_t kNoArtifactType = 22; // the artifact type count: no artifact
constexpr int32_t kNoHeroType = 3;      // the hero type count: no hero

// What the reward model copies from one reward item.
struct RewardItemCopy {
    int32_t visualizationType = 0;
    int32_t itemType = 0;
    uint32_t count = 0;
    bool hasModule = false;
    bool moduleRandom = false;
    int32_t moduleTier = -1;             // 0 to 2 while the item carries a module of a known tier
    mini_boosts::MiniBoostKey miniBoost; // names no boost unless the item gives one
    int64_t dronesDuration = 0;          // seconds
    int32_t artifactType = kNoArtifactType;
    uint32_t artifactLevel = 0; // counted from 1 once the item carries one
    int32_t heroCardType = kNoHeroType;
    bool randomHeroCard = false;
    int32_t heroCloneType = kNoHeroType;
};

RewardItemCopy copyRewardItem(const game_logic::rewards::RewardItem& item);

// Server time at which a drone of the given lifetime ends.
int64_t droneEndTime(uint32_t serverTime, int64_t durationSeconds);
// The amount a TITAN or ENERGY item adds: percent of the total storage capacity, truncated,
// computed in 64-bit integers.
uint64_t percentOfCapacity(uint32_t percent, uint32_t capacity);
// Whether claiming applies an item of this kind on the own base of an event (crystals only).
bool appliesOnEventOwnBase(int32_t itemType);

// The title and description a reward shows: the compensation texts, replaced by the rate-game
// texts whenever that record is present, even where its fields are unset.
struct RewardTexts {
    std::string title;
    std::string description;
};
RewardTexts rewardTexts(const game_logic::rewards::PlayerReward& reward);

// Chip counts per tier (tier 1 at index 0), summed over the chips-removal record; zero without one.
std::array<uint32_t, kNumModuleTiers> chipCounts(const game_logic::rewards::PlayerReward& reward);
// Module items per tier among all items of the record, counted only while a chips-removal record
// is present.
std::array<uint32_t, kNumModuleTiers> moduleCounts(const game_logic::rewards::PlayerReward& reward);

// Sort group of a new reward: 0 for most kinds, then LEAGUE_TUTORIAL, WAR_TUTORIAL, VALUABLE_CARGO.
int newRewardSortGroup(int32_t eventType);
// Indices of the rewards in the order of the list of new rewards (stable within a group).
std::vector<int>
newRewardOrder(const google::protobuf::RepeatedPtrField<game_logic::rewards::PlayerReward>& rewards);
// Whether the profile's reward kinds say the player has not seen all rewards (war, tournament
// or league rewards waiting).
bool rewardKindsHidePlayerSee(const google::protobuf::RepeatedField<int>& kinds);
// The "event_type" parameter of the player-rewards request: the type as four bytes, low byte first.
std::array<uint8_t, 4> eventTypeParam(int32_t eventType);

// One step of an event's reward track.
struct EventRewardStep {
    uint32_t points = 0;
    bool collected = false;
};
std::vector<EventRewardStep>
eventRewardSteps(const google::protobuf::RepeatedPtrField<game_logic::rewards::EventReward>& rewards);
// Index of the first step not collected; -1 when every step is.
int currentEventRewardIndex(const std::vector<EventRewardStep>& steps);
// Collects steps in order while the saved points pay for the current one; returns the indices
// collected (each is claimed with "claim_reward_by_index").
std::vector<int> collectEventRewardSteps(std::vector<EventRewardStep>& steps, uint32_t* savedPoints);

} // namespace rewards
} // namespace gameAPI
