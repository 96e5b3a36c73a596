/*
 * Checks how EMP strikes and hacking choose their targets, act on them and share a looping sound.
 * A test fills a level record, builds a technology through the fixture, names targets by script
 * reference and then drives start, update and end by hand. Effects come back as text: damage and
 * tower calls from the recorded scripts, hero effects from the fake world, sounds from the probe
 * template. Taking a record empties it, so the place of each take decides which steps an
 * expectation covers. The loop counter is reached through a static function, so several EMPs in
 * one test share it.
 */
#include "sources/gameplay/techs_logic/emp_hacking.h"

#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "tests/sources/gameplay/techs_logic/tech_fixture.h"

#include <limits>

namespace emp_hacking_test {

using techs_logic::EmpStrikeUpdateLogic;
using techs_logic::HackingUpdateLogic;
using techs_logic::TechModule;
using techs_logic::TechUpdateLogic;
using test::Lines;
using towers_logic::GatlingUpdateLogic;

// A gatling tower that shows its hacking coefficient.
class ProbeTower : public GatlingUpdateLogic {
public:
    using GatlingUpdateLogic::GatlingUpdateLogic;
    // The coefficient is not part of the tower's public interface; the derived class can read it
    // without changing the logic under test.
    float getHackingCoef() const { return mHackingDamageCoef; }
};

class EmpHackingTest : public test::TechFixture {
protected:
    void SetUp() override {
        TechFixture::SetUp();
        test::TechProbeSoundTemplate::install(
            {"tech_emp_hit", "tech_emp_drop", "tech_emp_loop", "tech_hacking_hit", "tech_hacking_loop"});
        // The tower has one number, 50, for the model and the scripts. The hero has two: 10005 in
        // the world and 70 in the scripts, so the same hero shows up as #70 in damage calls and as
        // 10005 in world calls.
        tower = makeBuilding<ProbeTower>(50, 16, {12.0f, 10.0f}, 1000.0f);
        world.addHero(10005, {10.0f, 11.0f}, 2, false).luaObject = luaKiv::LuaRef{70};
        world.maxHealth[10005] = 600.0f;
    }
    void TearDown() override {
        // A fixture member would otherwise live until the fixture object is destroyed, which is
        // after TearDown. Resetting it here lets the tower go while the base fixture is still set
        // up.
        tower.reset();
        test::TechProbeSoundTemplate::uninstall();
        TechFixture::TearDown();
    }
    // Tests that depend on duration or damage fill the emp_strike record before calling this.
    // Passing false gives an EMP with no target at all, which the loop test needs.
    std::unique_ptr<EmpStrikeUpdateLogic> makeEmp(bool withTargets = true) {
        auto emp = make<EmpStrikeUpdateLogic>({10.0f, 10.0f});
        emp->setLevel(0);
        if (withTargets) emp->addTarget(luaKiv::LuaRef{50});
        return emp;
    }

    std::unique_ptr<ProbeTower> tower;
};

// The total drain is maximum health times share, split evenly over the ticks: 1000 * 0.3 = 300, so
// three ticks take 100 each and five take 60. The tick count must stay at least 1, because it is
// the divisor.
TEST_F(EmpHackingTest, TheEmpTicksDrainTheShareOfTheMaximumHealthInEqualParts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float duration;
        int ticks;
        Lines hits; // step: damage to the tower (maximum health 1000, share 0.3)
    };
    const Case cases[] = {
        {3.0f, 3, {"1 100", "3 100", "5 100"}},
        {3.5f, 3, {"2 100", "4 100", "6 100"}},
        {1.0f, 2, {"1 150", "2 150"}}, // 1 is not above 1
        {0.5f, 1, {"1 300"}},
        {5.7f, 5, {"2 60", "4 60", "6 60", "8 60", "10 60"}},
        // Durations that would give no tick (a division by zero) or a negative count (healing).
        {-2.5f, 1, {"1 300"}},
        {-0.5f, 1, {"1 300"}},
        {nan, 1, {"1 300"}},
    };
    for (const Case& c : cases) {
        level("emp_strike").addFloat("duration", c.duration);
        level("emp_strike").addFloat("damage", 0.3f);
        auto emp = makeEmp();
        EXPECT_EQ(emp->getTicks(), c.ticks) << c.duration;
        Lines hits;
        // Fourteen steps of 0.5 make 7 seconds, longer than the longest duration of 5.7, so a tick
        // too many would show up in the list.
        for (int step = 1; step <= 14; ++step) {
            emp->update(0.5f);
            // The prefix with its comma is 28 characters long, so the text from there without the
            // closing parenthesis is the bare amount. Calls for other targets or of other kinds
            // are dropped.
            for (const std::string& call : scripts.take())
                if (call.rfind("inflictDamageToDefenser(#50,", 0) == 0)
                    hits.push_back(std::to_string(step) + " " + call.substr(28, call.size() - 29));
        }
        EXPECT_EQ(hits, c.hits) << c.duration;
    }
    // A huge duration is capped at a million ticks; converting such a float to int directly would
    // be undefined.
    EXPECT_EQ(EmpStrikeUpdateLogic::ticksOf(1.0e30f), 1000000);
}

