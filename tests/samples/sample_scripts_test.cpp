// The sample's scripts (samples/resources/scripts) in the real script host, pages, game shell, map
// and model, against the game-server stand-in: the heads-up display asks for the own base, the
// game logic builds its scene, a tap shows a building, and the attack button leads through the
// battle page's search, battle and result back home.
#include "tests/samples/sample_scene_fixture.h"
#include "tests/support/log_capture.h"

#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/technology/techs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sample_scripts_test {

TEST_F(SampleScriptsTest, TheSceneHasEachBuildingsSpriteAtItsCellAndTheCameraOnTheHeadquarters) {
    enterHome();
    if (HasFatalFailure()) return;
    EXPECT_EQ(currentScript(), "HUD");
    EXPECT_EQ(requestsTo(kOwnPath), 1u);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        EXPECT_EQ(gAtlases, std::vector<std::string>{"sample textures 0"});
    }
    for (const Placed& p : kOwnBase)
        EXPECT_EQ(spritesAt(p.frame, pointOf(p)), 1) << "building " << p.uid << " (" << p.frame << ")";
    std::map<std::string, int> counts = spritesByFrame();
    EXPECT_EQ(counts["hq"], 1);
    EXPECT_EQ(counts["mine"], 2);
    EXPECT_EQ(counts["storage"], 2);
    EXPECT_EQ(counts["tower"], 3);
    EXPECT_EQ(counts["wall"], 3);
    // A checkerboard ground of both tiles around the middle of the grid.
    EXPECT_GT(counts["tile_a"], 100);
    EXPECT_LE(std::abs(counts["tile_a"] - counts["tile_b"]), 1);
    EXPECT_EQ(spritesAt("tile_a", map::cellToPos(math::Vec2(40.0f, 40.0f))), 1);
    EXPECT_EQ(spritesAt("tile_b", map::cellToPos(math::Vec2(40.0f, 41.0f))), 1);

    // The headquarters' centre is the window's middle.
    const math::Vec2 hq = cameraorl::convertWorldToScreen(pointOf(kOwnBase[0]));
    EXPECT_NEAR(hq.x, kWidth / 2, 0.5f);
    EXPECT_NEAR(hq.y, kHeight / 2, 0.5f);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

TEST_F(SampleScriptsTest, TheHudShowsTheResourcesAndATappedBuildingsNameAndLevel) {
    enterHome();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(textShown("Gold 1000  Energy 500"));
    UIElement* resources = element("resources");
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->getGlobalPositionLT(), math::Vec2(8.0f, 8.0f));
    EXPECT_EQ(resources->getSize(), math::Vec2(260.0f, 48.0f));
    EXPECT_EQ(materialOf(resources->image()->getImageSprite()), "panel");
    UIElement* attack = element("attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->getGlobalPositionLT(), math::Vec2(kWidth - 16 - 128, kHeight - 16 - 48));
    EXPECT_EQ(attack->getSize(), math::Vec2(128.0f, 48.0f));
    EXPECT_EQ(materialOf(attack->button()->getImageSprite()), "button");
    EXPECT_TRUE(textShown("Attack"));
    UIElement* info = element("info");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isVisible());

    for (const Placed& p : kOwnBase) {
        SCOPED_TRACE(p.uid);
        forgetTexts();
        tap(cameraorl::convertWorldToScreen(pointOf(p)));
        EXPECT_TRUE(info->isVisible());
        EXPECT_TRUE(textShown(p.name));
        EXPECT_TRUE(textShown("Level " + std::to_string(p.level)));
        // Tapping it again lets it go.
        tap(cameraorl::convertWorldToScreen(pointOf(p)));
        EXPECT_FALSE(info->isVisible());
    }
    // Bare ground selects nothing.
    tap(cameraorl::convertWorldToScreen(pointOf(kOwnBase[0])));
    ASSERT_TRUE(info->isVisible());
    tap(cameraorl::convertWorldToScreen(map::cellToPos(math::Vec2(30.0f, 30.0f))));
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

