// StarBaseHelper on buildings, star ports, drones, heroes, active modules, costs and times: each
// function a row answered in every mode, the refused indices and types, and creating a building
// (built first, announced only once its construction starts).
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/tools/lua_support/star_base_helper_fixture.h"

namespace star_base_helper_buildings_test {

using gameAPI::Building;
using gameAPI::Module;
using test::StarBaseHelperFixture;
namespace pd = game_logic::profile_data;

// Runs StarBaseHelper calls as Lua text against a base with buildings, modules and a drone, and
// compares the answers as strings with tables that have a column per mode. SetUp installs the
// costs, times and limits those tables are computed from, so a number changed there changes
// expected answers further down. objects() builds the profile; enterWithObjects() loads it, starts
// the base if there is one and drops the reports raised on the way. The value and refusal tables
// share one base per mode, while the creation tests load a new one for each case, because a
// created building stays in the base.
class StarBaseHelperBuildingsTest : public StarBaseHelperFixture {
protected:
    void SetUp() override {
        StarBaseHelperFixture::SetUp();
        test::fillModulesConfig(install(config::getIndexByName("modules")));
        // The maximum levels are reset after the modules config is replaced, so that none taken
        // from an earlier config is used with this one. TearDown resets them again for the tests
        // that follow.
        Module::_resetMaxLevels();
        // A titan storage costs 10 titan and 10 s at level 0; three may stand from headquarters level 1.
        plist::Elem storage = config::get(config::getIndexByName("buildings")).getElement("titan_storage");
        // Writes into entries fetched by index, so the storage array has to hold four levels
        // already. The cost grows by 10 a level: level 1 costs 10 * (1 + 1) = 20, the answer of
        // getBuildingUpgradeCost(Building.btTitanStorage, 1).
        for (uint32_t level = 0; level < 4; ++level) {
            plist::Elem entry = storage.getElementAt(level);
            entry.addInt("cost", 10 * int(level + 1));
            entry.addString("cost_resource", "titan");
            entry.addString("build_time", "10s");
            entry.addInt("hq_level", 1);
        }
        plist::Elem limits = install(config::getIndexByName("building_limits")).addArray("titan_storage");
        // The position in the array is the headquarters level. The base's headquarters is at level
        // 3, so three storages may stand, which leaves room for the one the creation test builds.
        for (int count : {0, 3, 3, 3})
            limits.addInt(nullptr, count);
        plist::Elem marine = install(gameAPI::units::kUnitsConfig)
                                 .addArray(gameAPI::units::getUnitTypeName(gameAPI::units::utMarine));
        const struct {
            const char* prodTime;
            int researchCost;
            const char* researchTime;
        } marineLevels[] = {{"1m", 5, "30s"}, {"2m", 15, "90s"}};
        // Levels count from 0, so a script asking for level 1 reads the second entry. Its 2m are
        // answered as 60 s of production, halved by the command centre of objects(), and as the
        // full 120 s where the time serves a crystal cost.
        for (const auto& level : marineLevels) {
            plist::Elem entry = marine.addDict(nullptr);
            entry.addString("prod_time", level.prodTime);
            entry.addInt("research_cost", level.researchCost);
            entry.addString("research_time", level.researchTime);
        }
        // Every technology at level 1: 90 s to produce, 7 and an hour to research.
        plist::Elem techs = install(gameAPI::techs::kTechnologiesConfig);
        for (int type = 0; type < gameAPI::techs::numTechTypes; ++type) {
            plist::Elem levels = techs.addArray(gameAPI::techs::getTechTypeName(type));
            // Level 0 is an empty entry that holds the place, so the values below land at index 1,
            // the level the technology rows ask for. Their 90 s come back unhalved despite the
            // command centre.
            levels.addDict(nullptr);
            plist::Elem entry = levels.addDict(nullptr);
            entry.addString("prod_time", "90s");
            entry.addInt("research_cost", 7);
            entry.addString("research_time", "1h");
        }
        plist::Elem ship = install(config::getIndexByName("star_port_ship")).addArray("star_port_ship");
        // Two entries make 1 the highest ship level: it answers 30 * 60 = 1800 s, and level 2 is
        // refused with -1 and a report.
        for (const char* time : {"0s", "30m"})
            ship.addDict(nullptr).addString("build_time", time);
    }
    void TearDown() override {
        StarBaseHelperFixture::TearDown();
        Module::_resetMaxLevels();
    }

