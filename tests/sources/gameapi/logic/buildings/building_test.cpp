/*
 * Checks the rules for buildings on gameAPI::Building and StarBase: kinds and config look-ups,
 * purchases and their refunds, the drones that constructions hold, space platform prices,
 * storages, loot, mines and health. A typical test installs config values, makes a base through
 * the fixture, acts on a building, then compares the base's resources with the recorded actions,
 * script calls and asserts. Time passes in two steps: the clock is advanced, then the base's
 * update lets due constructions finish. takeAsserts() hands over what was recorded and starts
 * afresh, so each comparison covers the steps since the last one.
 */
#include "sources/gameapi/logic/boost/mine_boost_helper.h"
#include "proto/space_tile.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/buildings/defensive/defensive_buildings.h"

#include <gtest/gtest.h>

#include "tests/sources/gameapi/logic/buildings/building_fixture.h"

namespace building_test {

using gameAPI::Building;
using gameAPI::StarBase;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;

// Adds a process maker that makes nothing, for constructions that cannot start, and takes it out
// again after each test.
class BuildingTest : public test::BuildingFixture {
protected:
    static gameAPI::Process* noProcess(StarBase*, gameAPI::BaseObject*) { return nullptr; }
    void TearDown() override {
        // The maker is registered statically and outlives the fixture. Clearing it here keeps it
        // from the next test even when an ASSERT left this one before its own reset.
        gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, nullptr);
        BuildingFixture::TearDown();
    }
};

// Runs through every type number, so a kind added to the enum is covered at once and has to agree
// with the tables of classes, sizes, groups and wire numbers.
TEST_F(BuildingTest, EveryKindHasItsClassGroupAndWireNumber) {
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        SCOPED_TRACE(Building::getTypeName(type));
        // These three kinds have a type number but no class: createByType() gives null for them
        // and their size is 0. A size of 0 anywhere else fails the test.
        const bool noClass = type == Building::btScienceFacility || type == Building::btExperimentalLab ||
                             type == Building::btSpaceShuttle;
        gameAPI::ObjectPtr<Building> building(Building::createByType(type, 7, nullptr));
        EXPECT_EQ(building == nullptr, noClass);
        EXPECT_EQ(Building::getSizeByType(type) == 0, noClass);
        if (building) {
            EXPECT_EQ(building->getBuildingType(), type);
            EXPECT_EQ(int(building->getBuildingGroup()), Building::getTableGroup(type));
            EXPECT_EQ(building->getUID(), 7u);
        }
        // The platform is left out of the round trip: it goes out as 0, and 0 comes back as
        // numBuildingTypes, not as the platform.
        if (type != Building::btSpacePlatform) {
            EXPECT_EQ(Building::typeFromProto(Building::typeToProto(type)), type);
        }
    }
    // The platform has no wire number; 41, 44, 52, 53 name no kind.
    EXPECT_EQ(Building::typeToProto(Building::btSpacePlatform), 0);
    // numBuildingTypes is the answer for a number that names no kind, so a caller has to check for
    // it before using the result as a type.
    for (int wire : {41, 44, 52, 53, 0, 62})
        EXPECT_EQ(Building::typeFromProto(wire), Building::numBuildingTypes) << wire;
    EXPECT_EQ(Building::getTypeByName("helipad"), Building::btHelicopterPlatform);
    takeAsserts();
}

