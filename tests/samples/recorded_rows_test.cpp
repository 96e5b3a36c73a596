// Every row a battle marks recorded, called in one fight of the sample's scene against the
// stand-in, each at a frame of its own and with values for which it changes the battle: its record
// gives the log's replay the same army, unit ids, loot and destruction as the model and the server.
#include "tests/samples/recorded_rows.h"
#include "tests/samples/sample_scene_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sample_scripts_test {
namespace {

using recorded_rows::kRecordedRows;
using recorded_rows::RecordedRow;

constexpr int kFirstUnitId = 10000; // the battle's first unit

// The battle's units by id from the first: each one's army and whole health percent.
std::vector<std::pair<int, int>> unitsBy(gameAPI::AttackInfo& attack) {
    std::vector<std::pair<int, int>> units;
    for (int i = 0; i < attack.getNumSpawnedUnits(); ++i) {
        const gameAPI::AttackInfo::SpawnedUnit* unit = attack.getSpawnedUnit(kFirstUnitId + i);
        if (!unit) {
            units.emplace_back(-1, -1);
            continue;
        }
        units.emplace_back(unit->armyType,
                           unit->maxHealth > 0 ? int(100.0f * unit->health / unit->maxHealth) : -1);
    }
    return units;
}

class RecordedRowsTest : public SampleBattleFixture {};

TEST_F(RecordedRowsTest, EachRecordedRowGivesItsReplayTheSame) {
    installAttack("8s");
    test::installBuildingLevels(10, 400);
    server().setHandler(kSearchPath, [](const test::GameRequest&) { return profileAnswer(target(7)); });
    gameAPI::StarBase* base = openFightingBattle();
    if (!base) return;
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    ASSERT_TRUE(frames([this] { return eval("#Battle.units > 1") == "true"; })) << "no units landed";
    ASSERT_TRUE(run("attack = StarBaseHelper:getAttackInfoPtr() u = Battle.units[1].uid tower = 24 "
                    "b = StarBaseHelper:getBuilding(22)"))
        << mLastError;
    ASSERT_EQ(eval("u"), std::to_string(kFirstUnitId));
    test::LogCapture log;
    for (const RecordedRow& row : kRecordedRows) {
        SCOPED_TRACE(row.row);
        if (attack->getStatus() != gameAPI::AttackInfo::sBattle) {
            ADD_FAILURE() << "the fight ended before the row";
            break;
        }
        const uint32_t logged = attack->getAttackLog().getDataSize();
        ASSERT_TRUE(run(row.call)) << mLastError;
        frame();
        const bool wrote = attack->getAttackLog().getDataSize() > logged;
        // A map object's row changes the scene, whose logics then write what they do.
        const bool sceneRow = std::string(row.row).rfind("GameLuaObject:", 0) == 0;
        if (row.goes && !sceneRow) {
            EXPECT_TRUE(wrote) << row.call << " wrote no record";
        }
        if (!row.goes) {
            EXPECT_FALSE(wrote) << row.call << " wrote a record: " << row.why;
        }
    }
    EXPECT_EQ(log.countOf("does nothing before the battle starts"), 0u);

    ASSERT_TRUE(frames([] { return requestsTo(kFinishPath) == 1; })) << "the battle did not end";
    UIElement* result = element("result");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "no result";
    frameFor(0.5f);
    ASSERT_EQ(attack->getStatus(), gameAPI::AttackInfo::sFinished);
    const Held held = heldBy(*attack);
    EXPECT_EQ(heldByServer(held.units), held);
    const std::vector<std::pair<int, int>> units = unitsBy(*attack);
    EXPECT_GT(held.units, 5);
    gameAPI::AttackLog& attackLog = attack->getAttackLog();
    const std::vector<uint8_t> recorded(attackLog.getData(), attackLog.getData() + attackLog.getDataSize());
    const Outcome attackOutcome = outcomeOf(*base);
    forgetTexts();
    returnHome();
    if (HasFatalFailure()) return;

    server().setHandler(
        kReplayPath, [&recorded](const test::GameRequest&) { return profileAnswer(target(7, &recorded)); });
    gameAPI::StarBase* replay = playReplay("match-6");
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(heldBy(*replay->getAttackInfo()), held);
    EXPECT_EQ(unitsBy(*replay->getAttackInfo()), units);
    EXPECT_EQ(outcomeOf(*replay), attackOutcome);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

} // namespace
} // namespace sample_scripts_test
