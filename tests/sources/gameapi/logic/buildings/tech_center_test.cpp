/*
 * Checks a tech centre's levels, charge store, production queue and research through a real base
 * built from saved-game records. The fixture installs small technology and facility tables, turns
 * a build record into a base, and hands back its tech centre by its fixed UID. Tests then place
 * orders, advance time with tick, and compare four outputs: the titan and crystal balances, the
 * actions sent, the calls announced and the asserts raised. The recorded outputs accumulate, so a
 * test that cares only about a later step clears them first, and taking the asserts empties their
 * list for the next check.
 */
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/technology/techs.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/log_capture.h"
#include "tests/sources/gameapi/logic/buildings/family_fixture.h"

namespace tech_center_test {

using gameAPI::Building;
using gameAPI::StarBase;
using gameAPI::TechCenter;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;
namespace gb = game_logic::builds;

// These are the game's own type indexes, which differ from the record's enum: typeToProto maps
// them, so type 0 appears as technology_type=1 in the sent actions while the announced calls still
// show 0.
constexpr int kRocket = 0, kArmor = 1;
constexpr uint32_t kCenter = 34;

// Levels 0 to 3 of every technology; rocket strikes open at tech centre level 1, the others at
// level 2. A research from level L costs 100 x (L + 1) titan and takes an hour; a charge costs 10
// titan, takes 60 s and 2 places. The tech centre holds 10 places at level 1, 20 at level 2.
class TechCenterTest : public test::FamilyFixture {
protected:
    void SetUp() override {
        FamilyFixture::SetUp();
        plist::Elem techs = install(gameAPI::techs::kTechnologiesConfig);
        for (int type = 0; type < gameAPI::techs::numTechTypes; ++type) {
            plist::Elem levels = techs.addArray(gameAPI::techs::getTechTypeName(type));
            for (int level = 0; level < 4; ++level) {
                // An entry's position in the array is the technology level it describes, so the
                // four dicts must be added in level order. The entry at index 1 prices research
                // from level 1 at 200 titan.
                plist::Elem entry = levels.addDict(nullptr);
                entry.addInt("researcher_level", type == kRocket ? 1 : 2);
                entry.addInt("research_cost", 100 * (level + 1));
                entry.addString("research_cost_resource", "titan");
                entry.addString("research_time", "1h");
                entry.addInt("prod_cost", 10);
                entry.addString("prod_cost_resource", "titan");
                entry.addString("prod_time", "60s");
                entry.addInt("places_count", 2);
            }
        }
        plist::Elem facility = install(config::getIndexByName("tech_facility")).addArray("tech_facility");
        // The empty dict fills index 0, so that index and building level agree. Without it the
        // level 1 entry, with capacity 10, would be read as level 0 and every later level would
        // shift by one.
        facility.addDict(nullptr);
        for (int level = 1; level < 3; ++level) {
            plist::Elem entry = facility.addDict(nullptr);
            entry.addInt("capacity", 10 * level);
            entry.addFloat("speed", float(level));
        }
    }
    static gb::Build centreRecord(int type, uint32_t level) { return record(kCenter, type, level); }
    // Takes the game's type index and converts it. The level is written as given, with no range
    // check, which lets a test store levels above the highest one.
    static void addLevel(gb::Build& build, int techType, uint32_t level) {
        auto* entry = build.add_technology_levels();
        entry->set_type(game_logic::technology::TechnologyType(gameAPI::techs::typeToProto(techType)));
        entry->set_level(level);
    }
    // A null centre gives a base with no tech centre. The mode is the profile's, and decides how
    // much of the record is loaded: an own base takes queue, store and research, a guest only part
    // of it.
    StarBase* centreBase(const gb::Build* centre, int titan, int crystals = 0, int mode = pd::MODE_OWN) {
        std::vector<gb::Build> builds;
        if (centre) builds.push_back(*centre);
        return baseWith(builds, titan, crystals, test::ProfileBuilder(pd::ModeType(mode)));
    }
    StarBase* baseWithCentre(int titan, int crystals = 0) {
        gb::Build centre = centreRecord(Building::btTechCenter, 1);
        return centreBase(&centre, titan, crystals);
    }
    // Works only on a base whose records include one with UID kCenter, because the lookup result
    // is used without a null check. Tests with a local variable of the same name must call it as
    // this->centre.
    TechCenter* centre(StarBase* base) { return base->getBuildingByUID(kCenter)->getTechCenter(); }
};

TEST_F(TechCenterTest, TechnologiesOpenAtTheirResearcherLevel) {
    StarBase* base = centreBase(nullptr, 0);
    Building* building = Building::createByType(Building::btTechCenter, 7, base);
    TechCenter* center = building->getTechCenter();
    // The building has not been given a level yet, so no technology is open, not even rocket
    // strikes, which need level 1.
    for (int type = 0; type < gameAPI::techs::numTechTypes; ++type)
        EXPECT_EQ(center->getTechLevel(type), 0) << type;
    // Raising the building is enough to lift rocket strikes from 0 to 1, with no research started.
    // Armour needs researcher level 2, so it stays closed until the next step.
    ASSERT_TRUE(building->setLevel(1));
    EXPECT_EQ(center->getTechLevel(kRocket), 1);
    EXPECT_FALSE(center->isTechAvailable(kArmor));
    EXPECT_EQ(center->getTotalCapacity(), 10);
    ASSERT_TRUE(building->setLevel(2));
    EXPECT_TRUE(center->isTechAvailable(kArmor));
    EXPECT_EQ(center->getTotalCapacity(), 20);
    EXPECT_FLOAT_EQ(center->getProductionSpeedCoef(), 2.0f);
    // Taken once at the end, this covers both level changes and all the reads above: none of them
    // may raise an assert.
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(TechCenterTest, WithoutATechCentreNothingIsProducedAndNoQueueMade) {
    StarBase* base = centreBase(nullptr, 1000);
    for (int type = 0; type < gameAPI::techs::numTechTypes; ++type)
        EXPECT_EQ(TechCenter::getTechCurrentLevel(type, base), 0);
    // A tech centre that is not the base's first one (a space one beside none) still counts.
    gb::Build space = centreRecord(Building::btSpaceTechCenter, 1);
    // Level 2 differs from the level 1 that a centre of this level opens by itself, so the check
    // below can pass only if the recorded level was found.
    addLevel(space, kRocket, 2);
    base = centreBase(&space, 1000);
    EXPECT_EQ(TechCenter::getTechCurrentLevel(kRocket, base), 2);
    // A level-0 technology is refused before any queue exists.
    gb::Build centre = centreRecord(Building::btTechCenter, 1);
    base = centreBase(&centre, 1000);
    TechCenter* center = this->centre(base);
    // The queue is destroyed and its pointer nulled, in that order, so that a queue made by the
    // refused order would show up as a non-null pointer and a higher process count.
    gameAPI::Process::destroy(center->mProductionTechProcess);
    center->mProductionTechProcess = nullptr;
    const int processes = base->getProcessesCount();
    // Armour is at level 0 here because the centre is level 1 and armour opens at 2.
    EXPECT_FALSE(center->addTechToProduction(kArmor, 1));
    EXPECT_EQ(center->mProductionTechProcess, nullptr);
    EXPECT_EQ(base->getProcessesCount(), processes);
    // A null base gives level 0 and raises the one assert expected below, which also shows that
    // the refused order and the earlier lookups raised none.
    EXPECT_EQ(TechCenter::getTechCurrentLevel(kRocket, nullptr), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"starBase"});
}

TEST_F(TechCenterTest, ASpaceTechCentreTakesRecordsOfTheGroundKindAndSkipsBadOnes) {
    gb::Build space = centreRecord(Building::btSpaceTechCenter, 1);
    addLevel(space, kRocket, 2);
    addLevel(space, kArmor, 9); // above the highest level
    // Level 3 is the highest in the table and is accepted. The type opens only at researcher level
    // 2 while this centre is level 1, so a recorded level stands even where the centre would not
    // open the technology itself.
    addLevel(space, 4, 3);
    addLevel(space, kArmor, 8); // above the highest level
    // The capture must exist before the base is built, since the message is logged while the
    // record loads.
    test::LogCapture log;
    StarBase* base = centreBase(&space, 0);
    TechCenter* center = centre(base);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->getBuildingType(), Building::btSpaceTechCenter);
    EXPECT_EQ(center->getTechLevel(kRocket), 2);
    // Both armour entries, 9 and 8, are dropped rather than clamped to 3, so armour keeps level 0.
    // Those two make up the count of 2 in the log line.
    EXPECT_EQ(center->getTechLevel(kArmor), 0);
    EXPECT_EQ(center->getTechLevel(4), 3);
    // One line for the list, counting the entries skipped.
    EXPECT_EQ(log.countOf("gameAPI::TechCenter::load: technology level"), 1u);
    EXPECT_TRUE(log.contains("levels skipped)")) << log.text();
    EXPECT_TRUE(log.contains(", 2 levels skipped)")) << log.text();
}

