/*
 * Walks UnitUpdateLogic and DronUpdateLogic along real paths in fixed time steps and checks where
 * they end up and which script methods they call. The walker helper builds a map object, its path
 * and the logic on top of both; steps and arrival then advance one logic and drain the recorded
 * calls after each update. The search clock is shared by the whole pathfinder: SetUp stops it, and
 * exhaustBudget swaps in one that uses up the budget, after which requests stay postponed until
 * vary::update runs.
 */
#include "sources/gameplay/update_logic/dron_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"

#include "native/core/vary.h"
#include "native/game/effects/map_objects.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic_lua.h"
#include "tests/sources/gameplay/pathfinder/path_fixture.h"
#include "tests/support/fake_battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace unit_walk_test {

using Lines = std::vector<std::string>;
// Thirty steps make one second, so at one cell a second a walker covers one cell in 30 steps; the
// step counts in the tests follow from this.
constexpr float kStep = 1.0f / 30.0f;

// Time stands still on this clock, so a search measured with it uses up no budget.
double stoppedClock() {
    return 0.0;
}
// Nothing here sets this back, so the time only grows, also from one test to the next.
double gSeconds = 0.0;
double spendingClock() {
    gSeconds += 0.02; // one search spends the whole budget
    return gSeconds;
}

// Units and drones on map objects of an open 12 x 6 grid, walking at one cell a second.
class UnitWalkTest : public test::PathFixture {
protected:
    // The clock is installed anew for each test, because a test that called exhaustBudget ends
    // with spendingClock still in place. The grid has x from 0 to 11 and y from 0 to 5.
    void SetUp() override {
        test::PathFixture::SetUp();
        pathfinder::setSearchClock(&stoppedClock);
        grid(std::vector<std::string>(6, std::string(12, '.')));
    }
    // The extra arguments go to the constructor of T after the position and the path: the unit
    // logic takes one more flag, the drone logic takes none.
    template <class T, class... A> T* walker(math::Vec2 start, A... args) {
        GameLuaObject* owner = object("unit", true);
        owner->getGamePosition()->setSize(1);
        owner->getGamePosition()->setPosition(start);
        // The fixture owns the path and the logic gets a raw pointer. Growth of the vector moves
        // the unique_ptrs but not the Path objects, so earlier logics keep valid pointers.
        paths.push_back(std::make_unique<Path>(start, 1.0f, 1, pathfinder::kDefaulWalker, owner));
        paths.back()->setShootOverWall(false);
        paths.back()->setCanWriteToLog(false);
        T* logic = owner->createUpdateLogic<T>(owner->getGamePosition(), paths.back().get(), args...);
        ref = owner->getLuaObj().ref;
        return logic;
    }
    // Steps the logic; each script call noted with its step number (from 1).
    Lines steps(UnitUpdateLogic* logic, int count) {
        Lines out;
        for (int i = 1; i <= count; ++i) {
            logic->update(kStep);
            // Calls are recorded as "ref:method(args)". The part up to the first colon is cut off,
            // so with reference 3 the call "3:onRotationIndexChanged(90)" in step 1 becomes "1
            // onRotationIndexChanged(90)". Without a colon, npos + 1 wraps to 0 and the whole text
            // is kept.
            for (const std::string& call : scripts.take())
                out.push_back(std::to_string(i) + " " + call.substr(call.find(':') + 1));
        }
        return out;
    }
    // Steps the logic until count steps are done: the steps in which it reported its arrival, and
    // the first step after which its path was finished (0: never).
    std::pair<std::vector<int>, int> arrival(UnitUpdateLogic* logic, int count) {
        std::vector<int> reported;
        int finished = 0;
        for (int i = 1; i <= count; ++i) {
            logic->update(kStep);
            for (const std::string& call : scripts.take())
                if (call.find("onDestinationReached") != std::string::npos) reported.push_back(i);
            // Read after the same update as the calls above, so reported == {finished} means
            // exactly one report, made in the very step that finished the path. A path that still
            // counts as finished after the first step gives 1.
            if (!finished && logic->getPath()->isFinished()) finished = i;
        }
        return {reported, finished};
    }
    // Makes the next path requests wait until the root queue renews the budget.
    void exhaustBudget(Path* spender) {
        // The reset grants a full budget and the spender's search then uses it up on the new
        // clock, so the next gotoPos is postponed. The spender gets a new goal by this, so pass
        // the path of a unit that the test does not step.
        pathfinder::setSearchClock(&spendingClock);
        pathfinder::resetSearchBudget();
        spender->gotoPos({0.0f, 5.0f});
    }

