/*
 * Turns a daily-reward record into the state, items and totals the client works with. A day's
 * items go through one bounded list that the reward groups fill in a fixed order, so an earlier
 * group can use up the slots of a later one. The remaining functions are plain calculations on
 * values the caller passes in, including the server time.
 */
#include "sources/gameapi/protocol/rules/daily_rewards_rules.h"

#include "native/core/log.h"
#include "proto/daily_rewards.pb.h"
#include "proto/mini_boosts.pb.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"

#include <algorithm>
#include <limits>

namespace gameAPI {
namespace daily_rewards {

namespace {

// Appends items to an array the caller owns, which must outlive the list, and counts the slots
// used.
class ItemList {
public:
    explicit ItemList(DayItems* items) : mItems(items) {}
    bool full() const { return mCount == kMaxDayItems; }
    void add(RewardType type, int32_t kind, uint32_t amount, int32_t source) {
        // An item that finds no free slot is dropped silently, so a caller that skips the full()
        // test still stays within the array.
        if (!full()) (*mItems)[mCount++] = {type, kind, amount, source};
    }
    uint32_t count() const { return mCount; }

private:
    DayItems* mItems;
    uint32_t mCount = 0;
};

} // namespace

uint32_t daysKept(int32_t numDays) {
    // The sign is tested before the cast, since -1 would become 4294967295 and be kept as 30 days.
    return numDays <= 0 ? 0 : std::min(uint32_t(numDays), kMaxDays);
}

DayState dayStateFromProto(const game_logic::daily_rewards::DailyReward& day) {
    if (day.taken()) return dsTaken;
    if (day.can_take()) return dsCanTake;
    return dsNotAvailable;
}

uint32_t dayItemsFromProto(const game_logic::daily_rewards::DailyReward& day, DayItems* items) {
    // Resets all slots, so those past the returned count hold drTypes instead of items from an
    // earlier use of the array.
    items->fill(RewardItem());
    ItemList list(items);
    // The index limit counts entries read, not items added: of four entries whose first has an
    // unknown type, only the second and third are added.
    for (int32_t i = 0; i < day.resources_rewards_size() && i < int32_t(kMaxResourceItems) && !list.full();
         ++i) {
        const auto& entry = day.resources_rewards(i);
        resources::ResourceType resource = resources::numResourceTypes;
        if (!resources::resourceTypeFromWire(entry.type(), &resource)) {
            KIV_LOG_ERROR("Daily reward resource of unknown type %d left out\n", int(entry.type()));
            continue;
        }
        // The source is the index in the record, which differs from the item's slot once an entry
        // has been skipped.
        list.add(drResources, resource, entry.percent(), i);
    }
    if (day.build_rewards_size() > 0 && !list.full()) {
        builds::BuildingType building = builds::numBuildingTypes;
        if (builds::buildingTypeFromWire(day.build_rewards(0).type(), &building))
            list.add(drBuilding, building, 0, 0);
        else
            KIV_LOG_ERROR("Daily reward building of unknown type %d left out\n",
                          int(day.build_rewards(0).type()));
    }
    // An entry whose tier is not recognised takes no slot, so a later one can still fill it.
    for (int32_t i = 0; i < day.module_rewards_size() && !list.full(); ++i) {
        modules::ModuleTier tier = modules::numTiers;
        if (modules::tierFromWire(day.module_rewards(i).tier(), &tier)) list.add(drModule, tier, 0, i);
    }
    for (int32_t i = 0; i < day.units_rewards_size() && !list.full(); ++i) {
        const auto& entry = day.units_rewards(i);
        units::UnitType unit = units::numUnitTypes;
        if (units::unitTypeFromWire(entry.type(), &unit)) list.add(drUnits, unit, entry.count(), i);
    }
    // No full() test is needed here, as add makes it and nothing is logged.
    if (day.has_unit_production_accelerate() && day.unit_production_accelerate() != 0)
        list.add(drUnitProductionAccelerate, -1, day.unit_production_accelerate(), -1);
    // Testing for a free slot first avoids an error message about a boost that could not have been
    // added anyway.
    if (day.has_mini_boost_type() && day.mini_boost_type() != 0 && !list.full()) {
        // A plain number on the wire: it must name a boost before it can index the boost table.
        const uint32_t boost = day.mini_boost_type();
        // The range test must come first, because a larger number would turn negative when
        // converted to int for the validity check.
        if (boost <= uint32_t(std::numeric_limits<int32_t>::max()) &&
            game_logic::mini_boosts::MiniBoostType_IsValid(int(boost)))
            list.add(drBoost, int32_t(boost), 0, -1);
        else
            KIV_LOG_ERROR("Daily reward mini boost %u names no boost; left out\n", boost);
    }
    return list.count();
}

bool holdsBuildingItem(const DayItems& items, uint32_t count) {
    // The second bound keeps the loop inside the array when count is larger than a day can hold.
    for (uint32_t i = 0; i < count && i < kMaxDayItems; ++i)
        if (items[i].type == drBuilding) return true;
    return false;
}

DayTotals dayTotalsFromProto(const game_logic::daily_rewards::DailyReward& day) {
    DayTotals totals;
    totals.crystals = day.crystals();
    totals.antimatter = day.antimatter();
    // An unset adviser_rewards reads as protobuf's default instance, so it needs no presence test.
    totals.advisorCrystals = day.adviser_rewards().crystals();
    totals.advisorAntimatter = day.adviser_rewards().antimatter();
    return totals;
}

uint32_t resourceRewardAmount(uint32_t percent, uint32_t capacity) {
    // Whole numbers with a 64-bit product: single precision loses units above 2^24.
    const uint64_t amount = uint64_t(percent) * capacity / 100;
    // 50 percent of 1001 gives 500, the fraction being dropped; 150 percent of 3000000000 gives
    // 4500000000, which is capped to 4294967295.
    return amount > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : uint32_t(amount);
}

int32_t currentDayIndex(uint32_t currentDay, std::span<const DayState> states) {
    if (currentDay >= states.size()) return -1;
    const DayState state = states[currentDay];
    // A day in dsProcessing also gives -1, like one that is not available.
    return state == dsCanTake || state == dsTaken ? int32_t(currentDay) : -1;
}

int64_t timeLeft(uint32_t resetRewardsTime, int64_t serverNow) {
    // Widened to signed 64 bits, so a reset time already past gives a negative number instead of
    // wrapping round.
    return int64_t(resetRewardsTime) - serverNow;
}

} // namespace daily_rewards
} // namespace gameAPI
