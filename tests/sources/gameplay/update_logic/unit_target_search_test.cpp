/*
 * Checks how a unit logic picks what to attack and where to stand. The target choice tests put a
 * fresh unit among buildings, units and heroes owned by the fixture and compare the script ref of
 * the chosen target with the expected one. The place tests lay out a small pathfinder grid instead
 * and compare the returned points. A target search is handed no list of candidates but finds the
 * existing objects by itself, so the looped target tests drop theirs before the next row. Equally
 * distant targets are settled by the order of creation, so the order of the add calls matters.
 */
#include "sources/gameplay/update_logic/unit_update_logic.h"

#include "native/math/random.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "tests/sources/gameplay/pathfinder/path_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace unit_target_search_test {

// The ref held by an empty LuaRef, which is what a search returns when nothing fits.
constexpr int kNone = -1;

// A building logic that can be held back from appearing (a plasma tower before it rises).
class HiddenBuilding : public BuildingUpdateLogic {
public:
    using BuildingUpdateLogic::BuildingUpdateLogic;
    // Answers from a plain flag, so a row can withhold a building that is otherwise standing and
    // has health.
    bool hasAppeared() const override { return appeared; }
    bool appeared = true;
};

// Owns the positions and targets of a test, while its helpers hand out bare pointers. Each object
// has its own heap allocation, so those pointers survive the growth of a container and end only
// when it is cleared.
class TargetChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { UnitUpdateLogic::resetUIDs(); }

    GamePosition* place(math::Vec2 centre, int size) {
        positions.push_back(test::makePosition(centre, size));
        return positions.back().get();
    }
    // The group goes into the script answers of the fixture, not into the unit itself. A unit asks
    // for its group once and keeps the answer, so a row with another group needs a new unit.
    std::unique_ptr<UnitUpdateLogic> makeUnit(math::Vec2 centre, bool enemy, int group = 0) {
        auto unit = std::make_unique<UnitUpdateLogic>(place(centre, 1), nullptr, true);
        unit->setLuaObject(luaKiv::LuaRef{7});
        unit->setIsEnemy(enemy);
        scripts.ints["getPriorityBuildingGroup"] = group;
        return unit;
    }
    // With attached false the model gets no record and the logic gets a building uid that matches
    // none: 105 becomes 5105. The script ref stays 105, so a wrong choice would still show up by
    // its number.
    HiddenBuilding* addBuilding(int uid, int type, int group, math::Vec2 centre, int size,
                                bool attached = true) {
        if (attached) model.addBuilding(uid, type).group = group;
        buildings.push_back(std::make_unique<HiddenBuilding>(place(centre, size)));
        buildings.back()->setLuaObject(luaKiv::LuaRef{uid});
        buildings.back()->setBuildingUID(unsigned(attached ? uid : uid + 5000));
        return buildings.back().get();
    }
    test::FakeUnit* addUnit(int ref, math::Vec2 centre, bool enemy, bool hero = false, bool flying = false) {
        others.push_back(std::make_unique<test::FakeUnit>(ref, centre, 0, flying));
        others.back()->enemy = enemy;
        others.back()->hero = hero;
        return others.back().get();
    }

    // A hero logic of the given side, alive unless told.
    HeroUpdateLogic* addHero(int ref, math::Vec2 centre, bool enemy, bool flying = false) {
        // A real hero logic is needed, because findNearestHero does not accept a fake unit that
        // merely has its hero flag set.
        heroes.push_back(std::make_unique<HeroUpdateLogic>(place(centre, 1), nullptr));
        HeroUpdateLogic* hero = heroes.back().get();
        hero->setLuaObject(luaKiv::LuaRef{ref});
        hero->setIsEnemy(enemy);
        hero->setIsFlying(flying);
        return hero;
    }

    test::FakeBattleModel model;
    test::FakeScripts scripts;
    // Declared before the logics that point into it: members are destroyed in reverse order, so
    // the positions outlive the buildings and heroes.
    std::vector<std::unique_ptr<GamePosition>> positions;
    std::vector<std::unique_ptr<HiddenBuilding>> buildings;
    std::list<std::unique_ptr<test::FakeUnit>> others;
    std::list<std::unique_ptr<HeroUpdateLogic>> heroes;
};