// The game's step runs once a frame, from the heads-up display's scripts: the camera given a
// place to glide to covers the same share of what is left at each frame (none before the first,
// twice that share if the step ran twice), and comes to rest there.
TEST_F(SampleScriptsTest, TheCameraGlidesToAGivenPlaceOneStepAFrame) {
    enterHome();
    if (HasFatalFailure()) return;
    const math::Vec2 start = cameraorl::getPos();
    const math::Vec2 target = start + math::Vec2(120.0f, -80.0f);
    cameraorl::setPos(target.x, target.y, cameraorl::aAnimate);
    EXPECT_EQ(cameraorl::getPos(), start) << "the glide waits for a frame";
    constexpr float kShare = 0.4f; // of what is left, each step
    float left = 1.0f;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        frame();
        left *= 1.0f - kShare;
        const math::Vec2 expected = target + (start - target) * left;
        EXPECT_NEAR(cameraorl::getPos().x, expected.x, 0.05f);
        EXPECT_NEAR(cameraorl::getPos().y, expected.y, 0.05f);
    }
    frameFor(1.0f);
    EXPECT_NEAR(cameraorl::getPos().x, target.x, 0.1f);
    EXPECT_NEAR(cameraorl::getPos().y, target.y, 0.1f);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

// A battle of the sample: the attacker's marines and their health, the buildings' health and
// the battle's length; how it ends, what the result page says, the destroyed share of the base,
// whether the tower fired, the marines it killed and the buildings that fell.
struct BattleCase {
    const char* name;
    int marines;
    int marineHealth = 100;
    int buildingHealth = 100;
    const char* battleTime = "3m";
    const char* endReason;
    const char* shown;
    const char* notShown;
    int destroyedPercent;
    bool towerFires;
    int fallen;
    std::set<int> fallenBuildings;
};
void PrintTo(const BattleCase& c, std::ostream* os) {
    *os << c.name;
}
const BattleCase kBattles[] = {
    {.name = "FiveMarinesRazeTheBase",
     .marines = 5,
     .endReason = "all_destroyed",
     .shown = "Victory",
     .notShown = "Defeat",
     .destroyedPercent = 100,
     .towerFires = true,
     .fallen = 0,
     .fallenBuildings = {21, 22, 23, 24, 25}},
    {.name = "NoArmyLoses",
     .marines = 0,
     .endReason = "all_units_dead",
     .shown = "Defeat",
     .notShown = "Victory",
     .destroyedPercent = 0,
     .towerFires = false,
     .fallen = 0,
     .fallenBuildings = {}},
    // The headquarters and the wall before them fall; then the tower kills every marine.
    {.name = "FragileMarinesFallToTheTower",
     .marines = 3,
     .marineHealth = 5,
     .endReason = "all_units_dead",
     .shown = "Victory",
     .notShown = "Defeat",
     .destroyedPercent = 25,
     .towerFires = true,
     .fallen = 3,
     .fallenBuildings = {21, 25}},
    // The marines strike the headquarters out of the tower's range until the model's clock ends it.
    {.name = "TheBattleTimeRunsOut",
     .marines = 2,
     .buildingHealth = 10000,
     .battleTime = "5s",
     .endReason = "time_out",
     .shown = "Defeat",
     .notShown = "Victory",
     .destroyedPercent = 0,
     .towerFires = false,
     .fallen = 0,
     .fallenBuildings = {}},
    // The clock ends it, six seconds after the start, while the tower is killing weak marines
    // beside the storage.
    {.name = "TheClockStopsTheTowerMidFight",
     .marines = 5,
     .marineHealth = 20,
     .battleTime = "6s",
     .endReason = "time_out",
     .shown = "Victory",
     .notShown = "Defeat",
     .destroyedPercent = 75,
     .towerFires = true,
     .fallen = 2,
     .fallenBuildings = {21, 22, 23, 25}},
};

