// A scripted battle of one tower of each kind against units that walk in, run twice: both runs
// write the same attack-log bytes.
#include "sources/gameplay/towers_logic/multi_rocket.h"
#include "sources/gameplay/towers_logic/tesla.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "tests/sources/gameplay/towers_logic/sprite_stage.h"
#include "tests/sources/gameplay/towers_logic/tower_fixture.h"

#include <algorithm>
#include <cmath>

namespace battle_determinism_test {

using namespace towers_logic;

// A unit with health that walks towards the base centre and dies at 0.
class WalkingUnit : public test::FakeUnit {
public:
    using FakeUnit::FakeUnit;
    // The base class records the hit first, then the health drops. The hit that kills returns true
    // like the others, and health may end below zero; later code looks at the state, not at the
    // health.
    bool receiveDamage(float damage, luaKiv::LuaRef attacker) override {
        FakeUnit::receiveDamage(damage, attacker);
        health -= damage;
        if (health <= 0.0f) state = stateDead;
        return true;
    }
    void walk(float dt) {
        if (state != stateAlive) return;
        const math::Vec2 d = math::Vec2(30.0f, 30.0f) - center;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // The direction is scaled to unit length, so a unit covers speed * dt whatever its
        // distance: at speed 1.5 a dt of 0.1 moves it 0.15. Stopping within 0.5 of the centre also
        // keeps the division away from a length of zero.
        if (length > 0.5f) center = center + d * (speed * dt / length);
    }
    float health = 400.0f;
    float speed = 1.5f;
};

// With sprites, every tower is dressed as the client's scripts do (the renderer must run).
std::vector<uint8_t> runBattle(uint32_t seed, std::vector<std::string>* lines = nullptr,
                               bool sprites = false) {
    // Both random sources outlive a run. Without seeding them here the second battle would go on
    // from where the first left them, and the logs would differ.
    math::logicRandom().seed(seed);
    math::seedRandom(seed);
    test::FakeBattleModel model;
    test::FakeScripts scripts;
    // Declared before the towers, so the positions are destroyed after them. The vector holds
    // pointers to the positions, so the raw pointer given to a tower stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<GamePosition>> positions;
    auto place = [&](math::Vec2 c) {
        positions.push_back(test::makePosition(c));
        return positions.back().get();
    };
    std::vector<std::unique_ptr<TowerLogicBase>> towers;
    // Takes ownership of the tower. The same UID is used for the building in the model, the script
    // object and the log, so "shot 102" and "102:prepareForAttack()" speak of the same tower.
    auto add = [&](TowerLogicBase* tower, int uid, int type, math::Vec2 c, float cycle) {
        model.addBuilding(uid, type);
        tower->setLuaObject(luaKiv::LuaRef{uid});
        tower->setBuildingUID(unsigned(uid));
        tower->setGameAPIBaseObjectUniqueID(unsigned(uid));
        tower->setAttackRange(8.0f);
        tower->setDPS(40.0f);
        tower->setAttackCycleTime(cycle);
        tower->setEnabledArtifacts(true);
        towers.emplace_back(tower);
        (void)c;
    };
    // Critical hits for every tower from the seeded source.
    int artifactUid = 900;
    // One artifact for each of the six tower types, with UIDs 900 to 905 and a chance of 30
    // percent. A coefficient of 50 adds half to a critical hit, so 10 becomes 15.
    for (int type : {16, 17, 18, 19, 20, 21})
        model.addArtifact(artifactUid++, battle::kArtTowersDestruction, type).percent = 30;
    for (auto& a : model.artifacts)
        a.second.values = {{"critCoef", 50}};
    add(new GatlingUpdateLogic(place({28.0f, 28.0f})), 100, 16, {}, 0.2f);
    auto* rockets = new RocketLauncherUpdateLogic(place({32.0f, 28.0f}));
    rockets->setBulletSpeed(6.0f);
    add(rockets, 101, 17, {}, 1.1f);
    auto* multi = new MultiRocketUpdateLogic(place({28.0f, 32.0f}));
    multi->setTimeToTarget(0.7f);
    multi->setSplashRange(1.5f);
    add(multi, 102, 18, {}, 1.7f);
    auto* antiAir = new AntiAirUpdateLogic(place({32.0f, 32.0f}));
    antiAir->setBulletSpeed(9.0f);
    antiAir->setSplashRange(1.0f);
    add(antiAir, 103, 19, {}, 0.9f);
    antiAir->setTargetType(UnitTarget::ttAir);
    auto* tesla = new TeslaUpdateLogic(place({30.0f, 26.0f}));
    tesla->setLightningsDelays(0.2f, 0.1f);
    tesla->setAdditionalAttackRange(2.0f);
    add(tesla, 104, 20, {}, 1.3f);
    auto* plasma = new PlasmaUpdateLogic(place({30.0f, 34.0f}));
    plasma->setAppearDelay(0.8f);
    plasma->setBulletSpeed(5.0f);
    add(plasma, 105, 21, {}, 0.6f);

    if (sprites)
        for (auto& tower : towers) {
            tower->setCanRotate(true);
            // The doubled percent sign survives the first formatting: with 1 and 3 filled in, the
            // name becomes "det_1_3_%02d", still a format that takes the frame number.
            tower->configureAnimation("det_%d_%d_%%02d", "detsh_%d_%d", {0.0f, -8.0f}, 24.0f, -1, 0.7f);
            tower->createSprites();
            EXPECT_NE(tower->getSprite(), nullptr);
        }
    std::vector<std::unique_ptr<WalkingUnit>> units;
    // The units start on a circle of radius 14 round (30, 30), 0.7 radians apart; unit 0 stands at
    // (44, 30). All of them begin outside the towers' range of 8 and have to walk in.
    for (int i = 0; i < 24; ++i) {
        const float a = float(i) * 0.7f;
        units.push_back(std::make_unique<WalkingUnit>(
            10000 + i, math::Vec2(30.0f + 14.0f * std::cos(a), 30.0f + 14.0f * std::sin(a)), i % 3,
            i % 4 == 0));
        // The speeds repeat in fives from 1.0 to 2.2, which spreads the arrivals over the battle.
        units.back()->speed = 1.0f + float(i % 5) * 0.3f;
    }
    for (int step = 1; step <= 30 * 40; ++step) {
        model.step = step;
        for (auto& unit : units)
            unit->walk(test::kStep);
        // The towers are updated in the order they were added, after the units have moved. They
        // draw from a shared random source and write one log, so another order would change the
        // bytes.
        for (auto& tower : towers)
            tower->update(test::kStep);
        // The multi-rocket's script unfolds and folds it one step after it asks.
        for (const std::string& call : scripts.take()) {
            if (call == "102:prepareForAttack()") {
                multi->setPrepareForAttackState(MultiRocketUpdateLogic::kPreparing);
                multi->setPrepareForAttackState(MultiRocketUpdateLogic::kPrepared);
            } else if (call == "102:setupIdleState()") {
                multi->setPrepareForAttackState(MultiRocketUpdateLogic::kPreparing);
                multi->setPrepareForAttackState(MultiRocketUpdateLogic::kFolded);
            }
        }
        // A dead unit's logic goes at the end of the step, as the map deletes it.
        if (step % 45 == 0)
            std::erase_if(units, [](const std::unique_ptr<WalkingUnit>& u) {
                // This runs on every 45th step. A unit killed in step 46 therefore stays in the
                // list, dead and not walking, until step 90, and the towers have to cope with it
                // meanwhile.
                return u->state != UnitTarget::stateAlive;
            });
    }
    // The units were declared after the towers and would be destroyed first on return. Clearing
    // the towers here lets them go while the units still exist.
    towers.clear();
    if (lines) *lines = model.log;
    return model.bytes;
}

TEST(BattleDeterminismTest, ABattleRunTwiceWritesTheSameAttackLog) {
    std::vector<std::string> lines;
    const std::vector<uint8_t> first = runBattle(1234, &lines);
    // Every kind fired, and some hits were critical.
    for (const char* shot : {"shot 100", "shot 101", "shot 102", "shot 103", "shot 104", "shot 105"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), shot), lines.end()) << shot;
    // rfind with position 0 can match only at the start of the line, so this is a test for the
    // prefix "crit ".
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("crit ", 0) == 0; }));
    const std::vector<uint8_t> second = runBattle(1234);
    // Two empty logs would be equal too; the size makes sure there is a battle to compare.
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(first, second);
    // The crits come from the seeded source: another seed gives another battle.
    EXPECT_NE(runBattle(99), first);
}

TEST(BattleDeterminismTest, TheSpritesOfTheClientChangeNothingInTheAttackLog) {
    test::SpriteStage stage;
    ASSERT_TRUE(stage.start());
    // The names must match what configureAnimation builds in runBattle. Each of the eight
    // directions gets frames 0 to 5 and one shadow material, 56 materials in all.
    for (int d = 1; d <= 8; ++d) {
        stage.frames(("det_1_" + std::to_string(d) + "_%02d").c_str(), 0, 5);
        stage.material("detsh_1_" + std::to_string(d));
    }
    const std::vector<uint8_t> headless = runBattle(1234);
    // Counted before the dressed run and compared after it. By then runBattle has destroyed its
    // towers, so a sprite left behind would show as a higher number.
    const int live = test::SpriteStage::liveSprites();
    const std::vector<uint8_t> dressed = runBattle(1234, nullptr, true);
    ASSERT_GT(headless.size(), 1000u);
    EXPECT_EQ(dressed, headless);
    EXPECT_EQ(test::SpriteStage::liveSprites(), live) << "the towers took their sprites with them";
}

} // namespace battle_determinism_test
