// A battle run headless on the fixed 1/30 s step: one tower of each kind, walls and 60 buildings
// of a base against 200 unit logics of three kinds (ground, fast ground, flying; a third of them
// armoured) and a hero with critical shots, a shield and a heal on their timers, that walk their
// paths in over the pathfinding grid, with a fury on the army, an air strike and an EMP on the
// towers, for three minutes of game time. The unit scripts keep the health and end a unit when it
// runs out; every event goes into the attack log. The recorded log is then replayed as the program
// replays a battle (the attack-log player, the game's replay listener, the logics in replay mode on
// a base built afresh, the army landing through the scripts' spawn functions) and its outcome
// (each building's and unit's health in the log's whole percents) compared with the battle's.
// Counters: sim_over_real, simulated seconds per wall-clock second of the battle (target: at
// least 200); replay_over_real, the same for the validating replay (target: at least 500);
// allocs_per_step, heap allocations per step of the battle after the first second (0). The speed
// targets are checked after the run; a replay that differs or an allocation is an error of the run.
#include "bench/allocation_count.h"
#include "bench/lcg.h"
#include "bench/star_base_bench_engine.h"
#include "bench/targets.h"
#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/math/random.h"
#include "sources/gameapi/logic/attack/attack_log.h"
#include "sources/gameapi/logic/technology/techs.h"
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
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "sources/root/attack_listener.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr int kSteps = 30 * 180;
constexpr int kMaxUid = 400;
constexpr int kTowers = 6;
constexpr int kFirstTower = 100;
constexpr double kBattleTarget = 200.0;
constexpr double kReplayTarget = 500.0;

// The health percentages a hit costs, as the star base counts them: at least 1 while alive.
int percentOf(float health, float maxHealth) {
    return health <= 0.0f ? 0 : std::max(int(health * 100.0f / maxHealth), 1);
}

// What a battle left, in the log's whole percents: each building's health and each unit's.
struct Outcome {
    int buildings[kMaxUid] = {};
    int units[201] = {};
    bool operator==(const Outcome&) const = default;
    int destroyedBuildings() const { return int(std::count(std::begin(buildings), std::end(buildings), 0)); }
    int destroyedUnits() const { return int(std::count(std::begin(units), std::end(units), 0)); }
};

// Buildings by UID in a table, artifacts none; the events go into the attack log.
class BenchModel final : public battle::BattleModel {
public:
    struct Building {
        bool exists = false;
        int type = 0;
        float health = 0.0f;
        float maxHealth = 0.0f;
    };
    explicit BenchModel(gameAPI::AttackLog* log) : log(log) {}
    Building buildings[kMaxUid];
    gameAPI::AttackLog* log;

    Building* find(int uid) {
        return uid >= 0 && uid < kMaxUid && buildings[uid].exists ? &buildings[uid] : nullptr;
    }
    bool hasBuilding(int uid) override { return find(uid); }
    bool isTower(int uid) override { return find(uid) && find(uid)->type >= 16 && find(uid)->type <= 21; }
    int getBuildingType(int uid) override { return find(uid) ? find(uid)->type : -1; }
    int getBuildingGroup(int uid) override { return isTower(uid) ? battle::kBgTower : 4; }
    int getBuildingLevel(int) override { return 1; }
    float getHealth(int uid) override { return find(uid) ? find(uid)->health : 0.0f; }
    float getMaxHealth(int uid) override { return find(uid) ? find(uid)->maxHealth : 0.0f; }
    void setHealth(int uid, float h) override {
        if (find(uid)) find(uid)->health = h;
    }
    void setMaxHealth(int uid, int h) override {
        if (find(uid)) find(uid)->maxHealth = float(h);
    }
    bool isUpgrading(int) override { return false; }
    bool isRuined(int) override { return false; }
    bool makeDamage(int uid, double damage) override {
        Building* b = find(uid);
        if (!b || b->health <= 0.0f) return false;
        const int before = percentOf(b->health, b->maxHealth);
        b->health = std::max(0.0f, float(b->health - damage));
        const int after = percentOf(b->health, b->maxHealth);
        if (before != after) log->buildingDamage(uid, before - after);
        return true;
    }
    int getLastHitPercent(int) override { return 1; }
    int typeToProto(int type) override { return type + 1; }
    int getFavoriteUnit(int, int) override { return battle::kNoUnitType; }
    float getFavoriteDamageCoef(int, int) override { return 1.0f; }
    int getArtifactsForTower(int, int*, int) override { return 0; }
    int getArtifactType(int) override { return -1; }
    int getArtifactValue(int, const char*) override { return 0; }
    bool artifactHasProbability(int) override { return false; }
    bool artifactTryToUse(int) override { return false; }
    bool artifactIsUsing(int) override { return false; }
    int getAttackStatus() override { return battle::sBattle; }
    int getDestroyedPercent() override { return 0; }
    void towerShoot(int uid) override { log->towerShoot(uid); }
    void towerTarget(int uid, int id, bool unit) override { log->towerTarget(uid, id, unit); }
    void towerTargetCrit(int uid, int id) override { log->towerTargetCrit(uid, id); }
    void buildingDamage(int uid, int percent) override { log->buildingDamage(uid, percent); }
    void durabilityTower(int uid, bool on) override { log->towerDurability(uid, on); }
    void towerStartQuantumEffect(int uid) override { log->towerStartQuantumEffect(uid); }
};

