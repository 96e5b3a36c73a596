/*
 * Steps hero logics through time and compares the script calls they make with expected lists. The
 * fixture's fakes supply the battle status, the ability configs and the script answers; heroes
 * take their abilities from those configs, so a config has to be set before addAbility. Calls are
 * recorded until take() empties them, which is why tests drain them after the setup. Status
 * changes reach a hero through the event system, which must be running while heroes live. A second
 * fixture walks a hero along a real path through walls.
 */
#include "sources/gameplay/update_logic/hero_update_logic.h"

#include "native/core/event.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "tests/sources/gameplay/pathfinder/path_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/fake_hero_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hero_update_logic_test {

using Lines = std::vector<std::string>;
// The main hero's calls start with "7:", which lets the healing test tell them from those of its
// targets.
constexpr int kRef = 7;

// Script calls as the tests compare them: without the object's reference, and for the EMP and
// hacking notices without the map point.
std::string shortCall(const std::string& call) {
    // "7:addEmpBlock(x,y,false)" first loses its "7:" and then everything up to the last comma,
    // which leaves "addEmpBlock(false)".
    std::string text = call.substr(call.find(':') + 1);
    for (const char* method : {"addEmpBlock(", "addHacking("})
        if (text.rfind(method, 0) == 0) text = std::string(method) + text.substr(text.rfind(',') + 1);
    return text;
}

// Scripts whose answer to one call may run a hook first (a script that ends another logic).
class HookedScripts : public test::FakeScripts {
public:
    bool callMethod(luaKiv::LuaRef object, const char* method, const battle::ScriptArg* args,
                    int count) override {
        // The call is recorded and its answer settled before the hook runs, so a hook that
        // destroys logics changes neither.
        const bool answer = FakeScripts::callMethod(object, method, args, count);
        if (hook) hook(object.ref, method);
        return answer;
    }
    // A hook may refer to locals of its test, so tests set it back to null once the step is over.
    std::function<void(int, const std::string&)> hook;
};

// Logics keep raw pointers to their positions. The positions are declared first, so they are
// destroyed after the logics.
class HeroLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        event::init();
        // UIDs start again at kFirstUID, which lets tests expect exact UIDs in lookups and logs.
        UnitUpdateLogic::resetUIDs();
        heroes.abilities[HeroAbility::criticalDamage] = critical(1.0f, 4.0f, 1.0f);
    }
    void TearDown() override {
        // Heroes react to events, so they have to go before the event system is shut down.
        logics.clear();
        event::shutdown();
        event::_reset();
    }

    // Note the order: reload before duration. The coefficient 3 and the 2 shots return in
    // "onStartAbility(1,3,2)", after the ability type.
    static hero_battle::AbilityConfig critical(float first, float reload, float duration) {
        hero_battle::AbilityConfig c;
        c.firstStartCountdown = first;
        c.reloadCountdown = reload;
        c.duration = duration;
        c.dpsCoef = 3.0f;
        c.shotsCount = 2;
        return c;
    }

    // The fixture keeps ownership and the caller gets a borrowed pointer, valid until destroy() or
    // logics.clear(). Positions are held by pointer, so a growing vector does not move the object
    // that a logic refers to.
    template <class T, class... Args> T* make(math::Vec2 centre, int ref, Args... args) {
        positions.push_back(test::makePosition(centre, 1));
        auto logic = std::make_unique<T>(positions.back().get(), args...);
        logic->setLuaObject(luaKiv::LuaRef{ref});
        T* raw = logic.get();
        logics.push_back(std::move(logic));
        return raw;
    }
    HeroUpdateLogic* makeHero(int ref = kRef, math::Vec2 centre = {20.0f, 20.0f}) {
        return make<HeroUpdateLogic>(centre, ref, static_cast<Path*>(nullptr));
    }
    UnitUpdateLogic* makeUnit(int ref, math::Vec2 centre) {
        return make<UnitUpdateLogic>(centre, ref, static_cast<Path*>(nullptr), true);
    }
    void destroy(UpdateLogic* logic) {
        // The slot is emptied, not erased, so nothing in the vector moves when a hook calls this
        // in the middle of an update.
        for (auto& owned : logics)
            if (owned.get() == logic) owned.reset();
    }

    test::FakeBattleModel model;
    HookedScripts scripts;
    test::FakeHeroModel heroes;
    test::AssertCapture asserts;
    std::vector<std::unique_ptr<GamePosition>> positions;
    std::vector<std::unique_ptr<UpdateLogic>> logics;
};