TEST_F(TechCenterTest, GuestsLoadOnlyTheLevels) {
    gb::Build centre = centreRecord(Building::btTechCenter, 1);
    addLevel(centre, kRocket, 2);
    auto* stored = centre.add_technologies();
    stored->set_type(game_logic::technology::ROCKET_STRIKE);
    stored->set_count(3);
    auto* task = centre.add_production_technology_tasks();
    task->set_technology_type(game_logic::technology::ROCKET_STRIKE);
    task->set_count(2);
    auto* research = centre.mutable_research_technology_process();
    research->set_technology_type(game_logic::technology::ROCKET_STRIKE);
    *research->mutable_process_data() = records::processData(600, 3600);
    // The same record is loaded twice into a fresh base, so any difference comes from the mode
    // alone. Levels and capacity must match in both; the store, the queue and the research must be
    // there only for the owner.
    for (int mode : {pd::MODE_OWN, pd::MODE_GUEST}) {
        SCOPED_TRACE(mode);
        StarBase* base = centreBase(&centre, 0, 0, mode);
        TechCenter* center = this->centre(base);
        const bool own = mode == pd::MODE_OWN;
        EXPECT_EQ(center->getTechLevel(kRocket), 2);
        EXPECT_EQ(center->getNumStoredTechs(), own ? 1 : 0);
        EXPECT_EQ(center->hasProduction(), own);
        EXPECT_EQ(center->isTechUpgrading(), own);
        if (own) {
            EXPECT_FLOAT_EQ(center->getTechUpgradeRemainedTime(), 3000.0f);
        }
        EXPECT_EQ(center->getTotalCapacity(), 10);
    }
}