// An attacking unit at (20, 20) before a storage, a tower, a wall, a second storage as far as the
// first, a building without a star-base building, and a defending hero four cells away.
TEST_F(TargetChoiceTest, AnAttackingUnitPrefersItsGroupThenHeroesThenTheNearestBuilding) {
    struct Case {
        const char* name;
        int group;
        float range;
        int tower; // 0 standing, 1 destroyed, 2 a plasma tower not yet risen
        bool heroAlive;
        int expected;
    };
    // Seen from (20, 20), the storages 101 and 104 are both 3 cells away, the hero 4 and the tower
    // 15. A range of 5 therefore includes the hero and a range of 3 does not. The wall 103 is only
    // 1 cell away, yet the rows without a group expect 101: a wall is chosen only by a unit whose
    // group asks for walls. Building 105 is just as near and is never expected, since it has no
    // record in the model.
    const Case cases[] = {
        {"no group: the hero in range, though a building is nearer", 0, 5.0f, 0, true, 201},
        {"no group, hero out of range: the smallest distance less radius", 0, 3.0f, 0, true, 101},
        {"no group, two equal storages: the first registered", 0, 5.0f, 0, false, 101},
        {"towers: the tower, though a storage is much nearer", 2, 5.0f, 0, true, 102},
        {"towers, none left: the hero in range", 2, 5.0f, 1, true, 201},
        {"towers, none left, no hero in range: the nearest other building", 2, 3.0f, 1, true, 101},
        {"a plasma tower that has not risen is no tower", 2, 3.0f, 2, true, 101},
        {"walls: the wall", 3, 5.0f, 0, true, 103},
        {"resources: the first of the equal storages", 1, 5.0f, 0, true, 101},
    };
    for (const Case& c : cases) {
        auto unit = makeUnit({20.0f, 20.0f}, true, c.group);
        addBuilding(101, 5, 1, {23.0f, 20.0f}, 2);
        HiddenBuilding* tower = addBuilding(102, c.tower == 2 ? 21 : 16, 2, {35.0f, 20.0f}, 2);
        // Destruction is told through the model's record alone; the building logic stays in place,
        // so the search has to look at the health to pass over it.
        if (c.tower == 1) model.buildings[102].health = 0.0f;
        tower->appeared = c.tower != 2;
        addBuilding(103, 22, 3, {21.0f, 20.0f}, 1);
        addBuilding(104, 5, 1, {17.0f, 20.0f}, 2);
        addBuilding(105, 5, 1, {20.0f, 21.0f}, 2, false);
        HeroUpdateLogic* hero = addHero(201, {24.0f, 20.0f}, false);
        hero->setState(c.heroAlive ? UnitTarget::stateAlive : UnitTarget::stateDead);
        // The range limits heroes only: the tower at 15 cells is still expected with a range of 5.
        EXPECT_EQ(unit->findClosestTarget(c.range).ref, c.expected) << c.name;
        // The rows reuse the same uids, so both the logics and the model's records must go, or the
        // next row would meet its buildings twice.
        buildings.clear();
        heroes.clear();
        others.clear();
        model.buildings.clear();
    }
}

TEST_F(TargetChoiceTest, ADefendingUnitTakesTheNearestLivingEnemyAtAnyDistance) {
    struct Case {
        const char* name;
        int targetType;
        bool flyerDead;
        int expected;
    };
    const Case cases[] = {
        {"ground: the far ground unit", UnitTarget::ttGround, false, 301},
        {"air: the flyer", UnitTarget::ttAir, false, 302},
        {"all: the nearer flyer", UnitTarget::ttAll, false, 302},
        {"all, the flyer dead: the first of the equally far", UnitTarget::ttAll, true, 301},
        {"air, the flyer dead: none", UnitTarget::ttAir, true, kNone},
    };
    // The expected unit is 40 cells away in some rows although the search is given a range of 1,
    // so a defender's search is not limited by it. The hacked hero at 1 cell and the friend at
    // half a cell are nearer than any expected target and would win if the side were ignored.
    for (const Case& c : cases) {
        auto unit = makeUnit({20.0f, 20.0f}, false);
        unit->setTargetType(c.targetType);
        // Created before 305, which is also 40 cells away; swapping the two would change the
        // result of the tie.
        addUnit(301, {60.0f, 20.0f}, true);
        addUnit(302, {23.0f, 20.0f}, true, false, true)->state =
            c.flyerDead ? UnitTarget::stateDead : UnitTarget::stateAlive;
        addHero(303, {21.0f, 20.0f}, true)->addHacking(5.0f, 1.0f); // a hacked hero is skipped
        addUnit(304, {20.5f, 20.0f}, false);                        // a friend
        addUnit(305, {20.0f, 60.0f}, true);                         // as far as 301, later
        EXPECT_EQ(unit->findClosestTarget(1.0f).ref, c.expected) << c.name;
        heroes.clear();
        others.clear();
    }
}