// One thing done to the hero before the step that ends at a time: an EMP block or hacking.
struct HeroOp {
    // The operation comes before the step ending at this time, so its seconds count from half a
    // second earlier: a 3 s block at 1.5 covers 1 to 4.
    float at;
    char kind; // 'e' EMP block, 'h' hacking
    float seconds;
    float performance;
};

// The reload is not counted from the end of an activation: the first one ends at 2 and the next
// starts at 4.5, not at 6. A block does hold the countdowns: one that is lifted at 4 puts the next
// start at 4 + 4 = 8. Hacking does not: interrupted at the start of the 1 to 1.5 step, the ability
// is back at 1 + 4 = 5.
TEST_F(HeroLogicTest, AbilityTimelinesAndTheirInterruptions) {
    struct Case {
        const char* name;
        std::vector<HeroOp> ops;
        float until;
        Lines expected; // "time method(args)" and "time end" when an activation stops
    };
    // In the second-block case, the 3 s block would last until 3. The 1 s block set at the start
    // of the step ending at 1 replaces it and ends at 1.5, and the first countdown of 1 then gives
    // 2.5. The hacking case shows the coefficient 3 * 0.5 = 1.5.
    const Case cases[] = {
        {"first start 1, reload 4, duration 1",
         {},
         10.0f,
         {"1 onStartAbility(1,3,2)", "2 end", "4.5 onStartAbility(1,3,2)", "5.5 end",
          "9 onStartAbility(1,3,2)", "10 end"}},
        {"an EMP block on an active ability ends it and restarts the full reload after the block",
         {{1.5f, 'e', 3.0f, 0.0f}},
         10.0f,
         {"1 onStartAbility(1,3,2)", "1.5 addEmpBlock(false)", "1.5 end", "4 removeEmpBlock()",
          "8 onStartAbility(1,3,2)", "9 end"}},
        {"a second block replaces the time left; the first countdown waits for the block",
         {{0.5f, 'e', 3.0f, 0.0f}, {1.0f, 'e', 1.0f, 0.0f}},
         7.0f,
         {"0.5 addEmpBlock(false)", "1 addEmpBlock(true)", "1.5 removeEmpBlock()",
          "2.5 onStartAbility(1,3,2)", "3.5 end", "6 onStartAbility(1,3,2)", "7 end"}},
        {"hacking halves the coefficient while it lasts",
         {{0.5f, 'h', 5.0f, 0.5f}},
         10.0f,
         {"0.5 addHacking(false)", "1 onStartAbility(1,1.5,2)", "2 end", "4.5 onStartAbility(1,1.5,2)",
          "5 removeHacking()", "5.5 end", "9 onStartAbility(1,3,2)", "10 end"}},
        {"hacking an active ability interrupts it",
         {{1.5f, 'h', 1.0f, 0.5f}},
         6.0f,
         {"1 onStartAbility(1,3,2)", "1.5 addHacking(false)", "1.5 end", "2 removeHacking()",
          "5 onStartAbility(1,3,2)", "6 end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logics.clear();
        HeroUpdateLogic* hero = makeHero();
        ASSERT_TRUE(hero->addAbility(HeroAbility::criticalDamage, 1));
        HeroAbility* ability = hero->findAbility(HeroAbility::criticalDamage);
        scripts.take();
        Lines seen;
        bool active = false;
        // The end of an activation is read from the ability's state and compared with the state at
        // the last note. Calls are added first, so an interruption appears after the call that
        // caused it.
        auto note = [&](float t) {
            char time[16];
            std::snprintf(time, sizeof time, "%g ", double(t));
            for (const std::string& call : scripts.take())
                seen.push_back(time + shortCall(call));
            if (active && !ability->isActive()) seen.push_back(std::string(time) + "end");
            active = ability->isActive();
        };
        for (int step = 1; step * 0.5f <= c.until; ++step) {
            const float t = step * 0.5f;
            for (const HeroOp& op : c.ops) {
                // Comparing floats for equality works because the times are multiples of 0.5,
                // which binary floats hold exactly.
                if (op.at != t) continue;
                if (op.kind == 'e')
                    hero->addEmpBlock(op.seconds);
                else
                    hero->addHacking(op.seconds, op.performance);
                // Noting here, before the step, separates what the operation did at once from what
                // the step does under the same time.
                note(t);
            }
            hero->update(0.5f);
            note(t);
        }
        EXPECT_EQ(seen, c.expected);
    }
}

// UIDs are shared by all units, so the plain unit made second takes kFirstUID + 1 and b gets
// kFirstUID + 2. The hero lookup still refuses the plain unit's UID.
TEST_F(HeroLogicTest, HeroesAreKeptInCreationOrderAndFoundByUnitUID) {
    HeroUpdateLogic* a = makeHero(1);
    makeUnit(2, {1.0f, 1.0f});
    HeroUpdateLogic* b = makeHero(3);
    HeroUpdateLogic* c = makeHero(4);
    ASSERT_EQ(HeroUpdateLogic::getHeroesCount(), 3);
    EXPECT_EQ(HeroUpdateLogic::getHero(0), a);
    EXPECT_EQ(HeroUpdateLogic::getHero(1), b);
    EXPECT_EQ(HeroUpdateLogic::getHero(2), c);
    EXPECT_EQ(UnitTarget::getUnitsCount(), 4); // heroes are units too
    EXPECT_EQ(b->getUID(), UnitUpdateLogic::kFirstUID + 2);
    EXPECT_EQ(HeroUpdateLogic::getHeroByUID(b->getUID()), b);
    EXPECT_EQ(HeroUpdateLogic::getHeroByUID(UnitUpdateLogic::kFirstUID + 1), nullptr); // a plain unit
    EXPECT_EQ(a->getType(), UpdateLogic::ltHero);

    destroy(b);
    ASSERT_EQ(HeroUpdateLogic::getHeroesCount(), 2);
    EXPECT_EQ(HeroUpdateLogic::getHero(0), a);
    EXPECT_EQ(HeroUpdateLogic::getHero(1), c);
    EXPECT_EQ(HeroUpdateLogic::getHeroByUID(UnitUpdateLogic::kFirstUID + 2), nullptr);
    // Both ends of the range are checked: 2 is one past the last hero. Each bad index gives null
    // and one report.
    EXPECT_EQ(HeroUpdateLogic::getHero(2), nullptr);
    EXPECT_EQ(HeroUpdateLogic::getHero(-1), nullptr);
    EXPECT_EQ(asserts.expressions(), (std::vector<std::string>{"index >= 0 && index < msHeroes.size()",
                                                               "index >= 0 && index < msHeroes.size()"}));
    logics.clear();
    EXPECT_EQ(HeroUpdateLogic::getHeroesCount(), 0);
}

// A waiting hero keeps its ability but does not count it down. Finishing the battle takes the
// abilities away and ends the waiting too, so a hero that is no longer waiting need not have any.
TEST_F(HeroLogicTest, AHeroWaitsForTheBattleAndLosesItsAbilitiesWhenItEnds) {
    struct Case {
        const char* name;
        int statusAtCreation;
        int statusSent; // -1: nothing sent
        uint8_t event;
        bool waiting;
        bool fires; // the ability with a first countdown of one step fires
        int abilities;
    };
    const Case cases[] = {
        {"created in battle", battle::sBattle, -1, 137, false, true, 1},
        {"created going to battle", battle::sGoingToBattle, -1, 137, true, false, 1},
        {"created without an attack", battle::sInvalid, -1, 137, true, false, 1},
        {"released by the status change to battle", battle::sGoingToBattle, battle::sBattle, 137, false, true,
         1},
        {"a status change below battle keeps it waiting", battle::sInited, battle::sPreview, 137, true, false,
         1},
        {"another event is ignored", battle::sGoingToBattle, battle::sBattle, 133, true, false, 1},
        {"the battle finishing removes the abilities", battle::sBattle, battle::sFinishing, 137, false, false,
         0},
        {"a finished battle also releases a waiting hero", battle::sPreview, battle::sFinished, 137, false,
         false, 0},
    };
    // The first countdown is one step, and the three steps below last 1.5 s, well short of the 4 s
    // reload, so the ability fires once at most.
    heroes.abilities[HeroAbility::criticalDamage] = critical(0.5f, 4.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logics.clear();
        model.status = c.statusAtCreation;
        HeroUpdateLogic* hero = makeHero();
        ASSERT_TRUE(hero->addAbility(HeroAbility::criticalDamage, 1));
        if (c.statusSent >= 0) {
            // The event carries no data, so the hero has to read the status from the model; it
            // must be set before the event is sent.
            model.status = c.statusSent;
            event::send(c.event, nullptr);
        }
        scripts.take();
        for (int i = 0; i < 3; ++i)
            hero->update(0.5f);
        EXPECT_EQ(hero->isWaitingForBattle(), c.waiting);
        EXPECT_EQ(hero->getAbilitiesCount(), c.abilities);
        const Lines calls = scripts.take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "7:onStartAbility(1,3,2)"), c.fires ? 1 : 0);
    }
}

