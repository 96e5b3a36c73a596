/*
 * Loads the real building classes in the modes a profile can have and checks class, health, object
 * handles, corporation bonuses, battle damage, loot and refused arguments. A test builds a
 * profile, lets the fixture make the base from it and then acts on the buildings through raw
 * pointers that live only as long as that base. In attack mode, hits are gathered until
 * sendActions sends them, whereas progress is reported at once; tests therefore clear the recorder
 * before a step and flush after it. Many tables run their rows on one base, so their order
 * matters.
 */
#include "native/core/object_handles.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"

#include <gtest/gtest.h>

#include "tests/sources/gameapi/logic/buildings/building_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <typeinfo>

namespace building_modes_test {

using gameAPI::Building;
using gameAPI::StarBase;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;

using BuildingModesTest = test::BuildingFixture;

// The kinds a build record can name: every kind with a class but the space platform, which comes
// from space-tile records.
bool recordable(int type) {
    // The space platform has a class but is left out here, so the tests expect its list to stay
    // empty.
    return Building::getTableGroup(type) != Building::numBuildingGroups && type != Building::btSpacePlatform;
}

// One record of every kind, each at level 1 with 30 % health recorded, loaded in every mode: each
// kind stands once, of its own class, and the recorded health counts only where the base is the
// player's own.
TEST_F(BuildingModesTest, EveryClassLoadsInEachModeWithTheHealthOfItsMode) {
    const struct {
        pd::ModeType mode;
        int healthPercent;
    } cases[] = {
        {pd::MODE_OWN, 30},        {pd::MODE_GUEST, 100},  {pd::MODE_ATTACK, 100},   {pd::MODE_REPLAY, 100},
        {pd::MODE_DEVELOPER, 100}, {pd::MODE_EDITOR, 100}, {pd::MODE_OWN_EVENT, 30}, {pd::MODE_EXTRA, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pd::ModeType_Name(c.mode));
        test::ProfileBuilder builder(c.mode);
        // The uid is derived from the type, so a building that ended up in another kind's list
        // would show by its uid.
        for (int type = 0; type < Building::numBuildingTypes; ++type)
            if (recordable(type)) builder.building(uint32_t(100 + type), type, 1).health(30.0f);
        builder.drone(900);
        StarBase* base = make(builder.modeRecords().build());
        for (int type = 0; type < Building::numBuildingTypes; ++type) {
            SCOPED_TRACE(Building::getTypeName(type));
            // A list exists for every type, even for one that can hold no building.
            const StarBase::BuildingList* list = base->getBuildings(type);
            ASSERT_NE(list, nullptr);
            if (!recordable(type)) {
                EXPECT_TRUE(list->empty());
                continue;
            }
            ASSERT_EQ(list->size(), 1u);
            Building* building = list->front();
            // A building of the same kind made without a base gives the class to compare with.
            // ObjectPtr destroys it at the end of the turn.
            const gameAPI::ObjectPtr<Building> plain(Building::createByType(type, 1, nullptr));
            ASSERT_NE(plain, nullptr);
            EXPECT_EQ(typeid(*building), typeid(*plain));
            EXPECT_EQ(building->getUID(), uint32_t(100 + type));
            EXPECT_EQ(building->getLevel(), 1);
            // Of the 30 % in the record, the own modes keep 30, while the others start the
            // building at full health.
            EXPECT_EQ(building->getHealthPercent(), c.healthPercent);
            EXPECT_TRUE(luaKiv::findObjectHandle(building).isSet());
        }
        takeAsserts();
    }
}

// Scripts hold buildings through checked handles: attached when the factory makes a building,
// dead once it is destroyed, also when the star base goes.
TEST_F(BuildingModesTest, ObjectHandlesLiveExactlyAsLongAsTheirBuildings) {
    // Taken before the base is made, so the count at the end covers the base's own objects as well
    // as the wall.
    const int attachedBefore = luaKiv::getAttachedObjectCount();
    StarBase* base = ownBase(0);
    // The test makes this wall itself and destroys it itself, which shows that the handle follows
    // the building and not the base.
    Building* wall = Building::createByType(Building::btWall, 0, base);
    ASSERT_NE(wall, nullptr);
    const luaKiv::ObjectHandle handle = luaKiv::findObjectHandle(wall);
    ASSERT_TRUE(handle.isSet());
    EXPECT_EQ(luaKiv::resolveHandle(handle), wall);
    Building::destroy(wall);
    EXPECT_EQ(luaKiv::resolveHandle(handle), nullptr);
    // The factory answers null for a kind without a class, so callers must check its result.
    EXPECT_EQ(Building::createByType(Building::btScienceFacility, 0, base), nullptr);
    const luaKiv::ObjectHandle hq = luaKiv::findObjectHandle(base->getBuildingByUID(1));
    ASSERT_TRUE(hq.isSet());
    // Nobody destroys the headquarters by hand: it goes with the base, and its handle must die the
    // same way.
    mBase.reset();
    EXPECT_EQ(luaKiv::resolveHandle(hq), nullptr);
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), attachedBefore);
    takeAsserts();
}

