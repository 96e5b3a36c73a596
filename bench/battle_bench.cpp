// A tower battle run headless on the fixed 1/30 s step: one tower of each kind, walls and 60
// buildings of a base against 200 units of three kinds walking in, for three minutes of game time.
// Units come with their own logic later; here a small walking unit stands in for them. Counters:
// sim_over_real, simulated seconds per wall-clock second (target: at least 200), and
// allocs_per_step, heap allocations per step after the first second (target: 0).
#include "bench/allocation_count.h"
#include "bench/lcg.h"
#include "native/math/random.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/towers_logic/multi_rocket.h"
#include "sources/gameplay/towers_logic/tesla.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

// Script objects that answer nothing.
class QuietScripts final : public battle::ScriptCalls {
public:
    bool callMethod(luaKiv::LuaRef, const char*, const battle::ScriptArg*, int) override { return false; }
    int callMethodInt(luaKiv::LuaRef, const char*) override { return 0; }
    void callGlobal(const char*, const battle::ScriptArg*, int) override {}
};

class BenchUnit final : public UnitTarget {
public:
    BenchUnit(int uid, math::Vec2 center, int type) : mUid(uid), mCenter(center), mType(type) {}
    bool update(float dt) override {
        if (mState != stateAlive) return true;
        const math::Vec2 d = math::Vec2(42.0f, 42.0f) - mCenter;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length > 1.0f) mCenter = mCenter + d * (1.2f * dt / length);
        return true;
    }
    int getUID() const override { return mUid; }
    int getState() const override { return mState; }
    int getUnitType() const override { return mType; }
    bool isEnemy() const override { return true; }
    bool isHero() const override { return false; }
    bool isHacked() const override { return false; }
    bool isFlying() const override { return mType == 5; }
    math::Vec2 getCenterPosition() const override { return mCenter; }
    float getRobomineDeadZone() const override { return 0.0f; }
    bool receiveDamage(float damage, luaKiv::LuaRef) override {
        mHealth -= damage;
        if (mHealth <= 0.0f) mState = stateDead;
        return true;
    }

private:
    int mUid;
    math::Vec2 mCenter;
    int mType;
    int mState = stateAlive;
    float mHealth = 900.0f;
};

void towerBattle(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double simulated = 0.0, wall = 0.0, allocsPerStep = 0.0;
    for (auto _ : state) {
        math::seedRandom(5);
        BenchModel model;
        QuietScripts scripts;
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
        std::vector<std::unique_ptr<BenchUnit>> units;
        for (int i = 0; i < 200; ++i) {
            const float a = float(i) * 0.031f * 6.2831855f;
            const float r = 30.0f + float(lcg.below(12));
            units.push_back(std::make_unique<BenchUnit>(
                10000 + i, math::Vec2(42.0f + r * std::cos(a), 42.0f + r * std::sin(a)),
                i % 3 == 0 ? 5 : i % 3));
        }
        uint64_t allocsAfterFirstSecond = 0;
        const auto t0 = Clock::now();
        for (int step = 0; step < kSteps; ++step) {
            if (step == 30) allocsAfterFirstSecond = bench::allocationCount();
            for (auto& unit : units)
                unit->update(kStep);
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
        units.clear();
        battle::installModel(nullptr);
        battle::installScripts(nullptr);
    }
    state.counters["sim_over_real"] = wall > 0.0 ? simulated / wall : 0.0;
    state.counters["allocs_per_step"] = allocsPerStep;
}
BENCHMARK(towerBattle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
