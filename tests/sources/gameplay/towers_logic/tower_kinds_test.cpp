/*
 * Runs each kind of tower logic step by step on the fake battle and checks when it shoots, whom it
 * hits and which script calls it makes. Most tests build a tower with makeTower, add units, then
 * step it through timeline or shotSteps; some call shoot and updateBullets directly to test a
 * bullet without the reload. Results are read from the model's log, the recorded script calls and
 * the damage noted by the fake units. Several tests let a script end a unit, building or tower in
 * the middle of a hit, where the logic must not use an object that is gone. Times are counted in
 * steps of 1/30 s, so a delay ends in the first step that passes it.
 */
#include "sources/gameplay/towers_logic/tower_kinds.h"

#include "sources/gameplay/towers_logic/multi_rocket.h"
#include "sources/gameplay/towers_logic/tesla.h"
#include "tests/sources/gameplay/towers_logic/tower_fixture.h"

#include <algorithm>
#include <functional>

namespace tower_kinds_test {

using test::kStep;
using test::Lines;
using namespace towers_logic;

class TowerKindsTest : public test::TowerFixture {
protected:
    // Steps one logic n times and keeps each step's log lines and script calls, by step number.
    template <class T> Lines timeline(T* logic, int steps) {
        // Log and script calls are drained separately, so within a step the log lines come first
        // whatever the real order was. Anything left undrained before the call would be counted
        // into step 1, which is why tests empty the scripts beforehand.
        Lines out;
        for (int i = 1; i <= steps; ++i) {
            // The model's step number moves before the update, as in the fixture's own stepping
            // helpers.
            ++model.step;
            logic->update(kStep);
            for (const std::string& line : model.takeLog())
                out.push_back(std::to_string(i) + " log " + line);
            for (const std::string& call : scripts.take())
                out.push_back(std::to_string(i) + " " + call);
        }
        return out;
    }
};

TEST_F(TowerKindsTest, TheGatlingHitsAtOnce) {
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    tower->setAttackCycleTime(0.5f);
    test::FakeUnit* unit = addUnit(10001, {24.0f, 20.0f});
    scripts.take();
    // Damage per shot is DPS times cycle: 30 * 0.5 = 15. The second analytics argument is the
    // tower's type plus one, here 16 + 1. Step 2 adds no lines, since the target is unchanged and
    // the 0.5 s reload is still running.
    EXPECT_EQ(timeline(tower.get(), 2),
              (Lines{"1 log target 100 10001 unit", "1 log shot 100", "1 100:startHitAnimation(#10001)",
                     "1 onAnalyticsReceiveDamage(15,17)"}));
    EXPECT_EQ(unit->damages, std::vector<float>{15.0f});
}

TEST_F(TowerKindsTest, TheRocketLauncherBulletFliesDistanceOverSpeed) {
    auto tower = makeTower<RocketLauncherUpdateLogic>(100, 17, {20.0f, 20.0f});
    tower->setAttackCycleTime(5.0f);
    ASSERT_TRUE(tower->setBulletSpeed(3.7f));
    test::FakeUnit* unit = addUnit(10001, {24.0f, 20.0f}, 3);
    scripts.take();
    const Lines first = timeline(tower.get(), 1);
    // The flight time is 4 / 3.7 = 1.08108 s. That lies between 32 steps (1.0667 s) and 33 steps
    // (1.1 s), so the hit lands in the 33rd step after the shot and not before.
    EXPECT_EQ(first, (Lines{"1 log target 100 10001 unit", "1 log shot 100",
                            "1 100:spawnBulletEffects(1.08108,#10001,0)"}));
    timeline(tower.get(), 32);
    EXPECT_TRUE(unit->damages.empty());
    EXPECT_EQ(timeline(tower.get(), 1), (Lines{"1 onAnalyticsReceiveDamage(150,18)"}));
    EXPECT_EQ(unit->damages, std::vector<float>{150.0f});
}

TEST_F(TowerKindsTest, ThePlasmaTowerAppearsBeforeItAttacksAndItsCountdownWaits) {
    struct Case {
        const char* name;
        float delay;
        bool inRange;
        int destroyed;
        int firstShot; // 0: none within 30 steps
    };
    // The delay of 0.51 s is 15.3 steps, so a target found in step 1 is first shot at in step 17.
    // The destruction limit is strict: 51 percent starts the appearance, 50 does not. A unit at x
    // = 40 is 20 away, beyond the range of 10, so that tower appears but has nothing to shoot.
    const Case cases[] = {
        {"no delay attacks at once", 0.0f, true, 0, 1},
        {"a target starts the appearance", 0.51f, true, 0, 17},
        {"more than half destroyed starts it", 0.51f, false, 51, 0},
        {"hidden without a reason", 0.51f, false, 50, 0},
    };
    for (const Case& c : cases) {
        auto tower = makeTower<PlasmaUpdateLogic>(100, 21, {20.0f, 20.0f});
        tower->setAppearDelay(c.delay);
        model.destroyedPercent = c.destroyed;
        test::FakeUnit* unit = addUnit(10001, {c.inRange ? 24.0f : 40.0f, 20.0f});
        const std::vector<int> shots = test::shotSteps(model, tower.get(), 30);
        EXPECT_EQ(shots.empty() ? 0 : shots.front(), c.firstShot) << c.name;
        EXPECT_EQ(tower->hasAppeared(), c.delay == 0.0f || c.inRange || c.destroyed > 50) << c.name;
        if (c.delay > 0.0f && (c.inRange || c.destroyed > 50)) {
            // shotSteps drains the model's log but not the script calls, so this holds the calls
            // of all 30 steps, and the animation must have been asked for once among them.
            Lines calls = scripts.take();
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "100:startAppearAnimation(nil,nil)"), 1)
                << c.name;
        }
        // The unit must go before the next case, or the next tower would find it in range.
        removeUnit(unit);
        scripts.take();
    }
}

