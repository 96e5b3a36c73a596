// The replay listener driven by the real attack-log player: a log recorded with the recorder's
// operations is played back, and the script calls, the logics' state and the attack state show
// what each record did.
#include "sources/root/attack_listener.h"

#include "native/core/event.h"
#include "native/core/vary.h"
#include "sources/gameplay/techs_logic/tech_update_logic.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/tools/lua_support/request_functions.h"
#include "tests/sources/gameapi/logic/attack/attack_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/fake_hero_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace attack_listener_test {

using gameAPI::AttackLog;
using Lines = std::vector<std::string>;

// Unit group types 100 + 10 * army + group, technology group types 200 + 10 * army + group.
class FakeAttack : public gameAPI::ReplayAttackState {
public:
    // Army 1, group 1 gives 111, the first argument the onSpawnReinfUnit row expects. With armies
    // and groups below 10 each pair has its own number, and none reaches the 200s of the
    // technologies.
    int getUnitGroupType(int army, int group) override { return 100 + 10 * army + group; }
    int getTechGroupType(int army, int group) override { return 200 + 10 * army + group; }
    // The cast drops the fraction, so 42.9 seconds are noted as "timer 42".
    void setBattleTimerSeconds(float seconds) override {
        lines.push_back("timer " + std::to_string(int(seconds)));
    }
    // The line is noted before the player is touched, so a call after the player has stopped would
    // still show up as a second "finish".
    void finishBattle() override {
        lines.push_back("finish");
        // Only a player still running is finished. The pointer is null outside replay(), hence the
        // first half of the test.
        if (player && player->getStatus() == AttackLog::sPlaying) player->finishReplay();
    }
    Lines lines;
    // Not owned: replay() points it at its local player and sets it back to null before that
    // player goes.
    AttackLog* player = nullptr;
};

// A tower that counts its shots.
class CountingTower : public towers_logic::TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    // Stands in for the real shot, so the count shows whether the listener's checks let a shot
    // through.
    void shoot() override { ++shots; }
    int shots = 0;
};

// A technology that notes its end.
class NotedTech : public techs_logic::TechUpdateLogic {
public:
    using TechUpdateLogic::TechUpdateLogic;
    int getTechType() const override { return ttKineticArmor; }
    // Replaces the base's end and only sets the flag, so a technology can be seen ended without
    // its other effects.
    void end() override { ended = true; }
    bool ended = false;
};

// The UIDs follow the order of creation after resetUIDs(), so this holds only while SetUp makes
// the unit first and the hero second. SetUp checks both.
constexpr int kUnit = 10000; // script object 1
constexpr int kHero = 10001; // script object 2
// One number serves as the building's id in the model, its UID and its script object, so "20:"
// before an expected call means this building.
constexpr int kBuilding = 20;
constexpr int kTower = 30;
constexpr int kPad = 40; // hosts hero type 1
// The technology's UID, kept apart from its script object 60, so a mix-up of the two would show.
constexpr int kTech = 6;

