// A whole battle headless on the fixed 1/30 s step: a small base (a headquarters, walls, one tower
// of each kind, a hero pad whose healer the hero spawn brings out) against 20 unit logics of three
// kinds and a hero with critical shots and a shield that walk their paths in over the grid, with
// a fury on the army, an air strike on the headquarters and an EMP on the towers and the healer.
// The scripts' side (health, the blows, the strikes' damage, the pad's spawn, the abilities'
// effects) is played by the fixture; every event goes into a real attack log, which is then
// played back into a second outcome.
#include "native/core/vary.h"
#include "native/math/random.h"
#include "sources/gameapi/logic/attack/attack_log.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "sources/gameplay/techs_logic/area_techs.h"
#include "sources/gameplay/techs_logic/emp_hacking.h"
#include "sources/gameplay/techs_logic/strike_techs.h"
#include "sources/gameplay/techs_logic/unit_tech_world.h"
#include "sources/gameplay/towers_logic/multi_rocket.h"
#include "sources/gameplay/towers_logic/tesla.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "sources/root/attack_listener.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/sources/gameplay/techs_logic/tech_fixture.h"
#include "tests/support/fake_hero_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace battle_scenario_test {

using gameAPI::AttackLog;
using test::Lines;
constexpr float kStep = 1.0f / 30.0f;
constexpr int kSteps = 30 * 60;
constexpr int kHq = 1;
constexpr int kUnits = 20;
constexpr int kPad = 300;

// What a battle left: the buildings, units and heroes destroyed, the shots of each tower, the
// heroes' abilities ("hero type"), the heroes out of pads and the critical blows.
struct Outcome {
    std::map<int, int> buildingPercent; // the health left in whole percents, as the log counts it
    std::set<int> buildings;
    std::set<int> units;
    std::set<int> heroes;
    std::map<int, int> shots;
    std::vector<std::string> abilities;
    int padSpawns = 0;
    int crits = 0;
    bool operator==(const Outcome&) const = default;
};

// The health percentages a hit costs, as the star base counts them: at least 1 while alive.
int percentOf(float health, float maxHealth) {
    return health <= 0.0f ? 0 : std::max(int(health * 100.0f / maxHealth), 1);
}

// The fake model whose tower events also go into the attack log.
class ScenarioModel : public test::FakeBattleModel {
public:
    explicit ScenarioModel(AttackLog* log) : mLog(log) {}
    void towerShoot(int uid) override {
        FakeBattleModel::towerShoot(uid);
        mLog->towerShoot(uid);
    }
    void towerTarget(int uid, int id, bool unit) override {
        FakeBattleModel::towerTarget(uid, id, unit);
        mLog->towerTarget(uid, id, unit);
    }
    void towerTargetCrit(int uid, int id) override {
        FakeBattleModel::towerTargetCrit(uid, id);
        mLog->towerTargetCrit(uid, id);
    }

private:
    AttackLog* mLog;
};

// The heroes' side of the star base: an attack whose defender owns one healer on a pad; each
// ability added goes into the attack log.
class ScenarioHeroModel : public test::FakeHeroModel {
public:
    explicit ScenarioHeroModel(AttackLog* log) : mLog(log) {
        owned = 1;
        maxInDefend = 1;
        pads[kPad] = {false, 1, 2};
        abilities[HeroAbility::criticalDamage] = ability(1.0f, 5.0f, 2.0f);
        abilities[HeroAbility::criticalDamage].dpsCoef = 2.5f;
        abilities[HeroAbility::criticalDamage].shotsCount = 3;
        abilities[HeroAbility::fullShield] = ability(3.0f, 8.0f, 3.0f);
        abilities[HeroAbility::fullShield].shield = 150.0f;
        abilities[HeroAbility::healing] = ability(2.0f, 6.0f, 1.0f);
        abilities[HeroAbility::healing].radius = 50.0f; // 10 cells
        abilities[HeroAbility::healing].hpRecover = 60.0f;
    }
    void heroAbility(int uid, int type, float first, float duration, float reload) override {
        FakeHeroModel::heroAbility(uid, type, first, duration, reload);
        mLog->heroAbility(uid, type, first, duration, reload);
    }

private:
    static hero_battle::AbilityConfig ability(float first, float reload, float duration) {
        hero_battle::AbilityConfig c;
        c.firstStartCountdown = first;
        c.reloadCountdown = reload;
        c.duration = duration;
        return c;
    }
    AttackLog* mLog;
};

