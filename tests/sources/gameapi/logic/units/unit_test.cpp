/*
 * Writes a small unit config by hand and checks the functions that read it by unit type and level,
 * together with the name tables and the protocol numbers of the unit enums. A lookup that finds no
 * match answers with the number of values in its enum, which no real value equals, and a name or
 * index lookup also raises a report. The tests take the reports after each group of calls, so an
 * empty list shows that a fallback was silent.
 */
#include "sources/gameapi/logic/units/unit.h"

#include <limits>

#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "tests/sources/gameapi/logic/config_fixture.h"
#include "tests/support/log_capture.h"

namespace unit_test {

using namespace gameAPI::units;
using Asserts = std::vector<std::string>;
namespace builds = gameAPI::builds;

// Installs three units: one with many levels and almost no keys, one with nearly every key, and
// one with values that cannot be used. The other unit types are left out, so they stand for units
// without config.
class UnitTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        mUnits = install(kUnitsConfig);
        const plist::Elem marine = mUnits.addArray("space_marine");
        // Twelve levels numbered from 0, with a health that tells them apart: level 11 has 111.
        // The highest level is therefore 11, not 12.
        for (int level = 0; level < 12; ++level)
            marine.addDict(nullptr).addInt("health", 100 + level);
        const plist::Elem raider = mUnits.addArray("raider").addDict(nullptr);
        // Each value differs from what a level without the key gives, so a getter that missed its
        // key would be noticed.
        raider.addString("researcher", "helipad");
        raider.addString("favorite_target", "tower");
        raider.addFloat("favorite_damage_coef", 2.5f);
        raider.addString("priority", "favorite");
        raider.addString("target", "air");
        raider.addBool("shoot_over_wall", true);
        raider.addString("research_time", "1d");
        raider.addString("prod_cost_resource", "antimatter");
        // A fraction on purpose, to show how the integer getter treats it.
        raider.addFloat("dps", 7.8f);
        const plist::Elem robot = mUnits.addArray("light_robot").addDict(nullptr);
        robot.addString("researcher", "laboratory");
        // The group is called "tower", so this plural is an unknown name.
        robot.addString("favorite_target", "towers");
        // Far below the smallest int, about -2.1e9, so it cannot be converted.
        robot.addFloat("health", -1e15f);
    }
    plist::Elem mUnits;
};

TEST_F(UnitTest, LevelParameters) {
    EXPECT_EQ(getInfo_health(utMarine, 11), 111);
    EXPECT_EQ(getInfo_researcher(utRider, 0), builds::btHelicopterPlatform);
    EXPECT_EQ(getInfo_favoriteTarget(utRider, 0), builds::bgTower);
    EXPECT_FLOAT_EQ(getInfo_favoriteDamageCoef(utRider, 0), 2.5f);
    EXPECT_EQ(getInfo_priority(utRider, 0), pttFavorite);
    EXPECT_EQ(getInfo_target(utRider, 0), ttAir);
    EXPECT_TRUE(getInfo_shootOverWall(utRider, 0));
    // "1d" is one day: 24 * 60 * 60 = 86400 seconds.
    EXPECT_FLOAT_EQ(getInfo_researchTime(utRider, 0), 86400.0f);
    EXPECT_EQ(getInfo_prodCostResource(utRider, 0), gameAPI::resources::rtAntimatter);
    // 7.8 is cut to 7, not rounded to 8.
    EXPECT_EQ(getInfo_dps(utRider, 0), 7);
    // Defaults of a level without the keys.
    EXPECT_FLOAT_EQ(getInfo_favoriteDamageCoef(utMarine, 0), 1.0f);
    // The marine has only health. A missing researcher means the academy and a missing favorite
    // target means none, both without a report.
    EXPECT_EQ(getInfo_researcher(utMarine, 0), builds::btAcademy);
    EXPECT_EQ(getInfo_favoriteTarget(utMarine, 0), builds::numBuildingGroups); // silently
    EXPECT_FALSE(getInfo_shootOverWall(utMarine, 0));
    EXPECT_FLOAT_EQ(getInfo_speed(utMarine, 0), 0.0f);
    EXPECT_EQ(takeAsserts(), Asserts());

    // Priority and target have no silent default: a missing key ends as an unknown name, with the
    // enum's count as the result and a report.
    EXPECT_EQ(getInfo_priority(utMarine, 0), numPriorityTargetTypes);
    EXPECT_EQ(getInfo_target(utMarine, 0), numTargetTypes);
    EXPECT_EQ(takeAsserts(),
              (Asserts{"!\"Unknown priority target type name!\"", "!\"Unknown target type name!\""}));

    test::LogCapture log;
    // An unknown building type is both logged and reported, and gives the count value.
    EXPECT_EQ(getInfo_researcher(utLightRobot, 0), builds::numBuildingTypes);
    EXPECT_TRUE(log.contains("Can't fins building typename = 'laboratory'\n"));
    EXPECT_EQ(getInfo_favoriteTarget(utLightRobot, 0), builds::numBuildingGroups);
    // Unlike the unknown names, the number out of range raises no report, as the list below shows.
    EXPECT_EQ(getInfo_health(utLightRobot, 0), 0); // out of the int range: the default
    EXPECT_EQ(takeAsserts(),
              (Asserts{"!\"Unknown building type name!\"", "!\"Unknown building group name!\""}));

    // One past the last level, a negative level, a unit without config, and two numbers that are
    // not unit types. They share one path: the element is not found, 0 is returned and one report
    // is raised.
    for (const auto& [type, level] :
         {std::pair<int, int>{utMarine, 12}, {utMarine, -1}, {utBuggy, 0}, {10, 0}, {-1, 0}}) {
        EXPECT_EQ(getInfo_placesCount(type, level), 0) << type << " " << level;
        EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid()"}) << type << " " << level;
    }
}

