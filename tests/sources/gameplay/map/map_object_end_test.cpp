// Map objects ended from their own script callbacks: the creation hook, an event, a question and
// a step may each remove the object or clear the whole queue (as the game's shutdown does). The
// object is deleted only once no call into it is left on the stack, and no grid cell names it
// afterwards.
#include "native/core/call_gate.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "tests/sources/gameplay/map/map_fixture.h"

#include <functional>

namespace map_object_end_test {

using test::JournalLogic;
using test::MapFixture;

// The game's shutdown as far as the map objects go: their queue is emptied.
int clearMapObjects(lua_State*) {
    vary::clearQueue(map::kQueue);
    return 0;
}

class MapObjectEndTest : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        lua_register(L(), "clearMapObjects", &clearMapObjects);
        // Objects of type "gone" remove themselves while being created; "clearing" ones clear the
        // queue from their callbacks.
        ASSERT_TRUE(run(R"(
local create = LuaCreateGameObject
function LuaCreateGameObject(typeName, native)
    local object = create(typeName, native)
    if typeName == "gone" then native:removeSelf() end
    if typeName == "clearing" then
        object.onEvent = function(self) clearMapObjects() end
        object.canDrag = function(self) clearMapObjects() return true end
        object.step = function(self) clearMapObjects() end
    end
    return object
end)"));
    }
    static unsigned objectCount() {
        unsigned count = 99;
        map::getGameObjects(&count);
        return count;
    }
};

TEST_F(MapObjectEndTest, ACreationHookThatRemovesItsObjectGivesNull) {
    EXPECT_EQ(map::createGameObject("gone"), nullptr);
    EXPECT_EQ(objectCount(), 0u);
    EXPECT_EQ(journal(), "gone:destroy");
    EXPECT_EQ(luaKiv::getCallDepth(), 0);
}

TEST_F(MapObjectEndTest, AnObjectWhoseCallbackClearsTheQueueGoesAfterTheCallback) {
    struct Case {
        const char* name;
        std::function<void(GameLuaObject*)> call;
    };
    const Case cases[] = {
        {"an event",
         [](GameLuaObject* object) {
             object->regEvent(200);
             event::send(200, nullptr);
         }},
        {"a question", [](GameLuaObject* object) { object->canDrag(); }},
        {"its logic's step",
         [](GameLuaObject* object) {
             std::vector<float> steps;
             auto* logic = new JournalLogic(&steps);
             const luaKiv::LuaRef ref = object->getLuaObj();
             logic->onStep = [ref] { luaKiv::callLuaObjProc(ref, "step"); };
             object->setUpdateLogic(logic);
             vary::update(0.1f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("journal = {}");
        GameLuaObject* object = map::createGameObject("clearing");
        ASSERT_NE(object, nullptr);
        map::createGameObject("other");
        c.call(object);
        EXPECT_EQ(objectCount(), 0u);
        EXPECT_EQ(journal(), "clearing:destroy other:destroy");
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
    }
}

TEST_F(MapObjectEndTest, ADestroyedObjectLeavesNoCellNamingIt) {
    struct Case {
        const char* name;
        std::function<void(GameLuaObject*)> fill;
    };
    const Case cases[] = {
        {"an object", [](GameLuaObject* object) { map::fillCellsWithObject(math::Vec2(10, 10), 3, object); }},
        {"a wall",
         [](GameLuaObject* object) { map::fillCellsWithWeight(math::Vec2(10, 10), 3, 10, object); }},
        {"a space platform",
         [](GameLuaObject* object) {
             static std::vector<float> steps;
             auto* logic = new JournalLogic(&steps, UpdateLogic::ltBuilding);
             logic->buildingType = 55;
             logic->buildingLevel = 1;
             object->setUpdateLogic(logic);
             map::fillCellsWithSpacePlatform(math::Vec2(10, 10), 3, object);
         }},
    };
    ASSERT_TRUE(
        run("function LuaCreateGameObject(t, native)\n"
            "    return {isWalkable = function() return false end, isWall = function() return true end,\n"
            "            destroy = function() end}\n"
            "end"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameLuaObject* object = map::createGameObject("x");
        ASSERT_NE(object, nullptr);
        c.fill(object);
        object->removeSelf();
        for (int y = 10; y < 13; ++y)
            for (int x = 10; x < 13; ++x) {
                EXPECT_EQ(pathfinder::getObjectAt(x, y), nullptr) << x << "," << y;
                EXPECT_EQ(pathfinder::getSpacePlatform(x, y), nullptr) << x << "," << y;
            }
        // The searches that read the cells' objects find none.
        EXPECT_FALSE(
            pathfinder::findClosestWallOnAttackLines(math::Vec2(11, 5), false, true, false, false).isValid());
        EXPECT_FALSE(pathfinder::isCellAttackable(11, 11));
    }
}

} // namespace map_object_end_test