// Holds one battle of six objects: a unit, a hero, a building, a tower, a hero pad and a
// technology. A test hands replay() a function that records operations, then compares the returned
// script calls, the objects' state, the lines of the attack and the captured assertions.
class AttackListenerTest : public ::testing::Test {
public: // the rows of the table reach the fixture
    // The table's test calls this again for each later row, so it must work on a fixture that has
    // already been torn down once.
    void SetUp() override {
        event::init();
        vary::init();
        vary::QueueInfo info = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        // The player's queue has to exist before a replay starts. A failed assertion here leaves
        // SetUp at once, with the objects' pointers still null.
        ASSERT_TRUE(vary::createQueue(AttackLog::kQueue, info));
        // Without the reset a second SetUp would go on counting, and kUnit and kHero would name
        // nothing.
        UnitUpdateLogic::resetUIDs();
        heroes.abilities[HeroAbility::criticalDamage] = hero_battle::AbilityConfig{};
        // Hero type 1 is the only one with a pad: heroSpawnAtPad(1) finds this pad, while
        // heroSpawnAtPad(2) is reported as an invalid one.
        heroes.pads[kPad].heroType = 1;
        scripts.answers["spawnHero"] = true;

        unit = make<UnitUpdateLogic>(1, nullptr, true);
        // The onUnitShield row expects the shield to be active after its record, so the unit is
        // given one first.
        unit->setupShield(5.0f);
        hero = make<HeroUpdateLogic>(2, nullptr);
        model.addBuilding(kBuilding, 5);
        building = make<BuildingUpdateLogic>(kBuilding);
        building->setBuildingUID(kBuilding);
        model.addBuilding(kTower, 16);
        tower = make<CountingTower>(kTower);
        tower->setBuildingUID(kTower);
        // The tower carries the same number under both kinds of id, so a lookup by either one
        // leads to it.
        tower->setGameAPIBaseObjectUniqueID(kTower);
        model.addBuilding(kPad, 44);
        pad = make<HeropadUpdateLogic>(kPad);
        pad->setBuildingUID(kPad);
        tech = make<NotedTech>(60);
        tech->setUID(kTech);
        // The rows name objects by these constants. If the numbering changed, this stops the test
        // here instead of letting every row fail on a missing unit.
        ASSERT_EQ(unit->getUID(), kUnit);
        ASSERT_EQ(hero->getUID(), kHero);
    }
    void TearDown() override {
        // The logics go first, while the event and vary systems they were made under are still up.
        // The raw pointers below are stale from here until the next SetUp.
        logics.clear();
        vary::shutdown();
        event::shutdown();
        event::_reset();
    }

    // Builds a logic on a position of its own and gives it script object ref, the number before
    // the colon in an expected call such as "1:replay_respawn()". The fixture keeps the object;
    // the caller gets a plain pointer that lasts until TearDown.
    template <class T, class... Args> T* make(int ref, Args... args) {
        // The x coordinate grows with each object made: 20 for the first, 21 for the second.
        // TearDown keeps the positions, so the six objects of a second SetUp start at 26.
        positions.push_back(test::makePosition({20.0f + float(positions.size()), 20.0f}, 1));
        auto logic = std::make_unique<T>(positions.back().get(), args...);
        // Taken before the move below, which leaves logic empty.
        T* raw = logic.get();
        raw->setLuaObject(luaKiv::LuaRef{ref});
        logics.push_back(std::move(logic));
        return raw;
    }

    // Records one operation, plays the log back into the game's listener and gives the script
    // calls it made.
    Lines replay(const std::function<bool(AttackLog&)>& record) {
        // The recorder lives to the end of the function, so the bytes handed to the player stay
        // valid through the whole replay.
        AttackLog recorder;
        EXPECT_TRUE(recorder.initRecorder());
        EXPECT_TRUE(recorder.startRecord(100));
        // An operation the recorder refuses returns false and fails here, rather than showing up
        // later as a missing script call.
        EXPECT_TRUE(record(recorder));
        EXPECT_TRUE(recorder.finishRecord());
        AttackLog player;
        // Set before the replay starts, so that finishBattle() can reach the player from inside
        // update().
        attack.player = &player;
        EXPECT_TRUE(player.initPlayer(reinterpret_cast<const char*>(recorder.getData()),
                                      int(recorder.getDataSize())));
        EXPECT_TRUE(player.startReplay(180));
        gameAPI::AttackListener listener(attack);
        player.setReplayListener(&listener);
        // Drops the calls made so far, by SetUp or by the test itself, so the result holds the
        // replay's calls alone.
        scripts.take();
        // Steps of one second, 50 at most: a log that never ends fails the status check below
        // instead of hanging the test.
        for (int i = 0; i < 50 && player.getStatus() == AttackLog::sPlaying; ++i)
            player.update(1.0f);
        EXPECT_EQ(player.getStatus(), AttackLog::sFinished);
        // The player is about to go out of scope, and the attack outlives it.
        attack.player = nullptr;
        return scripts.take();
    }

