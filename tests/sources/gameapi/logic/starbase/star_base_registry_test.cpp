/*
 * Drives a `StarBase` through its registries of buildings, decorations, garbage, processes and
 * drones, and through the prices and times it derives from config. A test describes a profile with
 * `ProfileBuilder`, turns it into a live base with the fixture's `make()`, then compares return
 * values and the assert messages collected since the last `takeAsserts()`. Config is installed
 * before the calls that read it. Since the next `make()` tears down the previous base, pointers
 * taken from an earlier base must not be used after it.
 */
#include "sources/gameapi/logic/starbase/star_base.h"

#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/support/drone_process.h"
#include "tests/support/star_base_support.h"

#include <climits>
#include <cmath>

namespace star_base_registry_test {

using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

class StarBaseRegistryTest : public test::StarBaseFixture {
protected:
    // Makers are registered through a static call, so one set by a test would stay in place for
    // the next. The null registration runs for tests that never set a maker too, which lets a test
    // register one without tidying up itself.
    void TearDown() override {
        gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, nullptr);
        StarBaseFixture::TearDown();
    }
};

using test::DroneProcess;
using test::makeDroneProcess;

TEST_F(StarBaseRegistryTest, LookupsRefuseIndexesAndTypesOutOfRange) {
    StarBase* base =
        make(ProfileBuilder(pd::MODE_OWN).building(4, Building::btWall).decoration(9).garbage(11).build());
    // Drops whatever building the base reported, so that the first case below compares only its
    // own assert.
    takeAsserts();
    // The lookups return different pointer types, so the lambdas convert them to `const void*` to
    // share one column. The base holds a single wall, which makes index 1 the first one past the
    // end. The expected strings are the text of the failed conditions, so rewording a condition in
    // the base means changing it here as well.
    const struct {
        const char* name;
        std::function<const void*()> lookup;
        Asserts asserts;
    } cases[] = {
        {"building type -1",
         [&] { return base->getBuildingOfType(-1, 0); },
         {"validBuildingType(buildingType)"}},
        {"building index -1",
         [&] { return base->getBuildingOfType(Building::btWall, -1); },
         {"index >= 0 && size_t(index) < mBuildings[buildingType].size()"}},
        {"building index past the end",
         [&] { return base->getBuildingOfType(Building::btWall, 1); },
         {"index >= 0 && size_t(index) < mBuildings[buildingType].size()"}},
        {"decoration -1", [&] { return base->getDecoration(-1); }, {"(uint32_t)index < mDecorations.size()"}},
        {"garbage -1",
         [&] { return base->getGarbageByIndex(-1); },
         {"index >= 0 && index < int(mGarbages.size())"}},
        {"buildings of type 57", [&] { return base->getBuildings(57); }, {"validBuildingType(buildingType)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lookup(), nullptr);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    takeAsserts();
    // A count for a type out of range is -1, which a caller can tell apart from the 0 of a valid
    // type with no entries. Decoration type 0 is valid and counts the one decoration of the
    // profile.
    EXPECT_EQ(base->getBuildingsCount(-3), -1);
    EXPECT_EQ(base->getDecorationsCount(28), -1);
    EXPECT_EQ(base->getDecorationsCount(-1), -1);
    EXPECT_EQ(base->getDecorationsCount(0), 1);
    EXPECT_EQ(base->getGarbageByUID(11), base->getGarbageByIndex(0));
    takeAsserts();
}

TEST_F(StarBaseRegistryTest, RegistrationKeepsOneEntryAndTheOrderOfTheRest) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                              .building(4, Building::btWall)
                              .decoration(1)
                              .decoration(2)
                              .decoration(3)
                              .build());
    // The building is already listed under its kind, so adding the same object again is refused
    // and reported.
    EXPECT_FALSE(base->addBuilding(base->getBuildingByUID(4)));
    EXPECT_EQ(takeAsserts(), Asserts{"!\"Attempt to add duplicate building!\""});
    // Destroying a decoration also takes it out of the base's list. With uids 1, 2, 3 the entry at
    // index 1 goes, and uid 3 moves from index 2 to index 1.
    gameAPI::Decoration::destroy(base->getDecoration(1));
    ASSERT_EQ(base->getDecorationsCount(), 2);
    EXPECT_EQ(base->getDecoration(0)->getUID(), 1u);
    EXPECT_EQ(base->getDecoration(1)->getUID(), 3u);
    // Constructed directly and never added, so the base does not list it even though it was given
    // the base. Removing it finds no index, reports that, and must leave the two listed
    // decorations alone.
    const gameAPI::ObjectPtr<gameAPI::Decoration> stray(new gameAPI::Decoration(50, 0, base, {0, 0}));
    base->removeDecoration(stray.get());
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0"});
    EXPECT_EQ(base->getDecorationsCount(), 2);
}

// A uid held by two buildings names the one of the kind listed first, whichever came first; once
// it goes, the other.
TEST_F(StarBaseRegistryTest, AUIDHeldTwiceNamesTheBuildingOfTheFirstKindListed) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).building(7, Building::btWall).build());
    Building* wall = base->getBuildingByUID(7);
    ASSERT_NE(wall, nullptr);
    // `createByType` also registers the building with the base. The second wall is made before the
    // mine, so the mine winning the lookup below shows that the order of kinds decides before the
    // order of creation. Between the two walls, the earlier one wins.
    Building* secondWall = Building::createByType(Building::btWall, 7, base);
    Building* mine = Building::createByType(Building::btTitanMine, 7, base);
    ASSERT_NE(secondWall, nullptr);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(base->getBuildingByUID(7), mine);
    Building::destroy(mine);
    EXPECT_EQ(base->getBuildingByUID(7), wall);
    Building::destroy(wall);
    EXPECT_EQ(base->getBuildingByUID(7), secondWall);
    Building::destroy(secondWall);
    EXPECT_EQ(base->getBuildingByUID(7), nullptr);
    // A negative uid finds nothing and raises no assert, unlike a negative index. The empty list
    // checked next also shows that sharing a uid is accepted silently, whereas adding the same
    // object twice is reported.
    EXPECT_EQ(base->getBuildingByUID(-7), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(StarBaseRegistryTest, HeadquartersOfTheGroundAndOfSpace) {
    // Without headquarters the pointer is null and the level is -1, and the two calls together
    // leave exactly one assert.
    StarBase* none = make(ProfileBuilder(pd::MODE_OWN).build());
    EXPECT_EQ(none->getCurrentHQ(), nullptr);
    EXPECT_EQ(none->getHeadquartersLevel(), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"!\"Headquarters not found, wtf!?\""});
    ProfileBuilder builder(pd::MODE_OWN);
    builder.building(1, Building::btHeadquarters, 3).building(2, Building::btSpaceHeadquarters, 6);
    // Both headquarters are present with different levels, so the result shows which one was read:
    // on a space base the general level is 6, from the space headquarters, and not 3 from the
    // ground one.
    builder.edit().mutable_star_base()->set_is_space_base(true);
    StarBase* space = make(builder.build());
    EXPECT_EQ(space->getHeadquartersLevel(), 6);
    EXPECT_EQ(space->getSpaceHeadquartersLevel(), 6);
}