// What the battle's attack log holds, played back: the records by name, and the building damage
// percents added up per building.

class SampleBattleTest : public SampleBattleFixture, public ::testing::WithParamInterface<BattleCase> {};

TEST_P(SampleBattleTest, TheAttackButtonLeadsThroughTheBattleToItsResultAndHome) {
    const BattleCase& c = GetParam();
    installUnits(c.marineHealth);
    installAttack(c.battleTime);
    test::installBuildingLevels(10, c.buildingHealth);
    server().setHandler(kSearchPath, [marines = c.marines](const test::GameRequest&) {
        return profileAnswer(target(marines));
    });
    openBattlePage();
    if (HasFatalFailure()) return;
    // The search, then the start once the target's scene stands.
    ASSERT_TRUE(frames([] { return requestsTo(kStartPath) == 1; })) << "the battle did not start";
    EXPECT_EQ(requestsTo(kSearchPath), 1u);
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getMode(), gameAPI::StarBase::modeAttack);
    for (const Placed& p : kTargetBase)
        EXPECT_EQ(spritesAt(p.frame, pointOf(p)), 1) << "building " << p.uid;

    // The battle runs until one side is down; the server hears of its end.
    ASSERT_TRUE(frames([] { return requestsTo(kFinishPath) == 1; })) << "the battle did not end";
    EXPECT_EQ(requestTo(kFinishPath).param("end_reason"), c.endReason);
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    if (c.marines > 0) {
        EXPECT_EQ(attack->getUnitGroupNumSpawned(gameAPI::AttackInfo::atOwn, 0), c.marines);
        EXPECT_EQ(attack->getUnitGroupNumKilled(gameAPI::AttackInfo::atOwn, 0), c.fallen);
    }
    EXPECT_EQ(spritesByFrame()["unit"], c.marines - c.fallen); // the living marines

    // The game's logics played it: each target building has its building logic on its star-base
    // building and the tower its tower logic; each marine is a unit logic of the attacker that
    // walked from its landing cell (the column 4 cells left of the base) to the buildings.
    EXPECT_EQ(BuildingUpdateLogic::getBuildingsCount(), int(std::size(kTargetBase)));
    for (const Placed& p : kTargetBase) {
        BuildingUpdateLogic* logic = BuildingUpdateLogic::findByUID(int(p.uid));
        ASSERT_NE(logic, nullptr) << "building " << p.uid;
        EXPECT_TRUE(logic->hasGameAPIBuilding()) << "building " << p.uid;
    }
    ASSERT_EQ(towers_logic::TowerLogicBase::getTowersCount(), 1);
    towers_logic::TowerLogicBase* tower = towers_logic::TowerLogicBase::getTower(0);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->getBaseTowerUid(), 24);
    int alive = 0;
    for (int i = 0; i < c.marines; ++i) {
        UnitUpdateLogic* unit = UnitUpdateLogic::findByUID(UnitUpdateLogic::getFirstUID() + i);
        ASSERT_NE(unit, nullptr) << "marine " << i;
        EXPECT_TRUE(unit->isEnemy());
        alive += unit->isAlive() ? 1 : 0;
        // A living marine's sprite goes with it.
        if (unit->isAlive()) {
            EXPECT_GE(spritesAt("unit", map::cellToPos(unit->getCenterPosition())), 1) << "marine " << i;
        }
        EXPECT_GT(unit->getCenterPosition().x, 37.0f) << "marine " << i << " did not walk";
    }
    EXPECT_EQ(alive, c.marines - c.fallen);
    EXPECT_EQ(UnitUpdateLogic::findByUID(UnitUpdateLogic::getFirstUID() + c.marines), nullptr);

    // The attack log: the landings, the pathfinder's ways, the tower's shots and hits on the
    // marines (the whole health of each fallen one), and the health the buildings lost through
    // their building logics: all of it for each fallen building, whose sprite is gone.
    const LogSummary log = playBack(attack->getAttackLog());
    std::map<std::string, int> records = log.records;
    EXPECT_EQ(records["onSpawnOwnUnit"], c.marines);
    EXPECT_EQ(int(log.movedUnits.size()), c.marines);
    EXPECT_EQ(log.shootingTowers, c.towerFires ? std::set<int>{24} : std::set<int>{});
    EXPECT_EQ(records["onUnitDamage"] > 0, c.towerFires);
    EXPECT_EQ(std::count(log.unitDamage.begin(), log.unitDamage.end(), 100), c.fallen);
    for (const Placed& p : kTargetBase) {
        SCOPED_TRACE(p.uid);
        const auto damage = log.buildingDamage.find(int(p.uid));
        const int lost = damage == log.buildingDamage.end() ? 0 : damage->second;
        const bool fallen = c.fallenBuildings.count(int(p.uid)) != 0;
        EXPECT_EQ(lost == 100, fallen);
        Building* building = base->getBuildingByUID(int(p.uid));
        ASSERT_NE(building, nullptr);
        EXPECT_EQ(building->getHealth() <= 0.0f, fallen);
        EXPECT_NEAR(building->getHealth(), building->getMaxHealth() * float(100 - lost) / 100.0f,
                    building->getMaxHealth() / 100.0f);
        EXPECT_EQ(spritesAt(p.frame, pointOf(p)), fallen ? 0 : 1);
    }
    EXPECT_EQ(attack->getDestroyedPercent(), c.destroyedPercent);
    EXPECT_EQ(attack->isHQDestroyed(), c.fallenBuildings.count(21) != 0);
    UIElement* result = element("result");
    ASSERT_NE(result, nullptr);
    std::vector<math::Vec2> standing;
    for (int i = 0; i < c.marines; ++i)
        standing.push_back(
            UnitUpdateLogic::findByUID(UnitUpdateLogic::getFirstUID() + i)->getCenterPosition());
    ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "no result";
    // Over is over: the tower shoots no more and the marines stand where the end found them.
    frameFor(2.0f);
    EXPECT_EQ(spritesByFrame()["unit"], c.marines - c.fallen);
    for (int i = 0; i < c.marines; ++i)
        EXPECT_EQ(UnitUpdateLogic::findByUID(UnitUpdateLogic::getFirstUID() + i)->getCenterPosition(),
                  standing[size_t(i)])
            << "marine " << i;
    EXPECT_EQ(attack->getStatus(), gameAPI::AttackInfo::sFinished);
    EXPECT_TRUE(textShown(c.shown));
    EXPECT_FALSE(textShown(c.notShown));
    EXPECT_EQ(centreOf(result), math::Vec2(kWidth / 2, kHeight / 2));

    // Home: the own base again under the heads-up display.
    UIElement* home = element("result.home");
    ASSERT_NE(home, nullptr);
    frameFor(0.5f);
    tap(centreOf(home));
    ASSERT_TRUE(frames([this] { return currentScript() == "HUD"; })) << "not home";
    ASSERT_TRUE(frames([] {
        gameAPI::StarBase* own = gameAPI::profile::getStarBase();
        return own && own->getMode() == gameAPI::StarBase::modeOwn && game::isInited();
    })) << "the own base did not come back";
    EXPECT_EQ(requestsTo(kOwnPath), 2u);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

