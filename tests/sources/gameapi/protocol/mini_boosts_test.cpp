#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace mini_boosts_test {

using namespace game_logic::mini_boosts;
using wire::Bytes;
namespace rules = gameAPI::mini_boosts;

namespace {

TEST(MiniBoostsWire, GoldenBytes) {
    const Bytes expected = {0x08, 0x17, 0x10, 0x02, 0x18, 0x14, 0x20, 0x88, 0x27};
    EXPECT_EQ(wire::hex(records::miniBoost(ACCELERATION_UNIT_PROD_TIME, 2).SerializeAsString()),
              wire::hex(expected));
    MiniBoost boost;
    ASSERT_TRUE(wire::parses(expected, &boost));
    rules::MiniBoostRecord record;
    ASSERT_TRUE(rules::recordFromProto(boost, &record));
    EXPECT_EQ(record.key.param, rules::mbpUnitRecreation);
    EXPECT_EQ(record.levelNumber, 3u);
    EXPECT_EQ(record.value, 20u);
    EXPECT_EQ(record.endTimestamp, 5000u);
}

TEST(MiniBoostsWire, TypeOutsideOneToTwentyThreeFailsAndIsKept) {
    const Bytes rest = {0x10, 0x00, 0x18, 0x01, 0x20, 0x01};
    for (int64_t type : {0, 24, 1000}) {
        const Bytes data = wire::cat({wire::vfield(1, type), rest});
        EXPECT_FALSE(wire::parses<MiniBoost>(data)) << type;
        EXPECT_EQ(wire::hex(wire::roundTrip<MiniBoost>(data)),
                  wire::hex(wire::cat({rest, wire::vfield(1, type)})));
    }
    for (int64_t type : {1, 23})
        EXPECT_TRUE(wire::parses<MiniBoost>(wire::cat({wire::vfield(1, type), rest}))) << type;
}

TEST(MiniBoostsWire, RequiredFields) {
    const MiniBoost full = records::miniBoost(GRAB_TITAN, 0);
    const wire::RequiredField fields[] = {
        wire::required<MiniBoost>("MiniBoost.type", full, [](MiniBoost* m) { m->clear_type(); }),
        wire::required<MiniBoost>("MiniBoost.level", full, [](MiniBoost* m) { m->clear_level(); }),
        wire::required<MiniBoost>("MiniBoost.value", full, [](MiniBoost* m) { m->clear_value(); }),
        wire::required<MiniBoost>("MiniBoost.end_timestamp", full,
                                  [](MiniBoost* m) { m->clear_end_timestamp(); }),
    };
    wire::expectRequired(fields);
}

TEST(MiniBoostsRules, KeyTableMapsBothWays) {
    namespace b = gameAPI::builds;
    namespace r = gameAPI::resources;
    namespace u = gameAPI::units;
    struct Case {
        MiniBoostType wire;
        rules::MiniBoostKey key;
        rules::MiniBoostSide side;
    };
    const Case cases[] = {
        {ADDITIONAL_UNIT_PLACES, {rules::mbpCapacity, -1}, rules::sideAttack},
        {UNITS_HELICOPTER, {rules::mbpHelicopters, -1}, rules::sideAttack},
        {GRAB_TITAN, {rules::mbpResourceSteal, r::rtTitan}, rules::sideAttack},
        {GRAB_ENERGY, {rules::mbpResourceSteal, r::rtEnergy}, rules::sideAttack},
        {PROD_TITAN, {rules::mbpResourceProduce, r::rtTitan}, rules::sideBase},
        {PROD_ENERGY, {rules::mbpResourceProduce, r::rtEnergy}, rules::sideBase},
        {DAMAGE_SPACE_MARINE, {rules::mbpDamageUnit, u::utMarine}, rules::sideAttack},
        {DAMAGE_RAIDER, {rules::mbpDamageUnit, u::utRider}, rules::sideAttack},
        {DEFENCE_PROTOPLASM_EMITTER, {rules::mbpDamageUnit, 7}, rules::sideAttack},
        {DAMAGE_HEAVY_ROBOT, {rules::mbpDamageUnit, u::utHeavyRobot}, rules::sideAttack},
        {DAMAGE_GATTLING_TOWER, {rules::mbpDamageBuild, 16}, rules::sideBase},
        {DAMAGE_ANTIAIRCRAFT_TOWER, {rules::mbpDamageBuild, b::btAntiAircraftTower}, rules::sideBase},
        {DAMAGE_PLASMA_TOWER, {rules::mbpDamageBuild, b::btPlasmaTower}, rules::sideBase},
        {ACCELERATION_UNIT_PROD_TIME, {rules::mbpUnitRecreation, -1}, rules::sideBase},
    };
    for (const Case& c : cases) {
        rules::MiniBoostKey key;
        ASSERT_TRUE(rules::keyFromWire(c.wire, &key)) << MiniBoostType_Name(c.wire);
        EXPECT_EQ(key.param, c.key.param) << MiniBoostType_Name(c.wire);
        EXPECT_EQ(key.target, c.key.target) << MiniBoostType_Name(c.wire);
        EXPECT_EQ(rules::keyToWire(c.key), c.wire) << MiniBoostType_Name(c.wire);
        rules::MiniBoostSide side = rules::sideBase;
        ASSERT_TRUE(rules::sideOfWire(c.wire, &side));
        EXPECT_EQ(side, c.side) << MiniBoostType_Name(c.wire);
    }
}

TEST(MiniBoostsRules, EveryKindHasItsOwnKey) {
    for (int32_t a = 1; a <= MiniBoostType_MAX; ++a) {
        rules::MiniBoostKey key;
        ASSERT_TRUE(rules::keyFromWire(a, &key)) << a;
        EXPECT_EQ(rules::keyToWire(key), a);
    }
    for (int32_t bad : {0, 24, -7})
        EXPECT_FALSE(rules::keyFromWire(bad, nullptr)) << bad;
    EXPECT_EQ(rules::keyToWire(rules::MiniBoostKey()), 0);
    EXPECT_EQ(rules::keyToWire({rules::mbpDamageBuild, gameAPI::builds::btWall}), 0);
    EXPECT_EQ(rules::keyToWire({rules::mbpCapacity, 0}), 0);
}

TEST(MiniBoostsRules, LevelsAndActivity) {
    EXPECT_EQ(rules::levelNumber(0), 1u);
    EXPECT_EQ(rules::levelNumber(2), 3u);
    EXPECT_EQ(rules::levelNumber(0xFFFFFFFF), 0xFFFFFFFFu);
    struct Case {
        uint32_t end;
        int64_t now;
        bool active;
    };
    const Case cases[] = {{5000, 4999, true},
                          {5000, 5000, true},
                          {5000, 5001, false},
                          {0, 1, false},
                          {0xFFFFFFFF, 0x100000000LL, false},
                          {0xFFFFFFFF, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(rules::isActive(c.end, c.now), c.active) << c.end << " at " << c.now;
}

} // namespace

} // namespace mini_boosts_test