TEST_F(StarBaseRegistryTest, CreationOnlyOnTheOwnBase) {
    StarBase* guest = make(ProfileBuilder(pd::MODE_GUEST).modeRecords().build());
    takeAsserts();
    // On a guest base both creators return null and report `canChange()` once each. The null owner
    // passed to `createProcess` adds no assert of its own.
    EXPECT_EQ(guest->createGarbage(0, {4, 4}), nullptr);
    EXPECT_EQ(guest->createProcess(0, nullptr), nullptr);
    EXPECT_EQ(takeAsserts(), (Asserts{"canChange()", "canChange()"}));
    StarBase* own = make(ProfileBuilder(pd::MODE_OWN).build());
    gameAPI::Garbage* garbage = own->createGarbage(3, {4, 4});
    ASSERT_NE(garbage, nullptr);
    EXPECT_EQ(garbage->getUID(), 101u); // the profile's last uid is 100
    // On the own base the process is made and registered.
    gameAPI::Process* removal = own->createProcess(gameAPI::Process::RemoveGarbage, garbage);
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->getOwner(), garbage);
    EXPECT_EQ(own->getProcessesCount(), 1);
}

TEST_F(StarBaseRegistryTest, DronesAssignFreeDronesAndReleaseThem) {
    // `createProcess` builds an upgrade through the registered maker, here one that makes a
    // `DroneProcess`.
    gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, &makeDroneProcess);
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                              .building(4, Building::btWall)
                              .building(5, Building::btWall)
                              .drone(60, 500)
                              .drone(61)
                              .drone(62, 900)
                              .build());
    gameAPI::Drones* drones = base->getDrones();
    EXPECT_EQ(drones->findFreeDrone(), 61); // the permanent one
    // Drones added this way are the player's own and are kept apart from the three in the profile.
    // The uid 4 equals that of the first wall, so the checks on the first process cannot tell
    // drone from target; the second process, on building 5, does.
    drones->addDrone(4);
    EXPECT_EQ(drones->findFreeDrone(), 4); // own drones first
    // A new process is assigned the chosen drone: it is busy until released.
    gameAPI::Process* first = base->createProcess(gameAPI::Process::Upgrade, base->getBuildingByUID(4));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getDroneUID(), 4);
    EXPECT_EQ(drones->getOwnDrone(0)->targetUID, 4);
    EXPECT_EQ(drones->findFreeDrone(), 61);
    // Four drones exist, three from the profile and one own, and one of them is busy.
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 3);
    // A cancel releases it; the cancelled process's end releases nothing more.
    EXPECT_TRUE(first->cancel());
    EXPECT_EQ(drones->getOwnDrone(0)->targetUID, -1);
    gameAPI::Process* second = base->createProcess(gameAPI::Process::Upgrade, base->getBuildingByUID(5));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getDroneUID(), 4);
    // By now drone 4 works for the second process. If the end of the cancelled one released its
    // drone again, the target would fall back to -1 and the drone could be handed out twice; it
    // has to stay 5.
    gameAPI::Process::destroy(first);
    EXPECT_EQ(drones->getOwnDrone(0)->targetUID, 5);
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 3);
    gameAPI::Process::destroy(second);
    EXPECT_EQ(drones->getOwnDrone(0)->targetUID, -1);
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 4);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(StarBaseRegistryTest, CostsApplyDronesAdvisorAndCentres) {
    plist::Elem buildings = install(config::getIndexByName("buildings"));
    plist::Elem levels = buildings.addArray("wall");
    plist::Elem level = levels.addDict(nullptr);
    level.addInt("cost", 1005);
    level.addString("build_time", "1001s");
    plist::Elem advisor = install(config::getIndexByName("advisor_premium"));
    // The row is picked by the number of own drones: row 0 gives no discount, row 1 gives 10
    // percent.
    plist::Elem drones = advisor.addArray("drones");
    drones.addDict(nullptr).addInt("build_cost_decrease_percent", 0);
    drones.addDict(nullptr).addInt("build_cost_decrease_percent", 10);
    StarBase* plain = make(ProfileBuilder(pd::MODE_OWN).build());
    EXPECT_EQ(plain->getBuildingUpgradeCost(Building::btWall, 0), 1005);
    EXPECT_EQ(plain->getBuildingUpgradeTime(Building::btWall, 0), 1001);
    plain->getDrones()->addDrone(9);
    // One own drone takes 10 percent off 1005, which is 904.5, and the fraction is dropped.
    EXPECT_EQ(plain->getBuildingUpgradeCost(Building::btWall, 0), 904);
    // Centres whose coefficient is 0 or below count as 1.
    StarBase* centres = make(ProfileBuilder(pd::MODE_OWN)
                                 .building(5, Building::btCommandCenter, 1, 0.0f)
                                 .building(6, Building::btTechCenter, 1, -2.0f)
                                 .build());
    // Dividing by a coefficient of 0 or -2 would give no usable time, so 90 comes back unchanged.
    EXPECT_EQ(centres->convertToUnitsProductionTimeWithCommandCenter(90), 90);
    StarBase* fast =
        make(ProfileBuilder(pd::MODE_OWN).building(5, Building::btCommandCenter, 1, 1.5f).build());
    // A command centre of 1.5 shortens production, 90 / 1.5 = 60. The crystal price works the
    // other way and turns shortened time back into base time, 10 * 1.5 = 15.
    EXPECT_EQ(fast->convertToUnitsProductionTimeWithCommandCenter(90), 60);
    EXPECT_EQ(fast->unitTimeForCrystalsCost(10), 15);
    // With the force unit counter at 1 the same 10 seconds count as 0 instead of 15.
    fast->getPlayerInfo()->setForceUnitCounter(1);
    EXPECT_EQ(fast->unitTimeForCrystalsCost(10), 0);
    EXPECT_EQ(fast->getStarPortShipUpgradeCost(-1), -1);
    takeAsserts();
}