// The same battle played twice through the program's scene on frames of 1/30 s, the path search
// on its node budget, the engine's cosmetic source seeded and drawn differently each time: both
// attack logs are the same bytes. The first log, replayed as the program replays a battle (the
// battle page opened for a replay asks the server for it, the attack-log player drives the game's
// replay listener and the logics in replay mode on the target built afresh), reaches the same
// outcome.
TEST_F(SampleBattleFixture, TheSameBattleTwiceWritesTheSameAttackLog) {
    installUnits(20);
    installAttack("5s");
    test::installBuildingLevels(10, 100);
    server().setHandler(kSearchPath, [](const test::GameRequest&) { return profileAnswer(target(5)); });
    mFrame = 1.0f / 30.0f;
    enterHome();
    if (HasFatalFailure()) return;
    const test::LogCapture lines;
    std::vector<uint8_t> logs[2];
    Outcome outcomes[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        math::seedRandom(run == 0 ? 1u : 987654321u);
        mCosmeticDraws = run * 7;
        UIElement* button = element("attack");
        ASSERT_NE(button, nullptr);
        tap(centreOf(button));
        ASSERT_TRUE(frames([this] { return currentScript() == "Battle"; })) << "no battle page";
        ASSERT_TRUE(frames([run] { return requestsTo(kFinishPath) == size_t(run + 1); })) << "no end";
        gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        ASSERT_NE(base, nullptr);
        gameAPI::AttackLog& log = base->getAttackInfo()->getAttackLog();
        logs[run].assign(log.getData(), log.getData() + log.getDataSize());
        UIElement* result = element("result");
        ASSERT_NE(result, nullptr);
        ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "no result";
        frameFor(0.5f);
        outcomes[run] = outcomeOf(*base);
        forgetTexts();
        returnHome();
        if (HasFatalFailure()) return;
    }
    ASSERT_GT(logs[0].size(), 100u);
    EXPECT_EQ(recordsOf(logs[0]), recordsOf(logs[1]));
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(outcomes[0], outcomes[1]);
    // Some buildings fell, some stand damaged, some marines fell: the replay has all to show.
    EXPECT_GT(outcomes[0].destroyedPercent, 0);
    EXPECT_LT(outcomes[0].destroyedPercent, 100);
    EXPECT_GT(outcomes[0].killed, 0);

    server().setHandler(kReplayPath,
                        [&logs](const test::GameRequest&) { return profileAnswer(target(5, &logs[0])); });
    math::seedRandom(55u);
    mCosmeticDraws = 3;
    ASSERT_TRUE(run("gotoPageFromLUAWithParam('scripts/ui/Battle.lua', InitPageType.tStarBaseForReplay, "
                    "'match-1', 0, nil)"));
    ASSERT_TRUE(frames([this] { return currentScript() == "Battle"; })) << "no replay page";
    ASSERT_TRUE(frames([] { return requestsTo(kReplayPath) == 1; })) << "no replay asked";
    EXPECT_EQ(requestTo(kReplayPath).param("match_id"), "match-1");
    UIElement* result = element("result");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "the replay did not end";
    frameFor(0.5f);
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getMode(), gameAPI::StarBase::modeReplay);
    EXPECT_EQ(base->getAttackInfo()->getStatus(), gameAPI::AttackInfo::sFinished);
    // The end record took the listener away and the towers out of replay mode; no battle was sent.
    EXPECT_FALSE(towers_logic::TowerLogicBase::isReplayMode());
    EXPECT_EQ(requestsTo(kFinishPath), 2u);
    EXPECT_EQ(outcomeOf(*base), outcomes[0]);
    // Each building's health is what the log's whole percents left of it.
    const LogSummary summary = playBack(logs[0]);
    for (const Placed& p : kTargetBase) {
        const auto lost = summary.buildingDamage.find(int(p.uid));
        EXPECT_EQ(outcomes[0].healthPercent[int(p.uid)],
                  100 - (lost == summary.buildingDamage.end() ? 0 : lost->second))
            << "building " << p.uid;
    }
    // The sample's attacks and its replay hold to their records: none of its rows is refused or held.
    for (const char* line :
         {"is refused during a battle", "does nothing before the battle starts",
          "is refused: the battle's scene has no", "is refused: the attacker used no technology"})
        EXPECT_EQ(lines.countOf(line), 0u) << line;
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

