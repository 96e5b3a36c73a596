/*
 * Checks that figures looked up through the level tables follow the configs they were read from.
 * The tests read a figure, replace its config through config::set and read again: a table that
 * missed the change of generation would still give the old figure. The same is checked for a live
 * building, which takes its figures when its level is set, and for the drones' cost reduction,
 * which also depends on the drone count. Types and levels outside the tables must give fallbacks.
 */
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/buildings/level_table.h"

#include <gtest/gtest.h>

#include "tests/sources/gameapi/logic/buildings/building_fixture.h"

#include <functional>

namespace level_table_test {

using gameAPI::Building;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;

class LevelTableTest : public test::BuildingFixture {
protected:
    // A "buildings" config whose titan storage has `levels` entries of the given figures.
    void installStorageLevels(int levels, int health, int cost, const char* resource, const char* time,
                              int hqLevel) {
        // The position in the array is the level, starting at 0, so 4 entries give a maximum level
        // of 3 and 7 entries one of 6.
        plist::Elem storage = install(config::getIndexByName("buildings")).addArray("titan_storage");
        for (int level = 0; level < levels; ++level) {
            plist::Elem entry = storage.addDict(nullptr);
            entry.addInt("health", health);
            entry.addInt("cost", cost);
            entry.addString("cost_resource", resource);
            entry.addString("build_time", time);
            entry.addInt("hq_level", hqLevel);
        }
    }
};

TEST_F(LevelTableTest, TheGenerationMovesWithEveryReplacedConfig) {
    const uint32_t before = config::getGeneration();
    install(config::getIndexByName("mining"));
    const uint32_t afterSet = config::getGeneration();
    // Compared for a difference and not for a larger number: the tables need to see only that the
    // generation is another one.
    EXPECT_NE(afterSet, before);
    EXPECT_EQ(config::getGeneration(), afterSet); // reading moves nothing
    EXPECT_FALSE(config::set(-1, nullptr, ""));
    EXPECT_EQ(config::getGeneration(), afterSet); // a refused index replaces nothing
}

// Each look-up, read (and tabled) from one version of its config, gives the next version's value
// once config::set replaced it.
TEST_F(LevelTableTest, AReplacedConfigIsNeverServedFromTheTable) {
    using Install = std::function<void(bool second)>;
    // The two versions differ in every figure, the number of levels included, so a value left over
    // from the first cannot pass for one of the second.
    const Install levels = [this](bool second) {
        if (second)
            installStorageLevels(7, 250, 70, "antimatter", "2m", 6);
        else
            installStorageLevels(4, 1000, 300, "titan", "10s", 1);
    };
    // Texts are compared in their parsed form: "titan" reads as 0 and "antimatter" as 2, "10s" as
    // 10 and "2m" as 120 seconds.
    const struct {
        const char* name;
        Install install;
        std::function<int()> read;
        int first, second;
    } cases[] = {
        {"health", levels, [] { return Building::getInfo_health(Building::btTitanStorage, 1); }, 1000, 250},
        {"cost", levels, [] { return Building::getInfo_upgradeCost(Building::btTitanStorage, 2); }, 300, 70},
        {"cost resource", levels,
         [] { return Building::getInfo_upgradeCostResource(Building::btTitanStorage, 0); }, 0, 2},
        {"build time", levels, [] { return Building::getInfo_buildTime(Building::btTitanStorage, 3); }, 10,
         120},
        {"headquarters level", levels,
         [] { return Building::getInfo_hqMinLevel(Building::btTitanStorage, 0); }, 1, 6},
        {"max level", levels, [] { return Building::getInfo_maxLevel(Building::btTitanStorage); }, 3, 6},
        {"capacity and rate",
         [this](bool second) {
             plist::Elem mining = install(config::getIndexByName("mining"));
             plist::Elem entry = mining.addArray("titan_mine").addDict(nullptr);
             entry.addInt("capacity", second ? 42 : 5000);
             entry.addInt("rph", second ? 9 : 3);
         },
         [] {
             // Packs two look-ups into one number so that both must be fresh: 5000 * 10 + 3 is
             // 50003, then 42 * 10 + 9 is 429.
             return gameAPI::BaseStorage::getInfo_capacity(Building::btTitanMine, 0) * 10 +
                    gameAPI::BaseMine::getInfo_RPH(Building::btTitanMine, 0);
         },
         50003, 429},
        {"crystal-bought",
         [this](bool second) {
             // The second version is left empty, so the answer has to turn back to 0 when the
             // entry disappears.
             plist::Elem crystals = install(config::getIndexByName("buildings_crystals"));
             if (!second) crystals.addArray("dron_pod").addDict(nullptr).addInt("crystal_cost", 5);
         },
         [] { return int(Building::getInfo_needCrystalsForBuild(Building::btDronPod)); }, 1, 0},
        {"limited time",
         [this](bool second) {
             // The reverse case: the first version has no entry, and that "not found" must not be
             // remembered once the wall is listed.
             plist::Elem limited = install(config::getIndexByName("buildings_limited_time"));
             if (second) limited.addDict("wall");
         },
         [] { return int(Building::getInfo_isLimitedTime(Building::btWall)); }, 0, 1},
        {"count limit",
         [this](bool second) {
             // The entries are counts by headquarters level, and the read asks for level 1, so it
             // gets the second of them.
             plist::Elem byHq = install(config::getIndexByName("building_limits")).addArray("dron_pod");
             for (int count : {0, second ? 8 : 3})
                 byHq.addInt(nullptr, count);
         },
         [] { return Building::getInfo_maxCount(Building::btDronPod, 1); }, 3, 8},
        {"level limit",
         [this](bool second) {
             // The storage has levels 0 to 3 in both versions; the limit of 3 changes nothing and
             // the limit of 2 cuts the last level off.
             installStorageLevels(4, 1000, 300, "titan", "10s", 1);
             install(config::getIndexByName("building_level_limits")).addInt("titan_storage", second ? 2 : 3);
         },
         [] { return Building::getInfo_maxLevelForUI(Building::btTitanStorage); }, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the first version has to be read before it is replaced, or nothing
        // old would be in the table to be served by mistake.
        c.install(false);
        EXPECT_EQ(c.read(), c.first);
        EXPECT_EQ(c.read(), c.first); // served from the table
        c.install(true);
        EXPECT_EQ(c.read(), c.second);
        EXPECT_EQ(takeAsserts(), std::vector<std::string>());
    }
}

TEST_F(LevelTableTest, ABuildingTakesTheReplacedFiguresAtItsNextLevel) {
    StarBase* base = ownBase(1000);
    Building* hq = base->getBuildingByUID(1);
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->getMaxHealth(), 1000.0f);
    EXPECT_EQ(hq->getStorage()->getCapacity(), 5000);
    installBuildingLevels(4, 640);
    plist::Elem mining = config::get(config::getIndexByName("mining"));
    // The old capacity is removed first so that the entry for level 2 holds a single one.
    mining.getElement("headquarters").getElementAt(2).removeElement("capacity");
    mining.getElement("headquarters").getElementAt(2).addInt("capacity", 9000);
    // Setting the level makes the building take its figures anew: health goes from 1000 to 640 and
    // capacity from 5000 to 9000.
    ASSERT_TRUE(hq->setLevel(2));
    EXPECT_EQ(hq->getMaxHealth(), 640.0f);
    EXPECT_EQ(hq->getStorage()->getCapacity(), 9000);
    takeAsserts();
}

TEST_F(LevelTableTest, ATypeOrLevelOutsideTheTableHasNoEntry) {
    // Both ends of the type and of the level are tried; INT32_MAX would overflow in a check that
    // adds to the level before comparing.
    const struct {
        int type, level;
    } cases[] = {{-1, 0},
                 {Building::numBuildingTypes, 0},
                 {Building::btTitanStorage, -1},
                 {Building::btTitanStorage, 4},
                 {Building::btTitanStorage, INT32_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.level);
        EXPECT_EQ(gameAPI::level_table::level(c.type, c.level), nullptr);
        EXPECT_EQ(Building::getInfo_health(c.type, c.level), 0);
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{"attr.isValid()"});
    }
    // A type outside the range has the maximum level -1, so a loop from level 0 up to it runs no
    // step.
    EXPECT_EQ(gameAPI::level_table::kind(-5).maxLevel, -1);
}

