/*
 * Checks how a tower's target is filtered, searched and recorded, on the fixture's fake battle.
 * Two tests call the static validity checks directly with tables of cases; the other two drive a
 * Target object through searchTarget and clear. The search picks from the units and buildings the
 * fixture has put into the battle, and the expectations compare both the object's answer and the
 * lines left in the model's log. takeLog empties that log, so an expectation sees what was written
 * since the previous take, and the order of calls within a test matters.
 */
#include "sources/gameplay/towers_logic/target.h"

#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "tests/sources/gameplay/towers_logic/tower_fixture.h"

namespace target_test {

using test::Lines;
using towers_logic::Target;

class TargetTest : public test::TowerFixture {};

TEST_F(TargetTest, UnitCandidatesPassTheFilters) {
    struct Case {
        const char* name;
        float x;
        int targetType;
        bool flying;
        int state;
        bool enemy, hero, hacked;
        float robomineZone;
        float deadZone;
        bool valid;
    };
    // The tower stands at x = 20 with range 10, so x = 30 is exactly at the range and still valid,
    // while 30.5 (distance 10.5) is not. For the inner limits, distance 2 falls inside dead zone
    // 3; a robomine zone of 5 refuses distance 4 and lets 6 through, yet dead zone 7 refuses 6
    // again, so the robomine's own zone does not replace the tower's.
    const Case cases[] = {
        {"in range", 25.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false, false, 0.0f, 0.0f,
         true},
        {"at the range", 30.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false, false, 0.0f,
         0.0f, true},
        {"beyond", 30.5f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false, false, 0.0f, 0.0f,
         false},
        {"dead", 25.0f, UnitTarget::ttAll, false, UnitTarget::stateDead, true, false, false, 0.0f, 0.0f,
         false},
        {"friend", 25.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, false, false, false, 0.0f, 0.0f,
         false},
        {"hacked hero", 25.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, true, true, 0.0f, 0.0f,
         false},
        {"hacked unit", 25.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false, true, 0.0f,
         0.0f, true},
        {"ground for air", 25.0f, UnitTarget::ttAir, false, UnitTarget::stateAlive, true, false, false, 0.0f,
         0.0f, false},
        {"flyer for air", 25.0f, UnitTarget::ttAir, true, UnitTarget::stateAlive, true, false, false, 0.0f,
         0.0f, true},
        {"flyer for ground", 25.0f, UnitTarget::ttGround, true, UnitTarget::stateAlive, true, false, false,
         0.0f, 0.0f, false},
        {"inside the dead zone", 22.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false, false,
         0.0f, 3.0f, false},
        {"robomine inside its zone", 24.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false,
         false, 5.0f, 0.0f, false},
        {"robomine outside its zone", 26.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false,
         false, 5.0f, 0.0f, true},
        {"robomine, larger dead zone", 26.0f, UnitTarget::ttAll, false, UnitTarget::stateAlive, true, false,
         false, 5.0f, 7.0f, false},
    };
    for (const Case& c : cases) {
        test::FakeUnit unit(10001, {c.x, 20.0f}, 0, c.flying);
        unit.state = c.state;
        unit.enemy = c.enemy;
        unit.hero = c.hero;
        unit.hacked = c.hacked;
        unit.robomineDeadZone = c.robomineZone;
        EXPECT_EQ(Target::isValidUnitTarget({20.0f, 20.0f}, 10.0f, c.deadZone, &unit, c.targetType), c.valid)
            << c.name;
    }
}

TEST_F(TargetTest, BuildingCandidatesPassTheFilters) {
    // All candidates stand at distance 5, inside range 10, so a refusal can come from the mode,
    // the dead zone of 6, the building's kind or its state, but not from the range.
    auto plain = makeBuilding(200, 5, {25.0f, 20.0f});
    auto wall = makeBuilding(201, battle::kBtWall, {25.0f, 20.0f});
    auto spaceWall = makeBuilding(202, battle::kBtSpaceWall, {25.0f, 20.0f});
    auto destroyed = makeBuilding(203, 5, {25.0f, 20.0f});
    // Health is kept in the model under the uid, so a building is destroyed through its model
    // entry rather than through the logic object.
    model.buildings[203].health = 0.0f;
    auto hacked = makeTower<towers_logic::GatlingUpdateLogic>(204, 17, {25.0f, 20.0f});
    hacked->addHacking(5.0f, 1.0f);
    auto hidden = makeTower<towers_logic::PlasmaUpdateLogic>(205, 21, {25.0f, 20.0f});
    hidden->setAppearDelay(2.0f);
    auto shown = makeTower<towers_logic::PlasmaUpdateLogic>(206, 21, {25.0f, 20.0f});
    struct Case {
        const char* name;
        const BuildingUpdateLogic* building;
        int mode;
        float deadZone;
        bool valid;
    };
    const Case cases[] = {
        {"a building", plain.get(), Target::kBuildingsMode, 0.0f, true},
        {"in units mode", plain.get(), Target::kUnitsMode, 0.0f, false},
        {"inside the dead zone", plain.get(), Target::kBuildingsMode, 6.0f, false},
        {"a wall", wall.get(), Target::kBuildingsMode, 0.0f, false},
        {"a space wall", spaceWall.get(), Target::kBuildingsMode, 0.0f, false},
        {"destroyed", destroyed.get(), Target::kBuildingsMode, 0.0f, false},
        {"a hacked tower", hacked.get(), Target::kBuildingsMode, 0.0f, false},
        {"a plasma tower not yet appeared", hidden.get(), Target::kBuildingsMode, 0.0f, false},
        {"a plasma tower without delay", shown.get(), Target::kBuildingsMode, 0.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Target::isValidBuildingTarget({20.0f, 20.0f}, 10.0f, c.deadZone, c.building, c.mode),
                  c.valid)
            << c.name;
}

TEST_F(TargetTest, TheSearchKeepsAValidTargetOrTakesTheNearestAndRecordsChangesOnly) {
    Target target;
    test::FakeUnit* far = addUnit(10001, {27.0f, 20.0f});
    test::FakeUnit* tie = addUnit(10002, {20.0f, 25.0f});
    // 10002 and 10003 are both 5 away and 10001 is 7 away, so the first search has to settle a
    // tie.
    test::FakeUnit* tie2 = addUnit(10003, {25.0f, 20.0f});
    const math::Vec2 tower{20.0f, 20.0f};
    target.searchTarget(tower, 100, 10.0f, 0.0f);
    EXPECT_EQ(target.getUnit(), tie) << "equal distances: the first in the registry";
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 10002 unit"}));
    // A nearer newcomer does not take a valid target's place; nothing is recorded.
    addUnit(10004, {21.0f, 20.0f});
    target.searchTarget(tower, 100, 10.0f, 0.0f);
    EXPECT_EQ(target.getUnit(), tie);
    EXPECT_TRUE(model.takeLog().empty());
    // Out of range: dropped, the nearest taken in the same search.
    tie->center = {20.0f, 31.0f};
    // The held unit is now 11 away with range 10, and 10004 is 1 away.
    target.searchTarget(tower, 100, 10.0f, 0.0f);
    EXPECT_EQ(target.getTargetId(), 10004);
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 10004 unit"}));
    EXPECT_FLOAT_EQ(target.getAngleFrom(tower), 0.0f);
    // A unit deleted by a script reads as no target through its handle.
    removeUnit(units.back().get());
    EXPECT_FALSE(target.hasTarget());
    // 10002 is still out of range, so the choice is between 10003 at distance 5 and 10001 at 7.
    target.searchTarget(tower, 100, 10.0f, 0.0f);
    EXPECT_EQ(target.getUnit(), tie2);
    model.takeLog();
    // Nothing valid left: the loss is recorded as -1.
    far->state = tie2->state = UnitTarget::stateDead;
    target.searchTarget(tower, 100, 10.0f, 0.0f);
    EXPECT_FALSE(target.hasTarget());
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 -1 unit"}));
    // Finding nothing when nothing was held is no change, so a second -1 is not written.
    target.searchTarget(tower, 100, 10.0f, 0.0f);
    EXPECT_TRUE(model.takeLog().empty());
}

TEST_F(TargetTest, ClearRecordsTheLossOfEachKindAndATowerlessChangeIsReported) {
    Target target;
    auto building = makeBuilding(200, 5, {25.0f, 20.0f});
    target.setUnit(addUnit(10001, {22.0f, 20.0f}));
    target.setBuilding(building.get());
    EXPECT_EQ(target.getMode(), Target::kBuildingsMode);
    EXPECT_EQ(target.getTargetId(), 200);
    // The setters write nothing to the log; the records in these tests come from searchTarget and
    // clear.
    EXPECT_TRUE(model.takeLog().empty());
    target.clear(100);
    // Both kinds are reported lost because setBuilding switched the mode but left the unit held.
    // The mode itself survives the clear.
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 -1 unit", "target 100 -1 building"}));
    EXPECT_EQ(target.getMode(), Target::kBuildingsMode);
    test::AssertCapture capture;
    // With the tower uid -1 there is nothing to record the change under: an assert reports it and
    // no line is written, but the search still takes the building, as the mode is still buildings.
    target.searchTarget({20.0f, 20.0f}, -1, 10.0f, 0.0f);
    EXPECT_EQ(target.getBuilding(), building.get());
    EXPECT_TRUE(capture.has("tower"));
    EXPECT_TRUE(model.takeLog().empty());
}

} // namespace target_test