// The damage every "building_hit" the stand-in received carried, added up per building.
std::map<int, double> sentDamage(const std::vector<test::GameRequest>& requests) {
    std::map<int, double> damage;
    for (const test::GameRequest& request : requests)
        for (const auto& [key, value] : request.params) {
            game_logic::user_actions::StarBaseUserAction action;
            if (key != "action" || !action.ParseFromString(value) || action.name() != "building_hit")
                continue;
            int uid = 0;
            double amount = 0.0;
            for (const auto& arg : action.args()) {
                if (arg.name() == "buildingUID") uid = arg.int_value();
                if (arg.name() == "damage")
                    amount = arg.has_float_value() ? arg.float_value() : arg.int_value();
            }
            damage[uid] += amount;
        }
    return damage;
}
// A battle whose attack log fills ends where its log ends, through the program's scene, the
// stand-in and the real replay path. While five of the attacker's eight marines fight, a script's
// unit records fill the log from inside a script call: the battle is over at once for the scripts
// (no further landing) and the model (a hit changes no building), the model finishes it at its
// next step as when its time runs out, and the server gets no spawn or hit beyond what the log
// holds. The log, replayed as the program replays a battle, reaches the same outcome.
TEST_F(SampleBattleFixture, ABattleWhoseLogFillsEndsWhereItsLogEnds) {
    installUnits(100);
    installAttack("3m");
    test::installBuildingLevels(10, 400); // standing long enough for the fill to come first
    server().setHandler(kSearchPath, [](const test::GameRequest&) { return profileAnswer(target(8)); });
    gameAPI::StarBase* base = openFightingBattle();
    if (!base) return;
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    const auto healthOf = [&] {
        std::map<int, float> health;
        for (const Placed& p : kTargetBase)
            health[int(p.uid)] = base->getBuildingByUID(int(p.uid))->getHealth();
        return health;
    };
    ASSERT_TRUE(frames([&] {
        for (const auto& [uid, health] : healthOf())
            if (health < 400.0f && health > 0.0f) return true;
        return false;
    })) << "no building was hit";
    frameFor(0.5f);
    ASSERT_EQ(attack->getUnitGroupNumSpawned(gameAPI::AttackInfo::atOwn, 0), 5);

    ASSERT_TRUE(run(R"(
        local unit
        for _, u in ipairs(Battle.units) do if u.health > 0 then unit = u break end end
        filled = 0
        while filled < 3000000 and StarBaseHelper:hitUnit(unit.uid, 0) do filled = filled + 1 end
        fighting = StarBaseHelper:inBattle()
        local attack = StarBaseHelper:getAttackInfoPtr()
        landed = StarBaseHelper:spawnUnitAll(attack:getUnitGroupType(units.atOwn, 0), Vec2(30, 40), false)
    )")) << mLastError;
    EXPECT_GT(std::stoi(eval("filled")), 1000000);
    EXPECT_EQ(eval("fighting"), "false");
    EXPECT_EQ(eval("landed"), "false");
    ASSERT_TRUE(attack->getAttackLog().isClosed());
    EXPECT_EQ(attack->getStatus(), gameAPI::AttackInfo::sBattle);
    const std::map<int, float> atTheBound = healthOf();
    Building* hq = base->getBuildingByUID(21);
    EXPECT_FALSE(hq->makeDamage(50.0)); // a hit in the rest of the step changes nothing
    EXPECT_EQ(healthOf(), atTheBound);

    // The next step ends it.
    ASSERT_TRUE(frames([] { return requestsTo(kFinishPath) == 1; })) << "the battle did not end";
    EXPECT_NE(test::describeRequest(requestTo(kFinishPath)).find("end_reason=time_out"), std::string::npos);
    UIElement* result = element("result");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "no result";
    frameFor(0.5f);
    EXPECT_EQ(attack->getStatus(), gameAPI::AttackInfo::sFinished);
    EXPECT_EQ(healthOf(), atTheBound);
    EXPECT_EQ(attack->getUnitGroupNumSpawned(gameAPI::AttackInfo::atOwn, 0), 5);
    const std::vector<uint8_t> log(attack->getAttackLog().getData(),
                                   attack->getAttackLog().getData() + attack->getAttackLog().getDataSize());
    EXPECT_LE(log.size(), gameAPI::attack_log::kMaxAttackLogBytes);
    const LogSummary summary = playBack(log);
    EXPECT_EQ(summary.records.at("onSpawnOwnUnit"), 5);
    EXPECT_EQ(summary.records.at("onBattleEnd"), 1);
    // What the server got is what the log holds: five landings, and for each building the damage
    // it had taken when the log filled.
    EXPECT_EQ(sentActionsNamed(server().requests(), "unit_spawn"), 5u);
    std::map<int, double> lost;
    for (const auto& [uid, health] : atTheBound)
        if (health < 400.0f) lost[uid] = 400.0 - health;
    const std::map<int, double> sent = sentDamage(server().requests());
    ASSERT_EQ(sent.size(), lost.size());
    for (const auto& [uid, damage] : lost)
        EXPECT_NEAR(sent.at(uid), damage, 0.01) << "building " << uid;
    const Outcome attackOutcome = outcomeOf(*base);
    forgetTexts();
    returnHome();
    if (HasFatalFailure()) return;

    server().setHandler(kReplayPath,
                        [&log](const test::GameRequest&) { return profileAnswer(target(8, &log)); });
    gameAPI::StarBase* replay = playReplay("match-2");
    ASSERT_NE(replay, nullptr);
    EXPECT_FALSE(towers_logic::TowerLogicBase::isReplayMode());
    EXPECT_EQ(outcomeOf(*replay), attackOutcome);
    EXPECT_EQ(requestsTo(kFinishPath), 1u);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

// An operation whose own record is the one the full attack log refuses: the log filled to the last
// bytes the record does not fit in with real records of a fighting marine, a script's operation
// before the fill (done as usual) and its refused one after it (with a storage, a hit that costs no
// whole percent first, which writes no record and goes).
struct RefusedCase {
    const char* name;
    uint32_t recordBytes; // the refused record: code and arguments
    const char* before;
    const char* refused; // sets `done`, and `small` for a hit that goes
    int techs;           // the technologies used, and the titan looted, at the end
    int loot;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}
const RefusedCase kRefused[] = {
    {"AUnitsSpawn", 1 + 5, "",
     "done = StarBaseHelper:spawnUnitAll(attack:getUnitGroupType(units.atOwn, 0), Vec2(30, 40), false)", 0,
     0},
    {"ATechnology", 1 + 6, "attack:techUse(units.atOwn, 0, Vec2(40, 40))",
     "done = attack:techUse(units.atOwn, 0, Vec2(41, 41))", 1, 0},
    {"AStoragesFall", 1 + 3, "Scene.buildings[23]:receiveDamage(98)",
     "small = Scene.buildings[23]:receiveDamage(0.5); done = Scene.buildings[23]:receiveDamage(1000)", 0, 25},
};

class RefusedOperationTest : public SampleBattleFixture, public ::testing::WithParamInterface<RefusedCase> {
protected:
    // The sample's target with eight marines and two rocket strikes; in a replay, with its log.
    static pd::ProfileData armedTarget(const std::vector<uint8_t>* replay = nullptr) {
        pd::ProfileData profile = target(8, replay);
        auto* tech = profile.mutable_attack_mode_data()->add_technologies();
        tech->set_type(game_logic::technology::ROCKET_STRIKE);
        tech->set_count(2);
        tech->set_level(0);
        return profile;
    }
};

// Refused whole: the model counts no spawn, no technology use, no health lost and no loot, and the
// server receives no action, hit or progress for it; the battle ends there as when the log fills.
// What the server holds is what the model holds, and the log, replayed as the program replays a
// battle, gives the same army, loot and outcome.
TEST_P(RefusedOperationTest, AnOperationWhoseRecordTheLogRefusesIsRefusedWhole) {
    const RefusedCase& c = GetParam();
    install(gameAPI::techs::kTechnologiesConfig).addArray("rocket_strike").addDict(nullptr);
    test::installBuildingLevels(10, 400);
    server().setHandler(kSearchPath, [](const test::GameRequest&) { return profileAnswer(armedTarget()); });
    gameAPI::StarBase* base = openFightingBattle();
    if (!base) return;
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    ASSERT_EQ(attack->getUnitGroupNumSpawned(gameAPI::AttackInfo::atOwn, 0), 5);
    ASSERT_TRUE(run(std::string("attack = StarBaseHelper:getAttackInfoPtr() ") + c.before)) << mLastError;

    // The fill: every record but the end ones stays below the bound less the end's reserve.
    gameAPI::AttackLog& log = attack->getAttackLog();
    const uint32_t bound = gameAPI::attack_log::kMaxAttackLogBytes - gameAPI::attack_log::kEndReserveBytes;
    const int marine = UnitUpdateLogic::getFirstUID();
    while (bound - log.getDataSize() >= c.recordBytes)
        if (!attack->hitUnit(marine, 0)) break;
    ASSERT_FALSE(log.isClosed());
    const uint32_t filled = log.getDataSize();
    ASSERT_LT(bound - filled, c.recordBytes);
    ASSERT_GT(filled, 4000000u);
    const std::map<int, int> healthBefore = outcomeOf(*base).healthPercent;

    ASSERT_TRUE(run(std::string("small = true ") + c.refused)) << mLastError;
    EXPECT_EQ(eval("done"), "false");
    EXPECT_EQ(eval("small"), "true"); // a hit without a record goes while the log is open
    EXPECT_TRUE(log.isClosed());
    EXPECT_EQ(log.getDataSize(), filled);
    EXPECT_FALSE(attack->inBattle());
    EXPECT_EQ(outcomeOf(*base).healthPercent, healthBefore);

    ASSERT_TRUE(frames([] { return requestsTo(kFinishPath) == 1; })) << "the battle did not end";
    EXPECT_NE(test::describeRequest(requestTo(kFinishPath)).find("end_reason=time_out"), std::string::npos);
    UIElement* result = element("result");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "no result";
    frameFor(0.5f);
    ASSERT_EQ(attack->getStatus(), gameAPI::AttackInfo::sFinished);
    const Held held = heldBy(*attack);
    EXPECT_EQ(held, (Held{5, 5, c.techs, c.loot, 0}));
    EXPECT_EQ(heldByServer(held.units), held);
    const std::vector<uint8_t> recorded(log.getData(), log.getData() + log.getDataSize());
    const Outcome attackOutcome = outcomeOf(*base);
    forgetTexts();
    returnHome();
    if (HasFatalFailure()) return;

    // The replay; startTech, in the replay page's state, is the game's script of a replayed
    // technology.
    server().setHandler(
        kReplayPath, [&recorded](const test::GameRequest&) { return profileAnswer(armedTarget(&recorded)); });
    gameAPI::StarBase* replay = playReplay(
        "match-3", "function startTech(techType, cell) "
                   "  local attack = StarBaseHelper:getAttackInfoPtr() "
                   "  attack:techUse(units.atOwn, attack:getTechGroupByType(units.atOwn, techType), cell) "
                   "end");
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(heldBy(*replay->getAttackInfo()), held);
    EXPECT_EQ(outcomeOf(*replay), attackOutcome);
    EXPECT_EQ(requestsTo(kFinishPath), 1u);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedOperationTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Battles, SampleBattleTest, ::testing::ValuesIn(kBattles),
                         [](const ::testing::TestParamInfo<BattleCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace sample_scripts_test