TEST_F(BuildingTest, LookUpsGiveTheirDefaultsForMissingKeys) {
    plist::Elem limits = install(config::getIndexByName("building_level_limits"));
    // The wall's limit of 2 is taken as it stands. The academy's 12 lies above its highest level,
    // so the look-up records an assert and answers 3 instead. The single assert expected below is
    // the academy's.
    limits.addInt("wall", 2);
    limits.addInt("academy", 12);
    EXPECT_EQ(Building::getInfo_maxLevelForUI(Building::btWall), 2);
    EXPECT_EQ(Building::getInfo_maxLevelForUI(Building::btAcademy), 3);
    EXPECT_EQ(takeAsserts(), Asserts{"levelLimit <= maxLevel"});
    // The second argument counts the pods already there: 1 gives the discount price of the second
    // pod, 30, the same amount the discounted purchase test sees charged.
    EXPECT_EQ(Building::getInfo_getNumCrystalsForBuildNewWithDiscount(Building::btDronPod, 1), 30);
    EXPECT_EQ(Building::getInfo_getNumCrystalsForBuildNewWithDiscount(Building::btDronPod, 2), 100);
    // Past the end of the price list the answer is -1 along with an assert. It is a marker, not an
    // amount, and must not reach a charge.
    EXPECT_EQ(Building::getInfo_getNumCrystalsForBuildNew(Building::btDronPod, 3), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid()"});
    EXPECT_EQ(Building::getInfo_upgradeCostResource(Building::btWall, 0), 3);
    EXPECT_EQ(Building::getInfo_buildTime(Building::btTitanStorage, 2), 10);
    EXPECT_EQ(Building::getInfo_maxLevel(Building::btSpacePlatform), 1);
    EXPECT_EQ(Building::getInfo_isLimitedTime(Building::btWall), false);
}

TEST_F(BuildingTest, BuyingChargesWhenTheConstructionStartsAndReportsBothSteps) {
    StarBase* base = ownBase(1000);
    // The action reports a cell 2 below the requested position on both axes, without the fraction:
    // 10.7 becomes 8 and 5.2 becomes 3.
    Building* storage = base->createBuilding(Building::btTitanStorage, math::Vec2(10.7f, 5.2f), false);
    ASSERT_NE(storage, nullptr);
    const int uid = int(storage->getUID());
    // A bought building stands at level 0 while its construction runs. The construction is its
    // first upgrade step, which is why isUpgrading() holds.
    EXPECT_EQ(storage->getLevel(), 0);
    EXPECT_TRUE(storage->isUpgrading());
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 900);
    // The order matters: the building is announced before the start of its construction, which
    // refers to it by uid.
    EXPECT_EQ(actions(), "add_building(objUID=" + std::to_string(uid) +
                             ",type=6,x=8,y=3);building_upgrade_start(objUID=" + std::to_string(uid) + ")");
    // Time runs out: built, level 1.
    advanceSeconds(11);
    // The update gets no time of its own. The construction ends because the clock was moved 11
    // seconds on before it.
    base->update(0.0f);
    EXPECT_EQ(storage->getLevel(), 1);
    EXPECT_FALSE(storage->isUpgrading());
    // The next step costs 200; a cancel gives back half of it, the building stays.
    mRecorder.clear();
    ASSERT_TRUE(storage->startUpgrade(false));
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 700);
    ASSERT_TRUE(storage->cancelUpgrade());
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 800);
    EXPECT_EQ(storage->getLevel(), 1);
    EXPECT_EQ(actions(), "building_upgrade_start(objUID=" + std::to_string(uid) +
                             ");building_upgrade_cancel(objUID=" + std::to_string(uid) + ")");
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(BuildingTest, ARefusedPurchaseQueuesNothingAndLeavesNothing) {
    StarBase* base = ownBase(50);
    // The uid counter is kept to show that a refusal gives back any number it took: the storage
    // costs 100, the base holds 50, and the last uid must be the same afterwards.
    const uint32_t lastUID = gameAPI::BaseObjectUID::getLastUID();
    EXPECT_EQ(base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"!\"Can't build! Not enough resources!\""});
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), 0);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(gameAPI::BaseObjectUID::getLastUID(), lastUID);
}

// The map cannot make a bought building's map object: its routine deletes the building. The
// purchase was paid and reported; the buyer gets nothing back and the scripts hear of no
// building, and the drone it took is free again.
bool refuseOnMap(gameAPI::BaseObjectUID* object) {
    // The hook receives the object by its base type. The cast holds because the objects made while
    // this hook is set are buildings. The object is gone after this call, so neither the hook nor
    // its caller may touch it again.
    Building::destroy(static_cast<Building*>(object));
    return false;
}

