/*
 * Exercises the research of unit levels in academies, from loading a building's record through
 * starting, cancelling, finishing and buying a research to the calls scripts make. The fixture
 * installs a units config with known costs and researchers; a test then builds a base from a
 * building record and drives the BaseUnitResearch that the building holds. Outcomes are read from
 * the unit levels, the base's titan and crystals, the recorded calls and actions, and the
 * assertions. Assertions pile up until they are taken, so a test takes them before the step it
 * wants to measure.
 */
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/units/unit.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/log_capture.h"
#include "tests/sources/gameapi/logic/buildings/family_fixture.h"

namespace unit_research_test {

using gameAPI::BaseUnitResearch;
using gameAPI::Building;
using gameAPI::StarBase;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;
namespace gb = game_logic::builds;

// Type numbers as the game code counts them. Records get the number typeToProto gives, and actions
// and the log print one that is higher by one: a marine is 0 in calls and type=1 in an action, a
// raider is 2 in calls and type 3 in the log.
constexpr int kMarine = 0, kGrenadier = 1, kRaider = 2;
constexpr uint32_t kAcademy = 10;

// Marines and grenadiers are researched at the academy (grenadiers from academy level 2), raiders
// at the machine shop, the others at the heavy vehicle factory; levels 0 to 3, a research from
// level L costs 101 x (L + 1) titan and takes an hour.
class UnitResearchTest : public test::FamilyFixture {
protected:
    void SetUp() override {
        FamilyFixture::SetUp();
        test::installCrystalsPerTenUnits();
        installUnits("academy");
    }
    // The units config, replaced whole as the server's updates replace it; grenadiers are
    // researched by the kind named.
    void installUnits(const char* grenadierResearcher) {
        plist::Elem units = install(gameAPI::units::kUnitsConfig);
        const struct {
            int type;
            const char* researcher;
            int researcherLevel;
        } kinds[] = {{kMarine, "academy", 1},         {kGrenadier, grenadierResearcher, 2},
                     {kRaider, "machine_shop", 1},    {3, "heavy_vehicle_factory", 1},
                     {4, "heavy_vehicle_factory", 1}, {5, "heavy_vehicle_factory", 1},
                     {6, "heavy_vehicle_factory", 1}, {7, "heavy_vehicle_factory", 1},
                     {8, "heavy_vehicle_factory", 1}, {9, "heavy_vehicle_factory", 1}};
        for (const auto& kind : kinds) {
            plist::Elem levels = units.addArray(gameAPI::units::getUnitTypeName(kind.type));
            // Four entries make 3 the highest level: a recorded level 7 is refused and a unit at 3
            // cannot be researched further. Entries of an array have no key, hence the null name.
            for (int level = 0; level < 4; ++level) {
                plist::Elem entry = levels.addDict(nullptr);
                entry.addString("researcher", kind.researcher);
                entry.addInt("researcher_level", kind.researcherLevel);
                entry.addInt("research_cost", 101 * (level + 1));
                entry.addString("research_cost_resource", "titan");
                entry.addString("research_time", "1h");
            }
        }
    }
    // A base with an academy of level 1, or the record given.
    StarBase* ownBase(int titan, int crystals, const gb::Build* academy = nullptr, int mode = pd::MODE_OWN) {
        // A record passed in takes the place of the default one. It has to carry the uid kAcademy,
        // since academy() below finds the building by that uid and checks neither the building nor
        // its research for null.
        return baseWith({academy ? *academy : record(kAcademy, Building::btAcademy, 1)}, titan, crystals,
                        test::ProfileBuilder(pd::ModeType(mode)));
    }
    BaseUnitResearch* academy(StarBase* base) { return base->getBuildingByUID(kAcademy)->getUnitResearch(); }
    static gb::Build academyRecord(uint32_t uid, int type, uint32_t level) {
        return record(uid, type, level);
    }
    static void addLevel(gb::Build& build, int unitType, uint32_t level) {
        auto* entry = build.add_unit_levels();
        entry->set_type(game_logic::units::UnitType(gameAPI::units::typeToProto(unitType)));
        entry->set_level(level);
    }
};

// The static lookup goes from the unit's researcher in the config to a building on the base: the
// ground kind first, its space version if that is missing. With no building at all a marine counts
// as level 1 and a grenadier as 0. The raider gives 0 because the base has an academy but no
// machine shop.
TEST_F(UnitResearchTest, TheCurrentLevelComesFromTheGroundKindOrItsSpaceVersion) {
    const struct {
        const char* name;
        std::vector<std::pair<int, uint32_t>> buildings; // kind, uid
        int unitType;
        int expected;
    } cases[] = {
        {"no research building: the first unit type", {}, kMarine, 1},
        {"no research building: another unit type", {}, kGrenadier, 0},
        {"the academy", {{Building::btAcademy, 10}}, kMarine, 2},
        {"the space academy when there is no academy", {{Building::btSpaceAcademy, 12}}, kMarine, 2},
        {"the academy before the space academy",
         {{Building::btSpaceAcademy, 12}, {Building::btAcademy, 10}},
         kGrenadier,
         0},
        {"another kind's unit", {{Building::btAcademy, 10}}, kRaider, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(pd::MODE_OWN);
        for (const auto& [kind, uid] : c.buildings) {
            gb::Build build = academyRecord(uid, kind, 1);
            addLevel(build, kMarine, kind == Building::btAcademy ? 2 : 1);
            // The space academy gets grenadiers at level 2 while the academy has no entry for
            // them, so with both on the base the expected 0 can come from the academy alone.
            // Reading the space academy first would give 2.
            if (kind == Building::btSpaceAcademy) {
                build.mutable_unit_levels(0)->set_level(2);
                addLevel(build, kGrenadier, 2);
            }
            *builder.edit().mutable_star_base()->add_builds() = build;
        }
        StarBase* base = make(builder.build());
        EXPECT_EQ(BaseUnitResearch::getUnitCurrentLevel(c.unitType, base), c.expected);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
    EXPECT_EQ(BaseUnitResearch::getUnitCurrentLevel(kMarine, nullptr), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"starBase"});
    // A unit researched by a kind that is no research building.
    installUnits("wall");
    // mBase is still the base of the last case; the config alone has changed. A researcher that is
    // a building kind but no research building answers -1, unlike the 0 for a research building
    // the base lacks.
    EXPECT_EQ(BaseUnitResearch::getUnitCurrentLevel(kGrenadier, mBase.get()), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"researcherIsValid"});
}

// A refused entry does not end the loading: the two bad ones stand between two good ones, and the
// last still counts. The grenadier's recorded level 1 is kept although this building is at level 1
// and the config opens grenadiers at level 2.
TEST_F(UnitResearchTest, ARecordEntryTheBuildingCannotTakeIsSkippedAndTheRestKept) {
    gb::Build build = academyRecord(kAcademy, Building::btSpaceAcademy, 1);
    addLevel(build, kMarine, 2);    // the ground kind's unit: taken
    addLevel(build, kRaider, 1);    // another kind's unit
    addLevel(build, kGrenadier, 7); // above the highest level
    addLevel(build, kGrenadier, 1); // taken
    // The capture must exist before ownBase, which loads the record and so writes the line checked
    // below.
    test::LogCapture log;
    StarBase* base = ownBase(0, 0, &build);
    Building* space = base->getBuildingByUID(kAcademy);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->getBuildingType(), Building::btSpaceAcademy);
    EXPECT_EQ(space->getUnitResearch()->getUnitLevel(kMarine), 2);
    EXPECT_EQ(space->getUnitResearch()->getUnitLevel(kGrenadier), 1);
    EXPECT_EQ(space->getUnitResearch()->getUnitsCount(), 2);
    // One line for the list, naming the first entry skipped and counting them all.
    EXPECT_EQ(log.countOf("gameAPI::BaseUnitResearch::load: unit level"), 1u);
    EXPECT_TRUE(log.contains("unit level 1 of type 3 skipped (building 10, 2 levels skipped)")) << log.text();
}