// The scripts: unit and hero health and blows, the strikes' damage to buildings and heroes, the
// healing of buildings, the pad's spawn, the critical shots and the multi-rocket's unfolding.
class ScenarioScripts : public battle::ScriptCalls {
public:
    ScenarioScripts(ScenarioModel* model, AttackLog* log) : mModel(model), mLog(log) {
        battle::installScripts(this);
    }
    ~ScenarioScripts() override { battle::installScripts(nullptr); }

    struct Unit {
        UnitUpdateLogic* logic = nullptr;
        int type = 0;
        float health = 0.0f;
        float maxHealth = 0.0f;
        float cooldown = 0.0f;
        bool hero = false;
        int critShots = 0; // blows left of a critical-damage activation
        float critCoef = 1.0f;
        int replayPercent = 100; // in a replay: the health the records left
    };
    std::map<int, Unit> units; // by UID, which is also the script object
    towers_logic::MultiRocketUpdateLogic* multi = nullptr;
    bool unfold = false;
    std::function<bool()> spawnDefender; // the pad's script: brings out its hero
    // In a replay the records decide: the battle's own blows and hits count for nothing, and the
    // army lands through the scripts' spawn functions.
    bool replaying = false;
    std::function<void(int type, math::Vec2 cell)> spawnUnit, spawnHero;
    std::map<int, int> replayedBuildingPercent; // by UID, from 100

    void hitBuilding(int uid, float damage) {
        if (!mModel->makeDamage(uid, double(damage))) return;
        const int percent = mModel->getLastHitPercent(uid);
        if (percent != 0) mLog->buildingDamage(uid, percent);
    }
    // The blows, once a second: an attacker's on the closest living building in reach, harder
    // with fury and with critical shots; a defender's on the closest living attacker in reach.
    void unitBlows(float dt) {
        for (auto& [uid, unit] : units) {
            if (!unit.logic->isAlive()) continue;
            unit.cooldown -= dt;
            if (unit.cooldown > 0.0f) continue;
            if (!unit.logic->isEnemy()) {
                defenderBlow(uid, unit);
                continue;
            }
            int target = -1;
            float best = 3.0f * 3.0f;
            for (const auto& [buildingUid, building] : mModel->buildings) {
                if (building.health <= 0.0f) continue;
                const math::Vec2 d = centres[buildingUid] - unit.logic->getCenterPosition();
                const float distance = d.x * d.x + d.y * d.y;
                if (distance < best) best = distance, target = buildingUid;
            }
            if (target < 0) continue;
            unit.cooldown = 1.0f;
            const UnitBuff* fury = unit.logic->getBuff(BuffType::attackDPS);
            float bonus = fury && fury->isActive() ? 1.0f + fury->getValue() : 1.0f;
            mLog->unitAttack(uid);
            if (bonus > 1.0f) ++furiousBlows;
            if (unit.critShots > 0) {
                --unit.critShots;
                ++crits;
                bonus *= unit.critCoef;
                mLog->unitTargetCrit(uid);
            }
            hitBuilding(target, 40.0f * bonus);
        }
    }
    void defenderBlow(int uid, Unit& defender) {
        UnitUpdateLogic* target = nullptr;
        float best = 3.0f * 3.0f;
        for (auto& [otherUid, other] : units) {
            if (!other.logic->isEnemy() || !other.logic->isAlive()) continue;
            const math::Vec2 d = other.logic->getCenterPosition() - defender.logic->getCenterPosition();
            const float distance = d.x * d.x + d.y * d.y;
            if (distance < best) best = distance, target = other.logic;
        }
        if (!target) return;
        defender.cooldown = 1.0f;
        mLog->unitAttack(uid);
        target->receiveDamage(60.0f, defender.logic->getLuaObject());
    }
    // Health of a unit or hero by its script object; a hero's record holds what remains.
    bool changeHealth(int ref, Unit& unit, float change) {
        const int before = percentOf(unit.health, unit.maxHealth);
        unit.health = std::clamp(unit.health + change, 0.0f, unit.maxHealth);
        const int after = percentOf(unit.health, unit.maxHealth);
        if (before != after) {
            if (unit.hero)
                mLog->heroHealth(ref, after);
            else
                mLog->unitDamage(ref, before - after);
        }
        if (unit.health <= 0.0f && unit.logic->isAlive()) {
            unit.logic->setState(UnitTarget::stateDead);
            if (unit.hero && !unit.logic->isEnemy()) herospawn::onDefenderKilled();
        }
        return true;
    }
    std::map<int, math::Vec2> centres; // buildings
    int furiousBlows = 0;
    int crits = 0;