TEST_F(BuildingTest, ABuildingTheMapRefusesIsRemovedAfterItsPurchase) {
    const struct {
        const char* name;
        Building::BuildingType type;
        int titanLeft, crystalsLeft;
        std::string actions; // %u: the bought building's uid
    } cases[] = {
        {"bought for titan", Building::btTitanStorage, 900, 200,
         "add_building(objUID=%u,type=6,x=8,y=8);building_upgrade_start(objUID=%u)"},
        {"bought for crystals", Building::btDronPod, 1000, 200,
         "add_building(objUID=%u,type=2,x=8,y=8);building_upgrade_start(objUID=%u)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = ownBase(1000, 200);
        // The purchase returns null and leaves no pointer to ask, so the uid is worked out
        // beforehand as the next one after the last given.
        const uint32_t uid = gameAPI::BaseObjectUID::getLastUID() + 1;
        clearCalls();
        // The hooks are set for the whole program, not for one base. They are taken out right
        // after the purchase so that the next row's base is made without them.
        GameAPIEventHandler::setMapObjectHooks(&refuseOnMap, nullptr);
        EXPECT_EQ(Building::createNew(c.type, base, math::Vec2(10, 10), false), nullptr);
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        EXPECT_EQ(base->getBuildingByUID(int(uid)), nullptr);
        EXPECT_EQ(base->getBuildingsCount(c.type), 0);
        // Nothing is refunded: the storage's 100 titan stays paid, 1000 - 100 = 900. The first pod
        // is free, so its row keeps all 200 crystals.
        EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), c.titanLeft);
        EXPECT_EQ(base->getCrystals(), c.crystalsLeft);
        std::string expected = c.actions;
        // Each pass searches from the start again. That ends because the uid put in consists of
        // digits and cannot form a new placeholder.
        for (size_t at = expected.find("%u"); at != std::string::npos; at = expected.find("%u"))
            expected.replace(at, 2, std::to_string(uid));
        EXPECT_EQ(actions(), expected);
        EXPECT_EQ(calls().find("onBuildingCreated"), std::string::npos) << calls();
        EXPECT_EQ(base->getDrones()->getFreeDronesCountWithAdditional(), 1);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

TEST_F(BuildingTest, ACancelledDiscountedPurchaseRefundsWhatWasCharged) {
    StarBase* base = ownBase(0, 200);
    gameAPI::Drones* drones = base->getDrones();
    Building* first = base->createBuilding(Building::btDronPod, math::Vec2(4, 4), false);
    ASSERT_NE(first, nullptr);
    const int firstUid = int(first->getUID());
    Building* second = base->createBuilding(Building::btDronPod, math::Vec2(8, 4), true);
    ASSERT_NE(second, nullptr);
    // The uid is read now because cancelling a construction removes the building, and the pointer
    // is dead from then on.
    const int secondUid = int(second->getUID());
    // A pod registers its drone when it is bought, not when it is built: both are still under
    // construction here.
    EXPECT_EQ(drones->getDronesCount(), 2);
    EXPECT_TRUE(drones->hasDrone(secondUid));
    // The first pod was free; the second costs its discount price, 30.
    EXPECT_EQ(base->getCrystals(), 170);
    ASSERT_TRUE(second->isUpgrading());
    ASSERT_TRUE(second->cancelUpgrade());
    // Half of the 30 charged comes back: 170 + 15 = 185. A refund based on the full price of 100
    // would give 220 and hand out more than was paid.
    EXPECT_EQ(base->getCrystals(), 185);
    EXPECT_EQ(base->getBuildingsCount(Building::btDronPod), 1);
    // The cancelled pod takes its drone with it; the first pod's construction keeps its own.
    EXPECT_EQ(drones->getDronesCount(), 1);
    EXPECT_FALSE(drones->hasDrone(secondUid));
    EXPECT_TRUE(drones->hasDrone(firstUid));
    EXPECT_TRUE(first->hasDrone());
    // One drone is registered and the first pod's construction has one, yet one is free: this
    // count takes in a drone that getDronesCount() leaves out.
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 1);
    takeAsserts();
}