    // The base of every mode with star ports listed out of their uid order, a tower with its
    // active module, a command centre twice as fast, garbage, a decoration, a free additional
    // drone and a module in the tank's second slot.
    test::ProfileBuilder objects(Mode mode) {
        test::ProfileBuilder builder = profile(mode);
        // Star port 9 is added before 4, yet getStarportAtIndex(0) must answer 4; input already in
        // uid order could not tell sorting from insertion order. The drone ends at 1700000000 +
        // 3600 = 1700003600, which the timestamp row expects.
        builder.building(9, Building::btStarPort)
            .building(4, Building::btStarPort)
            .building(5, Building::btGattlingTower)
            .building(12, Building::btCommandCenter, 1, 2.0f)
            .garbage(6)
            .decoration(7)
            .drone(500, uint32_t(kServerNow + 3600));
        // The attacker brings a marine module and one for the tank's first slot.
        *builder.edit().mutable_attack_mode_data()->mutable_player_modules() =
            test::playerModules(6, {test::moduleRecord(40, Module::tUnitMarine, Module::tSimple, 1, true,
                                                       {Module::aDamage, Module::aShield}),
                                    test::moduleRecord(41, Module::getTypeForHero(0, Module::tsAttack),
                                                       Module::tSimple, 2, true, {Module::aDamage}, 0)});
        *builder.edit().mutable_star_base()->mutable_player_modules() =
            test::playerModules(6, {test::moduleRecord(30, Module::tTowerGatling, Module::tRare, 2, true),
                                    test::moduleRecord(31, Module::getTypeForHero(0, Module::tsAttack),
                                                       Module::tLegendary, 3, true, {Module::aDamage}, 1)});
        // The attacker's hero module sits in slot 0 and the base's in slot 1. A hero call ending
        // in true reads the base's set and one ending in false the attacker's, so a mix-up shows
        // as 101200 instead of 103300.
        return builder;
    }
    void enterWithObjects(Mode mode) {
        enter(mode, objects(mode).build());
        if (mBase) mBase->start();
        takeAsserts();
    }
};

// One script call, without the StarBaseHelper: prefix that helper() and building() put in front,
// and its expected texts. A call listed here must leave the base unchanged, because the rows of a
// mode run one after another on the same base.
struct ValueRow {
    const char* call;
    // Indexed by Mode, so the order has to match the enum. A unit's or building's coefficient is
    // 100 plus the module's stat, as in 100 + 2200 = 2300 for the gattling tower, and 100 without
    // a module. A hero's is the bare stat, or 0. An empty hero slot answers level 0 and tier 3,
    // but a tower without a module level 1 and tier 0.
    const char* answers[StarBaseHelperFixture::numModes]; // own, guest, attack, developer, no base
};

// The configured damage stats (tier + 1, level, attribute as digits; 100000 for a hero's): 2200
// of the rare level-2 tower module, 103300 of the legendary level-3 hero module, 1100 of the
// attacker's simple level-1 marine module and 101200 of its simple level-2 hero module.
const ValueRow kValues[] = {
    {"getBuildingNum(Building.btStarPort)", {"2", "2", "2", "2", "0"}},
    {"getBuildingsCount(Building.btStarPort)", {"2", "2", "2", "2", "0"}},
    {"getBuildingNum(Building.btWall)", {"0", "0", "0", "0", "0"}},
    {"getBuilding(5)", {"Building 5", "Building 5", "Building 5", "Building 5", "nil"}},
    {"getBuilding(77)", {"nil", "nil", "nil", "nil", "nil"}},
    {"getBuildingAtIndex(Building.btStarPort, 1)",
     {"Building 9", "Building 9", "Building 9", "Building 9", "nil"}},
    {"getStarportsCount()", {"2", "2", "2", "2", "0"}},
    {"getStarportAtIndex(0)", {"StarPort 4", "StarPort 4", "StarPort 4", "StarPort 4", "nil"}},
    {"getStarportAtIndex(1)", {"StarPort 9", "StarPort 9", "StarPort 9", "StarPort 9", "nil"}},
    {"getStarportAtIndex(2)", {"nil", "nil", "nil", "nil", "nil"}},
    {"getStarportAtIndex(-1)", {"nil", "nil", "nil", "nil", "nil"}},
    {"getCurrentHQ()", {"Headquarters 1", "Headquarters 1", "Headquarters 1", "Headquarters 1", "nil"}},
    {"getHeadquartersLevel()", {"3", "3", "3", "3", "0"}},
    {"getSpaceHeadquartersLevel()", {"-1", "-1", "-1", "-1", "0"}},
    {"getSpaceTowersCount()", {"0", "0", "0", "0", "0"}},
    {"getDecorationsCount(0)", {"1", "1", "1", "1", "0"}},
    {"getGarbageCount()", {"1", "1", "1", "1", "0"}},
    {"getDronsCount()", {"0", "0", "0", "0", "0"}},
    {"getAdditionalDronesCount()", {"1", "0", "0", "0", "0"}},
    {"getDronsCountWithAdditional()", {"1", "0", "0", "0", "0"}},
    {"getFreeDronsCountWithAdditional()", {"1", "0", "0", "0", "0"}},
    {"hasFreeDronsWithAdditional()", {"true", "false", "false", "false", "false"}},
    {"getAdditionalDroneEndTimestamp(0)", {"1700003600", "0", "0", "0", "0"}},
    {"getAdditionalDroneUID(0)", {"500", "-1", "-1", "-1", "0"}},
    {"getHeroesCount()", {"0", "0", "0", "0", "0"}},
    {"getHeroesCountByType(0)", {"0", "0", "0", "0", "0"}},
    {"getAvailableHeroesCount(0)", {"0", "0", "0", "0", "0"}},
    {"getTotalHeroRepairRemainedTime(0)", {"0", "0", "0", "0", "0"}},
    {"getTotalHeroRepairTime(0)", {"0", "0", "0", "0", "0"}},
    {"getHeroByID(0)", {"nil", "nil", "nil", "nil", "nil"}},
    {"getHeroByType(0)", {"nil", "nil", "nil", "nil", "nil"}},
    {"getFirstHeroInRepair(0)", {"nil", "nil", "nil", "nil", "nil"}},
    {"getHeroInventory() ~= nil", {"true", "true", "true", "true", "false"}},
    {"getModuleCoefForBuilding(Building.btGattlingTower, Module.aDamage)",
     {"2300", "2300", "2300", "2300", "0"}},
    {"getModuleCoefForBuilding(Building.btSpaceGattlingTower, Module.aDamage)",
     {"2300", "2300", "2300", "2300", "0"}},
    {"getModuleCoefForBuilding(Building.btGattlingTower, Module.aHealth)", {"100", "100", "100", "100", "0"}},
    {"getModuleCoefForBuilding(Building.btTeslaTower, Module.aDamage)", {"100", "100", "100", "100", "0"}},
    {"getModuleLevelForBuilding(Building.btGattlingTower)", {"2", "2", "2", "2", "0"}},
    {"getModuleLevelForBuilding(Building.btTeslaTower)", {"1", "1", "1", "1", "0"}},
    {"getModuleTierForBuilding(Building.btGattlingTower)", {"1", "1", "1", "1", "0"}},
    {"getModuleTierForBuilding(Building.btTeslaTower)", {"0", "0", "0", "0", "0"}},
    {"getModuleCoefForUnit(0, Module.aDamage)", {"100", "100", "1200", "100", "0"}},
    {"getModuleCoefForUnit(0, Module.aHealth)", {"100", "100", "100", "100", "0"}},
    {"getModuleCoefForUnit(0, Module.aShield)", {"100", "100", "1203", "100", "0"}},
    {"getModuleValueForUnit(0, Module.aDamage)", {"0", "0", "1100", "0", "0"}},
    {"getModuleValueForUnit(1, Module.aDamage)", {"0", "0", "0", "0", "0"}},
    {"getModuleCoefForHero(0, Module.aDamage, true)", {"103300", "103300", "103300", "103300", "0"}},
    {"getModuleCoefForHero(0, Module.aDamage, false)", {"0", "0", "101200", "0", "0"}},
    {"getModuleCountForHero(0, false)", {"0", "0", "1", "0", "0"}},
    {"getModuleTierForHero(0, 0, false)", {"3", "3", "0", "3", "0"}},
    {"getModuleCoefForHero(1, Module.aDamage, true)", {"0", "0", "0", "0", "0"}},
    {"getModuleCountForHero(0, true)", {"1", "1", "1", "1", "0"}},
    {"getModuleLevelForHero(0, 1, true)", {"3", "3", "3", "3", "0"}},
    {"getModuleLevelForHero(0, 0, true)", {"0", "0", "0", "0", "0"}},
    {"getModuleLevelForHero(0, 3, true)", {"0", "0", "0", "0", "0"}},
    {"getModuleTierForHero(0, 1, true)", {"2", "2", "2", "2", "0"}},
    {"getModuleTierForHero(0, 2, true)", {"3", "3", "3", "3", "0"}},
    {"getModuleTierForHero(0, 3, true)", {"3", "3", "3", "3", "0"}},
    {"getBuildingUpgradeCost(Building.btTitanStorage, 1)", {"20", "20", "20", "20", "0"}},
    {"getBuildingUpgradeTime(Building.btTitanStorage, 0)", {"10", "10", "10", "10", "0"}},
    {"getUnitProductionTime(0, 1)", {"60", "60", "60", "60", "0"}},
    {"getUnitProductionTimeForCrystalsCost(0, 1)", {"120", "120", "120", "120", "0"}},
    {"convertToUnitsProductionTimeWithCommandCenter(100)", {"50", "50", "50", "50", "0"}},
    {"getUnitResearchCost(0, 1)", {"15", "15", "15", "15", "0"}},
    {"getUnitResearchTime(0, 1)", {"90", "90", "90", "90", "0"}},
    {"getTechResearchCost(0, 1)", {"7", "7", "7", "7", "0"}},
    {"getTechResearchTime(0, 1)", {"3600", "3600", "3600", "3600", "0"}},
    {"getTechProductionTime(0, 1)", {"90", "90", "90", "90", "0"}},
    {"getTechProductionTimeForCrystalsCost(0, 1)", {"90", "90", "90", "90", "0"}},
    {"getStarPortShipUpgradeTime(1)", {"1800", "1800", "1800", "1800", "0"}},
};

TEST_F(StarBaseHelperBuildingsTest, EveryValueInEveryMode) {
    for (int mode = 0; mode < numModes; ++mode) {
        enterWithObjects(Mode(mode));
        for (const ValueRow& row : kValues) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + row.call);
            // A space in the own answer marks a class name with a uid, which building() composes
            // from the returned object. The own column decides for the other modes too, so
            // getBuilding(5) goes through building() without a base as well and reads nil there.
            const bool object = std::string(row.answers[own]).find(' ') != std::string::npos;
            EXPECT_EQ(object ? building(row.call) : helper(row.call), row.answers[mode]) << mLastError;
            // Taken after each row, even where nothing is compared, or a report left by one row
            // would count against the next. Without a base the list must hold exactly one entry.
            const Asserts raised = takeAsserts();
            if (mode == none) {
                EXPECT_EQ(raised, Asserts{"gStarBase != nullptr"});
            }
        }
        EXPECT_EQ(actions(), "") << kModeNames[mode];
    }
}

