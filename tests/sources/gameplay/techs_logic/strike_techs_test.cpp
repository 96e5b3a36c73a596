/*
 * Checks three damaging technologies by when they strike: the air strike once at its end, the
 * dirty bomb on a tick each second, the earthquake as soon as a target is named. Each test fills a
 * level record, builds the logic, names targets by script reference and steps update by hand.
 * Damage is read back as recorded script calls, whose order and amounts are compared as text.
 * Reading empties the record, so the hits found after a step belong to the steps since the last
 * read.
 */
#include "sources/gameplay/techs_logic/strike_techs.h"

#include "tests/sources/gameplay/techs_logic/tech_fixture.h"

namespace strike_techs_test {

using techs_logic::AirStrikeUpdateLogic;
using techs_logic::DurtyBombUpdateLogic;
using techs_logic::EarthquakeUpdateLogic;
using techs_logic::TechModule;
using techs_logic::TechUpdateLogic;
using test::Lines;
constexpr float kStep = test::kTechStep;

class StrikeTechsTest : public test::TechFixture {
protected:
    // A gathering of targets: a tower (50), a storage (51) and a defending tank hero (script 70).
    void SetUp() override {
        TechFixture::SetUp();
        tower = makeBuilding(50, 16, {12.0f, 10.0f});
        storage = makeBuilding(51, 4, {8.0f, 10.0f});
        world.addHero(10005, {10.0f, 11.0f}, 0, false).luaObject = luaKiv::LuaRef{70};
    }

