// A battle run headless on the fixed 1/30 s step: one tower of each kind, walls and 60 buildings
// of a base against 200 unit logics of three kinds (ground, fast ground, flying; a third of them
// armoured) and a hero with critical shots and a shield on their timers, that walk their paths
// in over the pathfinding grid, with a fury on the army, an air strike and an EMP on the towers,
// for three minutes of game time. The unit scripts keep the
// health and end a unit when it runs out; every event goes into the attack log. The recorded log
// is then played back and its outcome (buildings and units destroyed, shots per tower) compared
// with the battle's. Counters: sim_over_real, simulated seconds per wall-clock second of the
// battle (target: at least 200); replay_over_real, the same for the validating replay (target: at
// least 500); allocs_per_step, heap allocations per step after the first second (0, else the run
// is an error).
#include "bench/allocation_count.h"
#include "bench/lcg.h"
#include "bench/star_base_bench_engine.h"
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

// The health percentages a hit costs, as the star base counts them: at least 1 while alive.
int percentOf(float health, float maxHealth) {
    return health <= 0.0f ? 0 : std::max(int(health * 100.0f / maxHealth), 1);
}

// What a battle left: buildings and units destroyed, shots per tower.
struct Outcome {
    int buildings = 0;
    int units = 0;
    int shots[kTowers] = {};
    bool operator==(const Outcome&) const = default;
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
    int shots[kTowers] = {};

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
    void towerShoot(int uid) override {
        if (uid >= kFirstTower && uid < kFirstTower + kTowers) ++shots[uid - kFirstTower];
        log->towerShoot(uid);
    }
    void towerTarget(int uid, int id, bool unit) override { log->towerTarget(uid, id, unit); }
    void towerTargetCrit(int uid, int id) override { log->towerTargetCrit(uid, id); }
    void buildingDamage(int uid, int percent) override { log->buildingDamage(uid, percent); }
    void durabilityTower(int uid, bool on) override { log->towerDurability(uid, on); }
    void towerStartQuantumEffect(int uid) override { log->towerStartQuantumEffect(uid); }
};

// The attack on a base without hero pads; the hero's abilities come from this table.
class BenchHeroModel final : public hero_battle::HeroBaseModel {
public:
    BenchHeroModel() { hero_battle::installModel(this); }
    ~BenchHeroModel() override { hero_battle::installModel(nullptr); }
    bool hasStarBase() override { return true; }
    int getBaseMode() override { return hero_battle::kModeAttack; }
    bool getAbilityConfig(int type, hero_battle::AbilityConfig* out) override {
        *out = hero_battle::AbilityConfig();
        out->firstStartCountdown = 2.0f;
        out->reloadCountdown = 6.0f;
        out->duration = 2.0f;
        out->dpsCoef = 2.0f;
        out->shotsCount = 3;
        out->shield = 300.0f;
        return type == HeroAbility::criticalDamage || type == HeroAbility::fullShield;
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
};

// The units' script objects, by reference number from kFirstUnitRef: health, the unit type, and
// the state set when a hit uses the health up; the strikes' damage to buildings.
constexpr int kFirstUnitRef = 1000;
constexpr int kUnits = 201; // the last is the hero
constexpr float kUnitHealth = 900.0f;

class BenchScripts final : public battle::ScriptCalls {
public:
    explicit BenchScripts(BenchModel* model) : model(model) {}
    BenchModel* model;
    UnitUpdateLogic* units[kUnits] = {};
    float health[kUnits] = {};
    int types[kUnits] = {};

    int unitOf(luaKiv::LuaRef object) const {
        const int i = object.ref - kFirstUnitRef;
        return i >= 0 && i < kUnits && units[i] ? i : -1;
    }
    bool callMethod(luaKiv::LuaRef object, const char* method, const battle::ScriptArg* args,
                    int count) override {
        const int i = unitOf(object);
        if (i < 0 || count < 1 || std::strcmp(method, "receiveDamage") != 0) return false;
        const int before = percentOf(health[i], kUnitHealth);
        health[i] -= float(args[0].number);
        const int after = percentOf(health[i], kUnitHealth);
        if (before != after) model->log->unitDamage(object.ref, before - after);
        if (health[i] <= 0.0f) units[i]->setState(UnitTarget::stateDead);
        return true;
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
        if (count == 2 && std::strcmp(function, "inflictDamageToDefenser") == 0)
            model->makeDamage(args[0].object.ref, args[1].number);
    }
};

// The replay's side: the percentages and shots the log hands out, added up.
class OutcomeListener final : public gameAPI::AttackLog::ReplayListener {
public:
    explicit OutcomeListener(gameAPI::AttackLog* log) : mLog(log) {
        std::fill(std::begin(mBuildings), std::end(mBuildings), 100);
        std::fill(std::begin(mUnits), std::end(mUnits), 100);
    }
    Outcome outcome() const {
        Outcome out;
        out.buildings = int(std::count(std::begin(mBuildings), std::end(mBuildings), 0));
        out.units = int(std::count(std::begin(mUnits), std::end(mUnits), 0));
        std::copy(std::begin(mShots), std::end(mShots), out.shots);
        return out;
    }

