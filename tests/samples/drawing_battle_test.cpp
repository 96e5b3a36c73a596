// A battle in the program's scene that decides with every draw of the battle logic's stream: a
// free place near a unit, another point near its target, the offsets of a mercenary drop and the
// shuffle of a run of successes. Played twice with the engine's cosmetic source drawn differently,
// it writes the same attack log, and the logic's stream has served exactly the draws the sites
// asked for.
#include "tests/samples/sample_scene_fixture.h"

#include "sources/pages/base_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sample_scripts_test {
namespace {

constexpr int kMarines = 3;
constexpr int kMercenaries = 4;
// Left of the base, clear of its border: the mercenaries' drop cell.
const math::Vec2 kDropCell(33.0f, 46.0f);
// The battle's time left when the mercenaries are dropped: the same step in every battle (the
// timer goes by whole seconds from the battle's start), after the camera and the page's fade are
// done, whenever the server's answers came.
constexpr float kBattleSeconds = 8.0f;
constexpr float kDropAtSecondsLeft = kBattleSeconds - 2.0f;

// The values each logic site took from the stream in one battle, as the page's script counted.
struct Tally {
    int nearTarget = 0, freePlace = 0, dropOffsets = 0, shuffle = 0;
    int total() const { return nearTarget + freePlace + dropOffsets + shuffle; }
};

class DrawingBattleTest : public SampleBattleFixture {
protected:
    void SetUp() override {
        SampleBattleFixture::SetUp();
        if (HasFatalFailure()) return;
        const std::string page = test::luaScriptFile("samples/resources/scripts/ui/Battle.lua");
        const std::string overlay = test::luaScriptFile("tests/samples/lua/drawing_battle.lua");
        ASSERT_FALSE(page.empty());
        ASSERT_FALSE(overlay.empty());
        writeData("scripts/ui/Battle.lua", page + "\n" + overlay);
        installUnits(60, 1);
        installAttack("8s"); // kBattleSeconds
        test::installBuildingLevels(10, 150);
        server().setHandler(kSearchPath, [](const test::GameRequest&) {
            pd::ProfileData profile = target(kMarines);
            auto* mercs = profile.mutable_attack_mode_data()->add_mercenaries();
            mercs->set_type(game_logic::units::SPACE_MARINE);
            mercs->set_count(uint32_t(kMercenaries));
            mercs->set_level(0);
            return profileAnswer(profile);
        });
    }

    Tally tally() {
        Tally t;
        t.nearTarget = std::stoi(eval("Draws.nearTarget"));
        t.freePlace = std::stoi(eval("Draws.freePlace"));
        t.dropOffsets = std::stoi(eval("Draws.dropOffsets"));
        t.shuffle = std::stoi(eval("Draws.shuffle"));
        return t;
    }

    // The player picks the mercenaries and taps the drop cell on the map.
    void dropMercenaries() {
        ASSERT_TRUE(run("input_setSpawnType(101)"));
        // A tap while the camera still moves or the page still fades in is not a drop.
        ASSERT_TRUE(frames([] {
            gameAPI::StarBase* base = gameAPI::profile::getStarBase();
            return !cameraorl::isMoving() && !pages::isCurrentPageBusy() && base &&
                   base->getAttackInfo()->getTimerSeconds() <= kDropAtSecondsLeft;
        })) << "the camera never stops, the page never takes touches or the battle's time stands";
        const math::Vec2 pixel = cameraorl::convertWorldToScreen(map::cellToPos(kDropCell));
        tap(pixel);
        ASSERT_TRUE(run("input_setSpawnType(-1)"));
    }
};

TEST_F(DrawingBattleTest, EveryLogicDrawComesFromTheBattlesOwnStream) {
    mFrame = 1.0f / 30.0f;
    enterHome();
    if (HasFatalFailure()) return;
    std::vector<uint8_t> logs[2];
    Tally tallies[2];
    uint32_t endStates[2] = {};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The cosmetic source starts elsewhere and moves on differently each frame.
        math::seedRandom(run == 0 ? 7u : 123456789u);
        mCosmeticDraws = run * 5 + 1;
        UIElement* button = element("attack");
        ASSERT_NE(button, nullptr);
        tap(centreOf(button));
        ASSERT_TRUE(frames([this] { return currentScript() == "Battle"; })) << "no battle page";
        ASSERT_TRUE(frames([this] { return eval("Battle.phase") == "fighting"; })) << "no battle";
        dropMercenaries();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(frames([run] { return requestsTo(kFinishPath) == size_t(run + 1); })) << "no end";
        gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        ASSERT_NE(base, nullptr);
        gameAPI::AttackLog& log = base->getAttackInfo()->getAttackLog();
        logs[run].assign(log.getData(), log.getData() + log.getDataSize());
        tallies[run] = tally();
        endStates[run] = math::logicRandom().state();
        EXPECT_EQ(base->getAttackInfo()->getUnitGroupNumSpawned(gameAPI::AttackInfo::atMerc, 0),
                  kMercenaries);
        UIElement* result = element("result");
        ASSERT_NE(result, nullptr);
        ASSERT_TRUE(frames([&] { return result->isVisible(); })) << "no result";
        returnHome();
        if (HasFatalFailure()) return;
    }

    // Every site decided something in the battle.
    const Tally& t = tallies[0];
    EXPECT_GT(t.nearTarget, 0);
    EXPECT_GT(t.freePlace, 0);
    EXPECT_EQ(t.dropOffsets, 2 * kMercenaries);
    EXPECT_GT(t.shuffle, 4); // more than one run of the shuffle
    // The stream served those draws and no others: from the battle's seed, one value per draw.
    math::RandomStream expected(math::kBattleSeed);
    for (int i = 0; i < t.total(); ++i)
        expected.next15();
    EXPECT_EQ(endStates[0], expected.state());
    EXPECT_EQ(endStates[1], endStates[0]);
    EXPECT_EQ(tallies[1].total(), t.total());

    // The same battle both times, byte for byte: the landings at their drawn cells, the ways to
    // the free places, the doubled blows.
    const LogSummary summary = playBack(logs[0]);
    EXPECT_EQ(summary.records.count("onSpawnMercUnit") ? summary.records.at("onSpawnMercUnit") : 0,
              kMercenaries);
    ASSERT_GT(logs[0].size(), 100u);
    EXPECT_EQ(recordsOf(logs[0]), recordsOf(logs[1]));
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(scriptErrors, std::vector<std::string>{});
}

} // namespace
} // namespace sample_scripts_test
