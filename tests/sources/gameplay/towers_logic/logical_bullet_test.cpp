/*
 * Fires bullets from a Gatling tower at a unit or a building and checks what each impact leaves
 * behind: the damage taken, the script calls and the critical-hit lines of the log. Bullets enter
 * the tower's list through spawnBullet or addBullet and advance only when updateBullets is called,
 * so a test can change the target or the battle between two steps. An instant hit goes through the
 * tower's target and has no flight. Reading the script calls or the log empties them, so what
 * setup recorded has to be drained before the moment being measured.
 */
#include "sources/gameplay/towers_logic/logical_bullet.h"

#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "tests/sources/gameplay/towers_logic/tower_fixture.h"

namespace logical_bullet_test {

using test::kStep;
using test::Lines;
using towers_logic::GatlingUpdateLogic;
using towers_logic::LogicalBullet;
using towers_logic::TowerLogicBase;

class BulletTest : public test::TowerFixture {};

TEST_F(BulletTest, ABulletHitsInTheStepItsFlightTimeRunsOut) {
    struct Case {
        float flight;
        int steps;
    };
    // At thirty steps a second the flight is rounded up to whole steps: 0.11 s is 3.3 steps and
    // lands in the fourth. A flight of zero still needs one update to land.
    const Case cases[] = {{0.1f, 3}, {0.11f, 4}, {0.0f, 1}, {1.0f, 30}};
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    for (const Case& c : cases) {
        test::FakeUnit* unit = addUnit(10001, {23.0f, 20.0f}, 2);
        tower->spawnBullet(c.flight, 12.0f, unit);
        int steps = 0;
        // The limit of 100 ends the loop if a bullet fails to finish. The check inside makes sure
        // that no damage is dealt before the last step.
        while (tower->getBulletsCount() > 0 && steps < 100) {
            EXPECT_TRUE(unit->damages.empty()) << c.flight;
            tower->updateBullets(kStep);
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.flight;
        EXPECT_EQ(unit->damages, std::vector<float>{12.0f}) << c.flight;
        EXPECT_EQ(unit->attackers, std::vector<int>{100}) << c.flight;
        EXPECT_EQ(scripts.take(), (Lines{"onAnalyticsReceiveDamage(12,17)"})) << c.flight;
        // The next case adds the same UID again and needs a unit with no damage recorded.
        removeUnit(unit);
    }
}

// Each tower reserves the most bullets it can have in flight when it is made: however much the
// battle's towers fire, the pool does not grow.
TEST_F(BulletTest, TowersReserveTheirBulletsWhenTheyAreMade) {
    std::vector<std::unique_ptr<GatlingUpdateLogic>> towers;
    for (int i = 0; i < 4; ++i)
        towers.push_back(makeTower<GatlingUpdateLogic>(100 + i, 16, {10.0f + 6.0f * float(i), 20.0f}));
    // Read once the four towers exist and before any shot. The pool is shared by the whole class,
    // so the number is checked as a minimum and then as a value that must not change.
    const int blocks = LogicalBullet::getPoolBlocks();
    EXPECT_GE(blocks, 4 * TowerLogicBase::kMaxBullets);
    test::FakeUnit* unit = addUnit(10001, {23.0f, 24.0f}, 2);
    // With a flight of 5 seconds and no update in between, all the bullets are in the air at the
    // same time, the fullest the lists can get.
    for (auto& tower : towers)
        for (int i = 0; i < TowerLogicBase::kMaxBullets; ++i)
            tower->spawnBullet(5.0f, 1.0f, unit);
    for (auto& tower : towers)
        EXPECT_EQ(tower->getBulletsCount(), TowerLogicBase::kMaxBullets);
    EXPECT_EQ(LogicalBullet::getPoolBlocks(), blocks);
}

TEST_F(BulletTest, ImpactsFollowTheTargetAndTheCriticalRoll) {
    struct Case {
        const char* name;
        bool unitTarget;
        int status;
        bool dies;    // the target dies or is destroyed in flight
        bool deleted; // a script deletes the target in flight
        bool crit;    // the destruction artifact rolls true
        Lines calls;
        Lines log;
        std::vector<float> unitDamage;
    };
    // The critical coefficient of 50 turns 10 into 15 in these rows. For a unit the analytics are
    // told 10 while it takes 15; for a building they are told 15. Once the battle is finishing, a
    // bullet does nothing to a unit but still hits a building.
    const Case cases[] = {
        {"unit",
         true,
         battle::sBattle,
         false,
         false,
         false,
         {"onAnalyticsReceiveDamage(10,17)"},
         {},
         {10.0f}},
        {"unit, critical: the analytics get the base damage",
         true,
         battle::sBattle,
         false,
         false,
         true,
         {"onAnalyticsReceiveDamage(10,17)", "10001:onCritDamage()"},
         {"crit 100 10001"},
         {15.0f}},
        {"unit outside the battle", true, battle::sFinishing, false, false, true, {}, {}, {}},
        {"unit dead in flight", true, battle::sBattle, true, false, true, {}, {}, {}},
        {"unit deleted in flight", true, battle::sBattle, false, true, true, {}, {}, {}},
        {"building",
         false,
         battle::sBattle,
         false,
         false,
         false,
         {"onAnalyticsReceiveDamage(10,17)", "200:receiveDamage(10)"},
         {},
         {}},
        {"building, critical: the analytics get the dealt damage",
         false,
         battle::sBattle,
         false,
         false,
         true,
         {"onAnalyticsReceiveDamage(15,17)", "200:receiveDamage(15)", "200:onCritDamage()"},
         {"crit 100 200"},
         {}},
        {"building outside the battle still hit",
         false,
         battle::sFinishing,
         false,
         false,
         false,
         {"onAnalyticsReceiveDamage(10,17)", "200:receiveDamage(10)"},
         {},
         {}},
        {"building destroyed in flight", false, battle::sBattle, true, false, true, {}, {}, {}},
        {"building deleted in flight", false, battle::sBattle, false, true, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // One model serves all the cases, so the artifact and its scripted roll are set up afresh
        // for each of them.
        model.artifacts.clear();
        model.artifactOrder.clear();
        model.addArtifact(700, battle::kArtTowersDestruction, 16).values = {{"critCoef", 50}};
        model.artifacts[700].rolls = {c.crit};
        auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
        auto building = makeBuilding(200, 5, {24.0f, 20.0f});
        test::FakeUnit* unit = addUnit(10001, {23.0f, 20.0f});
        if (c.unitTarget)
            tower->spawnBullet(0.05f, 10.0f, unit);
        else
            tower->spawnBullet(0.05f, 10.0f, building.get());
        // A flight of 0.05 s lies between one step (0.033) and two (0.067). This update leaves the
        // bullet in the air, and the one further down lands it, after the target or the status has
        // changed.
        tower->updateBullets(kStep);
        model.status = c.status;
        // Both possible targets are put out of action, so the flag works for unit and building
        // rows alike.
        if (c.dies) {
            unit->state = UnitTarget::stateDead;
            model.buildings[200].health = 0.0f;
        }
        std::vector<float> damages;
        if (c.deleted) {
            removeUnit(unit);
            building.reset();
        }
        // Drops the calls recorded so far, so that those compared below come from the impact
        // alone.
        scripts.take();
        tower->updateBullets(kStep);
        // In the deleted cases the unit is already gone and its pointer must not be read; damages
        // then stays empty, as those rows expect. The removal at the end of the loop is skipped
        // for the same reason.
        if (!c.deleted) damages = unit->damages;
        EXPECT_EQ(tower->getBulletsCount(), 0) << c.name;
        EXPECT_EQ(scripts.take(), c.calls) << c.name;
        // The next case spawns its bullet before it sets a status of its own, so the battle must
        // be running again by then.
        model.status = battle::sBattle;
        EXPECT_EQ(model.takeLog(), c.log) << c.name;
        EXPECT_EQ(damages, c.unitDamage) << c.name;
        if (!c.deleted) removeUnit(unit);
    }
}

// A bullet that finishes on a chosen step.
class CountedBullet : public LogicalBullet {
public:
    CountedBullet(UnitTarget* unit, TowerLogicBase* tower, int life, std::vector<int>* steps, int id)
        : LogicalBullet(1.0f, 0.0f, unit, tower), mLife(life), mSteps(steps), mId(id) {}
    bool update(float) override {
        mSteps->push_back(mId);
        // False ends the bullet. A life of 1 ends in the first update, a life of 5 in the fifth;
        // the time passed in plays no part.
        return --mLife > 0;
    }

private:
    int mLife;
    std::vector<int>* mSteps;
    int mId;
};

TEST_F(BulletTest, TheSurvivorMovedIntoAFreedIndexWaitsOneStepAndAFullListDropsTheBullet) {
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    test::FakeUnit* unit = addUnit(10001, {23.0f, 20.0f});
    std::vector<int> steps;
    tower->addBullet(new CountedBullet(unit, tower.get(), 1, &steps, 1));
    tower->addBullet(new CountedBullet(unit, tower.get(), 1, &steps, 2));
    tower->addBullet(new CountedBullet(unit, tower.get(), 5, &steps, 3));
    tower->updateBullets(kStep);
    // The list starts as 1, 2, 3. Bullet 1 ends and the last one, 3, moves into its index; the
    // loop goes on to index 1, where 2 ends too. Bullet 3 is left at index 0, already passed, and
    // gets its first update in the next step.
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(tower->getBulletsCount(), 1);
    // Empties the list so that the loop below fills it to exactly kMaxBullets.
    tower->deleteBullets();
    for (int i = 0; i < TowerLogicBase::kMaxBullets; ++i)
        tower->spawnBullet(1.0f, 1.0f, unit);
    test::AssertCapture capture;
    tower->spawnBullet(1.0f, 1.0f, unit);
    EXPECT_TRUE(capture.has("mBullets.canAdd()"));
    EXPECT_EQ(tower->getBulletsCount(), TowerLogicBase::kMaxBullets);
}

TEST_F(BulletTest, TheInstantHitRollsItsCriticalAndRecordsItForUnitsOnly) {
    model.addArtifact(700, battle::kArtTowersDestruction, 16).values = {{"critCoef", 50}};
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    auto building = makeBuilding(200, 5, {24.0f, 20.0f});
    test::FakeUnit* unit = addUnit(10001, {23.0f, 20.0f});
    scripts.take();
    tower->getTarget().setUnit(unit);
    tower->getTarget().hit(10.0f, tower.get());
    EXPECT_EQ(unit->damages, std::vector<float>{15.0f});
    EXPECT_EQ(scripts.take(), (Lines{"onAnalyticsReceiveDamage(10,17)", "10001:onCritDamage()"}));
    EXPECT_EQ(model.takeLog(), (Lines{"crit 100 10001"}));
    tower->getTarget().setBuilding(building.get());
    tower->getTarget().hit(10.0f, tower.get());
    // Unlike a bullet's impact on a building, the instant hit tells the analytics the base damage
    // of 10, and onCritDamage goes to the tower, 100, instead of the building, 200.
    EXPECT_EQ(scripts.take(),
              (Lines{"onAnalyticsReceiveDamage(10,17)", "200:receiveDamage(15)", "100:onCritDamage()"}));
    EXPECT_TRUE(model.takeLog().empty());
}

TEST_F(BulletTest, ANegativeCriticalPercentageNeverLowersTheDamage) {
    model.addArtifact(700, battle::kArtTowersDestruction, 16).values = {{"critCoef", -300}};
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    float dealt = 0.0f;
    // Applied as it stands, -300 percent would turn 10 into -20. The roll still counts as
    // critical, but the damage stays at 10.
    EXPECT_TRUE(tower->rollCritical(10.0f, &dealt));
    EXPECT_FLOAT_EQ(dealt, 10.0f);
}

} // namespace logical_bullet_test