// The attack on a base without hero pads (a replay in replay mode); the hero's abilities come
// from this table.
class BenchHeroModel final : public hero_battle::HeroBaseModel {
public:
    explicit BenchHeroModel(int mode) : mMode(mode) { hero_battle::installModel(this); }
    ~BenchHeroModel() override { hero_battle::installModel(nullptr); }
    bool hasStarBase() override { return true; }
    int getBaseMode() override { return mMode; }
    bool getAbilityConfig(int type, hero_battle::AbilityConfig* out) override {
        *out = hero_battle::AbilityConfig();
        out->firstStartCountdown = 2.0f;
        out->reloadCountdown = 6.0f;
        out->duration = 2.0f;
        out->dpsCoef = 2.0f;
        out->shotsCount = 3;
        out->shield = 300.0f;
        out->radius = 40.0f; // 8 cells
        out->hpRecover = 60.0f;
        return type == HeroAbility::criticalDamage || type == HeroAbility::fullShield ||
               type == HeroAbility::healing;
    }
    void heroAbility(int uid, int type, float first, float duration, float reload) override {
        if (log) log->heroAbility(uid, type, first, duration, reload);
    }
    int getOwnedHeroesCount() override { return 0; }
    int getMaxHeroesInDefend() override { return 0; }
    float getDefendersSpawnDelay() override { return 1.0f; }
    bool isHeroPad(int) override { return false; }
    bool padHasHero(int) override { return false; }
    int getPadHeroesSize(int) override { return 0; }
    int getPadHeroType(int) override { return 3; }
    void playSound(const char*) override {}
    gameAPI::AttackLog* log = nullptr;

private:
    int mMode;
};

// The battle's logics and what they stand on, built for the battle and again for its replay.
constexpr int kUnits = 201; // the last is the hero
constexpr float kUnitHealth = 900.0f;

struct World {
    std::vector<std::unique_ptr<GamePosition>> positions;
    std::vector<std::unique_ptr<BuildingUpdateLogic>> logics;
    std::vector<std::unique_ptr<Path>> paths;
    std::vector<std::unique_ptr<GameLuaObject>> owners;
    towers_logic::MultiRocketUpdateLogic* multi = nullptr;
    UnitUpdateLogic* units[kUnits] = {};
    int landed = 0; // units made so far, the hero apart

    ~World() {
        logics.clear();
        owners.clear();
        paths.clear();
    }