// The drones' cost reduction is read once per config generation and drone count.
TEST_F(LevelTableTest, TheDronesReductionFollowsItsConfigAndTheDroneCount) {
    // The position in the list is the drone count: the first percentage holds with no drones, the
    // second with one.
    const auto installReduction = [this](std::initializer_list<int> percents) {
        plist::Elem drones = install(config::getIndexByName("advisor_premium")).addArray("drones");
        for (int percent : percents)
            drones.addDict(nullptr).addInt("build_cost_decrease_percent", percent);
    };
    installReduction({10, 20});
    StarBase* base = ownBase(1000);
    ASSERT_EQ(base->getDrones()->getDronesCount(), 0);
    // The full price is 200: 10 % off gives 180, and 25 % off after the replacement gives 150.
    EXPECT_EQ(base->getBuildingUpgradeCost(Building::btTitanStorage, 1), 180);
    installReduction({25, 50});
    EXPECT_EQ(base->getBuildingUpgradeCost(Building::btTitanStorage, 1), 150);
    // No config changes here, only the count, so the reduction has to be read again for one drone:
    // 50 % off 200 is 100.
    ASSERT_TRUE(base->getDrones()->addDrone(77));
    EXPECT_EQ(base->getBuildingUpgradeCost(Building::btTitanStorage, 1), 100);
    takeAsserts();
}

} // namespace level_table_test