// The status event arrives while the hero is still going through its abilities. The second one
// must not fire after that, and the list is empty once the step returns.
TEST_F(HeroLogicTest, TheBattleEndingInsideAnAbilityCallDropsTheAbilitiesAfterTheStep) {
    heroes.abilities[HeroAbility::criticalDamage] = critical(0.5f, 4.0f, 1.0f);
    heroes.abilities[HeroAbility::fullShield] = critical(0.5f, 4.0f, 1.0f);
    HeroUpdateLogic* hero = makeHero();
    // The order of adding matters: the critical damage fires first and its call ends the battle
    // before the shield's turn, though both countdowns run out in the same step.
    ASSERT_TRUE(hero->addAbility(HeroAbility::criticalDamage, 1));
    ASSERT_TRUE(hero->addAbility(HeroAbility::fullShield, 1));
    // The script's answer to the first activation finishes the battle.
    scripts.hook = [&](int, const std::string& method) {
        if (method != "onStartAbility") return;
        model.status = battle::sFinishing;
        event::send(HeroUpdateLogic::kEventAttackStatusChanged, nullptr);
    };
    EXPECT_TRUE(hero->update(0.5f));
    scripts.hook = nullptr;
    EXPECT_EQ(hero->getAbilitiesCount(), 0);
    EXPECT_FALSE(hero->hasBuff(BuffType::kineticArmorHeroAbility)); // the shield never fired
    // A further step with the abilities gone has to work as well.
    EXPECT_TRUE(hero->update(0.5f));
}

