/*
 * Checks what towers have in common, mostly on a gatling: the reload countdown, blocking, hacking,
 * pausing, the tower registry, artifacts, the favourite unit, attack sounds and idle turning. A
 * test changes the model or the tower, steps it, and compares the drained log and script calls
 * with the exact lines expected. The sound tests register a silent sound kind that counts the
 * sounds created, and must take it down again because those registries are global. Fixed random
 * seeds from the fixture keep the idle turning repeatable.
 */
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "sources/gameplay/towers_logic/tesla.h"

#include "native/core/plist/elem.h"
#include "native/game/gamesound/gamesoundtemplate.h"

#include "tests/sources/gameplay/towers_logic/tower_fixture.h"

#include <cmath>
#include <limits>

namespace tower_logic_base_test {

using test::kStep;
using test::Lines;
using towers_logic::GatlingUpdateLogic;
using towers_logic::RocketLauncherUpdateLogic;
using towers_logic::TowerLogicBase;

class TowerBaseTest : public test::TowerFixture {};

TEST_F(TowerBaseTest, TheReloadCountdownTimesTheShots) {
    struct Case {
        float cycle;
        int steps;
        std::vector<int> shots;
    };
    // The reload time starts at 0 and each shot adds one cycle to it, so shot k (from 0) leaves in
    // the first step n with n / 30 past k * cycle. For 0.31 s the limits are 9.3, 18.6, 27.9 and
    // 37.2 steps, giving 10, 19, 28 and 38; the remainder is carried over, hence the one gap of
    // ten. For 0.01 s, step 1 passes 0, 0.01, 0.02 and 0.03, four shots, and step 2 three more.
    const Case cases[] = {
        {0.31f, 40, {1, 10, 19, 28, 38}},
        {1.01f, 60, {1, 31}},
        {0.01f, 2, {1, 1, 1, 1, 2, 2, 2}}, // cycles shorter than the step fire several shots
    };
    for (const Case& c : cases) {
        auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
        ASSERT_TRUE(tower->setAttackCycleTime(c.cycle));
        test::FakeUnit* unit = addUnit(10001, {23.0f, 20.0f});
        EXPECT_EQ(test::shotSteps(model, tower.get(), c.steps), c.shots) << "cycle " << c.cycle;
        // The unit would otherwise still stand in range for the next case's tower, beside the new
        // one.
        removeUnit(unit);
        model.takeLog();
    }
}

TEST_F(TowerBaseTest, CycleTimesThatCannotEndTheShotLoopAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        bool accepted;
    };
    // A zero or negative cycle would never lift the countdown back above 0. Negative zero compares
    // equal to 0 and is refused with it.
    const Case cases[] = {{0.0f, false}, {-1.0f, false}, {nan, false},
                          {inf, false},  {-0.0f, false}, {0.5f, true}};
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    for (const Case& c : cases) {
        // Each case starts from 2.0, so a refused value can be told by the old one still standing.
        ASSERT_TRUE(tower->setAttackCycleTime(2.0f));
        EXPECT_EQ(tower->setAttackCycleTime(c.value), c.accepted) << c.value;
        EXPECT_EQ(tower->getAttackCycleTime(), c.accepted ? c.value : 2.0f) << c.value;
    }
    // The damage values are refused alike, never turned into healing.
    EXPECT_FALSE(tower->setDPS(-5.0f));
    EXPECT_FALSE(tower->setDPS(nan));
    // The 30 is the value makeTower set; both refusals left it in place.
    EXPECT_EQ(tower->getDPS(), 30.0f);
    EXPECT_FALSE(tower->setAttackRange(nan));
    EXPECT_FALSE(tower->setDeadZone(-1.0f));
}

TEST_F(TowerBaseTest, AShotLoopOfATinyCycleEndsWithinTheStep) {
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    ASSERT_TRUE(tower->setAttackCycleTime(1e-30f));
    addUnit(10001, {23.0f, 20.0f});
    // Adding 1e-30 to a value near -0.0333 changes nothing in a float, so the loop ends at the
    // shot cap and not through the countdown. The reload time then starts again from 0 instead of
    // keeping the debt.
    EXPECT_EQ(test::shotSteps(model, tower.get(), 1).size(), size_t(TowerLogicBase::kMaxShotsPerStep));
    EXPECT_EQ(tower->getReloadTime(), 0.0f);
}

