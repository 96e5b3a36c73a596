#include "proto/units.pb.h"
#include "sources/gameapi/protocol/rules/units_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace units_test {

using namespace game_logic::units;
using wire::Bytes;

namespace {

UnitAttack unitAttack(UnitType type, uint32_t count, uint32_t level) {
    UnitAttack m;
    m.set_type(type);
    m.set_count(count);
    m.set_level(level);
    return m;
}

Units unitsOf(UnitType type, uint32_t count) {
    Units m;
    m.set_type(type);
    m.set_count(count);
    return m;
}

UnitLevel unitLevel(UnitType type, uint32_t level) {
    UnitLevel m;
    m.set_group(UNIT_GROUP_2);
    m.set_type(type);
    m.set_level(level);
    return m;
}

DebugUnitsAttackGroup testArmy() {
    DebugUnitsAttackGroup m;
    m.set_group_id(3);
    *m.add_units() = unitAttack(GRENADIER, 5, 2);
    *m.add_units() = unitAttack(HEAVY_ROBOT, 1, 7);
    return m;
}

DebugUnitsAttack bareList() {
    DebugUnitsAttack m;
    *m.add_units() = unitAttack(BUGGY, 2, 1);
    return m;
}

} // namespace

TEST(Units, GameTypesConvertBothWays) {
    const char* names[] = {"space_marine",  "grenadier",  "raider", "light_robot",
                           "robomine",      "helicopter", "buggy",  "protoplasm_emitter",
                           "battlecruiser", "heavy_robot"};
    for (int32_t type = 0; type < gameAPI::units::numUnitTypes; ++type) {
        const int32_t wire = gameAPI::units::unitTypeToWire(type);
        EXPECT_EQ(wire, type + 1);
        EXPECT_TRUE(UnitType_IsValid(wire));
        gameAPI::units::UnitType back = gameAPI::units::numUnitTypes;
        ASSERT_TRUE(gameAPI::units::unitTypeFromWire(wire, &back));
        EXPECT_EQ(back, type);
        EXPECT_STREQ(gameAPI::units::unitTypeName(type), names[type]);
    }
    EXPECT_EQ(gameAPI::units::unitTypeFromWire(BATTLECRUISER, nullptr), true);
}

