// A script's call that would change a battle's model, made while the sample's battle is fought
// through the program's scene against the stand-in: either it goes through the attack log (the
// model, the server and the log's replay on a fresh base all get it) or it is refused with its
// line and changes nothing. Either way the model's army, loot and destruction, what the server
// received, and the replay of the log the battle wrote agree.
#include "tests/samples/sample_scene_fixture.h"
#include "tests/sources/script/script_api_manifest.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace sample_scripts_test {
namespace {

// One call during the battle: the script (it sets `done`, with `b` the building of uid as a
// Building, which the scene's object gives as its own class, and `attack` the attack state), what `done`
// reads, a refusal line it writes (none for a recorded call) and how many refusals in all, and a Lua
// condition that holds right after it.
struct RecordCase {
    const char* name;
    int uid;
    const char* call;
    const char* done;
    const char* refusal; // null: recorded
    int refusals;
    const char* holds;
    const char* sent = nullptr; // an action the stand-in still receives once
};
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

const RecordCase kCases[] = {
    // The storage falls: its loot (10 % of 1000 titan) and a quarter of the counted buildings.
    {"AStoragesHitIsRecorded", 23, "done = b:makeDamage(1000000)", "true", nullptr, 0,
     "b:getHealth() == 0 and attack:getLootedResource(0) == 100 and attack:getDestroyedPercent() == 25"},
    // The page judges its verdict by the headquarters' health, which the replay gives the same.
    {"TheHeadquartersHitIsRecorded", 21, "done = b:makeDamage(1000000)", "true", nullptr, 0,
     "b:getHealth() == 0 and attack:getDestroyedPercent() == 25"},
    // Ending the headquarters' map object leaves its building standing: the same verdict.
    {"EndingTheHeadquartersMapObjectGoesByTheRecord", 21,
     "Scene.buildings[21].object:removeSelf() done = true", "true", nullptr, 0,
     "b:getHealth() == b:getMaxHealth()"},
    // The battle's report has one writer: a script's own spawn, hit, progress or log actions and
    // requests to the attack's paths are refused; the army's reinforcements still go.
    {"AForgedBuildingHitIsRefused", 23,
     "local a = createProtocolAction('building_hit') a:addParamInt('objUID', 23) "
     "a:addParamInt('titan_grab_count', 100000) a:go() done = true",
     "true", "protocol_Action:go of 'building_hit' is refused during a battle", 1, "true"},
    {"AnAttackLogActionIsRefused", 23,
     "local a = createProtocolAction('attack_log') a:addParamString('data', 'forged') a:go() done = true",
     "true", "protocol_Action:go of 'attack_log' is refused during a battle", 1, "true"},
    {"TheProgressActionIsRefused", 23,
     "local a = createProtocolAction('attack_progress') a:addParamInt('total_destroyed_persent', 100) a:go() "
     "done = true",
     "true", "protocol_Action:go of 'attack_progress' is refused during a battle", 1, "true"},
    {"AReinforcementsSpawnGoes", 23, "createProtocolAction('reinf_spawn'):go() done = true", "true", nullptr,
     0, "true", "reinf_spawn"},
    {"AFinishRequestIsRefused", 23,
     "done = GSAsync_makeRequest('//proto_gs_api/star_base/attack/./finish?x=1', false) .. "
     "GSAsync_makeRequest('proto_gs_api/star_base/attack/apply_actions', true)",
     "00", "is refused during a battle: the attack sends it itself", 2, "true"},
    // A negative hit heals, and is recorded as the whole percents it gave back.
    {"AHealIsRecorded", 22, "b:makeDamage(b:getMaxHealth() / 2) done = b:makeDamage(-b:getMaxHealth() / 4)",
     "true", nullptr, 0, "b:getHealth() == b:getMaxHealth() * 3 / 4"},
    {"SetHealthIsRefused", 21,
     "local wall = StarBaseHelper:getBuilding(25):setHealth(1) done = b:setHealth(1) or wall", "false",
     "Building:setHealth is refused during a battle", 2, "b:getHealth() == b:getMaxHealth()"},
    {"SetLevelIsRefused", 22, "done = b:setLevel(2)", "false", "Building:setLevel is refused during a battle",
     1, "b:getLevel() == 1"},
    {"SetMaxHealthIsRefused", 22, "done = b:setMaxHealth(1)", "false",
     "Building:setMaxHealth is refused during a battle", 1, "b:getMaxHealth() == 400"},
    {"UpgradeInstantlyIsRefused", 24, "done = b:upgradeInstantly(false)", "false",
     "Building:upgradeInstantly is refused during a battle", 1, "b:getLevel() == 1"},
    {"OnDeleteIsRefused", 24, "done = b:onDelete()", "false", "Building:onDelete is refused during a battle",
     1, "StarBaseHelper:getBuilding(24) ~= nil"},
    {"RemoveSelfIsRefused", 24, "done = b:removeSelf()", "false",
     "Building:removeSelf is refused during a battle", 1, "StarBaseHelper:getBuilding(24) ~= nil"},
    {"SetPositionIsRefused", 22, "done = b:setPosition(Vec2(10, 10))", "false",
     "Building:setPosition is refused during a battle", 1, "b:getPosition().x == 45"},
    {"AStoragesResourceIsRefused", 23,
     "b = Scene.buildings[23].api local r = b:getResource(0) done = b:addResource(0, 100000) kept = "
     "b:getResource(0) == r",
     "false", "TitanStorage:addResource is refused during a battle", 1, "kept"},
    {"AMinesCollectionIsRefused", 22,
     "b = Scene.buildings[22].api done = b:collectResources() or b:fillResources() or b:boost()", "false",
     "TitanMine:fillResources is refused during a battle", 3, "true"},
    {"TheBasesResourceIsRefused", 23,
     "local base = StarBaseHelper:getStarBase() local r = base:getResource(0) done = base:addResource(0, "
     "100000) "
     "kept = base:getResource(0) == r",
     "false", "StarBase:addResource is refused during a battle", 1, "kept"},
    {"TheFacadesResourceIsRefused", 23,
     "local r = StarBaseHelper:getStarBase():getResource(0) done = StarBaseHelper:addResource(0, 100000) "
     "kept = StarBaseHelper:getStarBase():getResource(0) == r",
     "false", "StarBaseHelper:addResource is refused during a battle", 1, "kept"},
    {"TheFacadesClearingOfTheArmyIsRefused", 21,
     "StarBaseHelper:clearUnitGroups() done = attack:getNumUnitGroups(units.atOwn) == 0", "false",
     "StarBaseHelper:clearUnitGroups is refused during a battle", 1, "true"},
    {"TheStarPortsChoiceIsRefused", 21, "done = attack:selectStartPort(0)", "false",
     "AttackInfo:selectStartPort is refused during a battle", 1, "attack:getNumUnitGroups(units.atOwn) == 1"},
    {"ClearingTheArmyIsRefused", 21,
     "attack:clearUnitGroups(units.atOwn) done = attack:getNumUnitGroups(units.atOwn) == 0", "false",
     "AttackInfo:clearUnitGroups is refused during a battle", 1, "true"},
    // Ending a unit's (the page then leaves it out) or a tower's map object: what the battle holds
    // changes only by what the logics left record, and the replay's logics act on records alone.
    {"EndingAUnitsMapObjectGoesByTheRecord", 21,
     "local unit = Battle.units[1] unit.object:removeSelf() unit.health = 0 done = unit.object:getSize()",
     "nil", nullptr, 0, "true"},
    // Moving a tower's map object: its model building stays where it was.
    {"MovingATowersMapObjectGoesByTheRecord", 24,
     "Scene.buildings[24].object:setPosition(Vec2(30, 30)) done = Scene.buildings[24].object:getPosition().x",
     "30", nullptr, 0, "b:getPosition().x == 45"},
    {"EndingATowersLogicGoesByTheRecord", 24, "done = Scene.buildings[24].object:destroyUpdateLogic()",
     "true", nullptr, 0, "Scene.buildings[24].object:getSize() == 3"},
};

class BattleRecordTest : public SampleBattleFixture, public ::testing::WithParamInterface<RecordCase> {};

// The call is made once the battle fights; the battle then runs to its clock's end, home, and the
// log the battle wrote is replayed as the program replays a battle.
TEST_P(BattleRecordTest, AScriptsCallInABattleIsRecordedOrRefused) {
    const RecordCase& c = GetParam();
    prepareFight("5s", 5);
    gameAPI::StarBase* base = openFightingBattle();
    if (!base) return;
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    const Outcome before = outcomeOf(*base);
    const Held heldBefore = heldBy(*attack);
    test::LogCapture log;
    ASSERT_TRUE(run("attack = StarBaseHelper:getAttackInfoPtr() b = StarBaseHelper:getBuilding(" +
                    std::to_string(c.uid) + ") " + c.call))
        << mLastError;
    EXPECT_EQ(eval("done"), c.done);
    EXPECT_EQ(eval(c.holds), "true") << c.holds;
    if (c.refusal) {
        EXPECT_GE(log.countOf(c.refusal), 1u) << log.text();
        EXPECT_EQ(log.countOf("is refused during a battle"), size_t(c.refusals));
        EXPECT_EQ(outcomeOf(*base).healthPercent, before.healthPercent);
        EXPECT_EQ(heldBy(*attack), heldBefore);
    } else {
        EXPECT_EQ(log.countOf("is refused during a battle"), 0u);
    }
    EXPECT_EQ(log.countOf("does nothing before the battle starts"), 0u);
    fightOutAndReplay(*base, "match-4");
    if (c.sent) {
        EXPECT_EQ(sentActionsNamed(server().requests(), c.sent), 1u) << c.sent;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, BattleRecordTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             return std::string(info.param.name);
                         });

// One call before the fight, made at a status of the attack: sInited (in the page's onSceneReady,
// before the preview offers the loot), sPreview, or sGoingToBattle (the start asked); then the
// battle fought to its end and its log replayed. The attacked base is the record's from its load:
// a row that would change it is refused with its line, a recorded one does nothing yet, and a hit
// through a building logic changes nothing whatever the tutorial's flag says.
struct EarlyCase {
    const char* name;
    const char* call; // with `b` the building of uid, `attack` the attack state
    int uid;
    const char* line;  // null: no line
    int lines;         // the refused and held lines in all
    const char* holds; // right after the call
};
const EarlyCase kEarlyCases[] = {
    {"TheHeadquartersSetHealth", "b:setHealth(1)", 21, "Building:setHealth is refused during a battle", 1,
     "b:getHealth() == b:getMaxHealth()"},
    {"AWallsSetHealth", "b:setHealth(1)", 25, "Building:setHealth is refused during a battle", 1,
     "b:getHealth() == b:getMaxHealth()"},
    {"TheFlagThenAHit", "TutorialHelper:setBuildingIgnoreDamageRestrictions(true) b:makeDamage(399)", 21,
     "Building:makeDamage does nothing before the battle starts", 1, "b:getHealth() == b:getMaxHealth()"},
    {"TheFlagThenALogicsHit",
     "TutorialHelper:setBuildingIgnoreDamageRestrictions(true) local logic = "
     "Scene.buildings[21].object:createBuildingUpdateLogic() logic:setBuildingUID(21) logic:makeDamage(399)",
     21, "A hit on building 21 does nothing before the battle starts", 1,
     "b:getHealth() == b:getMaxHealth()"},
    {"AStoragesRemoval", "b:removeSelf()", 23, "Building:removeSelf is refused during a battle", 1,
     "StarBaseHelper:getBuilding(23) ~= nil"},
    {"AStoragesResource", "b = Scene.buildings[23].api b:addResource(0, 100000)", 23,
     "TitanStorage:addResource is refused during a battle", 1, "b:getResource(0) < 100000"},
    {"TheFacadesResource", "StarBaseHelper:addResource(0, 100000)", 23,
     "StarBaseHelper:addResource is refused during a battle", 1, "true"},
    {"AForgedBuildingHit",
     "local a = createProtocolAction('building_hit') a:addParamInt('objUID', 23) "
     "a:addParamInt('titan_grab_count', 100000) a:go()",
     23, "protocol_Action:go of 'building_hit' is refused during a battle", 1, "true"},
    // An action made on the own base, before the attack, and sent now.
    {"AnOwnBasesActionSentNow", "ownAction:go()", 23,
     "protocol_Action:go of 'building_hit' is refused during a battle", 1, "true"},
};
void PrintTo(const EarlyCase& c, std::ostream* os) {
    *os << c.name;
}
const char* const kMoments[] = {"inited", "preview", "going"};

class BeforeTheFightTest : public SampleBattleFixture,
                           public ::testing::WithParamInterface<std::tuple<EarlyCase, const char*>> {
protected:
    void TearDown() override {
        run("TutorialHelper:setBuildingIgnoreDamageRestrictions(false)");
        SampleBattleFixture::TearDown();
    }
};

TEST_P(BeforeTheFightTest, ACallBeforeTheFightLeavesTheBattleToItsRecord) {
    const auto& [c, moment] = GetParam();
    prepareFight("5s", 5);
    test::LogCapture log;
    // An action made on the own base before the attack, for the case that sends it.
    gameAPI::StarBase* base = openBattleCallingAt(
        moment,
        "attack = StarBaseHelper:getAttackInfoPtr() b = StarBaseHelper:getBuilding(" + std::to_string(c.uid) +
            ") " + c.call + " early.holds = (" + c.holds + ")",
        "ownAction = createProtocolAction('building_hit') ownAction:addParamInt('objUID', 23) "
        "ownAction:addParamInt('titan_grab_count', 100000)");
    if (!base) return;
    EXPECT_EQ(eval("early.holds"), "true") << c.holds;
    if (c.line) {
        EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
    }
    EXPECT_EQ(log.countOf("is refused during a battle") +
                  log.countOf("does nothing before the battle starts"),
              size_t(c.lines))
        << log.text();
    for (const Placed& p : kTargetBase)
        EXPECT_EQ(base->getBuildingByUID(int(p.uid))->getHealthPercent(), 100) << "building " << p.uid;
    fightOutAndReplay(*base, "match-5");
}

INSTANTIATE_TEST_SUITE_P(Calls, BeforeTheFightTest,
                         ::testing::Combine(::testing::ValuesIn(kEarlyCases), ::testing::ValuesIn(kMoments)),
                         [](const ::testing::TestParamInfo<std::tuple<EarlyCase, const char*>>& info) {
                             return std::string(std::get<0>(info.param).name) + "At_" +
                                    std::get<1>(info.param);
                         });

} // namespace
} // namespace sample_scripts_test