// A centre speed of 0, below 0 or not a number counts as 1, and a price past the int range is the
// largest int: a step is never priced at 0 or below by the numbers it is made of.
TEST_F(StarBaseRegistryTest, PricesAtTheEdgesOfSpeedsAndRanges) {
    // An infinite speed falls back to 1 like the other unusable values, so 10 stays 10. `INT_MAX`
    // at speed 1 is a case of its own because a float cannot hold it: it rounds up to 2147483648,
    // one past the int range, and a plain conversion back would overflow.
    const struct {
        const char* name;
        float speed;
        int seconds;
        int crystalTime; // the command and the tech centre alike
    } cases[] = {
        {"speed 1.5", 1.5f, 10, 15},
        {"speed 0", 0.0f, 10, 10},
        {"speed -2", -2.0f, 10, 10},
        {"speed NaN", std::nanf(""), 10, 10},
        {"speed infinite", INFINITY, 10, 10},
        {"no time", 1.5f, 0, 0},
        {"a time past the int range", 1.5f, INT_MAX, INT_MAX},
        {"a time at the int range", 1.0f, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both centres get the same speed, so one expected column serves the unit and the tech
        // time.
        StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                                  .building(5, Building::btCommandCenter, 1, c.speed)
                                  .building(6, Building::btTechCenter, 1, c.speed)
                                  .build());
        EXPECT_EQ(base->unitTimeForCrystalsCost(c.seconds), c.crystalTime);
        EXPECT_EQ(base->techTimeForCrystalsCost(c.seconds), c.crystalTime);
        takeAsserts();
    }
    // Rows are again indexed by the number of own drones, this time with percentages outside 0 to
    // 100.
    plist::Elem drones = install(config::getIndexByName("advisor_premium")).addArray("drones");
    drones.addDict(nullptr).addInt("build_cost_decrease_percent", 0);
    drones.addDict(nullptr).addInt("build_cost_decrease_percent", -10); // one drone: 10 % dearer
    drones.addDict(nullptr).addInt("build_cost_decrease_percent", 150); // two: past free
    // At -10 percent, 1000 becomes 1100, while 2000000000 would become 2200000000 and is held at
    // `INT_MAX`. At 150 percent, 1000 would come out at -500 and is held at 0, so a discount never
    // pays the player.
    const struct {
        int drones;
        int configured;
        int cost;
    } costs[] = {
        {0, INT_MAX, INT_MAX}, {1, 1000, 1100}, {1, INT_MAX, INT_MAX}, {1, 2000000000, INT_MAX}, {2, 1000, 0},
    };
    for (const auto& c : costs) {
        SCOPED_TRACE(testing::Message() << c.drones << " drones, " << c.configured);
        StarBase* base = make(ProfileBuilder(pd::MODE_OWN).build());
        for (int d = 0; d < c.drones; ++d)
            base->getDrones()->addDrone(9 + d);
        EXPECT_EQ(base->discountedBuildingCost(c.configured), c.cost);
    }
    takeAsserts();
}