    test::FakeBattleModel model;
    test::FakeScripts scripts;
    test::FakeHeroModel heroes;
    test::AssertCapture asserts;
    FakeAttack attack;
    // Declared before the logics and so destroyed after them: each logic holds a plain pointer to
    // its position.
    std::vector<std::unique_ptr<GamePosition>> positions;
    std::vector<std::unique_ptr<UpdateLogic>> logics;
    // This pointer and the five below look into logics and own nothing.
    UnitUpdateLogic* unit = nullptr;
    HeroUpdateLogic* hero = nullptr;
    BuildingUpdateLogic* building = nullptr;
    CountingTower* tower = nullptr;
    HeropadUpdateLogic* pad = nullptr;
    NotedTech* tech = nullptr;
};

// Two points, matching the count of 2 that the unitMove records pass along with it.
const math::Vec2 kPath[] = {{21.0f, 20.0f}, {22.0f, 21.0f}};

// Every listener operation: the recorder's operation, the script calls its replay makes, and what
// else it changed (checked by the row, null when nothing).
struct Case {
    // Must be spelled as the listener name in the log's layout, since the check for missing rows
    // compares the two. Several rows may share a name.
    const char* operation;
    // Makes the records and returns whether the recorder took them. A row needing two joins them
    // with &&, which also fixes their order.
    std::function<bool(AttackLog&)> record;
    Lines calls; // the calls, or for a hero row the first ones (the hero's own notices follow)
    // Runs after the calls have been compared, on the objects as the replay left them. The default
    // lets a row leave it out.
    std::function<void(AttackListenerTest&)> check = nullptr;
};