// The level shown to the player is the smaller of the configured limit and the highest level in
// the unit config. Without a usable limit the latter is used alone.
TEST_F(UnitTest, MaxLevelForTheInterface) {
    EXPECT_EQ(getInfo_unitMaxLevel(utMarine), 11);
    EXPECT_EQ(getInfo_unitMaxLevelForUI(utMarine), 11); // no limits config entry
    const plist::Elem limits = install(kBuildingLevelLimitsConfig).addDict("units");
    // Against a highest level of 11, a limit of 8 lowers the result, 11 leaves it as it is, and 15
    // is cut back to 11 with a report.
    const struct {
        int limit;
        int level;
        bool asserted;
    } cases[] = {{8, 8, false}, {11, 11, false}, {15, 11, true}};
    for (const auto& c : cases) {
        // Writes the same key in each round, so a case counts on its value taking the place of the
        // one before.
        limits.addInt("space_marine", c.limit);
        EXPECT_EQ(getInfo_unitMaxLevelForUI(utMarine), c.level) << c.limit;
        EXPECT_EQ(takeAsserts(), c.asserted ? Asserts{"levelLimit <= maxLevel"} : Asserts()) << c.limit;
    }
    // A limit that is not a number is treated as absent, and silently: the only report taken below
    // belongs to the buggy.
    limits.addFloat("space_marine", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(getInfo_unitMaxLevelForUI(utMarine), 11);
    // A unit without levels gives -1, so a caller must not use the result as a level unchecked.
    EXPECT_EQ(getInfo_unitMaxLevel(utBuggy), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid() && attr.getNumElems() > 0"});
}

// Checks five enums with one loop. The position of a name in its list is the enum value expected
// for it, so the lists must follow the order of the enums, and the length of a list is the value
// expected for an unknown name.
TEST_F(UnitTest, NameLookups) {
    typedef int (*ByName)(const char*);
    typedef const char* (*NameOf)(int);
    const struct {
        ByName byName;
        NameOf nameOf;
        std::vector<const char*> names;
        const char* unknown;
        const char* outOfRange;
    } tables[] = {
        {&getUnitTypeByName,
         &getUnitTypeName,
         {"space_marine", "grenadier", "raider", "light_robot", "robomine", "helicopter", "buggy",
          "protoplasm_emitter", "battlecruiser", "heavy_robot"},
         "!\"Unknown unit type name!\"",
         "unitType < numUnitTypes"},
        {&getAttackTypeByName,
         &getAttackTypeName,
         {"damage", "heal"},
         "!\"Unknown attack type name!\"",
         "attackType < numAttackTypes"},
        {&getDamageTypeByName,
         &getDamageTypeName,
         {"unit", "splash"},
         "!\"Unknown damage type name!\"",
         "damageType < numDamageTypes"},
        {&getPriorityTargetTypeByName,
         &getPriorityTargetTypeName,
         {"closest", "favorite"},
         "!\"Unknown priority target type name!\"",
         "priorityTargetType < numPriorityTargetTypes"},
        {&getTargetTypeByName,
         &getTargetTypeName,
         {"ground", "air", "all"},
         "!\"Unknown target type name!\"",
         "targetType < numTargetTypes"},
    };
    for (const auto& t : tables) {
        const int count = int(t.names.size());
        for (int value = 0; value < count; ++value) {
            EXPECT_EQ(t.byName(t.names[value]), value) << t.names[value];
            EXPECT_STREQ(t.nameOf(value), t.names[value]);
        }
        EXPECT_EQ(takeAsserts(), Asserts()) << t.unknown;
        // A partial name, a wrong case, an empty text and null are all unknown and must not match.
        // The cast gives the list one element type, which a bare nullptr would prevent.
        for (const char* name : {"marine", "Heal", "", static_cast<const char*>(nullptr)}) {
            EXPECT_EQ(t.byName(name), count) << t.unknown;
            EXPECT_EQ(takeAsserts(), Asserts{t.unknown});
        }
        // The first value past the end and a negative one give the same report, so the upper bound
        // check alone has to catch -1 as well.
        for (int value : {count, -1}) {
            EXPECT_STREQ(t.nameOf(value), "") << t.outOfRange;
            EXPECT_EQ(takeAsserts(), Asserts{t.outOfRange});
        }
    }
    EXPECT_STREQ(getArmyTypeName(atDailyUnits), "daily_units");
    EXPECT_STREQ(getArmyTypeName(4), "");
    EXPECT_EQ(takeAsserts(), Asserts{"armyType < numArmyTypes"});
}

// Protocol numbers are one higher than the enum values, so type 0 travels as 1 and 0 is left for
// an invalid type.
TEST_F(UnitTest, ProtocolNumbers) {
    for (int type = 0; type < numUnitTypes; ++type) {
        EXPECT_EQ(typeToProto(type), type + 1);
        EXPECT_EQ(typeFromProto(type + 1), type);
    }
    EXPECT_EQ(takeAsserts(), Asserts());
    for (int type : {10, -1}) {
        EXPECT_EQ(typeToProto(type), 0);
        EXPECT_EQ(takeAsserts(), Asserts{"unitType < numUnitTypes"});
    }
    // 11 would become 10, one past the last type, while 0 and -5 lie below the first protocol
    // number. Each gives numUnitTypes and a report.
    for (int value : {11, 0, -5}) {
        EXPECT_EQ(typeFromProto(value), numUnitTypes);
        EXPECT_EQ(takeAsserts(), Asserts{"unitType < numUnitTypes"});
    }
}

} // namespace unit_test
