#include "proto/technology.pb.h"
#include "sources/gameapi/protocol/rules/technology_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace technology_test {

using namespace game_logic::technology;
using wire::Bytes;

namespace {

TechnologyAttack techAttack(TechnologyType type, uint32_t count, uint32_t level) {
    TechnologyAttack m;
    m.set_type(type);
    m.set_count(count);
    m.set_level(level);
    return m;
}

Technology stock(TechnologyType type, uint32_t count) {
    Technology m;
    m.set_type(type);
    m.set_count(count);
    return m;
}

TechnologyLevel techLevel(TechnologyType type, uint32_t level) {
    TechnologyLevel m;
    m.set_group(TECHNOLOGY_GROUP_1);
    m.set_type(type);
    m.set_level(level);
    return m;
}

DebugTechnologyAttackGroup testArmy() {
    DebugTechnologyAttackGroup m;
    m.set_group_id(4);
    *m.add_technologies() = techAttack(FURY, 2, 3);
    return m;
}

} // namespace

TEST(Technology, GameTechnologiesConvertBothWays) {
    const char* names[] = {"rocket_strike", "kinetic_armor", "earthquake",    "fury",       "emp_strike",
                           "nano_heal",     "teleport",      "energy_shield", "durty_bomb", "hacking"};
    for (int32_t type = 0; type < gameAPI::techs::numTechTypes; ++type) {
        const int32_t wire = gameAPI::techs::techTypeToWire(type);
        EXPECT_EQ(wire, type + 1);
        EXPECT_TRUE(TechnologyType_IsValid(wire));
        gameAPI::techs::TechType back = gameAPI::techs::numTechTypes;
        ASSERT_TRUE(gameAPI::techs::techTypeFromWire(wire, &back));
        EXPECT_EQ(back, type);
        EXPECT_STREQ(gameAPI::techs::techTypeName(type), names[type]);
    }
    for (int32_t wire : {0, 11, -3, INT32_MIN})
        EXPECT_FALSE(gameAPI::techs::techTypeFromWire(wire, nullptr)) << wire;
    EXPECT_EQ(gameAPI::techs::techTypeToWire(gameAPI::techs::numTechTypes), 0);
    EXPECT_STREQ(gameAPI::techs::techTypeName(-1), "");
}

TEST(Technology, TargetGroupsMapOntoObjectGroups) {
    struct Case {
        int32_t wire;
        bool valid;
        gameAPI::techs::ObjectsGroup group;
    };
    const Case cases[] = {
        {1, true, gameAPI::techs::ogFlyUnits},        {3, true, gameAPI::techs::ogHQ},
        {8, true, gameAPI::techs::ogWalls},           {9, false, gameAPI::techs::numObjectsGroups},
        {0, false, gameAPI::techs::numObjectsGroups}, {-8, false, gameAPI::techs::numObjectsGroups},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TechnologyTargetGroup_IsValid(c.wire), c.valid) << c.wire;
        gameAPI::techs::ObjectsGroup group = gameAPI::techs::numObjectsGroups;
        EXPECT_EQ(gameAPI::techs::objectsGroupFromWire(c.wire, &group), c.valid) << c.wire;
        EXPECT_EQ(group, c.group) << c.wire;
    }
    EXPECT_EQ(gameAPI::techs::objectsGroupToWire(gameAPI::techs::ogWalls), 8);
    EXPECT_EQ(gameAPI::techs::objectsGroupToWire(gameAPI::techs::ogFlyHeroes), 0);
    EXPECT_EQ(gameAPI::techs::objectsGroupToWire(gameAPI::techs::ogGroundHeroes), 0);
}