    bool callMethod(luaKiv::LuaRef object, const char* method, const battle::ScriptArg* args,
                    int count) override {
        if (multi && object.ref == multi->getLuaObject().ref) {
            if (std::strcmp(method, "prepareForAttack") == 0) unfold = true;
            return false;
        }
        if (object.ref == kPad)
            return std::strcmp(method, "spawnHero") == 0 && spawnDefender && spawnDefender();
        if (replaying) return replayMethod(object.ref, method, args, count);
        if (mModel->buildings.count(object.ref)) {
            // The healing ability's heal arrives as a negative damage.
            if (std::strcmp(method, "receiveDamage") != 0 || count < 1 || !(args[0].number < 0.0))
                return false;
            hitBuilding(object.ref, float(args[0].number));
            return true;
        }
        auto it = units.find(object.ref);
        if (it == units.end()) return false;
        Unit& unit = it->second;
        if (std::strcmp(method, "onStartAbility") == 0 && count == 3 &&
            int(args[0].number) == HeroAbility::criticalDamage) {
            unit.critCoef = float(args[1].number);
            unit.critShots = int(args[2].number);
            return true;
        }
        if (count < 1) return false;
        if (std::strcmp(method, "receiveDamage") == 0)
            return changeHealth(object.ref, unit, -float(args[0].number));
        if (std::strcmp(method, "heal") == 0) return changeHealth(object.ref, unit, float(args[0].number));
        return false;
    }
    int callMethodInt(luaKiv::LuaRef object, const char* method) override {
        auto it = units.find(object.ref);
        return it != units.end() && std::strcmp(method, "getUnitCType") == 0 ? it->second.type : 0;
    }
    double callMethodNumber(luaKiv::LuaRef object, const char* method) override {
        auto it = units.find(object.ref);
        if (it == units.end()) return 0.0;
        return std::strcmp(method, "getHealth") == 0 ? it->second.health : it->second.maxHealth;
    }
    void callGlobal(const char* function, const battle::ScriptArg* args, int count) override {
        if (replaying) {
            replayGlobal(function, args, count);
            return;
        }
        if (std::strcmp(function, "inflictDamageToDefenser") != 0 || count != 2) return;
        auto it = units.find(args[0].object.ref);
        if (it != units.end())
            changeHealth(it->first, it->second, -float(args[1].number));
        else
            hitBuilding(args[0].object.ref, float(args[1].number));
    }

private:
    // A unit's or hero's health as the records set it.
    bool replayMethod(int ref, const char* method, const battle::ScriptArg* args, int count) {
        auto it = units.find(ref);
        if (it == units.end() || count < 1) return false;
        Unit& unit = it->second;
        if (std::strcmp(method, "replay_receiveDamage") == 0)
            unit.replayPercent -= int(args[0].number);
        else if (std::strcmp(method, "replay_setHealthPercent") == 0)
            unit.replayPercent = int(args[0].number);
        else
            return false;
        if (unit.replayPercent <= 0 && unit.logic->isAlive()) {
            unit.health = 0.0f;
            unit.logic->setState(UnitTarget::stateDead);
        }
        return true;
    }
    void replayGlobal(const char* function, const battle::ScriptArg* args, int count) {
        if (std::strcmp(function, "spawnUnit") == 0 && count == 3 && spawnUnit)
            spawnUnit(int(args[0].number), args[1].point);
        else if (std::strcmp(function, "spawnHero") == 0 && count == 2 && spawnHero)
            spawnHero(int(args[0].number), args[1].point);
        else if (std::strcmp(function, "replay_inflictDamageToBuildingByUID") == 0 && count == 2)
            replayedBuildingPercent[int(args[0].number)] -= int(args[1].number);
    }

    ScenarioModel* mModel;
    AttackLog* mLog;
};