TEST_F(TargetChoiceTest, NearestHeroIsAHostileLivingOneWithinRange) {
    struct Case {
        const char* name;
        bool unitEnemy;
        bool heroEnemy;
        bool hacked;
        float distance;
        bool flying;
        int state;
        bool taken;
    };
    const int alive = UnitTarget::stateAlive;
    // Hacking turns a hero's side round, and a hero is hostile when the side that results differs
    // from the unit's. A hacked attacking hero counts as a defender, so an attacker takes it and a
    // defender leaves it. The range itself is included: 5.0 is taken and 5.01 is not. The target
    // type is left as the unit was made with, and that excludes the flying hero.
    const Case cases[] = {
        {"at the range", true, false, false, 5.0f, false, alive, true},
        {"just beyond", true, false, false, 5.01f, false, alive, false},
        {"a hacked attacking hero for an attacker", true, true, true, 3.0f, false, alive, true},
        {"a hacked defending hero for an attacker", true, false, true, 3.0f, false, alive, false},
        {"an attacking hero for a defender", false, true, false, 3.0f, false, alive, true},
        {"a hacked attacking hero for a defender", false, true, true, 3.0f, false, alive, false},
        {"a defending hero for a defender", false, false, false, 3.0f, false, alive, false},
        {"a dead hero", true, false, false, 3.0f, false, UnitTarget::stateDead, false},
        {"a flying hero for a ground attacker", true, false, false, 3.0f, true, alive, false},
    };
    for (const Case& c : cases) {
        auto unit = makeUnit({20.0f, 20.0f}, c.unitEnemy);
        addUnit(401, {20.0f, 20.0f}, !c.unitEnemy);       // no hero: never taken
        addUnit(403, {20.0f, 20.0f}, !c.unitEnemy, true); // a unit that only says it is a hero
        HeroUpdateLogic* hero = addHero(402, {20.0f + c.distance, 20.0f}, c.heroEnemy, c.flying);
        if (c.hacked) hero->addHacking(5.0f, 1.0f);
        hero->setState(c.state);
        // Both decoys stand on the unit's own cell, so they would beat the hero by distance in
        // each row if they qualified.
        EXPECT_EQ(unit->findNearestHero(5.0f).ref, c.taken ? 402 : kNone) << c.name;
        heroes.clear();
        others.clear();
    }
}

TEST_F(TargetChoiceTest, AnotherPlaceIsNeededWhenTwoOthersStandOnTheSameCentre) {
    struct Case {
        int same;
        bool expected;
    };
    // Two others on the very same centre are the threshold. With one there the result is still
    // false, which shows that neither the unit itself nor 501, a tenth of a cell away, is counted.
    // With two there, one is of each side, so both sides count.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        auto unit = makeUnit({20.5f, 20.5f}, true);
        addUnit(501, {20.5f, 20.6f}, true);
        for (int i = 0; i < c.same; ++i)
            addUnit(510 + i, {20.5f, 20.5f}, i % 2 == 0);
        EXPECT_EQ(unit->mayBeNeedAnotherPosNearTarget(nullptr), c.expected) << c.same;
        others.clear();
    }
}

// Searches on a grid: the unit stands on a map object at (4, 4) of a 9 x 9 grid.
class PlaceSearchTest : public test::PathFixture {
protected:
    void SetUp() override {
        test::PathFixture::SetUp();
        // A fixed seed makes the drawn places independent of the tests that ran before.
        math::logicRandom().seed(11);
    }
    // Puts the logic on the owner's own GamePosition, so size and position are set there first.
    // The logic is created through its owner, and the tests do not delete it.
    UnitUpdateLogic* unitAt(math::Vec2 cell) {
        GameLuaObject* owner = object("unit", true);
        owner->getGamePosition()->setSize(1);
        owner->getGamePosition()->setPosition(cell);
        return owner->createUpdateLogic<UnitUpdateLogic>(owner->getGamePosition(), nullptr, true);
    }
    test::FakeScripts scripts;
};