    void onUnitDamage(int id, int percent) override {
        const int i = id - kFirstUnitRef;
        if (i >= 0 && i < kUnits) mUnits[i] -= percent;
    }
    void onBuildingDamage(int uid, int percent) override {
        if (uid >= 0 && uid < kMaxUid) mBuildings[uid] -= percent;
    }
    void onTowerShoot(int uid) override {
        if (uid >= kFirstTower && uid < kFirstTower + kTowers) ++mShots[uid - kFirstTower];
    }
    void onBattleEnd() override { mLog->finishReplay(); }

    void onSpawnOwnUnit(uint8_t, int, int) override {}
    void onSpawnReinfUnit(uint8_t, int, int) override {}
    void onSpawnMercUnit(uint8_t, int, int) override {}
    void onSpawnDailyUnit(uint8_t, int, int) override {}
    void onSpawnClone(uint8_t, int, int) override {}
    void onUnitRespawn(int) override {}
    void onUnitAnabiosis(int) override {}
    void onUnitDurability(int, bool) override {}
    void onTowerDurability(int, bool) override {}
    void onTowerAbsorbDamage(int) override {}
    void onUnitAbsorbDamage(int) override {}
    void onUnitReactivity(int, float) override {}
    void onUnitReversibility(int) override {}
    void onUnitAttack(int) override {}
    void onUnitMove(int, math::Vec2, math::Vec2, const int8_t*, int, float) override {}
    void onUnitTarget(int, uint8_t, int) override {}
    void onUnitTargetCrit(int) override {}
    void onTowerTargetCrit(int, int) override {}
    void onUnitBerserk(int) override {}
    void onTowerBerserk(int) override {}
    void onUnitQuantum(int) override {}
    void onUnitReflectDamage(int, int) override {}
    void onTowerReflectDamage(int, int) override {}
    void onTowerQuantum(int) override {}
    void onUnitShield(int, bool) override {}
    void onHeroSpawn(uint8_t, int, int) override {}
    void onHeroSpawnAtPad(int) override {}
    void onHeroHealth(int, int) override {}
    void onHeroAbility(int, uint8_t, float, float, float) override {}
    void onHeroGoToPad(int) override {}
    void onHealEffect(int) override {}
    void onTowerTarget(int, int, bool) override {}
    void onTimeLeft(float) override {}
    void onTechUse(uint8_t, uint8_t, math::Vec2) override {}
    void onTechAction(uint8_t, int, bool) override {}
    void onTechUpdateBuff(uint8_t, int, int, int) override {}
    void onTechFinish(int) override {}

private:
    gameAPI::AttackLog* mLog;
    int mBuildings[kMaxUid];
    int mUnits[kUnits];
    int mShots[kTowers] = {};
};

double stoppedClock() {
    return 0.0;
}

// The level records the technologies of the battle read.
void installTechnologies() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    bench::startStarBaseEngine();
    if (!vary::hasQueue(gameAPI::AttackLog::kQueue)) {
        vary::QueueInfo info = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        vary::createQueue(gameAPI::AttackLog::kQueue, info);
    }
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

void towerBattle(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double simulated = 0.0, wall = 0.0, replayWall = 0.0, allocsPerStep = 0.0;
    installTechnologies();
    for (auto _ : state) {
        math::seedRandom(5);
        gameAPI::AttackLog log;
        log.initRecorder();
        log.startRecord(180);
        BenchModel model(&log);
        BenchScripts scripts(&model);
        BenchHeroModel heroes;
        heroes.log = &log;
        battle::installModel(&model);
        battle::installScripts(&scripts);
        techs_logic::TechUpdateLogic::resetUIDs();
        techs_logic::installWorld(&techs_logic::unitTechWorld());
        bench::Lcg lcg(17);
        std::vector<std::unique_ptr<GamePosition>> positions;
        std::vector<std::unique_ptr<BuildingUpdateLogic>> logics;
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
        auto* multi = tower(new towers_logic::MultiRocketUpdateLogic(place({40, 44}, 102, 18)), 102, 2.0f);
        multi->setSplashRange(1.5f);
        tower(new towers_logic::AntiAirUpdateLogic(place({44, 44}, 103, 19)), 103, 0.9f)
            ->setSplashRange(1.0f);
        tower(new towers_logic::TeslaUpdateLogic(place({42, 38}, 104, 20)), 104, 1.3f)
            ->setAdditionalAttackRange(2.0f);
        tower(new towers_logic::PlasmaUpdateLogic(place({42, 46}, 105, 21)), 105, 0.7f)->setBulletSpeed(5.0f);
        for (int i = 0; i < 60; ++i) {
            auto* b = new BuildingUpdateLogic(
                place({float(10 + lcg.below(64)), float(10 + lcg.below(64))}, 110 + i, 5));
            b->setLuaObject(luaKiv::LuaRef{110 + i});
            b->setBuildingUID(unsigned(110 + i));
            logics.emplace_back(b);
        }
        for (int i = 0; i < 40; ++i) {
            auto* wall =
                new BuildingUpdateLogic(place({float(30 + i % 20), i < 20 ? 30.0f : 54.0f}, 200 + i, 22));
            wall->setLuaObject(luaKiv::LuaRef{200 + i});
            wall->setBuildingUID(unsigned(200 + i));
            logics.emplace_back(wall);
        }
        pathfinder::init(84, 84, false);
        pathfinder::setSearchClock(&stoppedClock);
        UnitUpdateLogic::resetUIDs();
        std::vector<std::unique_ptr<Path>> paths;
        std::vector<std::unique_ptr<GameLuaObject>> owners;
        for (int i = 0; i < kUnits - 1; ++i) {
            const float a = float(i) * 0.031f * 6.2831855f;
            const float r = 30.0f + float(lcg.below(12));
            const math::Vec2 start(std::clamp(std::trunc(42.0f + r * std::cos(a)), 1.0f, 82.0f),
                                   std::clamp(std::trunc(42.0f + r * std::sin(a)), 1.0f, 82.0f));
            const int type = i % 3 == 0 ? 5 : i % 3; // helicopter, grenadier, rider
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
            unit->setLuaObject(luaKiv::LuaRef{kFirstUnitRef + i});
            unit->setIsEnemy(true);
            unit->setIsFlying(type == 5);
            scripts.units[i] = unit;
            scripts.health[i] = kUnitHealth;
            scripts.types[i] = type;
            if (i % 3 == 1) unit->addBuff(BuffType::kineticArmor, 150.0f, 60.0f);
            log.spawnUnit(0, type, start, false);
            // Each walks to its own place on a ring around the towers.
            paths.back()->gotoPos(
                math::Vec2(std::trunc(42.0f + 6.0f * std::cos(a)), std::trunc(42.0f + 6.0f * std::sin(a))));
        }
        {
            const math::Vec2 start(70.0f, 42.0f);
            owners.push_back(std::make_unique<GameLuaObject>());
            GameLuaObject* owner = owners.back().get();
            owner->getGamePosition()->setSize(1);
            owner->getGamePosition()->setPosition(start);
            paths.push_back(std::make_unique<Path>(start, 1.4f, 1, pathfinder::kDefaulWalker, owner));
            paths.back()->setCanWriteToLog(false);
            auto* hero =
                owner->createUpdateLogic<HeroUpdateLogic>(owner->getGamePosition(), paths.back().get());
            hero->setLuaObject(luaKiv::LuaRef{kFirstUnitRef + kUnits - 1});
            hero->setIsEnemy(true);
            hero->setHeroType(1);
            scripts.units[kUnits - 1] = hero;
            scripts.health[kUnits - 1] = kUnitHealth;
            hero->addAbility(HeroAbility::criticalDamage, 1);
            hero->addAbility(HeroAbility::fullShield, 1);
            log.heroSpawn(1, start);
            paths.back()->gotoPos({47.0f, 42.0f});
        }
        // The technologies: a fury on the army from the start, an air strike on buildings and
        // walls after ten seconds, an EMP on the towers after twenty.
        std::vector<std::unique_ptr<techs_logic::TechUpdateLogic>> techs;
        auto drop = [&]<class T>(T*, int step, std::initializer_list<int> targets) {
            positions.push_back(std::make_unique<GamePosition>());
            positions.back()->setSize(1);
            positions.back()->setPosFromCenter({42.0f, 42.0f});
            auto* tech = new T(positions.back().get());
            tech->setLevel(0);
            if constexpr (std::is_base_of_v<techs_logic::TechUpdateLogicForDefensers, T>)
                for (int uid : targets)
                    tech->addTarget(luaKiv::LuaRef{uid});
            (void)step;
            return tech;
        };
        techs.emplace_back(drop(static_cast<techs_logic::FuryUpdateLogic*>(nullptr), 0, {}));
        techs.emplace_back(drop(static_cast<techs_logic::AirStrikeUpdateLogic*>(nullptr), 300,
                                {110, 111, 112, 113, 114, 115, 200, 201, 202, 220, 221, 222}));
        techs.emplace_back(drop(static_cast<techs_logic::EmpStrikeUpdateLogic*>(nullptr), 600,
                                {100, 101, 102, 103, 104, 105}));
        const int dropSteps[] = {0, 300, 600};
        uint64_t allocsAfterFirstSecond = 0;
        const auto t0 = Clock::now();
        for (int step = 0; step < kSteps; ++step) {
            if (step == 30) allocsAfterFirstSecond = bench::allocationCount();
            log.update(kStep);
            pathfinder::resetSearchBudget();
            for (auto& owner : owners)
                owner->update(kStep);
            for (auto& logic : logics)
                logic->update(kStep);
            for (size_t t = 0; t < techs.size(); ++t) {
                if (step < dropSteps[t]) continue;
                if (step == dropSteps[t]) {
                    techs[t]->start();
                    log.techUse(0, techs[t]->getTechType(), techs[t]->getCenterPosition());
                }
                techs[t]->update(kStep);
            }
            if (multi->getPrepareForAttackState() == towers_logic::MultiRocketUpdateLogic::kFolded &&
                multi->getTarget().hasTarget()) {
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPreparing);
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPrepared);
            }
        }
        const auto t1 = Clock::now();
        allocsPerStep = std::max(allocsPerStep, double(bench::allocationCount() - allocsAfterFirstSecond) /
                                                    double(kSteps - 30));
        log.finishRecord();
        Outcome outcome;
        for (const auto& b : model.buildings)
            outcome.buildings += b.exists && b.health <= 0.0f;
        for (float h : scripts.health)
            outcome.units += h <= 0.0f;
        std::copy(std::begin(model.shots), std::end(model.shots), outcome.shots);