// A fresh building lists its units at level 0. setLevel raises to 1 the entries whose researcher
// level is now reached: marines at academy level 1, grenadiers at 2. A listed unit still at 0 is
// not available, while a unit that is not listed answers -1 with an assertion.
TEST_F(UnitResearchTest, LevelZeroEntriesOpenWhenTheBuildingReachesTheirResearcherLevel) {
    StarBase* base = ownBase(0, 0);
    Building* building = Building::createByType(Building::btAcademy, 5, base);
    BaseUnitResearch* research = building->getUnitResearch();
    EXPECT_EQ(research->getUnitsCount(), 2);
    EXPECT_EQ(research->getUnitLevel(kMarine), 0);
    ASSERT_TRUE(building->setLevel(1));
    EXPECT_EQ(research->getUnitLevel(kMarine), 1);
    EXPECT_EQ(research->getUnitLevel(kGrenadier), 0);
    EXPECT_FALSE(research->isUnitAvailable(kGrenadier));
    ASSERT_TRUE(building->setLevel(2));
    EXPECT_EQ(research->getUnitLevel(kGrenadier), 1);
    EXPECT_TRUE(research->isUnitAvailable(kGrenadier));
    // The space academy lists the academy's units.
    Building* space = Building::createByType(Building::btSpaceAcademy, 6, base);
    EXPECT_EQ(space->getUnitResearch()->getUnitsCount(), 2);
    EXPECT_EQ(research->getUnitLevel(kRaider), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown unit type!\""});
}

