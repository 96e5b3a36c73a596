/*
 * Checks the lookups of technologies: level parameters read from a config, and the fixed tables
 * that tie types to names, order, protocol values and object groups. The parameter tests rely on
 * the small config installed in `SetUp`, whose gaps and odd values are deliberate inputs. Failed
 * lookups return a default, or the `num...` value of the enum, and many of them also record an
 * assertion. `takeAsserts()` hands over what has gathered since its last call, so where it stands
 * decides which calls a check covers.
 */
#include "sources/gameapi/logic/technology/techs.h"

#include <cmath>
#include <limits>

#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "tests/sources/gameapi/logic/config_fixture.h"

namespace techs_test {

using namespace gameAPI::techs;
using Asserts = std::vector<std::string>;
namespace builds = gameAPI::builds;

// Installs technologies in four states: two levels, one level, an empty list and, for hacking
// among others, no entry.
class TechsTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        const plist::Elem root = install(kTechnologiesConfig);
        const plist::Elem rocket = root.addArray("rocket_strike");
        // Level 0 has a capacity and nothing else; the full set of values sits at level 1, since
        // levels are indexes into the array.
        rocket.addDict(nullptr).addInt("capacity", 1);
        const plist::Elem second = rocket.addDict(nullptr);
        second.addString("research_time", "2h");
        second.addString("prod_time", "1m30s");
        second.addFloat("damage", 12.5f);
        second.addInt("research_cost", 300);
        second.addString("research_cost_resource", "energy");
        second.addString("favorite_target", "unit");
        // A float where an int is read: 3.9 is cut to 3, not rounded to 4.
        second.addFloat("capacity", 3.9f);
        const plist::Elem teleport = root.addArray("teleport").addDict(nullptr);
        teleport.addString("research_time", "7200"); // no unit letter
        teleport.addFloat("capacity", std::numeric_limits<float>::quiet_NaN());
        // 1e12 is far above the largest 32-bit int, so the cost can't be converted and reads as 0.
        teleport.addFloat("prod_cost", 1e12f);
        // An empty array is a case of its own: the entry exists but has no levels.
        root.addArray("fury");
    }
};

TEST_F(TechsTest, LevelParameters) {
    EXPECT_EQ(getInfo_capacity(ttAirStrike, 0), 1);
    EXPECT_EQ(getInfo_capacity(ttAirStrike, 1), 3);
    // Times are texts with unit letters turned into seconds: "2h" is 7200 and "1m30s" is 60 + 30 =
    // 90.
    EXPECT_FLOAT_EQ(getInfo_researchTime(ttAirStrike, 1), 7200.0f);
    EXPECT_FLOAT_EQ(getInfo_prodTime(ttAirStrike, 1), 90.0f);
    EXPECT_FLOAT_EQ(getInfo_damage(ttAirStrike, 1), 12.5f);
    EXPECT_FLOAT_EQ(getInfo_dps(ttAirStrike, 1), 0.0f); // missing key
    EXPECT_EQ(getInfo_researchCost(ttAirStrike, 1), 300);
    EXPECT_EQ(getInfo_researchCostResource(ttAirStrike, 1), gameAPI::resources::rtEnergy);
    EXPECT_EQ(getInfo_favoriteTarget(ttAirStrike, 1), ttUnits);
    EXPECT_FLOAT_EQ(getInfo_researchTime(ttTeleport, 0), 0.0f); // "7200" has no unit
    // No researcher is configured for teleport, so the tech center is the default.
    EXPECT_EQ(getInfo_researcher(ttTeleport, 0), builds::btTechCenter);
    EXPECT_EQ(builds::btTechCenter, 34);
    // A missing key, a time without a unit and an absent researcher all fall back silently.
    EXPECT_EQ(takeAsserts(), Asserts());

    // Config numbers made ints: NaN and out of range give the default.
    EXPECT_EQ(getInfo_capacity(ttTeleport, 0), 0);
    EXPECT_EQ(getInfo_prodCost(ttTeleport, 0), 0);

    // Missing texts assert in their name lookups.
    EXPECT_EQ(getInfo_prodCostResource(ttTeleport, 0), gameAPI::resources::numResourceTypes);
    EXPECT_EQ(getInfo_favoriteTarget(ttTeleport, 0), numTargetTypes);
    EXPECT_EQ(takeAsserts(), (Asserts{"name && *name", "!\"Unknown tech target type name!\""}));
}