// A space base's headquarters is a SpaceHeadquarters to scripts, the own one a Headquarters.
TEST_F(StarBaseHelperBuildingsTest, CurrentHeadquartersKeepsItsOwnClass) {
    // Both headquarters stand in the base in both cases, the ordinary one with uid 1 and the space
    // one with uid 2. The is_space_base flag decides which is current, while
    // getSpaceHeadquartersLevel() answers 4 either way.
    const struct {
        bool space;
        const char* className;
        int uid;
    } cases[] = {{false, "Headquarters", 1}, {true, "SpaceHeadquarters", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        test::ProfileBuilder builder = profile(own);
        builder.building(2, Building::btSpaceHeadquarters, 4);
        builder.edit().mutable_star_base()->set_is_space_base(c.space);
        enter(own, builder.build());
        EXPECT_EQ(building("getCurrentHQ()"), std::string(c.className) + " " + std::to_string(c.uid));
        // The class name in the object's container and the metatable Lua sees are checked
        // separately, because Lua finds methods through the metatable: with the wrong one, a
        // script could miss what the derived class adds.
        EXPECT_EQ(eval("getmetatable(StarBaseHelper:getCurrentHQ()) == " + std::string(c.className)), "true");
        EXPECT_EQ(helper("getSpaceHeadquartersLevel()"), "4");
        takeAsserts();
    }
}

// Indices and types out of range answer their fallback, with the model's report where it makes
// one, in every mode.
TEST_F(StarBaseHelperBuildingsTest, RefusedIndicesAndTypes) {
    // Reports are compared as an exact list, with order and repeats: hero type 3 raises the same
    // one three times. Similar calls differ in their fallback: for type 57 getBuildingNum answers
    // 0 and getBuildingsCount -1.
    const struct {
        const char* call;
        const char* answer;
        Asserts reports;
    } cases[] = {
        // An index past either end answers nil without a report.
        {"getBuildingAtIndex(Building.btStarPort, 2)", "nil", {}},
        {"getBuildingAtIndex(Building.btStarPort, -1)", "nil", {}},
        {"getBuildingAtIndex(57, 0)", "nil", {"validBuildingType(buildingType)"}},
        {"getBuildingAtIndex(-1, 0)", "nil", {"validBuildingType(buildingType)"}},
        {"getBuildingNum(57)", "0", {"validBuildingType(buildingType)"}},
        {"getBuildingsCount(57)", "-1", {"validBuildingType(buildingType)"}},
        {"getDecorationsCount(28)",
         "-1",
         {"decorationType >= 0 && decorationType < Decoration::numDecorationTypes"}},
        {"getAdditionalDroneUID(1)", "-1", {"index >= 0 && index < int(mAdditionalDrones.size())"}},
        {"getAdditionalDroneEndTimestamp(-1)", "0", {"index >= 0 && index < int(mAdditionalDrones.size())"}},
        {"getModuleCoefForUnit(1, Module.aShield)", "100", {"attribute != gameAPI::Module::aShield"}},
        {"getModuleCoefForUnit(10, Module.aDamage)",
         "100",
         {"Unknown unit type!!", "type < Module::numTypes"}},
        {"getModuleCoefForBuilding(Building.btWall, Module.aDamage)",
         "100",
         {"Unknown building type!!", "type < Module::numTypes"}},
        {"getModuleCountForHero(3, true)",
         "0",
         {"heroType < Hero::numTypes", "heroType < Hero::numTypes", "heroType < Hero::numTypes"}},
        {"getModuleCoefForBuilding(Building.btGattlingTower, 11)", "100", {}},
        {"getStarPortShipUpgradeTime(2)", "-1", {"level >= 0 && level <= StarPort::getInfo_shipMaxLevel()"}},
    };
    // Stops before none, where the missing base would be reported instead of the argument. The
    // range relies on own being the first mode and none the last.
    for (int mode = own; mode < none; ++mode) {
        enterWithObjects(Mode(mode));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + c.call);
            EXPECT_EQ(helper(c.call), c.answer) << mLastError;
            EXPECT_EQ(takeAsserts(), c.reports);
        }
    }
}

