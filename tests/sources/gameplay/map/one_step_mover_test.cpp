#include "sources/gameplay/map/one_step_mover.h"

#include <gtest/gtest.h>

#include "sources/gameplay/map/map_lua.h"
#include "tests/sources/gameplay/map/map_fixture.h"

namespace one_step_mover_test {

using test::JournalLogic;
using test::MapFixture;

class OneStepMoverTest : public MapFixture {
protected:
    void TearDown() override {
        one_step_mover::clear();
        MapFixture::TearDown();
    }
    // A building of the given size at corner (x, y) whose "establishHere" is journalled.
    GameLuaObject* building(const char* name, int x, int y, int size,
                            UpdateLogic::LogicType type = UpdateLogic::ltBuilding) {
        GameLuaObject* o = object(name, false);
        o->createUpdateLogic<JournalLogic>(&mSteps, type);
        o->getGamePosition()->setSize(size);
        moveTo(o, x, y);
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, o->getLuaObj().ref);
        lua_setglobal(L, "object");
        run("object.establishHere = function(self) journal[#journal + 1] = self.typeName .. ':establishHere' "
            "end");
        return o;
    }
    static void moveTo(GameLuaObject* o, int x, int y) {
        o->getGamePosition()->setPosition(math::Vec2(float(x), float(y)));
    }
    std::vector<float> mSteps;
};

TEST(OneStepMoverRectTest, SharedCellsOverlapTouchingEdgesDoNot) {
    struct Case {
        one_step_mover::Rect a, b;
        bool overlap;
    };
    const Case cases[] = {
        {{10, 10, 2, 2}, {13, 10, 2, 2}, false}, // a ends at column 12, b starts at 13
        {{10, 10, 2, 2}, {12, 12, 2, 2}, true},  // one shared corner cell
        {{10, 10, 2, 2}, {10, 13, 2, 2}, false},        {{10, 10, 0, 0}, {10, 10, 0, 0}, true},
        {{10, 10, 3, 3}, {11, 11, 0, 0}, true},         {{13, 13, 1, 1}, {10, 10, 2, 2}, false},
        {{2147483640, 0, 100, 0}, {0, 0, 2, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(one_step_mover::overlaps(c.a, c.b), c.overlap) << c.a.x << "," << c.a.y << " " << c.b.x;
        EXPECT_EQ(one_step_mover::overlaps(c.b, c.a), c.overlap) << c.a.x << "," << c.a.y << " " << c.b.x;
    }
}

TEST_F(OneStepMoverTest, SettleOrderNeverCoversCellsStillHeldByAnother) {
    struct Placed {
        const char* name;
        int x0, y0, x1, y1; // corner before and after the move
    };
    struct Case {
        const char* what;
        std::vector<Placed> group;
        const char* order;
    };
    const Case cases[] = {
        {"a chain A onto B, B onto C, C onto free cells",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 16, 10}, {"C", 16, 10, 30, 30}},
         "C:establishHere B:establishHere A:establishHere"},
        {"free cells right next to another building of the group",
         {{"A", 10, 10, 10, 20}, {"B", 20, 20, 13, 20}},
         "A:establishHere B:establishHere"},
        {"two buildings trading places: the registration order",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 10, 10}},
         "A:establishHere B:establishHere"},
        {"a cycle left after the others",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 10, 10}, {"C", 40, 40, 50, 50}, {"D", 20, 20, 22, 22}},
         "C:establishHere D:establishHere A:establishHere B:establishHere"},
        {"a chain waiting on a cycle",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 10, 10}, {"C", 30, 10, 11, 12}},
         "A:establishHere B:establishHere C:establishHere"},
    };
    for (const Case& c : cases) {
        run("journal = {}");
        std::vector<GameLuaObject*> objects;
        for (const Placed& p : c.group) {
            objects.push_back(building(p.name, p.x0, p.y0, 3));
            one_step_mover::add(objects.back());
        }
        for (size_t i = 0; i < objects.size(); ++i)
            moveTo(objects[i], c.group[i].x1, c.group[i].y1);
        one_step_mover::establish();
        EXPECT_EQ(journal(), c.order) << c.what;
        EXPECT_EQ(one_step_mover::getPendingCount(), 0) << c.what;
        for (GameLuaObject* o : objects)
            map::destroyGameObject(o);
    }
    EXPECT_EQ(mAsserts->count(), 0u);
}

TEST_F(OneStepMoverTest, RefusesWhatIsNoMovableBuilding) {
    class PlatformLogic : public JournalLogic {
    public:
        using JournalLogic::JournalLogic;
        int getBuildingType() const override { return 55; }
    };
    GameLuaObject* platform = object("platform", true);
    platform->createUpdateLogic<PlatformLogic>(&mSteps, UpdateLogic::ltBuilding);
    GameLuaObject* bare = object("bare", true);
    GameLuaObject* candidates[] = {
        nullptr,
        bare,
        building("unit", 1, 1, 1, UpdateLogic::ltUnit),
        building("hero", 2, 2, 1, UpdateLogic::ltHero),
        building("tech", 3, 3, 1, UpdateLogic::ltTech),
        platform,
    };
    for (GameLuaObject* o : candidates) {
        mAsserts->clear();
        one_step_mover::add(o);
        EXPECT_TRUE(mAsserts->has("Invalid object for use with one step mover!"));
    }
    EXPECT_EQ(one_step_mover::getPendingCount(), 0);

    GameLuaObject* a = building("A", 10, 10, 2);
    mAsserts->clear();
    one_step_mover::add(a);
    one_step_mover::add(a);
    EXPECT_EQ(mAsserts->expressions(), std::vector<std::string>{"Duplicate object found in one step mover!"});
    EXPECT_EQ(one_step_mover::getPendingCount(), 1);
    one_step_mover::clear();
    EXPECT_EQ(one_step_mover::getPendingCount(), 0);
}

TEST_F(OneStepMoverTest, ObjectsGoneBeforeSettlingAreLeftOut) {
    run("journal = {}");
    GameLuaObject* a = building("A", 10, 10, 2);
    GameLuaObject* b = building("B", 20, 20, 2);
    one_step_mover::add(a);
    one_step_mover::add(b);
    map::destroyGameObject(a);
    run("journal = {}");
    one_step_mover::establish();
    EXPECT_EQ(journal(), "B:establishHere");
}

TEST_F(OneStepMoverTest, ScriptsRegisterAndSettle) {
    GameLuaObject* a = building("A", 10, 10, 3);
    GameLuaObject* b = building("B", 13, 10, 3);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, a);
    lua_setglobal(L, "a");
    luaKiv::toLua(L, b);
    lua_setglobal(L, "b");
    run("journal = {} oneStepMover_add(a) oneStepMover_add(b)");
    moveTo(a, 13, 10);
    moveTo(b, 16, 10);
    run("oneStepMover_establish()");
    EXPECT_EQ(journal(), "B:establishHere A:establishHere");
    run("journal = {} oneStepMover_add(a) oneStepMover_clear() oneStepMover_establish()");
    EXPECT_EQ(journal(), "");
}

} // namespace one_step_mover_test