TEST_F(TowerBaseTest, AnEmpBlockDropsTheTargetEveryStepWhileTheCountdownRuns) {
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    tower->setAttackCycleTime(0.31f);
    addUnit(10001, {23.0f, 20.0f});
    tower->addEmpBlock(0.1f); // three steps and a bit
    EXPECT_EQ(scripts.take(), (Lines{"100:addEmpBlock((1596.75,1784.03),false)"}));
    run(2, tower.get());
    // The search still runs during the block, so each step finds the unit and loses it again. No
    // shot line appears between the two.
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 10001 unit", "target 100 -1 unit", "target 100 10001 unit",
                                      "target 100 -1 unit"}));
    // A second, shorter block replaces the rest of the first.
    tower->addEmpBlock(0.05f);
    // The last argument is false for a block on a free tower and true for one that meets a block
    // still running.
    EXPECT_EQ(scripts.take(), (Lines{"100:addEmpBlock((1596.75,1784.03),true)"}));
    // 0.05 s is 1.5 steps: the new block outlasts this step and ends in the next. Had it been
    // added to the rest of the first one, it would last longer.
    run(1, tower.get());
    EXPECT_TRUE(tower->isEmpBlocking());
    model.takeLog();
    run(1, tower.get());
    EXPECT_FALSE(tower->isEmpBlocking());
    EXPECT_EQ(scripts.take(), (Lines{"100:removeEmpBlock()"}));
    model.takeLog();
    // The countdown ran through the block: the first shot leaves at once.
    run(1, tower.get());
    // The target is recorded anew, so the step that ended the block had dropped it as well.
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 10001 unit", "shot 100"}));
}

TEST_F(TowerBaseTest, AHackedTowerShootsTheNearestOwnBuildingWithTheHackingFactorUntilTheTimeRunsOut) {
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    auto wall = makeBuilding(200, battle::kBtWall, {21.0f, 20.0f});
    auto far = makeBuilding(201, 5, {26.0f, 20.0f});
    // Among the buildings this is the nearest that counts, at distance 2. The wall and the
    // destroyed building are closer, both at 1, but are no valid targets, and the remaining one is
    // 6 away.
    auto near = makeBuilding(202, 5, {18.0f, 20.0f});
    auto destroyed = makeBuilding(203, 5, {19.0f, 20.0f});
    model.buildings[203].health = 0.0f;
    addUnit(10001, {23.0f, 20.0f});
    tower->setAttackCycleTime(0.01f);
    run(1, tower.get()); // four shots at the unit, the countdown just above 0
    model.takeLog();
    scripts.take();
    tower->addHacking(0.09f, 2.0f);
    // The unit is dropped as soon as the hacking starts, without waiting for a step.
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 -1 unit"}));
    EXPECT_EQ(scripts.take(), (Lines{"100:addHacking((1596.75,1784.03),false)"}));
    // DPS 30 * cycle 0.01 * hacking factor 2 = 0.6.
    EXPECT_FLOAT_EQ(tower->getDamagePerShot(), 0.6f);
    run(1, tower.get());
    // The countdown was not reset by the hacking: this is the tower's second step at a 0.01 s
    // cycle, so it owes three shots, as in the timing test.
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 202 building", "shot 100", "shot 100", "shot 100"}));
    const Lines shot = {"100:startHitAnimation(#202)", "onAnalyticsReceiveDamage(0.6,17)",
                        "202:receiveDamage(0.6)"};
    Lines expected;
    // The three shots in the step repeat the same three calls, one whole group after another.
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), shot.begin(), shot.end());
    EXPECT_EQ(scripts.take(), expected);
    // The hacking of 0.09 s is 2.7 steps, so it ends in the third step after it began. The mode
    // goes back to units and the loss of the building is the last line logged.
    run(2, tower.get());
    EXPECT_FALSE(tower->isHacking());
    EXPECT_EQ(tower->getTarget().getMode(), towers_logic::Target::kUnitsMode);
    EXPECT_EQ(scripts.take().back(), "100:removeHacking()");
    EXPECT_EQ(model.takeLog().back(), "target 100 -1 building");
}

TEST_F(TowerBaseTest, APausedOrUpgradingTowerNeitherSearchesNorCountsDown) {
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    addUnit(10001, {23.0f, 20.0f});
    tower->pause();
    run(5, tower.get());
    EXPECT_TRUE(model.takeLog().empty());
    // A running countdown would have gone below 0 by now.
    EXPECT_EQ(tower->getReloadTime(), 0.0f);
    tower->unpause();
    model.buildings[100].upgrading = true;
    run(5, tower.get());
    EXPECT_TRUE(model.takeLog().empty());
    model.buildings[100].upgrading = false;
    run(1, tower.get());
    // Once nothing holds the tower back, it finds its target and fires in the same step, with one
    // shot and no backlog for the ten steps missed.
    EXPECT_EQ(model.takeLog(), (Lines{"target 100 10001 unit", "shot 100"}));
    test::AssertCapture capture;
    // Pauses are counted, and this one has no pause to match.
    tower->unpause();
    EXPECT_TRUE(capture.has("mPaused >= 0"));
}