TEST(Technology, EnumValidityAndDefaults) {
    EXPECT_FALSE(TechnologyType_IsValid(0));
    EXPECT_TRUE(TechnologyType_IsValid(10));
    EXPECT_FALSE(TechnologyType_IsValid(11));
    EXPECT_TRUE(TechnologyGroup_IsValid(1));
    EXPECT_FALSE(TechnologyGroup_IsValid(2));
    const TechnologyLevel level;
    EXPECT_EQ(level.type(), ROCKET_STRIKE);
    EXPECT_EQ(level.group(), TECHNOLOGY_GROUP_1);
    gameAPI::techs::TechType game = gameAPI::techs::numTechTypes;
    ASSERT_TRUE(gameAPI::techs::techTypeFromWire(level.type(), &game));
    EXPECT_EQ(game, gameAPI::techs::ttAirStrike);
}

TEST(Technology, GoldenBytes) {
    EXPECT_EQ(wire::hex(stock(HACKING, 2).SerializeAsString()), "08 0A 10 02");
    EXPECT_EQ(wire::hex(techLevel(NANO_HEAL, 5).SerializeAsString()), "08 01 10 06 18 05");
    EXPECT_EQ(wire::hex(testArmy().SerializeAsString()), "08 04 12 06 08 04 10 02 18 03");
}

TEST(Technology, InvalidGroupGoesToUnknownFieldsAndFailsTheParse) {
    const Bytes in = wire::cat({wire::vfield(1, 2), wire::vfield(2, 3), wire::vfield(3, 4)});
    TechnologyLevel parsed;
    EXPECT_EQ(wire::hex(wire::roundTrip<TechnologyLevel>(in, &parsed)),
              wire::hex(wire::cat({wire::vfield(2, 3), wire::vfield(3, 4), wire::vfield(1, 2)})));
    EXPECT_FALSE(parsed.has_group());
    EXPECT_EQ(parsed.type(), EARTHQUAKE);
    EXPECT_EQ(parsed.level(), 4u);
    EXPECT_FALSE(wire::parses<TechnologyLevel>(in));
    const Bytes badType = wire::cat({wire::vfield(1, 0), wire::vfield(2, 1), wire::vfield(3, 1)});
    EXPECT_FALSE(wire::parses<DebugTechnologyAttack>(wire::lfield(1, badType)));
}

TEST(Technology, RequiredFields) {
    const wire::RequiredField fields[] = {
        wire::required<Technology>("Technology.type", stock(FURY, 1), [](Technology* m) { m->clear_type(); }),
        wire::required<Technology>("Technology.count", stock(FURY, 1),
                                   [](Technology* m) { m->clear_count(); }),
        wire::required<TechnologyLevel>("TechnologyLevel.group", techLevel(FURY, 1),
                                        [](TechnologyLevel* m) { m->clear_group(); }),
        wire::required<TechnologyLevel>("TechnologyLevel.type", techLevel(FURY, 1),
                                        [](TechnologyLevel* m) { m->clear_type(); }),
        wire::required<TechnologyLevel>("TechnologyLevel.level", techLevel(FURY, 1),
                                        [](TechnologyLevel* m) { m->clear_level(); }),
        wire::required<TechnologyAttack>("TechnologyAttack.type", techAttack(FURY, 1, 1),
                                         [](TechnologyAttack* m) { m->clear_type(); }),
        wire::required<TechnologyAttack>("TechnologyAttack.count", techAttack(FURY, 1, 1),
                                         [](TechnologyAttack* m) { m->clear_count(); }),
        wire::required<TechnologyAttack>("TechnologyAttack.level", techAttack(FURY, 1, 1),
                                         [](TechnologyAttack* m) { m->clear_level(); }),
        wire::required<DebugTechnologyAttackGroup>(
            "DebugTechnologyAttackGroup.group_id", testArmy(),
            [](DebugTechnologyAttackGroup* m) { m->clear_group_id(); }),
        wire::required<DebugTechnologyAttackGroup>(
            "DebugTechnologyAttackGroup.technologies.0.type", testArmy(),
            [](DebugTechnologyAttackGroup* m) { m->mutable_technologies(0)->clear_type(); }),
    };
    wire::expectRequired(fields);
}

} // namespace technology_test