TEST_F(TowerKindsTest, TheAntiAirArmsOneShotPerCycleThatLeavesLaterAndSplashes) {
    auto tower = makeTower<AntiAirUpdateLogic>(100, 19, {20.0f, 20.0f});
    tower->setAttackCycleTime(2.0f);
    tower->setBulletSpeed(100.0f);
    tower->setSplashRange(1.5f);
    test::FakeUnit* target = addUnit(10001, {24.0f, 20.0f}, 5, true);
    test::FakeUnit* near = addUnit(10002, {25.0f, 20.0f}, 4, true);
    test::FakeUnit* far = addUnit(10003, {27.0f, 20.0f}, 5, true);
    model.favoriteUnit = 4;
    model.favoriteCoef = 2.0f;
    // makeTower already set this uid, but before the favourite unit was configured. The repeat
    // comes after it, and the doubled damage expected below depends on the tower knowing the
    // factor.
    tower->setGameAPIBaseObjectUniqueID(100);
    // A cycle of 2 s is 60 steps, so 20 steps hold one shot. At speed 100 the bullet needs 0.04 s
    // for a distance of 4, so it lands well before the last step.
    const std::vector<int> shots = test::shotSteps(model, tower.get(), 20);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0], 11); // armed in step 1; 0.3 s is nine steps and a float remainder
    EXPECT_EQ(tower->getShotsFired(), 1);
    EXPECT_EQ(tower->getTargetsHit(), 2);
    // 30 * 2.0 = 60 for the target of type 5; the neighbour of type 4 is the favourite and takes
    // twice that. The neighbour is 1 away from the target and inside the splash of 1.5, the last
    // unit is 3 away and outside.
    EXPECT_EQ(target->damages, std::vector<float>{60.0f});
    EXPECT_EQ(near->damages, std::vector<float>{120.0f}); // its own type's damage
    EXPECT_TRUE(far->damages.empty());
}