TEST_F(TowerBaseTest, DirectionsAndTheRegistry) {
    auto a = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    auto b = makeTower<GatlingUpdateLogic>(101, 16, {30.0f, 20.0f});
    auto c = makeTower<GatlingUpdateLogic>(102, 16, {40.0f, 20.0f});
    struct Case {
        float rotation;
        int direction;
    };
    // Directions are eighths of a turn with rotation 0 at 4: a quarter turn adds 2, giving 6 or 2,
    // and a half turn reaches 8, which wraps to 0. The value 3.14159 is slightly below half a
    // turn, so the result has to be rounded; cutting it off would give 7.
    for (const Case& k : {Case{0.0f, 4}, Case{3.14159f, 0}, Case{1.5707964f, 6}, Case{-1.5707964f, 2}}) {
        a->setRotation(k.rotation);
        EXPECT_EQ(a->getDirection(), k.direction) << k.rotation;
    }
    EXPECT_EQ(a->getTargetsAvg(), 0.0f);
    // The registry is static, so the count of 3 also means that no tower of an earlier test is
    // left in it.
    EXPECT_EQ(TowerLogicBase::getTowersCount(), 3);
    b.reset();
    // Destroying a tower takes it out of the registry and the later ones move up, so an index is
    // no lasting handle; the uid still finds the same tower.
    EXPECT_EQ(TowerLogicBase::getTower(1), c.get());
    EXPECT_EQ(TowerLogicBase::findTowerByUID(102), c.get());
    test::AssertCapture capture;
    EXPECT_EQ(TowerLogicBase::getTower(2), nullptr);
    EXPECT_TRUE(capture.has("index < msTowers.size()"));
}

TEST_F(TowerBaseTest, ArtifactsActWhenTheTowerIsHit) {
    struct Case {
        const char* name;
        bool enabled;
        std::vector<int> artifacts; // types present, each rolling true
        float damage;
        bool quantumRolls;
        Lines calls;
        Lines log;
    };
    // Absorption passes 0.06 for a hit of 10 and for one of 0.0005, so it does not depend on the
    // size of the hit. Reflection does: 40 percent of 10 is 4. The tiny hit reaches the absorption
    // artifact but is not passed on as damage, and a successful quantum roll leaves neither damage
    // nor another call.
    const Case cases[] = {
        {"no artifacts", true, {}, 10.0f, true, {"100:receiveDamage(10)"}, {}},
        {"absorption",
         true,
         {19},
         10.0f,
         true,
         {"100:absorbDamageFromTarget(#55,0.06)", "100:receiveDamage(10)"},
         {}},
        {"reflection",
         true,
         {21},
         10.0f,
         true,
         {"100:tryToUseReflectionArtifact(#55,4)", "100:receiveDamage(10)"},
         {}},
        {"quantum cancels the hit", true, {20}, 10.0f, true, {"100:startQuantumFX()"}, {"quantum 100"}},
        {"quantum that fails its roll", true, {20}, 10.0f, false, {"100:receiveDamage(10)"}, {}},
        {"all, switched off", false, {19, 20, 21}, 10.0f, true, {"100:receiveDamage(10)"}, {}},
        {"absorption also for a tiny hit",
         true,
         {19},
         0.0005f,
         true,
         {"100:absorbDamageFromTarget(#55,0.06)"},
         {}},
        // Damage out of range is refused before any artifact or script sees it.
        {"a negative hit", true, {19, 21}, -10.0f, true, {}, {}},
        {"not a number", true, {19, 21}, std::numeric_limits<float>::quiet_NaN(), true, {}, {}},
        {"an infinite hit", true, {19, 21}, std::numeric_limits<float>::infinity(), true, {}, {}},
    };
    // Counts on across the cases, so no two artifacts share a uid.
    int uid = 500;
    for (const Case& c : cases) {
        model.artifacts.clear();
        model.artifactOrder.clear();
        for (int type : c.artifacts) {
            test::FakeBattleModel::Artifact& a = model.addArtifact(uid++, type, 16);
            // Both values are given to each artifact, whichever of them its type reads.
            a.values = {{"restore_coef", 20}, {"damage_coef", 40}};
            if (type == 20) a.rolls = {c.quantumRolls};
        }
        auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
        tower->setEnabledArtifacts(c.enabled);
        scripts.take();
        // The attacker's reference, 55, comes back as #55 in the artifact calls.
        tower->receiveDamage(c.damage, luaKiv::LuaRef{55});
        EXPECT_EQ(scripts.take(), c.calls) << c.name;
        EXPECT_EQ(model.takeLog(), c.log) << c.name;
    }
}

