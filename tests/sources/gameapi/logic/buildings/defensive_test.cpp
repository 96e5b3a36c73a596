/*
 * Exercises three parts of the defensive buildings code: tower figures read from the configuration
 * and from module bonuses, the helper that moves a group of walls with their ground rectangles,
 * and the platforms made from space tiles. The tower and platform tests install small
 * configuration trees, build a base from a profile, and then compare results with the asserts or
 * log lines raised on the way. The wall tests need no base: a fake host hands out handles and
 * writes down what the helper asks of it. Asserts, recorded calls and the wall helper itself carry
 * over between steps, so tests drain or clear them before the step they measure.
 */
#include "proto/modules.pb.h"
#include "proto/space_tile.pb.h"
#include "sources/gameapi/logic/buildings/defensive/defensive_buildings.h"
#include "sources/gameapi/logic/buildings/defensive/walls_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

namespace defensive_test {

using gameAPI::BaseTower;
using gameAPI::Building;
using gameAPI::StarBase;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;

// Gives each test a towers configuration in which just the gattling tower has level entries, and
// those entries start empty. A test fills in the keys it needs through mEntry.
class DefensiveTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::registerTestBuildingKinds(false);
        installBuildingLevels(3, 1000);
        plist::Elem towers = install(config::getIndexByName("towers"));
        plist::Elem gattling = towers.addArray("gattling_tower");
        // Array position is the level, so this empty entry takes level 0 and the next one becomes
        // level 1.
        gattling.addDict(nullptr);
        mEntry = gattling.addDict(nullptr);
    }
    plist::Elem mEntry; // level 1 of the gattling tower
};