// Towers take the corporation's building-defence coefficient on their configured health; other
// kinds and a base without the bonus keep the configured health.
TEST_F(BuildingModesTest, TowersHealthTakesTheCorporationsDefenceBonus) {
    // The position in the array is the corporation's level: 0 %, 10 % and 50 % for levels 0, 1 and
    // 2. With a health of 1000, a tower gets 1000 * 1.5 = 1500 at level 2 and 1000 * 1.1 = 1100 at
    // level 1.
    plist::Element* root = plist::Element::create(plist::tArray, nullptr, nullptr);
    for (int percent : {0, 10, 50})
        plist::Elem(root).addDict(nullptr).addInt("builds_defense", percent);
    ASSERT_TRUE(config::set(config::getIndexByName("corporation_bonuces"), root, ""));
    const struct {
        const char* name;
        int corporationLevel; // 0: no corporation record
        int type;
        int health;
    } cases[] = {
        {"tower, bonus level 2", 2, Building::btGattlingTower, 1500},
        {"space tower, bonus level 2", 2, Building::btSpaceRocketLauncher, 1500},
        {"storage, bonus level 2", 2, Building::btTitanStorage, 1000},
        {"wall, bonus level 2", 2, Building::btWall, 1000},
        {"tower, bonus level 1", 1, Building::btGattlingTower, 1100},
        {"tower, level 0 read as 1", -1, Building::btGattlingTower, 1100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.storage(1, Building::btHeadquarters, {});
        if (c.corporationLevel != 0) {
            auto* corporation = builder.edit().mutable_corporation_info();
            corporation->set_id("corp");
            corporation->set_name("name");
            // Since 0 in the table means no record, -1 stands for a record whose level is 0. The
            // game reads that as level 1, so the tower gets 1100 and not the 0 % of entry 0.
            corporation->set_level(uint32_t(std::max(c.corporationLevel, 0)));
            corporation->set_trophies(0);
            corporation->set_player_position("member");
        }
        StarBase* base = make(builder.build());
        // The getters below are static and take no base, so they find the corporation through the
        // profile's current base.
        gameAPI::profile::setStarBase(base);
        EXPECT_EQ(Building::getInfo_healthWithBonuses(c.type, 1), c.health);
        // The plain getter leaves the bonus out even for a tower.
        EXPECT_EQ(Building::getInfo_health(c.type, 1), 1000);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
    mBase.reset();
    EXPECT_EQ(Building::getInfo_healthWithBonuses(Building::btGattlingTower, 1), 1000); // no base
}

// Hits in a battle are reported per building; a building that falls and counts for the destroyed
// percentage advances it, and the headquarters' fall sets its flag.
TEST_F(BuildingModesTest, AFallenBuildingAdvancesTheAttacksProgress) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_ATTACK)
                              .storage(1, Building::btHeadquarters, {})
                              .building(2, Building::btTitanStorage)
                              .building(3, Building::btWall)
                              .modeRecords()
                              .build());
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    Building* hq = base->getBuildingByUID(1);
    Building* storage = base->getBuildingByUID(2);
    Building* wall = base->getBuildingByUID(3);
    ASSERT_TRUE(hq && storage && wall);
    EXPECT_FALSE(attack->buildingHit(storage, 1.0f, 0)); // not in battle
    // Hits count only in this status. The number of counted buildings is set by hand, and the
    // percentages below are shares of these 3.
    attack->setStatus(gameAPI::AttackInfo::sBattle);
    attack->setCountedBuildings(3);
    // The rows build on each other. The storage has 1000 health, so 400 leaves 600 and the next
    // hit takes the rest. One of 3 counted buildings gives 33 and two give 66, as the percentage
    // is cut to a whole number and not rounded.
    const struct {
        const char* name;
        Building* building;
        double damage;
        std::string progress; // the attack action it sends, "" for none
        int percent;
        bool hqDestroyed;
    } cases[] = {
        {"a hit that leaves health", storage, 400, "", 0, false},
        {"the storage falls", storage, 600, "attack_progress(total_destroyed_persent=33,hq_destroyed=0)", 33,
         false},
        {"a wall does not count", wall, 1000, "", 33, false},
        {"the headquarters falls", hq, 5000, "attack_progress(total_destroyed_persent=66,hq_destroyed=1)", 66,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only the actions of this hit in the recorder. The progress shows up without a
        // call of sendActions.
        mRecorder.clear();
        ASSERT_TRUE(c.building->makeDamage(c.damage));
        EXPECT_EQ(actions(), c.progress);
        EXPECT_EQ(attack->getDestroyedPercent(), c.percent);
        EXPECT_EQ(attack->isHQDestroyed(), c.hqDestroyed);
    }
    mRecorder.clear();
    // The hits come out only now, one per building in the order they were first hit. The storage's
    // 400 and 600 are added up to 1000, and the headquarters' 5000 is reported as dealt, not cut
    // to the health it had.
    gameAPI::protocol::sendActions(false);
    EXPECT_EQ(actions(), "building_hit(buildingUID=2,damage=1000.000000,titan_grab_count=0.000000,"
                         "energy_grab_count=0.000000);"
                         "building_hit(buildingUID=3,damage=1000.000000,titan_grab_count=0.000000,"
                         "energy_grab_count=0.000000);"
                         "building_hit(buildingUID=1,damage=5000.000000,titan_grab_count=0.000000,"
                         "energy_grab_count=0.000000)");
    // A null building is refused with an assert, unlike the hit before the battle, which was
    // simply refused.
    EXPECT_FALSE(attack->buildingHit(nullptr, 1.0f, 0));
    EXPECT_EQ(takeAsserts(), Asserts{"building"});
}