// Each row plays on newly made objects, so no row can rely on what an earlier one did.
const Case kCases[] = {
    {"onSpawnOwnUnit",
     [](AttackLog& l) {
         // Coordinates lose their fraction toward zero: -3.7 becomes -3, not -4, and 40.2 becomes
         // 40. Army 0, group 2 becomes type 102.
         return l.spawnUnit(0, 2, {-3.7f, 40.2f}, false);
     },
     {"spawnUnit(102,(-3,40),true)"}},
    {"onSpawnReinfUnit",
     [](AttackLog& l) {
         return l.spawnUnit(1, 1, {5, 6}, false);
     },
     {"spawnUnit(111,(5,6),true)"}},
    {"onSpawnMercUnit",
     [](AttackLog& l) {
         // Army 2 gets a script function of its own, which takes the army and group as recorded: 2
         // and 4 arrive unchanged instead of type 124.
         return l.spawnUnit(2, 4, {7, 8}, false);
     },
     {"spawnSpecialUnit(2,4,(7,8))"}},
    {"onSpawnDailyUnit",
     [](AttackLog& l) {
         // Army 3, group 4 becomes 100 + 30 + 4 = 134.
         return l.spawnUnit(3, 4, {1, 2}, false);
     },
     {"spawnUnit(134,(1,2),true)"}},
    {"onSpawnClone",
     [](AttackLog& l) {
         // The last argument marks a clone, and then the recorded army does not count: the type is
         // that of army 0, so group 3 gives 103 and not 123.
         return l.spawnUnit(2, 3, {9, 10}, true);
     },
     {"cloneUnit(103,(9,10))"}},
    {"onUnitDamage", [](AttackLog& l) { return l.unitDamage(kUnit, -30); }, {"1:replay_receiveDamage(-30)"}},
    {"onUnitRespawn", [](AttackLog& l) { return l.unitRespawn(kUnit); }, {"1:replay_respawn()"}},
    {"onUnitAnabiosis", [](AttackLog& l) { return l.unitAnabiosis(kUnit); }, {"1:replay_anabiosis()"}},
    {"onUnitDurability",
     [](AttackLog& l) { return l.unitDurability(kUnit, true); },
     {"1:replay_durability(true)"}},
    {"onTowerDurability",
     [](AttackLog& l) { return l.towerDurability(kTower, false); },
     {"30:replay_durability(false)"}},
    {"onTowerAbsorbDamage",
     [](AttackLog& l) { return l.towerAbsorbDamage(kTower); },
     {"30:replay_absorbDamage()"}},
    {"onUnitAbsorbDamage",
     [](AttackLog& l) { return l.unitAbsorbDamage(kUnit); },
     {"1:replay_absorbDamage()"}},
    {"onUnitReactivity",
     [](AttackLog& l) { return l.unitStartReactivity(kUnit, 0.25f); },
     {"1:replay_startReactivity(0.25)"}},
    {"onUnitReversibility",
     [](AttackLog& l) { return l.unitStartReversibility(kUnit); },
     {"1:replay_startReversibility()"}},
    {"onUnitAttack", [](AttackLog& l) { return l.unitAttack(kUnit); }, {"1:replay_attackTarget()"}},
    {"onUnitMove",
     [](AttackLog& l) {
         // The expected call carries no path, so this row shows that the unit is sent off, not
         // where it goes.
         return l.unitMove(kUnit, {20.0f, 20.0f}, kPath, 2, 0.5f);
     },
     {"1:gotoNewDestination()"}},
    {"onUnitTarget",
     [](AttackLog& l) { return l.unitTarget(kUnit, 0, kHero); },
     {"1:replay_setTargetByUID(10001,#2)"}},
    {"onUnitTarget",
     [](AttackLog& l) { return l.unitTarget(kUnit, 1, kBuilding); },
     {"1:replay_setTargetByUID(20,nil)"}},
    {"onUnitTargetCrit", [](AttackLog& l) { return l.unitTargetCrit(kUnit); }, {"1:replay_onTargetCrit()"}},
    {"onTowerTargetCrit",
     [](AttackLog& l) { return l.towerTargetCrit(kTower, 3); },
     {"30:replay_onTargetCrit(3)"}},
    {"onUnitBerserk",
     [](AttackLog& l) { return l.unitStartBerserkEffect(kUnit); },
     {"1:replay_onUnitStartBerserkEffect()"}},
    {"onTowerBerserk",
     [](AttackLog& l) { return l.towerStartBerserkEffect(kTower); },
     {"30:replay_onTowerStartBerserkEffect()"}},
    {"onUnitQuantum",
     [](AttackLog& l) { return l.unitStartQuantumEffect(kUnit); },
     {"1:replay_onUnitStartQuantumEffect()"}},
    {"onUnitReflectDamage",
     [](AttackLog& l) { return l.unitReflectDamage(kUnit, -20); },
     {"1:replay_onUnitReflectionDamage(-20)"}},
    {"onTowerReflectDamage",
     [](AttackLog& l) { return l.towerReflectDamage(kTower, 9); },
     {"30:replay_onTowerReflectionDamage(9)"}},
    {"onTowerQuantum",
     [](AttackLog& l) { return l.towerStartQuantumEffect(kTower); },
     {"30:replay_towerStartQuantumEffect()"}},
    {"onUnitShield",
     [](AttackLog& l) { return l.unitShield(kUnit, true); },
     {"1:onShieldActivated()"},
     [](AttackListenerTest& t) { EXPECT_TRUE(t.unit->isShieldActive()); }},
    {"onHeroSpawn",
     [](AttackLog& l) {
         // Here too -1.5 becomes -1. The 300 shows that a coordinate past 255 comes through the
         // log whole.
         return l.heroSpawn(2, {-1.5f, 300.0f});
     },
     {"spawnHero(2,(-1,300))"}},
    {"onHeroSpawnAtPad",
     [](AttackLog& l) { return l.heroSpawnAtPad(1); },
     {"40:spawnHero()"},
     [](AttackListenerTest& t) { EXPECT_EQ(t.pad->getSpawnedHeroes(), 1); }},
    {"onHeroHealth", [](AttackLog& l) { return l.heroHealth(kHero, 55); }, {"2:replay_setHealthPercent(55)"}},
    {"onHeroAbility",
     [](AttackLog& l) { return l.heroAbility(kHero, HeroAbility::criticalDamage, 1, 2, 0.5f); },
     {},
     [](AttackListenerTest& t) {
         // SetUp gave the hero no ability, so one found here was added by the record. Its three
         // countdowns must be the recorded 1, 2 and 0.5.
         const HeroAbility* ability = t.hero->findAbility(HeroAbility::criticalDamage);
         ASSERT_NE(ability, nullptr);
         EXPECT_EQ(ability->getFirstStartCountdown(), 1.0f);
         EXPECT_EQ(ability->getDuration(), 2.0f);
         EXPECT_EQ(ability->getReloadCountdown(), 0.5f);
     }},
    {"onHeroGoToPad", [](AttackLog& l) { return l.heroGoToHeroPad(kHero); }, {"2:replay_goToHeroPad()"}},
    {"onHealEffect", [](AttackLog& l) { return l.healEffect(kUnit); }, {"1:replay_onHealEffect()"}},
    {"onHealEffect", [](AttackLog& l) { return l.healEffect(kBuilding); }, {"20:replay_onHealEffect()"}},
    {"onBuildingDamage",
     [](AttackLog& l) { return l.buildingDamage(kBuilding, 55); },
     {"replay_inflictDamageToBuildingByUID(20,55)"}},
    {"onTowerTarget",
     [](AttackLog& l) { return l.towerTarget(kTower, kUnit, true); },
     {},
     [](AttackListenerTest& t) { EXPECT_EQ(t.tower->getTarget().getUnit(), t.unit); }},
    {"onTowerTarget",
     [](AttackLog& l) { return l.towerTarget(kTower, kBuilding, false); },
     {},
     [](AttackListenerTest& t) { EXPECT_EQ(t.tower->getTarget().getBuilding(), t.building); }},
    {"onTowerTarget",
     [](AttackLog& l) { return l.towerTarget(kTower, -1, true); },
     {},
     [](AttackListenerTest& t) { EXPECT_FALSE(t.tower->getTarget().hasTarget()); }},
    {"onTowerShoot",
     [](AttackLog& l) { return l.towerTarget(kTower, kUnit, true) && l.towerShoot(kTower); },
     {},
     [](AttackListenerTest& t) { EXPECT_EQ(t.tower->shots, 1); }},
    {"onTimeLeft",
     [](AttackLog& l) { return l.unitAttack(kUnit) && l.setTimeLeft(42.9f); },
     {"1:replay_attackTarget()"},
     [](AttackListenerTest& t) {
         // The timer's line comes from the record and "finish" from the end of the log. Comparing
         // the whole list also proves their order and that the battle was finished just once.
         EXPECT_EQ(t.attack.lines, (Lines{"timer 42", "finish"}));
     }},
    {"onTechUse",
     [](AttackLog& l) {
         // Technologies are numbered from 200, so army 0, group 1 is 201. The position is cut
         // toward zero as for units: -2.5 becomes -2 and 3.5 becomes 3.
         return l.techUse(0, 1, {-2.5f, 3.5f});
     },
     {"startTech(201,(-2,3))"}},
    {"onTechAction", [](AttackLog& l) { return l.techAction(2, kUnit, true); }, {"techAction(2,10000,true)"}},
    {"onTechAction",
     [](AttackLog& l) { return l.techAction(1, kUnit, true); },
     {"techAction(1,10000,true)", "1:onAddBuff(0,0,0)"}},
    {"onTechAction",
     [](AttackLog& l) { return l.techAction(3, kUnit, false); },
     {"techAction(3,10000,false)", "1:onRemoveBuff(2,0,0)"}},
    {"onTechAction",
     [](AttackLog& l) { return l.techAction(5, kUnit, true); },
     {"techAction(5,10000,true)", "1:onAddBuff(5,0,0)"}},
    {"onTechAction",
     [](AttackLog& l) { return l.techAction(7, kUnit, true); },
     {"techAction(7,10000,true)", "1:onAddBuff(4,0,0)"}},
    {"onTechAction",
     [](AttackLog& l) { return l.techAction(127, kUnit, true); },
     {"techAction(127,10000,true)", "1:onAddBuff(6,0,0)"}},
    {"onTechAction",
     [](AttackLog& l) { return l.techAction(4, kHero, true); },
     {"techAction(4,10001,true)"},
     [](AttackListenerTest& t) { EXPECT_TRUE(t.hero->isEmpBlocked()); }},
    {"onTechAction",
     [](AttackLog& l) { return l.techAction(9, kHero, true); },
     {"techAction(9,10001,true)"},
     [](AttackListenerTest& t) { EXPECT_TRUE(t.hero->isHacked()); }},
    {"onTechUpdateBuff",
     [](AttackLog& l) { return l.techUpdateBuff(1, -2, 300, 4); },
     {"techUpdateBuff(1,-2,300,4)"}},
    {"onTechFinish",
     [](AttackLog& l) { return l.techFinish(kTech); },
     {"techFinish(6)"},
     [](AttackListenerTest& t) { EXPECT_TRUE(t.tech->ended); }},
    {"onBattleEnd",
     [](AttackLog&) { return true; },
     {},
     [](AttackListenerTest& t) { EXPECT_EQ(t.attack.lines, Lines{"finish"}); }},
};