// A script told of a cancelled construction may remove the building: it is not removed again.
TEST_F(BuildingTest, AScriptRemovingACancelledConstructionInItsCallback) {
    StarBase* base = ownBase(1000);
    Building* storage = base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false);
    ASSERT_NE(storage, nullptr);
    const int uid = int(storage->getUID());
    // The callback keeps the uid and looks the building up when it runs, so it does not depend on
    // a pointer that the cancel may have made invalid.
    hookOn("onUpgradeCancel", [base, uid] {
        if (Building* building = base->getBuildingByUID(uid)) Building::destroy(building);
    });
    // The cancel still reports success although its building disappears halfway through. The
    // storage pointer must not be used after this line.
    EXPECT_TRUE(storage->cancelUpgrade());
    EXPECT_EQ(base->getBuildingByUID(uid), nullptr);
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), 0);
    // The refund is paid once: 1000 - 100 + 50 = 950.
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 950);
    EXPECT_EQ(calls().find("onUpgradeCancel " + std::to_string(uid)) != std::string::npos, true);
    EXPECT_EQ(takeAsserts(), Asserts());
}

// The own drone of a pod whose construction is cancelled may be working for another building:
// that building loses it, and its own cancel releases nothing.
TEST_F(BuildingTest, ACancelledPodTakesItsDroneFromTheBuildingItWorksFor) {
    StarBase* base = ownBase(1000, 200);
    gameAPI::Drones* drones = base->getDrones();
    ASSERT_NE(base->createBuilding(Building::btDronPod, math::Vec2(4, 4), false), nullptr);
    advanceSeconds(11);
    base->update(0.0f); // the first pod is built: its drone is free
    Building* pod = base->createBuilding(Building::btDronPod, math::Vec2(8, 4), true);
    ASSERT_NE(pod, nullptr);
    const int podUid = int(pod->getUID());
    Building* storage = base->createBuilding(Building::btTitanStorage, math::Vec2(12, 12), false);
    ASSERT_NE(storage, nullptr);
    // The rest of the test depends on this: the storage must have been given the second pod's own
    // drone, or cancelling the pod would take nothing from it.
    ASSERT_EQ(storage->droneUID(), podUid);
    ASSERT_TRUE(pod->cancelUpgrade());
    EXPECT_FALSE(drones->hasDrone(podUid));
    EXPECT_FALSE(storage->hasDrone());
    // Clears what the purchases and the pod's cancel recorded, so the last check speaks for the
    // storage's cancel alone.
    takeAsserts();
    // Counted after the pod's drone is gone. The storage holds none any more, so a cancel that
    // still released one would raise this number.
    const int free = drones->getFreeDronesCountWithAdditional();
    ASSERT_TRUE(storage->cancelUpgrade());
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), free);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(BuildingTest, ADronePodWhoseConstructionCannotStartLeavesNoDrone) {
    StarBase* base = ownBase(0, 200);
    gameAPI::Drones* drones = base->getDrones();
    const uint32_t lastUID = gameAPI::BaseObjectUID::getLastUID();
    // With this maker the upgrade process comes out null. The first pod is free, so the price
    // cannot be what stops the purchase.
    gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, &noProcess);
    EXPECT_EQ(base->createBuilding(Building::btDronPod, math::Vec2(8, 4), false), nullptr);
    gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, nullptr);
    EXPECT_EQ(base->getBuildingsCount(Building::btDronPod), 0);
    EXPECT_EQ(drones->getDronesCount(), 0);
    // The next uid is the one the failed pod would have had. A drone left under it would belong to
    // no building.
    EXPECT_FALSE(drones->hasDrone(int(lastUID + 1)));
    EXPECT_EQ(takeAsserts(), Asserts{"mUpgradeProcess"});
    // The next pod registers its own drone once.
    Building* pod = base->createBuilding(Building::btDronPod, math::Vec2(8, 4), false);
    ASSERT_NE(pod, nullptr);
    // One and not two: the failed attempt left no drone behind to be counted.
    EXPECT_EQ(drones->getDronesCount(), 1);
    EXPECT_TRUE(drones->hasDrone(int(pod->getUID())));
    EXPECT_EQ(takeAsserts(), Asserts());
}