TEST_F(UnitResearchTest, AResearchChargesTheCostOfTheCurrentLevelAndCancelRefundsPart) {
    StarBase* base = ownBase(1000, 0);
    BaseUnitResearch* research = academy(base);
    ASSERT_EQ(research->getUnitLevel(kMarine), 1);
    EXPECT_TRUE(research->canUnitUpgrade(kMarine));
    ASSERT_TRUE(research->startUnitUpgrade(kMarine));
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 1000 - 202);
    EXPECT_TRUE(research->isUnitUpgrading());
    EXPECT_EQ(research->getUpgradingUnitType(), kMarine);
    EXPECT_TRUE(research->hasDrone());
    // The drone is bound first, then the titan is taken, and the start is announced last, with
    // building uid 10 and unit type 0. A handler of the first call therefore runs while the start
    // is still under way, which the nested test below makes use of.
    EXPECT_EQ(calls(), "onDronesStateChanged;onChangeResourcesCount;onUnitUpgradeStarted 10 0");
    // One research at a time.
    EXPECT_FALSE(research->canUnitUpgrade(kGrenadier));
    EXPECT_FALSE(research->startUnitUpgrade(kGrenadier));
    EXPECT_EQ(takeAsserts(), Asserts{"!mUpgradeUnitProcess"});
    ASSERT_TRUE(research->cancelUnitUpgrade());
    // 55 % of 202 is 111.1: 111 back.
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 1000 - 202 + 111);
    EXPECT_FALSE(research->isUnitUpgrading());
    EXPECT_EQ(research->getUnitLevel(kMarine), 1);
    EXPECT_EQ(actions(), "unit_research_start(type=1);unit_research_cancel(type=1)");
    EXPECT_FALSE(research->cancelUnitUpgrade());
    EXPECT_EQ(takeAsserts(), Asserts{"isUnitUpgrading()"});
}