    // One tower of each kind, 60 buildings and 40 walls at the same places in every run.
    void buildBase(BenchModel& model) {
        bench::Lcg lcg(17);
        auto place = [&](math::Vec2 c, int uid, int type) {
            positions.push_back(std::make_unique<GamePosition>());
            positions.back()->setSize(2);
            positions.back()->setPosFromCenter(c);
            model.buildings[uid] = {true, type, 1000.0f, 1000.0f};
            return positions.back().get();
        };
        auto tower = [&](auto* logic, int uid, float cycle) {
            logic->setLuaObject(luaKiv::LuaRef{uid});
            logic->setBuildingUID(unsigned(uid));
            logic->setGameAPIBaseObjectUniqueID(unsigned(uid));
            logic->setAttackRange(9.0f);
            logic->setDPS(25.0f);
            logic->setAttackCycleTime(cycle);
            logics.emplace_back(logic);
            return logic;
        };
        tower(new towers_logic::GatlingUpdateLogic(place({40, 40}, 100, 16)), 100, 0.2f);
        tower(new towers_logic::RocketLauncherUpdateLogic(place({44, 40}, 101, 17)), 101, 1.2f)
            ->setBulletSpeed(6.0f);
        multi = tower(new towers_logic::MultiRocketUpdateLogic(place({40, 44}, 102, 18)), 102, 2.0f);
        multi->setSplashRange(1.5f);
        tower(new towers_logic::AntiAirUpdateLogic(place({44, 44}, 103, 19)), 103, 0.9f)
            ->setSplashRange(1.0f);
        tower(new towers_logic::TeslaUpdateLogic(place({42, 38}, 104, 20)), 104, 1.3f)
            ->setAdditionalAttackRange(2.0f);
        tower(new towers_logic::PlasmaUpdateLogic(place({42, 46}, 105, 21)), 105, 0.7f)->setBulletSpeed(5.0f);
        auto building = [&](math::Vec2 c, int uid, int type) {
            auto* b = new BuildingUpdateLogic(place(c, uid, type));
            b->setLuaObject(luaKiv::LuaRef{uid});
            b->setBuildingUID(unsigned(uid));
            logics.emplace_back(b);
        };
        for (int i = 0; i < 60; ++i)
            building({float(10 + lcg.below(64)), float(10 + lcg.below(64))}, 110 + i, 5);
        for (int i = 0; i < 40; ++i)
            building({float(30 + i % 20), i < 20 ? 30.0f : 54.0f}, 200 + i, 22);
    }

    // A unit of a type (helicopter 5, grenadier 1, rider 2) landed at a cell, or the hero; its
    // script object is its UID.
    UnitUpdateLogic* land(int type, math::Vec2 start, bool hero) {
        const int index = hero ? kUnits - 1 : landed++;
        if (index >= kUnits || (!hero && index == kUnits - 1)) return nullptr;
        owners.push_back(std::make_unique<GameLuaObject>());
        GameLuaObject* owner = owners.back().get();
        owner->getGamePosition()->setSize(1);
        owner->getGamePosition()->setPosition(start);
        const float speed = hero ? 1.4f : type == 2 ? 1.6f : 1.2f;
        paths.push_back(std::make_unique<Path>(
            start, speed, 1, type == 5 && !hero ? pathfinder::kFlyWalker : pathfinder::kDefaulWalker, owner));
        paths.back()->setCanWriteToLog(false);
        UnitUpdateLogic* unit =
            hero ? owner->createUpdateLogic<HeroUpdateLogic>(owner->getGamePosition(), paths.back().get())
                 : owner->createUpdateLogic<UnitUpdateLogic>(owner->getGamePosition(), paths.back().get(),
                                                             true);
        unit->setLuaObject(luaKiv::LuaRef{unit->getUID()});
        unit->setIsEnemy(true);
        unit->setIsFlying(type == 5 && !hero);
        units[index] = unit;
        return unit;
    }
};

// The units' script objects, by UID from the first unit's: health, the unit type, and the state
// set when a hit uses the health up; the strikes' damage to buildings. In a replay the records
// decide: the army lands through the spawn functions, the health follows the records' percents,
// the logics' own hits count for nothing.
class BenchScripts final : public battle::ScriptCalls {
public:
    BenchScripts(BenchModel* model, bool replaying) : model(model), replaying(replaying) {
        std::fill(std::begin(health), std::end(health), kUnitHealth);
        std::fill(std::begin(percent), std::end(percent), 100);
        std::fill(std::begin(buildingPercent), std::end(buildingPercent), 100);
    }
    BenchModel* model;
    World* world = nullptr; // set before the battle starts
    bool replaying;
    float health[kUnits];
    int types[kUnits] = {};
    int percent[kUnits];          // in a replay
    int buildingPercent[kMaxUid]; // in a replay