// Space platforms: entry n of "tile_build_info" prices and times the platform placed after n
// platforms standing or under construction.
class SpacePlatformPriceTest : public BuildingTest {
protected:
    void SetUp() override {
        BuildingTest::SetUp();
        plist::Elem space = install(config::getIndexByName("space_star_base"));
        plist::Elem tiles = space.addArray("tile_build_info");
        // Gives three entries: 100 titan and 10s, 200 and 20s, 300 and 30s. Cost and time both
        // tell which entry a look-up took.
        for (int i = 1; i <= 3; ++i) {
            plist::Elem entry = tiles.addDict(nullptr);
            entry.addInt("resource_count", 100 * i);
            entry.addString("resource_type", "titan");
            entry.addString("build_duration", (std::to_string(10 * i) + "s").c_str());
        }
        space.addArray("tile_build_limit").addInt(nullptr, 10);
    }
    // The current base (the look-ups count its platforms) with platforms from tiles: standing
    // ones, then ones under construction, then one placed only.
    void place(StarBase* base, int standing, int building, bool placedOnly) {
        // The price look-ups take no base as an argument, so the base has to be made current
        // before they are asked.
        gameAPI::profile::setStarBase(base);
        uint32_t uid = 300;
        for (int i = 0; i < standing + building; ++i) {
            game_logic::space_tile::SpaceTile tile = profile_records::spaceTile(++uid, 2 * i, 0);
            // The first tiles stand finished. The later ones get a build process at 0 of 60
            // seconds, which makes them platforms under construction.
            if (i >= standing) {
                *tile.mutable_build_process()->mutable_process_data() = records::processData(0, 60);
            }
            ASSERT_NE(gameAPI::SpacePlatform::create(&tile, base), nullptr);
        }
        if (placedOnly) {
            // Made directly by type, this platform has neither a finished tile nor a running
            // process, which is the state the price must not count.
            ASSERT_NE(Building::createByType(Building::btSpacePlatform, ++uid, base), nullptr);
        }
    }
};