    test::FakeScripts scripts;
    // Sole owner of the paths. They go with the fixture object, after TearDown, unless a test
    // resets one earlier.
    std::vector<std::unique_ptr<Path>> paths;
    // Script reference of the object made by the latest walker call; a test with several walkers
    // must copy it before the next call.
    int ref = 0;
};

TEST_F(UnitWalkTest, AUnitWalksItsPathAndSaysOnceWhereItArrived) {
    UnitUpdateLogic* unit = walker<UnitUpdateLogic>({0.0f, 0.0f}, true);
    ASSERT_TRUE(unit->getPath()->gotoPos({3.0f, 0.0f}));
    // 45 steps are 1.5 seconds and so 1.5 cells. No call is expected on the way: the goal lies
    // along x, which is heading 0, the one the unit starts with.
    EXPECT_EQ(steps(unit, 45), Lines{});
    EXPECT_NEAR(unit->getCenterPosition().x, 1.5f, 0.05f); // a cell a second
    EXPECT_EQ(unit->getCenterPosition(), unit->getPath()->getPosition());
    // The three cells need about 90 steps in all; 45 are done, so 60 more leave room to spare and
    // would also show a second report.
    auto [reported, finished] = arrival(unit, 60);
    EXPECT_GT(finished, 0);
    EXPECT_EQ(reported, std::vector<int>{finished});
    EXPECT_EQ(unit->getCenterPosition(), math::Vec2(3.0f, 0.0f));

    // A new goal downwards: the new heading is reported once, in the first step.
    ASSERT_TRUE(unit->getPath()->gotoPos({3.0f, 2.0f}));
    const Lines calls = steps(unit, 70);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "1 onRotationIndexChanged(90)");
    EXPECT_NE(calls[1].find(" onDestinationReached()"), std::string::npos);
    EXPECT_EQ(unit->getCenterPosition(), math::Vec2(3.0f, 2.0f));
}

// The arrival's script destroys the unit's path: the rest of that step and the steps after it
// read no path, never the freed one.
TEST_F(UnitWalkTest, APathTheArrivalDestroysIsGoneForTheRestOfTheStep) {
    // Created after the fixture's own scripts, this object receives the calls in their place,
    // which is why the test reads destroying.take() at its end.
    class DestroyingScripts : public test::FakeScripts {
    public:
        bool callMethod(luaKiv::LuaRef object, const char* method, const battle::ScriptArg* args,
                        int count) override {
            // The call is recorded first; then the path is freed while the unit's update is still
            // running further up the stack.
            const bool answer = FakeScripts::callMethod(object, method, args, count);
            if (std::string(method) == "onDestinationReached" && path) path->reset();
            return answer;
        }
        // Points at the owning unique_ptr and not at the Path, so the reset also leaves the owner
        // null, which ends the loop below.
        std::unique_ptr<Path>* path = nullptr;
    } destroying;
    UnitUpdateLogic* unit = walker<UnitUpdateLogic>({0.0f, 0.0f}, true);
    // Valid only while paths does not grow: another walker call could move the unique_ptr to new
    // storage.
    destroying.path = &paths.back();
    ASSERT_TRUE(unit->getPath()->gotoPos({0.0f, 2.0f}));
    int steps = 0;
    // Two cells take about 60 steps; the limit of 90 ends the loop for a unit that does not
    // arrive.
    while (paths.back() && steps < 90) {
        unit->update(kStep);
        ++steps;
    }
    ASSERT_FALSE(paths.back()) << "the unit never arrived";
    // The logic was given a plain pointer, yet it reads null once the path is gone.
    EXPECT_EQ(unit->getPath(), nullptr);
    EXPECT_EQ(unit->getRotationIndex(), 0);
    const math::Vec2 there = unit->getCenterPosition();
    unit->update(kStep);
    EXPECT_EQ(unit->getCenterPosition(), there);
    // The same step's sprite pass already saw no path: heading 0.
    const std::string self = std::to_string(ref);
    EXPECT_EQ(destroying.take(),
              (Lines{self + ":onRotationIndexChanged(90)", self + ":onDestinationReached()",
                     self + ":onRotationIndexChanged(0)"}));
}

