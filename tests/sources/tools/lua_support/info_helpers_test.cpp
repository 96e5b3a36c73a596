// UnitsHelper, HeroesHelper, TechsHelper and MineBoostHelper over small configs in every star-base
// mode: the configured values by type and level, what the current base changes (the drones'
// discount on hero level-ups, the tutorial's free marines), and bad types, levels and names
// answered with the readers' defaults and a report.
#include "native/common/config.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/sources/tools/lua_support/helper_modes_fixture.h"

#include <gtest/gtest.h>

namespace info_helpers_test {

using gameAPI::Building;
using test::always;
using test::HelperRow;
using test::onAnyBase;

// Puts small unit, hero, technology, mine and drone configs under the script helpers. The expected
// texts in the tests are worked out from these numbers and from the keys each record lacks, so
// adding a key to a level can break a row as surely as changing a value.
class InfoHelpersTest : public test::HelperModesFixture {
protected:
    // Only configs are installed here. Each test makes its base current itself, through enter or
    // checkEveryMode.
    void SetUp() override {
        HelperModesFixture::SetUp();
        installUnits();
        installHeroes();
        installTechs();
        // Two levels of the mine boost: index 0 costs 15 crystals, and index 1 is a record without
        // the key.
        plist::Elem mine = install(config::getIndexByName("production_boosts")).addArray("titan_mine");
        mine.addDict(nullptr).addInt("crystal_cost", 15);
        // An existing but empty level answers 0, as for getInfo_crystalCost(Building.btTitanMine,
        // 1). Level 5 also answers 0, but has no record and raises the attr.isValid() report.
        mine.addDict(nullptr);
        // one drone: 10 % off the cost of research and level-ups, 50 % off their time
        plist::Elem drones = install(config::getIndexByName("advisor_premium")).addArray("drones");
        // The empty record takes index 0, so the discounts sit at index 1, the number of drones
        // that withDronePod gives. Without this placeholder the discounts would move to index 0.
        drones.addDict(nullptr);
        plist::Elem one = drones.addDict(nullptr);
        // The tank's first level-up costs 1000, and 10 % off gives the 900 expected on every base.
        one.addInt("units_upgrade_cost_decrease_percent", 10);
        // Half the time: "2h" is 7200 seconds and becomes 3600, "1d" is 86400 and becomes 43200.
        one.addInt("units_upgrade_time_speedup_percent", 50);
    }
    // Unit type 0 is space_marine and type 1 is grenadier, each an array with one record per
    // level. The other types get no array, which is why getUnitMaxLevel(2) answers -1 with a
    // report.
    void installUnits() {
        plist::Elem units = install(gameAPI::units::kUnitsConfig);
        // Three records make the highest level 2, because unit levels count from 0.
        plist::Elem marine = units.addArray("space_marine");
        plist::Elem first = marine.addDict(nullptr);
        first.addFloat("attack_speed", 1.5f);
        first.addInt("dps", 10);
        // Only this level names a favorite target. Level 1 has no such key and answers 7.
        first.addString("favorite_target", "tower");
        // The default for this factor is 1, not 0, both for a level without the key and for a
        // level that does not exist.
        first.addFloat("favorite_damage_coef", 2.5f);
        first.addInt("health", 50);
        first.addInt("places_count", 1);
        // "favorite" reads as 1 and "closest", on the next level, as 0.
        first.addString("priority", "favorite");
        // Durations are texts that the reader turns into seconds: 1 * 60 + 30 = 90.
        first.addString("prod_time", "1m30s");
        first.addFloat("range", 2.5f);
        // Resource names come back as numbers: "energy" is 1, "antimatter" 2 and, in the
        // technologies, "titan" 0.
        first.addString("research_cost_resource", "energy");
        first.addString("researcher", "");
        first.addInt("researcher_level", 1);
        first.addInt("prod_cost", 25);
        first.addString("prod_cost_resource", "antimatter");
        // Level 1 leaves this key out and answers false.
        first.addBool("shoot_over_wall", true);
        first.addFloat("speed", 3.0f);
        first.addFloat("splash_size", 0.5f);
        // Target names read as "air" 1 and "all" 2, with "ground" 0 in the tank's first record.
        first.addString("target", "air");
        plist::Elem second = marine.addDict(nullptr);
        second.addInt("dps", 20);
        second.addInt("prod_cost", 30);
        // This text is expected to answer Building.btTechCenter, so the config's name and the
        // script constant differ.
        second.addString("researcher", "tech_facility");
        second.addString("target", "all");
        second.addString("priority", "closest");
        // The last level holds nothing but its damage. Its missing target answers 3 and its
        // missing priority 2, each with an unknown-name report.
        marine.addDict(nullptr).addInt("dps", 30);
        // A single record, so the highest level is 0, and dps 7 tells this unit's answers from the
        // marine's.
        plist::Elem grenadier = units.addArray("grenadier").addDict(nullptr);
        grenadier.addInt("dps", 7);
        grenadier.addInt("prod_cost", 12);
        // The limits are keyed by unit name and bound getUnitMaxLevelForUI, while getUnitMaxLevel
        // ignores them.
        plist::Elem limits = install(gameAPI::units::kBuildingLevelLimitsConfig).addDict("units");
        // Below the marine's real highest level of 2, so the UI answer is 1. The grenadier's limit
        // of 5 exceeds its highest level 0 and is answered with 0 and a report.
        limits.addInt("space_marine", 1);
        limits.addInt("grenadier", 5); // above its highest level
    }
    // Hero data lies in four places: level records and grade records under the hero's name, one
    // price list, and the abilities. Damage and health are the sum of a level record and a grade
    // record, so both must be looked at when an expected value changes.
    void installHeroes() {
        plist::Elem heroes = install(config::getIndexByName("heroes"));
        // Hero type 0. Levels count from 1, so level 1 reads index 0, and a level of 0 falls back
        // to the same record with a report.
        plist::Elem tank = heroes.addDict("heroes_params").addArray("tank");
        plist::Elem first = tank.addDict(nullptr);
        first.addFloat("attack_speed", 0.75f);
        first.addInt("dps", 100);
        first.addInt("hp", 1000);
        first.addString("favorite_target", "wall");
        first.addString("priority", "favorite");
        first.addFloat("range", 1.5f);
        first.addBool("shoot_over_wall", true);
        first.addFloat("speed", 2.0f);
        first.addFloat("splash_size", 1.0f);
        first.addString("target", "ground");
        // Without favorite_target this level answers 7, and its favorite damage factor is 1.
        plist::Elem second = tank.addDict(nullptr);
        second.addInt("dps", 110);
        second.addString("priority", "closest");
        // With grade 2 the damage is 130 + 15 = 145, and with grade 1 the health is 1200 + 50 =
        // 1250.
        plist::Elem third = tank.addDict(nullptr);
        third.addInt("dps", 130);
        third.addInt("hp", 1200);
        // A name no reader knows. For a hero it answers 1, the same as "favorite", whereas a unit
        // level without a priority answers 2.
        third.addString("priority", "sniper");
        // Two grades, so getMaxGrade(0) is 2. A hero without an entry here answers 0 with a
        // report.
        plist::Elem grades = heroes.addDict("grade_info").addArray("tank");
        plist::Elem grade1 = grades.addDict(nullptr);
        grade1.addInt("dps", 5);
        grade1.addInt("hp", 50);
        grade1.addInt("max_hero_level", 10);
        grade1.addInt("module_slots", 1);
        plist::Elem grade2 = grades.addDict(nullptr);
        grade2.addInt("dps", 15);
        // The level cap belongs to the grade: getMaxLevel(0, 2) is 20, and the absent grade 3
        // gives 0 and the "maxLevel > 0" report.
        grade2.addInt("max_hero_level", 20);
        grade2.addInt("module_slots", 2);
        // Read by getNumCardForUpgrade(0, 2), which asks with the grade that holds the price.
        grade2.addInt("upgrade_price", 40);
        // The list is not split by hero. Its first record is the price of levelling up from level
        // 1, its second from level 2.
        plist::Elem prices = heroes.addArray("heroes_research_price");
        plist::Elem price1 = prices.addDict(nullptr);
        price1.addInt("cost", 1000);
        price1.addString("cost_resource", "antimatter");
        price1.addString("research_duration", "2h");
        // No cost_resource here, so the resource type for level 2 answers 3.
        plist::Elem price2 = prices.addDict(nullptr);
        price2.addInt("cost", 2000);
        price2.addString("research_duration", "1d");
        // An ability is one record without levels, so getHeroAbilityParameterInt(1, 7, 'chance')
        // still finds 25. Scripts pass the key by name, and an unknown one answers 0.
        plist::Elem abilities = heroes.addDict("abilities");
        plist::Elem shield = abilities.addDict("full_shield");
        shield.addFloat("power", 1.5f);
        shield.addInt("duration", 5);
        abilities.addDict("critical_damage").addInt("chance", 25);
    }
    // Technology type 0 gets two levels, the first one full. Every other type gets a single empty
    // level, so its record is valid while its values are defaults.
    void installTechs() {
        plist::Elem techs = install(gameAPI::techs::kTechnologiesConfig);
        plist::Elem strike = techs.addArray("rocket_strike");
        plist::Elem first = strike.addDict(nullptr);
        first.addInt("capacity", 2);
        first.addFloat("dps", 12.5f);
        first.addFloat("damage", 300.0f);
        first.addFloat("duration", 4.0f);
        first.addFloat("hps", 0.25f);
        first.addFloat("perfomance", 1.25f);
        first.addInt("places_count", 3);
        // 3600 + 60 = 3660 seconds; the research time "2d" below is 2 * 86400 = 172800.
        first.addString("prod_time", "1h1m");
        // This key feeds getTechRange, not a getter of its own name.
        first.addFloat("radius", 3.5f);
        first.addInt("research_cost", 500);
        first.addString("research_cost_resource", "energy");
        first.addString("research_time", "2d");
        first.addInt("researcher_level", 2);
        first.addInt("prod_cost", 40);
        first.addString("prod_cost_resource", "titan");
        first.addFloat("shield", 0.5f);
        // For technologies this key is what getTechTarget reads: "building" is 1 and "unit", on
        // the next level, 2.
        first.addString("favorite_target", "building");
        first.addInt("work_time", 6);
        strike.addDict(nullptr).addString("favorite_target", "unit");
        // Starts at 1 because type 0 was filled above. The empty level makes getTechMaxLevel(9)
        // answer 0, and leaves getTechTarget(1, 0) with no name to read: 3 and a report.
        for (int type = 1; type < gameAPI::techs::numTechTypes; ++type)
            techs.addArray(gameAPI::techs::getTechTypeName(type)).addDict(nullptr);
    }
};

// Every base has one drone pod.
void withDronePod(test::ProfileBuilder& builder) {
    // Runs as the fill of enter, which returns before calling it when there is no base. The hero
    // level-up cost and time then answer 0 instead of the discounted values.
    builder.building(1, Building::btDronPod);
}

// Nearly all rows use always, since plain config values must not depend on the base; only the hero
// level-up cost and time differ without one. The last argument of checkEveryMode demands the
// missing-base report in that mode. Faults come back as text, so one run lists every wrong row.
TEST_F(InfoHelpersTest, ConfiguredValuesInEveryMode) {
    // clang-format off
    const HelperRow rows[] = {
        // units: levels from 0
        always("UnitsHelper:getUnitAttackSpeed(0, 0)", "1.5"),
        always("UnitsHelper:getUnitDPS(0, 0)", "10"),
        always("UnitsHelper:getUnitDPS(0, 2)", "30"),
        always("UnitsHelper:getUnitDPS(1, 0)", "7"),
        always("UnitsHelper:getUnitFavoriteTarget(0, 0) == Building.bgTower", "true"),
        always("UnitsHelper:getUnitFavoriteTarget(0, 1)", "7"),
        always("UnitsHelper:getUnitFavoriteTargetDamageCoef(0, 0)", "2.5"),
        always("UnitsHelper:getUnitFavoriteTargetDamageCoef(0, 1)", "1"),
        always("UnitsHelper:getUnitHealth(0, 0)", "50"),
        always("UnitsHelper:getUnitMaxLevel(0)", "2"),
        always("UnitsHelper:getUnitMaxLevel(1)", "0"),
        always("UnitsHelper:getUnitMaxLevelForUI(0)", "1"),
        always("UnitsHelper:getUnitName(9)", "heavy_robot"),
        always("UnitsHelper:getUnitPlacesCount(0, 0)", "1"),
        always("UnitsHelper:getUnitPriorityTargetType(0, 0)", "1"),
        always("UnitsHelper:getUnitPriorityTargetType(0, 1)", "0"),
        always("UnitsHelper:getUnitProductionTime(0, 0)", "90"),
        always("UnitsHelper:getUnitRange(0, 0)", "2.5"),
        always("UnitsHelper:getUnitResearchResouceType(0, 0)", "1"),
        always("UnitsHelper:getUnitResearcher(0, 0) == Building.btAcademy", "true"),
        always("UnitsHelper:getUnitResearcher(0, 1) == Building.btTechCenter", "true"),
        always("UnitsHelper:getUnitResearcherLevel(0, 0)", "1"),
        always("UnitsHelper:getUnitResourceCount(0, 1)", "30"),
        always("UnitsHelper:getUnitResourceType(0, 0)", "2"),
        always("UnitsHelper:getUnitShootOverWall(0, 0)", "true"),
        always("UnitsHelper:getUnitShootOverWall(0, 1)", "false"),
        always("UnitsHelper:getUnitSpeed(0, 0)", "3"),
        always("UnitsHelper:getUnitSplashSize(0, 0)", "0.5"),
        always("UnitsHelper:getUnitTargetType(0, 0)", "1"),
        always("UnitsHelper:getUnitTargetType(0, 1)", "2"),
        always("UnitsHelper:getUnitType('battlecruiser')", "8"),
        // heroes: levels and grades from 1
        always("HeroesHelper:getAbilityTypeByHeroType(2)", "2"),
        always("HeroesHelper:getDamageTypeName(1)", "splash"),
        always("HeroesHelper:getHeroAbilityParameterInt(1, 7, 'chance')", "25"),
        always("HeroesHelper:getHeroAbilityParameterInt(0, 1, 'missing')", "0"),
        always("HeroesHelper:getHeroAbilityParameterFloat(0, 1, 'power')", "1.5"),
        always("HeroesHelper:getHeroAttackSpeed(0, 1)", "0.75"),
        always("HeroesHelper:getHeroDPS(0, 3, 2)", "145"),
        always("HeroesHelper:getHeroDPS(0, 1, 1)", "105"),
        always("HeroesHelper:getHeroHealth(0, 3, 1)", "1250"),
        always("HeroesHelper:getHeroFavoriteTarget(0, 1) == Building.bgWall", "true"),
        always("HeroesHelper:getHeroFavoriteTarget(0, 2)", "7"),
        always("HeroesHelper:getHeroFavoriteTargetDamageCoef(0, 2)", "1"),
        onAnyBase("HeroesHelper:getHeroLevelUpCost(0, 1)", "900", "0"),
        onAnyBase("HeroesHelper:getHeroLevelUpTime(0, 1)", "3600", "0"),
        onAnyBase("HeroesHelper:getHeroLevelUpTime(0, 2)", "43200", "0"),
        always("HeroesHelper:getHeroLevelUpResourceType(0, 1)", "2"),
        always("HeroesHelper:getHeroPriorityTargetType(0, 1)", "1"),
        always("HeroesHelper:getHeroPriorityTargetType(0, 2)", "0"),
        always("HeroesHelper:getHeroRange(0, 1)", "1.5"),
        always("HeroesHelper:getHeroShootOverWall(0, 1)", "true"),
        always("HeroesHelper:getHeroSpeed(0, 1)", "2"),
        always("HeroesHelper:getHeroSplashSize(0, 1)", "1"),
        always("HeroesHelper:getHeroTargetType(0, 1)", "0"),
        always("HeroesHelper:getMaxGrade(0)", "2"),
        always("HeroesHelper:getMaxLevel(0, 2)", "20"),
        always("HeroesHelper:getNumCardForUpgrade(0, 2)", "40"),
        always("HeroesHelper:getNumModuleSlot(0, 1)", "1"),
        // technologies: levels from 0
        always("TechsHelper:getTechCapacity(0, 0)", "2"),
        always("TechsHelper:getTechDPS(0, 0)", "12.5"),
        always("TechsHelper:getTechDamage(0, 0)", "300"),
        always("TechsHelper:getTechDuration(0, 0)", "4"),
        always("TechsHelper:getTechHPS(0, 0)", "0.25"),
        always("TechsHelper:getTechMaxLevel(0)", "1"),
        always("TechsHelper:getTechMaxLevel(9)", "0"),
        always("TechsHelper:getTechName(4)", "emp_strike"),
        always("TechsHelper:getTechOrder(4)", "7"),
        always("TechsHelper:getTechOrder(5)", "2"),
        always("TechsHelper:getTechOrder(2)", "3"),
        always("TechsHelper:getTechOrder(10)", "10"),
        always("TechsHelper:getTechOrder(-1)", "10"),
        always("TechsHelper:getTechPerfomance(0, 0)", "1.25"),
        always("TechsHelper:getTechPlacesCount(0, 0)", "3"),
        always("TechsHelper:getTechProductionTime(0, 0)", "3660"),
        always("TechsHelper:getTechRange(0, 0)", "3.5"),
        always("TechsHelper:getTechResearchResouceCount(0, 0)", "500"),
        always("TechsHelper:getTechResearchResouceType(0, 0)", "1"),
        always("TechsHelper:getTechResearchTime(0, 0)", "172800"),
        always("TechsHelper:getTechResearcher(0, 0)", "34"),
        always("TechsHelper:getTechResearcher(7, 99)", "34"),
        always("TechsHelper:getTechResearcherLevel(0, 0)", "2"),
        always("TechsHelper:getTechResourceCount(0, 0)", "40"),
        always("TechsHelper:getTechResourceType(0, 0)", "0"),
        always("TechsHelper:getTechShield(0, 0)", "0.5"),
        always("TechsHelper:getTechTarget(0, 0)", "1"),
        always("TechsHelper:getTechTarget(0, 1)", "2"),
        always("TechsHelper:getTechType('hacking')", "9"),
        always("TechsHelper:getTechWorkTime(0, 0)", "6"),
        always("MineBoostHelper:getInfo_crystalCost(Building.btTitanMine, 0)", "15"),
        always("MineBoostHelper:getInfo_crystalCost(Building.btTitanMine, 1)", "0"),
    };
    // clang-format on
    EXPECT_EQ(checkEveryMode(rows, &withDronePod, true), "");
}

// Bad types, levels, grades and names from scripts: each answers the reader's default and raises
// its report, never a fatal one.
TEST_F(InfoHelpersTest, BadArgumentsAnswerDefaultsWithAReport) {
    // Some answers are not plain zeros. getHeroDPS(0, 4, 1) finds no level 4 but still adds the 5
    // of grade 1.
    const struct {
        const char* expression;
        const char* answer;
        // Text of the failed assertion as written in the helpers, so rewording an assertion there
        // breaks its row. Null asks for no particular report, but a fatal one still fails the row.
        const char* report;
    } cases[] = {
        {"UnitsHelper:getUnitName(10)", "", "unitType < numUnitTypes"},
        {"UnitsHelper:getUnitName(-1)", "", "unitType < numUnitTypes"},
        {"UnitsHelper:getUnitDPS(10, 0)", "0", "attr.isValid()"},
        {"UnitsHelper:getUnitDPS(0, 3)", "0", "attr.isValid()"},
        {"UnitsHelper:getUnitDPS(0, -1)", "0", "attr.isValid()"},
        {"UnitsHelper:getUnitFavoriteTargetDamageCoef(0, 3)", "1", "attr.isValid()"},
        {"UnitsHelper:getUnitMaxLevel(2)", "-1", "attr.isValid() && attr.getNumElems() > 0"},
        {"UnitsHelper:getUnitMaxLevelForUI(1)", "0", "levelLimit <= maxLevel"},
        {"UnitsHelper:getUnitType('dragon')", "10", "!\"Unknown unit type name!\""},
        {"UnitsHelper:getUnitType(nil)", "10", "!\"Unknown unit type name!\""},
        {"UnitsHelper:getUnitTargetType(0, 2)", "3", "!\"Unknown target type name!\""},
        {"UnitsHelper:getUnitPriorityTargetType(0, 2)", "2", "!\"Unknown priority target type name!\""},
        {"HeroesHelper:getAbilityTypeByHeroType(3)", "3", nullptr},
        {"HeroesHelper:getAbilityTypeByHeroType(-1)", "3", nullptr},
        {"HeroesHelper:getDamageTypeName(2)", "", "damageType < numDamageTypes"},
        {"HeroesHelper:getDamageTypeName(-1)", "", "damageType < numDamageTypes"},
        {"HeroesHelper:getHeroAbilityParameterInt(3, 1, 'chance')", "0",
         "type < AbilityType::numAbilityTypes"},
        {"HeroesHelper:getHeroAbilityParameterFloat(0, 1, nil)", "0", nullptr},
        // a level or grade below 1 reads the first record
        {"HeroesHelper:getHeroRange(0, 0)", "1.5", "level > 0"},
        {"HeroesHelper:getHeroDPS(0, 1, 0)", "105", "grade > 0"},
        {"HeroesHelper:getHeroDPS(0, 4, 1)", "5", "attr.isValid()"},
        {"HeroesHelper:getHeroRange(3, 1)", "0", "attr.isValid()"},
        {"HeroesHelper:getHeroPriorityTargetType(0, 3)", "1", "!\"Unknown priority target type name!\""},
        {"HeroesHelper:getMaxGrade(1)", "0", "attr.isValid()"},
        {"HeroesHelper:getMaxLevel(0, 3)", "0", "maxLevel > 0"},
        {"HeroesHelper:getHeroLevelUpResourceType(0, 2)", "3", nullptr},
        {"TechsHelper:getTechName(10)", "", "techType < numTechTypes"},
        {"TechsHelper:getTechDamage(10, 0)", "0", "attr.isValid()"},
        {"TechsHelper:getTechDamage(0, 2)", "0", "attr.isValid()"},
        {"TechsHelper:getTechType('')", "10", "!\"Unknown tech type name!\""},
        {"TechsHelper:getTechTarget(1, 0)", "3", "!\"Unknown tech target type name!\""},
        {"MineBoostHelper:getInfo_crystalCost(Building.btTitanMine, 5)", "0", "attr.isValid()"},
        {"MineBoostHelper:getInfo_crystalCost(-1, 0)", "0", "attr.isValid()"},
    };
    // One base serves the whole table, as the rows only read.
    enter(test::hmOwn, &withDronePod);
    for (const auto& c : cases) {
        // Cleared for each row, or a report raised by an earlier expression could satisfy a later
        // one.
        mAsserts->clear();
        EXPECT_EQ(eval(c.expression), c.answer) << c.expression;
        if (c.report) {
            EXPECT_TRUE(mAsserts->has(c.report)) << c.expression;
        }
        for (const test::RaisedAssert& raised : mAsserts->raised())
            EXPECT_FALSE(raised.fatal) << c.expression << ": " << raised.expression;
    }
}

// The first marines are free while the tutorial runs on a base without an energy generator; the
// configured cost without a base.
TEST_F(InfoHelpersTest, UnitResourceCountFollowsTheTutorialOfTheCurrentBase) {
    // Varies the two conditions of the free marines one at a time: the tutorial running and the
    // generator missing. Only the first case meets both.
    const struct {
        const char* name;
        test::HelperMode mode;
        bool tutorial;
        bool generator;
        // Cost of the marine at level index 1, configured as 30.
        const char* level1;
        // Stays at the configured 12 in every case, which shows that the tutorial does not make
        // all units free.
        const char* grenadier;
    } cases[] = {
        {"tutorial", test::hmOwn, true, false, "0", "12"},
        {"tutorial with a generator", test::hmOwn, true, true, "30", "12"},
        {"after the tutorial", test::hmOwn, false, false, "30", "12"},
        {"no base", test::hmNoBase, false, false, "30", "12"},
    };
    for (const auto& c : cases) {
        // The fill is not called for hmNoBase, so that case's flags build nothing and serve only
        // the expected value below.
        enter(c.mode, [&](test::ProfileBuilder& builder) {
            builder.tutorial(c.tutorial);
            if (c.generator) builder.building(2, Building::btEnergyGenerator);
        });
        EXPECT_EQ(eval("UnitsHelper:getUnitResourceCount(0, 1)"), c.level1) << c.name;
        // only the marine's first levels are free
        EXPECT_EQ(eval("UnitsHelper:getUnitResourceCount(1, 0)"), c.grenadier) << c.name;
        // Level index 0 follows the same rule with its own price, 25, so its expected text is
        // derived from the flags instead of taking another column.
        EXPECT_EQ(eval("UnitsHelper:getUnitResourceCount(0, 0)"), c.tutorial && !c.generator ? "0" : "25")
            << c.name;
    }
}

} // namespace info_helpers_test