// An attack's loot on the model's own path: the headquarters offers what it holds as the preview
// starts, each hit in the battle frees its share below the lowest health seen, and the hit sent
// carries the titan and energy it freed; antimatter is counted and not sent.
TEST_F(BuildingModesTest, AnAttackCountsTheLootItsHitsFreeAndSendsItWithTheHit) {
    test::ProfileBuilder builder(pd::MODE_ATTACK);
    builder.modeRecords().storage(1, Building::btHeadquarters, {5000, 800, 300, 100, 5000, 1});
    // All of the stock may be looted, so the amounts offered equal the amounts stored.
    builder.edit().mutable_attack_mode_data()->mutable_grab_resource_percent()->set_storages_percent(100);
    install(config::getIndexByName("attack")).addString("preview_time", "30s");
    StarBase* base = make(builder.build());
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    Building* hq = base->getBuildingByUID(1);
    ASSERT_TRUE(hq && hq->getStorage());
    // The shares below rest on these two values: a stock of 800 titan and a health of 1000.
    ASSERT_DOUBLE_EQ(hq->getStorage()->getResource(0), 800);
    ASSERT_EQ(hq->getHealth(), 1000.0f);
    // Builds the exact text of a sent hit. The numbers are passed as strings with six decimals,
    // the way the action prints them.
    const auto hit = [](const char* damage, const char* titan, const char* energy) {
        return std::string("building_hit(buildingUID=1,damage=") + damage + ",titan_grab_count=" + titan +
               ",energy_grab_count=" + energy + ")";
    };
    // The rows continue one attack. The second step is true when lootResource refuses, and
    // available plus looted stays at 800, 300 and 100 throughout. A damage of 250 of 1000 frees a
    // quarter: 200, 75 and 25. The fall then takes the other three quarters, 600 and 225, with 75
    // antimatter that appears only in the looted count.
    const struct {
        const char* name;
        std::function<bool()> step;
        int available[3], looted[3];
        std::string sent; // what the next batch carries
    } cases[] = {
        {"the preview offers the whole stock",
         [&] { return attack->startPreview(); },
         {800, 300, 100},
         {0, 0, 0},
         ""},
        {"loot is refused outside the battle",
         [&] { return !attack->lootResource(hq, 0, 10); },
         {800, 300, 100},
         {0, 0, 0},
         ""},
        {"a quarter of the health frees a quarter",
         [&] {
             // The status is changed inside the step because the row before needs the attack to be
             // outside the battle still.
             attack->setStatus(gameAPI::AttackInfo::sBattle);
             return hq->makeDamage(250);
         },
         {600, 225, 75},
         {200, 75, 25},
         hit("250.000000", "200.000000", "75.000000")},
        {"healed and hit again to the same health: nothing more",
         [&] { return hq->makeDamage(-250) && hq->makeDamage(250); },
         {600, 225, 75},
         {200, 75, 25},
         hit("0.000000", "0.000000", "0.000000")},
        {"the fall frees the rest",
         [&] { return hq->makeDamage(750); },
         {0, 0, 0},
         {800, 300, 100},
         hit("750.000000", "600.000000", "225.000000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mRecorder.clear();
        ASSERT_TRUE(c.step());
        for (int type = 0; type < 3; ++type) {
            EXPECT_EQ(attack->getAvailableResource(type), c.available[type]) << "type " << type;
            EXPECT_EQ(attack->getLootedResource(type), c.looted[type]) << "type " << type;
        }
        // Flushes within the turn, so that a hit cannot slip into the next row's batch.
        gameAPI::protocol::sendActions(false);
        std::string sent; // the hits only: the fall also reports the attack's progress
        for (const std::string& action : mRecorder.actions())
            if (action.rfind("building_hit(", 0) == 0) sent += (sent.empty() ? "" : ";") + action;
        EXPECT_EQ(sent, c.sent);
    }
    EXPECT_EQ(takeAsserts(), Asserts());
}

// A storage's loot is given once, as the lowest fraction of its health seen gives it: a level set
// refills the health and a new maximum changes what the fraction is of, and neither frees the loot
// again nor holds it back. The stock and the loot still offered follow the lowest fraction, the
// hits sent carry what was looted, and a storage felled again after a revival counts once.
TEST_F(BuildingModesTest, AStoragesLootIsGivenOnceByTheLowestHealthSeen) {
    using Step = std::function<bool(Building*)>;
    const auto hit = [](double damage) { return Step([=](Building* b) { return b->makeDamage(damage); }); };
    const Step level = [](Building* b) { return b->setLevel(1); };
    const Step fall = hit(1000);
    // The comma drops the setter's result and returns true, since the loop below demands true of
    // every step.
    const Step maxHealth500 = [](Building* b) { return b->setMaxHealth(500), true; };
    const Step maxHealth2000 = [](Building* b) { return b->setMaxHealth(2000), true; };
    // Each row has a fresh base with 1000 titan in a storage of 1000 health. Two hits of 500 with
    // a refill between them reach one half twice and free 500 once. With the maximum lowered to
    // 500, a hit of 1 leaves 499 / 500 = 99.8 %, which frees 2 and keeps 998. What scripts are
    // told is left is 990 there, so it must not be taken for the exact stock.
    const struct {
        const char* name;
        std::vector<Step> steps;
        int looted;
        double stored;
        int stillOffered; // what the storage tells the scripts is left to loot
        int destroyed;
    } cases[] = {
        {"hit, level set", {hit(500), level}, 500, 500, 500, 0},
        {"hit, level set, hit", {hit(500), level, hit(500)}, 500, 500, 500, 0},
        {"fall, level set, fall", {fall, level, fall}, 1000, 0, 0, 1},
        {"five falls", {fall, level, fall, level, fall, level, fall, level, fall}, 1000, 0, 0, 1},
        {"a lower maximum, a 1-point hit", {maxHealth500, hit(1)}, 2, 998, 990, 0},
        {"hit, a higher maximum, fall", {hit(500), maxHealth2000, fall}, 1000, 0, 0, 1},
    };
    install(config::getIndexByName("attack")).addString("preview_time", "30s");
    // Replaces the capacity of level 1 so that the storage has room for the whole recorded stock.
    plist::Elem level1 =
        config::get(config::getIndexByName("mining")).getElement("titan_storage").getElementAt(1);
    level1.removeElement("capacity");
    level1.addInt("capacity", 5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(pd::MODE_ATTACK);
        builder.modeRecords().storage(2, Building::btTitanStorage, {5000, 1000, 0, 0, 0, 1});
        builder.edit().mutable_attack_mode_data()->mutable_grab_resource_percent()->set_storages_percent(100);
        StarBase* base = make(builder.build());
        gameAPI::AttackInfo* attack = base->getAttackInfo();
        Building* storage = base->getBuildingByUID(2);
        ASSERT_TRUE(storage && storage->getStorage());
        // The expected fractions assume this full health of 1000 at the start.
        ASSERT_EQ(storage->getHealth(), 1000.0f);
        ASSERT_TRUE(attack->startPreview());
        ASSERT_EQ(attack->getAvailableResource(0), 1000);
        // The preview has to come first, as it puts the stock on offer; the steps loot only in the
        // battle.
        attack->setStatus(gameAPI::AttackInfo::sBattle);
        mRecorder.clear();
        for (const Step& step : c.steps)
            ASSERT_TRUE(step(storage));
        EXPECT_EQ(attack->getLootedResource(0), c.looted);
        // Whatever is looted leaves the offer, so the two always add up to the 1000 of the start.
        EXPECT_EQ(attack->getAvailableResource(0), 1000 - c.looted);
        EXPECT_DOUBLE_EQ(storage->getStorage()->getResource(0), c.stored);
        EXPECT_EQ(storage->getStorage()->getResourceAvailableForLoot(0), c.stillOffered);
        EXPECT_EQ(attack->getDestroyedCount(), c.destroyed);
        gameAPI::protocol::sendActions(false);
        // The loot is summed over all the hits sent, so the check holds however the steps are
        // split into actions. The total must equal what the attack counted, or the two sides would
        // disagree.
        double sent = 0.0;
        const std::string key = "titan_grab_count=";
        for (const std::string& action : mRecorder.actions())
            if (action.rfind("building_hit(", 0) == 0 && action.find(key) != std::string::npos)
                sent += std::stod(action.substr(action.find(key) + key.size()));
        EXPECT_EQ(sent, double(c.looted));
    }
    EXPECT_EQ(takeAsserts(), Asserts());
}

// A record entry the building cannot hold is logged and skipped; the building loads with the rest.
TEST_F(BuildingModesTest, AStockEntryTheBuildingCannotHoldIsSkipped) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN)
                              .storage(1, Building::btHeadquarters, {})
                              .storage(2, Building::btTitanStorage, {0, 0, 70, 0, 0, 1})
                              .build());
    gameAPI::BaseStorage* storage =
        base->getBuildingByUID(2) ? base->getBuildingByUID(2)->getStorage() : nullptr;
    ASSERT_NE(storage, nullptr);
    // The two answers differ in meaning: 0 is a resource the storage can hold but has none of, -1
    // is one it does not hold at all. The recorded 70 of energy is therefore gone and not moved to
    // titan.
    EXPECT_DOUBLE_EQ(storage->getResource(gameAPI::resources::rtTitan), 0.0);
    EXPECT_EQ(storage->getResource(gameAPI::resources::rtEnergy), -1.0);
    takeAsserts();
}