    int unitOf(luaKiv::LuaRef object) const {
        const int uid = object.ref;
        for (int i : {uid - UnitUpdateLogic::kFirstUID, kUnits - 1})
            if (i >= 0 && i < kUnits && world->units[i] && world->units[i]->getUID() == uid) return i;
        return -1;
    }
    void changeHealth(int i, float change) {
        const int before = percentOf(health[i], kUnitHealth);
        health[i] = std::min(health[i] + change, kUnitHealth);
        const int after = percentOf(health[i], kUnitHealth);
        if (before != after) model->log->unitDamage(world->units[i]->getUID(), before - after);
        if (health[i] <= 0.0f) world->units[i]->setState(UnitTarget::stateDead);
    }
    bool callMethod(luaKiv::LuaRef object, const char* method, const battle::ScriptArg* args,
                    int count) override {
        const int i = unitOf(object);
        if (i < 0 || count < 1) return false;
        if (replaying) {
            if (std::strcmp(method, "replay_receiveDamage") != 0) return false;
            percent[i] -= int(args[0].number);
            if (percent[i] <= 0) world->units[i]->setState(UnitTarget::stateDead);
            return true;
        }
        if (std::strcmp(method, "receiveDamage") == 0) {
            changeHealth(i, -float(args[0].number));
            return true;
        }
        if (std::strcmp(method, "heal") == 0 && health[i] > 0.0f && health[i] < kUnitHealth) {
            changeHealth(i, float(args[0].number));
            return true;
        }
        return false;
    }
    int callMethodInt(luaKiv::LuaRef object, const char* method) override {
        const int i = unitOf(object);
        if (i < 0) return 0;
        if (std::strcmp(method, "getUnitCType") == 0) return types[i];
        return 0; // no priority building group
    }
    double callMethodNumber(luaKiv::LuaRef object, const char* method) override {
        const int i = unitOf(object);
        if (i < 0) return 0.0;
        return std::strcmp(method, "getHealth") == 0 ? double(health[i]) : double(kUnitHealth);
    }
    void callGlobal(const char* function, const battle::ScriptArg* args, int count) override {
        if (!replaying) {
            if (count == 2 && std::strcmp(function, "inflictDamageToDefenser") == 0)
                model->makeDamage(args[0].object.ref, args[1].number);
            return;
        }
        if (count == 3 && std::strcmp(function, "spawnUnit") == 0) {
            if (UnitUpdateLogic* unit = world->land(int(args[0].number), args[1].point, false))
                types[unit->getUID() - UnitUpdateLogic::kFirstUID] = int(args[0].number);
        } else if (count == 2 && std::strcmp(function, "spawnHero") == 0) {
            world->land(int(args[0].number), args[1].point, true);
        } else if (count == 2 && std::strcmp(function, "replay_inflictDamageToBuildingByUID") == 0) {
            const int uid = int(args[0].number);
            if (uid >= 0 && uid < kMaxUid) buildingPercent[uid] -= int(args[1].number);
        }
    }
};

// The attack being replayed: its groups are the unit and technology types themselves; its end
// ends the replay, as the star base's attack does.
class BenchReplayAttack final : public gameAPI::ReplayAttackState {
public:
    explicit BenchReplayAttack(gameAPI::AttackLog* player) : mPlayer(player) {}
    int getUnitGroupType(int, int group) override { return group; }
    int getTechGroupType(int, int group) override { return group; }
    void setBattleTimerSeconds(float) override {}
    void finishBattle() override { mPlayer->finishReplay(); }

private:
    gameAPI::AttackLog* mPlayer;
};

double stoppedClock() {
    return 0.0;
}