TEST_F(TowerBaseTest, RampageAndDurabilityArtifacts) {
    model.addArtifact(600, 18, 16).values = {{"coef", 20}};
    model.addArtifact(601, 16, 16).values = {{"duration", 8}};
    model.artifacts[601].rolls = {false, true};
    // The artifacts are in the model before the tower is built, and their effect shows without a
    // single step.
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    // A coef of 20 is 20 percent on top, a factor of 1.2. The same factor appears in the damage
    // below: 30 * 0.5 * 1.2 = 18.
    EXPECT_FLOAT_EQ(tower->getRampageCoef(), 1.2f);
    EXPECT_EQ(model.buildings[100].maxHealth, 120.0f);
    EXPECT_FLOAT_EQ(model.buildings[100].health, 120.0f);
    tower->setAttackCycleTime(0.5f);
    EXPECT_FLOAT_EQ(tower->getDamagePerShot(), 30.0f * 0.5f * 1.2f);
    EXPECT_EQ(tower->getDurabilityDuration(), 8);
    // The rolls are used up in order, false and then true. isUsingArtifact reports the outcome of
    // the latest attempt, so these four lines depend on their order.
    EXPECT_FALSE(tower->canUseDurabilityArtifact());
    EXPECT_FALSE(tower->isUsingArtifact(16));
    EXPECT_TRUE(tower->canUseDurabilityArtifact());
    EXPECT_TRUE(tower->isUsingArtifact(16));
}

TEST_F(TowerBaseTest, TheFavouriteUnitTakesTheConfiguredFactor) {
    struct Case {
        int favorite;
        float coef;
        int unitType;
        float damage;
    };
    const Case cases[] = {
        {3, 2.0f, 3, 60.0f},
        {3, 2.0f, 4, 30.0f},
        {10, 2.0f, 3, 30.0f},
        {3, -2.0f, 3, 30.0f}, // a negative factor is refused
        {3, std::numeric_limits<float>::quiet_NaN(), 3, 30.0f},
    };
    // The favourite is put into the model before the tower is made. A factor that is refused, or a
    // unit of another type, leaves the plain 30.
    for (const Case& c : cases) {
        model.favoriteUnit = c.favorite;
        model.favoriteCoef = c.coef;
        auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
        EXPECT_FLOAT_EQ(tower->getDamagePerShot(c.unitType), c.damage) << c.favorite << " " << c.coef;
    }
}

} // namespace tower_logic_base_test