TEST(Units, OutOfRangeValuesHaveNoConversion) {
    for (int32_t wire : {0, 11, -1, INT32_MIN, INT32_MAX}) {
        gameAPI::units::UnitType out = gameAPI::units::utBuggy;
        EXPECT_FALSE(gameAPI::units::unitTypeFromWire(wire, &out)) << wire;
        EXPECT_EQ(out, gameAPI::units::utBuggy) << wire;
    }
    for (int32_t type : {-1, 10, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(gameAPI::units::unitTypeToWire(type), 0) << type;
        EXPECT_STREQ(gameAPI::units::unitTypeName(type), "") << type;
    }
}

TEST(Units, EnumValidity) {
    struct Case {
        int value;
        bool unitType;
        bool unitGroup;
    };
    const Case cases[] = {{0, false, false}, {1, true, true},   {3, true, true},
                          {4, true, false},  {10, true, false}, {11, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(UnitType_IsValid(c.value), c.unitType) << c.value;
        EXPECT_EQ(UnitGroup_IsValid(c.value), c.unitGroup) << c.value;
    }
}

TEST(Units, UnsetFieldsReadTheirDefaults) {
    const UnitLevel level;
    EXPECT_EQ(level.type(), SPACE_MARINE);
    EXPECT_EQ(level.group(), UNIT_GROUP_1);
    const UnitAttack attack;
    gameAPI::units::UnitType game = gameAPI::units::numUnitTypes;
    ASSERT_TRUE(gameAPI::units::unitTypeFromWire(attack.type(), &game));
    EXPECT_EQ(game, gameAPI::units::utMarine);
    EXPECT_FALSE(attack.has_star_port_uid());
    EXPECT_EQ(attack.star_port_uid(), 0u);
}

TEST(Units, GoldenBytes) {
    UnitAttack withPort = unitAttack(BATTLECRUISER, 4, 12);
    withPort.set_star_port_uid(300);
    struct Case {
        std::string encoded;
        Bytes expected;
    };
    const Case cases[] = {
        {unitsOf(GRENADIER, 20).SerializeAsString(), {0x08, 0x02, 0x10, 0x14}},
        {unitLevel(HEAVY_ROBOT, 3).SerializeAsString(), {0x08, 0x02, 0x10, 0x0A, 0x18, 0x03}},
        {withPort.SerializeAsString(), {0x08, 0x09, 0x10, 0x04, 0x18, 0x0C, 0x20, 0xAC, 0x02}},
        {bareList().SerializeAsString(), {0x0A, 0x06, 0x08, 0x07, 0x10, 0x02, 0x18, 0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.encoded), wire::hex(c.expected));
}

TEST(Units, InvalidTypeGoesToUnknownFieldsAndFailsTheEnclosingParse) {
    const Bytes attack = wire::cat({wire::vfield(1, 11), wire::vfield(2, 5), wire::vfield(3, 2)});
    UnitAttack parsed;
    const Bytes again = wire::roundTrip<UnitAttack>(attack, &parsed);
    EXPECT_FALSE(parsed.has_type());
    EXPECT_EQ(parsed.type(), SPACE_MARINE);
    EXPECT_EQ(parsed.count(), 5u);
    EXPECT_EQ(parsed.level(), 2u);
    EXPECT_EQ(wire::hex(again),
              wire::hex(wire::cat({wire::vfield(2, 5), wire::vfield(3, 2), wire::vfield(1, 11)})));
    EXPECT_FALSE(
        wire::parses<DebugUnitsAttackGroup>(wire::cat({wire::vfield(1, 1), wire::lfield(2, attack)})));

    const Bytes level = wire::cat({wire::vfield(1, 4), wire::vfield(2, 1), wire::vfield(3, 2)});
    UnitLevel parsedLevel;
    EXPECT_EQ(wire::hex(wire::roundTrip<UnitLevel>(level, &parsedLevel)),
              wire::hex(wire::cat({wire::vfield(2, 1), wire::vfield(3, 2), wire::vfield(1, 4)})));
    EXPECT_FALSE(parsedLevel.has_group());
    EXPECT_FALSE(parsedLevel.IsInitialized());
}

TEST(Units, UnknownFieldsAreWrittenBackAfterKnownOnes) {
    const Bytes in = wire::cat({wire::vfield(7, 99), wire::vfield(1, 2), wire::vfield(2, 1)});
    EXPECT_EQ(wire::hex(wire::roundTrip<Units>(in)),
              wire::hex(wire::cat({wire::vfield(1, 2), wire::vfield(2, 1), wire::vfield(7, 99)})));
}

TEST(Units, RequiredFields) {
    const wire::RequiredField fields[] = {
        wire::required<Units>("Units.type", unitsOf(RAIDER, 1), [](Units* m) { m->clear_type(); }),
        wire::required<Units>("Units.count", unitsOf(RAIDER, 1), [](Units* m) { m->clear_count(); }),
        wire::required<UnitLevel>("UnitLevel.group", unitLevel(RAIDER, 1),
                                  [](UnitLevel* m) { m->clear_group(); }),
        wire::required<UnitLevel>("UnitLevel.type", unitLevel(RAIDER, 1),
                                  [](UnitLevel* m) { m->clear_type(); }),
        wire::required<UnitLevel>("UnitLevel.level", unitLevel(RAIDER, 1),
                                  [](UnitLevel* m) { m->clear_level(); }),
        wire::required<UnitAttack>("UnitAttack.type", unitAttack(RAIDER, 1, 1),
                                   [](UnitAttack* m) { m->clear_type(); }),
        wire::required<UnitAttack>("UnitAttack.count", unitAttack(RAIDER, 1, 1),
                                   [](UnitAttack* m) { m->clear_count(); }),
        wire::required<UnitAttack>("UnitAttack.level", unitAttack(RAIDER, 1, 1),
                                   [](UnitAttack* m) { m->clear_level(); }),
        wire::required<DebugUnitsAttackGroup>("DebugUnitsAttackGroup.group_id", testArmy(),
                                              [](DebugUnitsAttackGroup* m) { m->clear_group_id(); }),
        wire::required<DebugUnitsAttackGroup>(
            "DebugUnitsAttackGroup.units.1.count", testArmy(),
            [](DebugUnitsAttackGroup* m) { m->mutable_units(1)->clear_count(); }),
        wire::required<DebugUnitsAttack>("DebugUnitsAttack.units.0.level", bareList(),
                                         [](DebugUnitsAttack* m) { m->mutable_units(0)->clear_level(); }),
    };
    wire::expectRequired(fields);
    EXPECT_TRUE(wire::parses<DebugUnitsAttack>({}));
}

} // namespace units_test