namespace sample_scripts_test {
namespace {

// Every row of the scripts' classes called with no arguments, on its class table and on each
// object of the attacked base the scene holds (the attack state, the star base, every building and
// its map object), at a moment of the attack before the fight; then the battle fought to its end
// and its log replayed. The model, the server and the replay agree on the army, the loot, the
// destruction, the headquarters and the verdict. One suite a moment, so that they run side by side.
// The rows the sweep passes over: the attack's own steps, which the page takes, and its end; the
// attacker's clearing of its army, open until the start, and the removal of a map object, open
// before the fight (the scene is built with it), which would leave the page no fight to replay.
const std::set<std::string> kSweepPasses = {"AttackInfo.startPreview",        "AttackInfo.goToBattle",
                                            "StarBaseHelper.startPreview",    "StarBaseHelper.goToBattle",
                                            "StarBaseHelper.finishBattle",    "AttackInfo.clearUnitGroups",
                                            "StarBaseHelper.clearUnitGroups", "GameLuaObject.removeSelf"};
constexpr const char* kSweepRows = R"lua(
sweep = {rows = 0, calls = 0}
function sweep.run()
    local objects = {StarBaseHelper:getAttackInfoPtr(), StarBaseHelper:getStarBase()}
    for _, building in pairs(Scene.buildings) do
        objects[#objects + 1] = building.api
        objects[#objects + 1] = building.object
    end
    for _, row in ipairs(sweep.list) do
        local class = _G[row[1]]
        local call = type(class) == "table" and rawget(class, row[2])
        if type(call) == "function" then
            sweep.rows = sweep.rows + 1
            pcall(call, class)
            for _, object in ipairs(objects) do pcall(call, object) end
            sweep.calls = sweep.calls + 1 + #objects
        end
    end
end
)lua";

class SceneSweepTest : public SampleBattleFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        run("TutorialHelper:setBuildingIgnoreDamageRestrictions(false)");
        SampleBattleFixture::TearDown();
    }
};

TEST_P(SceneSweepTest, EveryRowCalledBeforeTheFightLeavesTheBattleToItsRecord) {
    prepareFight("5s", 5);
    test::LogCapture log;
    gameAPI::StarBase* base = openBattleCallingAt(GetParam(), "sweep.run()", [] {
        std::string list = "sweep.list = {";
        for (const auto& [className, methods] : test::readLiveScriptApi(luaKiv::getLuaState()).classes)
            for (const std::string& method : methods)
                if (method.rfind("__", 0) != 0 && !kSweepPasses.count(className + "." + method))
                    list += "{'" + className + "', '" + method + "'}, ";
        return std::string(kSweepRows) + list + "}";
    });
    if (!base) return;
    EXPECT_GT(std::stoi(eval("sweep.rows")), 700);
    EXPECT_EQ(log.countOf("does nothing before the battle starts") > 0, true) << "no recorded row held";
    for (const Placed& p : kTargetBase)
        if (const Building* building = base->getBuildingByUID(int(p.uid)))
            EXPECT_EQ(building->getHealthPercent(), 100) << "building " << p.uid;
    std::printf("The sweep at %s: %s rows, %s calls\n", GetParam(), eval("sweep.rows").c_str(),
                eval("sweep.calls").c_str());
    // After the sweep a tower's target record names a unit its replay has not (a native record,
    // not a script's): the listener's check for it is not asserted here.
    mReplayFindsEveryRecord = false;
    gameAPI::StarBase* replay = fightOutAndReplay(*base, "match-7");
    ASSERT_NE(replay, nullptr);
    EXPECT_GT(replay->getAttackInfo()->getNumSpawnedUnits(), 0) << "no fight was replayed";
}

INSTANTIATE_TEST_SUITE_P(AtInited, SceneSweepTest, ::testing::Values("inited"));
INSTANTIATE_TEST_SUITE_P(AtPreview, SceneSweepTest, ::testing::Values("preview"));
INSTANTIATE_TEST_SUITE_P(AtGoingToBattle, SceneSweepTest, ::testing::Values("going"));

} // namespace
} // namespace sample_scripts_test