// The attack being replayed: its groups are the unit and technology types themselves; its end
// ends the replay, as the star base's attack does.
class ScenarioReplayAttack final : public gameAPI::ReplayAttackState {
public:
    explicit ScenarioReplayAttack(AttackLog* player) : mPlayer(player) {}
    int getUnitGroupType(int, int group) override { return group; }
    int getTechGroupType(int, int group) override { return group; }
    void setBattleTimerSeconds(float) override {}
    void finishBattle() override {
        ++finished;
        mPlayer->finishReplay();
    }
    int finished = 0;

private:
    AttackLog* mPlayer;
};

double stoppedClock() {
    return 0.0;
}

constexpr int kHeroSpawnQueue = 9;

class BattleScenarioTest : public test::TechFixture {
protected:
    void SetUp() override {
        TechFixture::SetUp();
        test::TechProbeSoundTemplate::install(
            {"tech_area_loop", "tech_emp_hit", "tech_emp_drop", "tech_emp_loop"});
        vary::init();
        vary::QueueInfo info = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        ASSERT_TRUE(vary::createQueue(AttackLog::kQueue, info));
        vary::QueueInfo spawnQueue = {4, 0.0f, 1.0f, "HERO_SPAWN_QUEUE"};
        ASSERT_TRUE(vary::createQueue(kHeroSpawnQueue, spawnQueue));
        const plist::Elem strike = level("rocket_strike");
        strike.addFloat("damage", 900.0f);
        strike.addFloat("duration", 1.0f);
        const plist::Elem emp = level("emp_strike");
        emp.addFloat("duration", 4.0f);
        emp.addFloat("damage", 0.2f);
        const plist::Elem fury = level("fury");
        fury.addFloat("dps", 0.5f);
        fury.addFloat("radius", 30.0f);
        fury.addFloat("duration", 20.0f);
    }
    void TearDown() override {
        vary::shutdown();
        test::TechProbeSoundTemplate::uninstall();
        TechFixture::TearDown();
    }

    struct Run {
        std::vector<uint8_t> log; // the attack log's bytes, trailer included
        Lines events;             // the tower events in order, with their step
        Outcome outcome;
        int furiousBlows = 0; // the units' blows with the fury's buff on them
        int replayEnded = 0;  // the replay's battle-end records heard
    };