TEST_F(UnitWalkTest, OnlyAnActingUnitWalks) {
    struct Case {
        int state;
        float x; // after one second
    };
    // A unit in stateDurability walks like a living one; the other three states hold it in place
    // although its path has a goal.
    const Case cases[] = {
        {UnitTarget::stateAlive, 1.0f},      {UnitTarget::stateDead, 0.0f},   {UnitTarget::stateRising, 0.0f},
        {UnitTarget::stateDurability, 1.0f}, {UnitTarget::statePaused, 0.0f},
    };
    for (const Case& c : cases) {
        // Each case puts a new unit on the same cell, and the units of earlier cases are not
        // stepped again. The goal is five cells away, so one second cannot reach it.
        UnitUpdateLogic* unit = walker<UnitUpdateLogic>({0.0f, 1.0f}, true);
        ASSERT_TRUE(unit->getPath()->gotoPos({5.0f, 1.0f}));
        unit->setState(c.state);
        steps(unit, 30);
        EXPECT_NEAR(unit->getCenterPosition().x, c.x, 1e-4f) << c.state;
    }
}

TEST_F(UnitWalkTest, APostponedSearchIsRepeatedUntilItIsAnswered) {
    UnitUpdateLogic* unit = walker<UnitUpdateLogic>({0.0f, 0.0f}, true);
    UnitUpdateLogic* other = walker<UnitUpdateLogic>({0.0f, 3.0f}, true);
    exhaustBudget(other->getPath());
    unit->getPath()->gotoPos({2.0f, 0.0f});
    ASSERT_FALSE(unit->getPath()->isNotPostponed());
    // Time spent in steps does not renew the budget, so the repeated requests are refused as well
    // and the unit stays silent in its place.
    EXPECT_EQ(steps(unit, 3), Lines{});
    EXPECT_EQ(unit->getCenterPosition(), math::Vec2(0.0f, 0.0f));
    vary::update(0.1f); // the root queue renews the budget
    const auto [reported, finished] = arrival(unit, 90);
    EXPECT_TRUE(unit->getPath()->isNotPostponed());
    // More than 1 shows that the unit walked after the answer, and did not count the postponed
    // path as finished at once.
    EXPECT_GT(finished, 1);
    EXPECT_EQ(reported, std::vector<int>{finished});
    EXPECT_EQ(unit->getCenterPosition(), math::Vec2(2.0f, 0.0f));

    // A request that finds no way is reported once answered.
    pathfinder::setWalkable(5, 0, false);
    // Together these calls close the cells with x from 4 to 6 and y from 0 to 1: the goal (5, 0)
    // and its neighbours, so no way from (2, 0) leads there.
    pathfinder::setWalkable(5, 1, false);
    pathfinder::setWalkable(4, 0, false);
    pathfinder::setWalkable(4, 1, false);
    pathfinder::setWalkable(6, 0, false);
    pathfinder::setWalkable(6, 1, false);
    // The budget is spent before the request, so the refusal comes from the unit's own retry in
    // step 1. The second step shows that it is not reported again.
    exhaustBudget(other->getPath());
    unit->getPath()->gotoPos({5.0f, 0.0f});
    vary::update(0.1f);
    EXPECT_EQ(steps(unit, 2), Lines{"1 onDestinationFailed()"});
}

