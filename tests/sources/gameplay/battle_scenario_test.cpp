// A whole battle headless on the fixed 1/30 s step: a small base (a headquarters, walls, one tower
// of each kind) against 20 unit logics of three kinds that walk their paths in over the grid, with
// a fury on the army, an air strike on the headquarters and an EMP on the towers. The scripts'
// side (health, the units' blows, the strikes' damage) is played by the fixture; every event
// goes into a real attack log, which is then played back into a second outcome.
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
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/sources/gameplay/techs_logic/tech_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace battle_scenario_test {

using gameAPI::AttackLog;
using test::Lines;
constexpr float kStep = 1.0f / 30.0f;
constexpr int kSteps = 30 * 60;
constexpr int kHq = 1;
constexpr int kUnits = 20;

// What a battle left: the buildings and units destroyed, and the shots of each tower.
struct Outcome {
    std::set<int> buildings;
    std::set<int> units;
    std::map<int, int> shots;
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

// The scripts: unit health and blows, the strikes' damage to buildings, and the multi-rocket's
// unfolding.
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
    };
    std::map<int, Unit> units; // by UID, which is also the script object
    towers_logic::MultiRocketUpdateLogic* multi = nullptr;
    bool unfold = false;

    void hitBuilding(int uid, float damage) {
        if (!mModel->makeDamage(uid, double(damage))) return;
        const int percent = mModel->getLastHitPercent(uid);
        if (percent != 0) mLog->buildingDamage(uid, percent);
    }
    // The units' blows: once a second on the closest living building in reach, harder with fury.
    void unitBlows(float dt) {
        for (auto& [uid, unit] : units) {
            if (!unit.logic->isAlive()) continue;
            unit.cooldown -= dt;
            if (unit.cooldown > 0.0f) continue;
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
            const float bonus = fury && fury->isActive() ? 1.0f + fury->getValue() : 1.0f;
            mLog->unitAttack(uid);
            if (bonus > 1.0f) ++furiousBlows;
            hitBuilding(target, 40.0f * bonus);
        }
    }
    std::map<int, math::Vec2> centres; // buildings
    int furiousBlows = 0;

    bool callMethod(luaKiv::LuaRef object, const char* method, const battle::ScriptArg* args,
                    int count) override {
        if (multi && object.ref == multi->getLuaObject().ref) {
            if (std::strcmp(method, "prepareForAttack") == 0) unfold = true;
            return false;
        }
        auto it = units.find(object.ref);
        if (it == units.end() || count < 1) return false;
        Unit& unit = it->second;
        float change = 0.0f;
        if (std::strcmp(method, "receiveDamage") == 0)
            change = -float(args[0].number);
        else if (std::strcmp(method, "heal") == 0)
            change = float(args[0].number);
        else
            return false;
        const int before = percentOf(unit.health, unit.maxHealth);
        unit.health = std::clamp(unit.health + change, 0.0f, unit.maxHealth);
        const int after = percentOf(unit.health, unit.maxHealth);
        if (before != after) mLog->unitDamage(object.ref, before - after);
        if (unit.health <= 0.0f) unit.logic->setState(UnitTarget::stateDead);
        return true;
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
        if (std::strcmp(function, "inflictDamageToDefenser") == 0 && count == 2)
            hitBuilding(args[0].object.ref, float(args[1].number));
    }

private:
    ScenarioModel* mModel;
    AttackLog* mLog;
};

// The replay's side: the percentages the log hands out, added up per building and unit.
class OutcomeListener : public test::RecordingReplayListener {
public:
    using RecordingReplayListener::RecordingReplayListener;
    std::map<int, int> buildingPercent;
    std::map<int, int> unitPercent;
    std::map<int, int> shots;