    // The scenario for steps of the fixed step; the same seed gives the same battle. Cosmetic
    // draws stand in for the effects, sprites and sounds of the program: that many more draws of
    // the engine's source each step, from a source seeded apart.
    // With a log to replay, the same base is played by that log as the program replays a battle:
    // the attack-log player, the game's replay listener and the logics in replay mode; the army
    // lands through the scripts' spawn functions and the records decide every hit.
    static Run runBattle(uint32_t seed, int steps = kSteps, int cosmeticDraws = 0,
                         const std::vector<uint8_t>* replayOf = nullptr) {
        math::logicRandom().seed(seed);
        math::seedRandom(seed + uint32_t(cosmeticDraws));
        const bool replaying = replayOf != nullptr;
        // In a replay the fakes' own records go to this log, which nobody reads.
        AttackLog log;
        EXPECT_TRUE(log.initRecorder());
        EXPECT_TRUE(log.startRecord(180));
        ScenarioModel model(&log);
        ScenarioScripts scripts(&model, &log);
        scripts.replaying = replaying;
        ScenarioHeroModel heroes(&log);
        if (replaying) heroes.mode = hero_battle::kModeReplay;
        techs_logic::TechUpdateLogic::resetUIDs();
        UnitUpdateLogic::resetUIDs();
        techs_logic::installWorld(&techs_logic::unitTechWorld());
        pathfinder::init(84, 84, false);
        pathfinder::setSearchClock(&stoppedClock);

        std::vector<std::unique_ptr<GamePosition>> positions;
        std::vector<std::unique_ptr<BuildingUpdateLogic>> buildings;
        auto place = [&](int uid, int type, math::Vec2 centre, float health) {
            model.addBuilding(uid, type, health);
            scripts.centres[uid] = centre;
            positions.push_back(test::makePosition(centre, 2));
            return positions.back().get();
        };
        auto building = [&](BuildingUpdateLogic* logic, int uid) {
            logic->setLuaObject(luaKiv::LuaRef{uid});
            logic->setBuildingUID(unsigned(uid));
            buildings.emplace_back(logic);
            return logic;
        };
        auto tower = [&](auto* logic, int uid, float cycle) {
            building(logic, uid);
            logic->setGameAPIBaseObjectUniqueID(unsigned(uid));
            logic->setAttackRange(9.0f);
            logic->setDPS(30.0f);
            logic->setAttackCycleTime(cycle);
            return logic;
        };
        building(new BuildingUpdateLogic(place(kHq, 1, {42, 42}, 1500.0f)), kHq);
        tower(new towers_logic::GatlingUpdateLogic(place(100, 16, {38, 38}, 600.0f)), 100, 0.2f);
        tower(new towers_logic::RocketLauncherUpdateLogic(place(101, 17, {46, 38}, 600.0f)), 101, 1.2f)
            ->setBulletSpeed(6.0f);
        auto* multi =
            tower(new towers_logic::MultiRocketUpdateLogic(place(102, 18, {38, 46}, 600.0f)), 102, 2.0f);
        multi->setSplashRange(1.5f);
        multi->setTimeToTarget(0.7f);
        scripts.multi = multi;
        auto* antiAir =
            tower(new towers_logic::AntiAirUpdateLogic(place(103, 19, {46, 46}, 600.0f)), 103, 0.9f);
        antiAir->setSplashRange(1.0f);
        antiAir->setBulletSpeed(9.0f);
        antiAir->setTargetType(UnitTarget::ttAir);
        tower(new towers_logic::TeslaUpdateLogic(place(104, 20, {42, 36}, 600.0f)), 104, 1.3f)
            ->setAdditionalAttackRange(2.0f);
        tower(new towers_logic::PlasmaUpdateLogic(place(105, 21, {42, 48}, 600.0f)), 105, 0.7f)
            ->setBulletSpeed(5.0f);
        for (int i = 0; i < 12; ++i) // a ring of walls
            building(new BuildingUpdateLogic(place(200 + i, battle::kBtWall,
                                                   {42.0f + 9.0f * std::cos(float(i) * 0.5236f),
                                                    42.0f + 9.0f * std::sin(float(i) * 0.5236f)},
                                                   300.0f)),
                     200 + i);
        building(new HeropadUpdateLogic(place(kPad, 30, {36, 42}, 400.0f)), kPad);

        std::vector<std::unique_ptr<Path>> paths;
        std::vector<std::unique_ptr<GameLuaObject>> owners;
        // A hero logic on a map object of its own, walking from start to goal.
        auto makeHero = [&](math::Vec2 start, math::Vec2 goal, int walker, bool enemy, int kind,
                            float health) {
            owners.push_back(std::make_unique<GameLuaObject>());
            GameLuaObject* owner = owners.back().get();
            owner->getGamePosition()->setSize(1);
            owner->getGamePosition()->setPosition(start);
            paths.push_back(std::make_unique<Path>(start, 1.4f, 1, walker, owner));
            paths.back()->setCanWriteToLog(false);
            auto* hero =
                owner->createUpdateLogic<HeroUpdateLogic>(owner->getGamePosition(), paths.back().get());
            hero->setLuaObject(luaKiv::LuaRef{hero->getUID()});
            hero->setIsEnemy(enemy);
            hero->setHeroType(kind);
            ScenarioScripts::Unit record;
            record.logic = hero;
            record.health = record.maxHealth = health;
            record.hero = true;
            scripts.units[hero->getUID()] = record;
            paths.back()->gotoPos(goal);
            return hero;
        };
        // The pad's script brings out the defender's healer, which heals what stands around it.
        HeroUpdateLogic* healer = nullptr;
        int padSpawns = 0;
        scripts.spawnDefender = [&] {
            healer = makeHero({36, 42}, {39, 42}, pathfinder::kHeroDefencer, false, 2, 800.0f);
            log.heroSpawnAtPad(2);
            healer->addAbility(HeroAbility::healing, 1);
            ++padSpawns;
            return true;
        };
        // A unit of a type landed at a cell, on a map object of its own.
        auto makeUnit = [&](int type, math::Vec2 start) {
            owners.push_back(std::make_unique<GameLuaObject>());
            GameLuaObject* owner = owners.back().get();
            owner->getGamePosition()->setSize(1);
            owner->getGamePosition()->setPosition(start);
            paths.push_back(std::make_unique<Path>(
                start, type == 2 ? 1.6f : 1.2f, 1,
                type == 5 ? pathfinder::kFlyWalker : pathfinder::kDefaulWalker, owner));
            paths.back()->setCanWriteToLog(false);
            auto* unit =
                owner->createUpdateLogic<UnitUpdateLogic>(owner->getGamePosition(), paths.back().get(), true);
            unit->setLuaObject(luaKiv::LuaRef{unit->getUID()});
            unit->setIsEnemy(true);
            unit->setIsFlying(type == 5);
            scripts.units[unit->getUID()] = {unit, type, 500.0f, 500.0f, 0.0f};
            return unit;
        };
        // The attacker's killer: critical shots and a shield on their timers.
        auto makeKiller = [&](math::Vec2 start) {
            return makeHero(start, {47, 40}, pathfinder::kDefaulWalker, true, 1, 600.0f);
        };
        scripts.spawnUnit = [&](int type, math::Vec2 cell) { makeUnit(type, cell); };
        scripts.spawnHero = [&](int type, math::Vec2 cell) {
            if (type == 1) makeKiller(cell);
        };
        for (int i = 0; i < kUnits && !replaying; ++i) {
            const float a = float(i) * 0.314159f;
            const math::Vec2 start(std::trunc(42.0f + 26.0f * std::cos(a)),
                                   std::trunc(42.0f + 26.0f * std::sin(a)));
            const int type = i % 3 == 0 ? 5 : i % 3; // helicopter, grenadier, rider
            UnitUpdateLogic* unit = makeUnit(type, start);
            if (i % 3 == 1) unit->addBuff(BuffType::kineticArmor, 100.0f, 30.0f);
            log.spawnUnit(0, type, start, false);
            paths.back()->gotoPos(
                math::Vec2(std::trunc(42.0f + 4.0f * std::cos(a)), std::trunc(42.0f + 4.0f * std::sin(a))));
        }
        if (!replaying) {
            HeroUpdateLogic* killer = makeKiller({68, 42});
            log.heroSpawn(1, {68, 42});
            killer->addAbility(HeroAbility::criticalDamage, 1);
            killer->addAbility(HeroAbility::fullShield, 1);
        }
        herospawn::init();
        AttackLog player;
        ScenarioReplayAttack attack(&player);
        gameAPI::AttackListener listener(attack);
        if (replaying) {
            towers_logic::TowerLogicBase::setReplayMode(true);
            EXPECT_TRUE(
                player.initPlayer(reinterpret_cast<const char*>(replayOf->data()), int(replayOf->size())));
            EXPECT_TRUE(player.startReplay(180));
            player.setReplayListener(&listener);
        }

        std::vector<std::unique_ptr<techs_logic::TechUpdateLogic>> techs;
        auto drop = [&]<class T>(T*, math::Vec2 centre, std::vector<int> targets) {
            positions.push_back(test::makePosition(centre, 1));
            auto* tech = new T(positions.back().get());
            tech->setLevel(0);
            if constexpr (std::is_base_of_v<techs_logic::TechUpdateLogicForDefensers, T>)
                for (int uid : targets)
                    tech->addTarget(luaKiv::LuaRef{uid});
            tech->start();
            log.techUse(0, tech->getTechType(), centre);
            techs.emplace_back(tech);
        };

        Run run;
        for (int step = 1; step <= steps; ++step) {
            model.step = step;
            for (int i = 0; i < cosmeticDraws * (step % 5); ++i)
                math::random15();
            if (replaying && player.getStatus() != AttackLog::sPlaying) break;
            (replaying ? player : log).update(kStep);
            if (!replaying && step == 1)
                drop(static_cast<techs_logic::FuryUpdateLogic*>(nullptr), {42, 42}, {});
            if (!replaying && step == 90)
                drop(static_cast<techs_logic::AirStrikeUpdateLogic*>(nullptr), {42, 42}, {kHq, 200, 201});
            if (!replaying && step == 150) {
                std::vector<int> targets = {100, 101, 102, 103, 104, 105};
                if (healer) targets.push_back(healer->getUID());
                drop(static_cast<techs_logic::EmpStrikeUpdateLogic*>(nullptr), {42, 42}, targets);
            }
            pathfinder::resetSearchBudget();
            if (herospawn::isActive()) herospawn::update(kStep); // the program's handler, in an attack only
            for (auto& owner : owners)
                owner->update(kStep);
            for (auto& logic : buildings)
                logic->update(kStep);
            for (auto& tech : techs)
                tech->update(kStep);
            if (!replaying) scripts.unitBlows(kStep);
            if (scripts.unfold) {
                scripts.unfold = false;
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPreparing);
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPrepared);
            }
            for (const std::string& line : model.takeLog())
                run.events.push_back(std::to_string(step) + " " + line);
        }
        for (const auto& [uid, b] : model.buildings)
            run.outcome.buildingPercent[uid] =
                replaying ? 100 + scripts.replayedBuildingPercent[uid] : percentOf(b.health, b.maxHealth);
        for (const auto& [uid, percent] : run.outcome.buildingPercent)
            if (percent <= 0) run.outcome.buildings.insert(uid);
        run.replayEnded = attack.finished;
        for (const auto& [uid, unit] : scripts.units)
            if (unit.health <= 0.0f) (unit.hero ? run.outcome.heroes : run.outcome.units).insert(uid);
        for (const std::string& line : heroes.log) { // "ability uid type first duration reload"
            int uid = 0, type = 0;
            if (std::sscanf(line.c_str(), "ability %d %d", &uid, &type) == 2)
                run.outcome.abilities.push_back(std::to_string(uid) + " " + std::to_string(type));
        }
        run.outcome.padSpawns = padSpawns;
        run.outcome.crits = scripts.crits;
        for (const std::string& line : run.events) {
            int step = 0, uid = 0;
            if (std::sscanf(line.c_str(), "%d shot %d", &step, &uid) == 2) ++run.outcome.shots[uid];
        }
        run.furiousBlows = scripts.furiousBlows;
        if (!replaying) {
            EXPECT_TRUE(log.finishRecord());
            run.log.assign(log.getData(), log.getData() + log.getDataSize());
        }
        if (replaying) player.setReplayListener(nullptr);
        towers_logic::TowerLogicBase::setReplayMode(false);

        herospawn::shutdown();
        techs.clear();
        buildings.clear();
        owners.clear();
        paths.clear();
        pathfinder::setSearchClock(nullptr);
        pathfinder::shutdown();
        techs_logic::installWorld(nullptr);
        return run;
    }
};