TEST_F(TowerKindsTest, TheAntiAirFiresAtMostOncePerStepAndWaitsArmedForAValidTarget) {
    auto tower = makeTower<AntiAirUpdateLogic>(100, 19, {20.0f, 20.0f});
    // Cycles shorter than the step, and than the launch delay: one shot every launch delay.
    tower->setAttackCycleTime(0.001f);
    test::FakeUnit* unit = addUnit(10001, {24.0f, 20.0f}, 5, true);
    std::vector<int> shots = test::shotSteps(model, tower.get(), 32);
    // The launch delay is longer than nine steps by a float remainder, so shots are ten steps
    // apart even though the reload owes many more.
    EXPECT_EQ(shots, (std::vector<int>{11, 21, 31}));
    // The target dies with a shot armed: it stays armed until another target comes.
    unit->state = UnitTarget::stateDead;
    shots = test::shotSteps(model, tower.get(), 15);
    EXPECT_TRUE(shots.empty());
    // While it waits, the delay is held just above 0. One step is far longer than 0.0001 s, so the
    // launch happens at the first check that sees a valid target.
    EXPECT_FLOAT_EQ(tower->getLaunchDelay(), 0.0001f);
    // The new target is found after the launch check of its first step.
    addUnit(10002, {23.0f, 20.0f}, 5, true);
    EXPECT_EQ(test::shotSteps(model, tower.get(), 2), std::vector<int>{2});
}

// A cycle the float step cannot add to the reload time: the cycles owed in one step stop at the
// shot cap, one shot is armed and the reload time starts again from 0.
TEST_F(TowerKindsTest, AnAntiAirCycleBelowTheFloatStepEndsItsStepAtTheShotCap) {
    auto tower = makeTower<AntiAirUpdateLogic>(100, 19, {20.0f, 20.0f});
    ASSERT_TRUE(tower->setAttackCycleTime(1.0e-9f));
    addUnit(10001, {24.0f, 20.0f}, 5, true);
    // Near one step (0.0333) neighbouring floats lie about 3.7e-9 apart, so adding 1e-9 rounds
    // back to the same value and the reload time would never recover by itself. Step 1 arms the
    // shot without launching it.
    EXPECT_EQ(test::shotSteps(model, tower.get(), 1), std::vector<int>{});
    // The full delay is still there after the step that armed the shot, so the countdown begins
    // with the next step; the launch then falls in the tenth step after it.
    EXPECT_FLOAT_EQ(tower->getLaunchDelay(), AntiAirUpdateLogic::kLaunchDelay);
    EXPECT_EQ(tower->getReloadTime(), 0.0f);
    EXPECT_EQ(test::shotSteps(model, tower.get(), 10), std::vector<int>{10});
}

TEST_F(TowerKindsTest, AnAntiAirOnARuinedTowerEndsAtOnce) {
    auto tower = makeTower<AntiAirUpdateLogic>(100, 19, {20.0f, 20.0f});
    // The flag is set after the tower is built, so it is update that has to notice it. It returns
    // false and does not even search for a target.
    model.buildings[100].ruined = true;
    addUnit(10001, {24.0f, 20.0f}, 5, true);
    EXPECT_FALSE(tower->update(kStep));
    EXPECT_TRUE(model.takeLog().empty());
}

TEST_F(TowerKindsTest, TheMultiRocketUnfoldsBeforeItFiresAndSplashesAtImpact) {
    auto tower = makeTower<MultiRocketUpdateLogic>(100, 18, {20.0f, 20.0f});
    tower->setAttackCycleTime(5.0f);
    tower->setTimeToTarget(0.05f);
    tower->setSplashRange(2.0f);
    test::FakeUnit* struck = addUnit(10001, {24.0f, 20.0f});
    test::FakeUnit* near = addUnit(10002, {25.0f, 21.0f});
    test::FakeUnit* far = addUnit(10003, {27.0f, 20.0f});
    scripts.take();
    // Step 1 finds the target. From step 2 on the tower asks the script to unfold, again in each
    // step, until the script answers with a new state; here the test gives that answer itself.
    EXPECT_EQ(timeline(tower.get(), 3),
              (Lines{"1 log target 100 10001 unit", "2 100:prepareForAttack()", "3 100:prepareForAttack()"}));
    tower->setPrepareForAttackState(MultiRocketUpdateLogic::kPreparing);
    // While the script is preparing, the tower neither repeats its request nor shoots.
    EXPECT_TRUE(timeline(tower.get(), 1).empty());
    tower->setPrepareForAttackState(MultiRocketUpdateLogic::kPrepared);
    // The countdown stopped just below 0: the first shot leaves at once.
    EXPECT_EQ(timeline(tower.get(), 1), (Lines{"1 log shot 100", "1 100:spawnBulletEffects(0.05,#10001,0)"}));
    // The flight of 0.05 s is 1.5 steps, so the hit comes in the second step. Damage is 30 * 5 =
    // 150 for both: the neighbour is about 1.41 from the struck unit, inside the splash of 2, and
    // the third unit is 3 away. One analytics call is made for each victim.
    EXPECT_EQ(timeline(tower.get(), 2),
              (Lines{"2 onAnalyticsReceiveDamage(150,19)", "2 onAnalyticsReceiveDamage(150,19)"}));
    EXPECT_EQ(struck->damages, std::vector<float>{150.0f});
    EXPECT_EQ(near->damages, std::vector<float>{150.0f});
    EXPECT_TRUE(far->damages.empty());
    EXPECT_EQ(tower->getTargetsHit(), 2);
    EXPECT_EQ(tower->getShotsFired(), 1);
    // Losing the target asks the script to fold, every step until it does.
    removeUnit(struck);
    removeUnit(near);
    removeUnit(far);
    EXPECT_EQ(timeline(tower.get(), 2),
              (Lines{"1 log target 100 -1 unit", "1 100:setupIdleState()", "2 100:setupIdleState()"}));
    test::AssertCapture capture;
    tower->setPrepareForAttackState(MultiRocketUpdateLogic::kFolded);
    // Reporting the folded state at this point raises exactly one assert.
    EXPECT_EQ(capture.count(), 1u);
}

