// Rules of the daily-reward records: day states, the reward items of a day, the day's totals,
// the current day, the time left and the amount of a resource reward.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace game_logic::daily_rewards {
class DailyReward;
} // namespace game_logic::daily_rewards

namespace gameAPI {
namespace daily_rewards {

enum DayState : int32_t {
    dsCanTake = 0,
    dsTaken = 1,
    dsProcessing = 2,
    dsNotAvailable = 3,
};

enum RewardType : int32_t {
    drResources = 1,
    drModule = 2,
    drUnits = 3,
    drBuilding = 4,
    drUnitProductionAccelerate = 5,
    drBoost = 6,
    drTypes = 7,
};

constexpr uint32_t kMaxDays = 30;    // days a table holds
constexpr uint32_t kMaxDayItems = 3; // reward items of one day
constexpr uint32_t kMaxResourceItems = 3;

// One reward item of a day.
struct RewardItem {
    RewardType type = drTypes;
    // drResources: game resource; drModule: module tier; drUnits: game unit type;
    // drBuilding: game building kind; drBoost: the protocol mini-boost kind.
    int32_t kind = -1;
    // drResources: percent of the capacity; drUnits: units; drUnitProductionAccelerate: the number.
    uint32_t amount = 0;
    // drModule: index of the entry in the record's module rewards.
    int32_t source = -1;
};

typedef std::array<RewardItem, kMaxDayItems> DayItems;

// The amounts granted with a day besides its items.
struct DayTotals {
    uint32_t crystals = 0;
    uint32_t antimatter = 0;
    uint32_t advisorCrystals = 0;
    uint32_t advisorAntimatter = 0;
};

// Days of a table the client keeps: the first kMaxDays. A table without days is not loaded.
uint32_t daysKept(int32_t numDays);
// taken gives dsTaken; otherwise can_take gives dsCanTake; otherwise dsNotAvailable.
DayState dayStateFromProto(const game_logic::daily_rewards::DailyReward& day);
// The day's items, at most three in this order: resources (at most three), the first building,
// modules, units, the production acceleration and the mini boost when present and not 0.
// Entries with no game value (and a mini-boost number that names no boost) are left out, logged.
// Returns the number of items.
uint32_t dayItemsFromProto(const game_logic::daily_rewards::DailyReward& day, DayItems* items);
// Whether the first count items hold a building item.
bool holdsBuildingItem(const DayItems& items, uint32_t count);
DayTotals dayTotalsFromProto(const game_logic::daily_rewards::DailyReward& day);
// percent × capacity / 100 in whole units, computed exactly; capped at the largest uint32.
uint32_t resourceRewardAmount(uint32_t percent, uint32_t capacity);
// The index of the current day: currentDay when it names a day that can be taken or is taken;
// -1 otherwise (also for an index beyond the table).
int32_t currentDayIndex(uint32_t currentDay, std::span<const DayState> states);
// Seconds left in the current day; 0 or less once the day has ended.
int64_t timeLeft(uint32_t resetRewardsTime, int64_t serverNow);

} // namespace daily_rewards
} // namespace gameAPI
