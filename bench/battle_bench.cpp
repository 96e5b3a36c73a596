// A battle run headless on the fixed 1/30 s step: one tower of each kind, walls and 60 buildings
// of a base against 200 unit logics of three kinds (ground, fast ground, flying; a third of them
// armoured) that walk their paths in over the pathfinding grid, for three minutes of game time.
// The unit scripts keep the health and end a unit when it runs out. Counters: sim_over_real,
// simulated seconds per wall-clock second (target: at least 200), and allocs_per_step, heap
// allocations per step after the first second (target: 0).
#include "bench/allocation_count.h"
#include "bench/lcg.h"
#include "native/math/random.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "sources/gameplay/towers_logic/multi_rocket.h"
#include "sources/gameplay/towers_logic/tesla.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "sources/gameplay/update_logic/battle_model.h"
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

// Buildings by UID in a table, artifacts none, the log as bytes in a reserved buffer.
class BenchModel final : public battle::BattleModel {
public:
    struct Building {
        bool exists = false;
        int type = 0;
        float health = 0.0f;
        float maxHealth = 0.0f;
    };
    BenchModel() { log.reserve(1u << 22); }
    Building buildings[kMaxUid];
    std::vector<uint8_t> log;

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
        b->health = std::max(0.0f, float(b->health - damage));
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
    void put(uint8_t action, int a, int b = 0) {
        log.push_back(action);
        for (int v : {a, b})
            for (int i = 0; i < 4; ++i)
                log.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
    void towerShoot(int uid) override { put(11, uid); }
    void towerTarget(int uid, int id, bool) override { put(12, uid, id); }
    void towerTargetCrit(int uid, int id) override { put(42, uid, id); }
    void buildingDamage(int uid, int percent) override { put(8, uid, percent); }
    void durabilityTower(int uid, bool) override { put(30, uid); }
    void towerStartQuantumEffect(int uid) override { put(33, uid); }
};

// The units' script objects, by reference number from kFirstUnitRef: health, the unit type, and
// the state set when a hit uses the health up.
constexpr int kFirstUnitRef = 1000;
constexpr int kUnits = 200;

class BenchScripts final : public battle::ScriptCalls {
public:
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
        health[i] -= float(args[0].number);
        if (health[i] <= 0.0f) units[i]->setState(UnitTarget::stateDead);
        return true;
    }
    int callMethodInt(luaKiv::LuaRef object, const char* method) override {
        const int i = unitOf(object);
        if (i < 0) return 0;
        if (std::strcmp(method, "getUnitCType") == 0) return types[i];
        return 0; // no priority building group
    }
    void callGlobal(const char*, const battle::ScriptArg*, int) override {}
};

double stoppedClock() {
    return 0.0;
}

void towerBattle(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double simulated = 0.0, wall = 0.0, allocsPerStep = 0.0;
    for (auto _ : state) {
        math::seedRandom(5);
        BenchModel model;
        BenchScripts scripts;
        battle::installModel(&model);
        battle::installScripts(&scripts);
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
            b->setBuildingUID(unsigned(110 + i));
            logics.emplace_back(b);
        }
        for (int i = 0; i < 40; ++i) {
            auto* wall =
                new BuildingUpdateLogic(place({float(30 + i % 20), i < 20 ? 30.0f : 54.0f}, 200 + i, 22));
            wall->setBuildingUID(unsigned(200 + i));
            logics.emplace_back(wall);
        }
        pathfinder::init(84, 84, false);
        pathfinder::setSearchClock(&stoppedClock);
        UnitUpdateLogic::resetUIDs();
        std::vector<std::unique_ptr<Path>> paths;
        std::vector<std::unique_ptr<GameLuaObject>> owners;
        for (int i = 0; i < kUnits; ++i) {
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
            scripts.health[i] = 900.0f;
            scripts.types[i] = type;
            if (i % 3 == 1) unit->addBuff(BuffType::kineticArmor, 150.0f, 60.0f);
            // Each walks to its own place on a ring around the towers.
            paths.back()->gotoPos(
                math::Vec2(std::trunc(42.0f + 6.0f * std::cos(a)), std::trunc(42.0f + 6.0f * std::sin(a))));
        }
        uint64_t allocsAfterFirstSecond = 0;
        const auto t0 = Clock::now();
        for (int step = 0; step < kSteps; ++step) {
            if (step == 30) allocsAfterFirstSecond = bench::allocationCount();
            pathfinder::resetSearchBudget();
            for (auto& owner : owners)
                owner->update(kStep);
            for (auto& logic : logics)
                logic->update(kStep);
            if (multi->getPrepareForAttackState() == towers_logic::MultiRocketUpdateLogic::kFolded &&
                multi->getTarget().hasTarget()) {
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPreparing);
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPrepared);
            }
        }
        const auto t1 = Clock::now();
        allocsPerStep = double(bench::allocationCount() - allocsAfterFirstSecond) / double(kSteps - 30);
        simulated += kSteps * double(kStep);
        wall += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(model.log.data());
        logics.clear();
        owners.clear();
        paths.clear();
        pathfinder::setSearchClock(nullptr);
        pathfinder::shutdown();
        battle::installModel(nullptr);
        battle::installScripts(nullptr);
    }
    state.counters["sim_over_real"] = wall > 0.0 ? simulated / wall : 0.0;
    state.counters["allocs_per_step"] = allocsPerStep;
}
BENCHMARK(towerBattle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