// The log line holds the UID, the type, then the first countdown, the duration and the reload: 2,
// 5 and 12 for the shield. An ability added twice is refused without a report, an unknown type
// with one.
TEST_F(HeroLogicTest, AbilitiesAreAddedOncePerTypeAndLoggedDuringAnAttack) {
    heroes.abilities[HeroAbility::fullShield] = critical(2.0f, 12.0f, 5.0f);
    heroes.abilities[HeroAbility::healing] = critical(1.0f, 1.0f, 1.0f);
    HeroUpdateLogic* hero = makeHero();
    EXPECT_TRUE(hero->addAbility(HeroAbility::fullShield, 2));
    EXPECT_FALSE(hero->addAbility(HeroAbility::fullShield, 3));
    EXPECT_TRUE(hero->addAbility(HeroAbility::criticalDamage, 1));
    EXPECT_EQ(heroes.log, (Lines{"ability 10000 0 2 5 12", "ability 10000 1 1 1 4"}));
    EXPECT_FALSE(hero->addAbility(5, 1));
    EXPECT_EQ(asserts.expressions(),
              (std::vector<std::string>{"type < gameAPI::Hero::numAbilityTypes", "0"}));
    heroes.mode = 0; // the player's own base: nothing is logged
    EXPECT_TRUE(hero->addAbility(HeroAbility::healing, 1));
    EXPECT_EQ(heroes.log.size(), 2u);
    EXPECT_EQ(hero->getAbilitiesCount(), 3);
    asserts.clear();
    // With three abilities the list is full, and that is reported before the repeated type is
    // looked at.
    EXPECT_FALSE(hero->addAbility(HeroAbility::healing, 1));
    EXPECT_EQ(asserts.expressions(), (std::vector<std::string>{"mAbilities.canAdd()"}));

    // The replay restores the recorded countdowns.
    EXPECT_TRUE(HeroUpdateLogic::useAbility(hero->getUID(), HeroAbility::criticalDamage, 2.0f, 5.0f, 12.0f));
    const HeroAbility* critical = hero->findAbility(HeroAbility::criticalDamage);
    EXPECT_EQ(critical->getFirstStartCountdown(), 2.0f);
    EXPECT_EQ(critical->getDuration(), 5.0f);
    EXPECT_EQ(critical->getReloadCountdown(), 12.0f);
    // No hero has this UID, so nothing is changed and the answer is false.
    EXPECT_FALSE(HeroUpdateLogic::useAbility(hero->getUID() + 1, HeroAbility::criticalDamage, 1, 1, 1));
}