TEST_F(UnitWalkTest, ADroneOnlyWalks) {
    DronUpdateLogic* drone = walker<DronUpdateLogic>({0.0f, 0.0f});
    EXPECT_EQ(drone->getUID(), 0);
    drone->setIsEnemy(true);
    drone->setupShield(5);
    drone->addBuff(BuffType::kineticArmor, 10, 1);
    // Drops whatever the setup above caused, so the count below holds the calls of the walk alone.
    scripts.take();
    ASSERT_TRUE(drone->getPath()->gotoPos({2.0f, 0.0f}));
    // No shield switched on, no buff running out, no healer's notice: only the arrival, once.
    const Lines calls = steps(drone, 90);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(" onDestinationReached()"), std::string::npos);
    EXPECT_TRUE(drone->hasBuff(BuffType::kineticArmor));
    EXPECT_EQ(drone->getCenterPosition(), math::Vec2(2.0f, 0.0f));

    // Paused, it stays; alive again, it goes on.
    ASSERT_TRUE(drone->getPath()->gotoPos({2.0f, 3.0f}));
    // The goal is set before the pause and needs no second gotoPos: the path is kept. After 30
    // paused and 30 living steps y is 1, so the paused second is not made up for.
    drone->setState(UnitTarget::statePaused);
    EXPECT_EQ(steps(drone, 30), Lines{});
    EXPECT_EQ(drone->getCenterPosition(), math::Vec2(2.0f, 0.0f));
    drone->setState(UnitTarget::stateAlive);
    steps(drone, 30);
    EXPECT_NEAR(drone->getCenterPosition().y, 1.0f, 1e-4f);
}

TEST_F(UnitWalkTest, ADroneRetriesAPostponedSearchOncePerStepWithoutMoving) {
    DronUpdateLogic* drone = walker<DronUpdateLogic>({0.0f, 0.0f});
    UnitUpdateLogic* other = walker<UnitUpdateLogic>({0.0f, 3.0f}, true);
    exhaustBudget(other->getPath());
    drone->getPath()->gotoPos({2.0f, 0.0f});
    // Read after the spender's search and the first refused request, so it would change only if
    // one of the three retries expanded a node.
    const uint64_t before = pathfinder::getExpandedNodeCount();
    EXPECT_EQ(steps(drone, 3), Lines{});
    EXPECT_EQ(drone->getCenterPosition(), math::Vec2(0.0f, 0.0f));
    EXPECT_EQ(pathfinder::getExpandedNodeCount(), before); // refused before any search
    vary::update(0.1f);
    const auto [reported, finished] = arrival(drone, 90);
    EXPECT_TRUE(drone->getPath()->isNotPostponed());
    EXPECT_GT(finished, 1);
    EXPECT_EQ(reported, std::vector<int>{finished});
}

