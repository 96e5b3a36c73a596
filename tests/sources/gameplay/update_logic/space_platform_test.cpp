/*
 * Checks when a space platform may move: the buildings found on the pathfinder grid under it must
 * lie wholly inside its footprint. Each case places one building, asks the platform and wipes the
 * grid again.
 */
#include "sources/gameplay/update_logic/building_update_logic.h"

#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/fake_battle.h"

namespace space_platform_test {

// A platform whose buildings stand on the sampled cells of its footprint.
class PlatformMoveTest : public test::MapFixture {
protected:
    // The model learns the uid and type before the logic is given the uid.
    BuildingUpdateLogic* addBuilding(int uid, int type, math::Vec2 corner, int size) {
        GameLuaObject* object = map::createGameObject("building");
        object->getGamePosition()->setSize(size);
        object->getGamePosition()->setPosition(corner);
        model.addBuilding(uid, type);
        auto* logic = object->createUpdateLogic<BuildingUpdateLogic>(object->getGamePosition());
        logic->setBuildingUID(unsigned(uid));
        // The platform stays off the grid, so the cells under it name only the buildings standing
        // there.
        if (type != battle::kBtSpacePlatform)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    pathfinder::setObject(int(corner.x) + x, int(corner.y) + y, object);
        return logic;
    }
    test::FakeBattleModel model;
};

TEST_F(PlatformMoveTest, APlatformMovesWhenEveryBuildingOnItLiesInsideItsFootprint) {
    struct Case {
        const char* name;
        math::Vec2 corner;
        int size;
        bool canMove;
    };
    // The platform covers cells 10 to 13 on both axes. Corner 12 with size 2 ends at 14 and fits;
    // size 3 ends at 15 and sticks out, as does a corner at 9.
    const Case cases[] = {
        {"inside", {10.0f, 10.0f}, 2, true},
        {"at the far edge", {12.0f, 12.0f}, 2, true},
        {"overhanging to the right", {12.0f, 10.0f}, 3, false},
        {"overhanging to the top", {9.0f, 9.0f}, 2, false},
        {"between the sampled cells", {11.0f, 11.0f}, 1, true},
    };
    BuildingUpdateLogic* platform = addBuilding(1, battle::kBtSpacePlatform, {10.0f, 10.0f}, 4);
    int uid = 2;
    for (const Case& c : cases) {
        addBuilding(uid++, 5, c.corner, c.size);
        EXPECT_EQ(platform->canSpacePlatformMove(), c.canMove) << c.name;
        // Earlier buildings still exist, and the one overhanging to the right would make the last
        // case fail if its cells stayed.
        for (int y = 0; y < 84; ++y)
            for (int x = 0; x < 84; ++x)
                pathfinder::setObject(x, y, nullptr);
    }
    // Only a platform can be asked.
    BuildingUpdateLogic* plain = addBuilding(99, 5, {30.0f, 30.0f}, 2);
    // Asking another building type records an assertion and answers false.
    EXPECT_FALSE(plain->canSpacePlatformMove());
    EXPECT_TRUE(mAsserts->has("!\"Invalid building type for check moving!\""));
}

} // namespace space_platform_test