TEST_F(TowerKindsTest, AMultiRocketThatCannotActStillHitsButDoesNotSplash) {
    auto tower = makeTower<MultiRocketUpdateLogic>(100, 18, {20.0f, 20.0f});
    tower->setTimeToTarget(0.05f);
    tower->setSplashRange(2.0f);
    test::FakeUnit* struck = addUnit(10001, {24.0f, 20.0f});
    test::FakeUnit* near = addUnit(10002, {25.0f, 20.0f});
    tower->getTarget().setUnit(struck);
    tower->shoot();
    tower->pause();
    // The bullets are stepped directly, so the flight does not depend on what update does for a
    // paused tower. Two steps cover the 0.05 s.
    tower->updateBullets(kStep);
    tower->updateBullets(kStep);
    EXPECT_EQ(struck->damages.size(), 1u);
    EXPECT_TRUE(near->damages.empty());
    // Neither the direct call to shoot nor the hit made while paused has counted a shot.
    EXPECT_EQ(tower->getShotsFired(), 0);
}

// A unit whose script may end a unit (itself or another) when it is hit; every hit is noted.
class ScriptedUnit : public test::FakeUnit {
public:
    // The hit list is borrowed from the test and must outlive the unit.
    ScriptedUnit(int uid, math::Vec2 center, std::vector<int>* hits) : FakeUnit(uid, center), mHits(hits) {}
    bool receiveDamage(float, luaKiv::LuaRef) override {
        // Noted before the script runs, since the unit's members may be gone afterwards.
        mHits->push_back(uid);
        // The script is copied to a local first: were the unit deleted from inside it, the member
        // function object would be destroyed while still running.
        if (const std::function<void()> script = onHit) script(); // may delete this unit
        return true;
    }
    std::function<void()> onHit;

private:
    std::vector<int>* mHits;
};