// Plays a log back on the fixed step until the replay ends: the records heard, with their step.
Lines recordsOf(const std::vector<uint8_t>& bytes) {
    AttackLog player;
    test::RecordingReplayListener listener(&player);
    EXPECT_TRUE(player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    EXPECT_TRUE(player.startReplay(180));
    player.setReplayListener(&listener);
    for (int step = 1; step <= 30 * 200 && player.getStatus() == AttackLog::sPlaying; ++step) {
        listener.now = step;
        player.update(kStep);
    }
    EXPECT_EQ(player.getStatus(), AttackLog::sFinished);
    Lines calls;
    for (size_t i = 0; i < listener.calls.size(); ++i)
        calls.push_back(std::to_string(int(listener.times[i])) + " " + listener.calls[i]);
    return calls;
}

TEST_F(BattleScenarioTest, TheBattleRunTwiceWritesTheSameLogAndDestroysTheSame) {
    const Run first = runBattle(11);
    // Every tower, the hero pad and nine of the twelve walls fall (the healer keeps the wall beside
    // it standing), the headquarters stands; no unit survives, nor the attacking hero, while the
    // healer does.
    EXPECT_EQ(first.outcome.buildings, (std::set<int>{100, 101, 102, 103, 104, 105, 200, 201, 202, 204, 205,
                                                      207, 208, 210, 211, kPad}));
    EXPECT_EQ(first.outcome.units.size(), size_t(kUnits));
    const int killer = UnitUpdateLogic::kFirstUID + kUnits, healer = killer + 1;
    EXPECT_EQ(first.outcome.heroes, std::set<int>{killer});
    // The killer's two abilities when it came, the healer's when its pad brought it out.
    EXPECT_EQ(first.outcome.abilities,
              (std::vector<std::string>{std::to_string(killer) + " 1", std::to_string(killer) + " 0",
                                        std::to_string(healer) + " 2"}));
    EXPECT_EQ(first.outcome.padSpawns, 1);
    EXPECT_GT(first.outcome.crits, 0);
    for (int tower = 100; tower <= 105; ++tower)
        EXPECT_GT(first.outcome.shots.count(tower), 0u) << tower;
    // The fury reached the unit logics through the technologies' world.
    EXPECT_GT(first.furiousBlows, 0);
    const Run second = runBattle(11);
    ASSERT_GT(first.log.size(), 1000u);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.outcome, second.outcome);
}