// Assigning a drone fires `onDronesStateChanged` while `createProcess` is still running. If a
// listener destroys the new process there, the caller must get null and not a pointer to a
// destroyed object.
TEST_F(StarBaseRegistryTest, CreatedProcessIsNullWhenTheDroneCallbackDestroyedIt) {
    gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, &makeDroneProcess);
    // The hook outlives each case: the next make() tears the previous base down through it.
    bool armed = false;
    // Declared outside the loop because the hook captures it by reference and can still run while
    // the next `make()` is replacing the base.
    StarBase* base = nullptr;
    for (bool destroyInCallback : {false, true}) {
        SCOPED_TRACE(destroyInCallback);
        base = make(ProfileBuilder(pd::MODE_OWN).building(4, Building::btWall).drone(60).build());
        // Armed only after `make()`, so the teardown of the previous base passes through the hook
        // without destroying anything.
        armed = destroyInCallback;
        hookOn("onDronesStateChanged", [&] {
            if (!armed) return;
            // Cleared before the destroy call, because destroying the process releases its drone
            // and fires the same callback again; an armed hook would then try to destroy a second
            // time.
            armed = false;
            // The new process is already listed at index 0 when the callback runs.
            gameAPI::Process::destroy(base->getProcess(0));
        });
        gameAPI::Process* process = base->createProcess(gameAPI::Process::Upgrade, base->getBuildingByUID(4));
        EXPECT_EQ(process != nullptr, !destroyInCallback);
        EXPECT_EQ(base->getProcessesCount(), destroyInCallback ? 0 : 1);
        // Drone 60 is the only one. It is free again once the process is destroyed, and with the
        // process alive no drone is left, which gives -1.
        EXPECT_EQ(base->getDrones()->findFreeDrone(), destroyInCallback ? 60 : -1);
        EXPECT_EQ(process ? process->getDroneUID() : 60, 60);
        // The surviving process causes one notification, for the assignment. The destroyed one
        // causes a second, for the release.
        EXPECT_EQ(calls(),
                  destroyInCallback ? "onDronesStateChanged;onDronesStateChanged" : "onDronesStateChanged");
        takeAsserts();
    }
}

