#include "proto/space_tile.pb.h"
#include "sources/gameapi/protocol/rules/space_tile_rules.h"
#include "tests/sources/gameapi/protocol/golden_util.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace space_tile_test {

using namespace game_logic::space_tile;
namespace rules = gameAPI::space_tile;
namespace pr = profile_records;

TEST(SpaceTileWire, GoldenBytes) {
    SpaceTile building = pr::spaceTile(7, 1, -1);
    *building.mutable_build_process()->mutable_process_data() = records::processData(5, 60);
    SpaceTile emptyProcess;
    emptyProcess.mutable_build_process();
    golden::expectCases({
        golden::bytesOf("tile with position and process", building,
                        wire::cat({{0x08, 0x07, 0x12, 0x0D, 0x08, 0x01, 0x10},
                                   {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
                                   {0x1A, 0x08, 0x0A, 0x06, 0x10, 0x05, 0x18, 0x3C, 0x20, 0x00}})),
        golden::bytesOf("present but empty build process", emptyProcess, {0x1A, 0x00}),
        golden::decodes<SpaceTile>(
            "unknown field 4 is kept", {0x20, 0x01, 0x08, 0x02}, {0x08, 0x02, 0x20, 0x01},
            [](const SpaceTile& m) -> std::string { return m.uid() == 2 ? "" : "uid lost"; }),
    });
}

TEST(SpaceTileWire, RequiredFieldsFailTheParse) {
    SpaceTile complete = pr::spaceTile(7, 1, 2);
    *complete.mutable_build_process()->mutable_process_data() = records::processData(5, 60);
    const std::vector<wire::RequiredField> fields = {
        wire::required<SpaceTile>("SpaceTile.position.x", complete,
                                  [](SpaceTile* m) { m->mutable_position()->clear_x(); }),
        wire::required<SpaceTile>(
            "SpaceTile.build_process.process_data.duration", complete,
            [](SpaceTile* m) { m->mutable_build_process()->mutable_process_data()->clear_duration(); }),
        wire::required<BuildProcess>(
            "BuildProcess.process_data.elapsed_time", complete.build_process(),
            [](BuildProcess* m) { m->mutable_process_data()->clear_elapsed_time(); }),
    };
    wire::expectRequired(fields);
    EXPECT_TRUE(SpaceTile().IsInitialized());
}

TEST(SpaceTileRules, PlatformsFromTiles) {
    SpaceTile finished = pr::spaceTile(3, 4, 5);
    SpaceTile building = pr::spaceTile(8, 0, 0);
    auto* process = building.mutable_build_process()->mutable_process_data();
    *process = records::processData(30, 600);
    process->set_drone_uid(12);
    SpaceTile emptyProcess = pr::spaceTile(9, -2, -2);
    emptyProcess.mutable_build_process();
    SpaceTile noPosition;
    noPosition.set_uid(1);
    const struct {
        const char* name;
        SpaceTile tile;
        rules::SpacePlatformInit platform;
    } cases[] = {
        {"finished platform", finished, {3, 6, 7, 1, false, 0, 0, false, 0}},
        {"platform under construction", building, {8, 2, 2, 0, true, 30, 600, true, 12}},
        {"empty build process still builds", emptyProcess, {9, 0, 0, 0, true, 0, 0, false, 0}},
        {"no position is cell (2, 2)", noPosition, {1, 2, 2, 1, false, 0, 0, false, 0}},
    };
    for (const auto& c : cases) {
        rules::SpacePlatformInit platform;
        ASSERT_TRUE(rules::spacePlatformFromTile(c.tile, &platform)) << c.name;
        EXPECT_EQ(platform.uid, c.platform.uid) << c.name;
        EXPECT_EQ(platform.cellX, c.platform.cellX) << c.name;
        EXPECT_EQ(platform.cellY, c.platform.cellY) << c.name;
        EXPECT_EQ(platform.level, c.platform.level) << c.name;
        EXPECT_EQ(platform.hasUpgradeProcess, c.platform.hasUpgradeProcess) << c.name;
        EXPECT_EQ(platform.processElapsedTime, c.platform.processElapsedTime) << c.name;
        EXPECT_EQ(platform.processDuration, c.platform.processDuration) << c.name;
        EXPECT_EQ(platform.hasProcessDroneUid, c.platform.hasProcessDroneUid) << c.name;
        EXPECT_EQ(platform.processDroneUid, c.platform.processDroneUid) << c.name;
    }
    // A coordinate whose cell overflows int32 is refused, not wrapped.
    EXPECT_FALSE(rules::spacePlatformFromTile(pr::spaceTile(2, 2147483647, 0), nullptr));
}

} // namespace space_tile_test