// Only the own base builds; the purchase is announced once the building stands and its
// construction has started, and a refused one announces nothing and leaves nothing.
TEST_F(StarBaseHelperBuildingsTest, CreateBuildingInEveryMode) {
    const char* const kCreate = "createBuilding(Building.btTitanStorage, {x = 10.7, y = 5.2}, false)";
    // In Mode order. The new uid is 101 because 100 is the last one given out before the call. The
    // position 10.7, 5.2 is announced in whole cells as 8, 3, and add_building has to come before
    // building_upgrade_start.
    const struct {
        const char* answer;
        const char* actions;
        const char* count; // titan storages afterwards
        Asserts reports;
    } outcomes[numModes] = {
        {"Building 101",
         "add_building(objUID=101,type=6,x=8,y=3);building_upgrade_start(objUID=101)",
         "1",
         {}},
        {"nil", "", "0", {"canChange()"}},
        {"nil", "", "0", {}}, // the attacked base's rows are refused from its load
        {"nil", "", "0", {"canChange()"}},
        {"nil", "", "0", {"gStarBase != nullptr"}},
    };
    for (int mode = 0; mode < numModes; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        // Entered anew for each mode, since the own base is changed by the call. The drone from
        // objects() is what lets construction start there; with none free the purchase is refused.
        enterWithObjects(Mode(mode));
        EXPECT_EQ(building(kCreate), outcomes[mode].answer);
        EXPECT_EQ(actions(), outcomes[mode].actions);
        EXPECT_EQ(takeAsserts(), outcomes[mode].reports);
        if (mode != none) {
            EXPECT_EQ(helper("getBuildingNum(Building.btTitanStorage)"), outcomes[mode].count);
        }
        if (mode == own) {
            // The order counts: the script hears of the drone and the spent resources first, and
            // of building 101 last.
            EXPECT_EQ(calls(), "onDronesStateChanged;onChangeResourcesCount;onBuildingCreated 101");
        }
    }
}