// A missing config does not stop the ability from being added. Its countdowns of 1000 s keep it
// from firing any time soon.
TEST_F(HeroLogicTest, AnAbilityWithoutConfigKeepsItsConstructionCountdowns) {
    heroes.abilities.clear();
    HeroUpdateLogic* hero = makeHero();
    EXPECT_TRUE(hero->addAbility(HeroAbility::healing, 1));
    const HeroAbility* healing = hero->findAbility(HeroAbility::healing);
    ASSERT_NE(healing, nullptr);
    EXPECT_EQ(healing->getFirstStartCountdown(), 1000.0f);
    EXPECT_EQ(healing->getReloadCountdown(), 1000.0f);
    EXPECT_EQ(healing->getDuration(), 0.0f);
}

TEST_F(HeroLogicTest, ConfigValuesThatWouldTurnEffectsAroundAreRefused) {
    // Negative and not-a-number values become 0 when the ability takes its config. A negative
    // coefficient would otherwise turn damage into healing.
    hero_battle::AbilityConfig bad = critical(-1.0f, std::nanf(""), 1.0f);
    bad.dpsCoef = -3.0f;
    heroes.abilities[HeroAbility::criticalDamage] = bad;
    HeroUpdateLogic* hero = makeHero();
    ASSERT_TRUE(hero->addAbility(HeroAbility::criticalDamage, 1));
    const auto* critical = static_cast<const CriticalDamage*>(hero->findAbility(HeroAbility::criticalDamage));
    EXPECT_EQ(critical->getFirstStartCountdown(), 0.0f);
    EXPECT_EQ(critical->getReloadCountdown(), 0.0f);
    EXPECT_EQ(critical->getDpsCoef(), 0.0f);
}

// The result is true just for a buff that starts. The cases share one hero and depend on their
// order: the second renews the shield that the first one started.
TEST_F(HeroLogicTest, ForcedBuffsTellTheScriptOnlyWhenTheyStart) {
    struct Case {
        const char* name;
        int type;
        float value;
        float duration;
        bool result;
        Lines calls;
    };
    const Case cases[] = {
        {"a new hero-ability shield", 6, 200.0f, 5.0f, true, {"7:onAddBuff(6,200,5)"}},
        {"the same shield again only takes the new values", 6, 100.0f, 4.0f, false, {}},
        {"an attack bonus is not special here", 2, 1.5f, 2.0f, true, {"7:onAddBuff(2,1.5,2)"}},
        {"a type past the buffs", 7, 1.0f, 1.0f, false, {}},
        {"a negative type", -1, 1.0f, 1.0f, false, {}},
        {"a value that is not a number", 0, std::nanf(""), 1.0f, false, {}},
    };
    HeroUpdateLogic* hero = makeHero();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts.take();
        EXPECT_EQ(hero->addBuffForce(c.type, c.value, c.duration), c.result);
        EXPECT_EQ(scripts.take(), c.calls);
    }
    // The renewal took the new value although it is lower, 100 in place of 200, and counted a
    // second reference.
    EXPECT_EQ(hero->getBuff(BuffType::kineticArmorHeroAbility)->getValue(), 100.0f);
    EXPECT_EQ(hero->getBuff(BuffType::kineticArmorHeroAbility)->getRefs(), 2);
    // The hero-ability shield is a buff of its own and leaves the ordinary kinetic armour unset.
    EXPECT_FALSE(hero->hasBuff(BuffType::kineticArmor));
}