// What the map's start installs for the battle's units.
TEST_F(UnitWalkTest, TheMapsStartLetsTheCameraFollowTheArmyAndEffectsReadUnitHealth) {
    EXPECT_EQ(cameraorl::getArmyCentreSource(), &UnitUpdateLogic::getArmyCentre);
    math::Vec2 centre;
    // Without any unit there is no centre, and the function says so by its result.
    EXPECT_FALSE(UnitUpdateLogic::getArmyCentre(&centre));
    UnitUpdateLogic* a = walker<UnitUpdateLogic>({2.0f, 2.0f}, true);
    UnitUpdateLogic* b = walker<UnitUpdateLogic>({6.0f, 4.0f}, true);
    UnitUpdateLogic* dead = walker<UnitUpdateLogic>({10.0f, 0.0f}, true);
    UnitUpdateLogic* defender = walker<UnitUpdateLogic>({0.0f, 0.0f}, true);
    DronUpdateLogic* drone = walker<DronUpdateLogic>({11.0f, 5.0f});
    // The drone is cast so that the list has one element type. The defender is left out and stays
    // on the other side.
    for (UnitUpdateLogic* unit : {a, b, dead, static_cast<UnitUpdateLogic*>(drone)})
        unit->setIsEnemy(true);
    dead->setState(UnitTarget::stateDead);
    // Units are numbered from 10000 in the order they are made: a, b, dead, then the defender.
    EXPECT_EQ(defender->getUID(), 10003);
    ASSERT_TRUE(UnitUpdateLogic::getArmyCentre(&centre));
    // The mean of a and b: (2 + 6) / 2 = 4 and (2 + 4) / 2 = 3. The dead unit, the defender and
    // the drone do not count, the drone not even as a living enemy.
    EXPECT_EQ(centre, math::Vec2(4.0f, 3.0f));

    const effects::MapObjectCalls* calls = effects::getMapObjectCalls();
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(calls->getLogicHealth, nullptr);
    scripts.numbers["getHealth"] = 35.5;
    double hp = 0.0;
    GameLuaObject* building = object("building", false);
    // False for an object without a logic and, below, for one with a building logic; only the
    // unit's logic passes on the health its script answers.
    EXPECT_FALSE(calls->getLogicHealth(building, &hp));
    building->createUpdateLogic<BuildingUpdateLogic>(building->getGamePosition());
    EXPECT_FALSE(calls->getLogicHealth(building, &hp));
    GameLuaObject* owner = object("unit", true);
    owner->createUpdateLogic<UnitUpdateLogic>(owner->getGamePosition(), nullptr, true);
    EXPECT_TRUE(calls->getLogicHealth(owner, &hp));
    EXPECT_EQ(hp, 35.5);

    map::shutdown();
    EXPECT_EQ(cameraorl::getArmyCentreSource(), nullptr);
    // Starts the map again, so the test leaves it running as it found it.
    map::init();
}

TEST_F(UnitWalkTest, ScriptsDriveUnitsAndDronesThroughTheirClasses) {
    UnitUpdateLogic* unit = walker<UnitUpdateLogic>({2.0f, 2.0f}, true);
    const int unitRef = ref;
    DronUpdateLogic* drone = walker<DronUpdateLogic>({5.0f, 5.0f});
    luaKiv::toLua(L(), unit);
    lua_setglobal(L(), "unit");
    luaKiv::toLua(L(), drone);
    lua_setglobal(L(), "drone");
    scripts.answers["receiveDamage"] = true;
    // The script passes plain numbers: state 1 is stateDead, state 4 is statePaused and target
    // type 1 is ttAir, as the checks below show. Once flying, the unit can no longer be attacked
    // by 0 but can by 1. The result of receiveDamage is the answer set above.
    ASSERT_TRUE(run(R"(
        assert(unit:getUID() == 10000)
        unit:setIsEnemy(true)
        assert(unit:isEnemy())
        unit:setTargetType(2)
        assert(unit:getTargetType() == 2)
        assert(unit:canBeAttackedBy(0))
        unit:setIsFlying(true)
        assert(unit:isFlying() and not unit:canBeAttackedBy(0) and unit:canBeAttackedBy(1))
        local p = unit:getFreePosNearInRange(3, 1, 0)
        assert(p.x == 2 and p.y == 2)
        assert(unit:receiveDamage(5, {}) == true)
        assert(unit:findClosestTarget(5) == nil)
        assert(unit:mayBeNeedAnotherPosNearTarget(nil) == false)
        unit:setState(1)
        drone:setIsEnemy(true)
        drone:setState(4)
        drone:setTargetType(1)
    )"));
    const Lines calls = scripts.take();
    // The table argument is recorded as # and more text, so only the start of the call is
    // compared.
    const std::string hit = std::to_string(unitRef) + ":receiveDamage(5,#";
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(hit, 0) == 0; }),
        1);
    EXPECT_EQ(unit->getState(), UnitTarget::stateDead);
    EXPECT_TRUE(drone->isEnemy());
    EXPECT_EQ(drone->getState(), UnitTarget::statePaused);
    EXPECT_EQ(drone->getTargetType(), UnitTarget::ttAir);
}

} // namespace unit_walk_test