// The level records the technologies of the battle read; installed on every run, as other
// benchmarks of the program install their own "technologies" config between passes.
void installTechnologies() {
    bench::makeVaryQueue(gameAPI::AttackLog::kQueue, {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"});
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    const plist::Elem config(root);
    const plist::Elem fury = config.addArray("fury").addDict(nullptr);
    fury.addFloat("dps", 0.5f);
    fury.addFloat("radius", 40.0f);
    fury.addFloat("duration", 60.0f);
    const plist::Elem strike = config.addArray("rocket_strike").addDict(nullptr);
    strike.addFloat("damage", 1200.0f);
    strike.addFloat("duration", 1.0f);
    const plist::Elem emp = config.addArray("emp_strike").addDict(nullptr);
    emp.addFloat("duration", 6.0f);
    emp.addFloat("damage", 0.2f);
    config::set(gameAPI::techs::kTechnologiesConfig, root, "");
}

// The battle's engine state for a run: the pathfinding grid on its stopped clock, fresh UIDs, the
// model and scripts installed. It outlives the run's logics.
struct Stage {
    Stage() {
        techs_logic::TechUpdateLogic::resetUIDs();
        techs_logic::installWorld(&techs_logic::unitTechWorld());
        pathfinder::init(84, 84, false);
        pathfinder::setSearchClock(&stoppedClock);
        UnitUpdateLogic::resetUIDs();
    }
    void install(BenchModel* model, BenchScripts* scripts) {
        battle::installModel(model);
        battle::installScripts(scripts);
    }
    ~Stage() {
        pathfinder::setSearchClock(nullptr);
        pathfinder::shutdown();
        techs_logic::installWorld(nullptr);
        battle::installModel(nullptr);
        battle::installScripts(nullptr);
    }
};

// The battle: its attack log's bytes and its outcome; the wall time and the allocations after
// its first second.
struct Battle {
    std::vector<uint8_t> log;
    Outcome outcome;
    double seconds = 0.0;
    uint64_t allocations = 0;
};

Battle runBattle() {
    using Clock = std::chrono::steady_clock;
    Battle result;
    math::logicRandom().seed(math::kBattleSeed);
    gameAPI::AttackLog log;
    log.initRecorder();
    log.startRecord(180);
    Stage stage;
    BenchModel model(&log);
    BenchScripts scripts(&model, false);
    BenchHeroModel heroes(hero_battle::kModeAttack);
    heroes.log = &log;
    World world;
    scripts.world = &world;
    stage.install(&model, &scripts);
    world.buildBase(model);
    bench::Lcg lcg(29);
    for (int i = 0; i < kUnits - 1; ++i) {
        const float a = float(i) * 0.031f * 6.2831855f;
        const float r = 30.0f + float(lcg.below(12));
        const math::Vec2 start(std::clamp(std::trunc(42.0f + r * std::cos(a)), 1.0f, 82.0f),
                               std::clamp(std::trunc(42.0f + r * std::sin(a)), 1.0f, 82.0f));
        const int type = i % 3 == 0 ? 5 : i % 3;
        UnitUpdateLogic* unit = world.land(type, start, false);
        scripts.types[i] = type;
        if (i % 3 == 1) unit->addBuff(BuffType::kineticArmor, 150.0f, 60.0f);
        log.spawnUnit(0, type, start, false);
        // Each walks to its own place on a ring around the towers.
        world.paths.back()->gotoPos(
            math::Vec2(std::trunc(42.0f + 6.0f * std::cos(a)), std::trunc(42.0f + 6.0f * std::sin(a))));
    }
    {
        const math::Vec2 start(70.0f, 42.0f);
        auto* hero = static_cast<HeroUpdateLogic*>(world.land(1, start, true));
        log.heroSpawn(1, start);
        hero->setHeroType(1);
        hero->addAbility(HeroAbility::criticalDamage, 1);
        hero->addAbility(HeroAbility::fullShield, 1);
        hero->addAbility(HeroAbility::healing, 1);
        world.paths.back()->gotoPos({47.0f, 42.0f});
    }
    // The technologies: a fury on the army from the start, an air strike on buildings and
    // walls after ten seconds, an EMP on the towers after twenty.
    std::vector<std::unique_ptr<techs_logic::TechUpdateLogic>> techs;
    auto drop = [&]<class T>(T*, std::initializer_list<int> targets) {
        world.positions.push_back(std::make_unique<GamePosition>());
        world.positions.back()->setSize(1);
        world.positions.back()->setPosFromCenter({42.0f, 42.0f});
        auto* tech = new T(world.positions.back().get());
        tech->setLevel(0);
        if constexpr (std::is_base_of_v<techs_logic::TechUpdateLogicForDefensers, T>)
            for (int uid : targets)
                tech->addTarget(luaKiv::LuaRef{uid});
        techs.emplace_back(tech);
    };
    drop(static_cast<techs_logic::FuryUpdateLogic*>(nullptr), {});
    drop(static_cast<techs_logic::AirStrikeUpdateLogic*>(nullptr),
         {110, 111, 112, 113, 114, 115, 200, 201, 202, 220, 221, 222});
    drop(static_cast<techs_logic::EmpStrikeUpdateLogic*>(nullptr), {100, 101, 102, 103, 104, 105});
    const int dropSteps[] = {0, 300, 600};
    uint64_t allocsAfterFirstSecond = 0;
    const auto t0 = Clock::now();
    for (int step = 0; step < kSteps; ++step) {
        if (step == 30) allocsAfterFirstSecond = bench::allocationCount();
        log.update(kStep);
        pathfinder::resetSearchBudget();
        for (auto& owner : world.owners)
            owner->update(kStep);
        for (auto& logic : world.logics)
            logic->update(kStep);
        for (size_t t = 0; t < techs.size(); ++t) {
            if (step < dropSteps[t]) continue;
            if (step == dropSteps[t]) {
                techs[t]->start();
                log.techUse(0, techs[t]->getTechType(), techs[t]->getCenterPosition());
            }
            techs[t]->update(kStep);
        }
        towers_logic::MultiRocketUpdateLogic* multi = world.multi;
        if (multi->getPrepareForAttackState() == towers_logic::MultiRocketUpdateLogic::kFolded &&
            multi->getTarget().hasTarget()) {
            multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPreparing);
            multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPrepared);
        }
    }
    const auto t1 = Clock::now();
    result.seconds = std::chrono::duration<double>(t1 - t0).count();
    result.allocations = bench::allocationCount() - allocsAfterFirstSecond;
    log.finishRecord();
    result.log.assign(log.getData(), log.getData() + log.getDataSize());
    for (int uid = 0; uid < kMaxUid; ++uid)
        result.outcome.buildings[uid] =
            model.buildings[uid].exists
                ? percentOf(model.buildings[uid].health, model.buildings[uid].maxHealth)
                : 100;
    for (int i = 0; i < kUnits; ++i)
        result.outcome.units[i] = percentOf(scripts.health[i], kUnitHealth);
    techs.clear();
    return result;
}