TEST_F(StarBaseRegistryTest, RemovingGarbageOrProcessesKeepsTheOrderAndReportsStrangers) {
    gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, &makeDroneProcess);
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                              .building(4, Building::btWall)
                              .garbage(11)
                              .garbage(12)
                              .garbage(13)
                              .build());
    // The profile has no drones, yet three processes can be created, all on the same wall.
    gameAPI::Process* processes[3];
    for (auto*& process : processes)
        process = base->createProcess(gameAPI::Process::Upgrade, base->getBuildingByUID(4));
    // In both lists the middle entry goes, and the last moves from index 2 to index 1.
    gameAPI::Garbage::destroy(base->getGarbageByUID(12));
    gameAPI::Process::destroy(processes[1]);
    ASSERT_EQ(base->getGarbageCount(), 2);
    EXPECT_EQ(base->getGarbageByIndex(0)->getUID(), 11u);
    EXPECT_EQ(base->getGarbageByIndex(1)->getUID(), 13u);
    ASSERT_EQ(base->getProcessesCount(), 2);
    EXPECT_EQ(base->getProcess(0), processes[0]);
    EXPECT_EQ(base->getProcess(1), processes[2]);
    takeAsserts();
    // The strays name this base, and the process a listed building, but neither was registered.
    // Each removal reports one missing index and leaves both counts at 2.
    const gameAPI::ObjectPtr<DroneProcess> strayProcess(new DroneProcess(base, base->getBuildingByUID(4)));
    base->removeProcess(strayProcess.get());
    const gameAPI::ObjectPtr<gameAPI::Garbage> strayGarbage(new gameAPI::Garbage(50, 0, base, {0, 0}));
    base->removeGarbage(strayGarbage.get());
    EXPECT_EQ(takeAsserts(), (Asserts{"index >= 0", "index >= 0"}));
    EXPECT_EQ(base->getProcessesCount(), 2);
    EXPECT_EQ(base->getGarbageCount(), 2);
}

