// A script's call that would change a battle's model, made while the sample's battle is fought
// through the program's scene against the stand-in: either it goes through the attack log (the
// model, the server and the log's replay on a fresh base all get it) or it is refused with its
// line and changes nothing. Either way the model's army, loot and destruction, what the server
// received, and the replay of the log the battle wrote agree.
#include "tests/samples/sample_scene_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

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
};
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

const RecordCase kCases[] = {
    // The storage falls: its loot (10 % of 1000 titan) and a quarter of the counted buildings.
    {"AStoragesHitIsRecorded", 23, "done = b:makeDamage(1000000)", "true", nullptr, 0,
     "b:getHealth() == 0 and attack:getLootedResource(0) == 100 and attack:getDestroyedPercent() == 25"},
    // The page judges its verdict by the buildings its scene holds: a script that fells one itself
    // takes it off the scene, as the page does with what its units fell.
    {"TheHeadquartersHitIsRecorded", 21, "done = b:makeDamage(1000000) Scene.buildings[21]:destroy()", "true",
     nullptr, 0, "b:getHealth() == 0 and attack:getDestroyedPercent() == 25"},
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
    installAttack("5s");
    test::installBuildingLevels(10, 400);
    server().setHandler(kSearchPath, [](const test::GameRequest&) { return profileAnswer(target(5)); });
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

    ASSERT_TRUE(frames([] { return requestsTo(kFinishPath) == 1; })) << "the battle did not end";
    UIElement* result = element("result");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "no result";
    frameFor(0.5f);
    ASSERT_EQ(attack->getStatus(), gameAPI::AttackInfo::sFinished);
    const Held held = heldBy(*attack);
    EXPECT_EQ(heldByServer(held.units), held);
    gameAPI::AttackLog& attackLog = attack->getAttackLog();
    const std::vector<uint8_t> recorded(attackLog.getData(), attackLog.getData() + attackLog.getDataSize());
    const Outcome attackOutcome = outcomeOf(*base);
    forgetTexts();
    returnHome();
    if (HasFatalFailure()) return;

    server().setHandler(
        kReplayPath, [&recorded](const test::GameRequest&) { return profileAnswer(target(5, &recorded)); });
    gameAPI::StarBase* replay = playReplay("match-4");
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(heldBy(*replay->getAttackInfo()), held);
    EXPECT_EQ(outcomeOf(*replay), attackOutcome);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Calls, BattleRecordTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace sample_scripts_test