// A 9 x 9 grid of blocked cells with the unit's cell and the given cells open ('.') or walls ('#').
std::vector<std::string> blockedBut(std::initializer_list<std::pair<int, int>> open,
                                    std::initializer_list<std::pair<int, int>> walls = {}) {
    // Rows are indexed by y first, while the pairs are given as x, y. Walls are written last, so a
    // cell named in both lists ends up as a wall.
    std::vector<std::string> rows(9, std::string(9, 'x'));
    rows[4][4] = '.';
    for (auto [x, y] : open)
        rows[size_t(y)][size_t(x)] = '.';
    for (auto [x, y] : walls)
        rows[size_t(y)][size_t(x)] = '#';
    return rows;
}

TEST_F(PlaceSearchTest, AFreePlaceIsPassableOutsideTheMinimumAndNotBehindAWall) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        float maxRange, minRange, step;
        math::Vec2 expected;
        bool rangeAssert;
        bool refused;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const math::Vec2 centre(4.0f, 4.0f);
    // The area is a square, not a circle: (7, 7) is 3 cells off on both axes, more than 4 in a
    // straight line, and is still allowed with a maximum of 3. A cell exactly at the minimum is
    // allowed too, but with 1.5 the cell (5, 4), 1 off, is not. Equal ranges already fail the
    // assertion. A step of 0.001 would mean 6000 steps along a side of 6 cells, so it is refused
    // like 0. Every failure falls back to the unit's centre.
    const Case cases[] = {
        {"a corner of the square", blockedBut({{7, 7}}), 3, 1, 1, {7, 7}, false, false},
        {"nothing passable: the centre", blockedBut({}), 3, 1, 1, centre, false, false},
        {"not behind a wall", blockedBut({{7, 4}, {1, 4}}, {{6, 4}}), 3, 1, 1, {1, 4}, false, false},
        {"not inside the minimum", blockedBut({{5, 4}, {4, 7}}), 3, 1.5f, 1, {4, 7}, false, false},
        {"at the minimum", blockedBut({{5, 4}}), 3, 1, 1, {5, 4}, false, false},
        {"half steps", blockedBut({{5, 5}}), 1, 0.9f, 0.5f, {5, 5}, false, false},
        {"ranges the wrong way round", blockedBut({{5, 4}}), 2, 2, 1, centre, true, false},
        {"a step of 0 is refused", blockedBut({{5, 4}}), 3, 1, 0, centre, false, true},
        {"a negative step is refused", blockedBut({{5, 4}}), 3, 1, -1, centre, false, true},
        {"a step that is not a number is refused", blockedBut({{5, 4}}), 3, 1, nan, centre, false, true},
        {"a step too small for the range is refused", blockedBut({{5, 4}}), 3, 1, 0.001f, centre, false,
         true},
    };
    for (const Case& c : cases) {
        grid(c.rows);
        UnitUpdateLogic* unit = unitAt(centre);
        // Captured anew for each row, so a message from one row cannot satisfy the next.
        test::AssertCapture asserts;
        test::LogCapture log;
        EXPECT_EQ(unit->getFreePosNearInRange(c.maxRange, c.minRange, c.step), c.expected) << c.name;
        EXPECT_EQ(asserts.has("maxRange > minRange"), c.rangeAssert) << c.name;
        EXPECT_EQ(log.contains("refused the step"), c.refused) << c.name;
    }
}

// The place is drawn from the battle logic's stream: the draws of effects, sprites and sounds
// from the engine's source, however many, change nothing.
TEST_F(PlaceSearchTest, AFreePlaceIsDrawnApartFromTheCosmeticDraws) {
    std::vector<std::string> rows(9, std::string(9, '.'));
    grid(rows);
    UnitUpdateLogic* unit = unitAt({4.0f, 4.0f});
    // Each run restarts the logic stream at the same seed but gives the engine's source another
    // seed and another number of draws. With 5, for example, 5, 10 and so on up to 40 draws come
    // before the eight places.
    auto places = [&](int cosmeticDraws) {
        math::logicRandom().seed(11);
        math::seedRandom(uint32_t(cosmeticDraws));
        std::vector<math::Vec2> out;
        for (int i = 0; i < 8; ++i) {
            for (int d = 0; d < cosmeticDraws * (i + 1); ++d)
                math::random15();
            out.push_back(unit->getFreePosNearInRange(3.0f, 1.0f, 1.0f));
        }
        return out;
    };
    const std::vector<math::Vec2> plain = places(0);
    // Counts distinct places. If the same one came back each time, the comparisons below would
    // hold without proving anything.
    std::set<std::pair<float, float>> cells;
    for (math::Vec2 p : plain)
        cells.insert({p.x, p.y});
    EXPECT_GT(cells.size(), 1u); // the draws do choose
    EXPECT_EQ(places(1), plain);
    EXPECT_EQ(places(5), plain);
}