TEST_F(TowerKindsTest, AMultiRocketSplashHitsEveryVictimOnceWhateverTheirScriptsEnd) {
    // Units 1 (struck), 2, 3 and 4 stand in the splash; unit 2's script ends one unit.
    const struct {
        const char* name;
        int ended;
        std::vector<int> hits;
    } cases[] = {
        {"the victim ends itself", 2, {1, 2, 3, 4}},
        {"the victim ends the next victim", 3, {1, 2, 4}},
        {"the victim ends the struck unit", 1, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        auto tower = makeTower<MultiRocketUpdateLogic>(100, 18, {20.0f, 20.0f});
        tower->setTimeToTarget(0.05f);
        tower->setSplashRange(2.0f);
        std::vector<int> hits;
        const math::Vec2 centers[] = {{24, 20}, {25, 20}, {24, 21}, {23, 20}};
        std::vector<ScriptedUnit*> made;
        for (int i = 0; i < 4; ++i) {
            units.push_back(std::make_unique<ScriptedUnit>(i + 1, centers[i], &hits));
            made.push_back(static_cast<ScriptedUnit*>(units.back().get()));
        }
        test::FakeUnit* ended = made[size_t(c.ended - 1)];
        // The fixture's list owns the units, so the script ends one through removeUnit, which
        // takes it out of play and erases its entry. The other entries of a std::list stay where
        // they are.
        made[1]->onHit = [this, ended] { removeUnit(ended); };
        tower->getTarget().setUnit(made[0]);
        tower->shoot();
        tower->updateBullets(kStep);
        tower->updateBullets(kStep);
        // The order of the hits is not under test, so they are sorted; a unit hit twice would
        // still show as a duplicate.
        std::sort(hits.begin(), hits.end());
        EXPECT_EQ(hits, c.hits) << c.name;
        // The next case uses the uids 1 to 4 again, so the survivors must go first.
        units.clear();
    }
}

// A building whose script may end a building when it is hit; every hit is noted by uid.
class ScriptedBuilding : public BuildingUpdateLogic {
public:
    ScriptedBuilding(GamePosition* position, int uid, std::vector<int>* hits)
        : BuildingUpdateLogic(position), mUid(uid), mHits(hits) {}
    bool receiveDamage(float, luaKiv::LuaRef) override {
        // The uid is the class's own copy, and it is noted before the script may end the building.
        mHits->push_back(mUid);
        if (const std::function<void()> script = onHit) script(); // may delete this building
        return true;
    }
    std::function<void()> onHit;

private:
    int mUid;
    std::vector<int>* mHits;
};

TEST_F(TowerKindsTest, AMultiRocketSplashHitsEveryBuildingOnceWhateverTheirScriptsEnd) {
    // Buildings 1 (struck), 2, 3 and 4 stand in the splash; building 2's script ends one of them.
    const struct {
        // As with the units, a building ended before its turn is skipped (4 in the second case),
        // while the end of one already hit changes nothing for the others.
        const char* name;
        int ended;
        std::vector<int> hits;
    } cases[] = {
        {"the victim ends itself", 2, {1, 2, 3, 4}},
        {"the victim ends a later victim", 4, {1, 2, 3}},
        {"the victim ends the struck building", 1, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        auto tower = makeTower<MultiRocketUpdateLogic>(100, 18, {20.0f, 20.0f});
        tower->setTimeToTarget(0.05f);
        tower->setSplashRange(2.0f);
        std::vector<int> hits;
        const math::Vec2 centers[] = {{24, 20}, {25, 20}, {24, 21}, {23, 20}};
        std::vector<std::unique_ptr<ScriptedBuilding>> buildings;
        for (int i = 0; i < 4; ++i) {
            model.addBuilding(i + 1, 5);
            buildings.push_back(std::make_unique<ScriptedBuilding>(place(centers[i]), i + 1, &hits));
            buildings.back()->setBuildingUID(unsigned(i + 1));
        }
        // endLogic releases the pointer and leaves an empty slot in the vector, so the other
        // indexes keep their meaning. The captured references live until the end of the case,
        // longer than the steps that run the script.
        buildings[1]->onHit = [&buildings, &c] { endLogic(buildings[size_t(c.ended - 1)]); };
        tower->getTarget().setBuilding(buildings[0].get());
        tower->shoot();
        tower->updateBullets(kStep);
        tower->updateBullets(kStep);
        std::sort(hits.begin(), hits.end());
        EXPECT_EQ(hits, c.hits) << c.name;
    }
}

TEST_F(TowerKindsTest, TheTeslaChainsToEveryEnemyNearTheStruckUnitWithItsDamage) {
    auto tower = makeTower<TeslaUpdateLogic>(100, 20, {20.0f, 20.0f});
    tower->setAttackCycleTime(5.0f);
    ASSERT_TRUE(tower->setLightningsDelays(0.05f, 0.05f));
    tower->setAdditionalAttackRange(2.0f);
    model.favoriteUnit = 1;
    model.favoriteCoef = 2.0f;
    tower->setGameAPIBaseObjectUniqueID(100);
    test::FakeUnit* struck = addUnit(10001, {24.0f, 20.0f}, 1);
    test::FakeUnit* a = addUnit(10002, {25.0f, 20.0f}, 0);
    test::FakeUnit* b = addUnit(10003, {24.0f, 21.5f}, 0);
    test::FakeUnit* friendly = addUnit(10004, {24.5f, 20.0f}, 0);
    friendly->enemy = false;
    test::FakeUnit* far = addUnit(10005, {28.0f, 20.0f}, 0);
    scripts.take();
    // Step 1 only starts the lightning. With both delays at 0.05 s (1.5 steps each) it strikes in
    // step 3 and its children in step 5, which the four further steps below cover.
    EXPECT_EQ(timeline(tower.get(), 1),
              (Lines{"1 log target 100 10001 unit", "1 log shot 100", "1 100:startedAttack(nil)"}));
    struck->state = UnitTarget::stateDead; // the chain starts from the struck unit all the same
    timeline(tower.get(), 4);
    EXPECT_TRUE(struck->damages.empty());
    // 30 * 5 = 150, doubled for the struck unit's type 1. The chained units are of type 0 and take
    // the same 300, so the damage is not worked out anew for them. Their distances from the struck
    // unit are 1 and 1.5, within the additional range of 2.
    EXPECT_EQ(a->damages, std::vector<float>{300.0f}); // the struck unit's type had the bonus
    EXPECT_EQ(b->damages, std::vector<float>{300.0f});
    EXPECT_TRUE(friendly->damages.empty());
    EXPECT_TRUE(far->damages.empty());
}

// A unit whose script ends it when it is hit: its logic, and with it its script object's
// reference, are gone when the hit returns.
class SelfEndingUnit : public test::FakeUnit {
public:
    using FakeUnit::FakeUnit;
    bool receiveDamage(float damage, luaKiv::LuaRef attacker) override {
        // The base class notes the damage while the unit still exists.
        FakeUnit::receiveDamage(damage, attacker);
        // A copy, because the call may end the unit that holds the member. onHit must be set:
        // calling an empty std::function throws.
        const std::function<void()> end = onHit;
        end(); // nothing of this unit is touched afterwards
        return true;
    }
    std::function<void()> onHit;
};

// The lightning's effects are handed the units that are still there after the hit and the
// chain's delay; a unit that is gone is nil (#-1), never the reference it held. The lightning
// strikes in the 3rd step, its child in the 5th.
TEST_F(TowerKindsTest, ATeslaLightningsEffectsTakeOnlyTheUnitsStillThere) {
    struct Case {
        const char* name;
        bool endsInTheHit; // else it goes after the strike, before the child's
        const char* first;
        const char* child;
    };
    const Case cases[] = {
        {"the struck unit ends in the hit", true, "100:startFirstLightningFx(#-1)",
         "100:startSmallChildLightningFx(#-1,#10002)"},
        {"the struck unit goes during the chain's delay", false, "100:startFirstLightningFx(#10001)",
         "100:startSmallChildLightningFx(#-1,#10002)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        units.clear();
        auto tower = makeTower<TeslaUpdateLogic>(100, 20, {20.0f, 20.0f});
        tower->setAttackCycleTime(5.0f);
        ASSERT_TRUE(tower->setLightningsDelays(0.05f, 0.05f));
        tower->setAdditionalAttackRange(2.0f);
        units.push_back(std::make_unique<SelfEndingUnit>(10001, math::Vec2(24.0f, 20.0f)));
        auto* struck = static_cast<SelfEndingUnit*>(units.back().get());
        // The second case needs a function that does nothing, as receiveDamage calls it without
        // checking.
        struck->onHit = c.endsInTheHit ? std::function<void()>([this, struck] { removeUnit(struck); })
                                       : std::function<void()>([] {});
        test::FakeUnit* next = addUnit(10002, {25.0f, 20.0f});
        scripts.take();
        // Stepping stops right after the strike in step 3, so the second case can remove the
        // struck unit before the child strikes.
        Lines calls = timeline(tower.get(), 3);
        if (!c.endsInTheHit) removeUnit(struck);
        // The second timeline counts from 1 again. Adding 3 to the leading number makes its step 2
        // the overall step 5.
        for (std::string& call : timeline(tower.get(), 2))
            calls.push_back(std::to_string(std::stoi(call) + 3) + call.substr(call.find(' ')));
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("3 ") + c.first), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("5 ") + c.child), calls.end());
        // The chain reaches its victim once in both cases, even though the unit it started from is
        // gone.
        EXPECT_EQ(next->damages.size(), 1u);
    }
}