        // The validation: the recorded log played back on the same step into the same outcome.
        const auto r0 = Clock::now();
        gameAPI::AttackLog player;
        OutcomeListener listener(&player);
        player.initPlayer(reinterpret_cast<const char*>(log.getData()), int(log.getDataSize()));
        player.startReplay(180);
        player.setReplayListener(&listener);
        for (int step = 0; step < 2 * kSteps && player.getStatus() == gameAPI::AttackLog::sPlaying; ++step)
            player.update(kStep);
        const auto r1 = Clock::now();
        if (!(listener.outcome() == outcome) || outcome.buildings == 0 || outcome.units == 0) {
            state.SkipWithError("the replay's outcome differs from the battle's");
            break;
        }
        if (allocsPerStep > 0.0) {
            state.SkipWithError("the battle allocated after its first second");
            break;
        }

        simulated += kSteps * double(kStep);
        wall += std::chrono::duration<double>(t1 - t0).count();
        replayWall += std::chrono::duration<double>(r1 - r0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        techs.clear();
        logics.clear();
        owners.clear();
        paths.clear();
        pathfinder::setSearchClock(nullptr);
        pathfinder::shutdown();
        techs_logic::installWorld(nullptr);
        battle::installModel(nullptr);
        battle::installScripts(nullptr);
    }
    state.counters["sim_over_real"] = wall > 0.0 ? simulated / wall : 0.0;
    state.counters["replay_over_real"] = replayWall > 0.0 ? simulated / replayWall : 0.0;
    state.counters["allocs_per_step"] = allocsPerStep;
}
BENCHMARK(towerBattle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