// The validation: the log replayed as the program replays a battle, on the same step, on a base
// built afresh. The outcome it reached; the wall time.
Outcome replayBattle(const std::vector<uint8_t>& bytes, double* seconds) {
    using Clock = std::chrono::steady_clock;
    gameAPI::AttackLog unused; // the fakes' own records in a replay go to a log nobody reads
    unused.initRecorder();
    unused.startRecord(180);
    Stage stage;
    BenchModel model(&unused);
    BenchScripts scripts(&model, true);
    BenchHeroModel heroes(hero_battle::kModeReplay);
    World world;
    scripts.world = &world;
    stage.install(&model, &scripts);
    world.buildBase(model);
    towers_logic::TowerLogicBase::setReplayMode(true);
    const auto r0 = Clock::now();
    gameAPI::AttackLog player;
    BenchReplayAttack attack(&player);
    gameAPI::AttackListener listener(attack);
    player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    player.startReplay(180);
    player.setReplayListener(&listener);
    for (int step = 0; step < 2 * kSteps && player.getStatus() == gameAPI::AttackLog::sPlaying; ++step) {
        player.update(kStep);
        for (auto& owner : world.owners)
            owner->update(kStep);
        for (auto& logic : world.logics)
            logic->update(kStep);
    }
    *seconds = std::chrono::duration<double>(Clock::now() - r0).count();
    player.setReplayListener(nullptr);
    towers_logic::TowerLogicBase::setReplayMode(false);
    Outcome outcome;
    for (int uid = 0; uid < kMaxUid; ++uid)
        outcome.buildings[uid] = scripts.buildingPercent[uid];
    for (int i = 0; i < kUnits; ++i)
        outcome.units[i] = world.units[i] ? std::max(scripts.percent[i], 0) : -1;
    return outcome;
}

void towerBattle(benchmark::State& state) {
    double simulated = 0.0, wall = 0.0, replayWall = 0.0, allocsPerStep = 0.0;
    installTechnologies();
    for (auto _ : state) {
        const Battle battle = runBattle();
        double replaySeconds = 0.0;
        const Outcome replayed = replayBattle(battle.log, &replaySeconds);
        if (!(replayed == battle.outcome) || battle.outcome.destroyedBuildings() == 0 ||
            battle.outcome.destroyedUnits() == 0) {
            state.SkipWithError("the replay's outcome differs from the battle's");
            break;
        }
        allocsPerStep = std::max(allocsPerStep, double(battle.allocations) / double(kSteps - 30));
        if (battle.allocations > 0) {
            state.SkipWithError("the battle allocated after its first second");
            break;
        }
        simulated += kSteps * double(kStep);
        wall += battle.seconds;
        replayWall += replaySeconds;
        state.SetIterationTime(battle.seconds);
    }
    const double battleRatio = wall > 0.0 ? simulated / wall : 0.0;
    const double replayRatio = replayWall > 0.0 ? simulated / replayWall : 0.0;
    state.counters["sim_over_real"] = battleRatio;
    state.counters["replay_over_real"] = replayRatio;
    state.counters["allocs_per_step"] = allocsPerStep;
}
BENCHMARK(towerBattle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

bool checkBattle(const bench::RecordingReporter& reporter) {
    const bool battle =
        bench::checkAtLeast("battle: simulated over real time",
                            reporter.counterSamples("towerBattle", "sim_over_real"), kBattleTarget);
    const bool replay =
        bench::checkAtLeast("battle: replay validation over real time",
                            reporter.counterSamples("towerBattle", "replay_over_real"), kReplayTarget);
    return battle && replay;
}
const bench::TargetRegistration kTargets(&checkBattle);

} // namespace