// The number of platforms is the index of the entry, held at the last one: 1 standing and 1 under
// construction give index 2, so 300, and 4 and 1 would give index 5 but stay at 300.
TEST_F(SpacePlatformPriceTest, TheLookUpsTakeTheEntryOfThePlatformsPlaced) {
    const struct {
        const char* name;
        int standing, building;
        bool placedOnly;
        int cost, seconds;
    } cases[] = {
        {"no platform", 0, 0, false, 100, 10},
        {"one standing", 1, 0, false, 200, 20},
        {"one standing, one under construction", 1, 1, false, 300, 30},
        {"a platform placed but not started is not counted", 1, 0, true, 200, 20},
        {"past the last entry: the last", 4, 1, false, 300, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = ownBase(0);
        place(base, c.standing, c.building, c.placedOnly);
        EXPECT_EQ(Building::getInfo_upgradeCost(Building::btSpacePlatform, 0), c.cost);
        EXPECT_EQ(Building::getInfo_buildTime(Building::btSpacePlatform, 0), c.seconds);
        EXPECT_EQ(Building::getInfo_upgradeCostResource(Building::btSpacePlatform, 0),
                  gameAPI::resources::rtTitan);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// The purchase itself changes the price. With one platform standing it is checked at 200, but once
// the new one is under construction the count is 2 and the look-up says 300. The charge has to be
// the price from before: 1000 - 200 = 800, not 700.
TEST_F(SpacePlatformPriceTest, APurchaseIsChargedThePriceItWasCheckedAgainst) {
    const struct {
        const char* name;
        int titan;
        bool bought;
        int titanAfter;
        Asserts asserts;
    } cases[] = {
        {"entry 1 charged, not entry 2", 1000, true, 800, {}},
        {"exactly the price of entry 1", 200, true, 0, {}},
        {"below the price of entry 1", 199, false, 199, {"!\"Can't build! Not enough resources!\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = ownBase(c.titan);
        place(base, 1, 0, false);
        Building* platform = base->createBuilding(Building::btSpacePlatform, math::Vec2(10, 10), false);
        EXPECT_EQ(platform != nullptr, c.bought);
        EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), c.titanAfter);
        if (platform) {
            EXPECT_TRUE(platform->isUpgrading());
            // The duration comes from the same entry as the price: 20s for entry 1, where entry 2
            // would give 30.
            EXPECT_FLOAT_EQ(platform->getUpgradeRemainedTime(), 20.0f);
            // The cancel refunds half of what was charged.
            ASSERT_TRUE(platform->cancelUpgrade());
            // Half of 200, so 100 more in both rows that bought. Half of entry 2 would be 150.
            EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), c.titanAfter + 100);
        }
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// An addition is cut to fit and still succeeds, while a withdrawal is done whole or not at all.
// The capacity limits what comes in but takes nothing away from what is already held.
TEST_F(BuildingTest, StorageAddAndTake) {
    const struct {
        const char* name;
        double held, amount;
        bool result;
        double after;
    } cases[] = {
        {"an addition is cut at the capacity", 700, 1000, true, 800},
        {"taking more than is held is refused", 800, -900, false, 800},
        {"an excess above the capacity is kept when paying", 1000, -100, true, 900},
        {"a non-finite amount is refused", 100, NAN, false, 100},
    };
    StarBase* base = ownBase(0);
    auto* hq = base->getBuildingByUID(1)->getStorage();
    hq->setCapacity(800);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the storage by taking exactly what it holds, so no row depends on the one
        // before.
        hq->addResource(0, -hq->getResource(0));
        // The capacity is raised while the starting amount goes in and lowered after it. Otherwise
        // the row that holds 1000 would be cut to 800 before its payment.
        hq->setCapacity(2000);
        hq->addResource(0, c.held);
        hq->setCapacity(800);
        EXPECT_EQ(hq->addResource(0, c.amount), c.result);
        EXPECT_DOUBLE_EQ(hq->getResource(0), c.after);
    }
    EXPECT_EQ(takeAsserts(), Asserts());
}

// Loot follows the lowest health reached, not the damage dealt. Healing and hitting again would
// otherwise release the same share twice.
TEST_F(BuildingTest, LootIsReleasedOnlyBelowTheLowestHealthSeen) {
    test::ProfileBuilder builder(pd::MODE_ATTACK);
    builder.modeRecords().storage(1, Building::btHeadquarters, {0, 800, 0, 0, 0, 1});
    builder.edit().mutable_attack_mode_data()->mutable_grab_resource_percent()->set_storages_percent(
        150); // clamped to 100
    StarBase* base = make(builder.build());
    auto* hq = base->getBuildingByUID(1)->getStorage();
    hq->setCapacity(5000);
    // Brings the storage to exactly 800 whatever the loaded profile left in it, after the capacity
    // has made room.
    hq->addResource(0, 800 - hq->getResource(0));
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    // The lootable amount is fixed here, before the fight: 100 percent of 800. The shares below
    // are taken from this figure and not from what is left.
    hq->prepareLoot();
    EXPECT_EQ(hq->getLootableResource(0), 800);
    attack->setStatus(gameAPI::AttackInfo::sBattle);
    // A quarter of the health goes, and with it a quarter of the loot: 800 * 0.25 = 200, leaving
    // 600 in the storage.
    ASSERT_TRUE(hq->makeDamage(250)); // 1000 -> 750
    EXPECT_EQ(attack->getLootedResource(0), 200);
    EXPECT_DOUBLE_EQ(hq->getResource(0), 600);
    ASSERT_TRUE(hq->makeDamage(-250)); // healed
    ASSERT_TRUE(hq->makeDamage(250));  // back to 750: nothing more
    EXPECT_EQ(attack->getLootedResource(0), 200);
    // The lowest health is now 250 of 1000, so three quarters are released in all: 600, of which
    // this hit adds 400.
    ASSERT_TRUE(hq->makeDamage(500)); // 250
    EXPECT_EQ(attack->getLootedResource(0), 600);
    EXPECT_FALSE(hq->makeDamage(NAN));
    takeAsserts();
}

TEST_F(BuildingTest, ABoostCoefficientIsReadAsANumber) {
    plist::Elem boosts = install(config::getIndexByName("production_boosts")).addArray("titan_mine");
    plist::Elem entry = boosts.addDict(nullptr);
    entry.addFloat("coef", 1.5f);
    entry.addInt("crystal_cost", 10);
    entry.addString("time", "1h");
    // The table writes the coefficient as a float and the time as text, and the look-ups turn them
    // into 1.5 and 3600 seconds.
    EXPECT_FLOAT_EQ(gameAPI::MineBoostHelper::getInfo_miningCoef(Building::btTitanMine, 0), 1.5f);
    EXPECT_TRUE(gameAPI::MineBoostHelper::isBoostAvailable(Building::btTitanMine, 0));
    EXPECT_EQ(gameAPI::MineBoostHelper::getInfo_time(Building::btTitanMine, 0), 3600);
    // The installed table has no list for this kind. The answer is a plain no, with an assert for
    // the missing entry.
    EXPECT_FALSE(gameAPI::MineBoostHelper::isBoostAvailable(Building::btEnergyGenerator, 0));
    EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid()"});
}

// The fraction stays in the mine for a later collect: of 10.7 units 10 move and 0.7 remains, so
// nothing is lost or rounded up.
TEST_F(BuildingTest, ACollectMovesOnlyWholeUnits) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN)
                              .storage(1, Building::btHeadquarters, {0, 0, 0, 0, 0, 1})
                              .building(2, Building::btTitanMine)
                              .build());
    gameAPI::BaseMine* mine = base->getBuildingByUID(2)->getMine();
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine->getMiningProcess(), nullptr);
    mine->setCapacity(100);
    mine->addResource(0, 10.7);
    ASSERT_TRUE(mine->collectResources());
    EXPECT_EQ(base->getResource(0), 10);
    // Compared with a tolerance because 10.7 - 10 is not exactly 0.7 in binary floating point.
    EXPECT_NEAR(mine->getResource(0), 0.7, 1e-9);
    // The action names the resource by another number than the code does: index 0 is sent as
    // type=1.
    EXPECT_EQ(actions(), "mine_collect_resources(objUID=2,type=1,value=10.000000)");
    EXPECT_FALSE(mine->collectResources()); // less than one unit
    takeAsserts();
}