TEST_F(BattleScenarioTest, TheLogHoldsTheSpawnsTheTechnologiesTheHeroesAndTheStrikeInOrder) {
    const Run run = runBattle(11);
    const Lines calls = recordsOf(run.log);
    // The player holds the records back by a lead; steps are counted from the spawns, which were
    // recorded before the first step.
    ASSERT_FALSE(calls.empty());
    const int lead = std::stoi(calls.front());
    Lines milestones;
    for (const std::string& call : calls) {
        const std::string name = call.substr(call.find(' ') + 1);
        const std::string relative = std::to_string(std::stoi(call) - lead) + " " + name;
        const bool heroRecord = name.rfind("onHero", 0) == 0 && name.rfind("onHeroHealth", 0) != 0;
        if (name.rfind("onTechUse", 0) == 0 || name.rfind("onBuildingDamage 1 ", 0) == 0 || heroRecord ||
            name == "onBattleEnd") {
            milestones.push_back(relative);
        } else if (name.rfind("onSpawnOwnUnit", 0) == 0) {
            EXPECT_EQ(relative.substr(0, 2), "0 ") << call;
        }
    }
    // The killer and its abilities' countdowns with the spawns; the fury in the first step; the
    // healer out of its pad after the first second, with its ability; the air strike in the 90th
    // step and its one blow on the headquarters when its second is over; the EMP in the 150th,
    // which blocks the healer for four seconds: its heal due in the 270th step is dropped and the
    // next follows a full reload after the block. Then a heal every reload and duration; the end
    // after the last step.
    EXPECT_EQ(milestones,
              (Lines{"0 onHeroSpawn 1 68 42", "0 onHeroAbility 10020 1 1 2 5",
                     "0 onHeroAbility 10020 0 3 3 8", "1 onTechUse 0 3 42 42", "30 onHeroSpawnAtPad 2",
                     "30 onHeroAbility 10021 2 2 1 6", "90 onTechUse 0 0 42 42", "119 onBuildingDamage 1 60",
                     "150 onTechUse 0 4 42 42", "451 onBuildingDamage 1 -4", "631 onBuildingDamage 1 -4",
                     "841 onBuildingDamage 1 -4", "1051 onBuildingDamage 1 -4", "1261 onBuildingDamage 1 -4",
                     "1471 onBuildingDamage 1 -4", "1681 onBuildingDamage 1 -4", "1800 onBattleEnd"}));
    // Every tower's first target comes before its first shot.
    for (int tower = 100; tower <= 105; ++tower) {
        const std::string id = std::to_string(tower);
        auto target = std::find_if(run.events.begin(), run.events.end(), [&](const std::string& e) {
            return e.find(" target " + id + " ") != std::string::npos;
        });
        auto shot = std::find_if(run.events.begin(), run.events.end(), [&](const std::string& e) {
            return e.find(" shot " + id) != std::string::npos;
        });
        ASSERT_NE(shot, run.events.end()) << tower;
        EXPECT_LT(target, shot) << tower;
    }
}