TEST_F(TechsTest, MissingLevelsGiveDefaultsAfterOneAssertion) {
    // Covers one level past the last, a negative level, a technology without an entry and types
    // outside the enum. Two getters are called per pair, hence two assertions.
    for (const auto& [type, level] :
         {std::pair<int, int>{ttAirStrike, 2}, {ttAirStrike, -1}, {ttHacking, 0}, {12, 0}, {-1, 0}}) {
        EXPECT_EQ(getInfo_researchCost(type, level), 0) << type << " " << level;
        EXPECT_FLOAT_EQ(getInfo_hps(type, level), 0.0f);
        EXPECT_EQ(takeAsserts(), (Asserts{"attr.isValid()", "attr.isValid()"})) << type << " " << level;
    }
}

TEST_F(TechsTest, MaxLevels) {
    // The result is the index of the last level, not a count: two entries give 1 and one gives 0.
    // That leaves -1 to mean no levels at all.
    EXPECT_EQ(getInfo_techMaxLevel(ttAirStrike), 1);
    EXPECT_EQ(getInfo_techMaxLevel(ttTeleport), 0);
    for (int type : {int(ttFury), int(ttHacking), -1, 10}) {
        EXPECT_EQ(getInfo_techMaxLevel(type), -1) << type;
        EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid() && attr.getNumElems() > 0"}) << type;
    }
}

TEST_F(TechsTest, NamesOrderAndProtocol) {
    // The display order differs from the type's number, so it is listed apart. The protocol value
    // is the type plus 1.
    const struct {
        const char* name;
        int type;
        int order;
    } types[] = {
        {"rocket_strike", ttAirStrike, 0}, {"kinetic_armor", ttKineticArmor, 1},
        {"earthquake", ttEarthQuake, 3},   {"fury", ttFury, 4},
        {"emp_strike", ttEMPBlock, 7},     {"nano_heal", ttNanoHeal, 2},
        {"teleport", ttTeleport, 5},       {"energy_shield", ttEnergyShield, 6},
        {"durty_bomb", ttDurtyBomb, 8},    {"hacking", ttHacking, 9},
    };
    for (const auto& c : types) {
        EXPECT_EQ(getTechTypeByName(c.name), c.type) << c.name;
        EXPECT_STREQ(getTechTypeName(c.type), c.name);
        EXPECT_EQ(getTechOrder(c.type), c.order) << c.name;
        EXPECT_EQ(typeToProto(c.type), c.type + 1);
        EXPECT_EQ(typeFromProto(c.type + 1), c.type);
    }
    // An unknown type sorts after the ten known ones, whose orders run from 0 to 9, and does so
    // without an assertion.
    EXPECT_EQ(getTechOrder(10), 10);
    EXPECT_EQ(getTechOrder(-1), 10);
    EXPECT_EQ(takeAsserts(), Asserts());

    // Lookup is exact and case-sensitive. "air_strike" resembles the enumerator, but the config
    // name of `ttAirStrike` is "rocket_strike".
    for (const char* name : {"air_strike", "Fury", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(getTechTypeByName(name), numTechTypes);
        EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown tech type name!\""});
    }
    // Protocol value 0 stands for no valid type, which the offset of 1 keeps free.
    for (int type : {10, -1}) {
        EXPECT_STREQ(getTechTypeName(type), "");
        EXPECT_EQ(typeToProto(type), 0);
        EXPECT_EQ(takeAsserts(), (Asserts{"techType < numTechTypes", "techType < numTechTypes"}));
    }
    // Valid values are 1 to 10. After subtracting 1, 11 becomes 10 and 0 becomes -1, both outside
    // the types.
    for (int value : {11, 0, -3}) {
        EXPECT_EQ(typeFromProto(value), numTechTypes) << value;
        EXPECT_EQ(takeAsserts(), Asserts{"techType < numTechTypes"});
    }

    EXPECT_EQ(getTargetTypeByName("all"), ttAny);
    EXPECT_EQ(getTargetTypeByName("building"), ttBase);
    EXPECT_STREQ(getTargetTypeName(ttUnits), "unit");
    // The singular "unit" is the name, so the plural is unknown. The three assertions below follow
    // the order of the three failing calls.
    EXPECT_EQ(getTargetTypeByName("units"), numTargetTypes);
    EXPECT_STREQ(getTargetTypeName(3), "");
    EXPECT_STREQ(getTargetTypeName(-1), "");
    EXPECT_EQ(takeAsserts(), (Asserts{"!\"Unknown tech target type name!\"", "targetType < numTargetTypes",
                                      "targetType < numTargetTypes"}));
}