TEST_F(TowerKindsTest, ATeslaEndedByItsLightningsEffectStartsNoChain) {
    auto tower = makeTower<TeslaUpdateLogic>(100, 20, {20.0f, 20.0f});
    tower->setAttackCycleTime(5.0f);
    ASSERT_TRUE(tower->setLightningsDelays(0.05f, 0.05f));
    tower->setAdditionalAttackRange(2.0f);
    addUnit(10001, {24.0f, 20.0f});
    test::FakeUnit* next = addUnit(10002, {25.0f, 20.0f});
    TeslaUpdateLogic* tesla = tower.get();
    // The tower leaves play from inside its own effect call, after the hit and before the children
    // would be made.
    scripts.onCall = [tesla](const char* method) {
        if (std::string(method) == "startFirstLightningFx") tesla->leavePlay();
    };
    timeline(tower.get(), 5);
    // The callback holds a raw pointer to the tower, and the scripts belong to the fixture and
    // outlive it.
    scripts.onCall = nullptr;
    EXPECT_TRUE(next->damages.empty());
    EXPECT_EQ(tower->getBulletsCount(), 0);
}

TEST_F(TowerKindsTest, ATeslaLightningAtABuildingDoesNotChain) {
    auto tower = makeTower<TeslaUpdateLogic>(100, 20, {20.0f, 20.0f});
    tower->setLightningsDelays(0.05f, 0.05f);
    auto building = makeBuilding(200, 5, {24.0f, 20.0f});
    addUnit(10002, {25.0f, 20.0f});
    tower->getTarget().setBuilding(building.get());
    tower->shoot();
    scripts.take();
    tower->updateBullets(kStep);
    tower->updateBullets(kStep);
    // The order within one hit is analytics, then the building's damage, then the effect. A chain
    // would leave child lightnings behind, so the count of 0 below shows there was none.
    EXPECT_EQ(scripts.take(), (Lines{"onAnalyticsReceiveDamage(30,21)", "200:receiveDamage(30)",
                                     "100:startFirstLightningFx(#200)"}));
    EXPECT_EQ(tower->getBulletsCount(), 0);
}

