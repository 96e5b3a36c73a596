#include "proto/special_offers.pb.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/sync_actions_rules.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace sync_actions_test {

using namespace game_logic::special_offers;
namespace rules = gameAPI::special_offers;
namespace pr = profile_records;

TEST(SyncActionsRules, TypesAndScriptNames) {
    const struct {
        int32_t wire;
        rules::SyncActionType type;
        const char* scriptName;
    } cases[] = {
        {BUILD_ADD, rules::satBuildAdd, "satBuildAdd"},
        {ENABLED_OR_EXTEND_PREMIUM_ADVISOR, rules::satEnabledOrExtendPremiumAdvisor,
         "satEnabledOrExtendPremiumAdvisor"},
        {ERROR, rules::satError, "satError"},
        {CRYSTALS_JECKPOT_ADD, rules::satCrystalsJeckpotAdd, "satCrystalsJeckpotAdd"},
        {ACTION_16, rules::satAction16, ""},
        {SURFACE_ADD, rules::satSurfaceAdd, ""},
    };
    for (const auto& c : cases) {
        rules::SyncActionType type = rules::numSyncActionTypes;
        ASSERT_TRUE(rules::syncActionTypeFromWire(c.wire, &type)) << c.wire;
        EXPECT_EQ(type, c.type);
        EXPECT_STREQ(rules::syncActionTypeScriptName(type), c.scriptName);
    }
    for (int32_t type = 0; type <= rules::satCrystalsJeckpotAdd; ++type)
        EXPECT_STRNE(rules::syncActionTypeScriptName(type), "") << type;
    EXPECT_FALSE(rules::syncActionTypeFromWire(0, nullptr));
    EXPECT_FALSE(rules::syncActionTypeFromWire(20, nullptr));
    EXPECT_STREQ(rules::syncActionTypeScriptName(rules::numSyncActionTypes), "");
    EXPECT_EQ(rules::kNoOfferRewardAction, 19);
    for (int32_t type = 0; type < rules::numSyncActionTypes; ++type)
        EXPECT_EQ(rules::syncActionAppliesOnEventOwnBase(type), type == rules::satCrystalsAdd) << type;
}

TEST(SyncActionsRules, ValuesWithinTheGamesRanges) {
    auto withResource = [](game_logic::resources::ResourcesType type) {
        SyncAction action = pr::syncAction(SET_RESOURCES_COUNT);
        action.mutable_resource()->set_type(type);
        return action;
    };
    int32_t resource = -1;
    EXPECT_TRUE(rules::settableResource(withResource(game_logic::resources::TITAN), &resource));
    EXPECT_EQ(resource, gameAPI::resources::rtTitan);
    EXPECT_TRUE(rules::settableResource(withResource(game_logic::resources::ENERGY), &resource));
    EXPECT_EQ(resource, gameAPI::resources::rtEnergy);
    EXPECT_FALSE(rules::settableResource(withResource(game_logic::resources::ANTIMATTER), nullptr));
    EXPECT_FALSE(rules::settableResource(pr::syncAction(SET_RESOURCES_COUNT), nullptr));

    const struct {
        uint32_t surface;
        bool ok;
    } surfaces[] = {{0, true}, {5, true}, {6, false}, {4294967295u, false}};
    for (const auto& s : surfaces) {
        SyncAction action = pr::syncAction(SURFACE_ADD);
        action.set_surface_type(s.surface);
        int32_t surface = -1;
        EXPECT_EQ(rules::surfaceOfAction(action, &surface), s.ok) << s.surface;
        EXPECT_EQ(surface, s.ok ? int32_t(s.surface) : -1) << s.surface;
    }

    const struct {
        uint32_t index;
        int32_t ships;
        bool ok;
        int32_t place;
    } ships[] = {{1, 3, true, 0},   {3, 3, true, 2},   {0, 3, false, -1},
                 {4, 3, false, -1}, {1, 0, false, -1}, {4294967295u, 2147483647, false, -1}};
    for (const auto& s : ships) {
        SyncAction action = pr::syncAction(STAR_SHIP_UPGRADE);
        action.set_star_ship_index(s.index);
        int32_t place = -1;
        EXPECT_EQ(rules::starShipPlace(action, s.ships, &place), s.ok) << s.index;
        EXPECT_EQ(place, s.place) << s.index;
    }
}

TEST(SyncActionsRules, PremiumAdvisorIsOnlyExtended) {
    const struct {
        int64_t current;
        uint32_t finish;
        uint32_t now;
        bool extended;
        int64_t left;
    } cases[] = {
        {0, 2000, 1000, true, 1000},     {500, 2000, 1000, true, 1000}, {1000, 2000, 1000, false, 1000},
        {5000, 2000, 1000, false, 5000}, {0, 100, 1000, false, 0}, // a finish in the past gives nothing
    };
    for (const auto& c : cases) {
        int64_t left = c.current;
        EXPECT_EQ(rules::extendedAdvisorTime(c.current, c.finish, c.now, &left), c.extended) << c.current;
        EXPECT_EQ(left, c.left) << c.current;
    }
}

} // namespace sync_actions_test