TEST_F(TechsTest, ObjectsGroups) {
    // The group can't be told from a building's name: the amplifying tower counts as an ordinary
    // building, and the science facility and experimental lab have no group. Types outside the
    // enum have none either.
    const struct {
        int buildingType;
        int group;
    } buildings[] = {
        {builds::btHeadquarters, ogHQ},
        {builds::btSpaceHeadquarters, ogHQ},
        {builds::btGattlingTower, ogTowers},
        {builds::btPlasmaTower_am, ogTowers},
        {builds::btSpaceTeslaTower, ogTowers},
        {builds::btAmplifyingTower, ogBuildings},
        {builds::btTitanStorage, ogStorages},
        {builds::btAntimatterStorage, ogStorages},
        {builds::btGenerator_TE_am, ogMinings},
        {builds::btEnergyGenerator, ogMinings},
        {builds::btWall, ogWalls},
        {builds::btSpaceWall, ogWalls},
        {builds::btScienceFacility, numObjectsGroups},
        {builds::btExperimentalLab, numObjectsGroups},
        {builds::btSpacePlatform, ogBuildings},
        {builds::btAcademy, ogBuildings},
        {builds::numBuildingTypes, numObjectsGroups},
        {-1, numObjectsGroups},
    };
    for (const auto& c : buildings)
        EXPECT_EQ(getObjectsGroupByBuildingType(c.buildingType), c.group) << c.buildingType;
    // The table above samples a few towers; this count over the whole enum catches a type that
    // enters or leaves the group unnoticed.
    int towers = 0;
    for (int type = 0; type < builds::numBuildingTypes; ++type)
        towers += getObjectsGroupByBuildingType(type) == ogTowers;
    EXPECT_EQ(towers, 18);

    // Indexed by unit type, 0 to 9.
    const int units[] = {ogGroundUnits, ogGroundUnits, ogGroundUnits, ogGroundUnits, ogFlyUnits,
                         ogFlyUnits,    ogGroundUnits, ogFlyUnits,    ogFlyUnits,    ogGroundUnits};
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ(getObjectsGroupByUnitType(type), units[type]) << type;
    EXPECT_EQ(getObjectsGroupByUnitType(10), numObjectsGroups);
    EXPECT_EQ(getObjectsGroupByUnitType(-1), numObjectsGroups);

    EXPECT_EQ(getObjectsGroupByHeroType(0), ogGroundHeroes);
    EXPECT_EQ(getObjectsGroupByHeroType(1), ogGroundHeroes);
    EXPECT_EQ(getObjectsGroupByHeroType(2), ogFlyHeroes);
    // Proves that the building and unit lookups above, bad types included, raised no assertion.
    // Bad hero types do raise one.
    EXPECT_EQ(takeAsserts(), Asserts());
    for (int hero : {3, -1}) {
        EXPECT_EQ(getObjectsGroupByHeroType(hero), numObjectsGroups);
        EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown hero :(\""});
    }

    // The misspelled text is the key itself: the correctly spelled "ground_units_rate" is unknown
    // below, so changing it here or in the table alone breaks the lookup.
    EXPECT_STREQ(getObjectsGroupName(ogGroundUnits), "groud_units_rate"); // spelled so
    EXPECT_EQ(getObjectsGroupByName("groud_units_rate"), ogGroundUnits);
    EXPECT_EQ(getObjectsGroupByName("ground_heroes_rate"), ogGroundHeroes);
    // Groups use the same offset of 1: ground heroes are group 9 and become 10, and 1 turns back
    // into group 0, flying units.
    EXPECT_EQ(objectsGroupToProto(ogGroundHeroes), 10);
    EXPECT_EQ(objectsGroupFromProto(1), ogFlyUnits);
    EXPECT_EQ(takeAsserts(), Asserts());
    EXPECT_EQ(getObjectsGroupByName("ground_units_rate"), numObjectsGroups);
    // An empty name is caught by a check of its own, with a different assertion from an unknown
    // name.
    EXPECT_EQ(getObjectsGroupByName(""), numObjectsGroups);
    EXPECT_STREQ(getObjectsGroupName(10), "");
    EXPECT_EQ(objectsGroupToProto(-1), 0);
    EXPECT_EQ(objectsGroupFromProto(11), numObjectsGroups);
    EXPECT_EQ(objectsGroupFromProto(0), numObjectsGroups);
    // Six failing calls, six assertions in call order. The conversions in both directions share
    // one text, so a change in their number shows up here.
    EXPECT_EQ(
        takeAsserts(),
        (Asserts{"!\"Couldn't find objects group by param name!\"", "objectsGroupName && *objectsGroupName",
                 "objectsGroup < numObjectsGroups", "techObjectGroup < numObjectsGroups",
                 "techObjectGroup < numObjectsGroups", "techObjectGroup < numObjectsGroups"}));
}

} // namespace techs_test
