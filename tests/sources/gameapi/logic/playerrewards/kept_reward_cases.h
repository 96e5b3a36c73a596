// Rewards whose record is kept whole for a later claim (war games, duels): the cases at and one
// past the items' cap and the chips' per-tier sums, with what the kept record holds.
#pragma once

#include "proto/modules.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace test::kept_reward {

// One chip entry, used both as input for fill and as expected output for check; the tier number is
// cast straight to the wire's TierType.
struct Chip {
    int tier; // 1 to 3
    uint32_t count;
};

// One row of the table: fill reads items, chips and attributes, and check reads the kept fields.
// The two defaults let rows without a module leave the attribute lists out.
struct Case {
    const char* name;
    int items;
    std::vector<Chip> chips;
    int keptItems;
    std::vector<Chip> keptChips;      // in tier order
    std::vector<int> attributes = {}; // the first item's module's, when set
    std::vector<int> keptAttributes = {};
};

inline const std::vector<Case>& cases() {
    constexpr int cap = gameAPI::PlayerReward::kMaxItems;
    // Built once on the first call, so the returned reference stays valid. Three chip entries are
    // kept as they arrived, while a fourth makes them sums per tier: 2 + 1 = 3 for tier 1 and 5 +
    // 7 = 12 for tier 2, with no entry for the absent tier 3. Attributes keep their first
    // appearances, so 3, 1, 3, 3, 1, 2 becomes 3, 1, 2.
    static const std::vector<Case> all = {
        {"items at the cap", cap, {}, cap, {}},
        {"items one past the cap", cap + 1, {}, cap, {}},
        {"one chip a tier", 1, {{3, 4}, {1, 2}, {2, 7}}, 1, {{3, 4}, {1, 2}, {2, 7}}},
        {"a fourth chip sums per tier", 1, {{2, 5}, {1, 2}, {2, 7}, {1, 1}}, 1, {{1, 3}, {2, 12}}},
        {"module attributes kept once each", 1, {}, 1, {}, {3, 1, 3, 3, 1, 2}, {3, 1, 2}},
    };
    return all;
}

// Items carry their index as their count, so the kept ones show their order.
inline void fill(game_logic::rewards::PlayerReward* reward, const Case& c) {
    // check expects this same id, so the two must change together.
    reward->set_id(7);
    reward->set_event_type(game_logic::rewards::CHIPS_REMOVE);
    for (int i = 0; i < c.items; ++i) {
        game_logic::rewards::RewardItem* item = reward->add_items();
        item->set_visualization_type(game_logic::rewards::NO_CHEST);
        item->set_item_type(game_logic::rewards::CRYSTALS);
        item->set_count(uint32_t(i));
        // Only the first item gets a module, under the same condition that check uses before it
        // reads the attributes.
        if (i == 0 && !c.attributes.empty()) {
            game_logic::modules::ModuleReward* module = item->mutable_module();
            module->set_module_type(game_logic::modules::MODULE_TYPE_TOWER_GATLING);
            module->set_tier(game_logic::modules::TIER_TYPE_SIMPLE);
            module->set_module_level(1);
            for (int kind : c.attributes)
                module->add_module_attributes(game_logic::modules::ModuleAttribute(kind));
        }
    }
    // The event info is created by the first mutable call, so a case without chips leaves it
    // unset.
    for (const Chip& chip : c.chips) {
        game_logic::modules::Chip* record = reward->mutable_chips_remove_event_info()->add_chips();
        record->set_tier(game_logic::modules::TierType(chip.tier));
        record->set_count(chip.count);
    }
}

inline void check(const game_logic::rewards::PlayerReward* kept, const Case& c) {
    // A failed ASSERT returns from this function only; the caller carries on with its next
    // statement.
    ASSERT_NE(kept, nullptr) << c.name;
    EXPECT_EQ(kept->id(), 7u) << c.name;
    ASSERT_EQ(kept->items_size(), c.keptItems) << c.name;
    for (int i = 0; i < c.keptItems; ++i)
        EXPECT_EQ(kept->items(i).count(), uint32_t(i)) << c.name << ", item " << i;
    if (!c.attributes.empty()) {
        const auto& kinds = kept->items(0).module().module_attributes();
        EXPECT_EQ(std::vector<int>(kinds.begin(), kinds.end()), c.keptAttributes) << c.name;
    }
    const auto& chips = kept->chips_remove_event_info().chips();
    // The sizes must agree before the loop indexes keptChips by the record's positions.
    ASSERT_EQ(size_t(chips.size()), c.keptChips.size()) << c.name;
    for (int i = 0; i < chips.size(); ++i) {
        EXPECT_EQ(int(chips.Get(i).tier()), c.keptChips[size_t(i)].tier) << c.name << ", chip " << i;
        EXPECT_EQ(chips.Get(i).count(), c.keptChips[size_t(i)].count) << c.name << ", chip " << i;
    }
}

} // namespace test::kept_reward