TEST_F(PlaceSearchTest, PlacesNearATargetAlternateAndAreForgottenForAnotherTarget) {
    std::vector<std::string> rows(20, std::string(20, '.'));
    rows[10][10] = rows[10][11] = rows[11][10] = rows[11][11] = 'T';
    grid(rows);
    UnitUpdateLogic* unit = unitAt({4.0f, 10.0f});
    const math::Vec2 point(4.0f, 10.0f), none(-1.0f, -1.0f);

    // Calls for one target take turns: a point, then none, then the same point again.
    const math::Vec2 first = unit->gotoAnotherPointNearTarget(point, mTarget, 2.0f);
    ASSERT_NE(first, none);
    EXPECT_TRUE(pathfinder::targetInRange(mTarget, first, 2.0f, true));
    EXPECT_EQ(unit->gotoAnotherPointNearTarget(point, mTarget, 2.0f), none);
    EXPECT_EQ(unit->gotoAnotherPointNearTarget(point, mTarget, 2.0f), first);

    // Another target forgets the points of the first.
    GameLuaObject* other = object("other", false);
    other->getGamePosition()->setSize(1);
    other->getGamePosition()->setPosition({10.0f, 4.0f});
    pathfinder::setObject(10, 4, other);
    pathfinder::setWalkable(10, 4, false);
    // The last call for mTarget gave a point, so its next one would give none. Getting the first
    // point again after asking for another target shows that the turn started afresh.
    EXPECT_NE(unit->gotoAnotherPointNearTarget(point, other, 2.0f), none);
    EXPECT_EQ(unit->gotoAnotherPointNearTarget(point, mTarget, 2.0f), first);

    // A target that goes is forgotten too, whatever comes in its place.
    pathfinder::setObject(10, 4, nullptr);
    other->removeSelf();
    GameLuaObject* next = object("next", false);
    next->getGamePosition()->setSize(1);
    next->getGamePosition()->setPosition({10.0f, 4.0f});
    pathfinder::setObject(10, 4, next);
    // The new object has the place and size of the removed one, but it must start its own turn: a
    // point first, then none.
    const math::Vec2 nextPoint = unit->gotoAnotherPointNearTarget(point, next, 2.0f);
    EXPECT_NE(nextPoint, none);
    EXPECT_EQ(unit->gotoAnotherPointNearTarget(point, next, 2.0f), none);

    // No place in range: nothing is remembered.
    EXPECT_EQ(unit->gotoAnotherPointNearTarget(point, mTarget, 0.5f), none);
    EXPECT_EQ(unit->gotoAnotherPointNearTarget(point, nullptr, 2.0f), none);
}

TEST_F(PlaceSearchTest, AttackLinesLookOnlyTheWaysAsked) {
    std::vector<std::string> rows(9, std::string(9, '.'));
    grid(rows);
    GameLuaObject* east = object("east", true);
    GameLuaObject* north = object("north", true);
    setMethod(east, "isWall", "return true");
    setMethod(north, "isWall", "return true");
    pathfinder::setObject(7, 4, east);
    pathfinder::setObject(4, 3, north); // nearer, but on another line
    UnitUpdateLogic* unit = unitAt({4.0f, 4.0f});
    // The flags choose the directions: the last one finds the wall at (7, 4), the first one the
    // wall at (4, 3). Asked both ways, the nearer wall wins, 1 cell against 3. The two middle
    // flags look along lines with no object, so the returned ref is not valid.
    EXPECT_EQ(unit->findClosestTargetOnAttackLines(false, false, false, true), east->getLuaObj());
    EXPECT_EQ(unit->findClosestTargetOnAttackLines(true, false, false, true), north->getLuaObj());
    EXPECT_FALSE(unit->findClosestTargetOnAttackLines(false, true, true, false).isValid());
}

} // namespace unit_target_search_test