// The tower is blocked through its own logic, which tells its script, while the hero is blocked
// through the world. The hero's rate scales the damage but not the block, which lasts the full 3
// seconds for both.
TEST_F(EmpHackingTest, TheEmpBlocksItsTargetsForItsLiveTimeAndDrainsHeroesByTheirRate) {
    level("emp_strike").addFloat("duration", 3.0f);
    level("emp_strike").addFloat("damage", 0.3f);
    level("emp_strike").addDict("rates").addFloat("fly_heroes_rate", 0.5f);
    auto emp = makeEmp();
    emp->addTarget(luaKiv::LuaRef{70});
    // Drops whatever building the EMP and naming its targets sent to the scripts, so that the next
    // take holds just what start does.
    scripts.take();
    emp->start();
    EXPECT_TRUE(tower->isEmpBlocking());
    const Lines told = scripts.take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("50:addEmpBlock(", 0), 0u) << told[0];
    EXPECT_EQ(world.take(), (Lines{"heroEmp 10005 3"}));
    EXPECT_EQ(test::TechProbeSoundTemplate::made, (Lines{"tech_emp_hit", "tech_emp_drop", "tech_emp_loop"}));
    world.unit(10005).state = 1; // a dead hero is drained all the same
    emp->update(test::kTechStep);
    // The first step already brings a tick. With three ticks the tower loses 1000 * 0.3 / 3 = 100
    // and the hero 600 * 0.3 / 3 * 0.5 = 30.
    EXPECT_EQ(hits(), (Lines{"inflictDamageToDefenser(#50,100)", "inflictDamageToDefenser(#70,30)"}));
}

// A tower already under the same kind of effect stays a valid target, so 52 is accepted by the EMP
// and 51 by the hacking, but not the other way round. The upgrading tower, the ruin, the wall and
// the storage are refused by both, and the hero is accepted by both.
TEST_F(EmpHackingTest, OnlyTowersThatAreNeitherBlockedByTheOtherKindNorUpgradingAreTargets) {
    auto hacked = makeBuilding<ProbeTower>(51, 17, {5.0f, 5.0f});
    auto blocked = makeBuilding<ProbeTower>(52, 17, {5.0f, 5.0f});
    auto upgrading = makeBuilding<ProbeTower>(53, 17, {5.0f, 5.0f});
    auto ruined = makeBuilding<ProbeTower>(54, 17, {5.0f, 5.0f}, 0.0f);
    auto wall = makeBuilding(55, 22, {5.0f, 5.0f});
    auto storage = makeBuilding(56, 4, {5.0f, 5.0f});
    hacked->addHacking(5.0f, 1.0f);
    blocked->addEmpBlock(5.0f);
    model.buildings[53].upgrading = true;
    auto names = [](const techs_logic::TechUpdateLogicForDefensers& tech) {
        std::vector<int> out;
        for (const auto& target : tech.getTargets())
            out.push_back(target.luaObject.ref);
        return out;
    };
    auto emp = make<EmpStrikeUpdateLogic>({10.0f, 10.0f});
    auto hacking = make<HackingUpdateLogic>({10.0f, 10.0f});
    // Both technologies are offered the same references in the same order, so the two lists differ
    // by their rules alone. Refused references leave no gap in the list.
    for (int ref : {50, 51, 52, 53, 54, 55, 56, 70}) {
        emp->addTarget(luaKiv::LuaRef{ref});
        hacking->addTarget(luaKiv::LuaRef{ref});
    }
    EXPECT_EQ(names(*emp), (std::vector<int>{50, 52, 70}));
    EXPECT_EQ(names(*hacking), (std::vector<int>{50, 51, 70}));
}