// Each row is read up to three times: key absent, key good, key bad. Rows write into the same
// level entry but under different keys, so what one row leaves behind does not change another
// row's result.
TEST_F(DefensiveTest, TowerLookUpsReadTheirKeysAndGiveDefaultsForMissingOrBadOnes) {
    const int gattling = Building::btGattlingTower;
    const struct {
        const char* name; // also the key
        // Integers, enum values and floats are all widened to double, which lets one table and one
        // comparison serve every getter.
        std::function<double()> read;
        double missing;
        const char* missingAssert; // nullptr: none
        std::function<void()> set;
        double present;
        std::function<void()> setBad; // nullptr: no bad value
    } cases[] = {
        {"dps", [&] { return BaseTower::getInfo_DPS(gattling, 1); }, 0, nullptr,
         [&] { mEntry.addInt("dps", 42); }, 42, nullptr},
        {"damage", [&] { return BaseTower::getInfo_damageType(gattling, 1); }, 2,
         "!\"Unknown damage type name!\"", [&] { mEntry.addString("damage", "splash"); }, 1,
         [&] { mEntry.addString("damage", "Splash"); }},
        {"favorite_unit", [&] { return BaseTower::getInfo_favoriteUnit(gattling, 1); }, 10,
         "!\"Unknown unit type name!\"", [&] { mEntry.addString("favorite_unit", "none"); }, 10,
         [&] { mEntry.addString("favorite_unit", "tank9"); }},
        {"favorite_dmg_coef", [&] { return BaseTower::getInfo_favoriteDmgCoef(gattling, 1); }, 1.0, nullptr,
         [&] { mEntry.addFloat("favorite_dmg_coef", 2.5f); }, 2.5, nullptr},
        {"max_dist", [&] { return BaseTower::getInfo_maxDist(gattling, 1); }, 0, nullptr,
         [&] { mEntry.addFloat("max_dist", 7.5f); }, 7.5, nullptr},
        {"min_dist", [&] { return BaseTower::getInfo_minDist(gattling, 1); }, 0, nullptr,
         [&] { mEntry.addInt("min_dist", 2); }, 2, nullptr},
        {"priority", [&] { return BaseTower::getInfo_priorityTarget(gattling, 1); }, 2,
         "!\"Unknown priority target type name!\"", [&] { mEntry.addString("priority", "favorite"); }, 1,
         [&] { mEntry.addString("priority", "nearest"); }},
        {"speed", [&] { return BaseTower::getInfo_shotSpeed(gattling, 1); }, 0, nullptr,
         [&] { mEntry.addFloat("speed", 12.0f); }, 12, nullptr},
        {"splash_size", [&] { return BaseTower::getInfo_splashSize(gattling, 1); }, 0, nullptr,
         [&] { mEntry.addFloat("splash_size", 1.5f); }, 1.5, nullptr},
        {"target", [&] { return BaseTower::getInfo_targetType(gattling, 1); }, 3,
         "!\"Unknown target type name!\"", [&] { mEntry.addString("target", "air"); }, 1,
         [&] { mEntry.addString("target", "sky"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drains asserts left from earlier steps, so the list checked below belongs to this read
        // alone.
        takeAsserts();
        EXPECT_DOUBLE_EQ(c.read(), c.missing);
        // For favorite_unit the assert is what separates the cases: a missing key and the valid
        // name "none" both read as 10, but the missing key also raises the assert.
        EXPECT_EQ(takeAsserts(), c.missingAssert ? Asserts{c.missingAssert} : Asserts());
        c.set();
        EXPECT_DOUBLE_EQ(c.read(), c.present);
        EXPECT_EQ(takeAsserts(), Asserts());
        if (c.setBad) {
            // The good value sits under the same key, so it is removed before the bad one is
            // added. An unknown name must then act like a missing key. Matching is case-sensitive:
            // "splash" reads as 1, while "Splash" falls back to 2 and asserts.
            mEntry.removeElement(c.name);
            c.setBad();
            EXPECT_DOUBLE_EQ(c.read(), c.missing);
            EXPECT_EQ(takeAsserts(), Asserts{c.missingAssert});
        }
    }
    // A level entry that is missing reports itself first.
    EXPECT_EQ(BaseTower::getInfo_DPS(gattling, 5), 0);
    EXPECT_EQ(BaseTower::getInfo_DPS(Building::btRocketLauncher, 1), 0);
    // One assert per failed lookup: level 5 lies past the two gattling entries, and the rocket
    // launcher has no array in the installed configuration.
    EXPECT_EQ(takeAsserts(), (Asserts{"attr.isValid()", "attr.isValid()"}));
}

// Takes the class hierarchy as the truth and checks the type-to-module mapping against it, so a
// new tower class without a module line fails here.
TEST_F(DefensiveTest, EveryTowerKindBelongsToTheModuleOfItsLine) {
    std::map<int, int> lineOf;
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        gameAPI::ObjectPtr<Building> building(Building::createByType(type, 9, nullptr));
        // A null building also yields null from the cast and is then treated as a kind that is no
        // tower.
        const bool tower = dynamic_cast<BaseTower*>(building.get()) != nullptr;
        // Creating a building without a base may raise asserts of its own; they are dropped so
        // that just those of getModuleType are compared.
        takeAsserts();
        const int module = BaseTower::getModuleType(type);
        EXPECT_EQ(takeAsserts(), tower ? Asserts() : Asserts{"!\"Unknown building type!!\""})
            << Building::getTypeName(type);
        if (!tower) {
            EXPECT_EQ(module, BaseTower::kNoModuleType);
            continue;
        }
        ASSERT_GE(module, 0);
        ASSERT_LT(module, 6);
        ++lineOf[module];
    }
    // Six lines of three kinds each.
    EXPECT_EQ(lineOf.size(), 6u);
    for (const auto& [module, kinds] : lineOf)
        EXPECT_EQ(kinds, 3) << module;
    // The counts above would still hold if two lines swapped their numbers, so two known kinds pin
    // the actual values.
    EXPECT_EQ(BaseTower::getModuleType(Building::btSpacePlasmaTower), 5);
    EXPECT_EQ(BaseTower::getModuleType(Building::btAntiAircraftTower_am), 3);
}

TEST_F(DefensiveTest, TowerHealthDuringAnAttackTakesTheModuleAndTheCorporationCoefficient) {
    // The bonus is a percentage and the corporation value a factor on top: 1000 x 1.20 x 1.1 =
    // 1320, and -50 gives 1000 x 0.50 = 500. The factor counts only together with a module health
    // bonus, hence 1000 in the row with 1.5. A refused result drops both parts: with 3.0e9 the
    // health stays 1000, not 1200.
    const struct {
        const char* name;
        bool attack;
        int moduleType;  // -1: no module
        int healthBonus; // the configured value of the module's level
        bool hasHealth;  // the module has the health attribute
        float corporation;
        int maxHealth;
        bool logged;
    } cases[] = {
        {"outside an attack the configured health", false, 0, 20, true, 1.1f, 1000, false},
        {"module and corporation", true, 0, 20, true, 1.1f, 1320, false},
        {"no module of the line", true, 1, 20, true, 1.1f, 1000, false},
        {"no health attribute: no corporation bonus either", true, 0, 20, false, 1.5f, 1000, false},
        {"a negative bonus lowers the health", true, 0, -50, true, 1.0f, 500, false},
        {"an overflowing bonus is refused", true, 0, INT32_MAX, true, 1.0f, 1000, true},
        {"an overflowing coefficient is refused", true, 0, 20, true, 3.0e9f, 1000, true},
        {"a NaN coefficient is refused", true, 0, 20, true, NAN, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed anew for each row, because the bonus under tier1_health differs from row to
        // row.
        plist::Elem modules = install(config::getIndexByName("modules"));
        modules.addInt("module_max_level", 5);
        plist::Elem stats = modules.addArray("module_stat");
        // Fills level 0, so that the next entry is the one matching the record's module level 1.
        stats.addDict(nullptr);
        plist::Elem level1 = stats.addDict(nullptr);
        level1.addInt("tier1_health", c.healthBonus);
        // A decoy: the module always carries the shield attribute too, and reading its 99 as a
        // health bonus would give a clearly different maximum.
        level1.addInt("tier1_unit_shield", 99);
        test::ProfileBuilder builder(pd::MODE_ATTACK);
        if (c.moduleType >= 0) {
            auto* record = builder.edit().mutable_star_base()->mutable_player_modules()->add_modules();
            record->set_module_id(7);
            // The game counts module types and attributes from 0, while the protobuf enums are one
            // higher, hence the + 1 here and on the attributes below.
            record->set_module_type(game_logic::modules::ModuleType(c.moduleType + 1));
            record->set_module_level(1);
            record->set_enabled(true);
            record->add_module_attributes(game_logic::modules::ModuleAttribute(gameAPI::Module::aShield + 1));
            if (c.hasHealth)
                record->add_module_attributes(
                    game_logic::modules::ModuleAttribute(gameAPI::Module::aHealth + 1));
        }
        StarBase* base = make(builder.modeRecords().build());
        // The profile is in attack mode for every row, so this status alone decides whether
        // bonuses apply. Status and corporation bonuses must be set before setLevel, which works
        // out the health.
        base->getAttackInfo()->setStatus(c.attack ? gameAPI::AttackInfo::sInited
                                                  : gameAPI::AttackInfo::sInvalid);
        base->getCorporationInfo()->setBonuses(c.corporation, 0);
        Building* tower = Building::createByType(Building::btSpaceGattlingTower, 0, base);
        ASSERT_NE(tower, nullptr);
        // Capturing starts after the tower is created, so a logged line comes from the level
        // change.
        test::LogCapture log;
        ASSERT_TRUE(tower->setLevel(1));
        EXPECT_EQ(tower->getMaxHealth(), float(c.maxHealth));
        EXPECT_EQ(tower->getHealth(), float(c.maxHealth));
        EXPECT_EQ(log.contains("gameAPI::BaseTower::updateLevelParams"), c.logged);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// A map and renderer that record the helper's calls; handles below 100 are positions, from 100
// sprites, 1 and 2 the two materials.
class RecordingHost : public gameAPI::WallsHost {
public:
    // Red is handle 1; any other name gives 2, which the tests read as green.
    Handle findMaterial(const char* name) override {
        calls.push_back(std::string("find ") + name);
        return std::string(name) == "ground_rect_red" ? 1 : 2;
    }
    // Handles count up and are not reused after a destroy, so a test can tell a new rectangle from
    // an old one.
    Handle createSprite(Handle material, int layer) override {
        const Handle sprite = nextSprite++;
        materials[sprite] = material;
        calls.push_back("create " + std::to_string(sprite) + " " + std::to_string(material) + " " +
                        std::to_string(layer));
        return sprite;
    }
    void destroySprite(Handle sprite) override {
        materials.erase(sprite);
        calls.push_back("destroy " + std::to_string(sprite));
    }
    bool getSpriteMaterial(Handle sprite, Handle* material) override {
        if (!materials.count(sprite)) return false;
        *material = materials[sprite];
        return true;
    }
    // Each successful change is recorded, even to the same material, which lets a test prove that
    // the helper skips needless changes.
    bool setSpriteMaterial(Handle sprite, Handle material) override {
        if (!materials.count(sprite)) return false;
        materials[sprite] = material;
        calls.push_back("material " + std::to_string(sprite) + " " + std::to_string(material));
        return true;
    }
    // Moves are kept as the last centre per sprite and left out of the call list, so the expected
    // call strings show material work only.
    bool setSpriteCenter(Handle sprite, const math::Vec2& point) override {
        if (gone.count(sprite)) return false;
        centres[sprite] = point;
        return true;
    }
    bool setPosition(Handle position, const math::Vec2& cell) override {
        if (gone.count(position)) return false;
        cells[position] = cell;
        return true;
    }
    math::Vec2 cellToPos(const math::Vec2& cell) override { return math::Vec2(cell.x * 10, cell.y * 10); }
    // Answers yes for size 2 only, so a helper asking with another size would turn its rectangles
    // red. Cells are keyed as x * 1000 + y: cell 12, 5 becomes 12005.
    bool checkEstablishHere(const math::Vec2& cell, int size) override {
        return size == 2 && !occupied.count(int(cell.x) * 1000 + int(cell.y));
    }

    std::vector<std::string> calls;
    std::map<Handle, Handle> materials;
    std::map<Handle, math::Vec2> centres, cells;
    // Positions and wall sprites share this set, so a test must give them different numbers.
    std::set<Handle> gone;
    std::set<int> occupied;
    Handle nextSprite = 100;
};

class WallsHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper = gameAPI::WallsHelper::getInstance();
        helper->setHost(&host);
    }
    void TearDown() override {
        // The list is cleared while the host is still set, since the rectangles are destroyed
        // through it. The host is then detached because the helper is a shared instance and
        // outlives this fixture's host.
        helper->clearAll();
        helper->setHost(nullptr);
    }
    std::string takeCalls() {
        std::string text;
        for (const std::string& call : host.calls)
            text += (text.empty() ? "" : ";") + call;
        host.calls.clear();
        return text;
    }
    RecordingHost host;
    gameAPI::WallsHelper* helper = nullptr;
};

TEST_F(WallsHelperTest, GroundRectanglesAreGreenWhereAWallMayStandAndRedWhereNot) {
    helper->addWall(1, 50, math::Vec2(0, 0));
    helper->addWall(2, 51, math::Vec2(2, 0));
    // Materials are looked up once for both walls, and new rectangles start green; occupancy is
    // not judged until setPosition.
    EXPECT_EQ(takeCalls(), "find ground_rect_red;find ground_rect_green;create 100 2 1001;create 101 2 1001");
    host.occupied.insert(12 * 1000 + 5); // the second wall's cell
    // A wall's cell is the cursor cell plus its own offset: 10, 5 plus 2, 0 puts the second wall
    // on the occupied 12, 5.
    helper->setPosition(math::Vec2(10, 5));
    EXPECT_EQ(takeCalls(), "material 101 1");
    EXPECT_EQ(host.cells[1], math::Vec2(10, 5));
    EXPECT_EQ(host.cells[2], math::Vec2(12, 5));
    EXPECT_EQ(host.centres[50], math::Vec2(100, 50));
    // The wall sprite is centred on the cell's own point, the rectangle half a cell further on
    // both axes: 12.5 x 10 and 5.5 x 10.
    EXPECT_EQ(host.centres[101], math::Vec2(125, 55));
    // Unchanged: no material is set again.
    helper->setPosition(math::Vec2(10, 5));
    EXPECT_EQ(takeCalls(), "");
    // Moved off the occupied spot: green again.
    helper->setPosition(math::Vec2(11, 5));
    EXPECT_EQ(takeCalls(), "material 101 2");
}

TEST_F(WallsHelperTest, AWallWhosePositionOrSpriteIsGoneIsSkipped) {
    helper->addWall(1, 50, math::Vec2(0, 0));
    helper->addWall(2, 51, math::Vec2(0, 2));
    helper->addWall(3, 52, math::Vec2(0, 4));
    takeCalls();
    // All three cells are occupied, so each wall would turn red if handled. The first loses its
    // position and the second its sprite, which leaves only rectangle 102 to change.
    host.occupied = {5 * 1000 + 5, 5 * 1000 + 7, 5 * 1000 + 9};
    host.gone = {1, 51};
    helper->setPosition(math::Vec2(5, 5));
    EXPECT_EQ(takeCalls(), "material 102 1");
    EXPECT_EQ(host.cells.count(1), 0u);
    // A skipped wall's rectangle is not moved either.
    EXPECT_EQ(host.centres.count(101), 0u);
}

TEST_F(WallsHelperTest, ClearAllDestroysTheRectanglesAndTheMaterialsAreLookedUpAgain) {
    // Position 1 and sprite 50 are repeated on purpose: the helper accepts duplicates and gives
    // each wall its own rectangle, here sprites 100 to 399.
    for (int wall = 0; wall < 300; ++wall)
        helper->addWall(1, 50, math::Vec2(float(wall), 0));
    EXPECT_EQ(helper->getNumWalls(), 300);
    host.calls.clear();
    helper->clearAll();
    EXPECT_EQ(helper->getNumWalls(), 0);
    EXPECT_EQ(host.calls.size(), 300u);
    EXPECT_EQ(host.calls.front(), "destroy 100");
    EXPECT_TRUE(host.materials.empty());
    host.calls.clear();
    helper->addWall(1, 50, math::Vec2(0, 0));
    EXPECT_EQ(takeCalls(), "find ground_rect_red;find ground_rect_green;create 400 2 1001");
    // Without a host nothing is added.
    helper->setHost(nullptr);
    helper->addWall(1, 50, math::Vec2(0, 0));
    EXPECT_EQ(helper->getNumWalls(), 1);
    // One wall is still in the list, so the host is put back for TearDown to destroy its
    // rectangle.
    helper->setHost(&host);
}

// The walls that follow the cursor stop at the cap: one more makes no ground rectangle and says so
// once until the list is cleared.
TEST_F(WallsHelperTest, WallsPastTheCapAreNotAddedWithOneLine) {
    using gameAPI::WallsHelper;
    for (int wall = 0; wall < WallsHelper::kMaxWalls; ++wall)
        helper->addWall(1, 50, math::Vec2(float(wall % 84), float(wall / 84)));
    host.calls.clear();
    test::LogCapture log;
    for (int more = 0; more < 3; ++more)
        helper->addWall(1, 50, math::Vec2(0, 0));
    // Three refusals leave the count at the cap and, as checked below, produce a single log line.
    EXPECT_EQ(helper->getNumWalls(), WallsHelper::kMaxWalls);
    EXPECT_EQ(takeCalls(), "") << "no ground rectangle past the cap";
    EXPECT_EQ(log.countOf("no more are added"), 1u) << log.text();
    helper->clearAll();
    takeCalls();
    helper->addWall(1, 50, math::Vec2(0, 0));
    EXPECT_EQ(helper->getNumWalls(), 1);
    // One wall is already in, so these kMaxWalls additions overshoot by exactly one and the last
    // is refused. That brings the second log line, showing that clearAll also resets the notice.
    for (int wall = 1; wall <= WallsHelper::kMaxWalls; ++wall)
        helper->addWall(1, 50, math::Vec2(0, 0));
    EXPECT_EQ(log.countOf("no more are added"), 2u) << "told again after the clear: " << log.text();
}

class SpacePlatformTest : public DefensiveTest {
protected:
    // A maker returning null stands for a build process that cannot be created.
    static gameAPI::Process* noProcess(StarBase*, gameAPI::BaseObject*) { return nullptr; }
    void TearDown() override {
        // Makers are registered through a static call, not on the fixture, so noProcess would
        // otherwise stay registered for later tests.
        gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, nullptr);
        DefensiveTest::TearDown();
    }
};

TEST_F(SpacePlatformTest, PlatformsComeFromTilesWithOrWithoutABuildProcess) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN).build());
    // The base may already hold platforms, so later checks compare against this count.
    const int before = base->getBuildingsCount(Building::btSpacePlatform);
    game_logic::space_tile::SpaceTile built = profile_records::spaceTile(301, 4, 6);
    Building* platform = gameAPI::SpacePlatform::create(&built, base);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->getUID(), 301u);
    EXPECT_EQ(platform->getLevel(), 1);
    EXPECT_FALSE(platform->isUpgrading());
    // Tile 4, 6 comes out at 6, 8, which is 2 more on each axis.
    EXPECT_EQ(platform->getPosition(), math::Vec2(6, 8));
    EXPECT_EQ(platform->getMaxHealth(), 1.0f);
    EXPECT_EQ(platform->getHealthPercent(), 100);

    game_logic::space_tile::SpaceTile building = profile_records::spaceTile(302, 0, 0);
    *building.mutable_build_process()->mutable_process_data() = records::processData(5, 60);
    platform = gameAPI::SpacePlatform::create(&building, base);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->getLevel(), 0);
    EXPECT_TRUE(platform->isUpgrading());
    // The process has run 5 of its 60 seconds, leaving 55. While it runs the platform stays at
    // level 0.
    EXPECT_FLOAT_EQ(platform->getUpgradeRemainedTime(), 55.0f);
    EXPECT_EQ(base->getBuildingsCount(Building::btSpacePlatform), before + 2);

    // A build process that cannot be made leaves no platform.
    gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, &noProcess);
    // A new UID makes the lookup below meaningful: 302 already exists, so only 303 can show
    // whether the failed creation left something behind.
    building.set_uid(303);
    EXPECT_EQ(gameAPI::SpacePlatform::create(&building, base), nullptr);
    EXPECT_EQ(base->getBuildingByUID(303), nullptr);
    EXPECT_EQ(base->getBuildingsCount(Building::btSpacePlatform), before + 2);
    // Clears whatever the failed creation raised, so the next check sees just the two asserts for
    // the null arguments.
    takeAsserts();
    EXPECT_EQ(gameAPI::SpacePlatform::create(nullptr, base), nullptr);
    EXPECT_EQ(gameAPI::SpacePlatform::create(&built, nullptr), nullptr);
    EXPECT_EQ(takeAsserts(), (Asserts{"starBase && info", "starBase && info"}));
}

// Covers the same two tile states as above, but through loading a profile: the base itself must
// turn finished tile 401 into level 1 and tile 402, still being built, into level 0.
TEST_F(SpacePlatformTest, TheBaseBuildsItsPlatformsFromTheProfileTiles) {
    test::ProfileBuilder builder(pd::MODE_OWN);
    auto* space = builder.edit().mutable_space_star_base();
    *space->add_space_tiles() = profile_records::spaceTile(401, 1, 1);
    *space->add_space_tiles() = profile_records::spaceTile(402, 3, 1);
    *space->mutable_space_tiles(1)->mutable_build_process()->mutable_process_data() =
        records::processData(0, 30);
    StarBase* base = make(builder.build());
    ASSERT_NE(base->getBuildingByUID(401), nullptr);
    ASSERT_NE(base->getBuildingByUID(402), nullptr);
    EXPECT_EQ(base->getBuildingByUID(401)->getLevel(), 1);
    EXPECT_EQ(base->getBuildingByUID(402)->getLevel(), 0);
    EXPECT_TRUE(base->hasSpaceStarBase());
}

} // namespace defensive_test