// The capacity is fixed when the ability fires: 200 at full performance, 200 * 0.5 = 100 while
// hacked at 0.5.
TEST_F(HeroLogicTest, AFullShieldGrantsItsCapacityScaledByHacking) {
    hero_battle::AbilityConfig shield = critical(0.5f, 10.0f, 3.0f);
    shield.shield = 200.0f;
    heroes.abilities[HeroAbility::fullShield] = shield;
    for (float performance : {1.0f, 0.5f}) {
        SCOPED_TRACE(performance);
        logics.clear();
        HeroUpdateLogic* hero = makeHero();
        ASSERT_TRUE(hero->addAbility(HeroAbility::fullShield, 1));
        // Hacking has to come before the step, because the first countdown of 0.5 runs out in it.
        if (performance < 1.0f) hero->addHacking(5.0f, performance);
        EXPECT_EQ(hero->getHackingPerformance(), performance);
        hero->update(0.5f);
        EXPECT_EQ(hero->getBuff(BuffType::kineticArmorHeroAbility)->getValue(), 200.0f * performance);
        // The buff still has its full 3 s: the step that grants it takes nothing off its time.
        EXPECT_EQ(hero->getBuff(BuffType::kineticArmorHeroAbility)->getTime(), 3.0f);
        hero->removeHacking();
        EXPECT_EQ(hero->getHackingPerformance(), 1.0f);
    }
    // One sound for each of the two activations; hacking does not silence it.
    EXPECT_EQ(heroes.sounds, (Lines{"tech_energy_shield_drop", "tech_energy_shield_drop"}));
}