// Tells the rows whose expected calls are only the beginning of what the hero causes. The commas
// on both sides matter: "techAction(4,10001,true)" matches, while
// "1:replay_setTargetByUID(10001,#2)" has a bracket before the number and is still compared in
// full. Rows without calls are ruled out before front() is used.
bool isHeroRow(const Case& c) {
    return !c.calls.empty() && c.calls.front().find(",10001,") != std::string::npos;
}

// Runs the table row by row and then checks it against the log's layouts, so an operation that
// names a listener function but has no row fails the test.
TEST_F(AttackListenerTest, EveryRecordOfAReplayReachesTheScriptsAndTheLogics) {
    std::vector<std::string> covered;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.operation);
        // The test framework has already run SetUp for the first row, so only the later rows renew
        // the objects.
        if (&c != kCases) {
            TearDown();
            SetUp();
        }
        // The attack belongs to the fixture and TearDown leaves its lines alone, so the previous
        // row's "finish" would still be there.
        attack.lines.clear();
        Lines calls = replay(c.record);
        // Cuts off the hero's own notices after the expected calls. The size test keeps resize()
        // from adding empty strings when calls are missing.
        if (isHeroRow(c) && calls.size() > c.calls.size()) calls.resize(c.calls.size());
        EXPECT_EQ(calls, c.calls);
        if (c.check) c.check(*this);
        EXPECT_EQ(asserts.expressions(), Lines{});
        covered.push_back(c.operation);
    }
    // Every operation of the listener has a row.
    for (int code = 0; code < gameAPI::attack_log::numLogActions; ++code) {
        // An action code whose layout has an empty listener name is skipped, as no row could cover
        // it.
        const std::string name = gameAPI::attack_log::getLayout(code)->listener;
        if (!name.empty()) {
            EXPECT_NE(std::find(covered.begin(), covered.end(), name), covered.end()) << name;
        }
    }
}