namespace tower_logic_base_test {

// A sound kind that plays nothing; it counts the sounds made.
struct ProbeSound : GameSound {
    // Counts when the sound is constructed, whether or not it is later played to its end.
    explicit ProbeSound(int* made) { ++*made; }
    // The sound frees itself, so it must come from new, as in ProbeTemplate::create.
    void destroy() override { delete this; }
    float getDuration() override { return 1.0f; }
    void onStateChanged(int) override {}
    void applyVolume(float) override {}
    void applySpeed(float) override {}
};

struct ProbeTemplate : GameSoundTemplate {
    explicit ProbeTemplate(const char* name) : GameSoundTemplate(name) {}
    const char* getType() const override { return "probe"; }
    GameSound* create(const math::Vec2*) override { return new ProbeSound(&made); }
    bool preload(bool unload) override { return !unload; }
    bool load(plist::Elem) override { return true; }
    // Shared by all templates of this kind and kept between tests, so it has to be set back to 0
    // before counting.
    static inline int made = 0;
};

class TowerSoundTest : public test::TowerFixture {
protected:
    void SetUp() override {
        TowerFixture::SetUp();
        GameSoundTemplate::reg(
            "probe", [](const char* name) -> GameSoundTemplate* { return new ProbeTemplate(name); },
            [](GameSoundTemplate* t) { delete t; });
        // The kind must be registered before a template of it can be created by name.
        ASSERT_NE(GameSoundTemplate::create("probe", "shot"), nullptr);
        ProbeTemplate::made = 0;
    }
    void TearDown() override {
        // Taken down in the reverse order of dependence: the sounds, then the templates that made
        // them, then the kind whose functions create and delete templates.
        GameSound::removeAll();
        GameSoundTemplate::removeAll();
        GameSoundTemplate::unregisterAll();
        TowerFixture::TearDown();
    }
};

TEST_F(TowerSoundTest, AOneShotSoundPlaysPerShotAndALoopingOneWhileTheTowerHasATarget) {
    struct Case {
        bool loop;
        int made;
    };
    // 20 steps at a 0.31 s cycle hold the shots of steps 1, 10 and 19. The one-shot sound is made
    // for each of them, the looping one once for the whole time.
    for (const Case& c : {Case{false, 3}, Case{true, 1}}) {
        ProbeTemplate::made = 0;
        auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
        tower->setAttackCycleTime(0.31f);
        tower->configureAttackSound("shot", c.loop);
        test::FakeUnit* unit = addUnit(10001, {23.0f, 20.0f});
        EXPECT_EQ(test::shotSteps(model, tower.get(), 20).size(), 3u);
        EXPECT_EQ(ProbeTemplate::made, c.made) << c.loop;
        EXPECT_EQ(tower->isAttackSoundPlaying(), c.loop);
        tower->pause();
        tower->unpause();
        removeUnit(unit);
        // One step is needed for the tower to notice that its target is gone, and with it the loop
        // must stop.
        run(1, tower.get());
        EXPECT_FALSE(tower->isAttackSoundPlaying()) << c.loop;
    }
    // A sound removed with its template plays nothing, and a missing name is reported.
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    tower->configureAttackSound("shot", true);
    GameSoundTemplate::remove("shot");
    // The tower was configured while the template still existed, so it must cope with its removal
    // afterwards.
    tower->playAttackSound();
    EXPECT_FALSE(tower->isAttackSoundPlaying());
    test::AssertCapture capture;
    tower->configureAttackSound(nullptr, false);
    EXPECT_TRUE(capture.has("soundTemplName"));
}

// The tesla's sound plays as its lightning strikes, once per shot, whether the tower fired by
// itself or the replay fired it.
TEST_F(TowerSoundTest, ATeslaSoundsOncePerShotInAnAttackAndInAReplay) {
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "attack");
        ProbeTemplate::made = 0;
        auto tesla = makeTower<towers_logic::TeslaUpdateLogic>(100, 20, {20.0f, 20.0f});
        tesla->setAttackCycleTime(0.5f);
        ASSERT_TRUE(tesla->setLightningsDelays(0.05f, 0.05f));
        tesla->configureAttackSound("shot", false);
        test::FakeUnit* unit = addUnit(10001, {23.0f, 20.0f});
        int shots = 0;
        if (replay) {
            towers_logic::TowerLogicBase::setReplayMode(true);
            tesla->getTarget().setUnit(unit);
            for (shots = 0; shots < 3; ++shots) {
                tesla->shootAtTarget();
                // Ten steps are 0.33 s, longer than the 0.05 s delay, so each lightning strikes
                // and sounds before the next replayed shot.
                run(10, tesla.get());
            }
        } else {
            // At a 0.5 s cycle the shots fall in steps 1, 16 and 31, and a fourth would come in
            // step 46. Stopping at 44 leaves time for the third strike without a further shot.
            shots = int(test::shotSteps(model, tesla.get(), 44).size()); // the last strikes in step 33
        }
        EXPECT_EQ(shots, 3);
        EXPECT_EQ(ProbeTemplate::made, 3);
        // The flag is static and would outlive this tower.
        towers_logic::TowerLogicBase::setReplayMode(false);
        removeUnit(unit);
    }
}

TEST_F(TowerSoundTest, IdleTowersTurnNowAndThenByAtMostATenthOfATurn) {
    auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
    tower->setRotation(3.0f);
    float last = tower->getRotation();
    int turns = 0;
    for (int i = 0; i < 30 * 60; ++i) {
        tower->updateIdleRotation(kStep);
        if (tower->getRotation() != last) {
            // 0.628319 is a tenth of a full turn, 2 * pi / 10.
            EXPECT_LE(std::fabs(tower->getRotation() - last), 0.628319f);
            last = tower->getRotation();
            ++turns;
        }
    }
    // The first turn after 10 s, then one every 3 to 10 s.
    EXPECT_GE(turns, 6);
    EXPECT_LE(turns, 18);
    // A tower with a target does not turn idly.
    addUnit(10001, {23.0f, 20.0f});
    tower->update(kStep);
    const float aimed = tower->getRotation();
    // 20 s is twice the longest wait between idle turns, so an idle turn would have come within
    // it.
    for (int i = 0; i < 30 * 20; ++i)
        tower->updateIdleRotation(kStep);
    EXPECT_EQ(tower->getRotation(), aimed);
}

} // namespace tower_logic_base_test