TEST_F(BuildingTest, HealthAndDamage) {
    StarBase* base =
        make(test::ProfileBuilder(pd::MODE_ATTACK).modeRecords().building(3, Building::btWall).build());
    Building* wall = base->getBuildingByUID(3);
    wall->setMaxHealth(101);
    // Half of 101 is 50.5, and the health is set to 50: the fraction is dropped.
    wall->setHealthPercent(50);
    EXPECT_FLOAT_EQ(wall->getHealth(), 50.0f);
    // Outside a battle, damage is refused and reported as false. That is why the status is set
    // before the hit below.
    EXPECT_FALSE(wall->makeDamage(10)); // not in battle
    base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sBattle);
    wall->setMaxHealth(1000);
    wall->setHealth(300);
    ASSERT_TRUE(wall->makeDamage(1000));
    EXPECT_EQ(wall->getHealth(), 0.0f);
    // The hit counts the health really lost, not the damage asked for: 1000 damage on 300 health
    // takes 300 of 1000, which is 30 percent. The health stops at 0.
    EXPECT_EQ(wall->getLastHitPercent(), 30);
    // Infinite or NaN values are refused before they are stored, as later arithmetic would carry
    // them on.
    EXPECT_FALSE(wall->setHealth(INFINITY));
    EXPECT_FALSE(wall->setPosition(math::Vec2(NAN, 1)));
    takeAsserts();
}

} // namespace building_test