// The recorded log played as the program replays a battle (the attack-log player, the game's
// replay listener, the logics in replay mode) reaches the recorded outcome: each building's health
// to the log's whole percents, the buildings, units and heroes destroyed, the healer out of its
// pad. A shorter battle is another outcome, and its log replays into that one.
TEST_F(BattleScenarioTest, TheRecordedLogReplaysIntoTheSameOutcome) {
    const Run whole = runBattle(11);
    const Run shorter = runBattle(11, 30 * 20);
    EXPECT_NE(shorter.outcome.buildingPercent, whole.outcome.buildingPercent);
    for (const Run* run : {&whole, &shorter}) {
        SCOPED_TRACE(run == &whole ? "whole" : "shorter");
        const Run replayed = runBattle(99, 30 * 200, 3, &run->log);
        EXPECT_EQ(replayed.replayEnded, 1);
        EXPECT_EQ(replayed.outcome.buildingPercent, run->outcome.buildingPercent);
        EXPECT_EQ(replayed.outcome.buildings, run->outcome.buildings);
        EXPECT_EQ(replayed.outcome.units, run->outcome.units);
        EXPECT_EQ(replayed.outcome.heroes, run->outcome.heroes);
        EXPECT_EQ(replayed.outcome.padSpawns, run->outcome.padSpawns);
    }
}

} // namespace battle_scenario_test