// Records naming objects that are gone are reported with what is missing and skipped; a
// technology action whose unit or hero is gone only reaches the script.
TEST_F(AttackListenerTest, RecordsOfMissingObjectsAreReportedAndSkipped) {
    const struct {
        // Only a label for the trace of a failure; nothing is looked up by it.
        const char* name;
        std::function<bool(AttackLog&)> record;
        Lines calls;
        // The expression texts of the assertions the replay must raise, in order. Empty means the
        // record passes without a report.
        Lines reported;
    } cases[] = {
        {"unit", [](AttackLog& l) { return l.unitDamage(kUnit + 50, 10); }, {}, {"unit"}},
        {"unit path",
         [](AttackLog& l) {
             // UID 10050 belongs to no object, so the record is reported and no
             // gotoNewDestination() reaches any script.
             return l.unitMove(kUnit + 50, {1, 1}, kPath, 2, 0);
         },
         {},
         {"unit"}},
        {"building logic", [](AttackLog& l) { return l.towerAbsorbDamage(77); }, {}, {"tower"}},
        {"tower", [](AttackLog& l) { return l.towerShoot(kBuilding); }, {}, {"tower"}},
        {"tower target", [](AttackLog& l) { return l.towerTarget(77, kUnit, true); }, {}, {"tower"}},
        {"hero", [](AttackLog& l) { return l.heroHealth(kUnit + 50, 10); }, {}, {"hero"}},
        {"hero ability", [](AttackLog& l) { return l.heroAbility(kUnit, 1, 1, 1, 1); }, {}, {"hero"}},
        {"hero pad", [](AttackLog& l) { return l.heroSpawnAtPad(2); }, {}, {"!\"Invalid hero pad!\""}},
        {"heal", [](AttackLog& l) { return l.healEffect(77); }, {}, {"building"}},
        {"technology action",
         [](AttackLog& l) { return l.techAction(1, kUnit + 50, true); },
         {"techAction(1,10050,true)"},
         {}},
        {"technology end", [](AttackLog& l) { return l.techFinish(kTech + 1); }, {"techFinish(7)"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row but the last two raises an assertion by design, so the capture is emptied
        // before each one.
        asserts.clear();
        EXPECT_EQ(replay(c.record), c.calls);
        EXPECT_EQ(asserts.expressions(), c.reported);
    }
    // The last row ended technology 7: the script was told, but technology 6 must still be
    // running.
    EXPECT_FALSE(tech->ended);
}

// A tower target record whose unit or building is gone leaves the tower without that target.
TEST_F(AttackListenerTest, AMissingTargetLeavesTheTowerWithout) {
    // The tower gets a target first. Without it the null below would also hold if the record had
    // done nothing.
    tower->getTarget().setUnit(unit);
    replay([](AttackLog& l) { return l.towerTarget(kTower, kUnit + 50, true); });
    EXPECT_EQ(tower->getTarget().getUnit(), nullptr);
    EXPECT_EQ(asserts.expressions(), Lines{"unit"});
    // The second half expects exactly one report of its own, so the first half's "unit" must go.
    asserts.clear();
    // The same for a building: the record's false says that 77 names a building, and there is
    // none.
    tower->getTarget().setBuilding(building);
    replay([](AttackLog& l) { return l.towerTarget(kTower, 77, false); });
    EXPECT_EQ(tower->getTarget().getBuilding(), nullptr);
    EXPECT_EQ(asserts.expressions(), Lines{"building"});
}

// A shot record for a tower without a target fires nothing; the shot after a target record does.
TEST_F(AttackListenerTest, AShotWithoutATargetIsSkipped) {
    // The counting tower's shoot() checks nothing itself, so a count of 0 shows that the shot was
    // stopped before reaching it.
    replay([](AttackLog& l) { return l.towerShoot(kTower); });
    EXPECT_EQ(tower->shots, 0);
    EXPECT_EQ(asserts.expressions(), Lines{"mTarget.hasTarget()"});
    asserts.clear();
    // The order matters: the target record has to be played before the shot.
    replay([](AttackLog& l) { return l.towerTarget(kTower, kUnit, true) && l.towerShoot(kTower); });
    // The count runs across both replays, so 1 also confirms that the first added nothing.
    EXPECT_EQ(tower->shots, 1);
    EXPECT_EQ(asserts.expressions(), Lines{});
}

// A heal record whose id names a unit never reaches a building of that UID; a hero that already
// has an ability of the recorded kind keeps its countdowns.
TEST_F(AttackListenerTest, UnitsGoFirstAndAbilitiesAreNotReplaced) {
    // This building takes the unit's own UID, so the id in the heal record fits both.
    model.addBuilding(kUnit, 5);
    // Its script object is 99, so a heal that went to the building would read
    // "99:replay_onHealEffect()" instead of "1:".
    BuildingUpdateLogic* twin = make<BuildingUpdateLogic>(99);
    twin->setBuildingUID(kUnit);
    EXPECT_EQ(replay([](AttackLog& l) { return l.healEffect(kUnit); }), Lines{"1:replay_onHealEffect()"});

    ASSERT_TRUE(hero->addAbility(HeroAbility::criticalDamage, -1));
    // Sets countdowns of 7, 8 and 9 that differ from the recorded 1, 2 and 3, so the values found
    // afterwards tell which ones won.
    HeroUpdateLogic::useAbility(kHero, HeroAbility::criticalDamage, 7, 8, 9);
    replay([](AttackLog& l) { return l.heroAbility(kHero, HeroAbility::criticalDamage, 1, 2, 3); });
    const HeroAbility* ability = hero->findAbility(HeroAbility::criticalDamage);
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->getFirstStartCountdown(), 7.0f);
    // The record must not add a second ability of the same kind beside the first.
    EXPECT_EQ(hero->getAbilitiesCount(), 1);
}

// The program's listener on the current base's replay: made by the scripts' setupReplayListener
// once the root installed it, towers in replay mode while it listens, and gone with the end of
// the replay.
class InstalledListenerTest : public test::AttackFixture {
protected:
    void SetUp() override {
        AttackFixture::SetUp();
        // setupReplayListener() in the tests below depends on this installation, so it comes
        // before any script runs.
        attack_listener::init();
    }
    void TearDown() override {
        // The listener goes while the fixture's game state is still there. The replay mode below
        // belongs to the tower class, not to one tower, so a failed test would otherwise pass it
        // on to the next.
        attack_listener::shutdown();
        towers_logic::TowerLogicBase::setReplayMode(false);
        AttackFixture::TearDown();
    }
    test::FakeScripts scripts;
};

TEST_F(InstalledListenerTest, TheScriptsSetUpTheListenerAndTheReplayEndRemovesIt) {
    gameAPI::StarBase* base = loadOwn(test::ProfileBuilder(game_logic::profile_data::MODE_OWN).build());
    ASSERT_NE(base, nullptr);
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    // Puts units of type 3 into the first own group. The spawn record names only army and group 0,
    // and the type in "spawnUnit(3,...)" is read back from here.
    ASSERT_TRUE(attack->addUnitGroup(gameAPI::AttackInfo::atOwn, 3, 0, 2, -1));
    AttackLog recorder;
    recorder.initRecorder();
    recorder.startRecord(100);
    recorder.spawnUnit(gameAPI::AttackInfo::atOwn, 0, {12.0f, 30.0f}, false);
    recorder.buildingDamage(5, 40);
    ASSERT_TRUE(recorder.finishRecord());
    AttackLog& player = attack->getAttackLog();
    ASSERT_TRUE(
        player.initPlayer(reinterpret_cast<const char*>(recorder.getData()), int(recorder.getDataSize())));
    ASSERT_TRUE(player.startReplay(180));

    // The script function finds the player through the current base, so the base is loaded and its
    // log started beforehand.
    ASSERT_TRUE(run("setupReplayListener()")) << mLastError;
    EXPECT_TRUE(lua_support::isReplayListening());
    EXPECT_NE(player.getReplayListener(), nullptr);
    EXPECT_TRUE(towers_logic::TowerLogicBase::isReplayMode());

    // The end of the replay stops the listening and so the loop. The limit of 20 steps keeps a
    // replay that does not end from hanging the test.
    for (int i = 0; i < 20 && lua_support::isReplayListening(); ++i)
        player.update(1.0f);
    EXPECT_EQ(scripts.take(),
              (Lines{"spawnUnit(3,(12,30),true)", "replay_inflictDamageToBuildingByUID(5,40)"}));
    EXPECT_FALSE(lua_support::isReplayListening());
    // The player must hold no pointer to the listener once that is gone.
    EXPECT_EQ(player.getReplayListener(), nullptr);
    EXPECT_FALSE(towers_logic::TowerLogicBase::isReplayMode());
    mAsserts->clear();
}

// The shutdown after the base went still deletes the listener and ends the towers' replay mode.
TEST_F(InstalledListenerTest, TheShutdownAfterTheBaseWentEndsTheReplayMode) {
    gameAPI::StarBase* base = loadOwn(test::ProfileBuilder(game_logic::profile_data::MODE_OWN).build());
    ASSERT_NE(base, nullptr);
    // The player is given a log but never started: setting up the listener alone is enough to
    // switch the towers to replay mode.
    ASSERT_TRUE(base->getAttackInfo()->getAttackLog().initPlayer("\3", 1));
    // The second call finds a listener already set up. The single shutdown below must still undo
    // everything.
    ASSERT_TRUE(run("setupReplayListener(); setupReplayListener()")) << mLastError;
    EXPECT_TRUE(towers_logic::TowerLogicBase::isReplayMode());
    // The base takes its attack log with it, so the shutdown that follows has to work without a
    // player to detach from.
    gameAPI::profile::releaseStarBase();
    ASSERT_TRUE(run("shutdownReplayListener()")) << mLastError;
    EXPECT_FALSE(lua_support::isReplayListening());
    EXPECT_FALSE(towers_logic::TowerLogicBase::isReplayMode());
    mAsserts->clear();
}

} // namespace attack_listener_test
