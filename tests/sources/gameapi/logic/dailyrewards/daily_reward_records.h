// Daily-reward days and calendars as the game server sends them, for the daily-reward tests.
#pragma once

#include "proto/daily_rewards.pb.h"

#include <string>
#include <vector>

namespace test::daily_reward_records {

namespace gd = game_logic::daily_rewards;

struct DayDesc {
    bool canTake = false;
    bool taken = false;
    uint32_t crystals = 0;
    uint32_t advisorCrystals = 0;
    int building = 0; // protocol building type, 0: none
    uint32_t energyPercent = 0;
    uint32_t accelerate = 0;
    int moduleTier = 0;     // wire tier of a module reward, 0: none
    uint32_t miniBoost = 0; // wire mini-boost kind, 0: none
};

inline gd::DailyReward dayRecord(const DayDesc& desc) {
    gd::DailyReward day;
    if (desc.canTake) day.set_can_take(true);
    if (desc.taken) day.set_taken(true);
    if (desc.crystals) day.set_crystals(desc.crystals);
    if (desc.advisorCrystals) day.mutable_adviser_rewards()->set_crystals(desc.advisorCrystals);
    if (desc.building) day.add_build_rewards()->set_type(game_logic::builds::BuildType(desc.building));
    if (desc.energyPercent) {
        auto* resource = day.add_resources_rewards();
        resource->set_type(game_logic::resources::ENERGY);
        resource->set_percent(desc.energyPercent);
    }
    if (desc.accelerate) day.set_unit_production_accelerate(desc.accelerate);
    if (desc.moduleTier) day.add_module_rewards()->set_tier(game_logic::modules::TierType(desc.moduleTier));
    if (desc.miniBoost) day.set_mini_boost_type(desc.miniBoost);
    return day;
}

// The answer of a calendar request: the days, the current day and the time the next day opens.
inline gd::DailyRewards calendar(const std::vector<DayDesc>& days, uint32_t currentDay, uint32_t resetTime) {
    gd::DailyRewards message;
    message.set_reset_rewards_time(resetTime);
    message.set_current_day(currentDay);
    for (const DayDesc& day : days)
        *message.add_rewards() = dayRecord(day);
    return message;
}

} // namespace test::daily_reward_records