    void onBuildingDamage(int uid, int percent) override {
        RecordingReplayListener::onBuildingDamage(uid, percent);
        buildingPercent.try_emplace(uid, 100);
        buildingPercent[uid] -= percent;
    }
    void onUnitDamage(int unitId, int percent) override {
        RecordingReplayListener::onUnitDamage(unitId, percent);
        unitPercent.try_emplace(unitId, 100);
        unitPercent[unitId] -= percent;
    }
    void onTowerShoot(int towerUid) override {
        RecordingReplayListener::onTowerShoot(towerUid);
        ++shots[towerUid];
    }
    Outcome outcome() const {
        Outcome out;
        for (auto [uid, percent] : buildingPercent)
            if (percent <= 0) out.buildings.insert(uid);
        for (auto [uid, percent] : unitPercent)
            if (percent <= 0) out.units.insert(uid);
        out.shots = shots;
        return out;
    }
};

double stoppedClock() {
    return 0.0;
}

class BattleScenarioTest : public test::TechFixture {
protected:
    void SetUp() override {
        TechFixture::SetUp();
        test::TechProbeSoundTemplate::install(
            {"tech_area_loop", "tech_emp_hit", "tech_emp_drop", "tech_emp_loop"});
        vary::init();
        vary::QueueInfo info = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        ASSERT_TRUE(vary::createQueue(AttackLog::kQueue, info));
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
    };