// The block and the hacking have 3 s left and no step is run, so the calls seen come from the
// state change itself. Something that was not set is not removed, so it gives no call.
TEST_F(HeroLogicTest, RisingEndsBlockAndHacking) {
    struct Case {
        const char* name;
        bool blocked;
        bool hacked;
        int state;
        Lines calls;
    };
    const Case cases[] = {
        {"rising, blocked and hacked",
         true,
         true,
         UnitTarget::stateRising,
         {"removeEmpBlock()", "removeHacking()"}},
        {"rising, only hacked", false, true, UnitTarget::stateRising, {"removeHacking()"}},
        {"rising, neither", false, false, UnitTarget::stateRising, {}},
        {"dying keeps both", true, true, UnitTarget::stateDead, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logics.clear();
        HeroUpdateLogic* hero = makeHero();
        if (c.blocked) hero->addEmpBlock(3.0f);
        if (c.hacked) hero->addHacking(3.0f, 0.5f);
        // Drops the calls made when the block and the hacking began.
        scripts.take();
        hero->setState(c.state);
        Lines calls;
        for (const std::string& call : scripts.take())
            calls.push_back(shortCall(call));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(hero->isEmpBlocked(), c.blocked && c.state != UnitTarget::stateRising);
        EXPECT_EQ(hero->isHacked(), c.hacked && c.state != UnitTarget::stateRising);
    }
}

// Targets have to be alive, on the healer's side and closer than the radius. A hero stands in both
// the units' and the heroes' list, so it is healed twice. Buildings are healed by a defender,
// through a negative receiveDamage.
TEST_F(HeroLogicTest, HealingReachesFriendsInRangeOnly) {
    hero_battle::AbilityConfig heal = critical(0.5f, 10.0f, 1.0f);
    heal.radius = 25.0f; // 5 cells
    heal.hpRecover = 40.0f;
    heroes.abilities[HeroAbility::healing] = heal;
    scripts.answers["heal"] = true;
    scripts.answers["receiveDamage"] = true;
    struct Case {
        const char* name;
        bool healerEnemy;
        bool replay;
        Lines heals;
    };
    const Case cases[] = {
        {"a defending healer: friends in range, a friendly hero twice, buildings",
         false,
         false,
         {"21:heal(40)", "21:onHealEffect()", "25:heal(40)", "25:onHealEffect()", "25:heal(40)",
          "25:onHealEffect()", "31:receiveDamage(-40)", "31:onHealEffect()"}},
        {"an attacking healer heals no buildings",
         true,
         false,
         {"21:heal(40)", "21:onHealEffect()", "25:heal(40)", "25:onHealEffect()", "25:heal(40)",
          "25:onHealEffect()"}},
        {"a replay heals nothing", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This also removes the units and buildings of the last case, which would otherwise still
        // be in the lists that the healer searches.
        logics.clear();
        heroes.mode = c.replay ? hero_battle::kModeReplay : hero_battle::kModeAttack;
        HeroUpdateLogic* healer = makeHero(kRef, {20.0f, 20.0f});
        healer->setIsEnemy(c.healerEnemy);
        ASSERT_TRUE(healer->addAbility(HeroAbility::healing, 1));
        // The healer stands at (20, 20) with a reach of 5 cells: 4.999 cells away is healed and
        // exactly 5 is not.
        makeUnit(21, {20.0f, 24.999f})->setIsEnemy(c.healerEnemy); // just inside
        makeUnit(22, {25.0f, 20.0f})->setIsEnemy(c.healerEnemy);   // exactly on the radius
        makeUnit(23, {21.0f, 20.0f})->setIsEnemy(!c.healerEnemy);  // the other side
        // One cell away and on the healer's side, so its state is the sole reason to skip it.
        UnitUpdateLogic* dead = makeUnit(24, {19.0f, 20.0f});
        dead->setIsEnemy(c.healerEnemy);
        dead->setState(UnitTarget::stateDead);
        makeHero(25, {22.0f, 21.0f})->setIsEnemy(c.healerEnemy);
        // About 2.8 cells away, well in range; the next building is about 14 cells away.
        make<BuildingUpdateLogic>({18.0f, 18.0f}, 31);
        make<BuildingUpdateLogic>({30.0f, 30.0f}, 32); // out of range
        scripts.take();
        healer->update(0.5f);
        Lines heals;
        Lines starts;
        for (const std::string& call : scripts.take()) {
            if (call.find("onStartAbility") != std::string::npos)
                starts.push_back(call);
            else if (call.rfind("7:", 0) != 0)
                heals.push_back(call);
        }
        EXPECT_EQ(heals, c.heals);
        // 5 is the radius in cells, 25 / 5. The start is told to the script in each case, even in
        // a replay that heals nothing.
        EXPECT_EQ(starts, (Lines{"7:onStartAbility(2,5,1)"}));
    }
}

// The healer is in the middle of its targets when two of them are destroyed, so pointers gathered
// before the first heal may not be used unchecked afterwards.
TEST_F(HeroLogicTest, AUnitEndedByAHealCallIsSkipped) {
    hero_battle::AbilityConfig heal = critical(0.5f, 10.0f, 1.0f);
    heal.radius = 25.0f;
    heal.hpRecover = 10.0f;
    heroes.abilities[HeroAbility::healing] = heal;
    scripts.answers["heal"] = true;
    HeroUpdateLogic* healer = makeHero();
    ASSERT_TRUE(healer->addAbility(HeroAbility::healing, 1));
    makeUnit(21, {21.0f, 20.0f});
    UnitUpdateLogic* second = makeUnit(22, {22.0f, 20.0f});
    HeroUpdateLogic* hero = makeHero(23, {20.0f, 21.0f});
    // The first heal's script ends the other unit and the other hero.
    scripts.hook = [&](int ref, const std::string& method) {
        // Unit 21 was made first and is healed first, so units 22 and 23 are still to come when
        // they are destroyed.
        if (ref == 21 && method == "heal") {
            destroy(second);
            destroy(hero);
        }
    };
    scripts.take();
    healer->update(0.5f);
    scripts.hook = nullptr;
    Lines heals;
    for (const std::string& call : scripts.take())
        if (call.find(":heal(") != std::string::npos) heals.push_back(call);
    // A heal of the healer itself would show here as "7:heal(10)", so the list also proves that it
    // does not heal itself.
    EXPECT_EQ(heals, (Lines{"21:heal(10)"}));
}

// The share turned is 10 times the step, held between 0.01 and 1: a step of 1/30 turns a third,
// 0.5 s would give 5 and turns all the way, and 0 s still turns 1 of 100 degrees.
TEST_F(HeroLogicTest, TheModelTurnsTheShortWayAtAThirdPerStep) {
    struct Case {
        const char* name;
        float heading;
        float target;
        float dt;
        float expected;
    };
    const float k = 1.0f / 3.0f;
    // From 10 to 305 the difference is 295, which is more than half a turn, so it becomes 295 -
    // 360 = -65. The result is about -11.7: the heading is not brought back into 0 to 360.
    const Case cases[] = {
        {"from 10 to 305 turns back by 65", 10.0f, 305.0f, 1.0f / 30.0f, 10.0f - 65.0f * k},
        {"from 300 to 10 turns on by 70", 300.0f, 10.0f, 1.0f / 30.0f, 300.0f + 70.0f * k},
        {"a long step turns all the way", 0.0f, 90.0f, 0.5f, 90.0f},
        {"a tiny step turns at least a hundredth", 0.0f, 100.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(HeroUpdateLogic::turnHeading(c.heading, c.target, c.dt), c.expected, 1e-4f);
    }
    // The turn slows down as the heading nears the target: 90 left gives 30, 60 left gives 20 and
    // 40 left gives 13.3.
    float heading = 0.0f;
    std::vector<float> turns;
    for (int i = 0; i < 3; ++i) {
        const float next = HeroUpdateLogic::turnHeading(heading, 90.0f, 1.0f / 30.0f);
        turns.push_back(next - heading);
        heading = next;
    }
    EXPECT_NEAR(turns[0], 30.0f, 1e-4f);
    EXPECT_NEAR(turns[1], 20.0f, 1e-4f);
    EXPECT_NEAR(turns[2], 40.0f / 3.0f, 1e-4f);
}

// No entity can be made here, so the calls that follow have to cope with its absence. The fire
// animation leaves the state untouched, and a step still succeeds.
TEST_F(HeroLogicTest, WithoutModelsTheModelOperationsDoNothing) {
    HeroUpdateLogic* hero = makeHero();
    EXPECT_EQ(hero->addHeroEntity({5.0f, 6.0f}, 2.0f), nullptr);
    EXPECT_EQ(hero->getHeroEntity(), nullptr);
    hero->setMainAnimationsSpeed(2.0f, 3.0f, 4.0f);
    hero->startFireAnimation();
    hero->setHeroScale(2.0f);
    EXPECT_FALSE(hero->getModelState().firing);
    EXPECT_EQ(hero->getModelState().currentAnim, -1);
    EXPECT_EQ(hero->getModelState().idleAnim, HeroUpdateLogic::kNoAnim);
    EXPECT_TRUE(hero->update(1.0f / 30.0f));
}

} // namespace hero_update_logic_test

namespace hero_walk_test {

// A hero on a map object walking along a row with two wall cells in its middle.
class HeroWalkTest : public test::PathFixture {
protected:
    void SetUp() override {
        test::PathFixture::SetUp();
        // The walls are cells 3 and 4 of the row, so a walk from 0 to 8 has to cross both.
        grid({"...ww....."});
    }

    test::FakeBattleModel model;
    test::FakeScripts scripts;
    // Kept in the fixture because the hero logics hold raw pointers to them; earlier paths stay
    // alive while later cases run.
    std::vector<std::unique_ptr<Path>> paths;
};

// Every walker passes through the walls and reports being in the portal while doing so. What
// differs is whether the script is told to show it.
TEST_F(HeroWalkTest, OnlyAHeroDefenderShowsTheWallPortal) {
    struct Case {
        const char* name;
        int walker;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a hero defender", pathfinder::kHeroDefencer, {"onSpawnWallPortalFX()", "onFinishWallPortalFX()"}},
        {"a default walker", pathfinder::kDefaulWalker, {}},
        {"a flyer", pathfinder::kFlyWalker, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameLuaObject* owner = object("hero", true);
        owner->getGamePosition()->setSize(1);
        owner->getGamePosition()->setPosition({0.0f, 0.0f});
        paths.push_back(std::make_unique<Path>(math::Vec2(0.0f, 0.0f), 1.0f, 1, c.walker, owner));
        paths.back()->setCanWriteToLog(false);
        // The logic is created through the map object, which the path also has as its owner, so
        // both work on the same position.
        auto* hero = owner->createUpdateLogic<HeroUpdateLogic>(owner->getGamePosition(), paths.back().get());
        ASSERT_NE(hero, nullptr);
        ASSERT_TRUE(paths.back()->gotoPos({8.0f, 0.0f}));
        scripts.take();
        bool crossed = false;
        std::vector<std::string> calls;
        // 300 steps of 1/30 s are 10 s, enough for the 8 cells; the path is expected to be
        // finished afterwards.
        for (int i = 0; i < 300; ++i) {
            hero->update(1.0f / 30.0f);
            // The state lasts for part of the walk, so it is sampled after every step and
            // remembered.
            crossed = crossed || hero->isInWallPortal();
            // The walk makes other calls too; keeping those that name the portal leaves one start
            // and one finish to compare, in that order.
            for (const std::string& call : scripts.take())
                if (call.find("WallPortal") != std::string::npos)
                    calls.push_back(call.substr(call.find(':') + 1));
        }
        EXPECT_TRUE(crossed);
        EXPECT_FALSE(hero->isInWallPortal());
        EXPECT_TRUE(paths.back()->isFinished());
        EXPECT_EQ(calls, c.calls);
    }
}

} // namespace hero_walk_test