TEST_F(TechCenterTest, StoredCountsPastTheIntRangeFillTheStore) {
    for (const auto& c : test::kStoredCountEdges) {
        SCOPED_TRACE(c.count);
        gb::Build record = centreRecord(Building::btTechCenter, 1);
        auto* stored = record.add_technologies();
        stored->set_type(game_logic::technology::ROCKET_STRIKE);
        stored->set_count(c.count);
        // Own mode is required, because a guest's base does not load the stored charges and the
        // entry would be missing.
        TechCenter* center = centre(centreBase(&record, 0, 0, pd::MODE_OWN));
        ASSERT_NE(center, nullptr);
        ASSERT_EQ(center->getNumStoredTechs(), 1);
        EXPECT_EQ(center->getStoredTechCount(0), c.stored);
    }
}

// An order the queue takes only part of is charged, sent and announced for that part.
TEST_F(TechCenterTest, AnOrderCutByAFullQueueIsChargedSentAndToldForWhatWasQueued) {
    StarBase* base = baseWithCentre(1000, 40);
    TechCenter* center = centre(base);
    ASSERT_TRUE(center->addTechToProduction(kRocket, 1));
    // Filling the queue directly bypasses the charge: only the first order's 10 titan is paid. One
    // item plus kMaxQueuedItems - 3 leaves room for exactly 2 more.
    ASSERT_TRUE(
        center->mProductionTechProcess->addToQueue(kRocket, gameAPI::ProductionProcess::kMaxQueuedItems - 3));
    mRecorder.clear();
    clearCalls();
    ASSERT_TRUE(center->addTechToProduction(kRocket, 5));
    // Of the 5 charges ordered 2 fit, so 20 titan is taken and not 50, leaving 970. The sent
    // action and the announcement carry the same 2.
    EXPECT_EQ(titan(base), 1000 - 10 - 20);
    EXPECT_EQ(actions(), "technology_production_add(technology_type=1,value=2)");
    EXPECT_NE(calls().find("onTechAddedToProduction 34 0 2"), std::string::npos) << calls();
    takeAsserts();
}