    // The scenario for steps of the fixed step; the same seed gives the same battle.
    static Run runBattle(uint32_t seed, int steps = kSteps) {
        math::seedRandom(seed);
        AttackLog log;
        EXPECT_TRUE(log.initRecorder());
        EXPECT_TRUE(log.startRecord(180));
        ScenarioModel model(&log);
        ScenarioScripts scripts(&model, &log);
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

        std::vector<std::unique_ptr<Path>> paths;
        std::vector<std::unique_ptr<GameLuaObject>> owners;
        for (int i = 0; i < kUnits; ++i) {
            const float a = float(i) * 0.314159f;
            const math::Vec2 start(std::trunc(42.0f + 26.0f * std::cos(a)),
                                   std::trunc(42.0f + 26.0f * std::sin(a)));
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
            unit->setLuaObject(luaKiv::LuaRef{unit->getUID()});
            unit->setIsEnemy(true);
            unit->setIsFlying(type == 5);
            scripts.units[unit->getUID()] = {unit, type, 500.0f, 500.0f, 0.0f};
            if (i % 3 == 1) unit->addBuff(BuffType::kineticArmor, 100.0f, 30.0f);
            log.spawnUnit(0, type, start, false);
            paths.back()->gotoPos(
                math::Vec2(std::trunc(42.0f + 4.0f * std::cos(a)), std::trunc(42.0f + 4.0f * std::sin(a))));
        }

        std::vector<std::unique_ptr<techs_logic::TechUpdateLogic>> techs;
        auto drop = [&]<class T>(T*, math::Vec2 centre, std::initializer_list<int> targets) {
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
            log.update(kStep);
            if (step == 1) drop(static_cast<techs_logic::FuryUpdateLogic*>(nullptr), {42, 42}, {});
            if (step == 90)
                drop(static_cast<techs_logic::AirStrikeUpdateLogic*>(nullptr), {42, 42}, {kHq, 200, 201});
            if (step == 150)
                drop(static_cast<techs_logic::EmpStrikeUpdateLogic*>(nullptr), {42, 42},
                     {100, 101, 102, 103, 104, 105});
            pathfinder::resetSearchBudget();
            for (auto& owner : owners)
                owner->update(kStep);
            for (auto& logic : buildings)
                logic->update(kStep);
            for (auto& tech : techs)
                tech->update(kStep);
            scripts.unitBlows(kStep);
            if (scripts.unfold) {
                scripts.unfold = false;
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPreparing);
                multi->setPrepareForAttackState(towers_logic::MultiRocketUpdateLogic::kPrepared);
            }
            for (const std::string& line : model.takeLog())
                run.events.push_back(std::to_string(step) + " " + line);
        }
        for (const auto& [uid, b] : model.buildings)
            if (b.health <= 0.0f) run.outcome.buildings.insert(uid);
        for (const auto& [uid, unit] : scripts.units)
            if (unit.health <= 0.0f) run.outcome.units.insert(uid);
        for (const std::string& line : run.events) {
            int step = 0, uid = 0;
            if (std::sscanf(line.c_str(), "%d shot %d", &step, &uid) == 2) ++run.outcome.shots[uid];
        }
        run.furiousBlows = scripts.furiousBlows;
        EXPECT_TRUE(log.finishRecord());
        run.log.assign(log.getData(), log.getData() + log.getDataSize());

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

// Plays a log back on the fixed step until the replay ends; the calls heard come with the step.
Outcome replay(const std::vector<uint8_t>& bytes, Lines* calls = nullptr) {
    AttackLog player;
    OutcomeListener listener(&player);
    EXPECT_TRUE(player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    EXPECT_TRUE(player.startReplay(180));
    player.setReplayListener(&listener);
    for (int step = 1; step <= 30 * 200 && player.getStatus() == AttackLog::sPlaying; ++step) {
        listener.now = step;
        player.update(kStep);
    }
    EXPECT_EQ(player.getStatus(), AttackLog::sFinished);
    if (calls)
        for (size_t i = 0; i < listener.calls.size(); ++i)
            calls->push_back(std::to_string(int(listener.times[i])) + " " + listener.calls[i]);
    return listener.outcome();
}

TEST_F(BattleScenarioTest, TheBattleRunTwiceWritesTheSameLogAndDestroysTheSame) {
    const Run first = runBattle(11);
    // Every tower and ten of the twelve walls fall, the headquarters stands; no unit survives.
    EXPECT_EQ(first.outcome.buildings, (std::set<int>{100, 101, 102, 103, 104, 105, 200, 201, 202, 204, 205,
                                                      206, 207, 208, 210, 211}));
    EXPECT_EQ(first.outcome.units.size(), size_t(kUnits));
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

TEST_F(BattleScenarioTest, TheLogHoldsTheSpawnsTheTechnologiesAndTheStrikeInOrder) {
    const Run run = runBattle(11);
    Lines calls;
    replay(run.log, &calls);
    // The player holds the records back by a lead; steps are counted from the spawns, which were
    // recorded before the first step.
    ASSERT_FALSE(calls.empty());
    const int lead = std::stoi(calls.front());
    Lines milestones;
    for (const std::string& call : calls) {
        const std::string name = call.substr(call.find(' ') + 1);
        const std::string relative = std::to_string(std::stoi(call) - lead) + " " + name;
        if (name.rfind("onTechUse", 0) == 0 || name.rfind("onBuildingDamage 1 ", 0) == 0 ||
            name == "onBattleEnd") {
            milestones.push_back(relative);
        } else if (name.rfind("onSpawnOwnUnit", 0) == 0) {
            EXPECT_EQ(relative.substr(0, 2), "0 ") << call;
        }
    }
    // The fury in the first step, the air strike in the 90th and its one blow on the headquarters
    // when its second is over, the EMP in the 150th, the end after the last step.
    EXPECT_EQ(milestones,
              (Lines{"1 onTechUse 0 3 42 42", "90 onTechUse 0 0 42 42", "119 onBuildingDamage 1 60",
                     "150 onTechUse 0 4 42 42", "1800 onBattleEnd"}));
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

TEST_F(BattleScenarioTest, TheRecordedLogReplaysIntoTheSameOutcome) {
    const Run run = runBattle(11);
    EXPECT_EQ(replay(run.log), run.outcome);
    // A shorter battle is another outcome, and its log replays into that one.
    const Run shorter = runBattle(11, 30 * 20);
    EXPECT_NE(shorter.outcome, run.outcome);
    EXPECT_EQ(replay(shorter.log), shorter.outcome);
}

} // namespace battle_scenario_test