// A research the drones' handler starts while the start binds its drone is the one that runs: the
// start answers whether it is of the type it asked for.
TEST_F(UnitResearchTest, AResearchTheDronesHandlerStartsFirstIsTheOneThatRuns) {
    // A nested start of the same type makes the outer call answer true although another call
    // started the research; with the other type it answers false. Both units are at level 1, so
    // either way one cost of 202 is taken and 798 titan remain.
    for (const int nested : {kMarine, kGrenadier}) {
        SCOPED_TRACE(nested);
        gb::Build build = record(kAcademy, Building::btAcademy, 2);
        StarBase* base = baseWith({build}, 1000, 0, test::ProfileBuilder(pd::MODE_OWN).drone(501));
        BaseUnitResearch* research = academy(base);
        const int cost = 101 * (research->getUnitLevel(nested) + 1);
        bool armed = true;
        hookOn("onDronesStateChanged", [&] {
            // The nested start binds a drone too and so can reach this hook again. Clearing the
            // flag before the call keeps the hook from starting yet another research.
            if (std::exchange(armed, false)) {
                EXPECT_TRUE(research->startUnitUpgrade(nested));
            }
        });
        EXPECT_EQ(research->startUnitUpgrade(kMarine), nested == kMarine);
        // The hook holds references to armed and research, which end with this pass of the loop,
        // so it is replaced before the cancel or the next pass can fire it.
        hookOn("onDronesStateChanged", [] {});
        EXPECT_FALSE(armed);
        EXPECT_EQ(research->getUpgradingUnitType(), nested);
        EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 1000 - cost);
        EXPECT_EQ(base->getProcessesCount(), 1);
        ASSERT_TRUE(research->cancelUnitUpgrade());
        base->update(0.0f);
        EXPECT_EQ(base->getProcessesCount(), 0);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

TEST_F(UnitResearchTest, AResearchEndsByTimeOrForCrystals) {
    StarBase* base = ownBase(1000, 100);
    BaseUnitResearch* research = academy(base);
    ASSERT_TRUE(research->startUnitUpgrade(kMarine));
    advanceSeconds(1800);
    base->update(0.0f);
    // Half of the hour has gone: 50 percent, 1800 seconds left, and the crystal price follows the
    // time left, not the full hour.
    EXPECT_EQ(research->getUnitUpgradePercent(), 50);
    EXPECT_FLOAT_EQ(research->getUnitUpgradeRemainedTime(), 1800.0f);
    EXPECT_EQ(research->getNumCrystalsForFinishUnitUpgrade(), gameAPI::resources::getCrystalsForTime(1800));
    mRecorder.clear();
    // Read before finishing, since the price falls back to -1 once no research runs.
    const int price = research->getNumCrystalsForFinishUnitUpgrade();
    ASSERT_TRUE(research->finishUnitUpgrade());
    EXPECT_EQ(research->getUnitLevel(kMarine), 2);
    EXPECT_EQ(base->getCrystals(), 100 - price);
    EXPECT_EQ(actions(), "unit_research_finish_now(type=1)");
    EXPECT_EQ(BaseUnitResearch::getUnitCurrentLevel(kMarine, base), 2);
    // The next one runs out.
    ASSERT_TRUE(research->startUnitUpgrade(kMarine));
    advanceSeconds(3601);
    base->update(0.0f);
    EXPECT_EQ(research->getUnitLevel(kMarine), 3);
    EXPECT_FALSE(research->isUnitUpgrading());
    // The highest level: no further research.
    EXPECT_FALSE(research->isUnitUpgradeAvailable(kMarine));
    EXPECT_FALSE(research->canUnitUpgrade(kMarine));
    takeAsserts();
    // Without a research the readers give their fallbacks.
    EXPECT_EQ(research->getUnitUpgradePercent(), -1);
    EXPECT_EQ(research->getUnitUpgradeRemainedTime(), -1.0f);
    EXPECT_EQ(takeAsserts(), (Asserts{"mUpgradeUnitProcess", "mUpgradeUnitProcess"}));
    // The price and the type fall back without an assertion, while the percent and the time above
    // raise one each. The type 10 is one past the last unit type, 9.
    EXPECT_EQ(research->getNumCrystalsForFinishUnitUpgrade(), -1);
    EXPECT_EQ(research->getUpgradingUnitType(), 10);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(UnitResearchTest, InstantResearchChecksTheLevelCanRiseBeforeItTakesAnything) {
    StarBase* base = ownBase(150, 100);
    BaseUnitResearch* research = academy(base);
    // 202 titan at level 1: 150 held, the missing 52 bought (5 crystals), and an hour of time (20).
    const int crystals = gameAPI::resources::getCrystalsForTime(3600) +
                         gameAPI::resources::getCrystalsForResources(gameAPI::resources::rtTitan, 52);
    ASSERT_EQ(crystals, 25);
    EXPECT_EQ(research->getNumCrystalsForUpgradeUnitInstantly(kMarine), crystals);
    ASSERT_TRUE(research->upgradeUnitInstantly(kMarine));
    EXPECT_EQ(research->getUnitLevel(kMarine), 2);
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 0);
    EXPECT_EQ(base->getCrystals(), 100 - crystals);
    EXPECT_EQ(actions(), "unit_research_instantly(type=1,crystals=" + std::to_string(crystals) + ")");
    // Puts the marine at the top level so that the next purchase must be refused. The recorder is
    // cleared and the crystals noted, because the refused call may neither record an action nor
    // take anything.
    ASSERT_TRUE(research->setUnitLevel(kMarine, 3)); // the highest
    mRecorder.clear();
    const int before = base->getCrystals();
    EXPECT_FALSE(research->upgradeUnitInstantly(kMarine));
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
    EXPECT_EQ(base->getCrystals(), before);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(research->getNumCrystalsForUpgradeUnitInstantly(10), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"unitType < units::numUnitTypes"});
}