TEST_F(StarBaseRegistryTest, TimesWithAdvisorBoostAndShipLevels) {
    plist::Elem buildings = install(config::getIndexByName("buildings"));
    buildings.addArray("wall").addDict(nullptr).addString("build_time", "1001s");
    // Two ship levels, 0 and 1, costing 300 and 301; the bounds checked at the end of the test
    // depend on this count.
    plist::Elem ships = install(config::getIndexByName("star_port_ship")).addArray("star_port_ship");
    for (int level = 0; level < 2; ++level) {
        plist::Elem ship = ships.addDict(nullptr);
        ship.addInt("cost", 300 + level);
        ship.addString("build_time", "1001s");
    }
    plist::Elem marine = install(gameAPI::units::kUnitsConfig).addArray("space_marine");
    for (int level = 0; level < 3; ++level) {
        plist::Elem entry = marine.addDict(nullptr);
        entry.addString("prod_time", "90s");
        entry.addInt("prod_cost", 25);
    }
    // The expected times rest on two of these values. The upgrade coefficient 0.25 leaves three
    // quarters, 1001 * 0.75 = 750.75, cut to 750. The unit speedup 0.5 divides by 1.5, 90 / 1.5 =
    // 60.
    plist::Elem premium = install(config::getIndexByName("advisor_premium")).addDict("level_1");
    premium.addFloat("decrease_upgrade_time_coeff", 0.25f);
    premium.addFloat("units_build_time_speedup_percent", 0.5f);
    premium.addBool("exchange_resources", false);
    premium.addFloat("mining_ratio", 1.0f);
    premium.addFloat("loot_increase_coeff", 0.0f);
    premium.addString("time_for_extend", "30d");
    premium.addInt("daily_crystals", 0);
    premium.addInt("daily_antimatter", 0);
    // A boost of 50 also divides the unit time by 1.5 but leaves building and ship upgrades alone.
    // Advisor and boost multiply: 90 / (1.5 * 1.5) = 40, where adding them up would give 90 / 2 =
    // 45.
    const struct {
        const char* name;
        bool advisor, boost;
        int upgradeTime, shipTime, unitTime;
    } cases[] = {
        {"config values", false, false, 1001, 1001, 90},
        {"advisor", true, false, 750, 750, 60},
        {"unit recreation boost of 50", false, true, 1001, 1001, 60},
        {"advisor and boost", true, true, 750, 750, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileBuilder builder(pd::MODE_OWN);
        if (c.advisor) {
            // The record is active, ends after `kServerNow`, and its level 1 selects the `level_1`
            // dictionary installed above.
            auto* record = builder.edit().mutable_profile_advisers()->mutable_premium_adviser();
            record->set_active(true);
            record->set_end_time(uint32_t(kServerNow + 3600));
            record->set_level(1);
        }
        StarBase* base = make(builder.build());
        // Boosts are added to the live base, so this has to follow `make()`.
        if (c.boost)
            base->getMiniBoosts()->addBoost(
                {{gameAPI::mini_boosts::mbpUnitRecreation, -1}, 1, 50, uint32_t(kServerNow + 3600)});
        EXPECT_EQ(base->getBuildingUpgradeTime(Building::btWall, 0), c.upgradeTime);
        EXPECT_EQ(base->getStarPortShipUpgradeTime(1), c.shipTime);
        EXPECT_EQ(base->getUnitProductionTime(gameAPI::units::utMarine, 1), c.unitTime);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).build());
    // One level below the first and one past the last. Cost and time both answer -1, which cannot
    // be mistaken for a free or instant upgrade.
    for (int level : {-1, 2}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(base->getStarPortShipUpgradeCost(level), -1);
        EXPECT_EQ(base->getStarPortShipUpgradeTime(level), -1);
    }
    EXPECT_EQ(base->getStarPortShipUpgradeCost(1), 301);
    takeAsserts();
}

TEST_F(StarBaseRegistryTest, TutorialMarinesAreFreeUntilTheFirstEnergyGenerator) {
    plist::Elem marine = install(gameAPI::units::kUnitsConfig).addArray("space_marine");
    for (int level = 0; level < 3; ++level)
        marine.addDict(nullptr).addInt("prod_cost", 25);
    // Marines of level 0 and 1 are free while the tutorial runs and no generator stands. Level 2,
    // a built generator or a finished tutorial each bring back the configured 25.
    const struct {
        bool tutorial, generator;
        int level, cost;
    } cases[] = {
        {true, false, 1, 0}, {true, false, 0, 0},   {true, false, 2, 25},
        {true, true, 1, 25}, {false, false, 1, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tutorial << c.generator << c.level);
        ProfileBuilder builder(pd::MODE_OWN);
        builder.tutorial(c.tutorial);
        // The generator is part of the profile, so it already stands when the base is made.
        if (c.generator) builder.building(3, Building::btEnergyGenerator);
        StarBase* base = make(builder.build());
        EXPECT_EQ(base->getUnitResourceCount(gameAPI::units::utMarine, c.level), c.cost);
        takeAsserts();
    }
}

} // namespace star_base_registry_test