TEST_F(StarBaseHelperBuildingsTest, CreateBuildingRefusals) {
    // The refusals come at different points. A headquarters is turned down by its type, the
    // storage without a drone fails at canUpgrade on a building object that already exists, the
    // star port has no entry among the limits SetUp adds, and x = 0/0 is NaN in Lua, refused
    // without a report.
    const struct {
        const char* name;
        bool withDrone;
        const char* call;
        Asserts reports;
    } cases[] = {
        {"headquarters",
         true,
         "createBuilding(Building.btHeadquarters, {x = 4, y = 4}, false)",
         {"!\"Nobody can create or remove headquaters!\""}},
        {"no free drone to build it",
         false,
         "createBuilding(Building.btTitanStorage, {x = 4, y = 4}, false)",
         {"building->canUpgrade(true, withDiscount)"}},
        {"too many",
         true,
         "createBuilding(Building.btStarPort, {x = 4, y = 4}, false)",
         {"attr.isValid()", "!\"Can't build! Too many buildings of this type!\""}},
        {"not a position", true, "createBuilding(Building.btTitanStorage, {x = 0/0, y = 4}, false)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the plain profile, because the drone in objects() would be present in each
        // case and the one without a free drone could not be refused for that reason.
        test::ProfileBuilder builder = profile(own);
        if (c.withDrone) builder.drone(500);
        enter(own, builder.build());
        mBase->start();
        takeAsserts();
        EXPECT_EQ(helper(c.call), "nil");
        EXPECT_EQ(actions(), "");
        EXPECT_EQ(takeAsserts(), c.reports);
        EXPECT_EQ(helper("getResource(0)"), "20");
        // Matters most for the case without a drone: its building object exists before canUpgrade
        // refuses it, and a number used up there would shift the uid of the next building created.
        EXPECT_EQ(gameAPI::BaseObjectUID::getLastUID(), 100u); // no uid was taken
    }
}

} // namespace star_base_helper_buildings_test