TEST_F(TechCenterTest, ChargesAreProducedIntoTheStoreWithExactChargesAndRefunds) {
    StarBase* base = baseWithCentre(1000, 40);
    TechCenter* center = centre(base);
    ASSERT_TRUE(center->addTechToProduction(kRocket, 3));
    EXPECT_EQ(titan(base), 970);
    EXPECT_NE(calls().find("onTechAddedToProduction 34 0 3"), std::string::npos);
    ASSERT_TRUE(center->removeTechFromProduction(kRocket, 1));
    EXPECT_EQ(titan(base), 980);
    EXPECT_EQ(actions(), "technology_production_add(technology_type=1,value=3);"
                         "technology_production_remove(technology_type=1,value=1)");
    // Two charges remain at 60 s each. After 61 s the first is in the store and the second is 1 s
    // in, 1/60 or 1.67 percent, which reads as 1.
    tick(base, 61);
    EXPECT_EQ(center->getStoredTechCount(0), 1);
    EXPECT_EQ(center->getProductionCurrentTechPercent(), 1);
    // More seconds than remain: the queue moves by what is left, rounded up.
    mRecorder.clear();
    ASSERT_TRUE(base->speedUpTechProductionForVideoAd(0, int(kCenter)));
    EXPECT_EQ(actions(), "technology_production_force(objUID=34,count_seconds=59)");
    EXPECT_EQ(center->getStoredTechCount(0), 2);
    EXPECT_FALSE(center->hasProduction());
    // The store takes finished charges beyond its places.
    ASSERT_TRUE(center->addTechToProduction(kRocket, 4));
    // With a free finish available the counter pays instead of crystals: it drops from 1 to 0 and
    // the 40 crystals stay.
    base->getPlayerInfo()->setForceUnitCounter(1);
    ASSERT_TRUE(center->finishProduction());
    EXPECT_EQ(base->getCrystals(), 40);
    EXPECT_EQ(base->getPlayerInfo()->getForceUnitCounter(), 0);
    EXPECT_EQ(center->getStoredTechCount(0), 6);
    // Six charges at 2 places each need 12 of the 10 places, hence -2. Finishing production may
    // overfill the store, whereas canAddTechToStore refuses one more.
    EXPECT_EQ(center->getTotalFreeSpace(), -2);
    EXPECT_FALSE(center->canAddTechToStore(kRocket, 1));
    // Cancelling refunds every entry in full.
    ASSERT_TRUE(center->addTechToProduction(kRocket, 2));
    const int before = titan(base);
    ASSERT_TRUE(center->cancelTechProduction());
    EXPECT_EQ(titan(base), before + 20);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(TechCenterTest, ReadersWithoutAQueueGiveTheirFallbacks) {
    StarBase* base = baseWithCentre(0);
    TechCenter* center = centre(base);
    gameAPI::Process::destroy(center->mProductionTechProcess);
    center->mProductionTechProcess = nullptr;
    // Each row names a reader, its fallback and the exact assert text expected, with nullptr for a
    // reader that must stay silent. Reading through double lets integer and float getters share
    // one table. The fallback 10 means no technology type. The last three rows fall back because
    // no research is running, not because the queue is gone.
    const struct {
        const char* name;
        std::function<double()> read;
        double fallback;
        const char* raised;
    } cases[] = {
        {"groups", [&] { return center->getProductionNumTechGroups(); }, 0, nullptr},
        {"type", [&] { return center->getProductionTechType(0); }, 10, "mProductionTechProcess"},
        {"count", [&] { return center->getProductionTechCount(0); }, 0, "mProductionTechProcess"},
        {"count max", [&] { return center->getProductionTechCountMax(0); }, 0, "mProductionTechProcess"},
        {"group time", [&] { return center->getProductionTechGroupRemainedTime(0); }, 0,
         "mProductionTechProcess"},
        {"current type", [&] { return center->getProductionCurrentTechType(); }, 10,
         "mProductionTechProcess"},
        {"current time", [&] { return center->getProductionCurrentTechRemainedTime(); }, 0,
         "mProductionTechProcess"},
        {"percent", [&] { return center->getProductionCurrentTechPercent(); }, 0,
         "mProductionTechProcess != 0"},
        {"remaining", [&] { return center->getProductionRemainedTime(); }, 0, "mProductionTechProcess != 0"},
        {"priced", [&] { return center->getProductionRemainedTimeForCrystalsCost(); }, 0,
         "mProductionTechProcess != 0"},
        {"total", [&] { return center->getProductionTotalTime(); }, 0, "mProductionTechProcess != 0"},
        {"crystals", [&] { return center->getNumCrystalsForFinishProduction(); }, -1, nullptr},
        {"research percent", [&] { return center->getTechUpgradePercent(); }, -1, "mUpgradeTechProcess"},
        {"research time", [&] { return center->getTechUpgradeRemainedTime(); }, -1, "mUpgradeTechProcess"},
        {"researching", [&] { return center->getUpgradingTechType(); }, 10, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.read(), c.fallback);
        EXPECT_EQ(takeAsserts(), c.raised ? Asserts{c.raised} : Asserts());
    }
    EXPECT_FALSE(center->speedUpTechProduction(10));
    EXPECT_FALSE(center->removeTechFromProduction(kRocket, 1));
    // One assert is expected from the two refusals together, so one of them must refuse silently.
    EXPECT_EQ(takeAsserts(), Asserts{"mProductionTechProcess"});
}

TEST_F(TechCenterTest, TheStoreKeepsOneEntryPerTypeInOrder) {
    StarBase* base = baseWithCentre(0);
    TechCenter* center = centre(base);
    // The rows share one store and run in order, each starting from the contents the previous one
    // left, so moving or removing a row changes what the later ones must expect.
    const struct {
        const char* name;
        bool add;
        int type, count;
        bool result;
        std::vector<std::pair<int, int>> after;
        Asserts raised;
    } cases[] = {
        {"a new entry", true, 3, 2, true, {{3, 2}}, {}},
        {"a second type", true, 1, 5, true, {{3, 2}, {1, 5}}, {}},
        {"type 10", true, 10, 1, false, {{3, 2}, {1, 5}}, {"techType < numTechTypes && count > 0"}},
        {"more than held", false, 1, 6, false, {{3, 2}, {1, 5}}, {"mStoredTechs[i].count >= count"}},
        {"count 0", false, 1, 0, false, {{3, 2}, {1, 5}}, {}},
        {"the last charge goes", false, 3, 2, true, {{1, 5}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.add ? center->addTechToStore(c.type, c.count)
                        : center->removeTechFromStore(c.type, c.count),
                  c.result);
        std::vector<std::pair<int, int>> held;
        for (int i = 0; i < center->getNumStoredTechs(); ++i)
            held.push_back({center->getStoredTechType(i), center->getStoredTechCount(i)});
        // Entries stay in the order they were added, 3 before 1, not sorted by type. The two hold
        // 7 charges, or 14 places against a capacity of 10, so addTechToStore does not enforce the
        // capacity.
        EXPECT_EQ(held, c.after);
        EXPECT_EQ(takeAsserts(), c.raised);
    }
    // Asking for 0 charges is answered with false even though 5 are held, and raises nothing.
    EXPECT_FALSE(center->hasTechInStore(1, 0));
    EXPECT_TRUE(center->hasTechInStore(1, 5));
    // Removing the last charge of type 3 erased its entry and moved type 1 to index 0, so index 1
    // is now out of range and gives the no-type value 10 with an assert.
    EXPECT_EQ(center->getStoredTechType(1), 10);
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0 && index < mStoredTechs.size()"});
}

TEST_F(TechCenterTest, AResearchChargesTheCurrentLevelAndEndsByTimeOrCrystals) {
    StarBase* base = baseWithCentre(1000, 50);
    TechCenter* center = centre(base);
    ASSERT_TRUE(center->canTechUpgrade(kRocket));
    ASSERT_TRUE(center->startTechUpgrade(kRocket));
    // Rocket strikes are at level 1, so the price is 100 x (1 + 1) = 200 titan.
    EXPECT_EQ(titan(base), 800);
    EXPECT_NE(calls().find("onTechUpgradeStarted 34 0"), std::string::npos);
    ASSERT_TRUE(center->cancelTechUpgrade());
    // Cancelling research gives back 110 of the 200 paid, unlike cancelled production, which is
    // refunded in full.
    EXPECT_EQ(titan(base), 910);
    ASSERT_TRUE(center->startTechUpgrade(kRocket));
    tick(base, 1800);
    EXPECT_EQ(center->getTechUpgradePercent(), 50);
    // The price is read while the research is still running, at 1800 s of 3600 s, because
    // finishing ends the research it is based on.
    const int price = center->getNumCrystalsForFinishTechUpgrade();
    ASSERT_TRUE(center->finishTechUpgrade());
    EXPECT_EQ(center->getTechLevel(kRocket), 2);
    EXPECT_EQ(base->getCrystals(), 50 - price);
    EXPECT_EQ(
        actions(),
        "technology_research_start(technology_type=1);technology_research_cancel(technology_type=1);"
        "technology_research_start(technology_type=1);technology_research_finish_now(technology_type=1)");
    // Instant research at the highest level takes nothing.
    ASSERT_TRUE(center->setTechLevel(kRocket, 3));
    mRecorder.clear();
    const int crystals = base->getCrystals(), held = titan(base);
    EXPECT_FALSE(center->upgradeTechInstantly(kRocket));
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
    EXPECT_EQ(base->getCrystals(), crystals);
    EXPECT_EQ(titan(base), held);
    EXPECT_EQ(actions(), "");
}

// A script holding the tech centre as a Building sees the research's drone, and the tech centre's
// rows reach its research.
TEST_F(TechCenterTest, ScriptsReachTheResearchThroughTheBuildingValue) {
    StarBase* base = baseWithCentre(1000, 50);
    TechCenter* center = centre(base);
    ASSERT_TRUE(center->startTechUpgrade(kRocket));
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, center);
    lua_setglobal(L, "centre");
    // Clearing after the start leaves only the cancel made from the script in the recorded
    // actions.
    mRecorder.clear();
    // The drone is read through the Building view while the research holds it. canTechUpgrade is
    // false although 800 titan would cover another 200, since a research is already running.
    EXPECT_EQ(eval("centre:asBuilding():droneUID() .. ' ' .. tostring(centre:canTechUpgrade(0))"),
              "500 false")
        << mLastError;
    EXPECT_EQ(eval("centre:cancelTechUpgrade()"), "true") << mLastError;
    // Cancelling from the script releases the drone, so the same Building view now gives -1 for
    // none.
    EXPECT_EQ(eval("centre:asBuilding():droneUID()"), "-1") << mLastError;
    EXPECT_EQ(actions(), "technology_research_cancel(technology_type=1)");
    takeAsserts();
}

} // namespace tech_center_test