TEST_F(TowerKindsTest, InAReplayTheAntiAirAndTheTeslaShootOnlyWhatTheLogSays) {
    auto antiAir = makeTower<AntiAirUpdateLogic>(100, 19, {20.0f, 20.0f});
    auto tesla = makeTower<TeslaUpdateLogic>(101, 20, {20.0f, 21.0f});
    auto gatling = makeTower<GatlingUpdateLogic>(102, 16, {21.0f, 20.0f});
    test::FakeUnit* unit = addUnit(10001, {24.0f, 20.0f}, 5, true);
    // Replay mode is static and shared by all towers; the fixture's TearDown switches it off
    // again.
    TowerLogicBase::setReplayMode(true);
    // The replay set the targets; the towers fire nothing by themselves.
    antiAir->getTarget().setUnit(unit);
    tesla->getTarget().setUnit(unit);
    gatling->getTarget().setUnit(unit);
    // 60 steps are 2 s, enough for these towers to have fired outside a replay.
    run(60, antiAir.get(), tesla.get(), gatling.get());
    EXPECT_TRUE(unit->damages.empty());
    EXPECT_EQ(antiAir->getBulletsCount() + tesla->getBulletsCount(), 0);
    EXPECT_EQ(antiAir->getShotsFired(), 0);
    // The replayed shots.
    antiAir->shootAtTarget();
    tesla->shootAtTarget();
    EXPECT_EQ(antiAir->getBulletsCount(), 1);
    EXPECT_EQ(tesla->getBulletsCount(), 1);
}

TEST_F(TowerKindsTest, InAnAttackTheAntiAirAndTheTeslaWriteTheirShots) {
    auto antiAir = makeTower<AntiAirUpdateLogic>(100, 19, {20.0f, 20.0f});
    auto tesla = makeTower<TeslaUpdateLogic>(101, 20, {20.0f, 21.0f});
    addUnit(10001, {24.0f, 20.0f}, 5, true);
    // 15 steps are enough for the tesla's shot in step 1 and for the anti-air's shot, which leaves
    // only after its launch delay in step 11.
    run(15, antiAir.get(), tesla.get());
    Lines log = model.takeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "shot 100"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "shot 101"), 1);
}

} // namespace tower_kinds_test