TEST_F(UnitResearchTest, ARunningResearchIsRestoredOnlyOnTheOwnBase) {
    // The same record is loaded in both modes. Of 3600 seconds 600 have run, so 3000 are left on
    // the own base. On the guest base the process is left out, but the unit level still loads.
    for (int mode : {pd::MODE_OWN, pd::MODE_GUEST}) {
        SCOPED_TRACE(mode);
        gb::Build build = academyRecord(kAcademy, Building::btAcademy, 1);
        addLevel(build, kMarine, 1);
        auto* process = build.mutable_research_unit_process();
        process->set_unit_type(game_logic::units::UnitType(gameAPI::units::typeToProto(kMarine)));
        *process->mutable_process_data() = records::processData(600, 3600);
        StarBase* base = ownBase(0, 0, &build, mode);
        BaseUnitResearch* research = academy(base);
        EXPECT_EQ(research->isUnitUpgrading(), mode == pd::MODE_OWN);
        if (mode == pd::MODE_OWN) {
            EXPECT_FLOAT_EQ(research->getUnitUpgradeRemainedTime(), 3000.0f);
        }
        EXPECT_EQ(research->getUnitLevel(kMarine), 1);
    }
}

TEST_F(UnitResearchTest, DeveloperEditsWorkInTheDeveloperModeOnly) {
    StarBase* own = ownBase(0, 0);
    EXPECT_FALSE(academy(own)->dev_increaseUnitLevel(kMarine));
    EXPECT_EQ(takeAsserts(), Asserts{"getStarBase()->isDeveloper()"});
    test::ProfileBuilder builder(pd::MODE_DEVELOPER);
    builder.modeRecords().building(kAcademy, Building::btAcademy, 1);
    StarBase* base = make(builder.build());
    takeAsserts();
    mRecorder.clear();
    BaseUnitResearch* research = academy(base);
    // The marine starts at 1, rises to 2 and 3, is refused a step above 3 and drops back to 2. The
    // refused step records no action, hence two increases and one decrease in the list below.
    EXPECT_TRUE(research->dev_increaseUnitLevel(kMarine));
    EXPECT_TRUE(research->dev_increaseUnitLevel(kMarine));
    EXPECT_FALSE(research->dev_increaseUnitLevel(kMarine)); // above the highest
    EXPECT_TRUE(research->dev_decreaseUnitLevel(kMarine));
    EXPECT_EQ(research->getUnitLevel(kMarine), 2);
    EXPECT_EQ(actions(),
              "incr_units_level(unit_type=1);incr_units_level(unit_type=1);decr_units_level(unit_type=1)");
    EXPECT_FALSE(research->dev_setUnitLevel(kMarine, -1));
}

// A script holding the academy as a Building, or as its own class, sees the research's drone and
// cancels the research through the research row.
TEST_F(UnitResearchTest, ScriptsReachTheResearchThroughTheBuildingValue) {
    StarBase* base = ownBase(1000, 0);
    BaseUnitResearch* research = academy(base);
    ASSERT_TRUE(research->startUnitUpgrade(kMarine));
    lua_State* L = luaKiv::getLuaState();
    // The static type passed decides which script class the value gets. A cast down like this is
    // not checked at run time, so the object must really be an academy.
    luaKiv::toLua(L, static_cast<gameAPI::Academy*>(research));
    lua_setglobal(L, "academy");
    mRecorder.clear();
    EXPECT_EQ(eval("academy:asBuilding():droneUID() .. ' ' .. academy:droneUID()"), "500 500") << mLastError;
    // The Lua "and" runs the cancel only if a grenadier cannot be researched now, which holds
    // while the marine's research is going on.
    EXPECT_EQ(eval("academy:canUnitUpgrade(1) == false and academy:cancelUnitUpgrade()"), "true")
        << mLastError;
    EXPECT_EQ(eval("academy:asBuilding():droneUID()"), "-1") << mLastError;
    EXPECT_EQ(actions(), "unit_research_cancel(type=1)");
    takeAsserts();
    // A unit the academy does not research has no level to price: refused, and nothing read below
    // the configuration's first level.
    EXPECT_EQ(eval("academy:canUpgradeUnitInstantly(2)"), "false") << mLastError;
    EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown unit type!\""});
}

} // namespace unit_research_test