    std::unique_ptr<BuildingUpdateLogic> tower;
    std::unique_ptr<BuildingUpdateLogic> storage;
};

// Each amount is damage times the target's rate: 100 * 0.5 = 50 for the tower and 100 * 2 = 200
// for the hero. The module's 10 percent is applied as well, which gives 55 and 220. However many
// ends arrive, the strike lands once.
TEST_F(StrikeTechsTest, TheAirStrikeHitsEachTargetByItsRateOnceWhenItEnds) {
    const plist::Elem record = level("rocket_strike", 1);
    record.addFloat("damage", 100.0f);
    record.addFloat("duration", 1.0f);
    const plist::Elem rates = record.addDict("rates");
    rates.addFloat("towers_rate", 0.5f);
    rates.addFloat("ground_heroes_rate", 2.0f);
    struct Case {
        const char* name;
        int forceAtStep; // -1: none
        int scriptEndAtStep;
        std::map<int, int> module;
        bool replay;
        Lines hits; // in the order the targets were named
    };
    const Case cases[] = {
        {"the countdown's end",
         -1,
         -1,
         {},
         false,
         {"inflictDamageToDefenser(#50,50)", "inflictDamageToDefenser(#70,200)"}},
        {"a forced end, then the countdown's",
         10,
         -1,
         {},
         false,
         {"inflictDamageToDefenser(#50,50)", "inflictDamageToDefenser(#70,200)"}},
        {"the script's end, a forced end and the countdown's",
         5,
         3,
         {},
         false,
         {"inflictDamageToDefenser(#50,50)", "inflictDamageToDefenser(#70,200)"}},
        {"a module's attack bonus",
         -1,
         -1,
         {{TechModule::aDamage, 10}},
         false,
         {"inflictDamageToDefenser(#50,55)", "inflictDamageToDefenser(#70,220)"}},
        {"a replay", 10, -1, {}, true, {}},
    };
    for (const Case& c : cases) {
        // Modules stay installed in the world between cases, so they are cleared before a case
        // that expects none.
        world.modules.clear();
        if (!c.module.empty()) world.setModule(TechUpdateLogic::ttAirStrike, c.module);
        world.replay = c.replay;
        auto strike = make<AirStrikeUpdateLogic>({10.0f, 10.0f});
        strike->setLevel(1);
        strike->addTarget(luaKiv::LuaRef{50});
        strike->addTarget(luaKiv::LuaRef{70});
        strike->start();
        Lines seen;
        // Forty steps run well past the 1 second countdown. A strike ended early therefore also
        // meets its countdown's end, which must not hit again.
        for (int step = 1; step <= 40; ++step) {
            if (step == c.scriptEndAtStep) strike->end();
            if (step == c.forceAtStep) strike->forceEnd();
            strike->update(kStep);
            for (const std::string& hit : hits())
                seen.push_back(hit);
            if (step == 29) {
                // By step 29 the countdown has not run out, so hits may be there only if an
                // earlier end was asked for. The replay case is forced as well, but its expected
                // list is empty and the size is 0.
                const size_t early = c.forceAtStep > 0 || c.scriptEndAtStep > 0 ? c.hits.size() : 0u;
                EXPECT_EQ(seen.size(), early) << c.name;
            }
        }
        EXPECT_EQ(seen, c.hits) << c.name;
    }
}

// Reads the scripts directly, because the hits helper leaves out the techDebug_ copy. The record
// has no rates, so the storage takes the full 30.
TEST_F(StrikeTechsTest, EveryHitIsAlsoShownToTheDebugTools) {
    level("rocket_strike").addFloat("damage", 30.0f);
    auto strike = make<AirStrikeUpdateLogic>({10.0f, 10.0f});
    strike->setLevel(0);
    strike->addTarget(luaKiv::LuaRef{51});
    strike->update(kStep);
    EXPECT_EQ(scripts.take(),
              (Lines{"inflictDamageToDefenser(#51,30)", "techDebug_inflictDamageToDefenser(#51,30)"}));
}

// Whether a building can be hit is decided when the strike lands and not when it is named. Naming
// is therefore no promise that a building still exists, and the strike has to cope with a
// reference whose logic is gone.
TEST_F(StrikeTechsTest, GoneDestroyedAndUnappearedBuildingsAreNotHit) {
    level("rocket_strike").addFloat("damage", 30.0f);
    auto ruin = makeBuilding(52, 4, {9.0f, 9.0f});
    auto strike = make<AirStrikeUpdateLogic>({10.0f, 10.0f});
    strike->setLevel(0);
    for (int ref : {50, 51, 52})
        strike->addTarget(luaKiv::LuaRef{ref});
    model.buildings[52].health = 0.0f; // destroyed after it was named
    tower.reset();                     // its logic deleted by a script
    strike->update(kStep);
    EXPECT_EQ(hits(), (Lines{"inflictDamageToDefenser(#51,30)"}));
    // Targets that were skipped are not taken off the list; all three are still there.
    EXPECT_EQ(strike->getTargets().size(), 3u);
}

// Which steps (from 1) hit the storage, and with what.
Lines tickSteps(test::FakeScripts& scripts, UpdateLogic& logic, int steps, float dt) {
    Lines out;
    for (int step = 1; step <= steps; ++step) {
        logic.update(dt);
        // The name must start with the prefix, which also drops the debug copies that start with
        // techDebug_.
        for (const std::string& call : scripts.take())
            if (call.rfind("inflict", 0) == 0) out.push_back(std::to_string(step) + " " + call);
    }
    return out;
}

// The rate of 0.5 turns the first tick's 40 into 20 and the later ticks' 10 into 5. Time that does
// not fill a second is carried over to the next update, so the ticks do not depend on the step
// length.
TEST_F(StrikeTechsTest, TheDirtyBombTicksEverySecondFirstWithItsDamageThenItsDamagePerSecond) {
    const plist::Elem record = level("durty_bomb");
    record.addFloat("damage", 40.0f);
    record.addFloat("dps", 10.0f);
    record.addFloat("duration", 3.5f);
    record.addDict("rates").addFloat("buildings_rate", 0.5f);
    struct Case {
        float dt;
        int steps;
        Lines ticks;
    };
    // With steps of 2.5 the first update covers two whole seconds and keeps 0.5. The second
    // reaches 5.0 and owes three more ticks, which are all delivered although the duration of 3.5
    // has run out by then. The third update finds the bomb ended and does nothing.
    const Case cases[] = {
        {0.5f,
         9,
         {"2 inflictDamageToDefenser(#51,20)", "4 inflictDamageToDefenser(#51,5)",
          "6 inflictDamageToDefenser(#51,5)",
          "8 inflictDamageToDefenser(#51,5)"}}, // the 8th step also ends it
        {2.5f,
         3,
         {"1 inflictDamageToDefenser(#51,20)", "1 inflictDamageToDefenser(#51,5)",
          "2 inflictDamageToDefenser(#51,5)", "2 inflictDamageToDefenser(#51,5)",
          "2 inflictDamageToDefenser(#51,5)"}}, // one tick for each second that passed
    };
    for (const Case& c : cases) {
        auto bomb = make<DurtyBombUpdateLogic>({10.0f, 10.0f});
        bomb->setLevel(0);
        bomb->addTarget(luaKiv::LuaRef{51});
        bomb->start();
        EXPECT_EQ(tickSteps(scripts, *bomb, c.steps, c.dt), c.ticks) << c.dt;
    }
    world.replay = true;
    auto replayed = make<DurtyBombUpdateLogic>({10.0f, 10.0f});
    replayed->setLevel(0);
    replayed->addTarget(luaKiv::LuaRef{51});
    EXPECT_EQ(tickSteps(scripts, *replayed, 9, 0.5f), Lines{});
}

// Named targets are hit on the first tick wherever they stand. From the second tick on, defending
// heroes are checked against the radius of 3: those outside leave the list, and one hero of each
// kind may join. The storage is not a hero and stays throughout.
TEST_F(StrikeTechsTest, DefendingHeroesJoinTheDirtyBombsTargetsWhileInsideOneOfAKind) {
    const plist::Elem record = level("durty_bomb");
    record.addFloat("damage", 40.0f);
    record.addFloat("dps", 10.0f);
    record.addFloat("duration", 10.0f);
    record.addFloat("radius", 3.0f);
    world.unit(10005).center = {30.0f, 30.0f};                                     // the named tank, outside
    world.addHero(10006, {30.0f, 30.0f}, 1, false).luaObject = luaKiv::LuaRef{71}; // a killer, outside
    world.addHero(10007, {30.0f, 30.0f}, 1, false).luaObject = luaKiv::LuaRef{72}; // a second killer
    world.addHero(10008, {30.0f, 30.0f}, 1, true).luaObject = luaKiv::LuaRef{73};  // the attacker's killer
    auto bomb = make<DurtyBombUpdateLogic>({10.0f, 10.0f});
    bomb->setLevel(0);
    bomb->addTarget(luaKiv::LuaRef{51});
    bomb->addTarget(luaKiv::LuaRef{70});
    bomb->start();
    // Thirty steps make one second, so each run below holds exactly one tick. The hits are read
    // after each run to keep the ticks apart.
    run(*bomb, 30); // first tick: the named ones
    EXPECT_EQ(hits(), (Lines{"inflictDamageToDefenser(#51,40)", "inflictDamageToDefenser(#70,40)"}));
    world.unit(10006).center = {10.0f, 11.0f}; // walks in
    world.unit(10007).center = {11.0f, 10.0f}; // so does the second killer
    world.unit(10008).center = {10.0f, 10.0f}; // the attacker's hero is never a target
    run(*bomb, 30);                            // second tick: the tank outside goes, the first killer comes
    EXPECT_EQ(hits(), (Lines{"inflictDamageToDefenser(#51,10)", "inflictDamageToDefenser(#71,10)"}));
    // The second killer is inside as well, but its kind is already taken by the first, so it is
    // left alone.
    run(*bomb, 30);
    EXPECT_EQ(hits(), (Lines{"inflictDamageToDefenser(#51,10)", "inflictDamageToDefenser(#71,10)"}));
    world.unit(10006).center = {30.0f, 30.0f}; // leaves: the kind's mark is free for the second killer
    run(*bomb, 30);
    EXPECT_EQ(hits(), (Lines{"inflictDamageToDefenser(#51,10)", "inflictDamageToDefenser(#72,10)"}));
    run(*bomb, 30); // a target once, whoever of its kind stays outside
    EXPECT_EQ(hits(), (Lines{"inflictDamageToDefenser(#51,10)", "inflictDamageToDefenser(#72,10)"}));
}

// In a live battle a target is struck on the first update after it was named, and the end finds
// nobody left. In a replay the updates strike nobody, and the end then strikes each target once,
// in the order of naming.
TEST_F(StrikeTechsTest, TheEarthquakeHitsEachTargetOnceAsSoonAsItIsNamed) {
    const plist::Elem record = level("earthquake");
    record.addFloat("damage", 25.0f);
    record.addFloat("duration", 2.0f);
    auto depot = makeBuilding(52, 4, {9.0f, 9.0f});
    for (bool replay : {false, true}) {
        world.replay = replay;
        auto quake = make<EarthquakeUpdateLogic>({10.0f, 10.0f});
        quake->setLevel(0);
        for (int ref : {50, 51, 70})
            quake->addTarget(luaKiv::LuaRef{ref});
        quake->update(kStep);
        const Lines first = {"inflictDamageToDefenser(#50,25)", "inflictDamageToDefenser(#51,25)",
                             "inflictDamageToDefenser(#70,25)"};
        EXPECT_EQ(hits(), replay ? Lines{} : first);
        quake->addTarget(luaKiv::LuaRef{50}); // a target already: not struck twice
        quake->addTarget(luaKiv::LuaRef{52});
        quake->update(kStep);
        EXPECT_EQ(hits(), replay ? Lines{} : Lines{"inflictDamageToDefenser(#52,25)"});
        // Sixty steps together with the two above exceed the duration of 2 seconds, so the quake
        // ends by itself within this run.
        run(*quake, 60); // the end hits what is left, in a replay too
        Lines all = first;
        all.push_back("inflictDamageToDefenser(#52,25)");
        EXPECT_EQ(hits(), replay ? all : Lines{});
        // A second end must find nothing left to strike, in either mode.
        quake->end();
        EXPECT_EQ(hits(), Lines{});
    }
}

} // namespace strike_techs_test