// The module adds its percentage to the performance: 1.5 * 1.2 = 1.8 for the tower. The hero's
// rate of 2 comes on top, giving 3 without the module and 3.6 with it, while the duration stays 6.
TEST_F(EmpHackingTest, HackingScalesThePerformanceByTheRateAndTheModule) {
    level("hacking").addFloat("perfomance", 1.5f);
    level("hacking").addFloat("duration", 6.0f);
    level("hacking").addDict("rates").addFloat("fly_heroes_rate", 2.0f);
    struct Case {
        int modulePerformance; // -1: no module
        float towerCoef;
        const char* hero;
    };
    const Case cases[] = {{-1, 1.5f, "heroHacking 10005 6 3"}, {20, 1.8f, "heroHacking 10005 6 3.6"}};
    for (const Case& c : cases) {
        world.modules.clear();
        if (c.modulePerformance >= 0)
            world.setModule(TechUpdateLogic::ttHacking, {{TechModule::aPerfomance, c.modulePerformance}});
        auto fresh = makeBuilding<ProbeTower>(50, 16, {12.0f, 10.0f}, 1000.0f);
        // After the swap the old tower sits in fresh and is destroyed by the reset. Each case thus
        // starts with a tower that has not been hacked, and the coefficient of the case before
        // cannot leak in.
        tower.swap(fresh);
        fresh.reset();
        auto hacking = make<HackingUpdateLogic>({10.0f, 10.0f});
        hacking->setLevel(0);
        hacking->addTarget(luaKiv::LuaRef{50});
        hacking->addTarget(luaKiv::LuaRef{70});
        hacking->start();
        EXPECT_TRUE(tower->isHacking());
        EXPECT_FLOAT_EQ(tower->getHackingCoef(), c.towerCoef) << c.modulePerformance;
        EXPECT_EQ(world.take(), Lines{c.hero});
    }
    // A dead hero is not hacked.
    world.unit(10005).state = 1;
    // This differs from the EMP, which does drain a dead hero.
    auto late = make<HackingUpdateLogic>({10.0f, 10.0f});
    late->addTarget(luaKiv::LuaRef{70});
    late->start();
    EXPECT_EQ(world.take(), Lines{});
}

// The loop counts running EMPs that have a target. Its sound is created once for the first of
// them, and a further one is created for the fade-out when the count returns to 0.
TEST_F(EmpHackingTest, TheLoopPlaysFromTheFirstStartUntilTheLastOneEndsOrGoes) {
    auto first = makeEmp();
    auto second = makeEmp();
    auto empty = makeEmp(false);
    first->start();
    second->start();
    // An EMP without targets must not touch the counter on either side. If its end counted down
    // without its start having counted up, the count below would be 1 instead of 2.
    empty->start();
    empty->end();
    EXPECT_EQ(EmpStrikeUpdateLogic::loop().getCount(), 2);
    const auto loops = [] {
        return std::count(test::TechProbeSoundTemplate::made.begin(),
                          test::TechProbeSoundTemplate::made.end(), "tech_emp_loop");
    };
    EXPECT_EQ(loops(), 1);
    first->end();
    first->end(); // counted out once
    EXPECT_EQ(EmpStrikeUpdateLogic::loop().getCount(), 1);
    EXPECT_TRUE(EmpStrikeUpdateLogic::loop().isPlaying());
    second->forceEnd();
    EXPECT_EQ(EmpStrikeUpdateLogic::loop().getCount(), 0);
    EXPECT_FALSE(EmpStrikeUpdateLogic::loop().isPlaying());
    EXPECT_EQ(loops(), 2); // the fade-out
}

// Destroying a running technology has to count it out just as end does, otherwise the loop would
// play on with nobody left to stop it.
TEST_F(EmpHackingTest, ATechnologyThatGoesTakesOnlyItselfOutOfTheLoop) {
    auto first = makeEmp();
    auto second = makeEmp();
    first->start();
    second->start();
    first.reset(); // destroyed while the other runs: the loop goes on
    EXPECT_EQ(EmpStrikeUpdateLogic::loop().getCount(), 1);
    EXPECT_TRUE(EmpStrikeUpdateLogic::loop().isPlaying());
    second->end();
    EXPECT_EQ(EmpStrikeUpdateLogic::loop().getCount(), 0);
    EXPECT_FALSE(EmpStrikeUpdateLogic::loop().isPlaying());
    // The last one destroyed before its end stops the loop at once, without a fade.
    auto third = makeEmp();
    third->start();
    // Forgets the sounds made so far, so that the empty list below proves that destruction creates
    // no fade-out sound.
    test::TechProbeSoundTemplate::made.clear();
    third.reset();
    EXPECT_EQ(EmpStrikeUpdateLogic::loop().getCount(), 0);
    EXPECT_FALSE(EmpStrikeUpdateLogic::loop().isPlaying());
    EXPECT_EQ(test::TechProbeSoundTemplate::made, Lines{});
}

TEST_F(EmpHackingTest, AReplayNeitherBlocksNorHacksNorPlays) {
    world.replay = true;
    // The damage is set so that the lack of hits comes from the replay and not from an amount of
    // zero.
    level("emp_strike").addFloat("damage", 0.3f);
    auto emp = makeEmp();
    auto hacking = make<HackingUpdateLogic>({10.0f, 10.0f});
    hacking->addTarget(luaKiv::LuaRef{70});
    emp->start();
    hacking->start();
    run(*emp, 3);
    emp->end();
    hacking->end();
    EXPECT_FALSE(tower->isEmpBlocking());
    EXPECT_EQ(hits(), Lines{});
    EXPECT_EQ(world.take(), Lines{});
    EXPECT_EQ(test::TechProbeSoundTemplate::made, Lines{});
    EXPECT_EQ(HackingUpdateLogic::loop().getCount(), 0);
}

} // namespace emp_hacking_test
