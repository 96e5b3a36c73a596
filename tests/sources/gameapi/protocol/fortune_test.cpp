#include "proto/special_offers.pb.h"
#include "sources/gameapi/protocol/rules/fortune_rules.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/sync_actions_rules.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace fortune_test {

using namespace game_logic::special_offers;
namespace rules = gameAPI::special_offers;
namespace pr = profile_records;

TEST(FortuneRules, ApplyTypes) {
    EXPECT_EQ(rules::fortuneApplyTypeFromWire(WITH_VIDEO), rules::fatWithVideo);
    EXPECT_EQ(rules::fortuneApplyTypeFromWire(FREE), rules::fatFree);
    EXPECT_EQ(rules::fortuneApplyTypeFromWire(WITH_FORCE_VIDEO), rules::fatWithForceVideo);
    EXPECT_EQ(rules::fortuneApplyTypeFromWire(4), rules::fatWithVideo);
    EXPECT_TRUE(rules::fortuneActiveBeforeIcon(rules::fatWithForceVideo));
    EXPECT_FALSE(rules::fortuneActiveBeforeIcon(rules::fatFree));
    EXPECT_FALSE(rules::fortuneActiveBeforeIcon(rules::fatWithVideo));

    SpectiaOfferFortune offer = pr::fortune("w");
    EXPECT_EQ(rules::fortuneWheel(offer).applyType, rules::fatWithVideo);
    offer.set_apply_type(WITH_FORCE_VIDEO);
    EXPECT_EQ(rules::fortuneWheel(offer).applyType, rules::fatWithForceVideo);
}

TEST(FortuneRules, SegmentsFromActions) {
    auto action = [](SyncActionType type) { return pr::syncAction(type); };
    SyncAction module = action(MODULE_ADD);
    module.mutable_module()->set_tier(game_logic::modules::TIER_TYPE_LEGENDARY);
    SyncAction crystals = action(CRYSTALS_ADD);
    crystals.set_count(250);
    SyncAction antimatter = action(ANTIMATTER_ADD);
    antimatter.set_count(3);
    SyncAction reinforcement = action(REINFORCEMENT_ADD);
    reinforcement.set_count(4);
    SyncAction energy = action(SET_RESOURCES_COUNT);
    energy.mutable_resource()->set_type(game_logic::resources::ENERGY);
    energy.mutable_resource()->set_count(999);
    energy.set_count(700);
    SyncAction jackpot = action(CRYSTALS_JECKPOT_ADD);
    jackpot.set_count(5000);
    SyncAction other = action(BUILD_ADD);
    other.set_count(12);
    const struct {
        const char* name;
        SyncAction action;
        rules::FortuneSegment segment;
    } cases[] = {
        {"module tier", module, {rules::satModuleAdd, 3, 0, 2}},
        {"crystals", crystals, {rules::satCrystalsAdd, 3, 250, 3}},
        {"antimatter", antimatter, {rules::satAntimatterAdd, 3, 3, 3}},
        {"reinforcement", reinforcement, {rules::satReinforcementAdd, 3, 4, 3}},
        {"resource type and the action's count",
         energy,
         {rules::satSetResourcesCount, gameAPI::resources::rtEnergy, 700, 3}},
        {"jackpot", jackpot, {rules::satCrystalsJeckpotAdd, 3, 5000, 3}},
        {"other kinds keep the defaults", other, {rules::satBuildAdd, 3, 0, 3}},
    };
    for (const auto& c : cases) {
        const rules::FortuneSegment segment = rules::fortuneSegment(c.action);
        EXPECT_EQ(segment.actionType, c.segment.actionType) << c.name;
        EXPECT_EQ(segment.resourceType, c.segment.resourceType) << c.name;
        EXPECT_EQ(segment.count, c.segment.count) << c.name;
        EXPECT_EQ(segment.moduleTier, c.segment.moduleTier) << c.name;
    }
}

TEST(FortuneRules, WheelKeepsItsLimits) {
    SpectiaOfferFortune offer = pr::fortune("wheel");
    for (int i = 0; i < 40; ++i) {
        SyncAction* action = offer.add_items()->mutable_sync_action();
        *action = pr::syncAction(i < 2 ? CRYSTALS_JECKPOT_ADD : CRYSTALS_ADD);
        action->set_count(uint32_t(i));
        if (i >= 2) continue;
        for (int w = 0; w < 5; ++w)
            *action->add_fortune_jeckpot_winners() =
                pr::winner(uint32_t(i * 10 + w), std::to_string(i * 10 + w));
    }
    const rules::FortuneWheel wheel = rules::fortuneWheel(offer);
    ASSERT_EQ(wheel.segments.size(), size_t(rules::kMaxFortuneSegments));
    EXPECT_EQ(wheel.segments[31].count, 31u);
    ASSERT_EQ(wheel.winners.size(), size_t(rules::kMaxJackpotWinners));
    const uint32_t stamps[] = {0, 1, 2, 3, 4, 10, 11, 12};
    for (size_t i = 0; i < wheel.winners.size(); ++i)
        EXPECT_EQ(wheel.winners[i].timestamp, stamps[i]) << i;
    EXPECT_EQ(wheel.winners[7].id, "id-12");
}

TEST(FortuneRules, WinnerTextsAreCutOnCharacterBoundaries) {
    SpectiaOfferFortune offer = pr::fortune("wheel");
    SyncAction* action = offer.add_items()->mutable_sync_action();
    *action = pr::syncAction(CRYSTALS_JECKPOT_ADD);
    // 31 two-byte letters fill 62 bytes; the 32nd would cross byte 63.
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "\xD0\x96";
    *action->add_fortune_jeckpot_winners() = pr::winner(1, name);
    action->mutable_fortune_jeckpot_winners(0)->set_id(std::string(100, 'i'));
    const rules::FortuneWheel wheel = rules::fortuneWheel(offer);
    ASSERT_EQ(wheel.winners.size(), 1u);
    EXPECT_EQ(wheel.winners[0].name.size(), 62u);
    EXPECT_EQ(wheel.winners[0].name, name.substr(0, 62));
    EXPECT_EQ(wheel.winners[0].id, std::string(63, 'i'));
}

} // namespace fortune_test