// Kinds, groups, levels and indexes are refused below their range as above it.
TEST_F(BuildingModesTest, ArgumentsOutsideTheirRangeAreRefusedOnBothSides) {
    StarBase* base = ownBase(0);
    Building* hq = base->getBuildingByUID(1);
    ASSERT_NE(hq, nullptr);
    // Results are compared as text so that one table can hold calls of different types. Two
    // answers may be joined: "01" is a refused setLevel, 0, followed by the unchanged level 1.
    // Valid kinds run from 0 to 56, groups from 0 to 6 and the headquarters' levels from 0 to 3.
    const struct {
        const char* name;
        std::function<std::string()> call;
        std::string result;
        Asserts asserts;
    } cases[] = {
        {"type name below", [] { return std::string(Building::getTypeName(-1)); }, "", {}},
        {"type name above",
         [] { return std::string(Building::getTypeName(57)); },
         "",
         {"type < numBuildingTypes"}},
        {"group name below",
         [] { return std::string(Building::getGroupName(-1)); },
         "",
         {"group < numBuildingGroups"}},
        {"group name above",
         [] { return std::string(Building::getGroupName(7)); },
         "",
         {"group < numBuildingGroups"}},
        {"size below", [] { return std::to_string(Building::getSizeByType(-1)); }, "0", {"false"}},
        {"size of a kind without a class",
         [] { return std::to_string(Building::getSizeByType(36)); },
         "0",
         {"false"}},
        {"level below",
         [hq] { return std::to_string(hq->setLevel(-1)) + std::to_string(hq->getLevel()); },
         "01",
         {"level >= 0 && level <= maxLevel"}},
        {"level above",
         [hq] { return std::to_string(hq->setLevel(4)) + std::to_string(hq->getLevel()); },
         "01",
         {"level >= 0 && level <= maxLevel"}},
        {"crystal price index below",
         [] { return std::to_string(Building::getInfo_getNumCrystalsForBuildNew(1, -1)); },
         "-1",
         {"attr.isValid()"}},
        {"count limit index below",
         [] { return std::to_string(Building::getInfo_maxCount(Building::btDronPod, -1)); },
         "0",
         {"attr.isValid()"}},
        {"create below",
         [base] { return std::to_string(Building::createByType(-1, 0, base) == nullptr); },
         "1",
         {"!\"Unknown building type!\""}},
        {"create above",
         [base] { return std::to_string(Building::createByType(57, 0, base) == nullptr); },
         "1",
         {"type < numBuildingTypes"}},
        {"health percent at the int limit",
         [hq] {
             // The health times 100 does not fit into 32 bits here, so the percentage must be
             // computed in a wider type to give 100.
             hq->setMaxHealth(INT32_MAX);
             hq->setHealth(float(INT32_MAX));
             return std::to_string(hq->getHealthPercent());
         },
         "100",
         {}},
        {"damage at maximum health 0",
         [hq] {
             // Health as a share of a maximum of 0 would be a division by zero. The hit has to be
             // refused, without an assert, even while damage restrictions are ignored.
             hq->setMaxHealth(0);
             Building::setIgnoreDamageRestrictions(true);
             const bool hit = hq->makeDamage(1.0);
             // The flag is static and outlives this base, so it must be set back or later tests
             // would run with it.
             Building::setIgnoreDamageRestrictions(false);
             return std::to_string(hit);
         },
         "0",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call comes before takeAsserts, so each row is charged with the asserts of its own
        // call only.
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

} // namespace building_modes_test
