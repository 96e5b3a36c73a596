/*
 * Exercises map objects from the outside: first the arithmetic of GamePosition alone, then
 * GameLuaObject together with its update logic inside a running map. A frame time enters through
 * object->update or vary::update, is cut into fixed steps and reaches a JournalLogic, which
 * records them in a vector that the test reads back. The fixture's journal does the same for calls
 * into the script, such as unit:destroy. Many of the tests are about lifetime: a logic or object
 * may be replaced or removed from inside its own step and must stay in memory until that step
 * returns.
 */
#include "sources/gameplay/map/game_lua_object.h"
#include "native/core/call_gate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"
#include "native/game/effects/map_objects.h"

namespace game_lua_object_test {

using test::JournalLogic;
using test::MapFixture;

// The corner is the centre minus (size - 1) / 2 on both axes, so at size 1 they coincide. With
// size 2 a centre of 10.5 gives corner 10; growing to 3 keeps the centre and moves the corner to
// 9.5. Setting the corner to 9 then puts the centre at 9 + 1 = 10.
TEST(GamePositionTest, CentreCornerAndSize) {
    GamePosition position;
    EXPECT_EQ(position.getCenterPosition(), math::Vec2(-1, -1));
    EXPECT_EQ(position.getSize(), 1);
    EXPECT_EQ(position.getPosition(), math::Vec2(-1, -1));
    EXPECT_FLOAT_EQ(position.getRadius(), 0.5f);
    position.setSize(2);
    position.setPosFromCenter(math::Vec2(10.5f, 10.5f));
    EXPECT_EQ(position.getPosition(), math::Vec2(10, 10));
    position.setSize(3);
    EXPECT_EQ(position.getPosition(), math::Vec2(9.5f, 9.5f));
    position.setPosition(math::Vec2(9, 9));
    EXPECT_EQ(position.getCenterPosition(), math::Vec2(10, 10));
    EXPECT_EQ(position.getCenterPositionInPoints(), map::cellToPos(math::Vec2(10, 10)));
    EXPECT_EQ(position.getPositionInPoints(), map::cellToPos(math::Vec2(9, 9)));
}

// A refused position changes nothing and is logged. The limit itself is already outside, and one
// bad axis is enough to refuse both.
TEST(GamePositionTest, PositionsOutsideTheSearchRangeAreRefused) {
    const float nan = std::nanf(""), inf = INFINITY, far = GamePosition::kMaxCoordinate;
    const struct {
        const char* name;
        math::Vec2 to;
        bool taken;
    } cases[] = {
        {"NaN x", {nan, 5}, false},
        {"NaN y", {5, nan}, false},
        {"infinite", {inf, 5}, false},
        {"ten million", {1e7f, 5}, false},
        {"minus ten million", {5, -1e7f}, false},
        {"at the range", {far, 5}, false},
        {"just inside the range", {5, -999999.9f}, true},
        {"on the grid", {40, 41}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At size 3 corner and centre lie 1 apart, so the two setters take different paths to the
        // same check and both need a run.
        for (const bool fromCenter : {false, true}) {
            GamePosition position;
            position.setSize(3);
            position.setPosFromCenter(math::Vec2(10, 10));
            test::LogCapture log;
            if (fromCenter)
                position.setPosFromCenter(c.to);
            else
                position.setPosition(c.to);
            const math::Vec2 moved = fromCenter ? position.getCenterPosition() : position.getPosition();
            if (c.taken) {
                // The comparison can be exact: near one million, floats lie 0.0625 apart, so
                // shifting by 1 between corner and centre loses nothing.
                EXPECT_EQ(moved, c.to) << fromCenter;
            } else {
                EXPECT_EQ(position.getCenterPosition(), math::Vec2(10, 10)) << fromCenter;
                EXPECT_TRUE(log.contains("refused position")) << fromCenter;
            }
        }
    }
}

TEST(GamePositionTest, DrawOrderFollowsTheCornersMapY) {
    struct Case {
        float x, y;
        int z;
    };
    // The far corners are the farthest a position is taken (below GamePosition::kMaxCoordinate).
    const Case cases[] = {{0, 0, 2784}, {83, 0, 1082}, {9.99e5f, 0, INT16_MIN}, {0, 9.99e5f, INT16_MAX}};
    for (const Case& c : cases) {
        GamePosition position;
        position.setPosFromCenter(math::Vec2(c.x, c.y));
        EXPECT_EQ(position.getZ(), c.z) << c.x << "," << c.y;
    }
}

// A frame no longer than 1/30 s is passed on whole. A longer one becomes full steps, at most
// seven, and one more step with what is left: 0.25 gives seven of 0.0333 and one of 0.0167.
// Because of the cap, 0.5 leaves a long last step of 0.2667.
TEST_F(MapFixture, FixedStepSplitsTheFrameIntoAtMostSevenStepsAndARemainder) {
    const float step = 1.0f / 30.0f;
    struct Case {
        float dt;
        int fullSteps;
        float last; // the remainder step; NAN when there is none
    };
    // 0.0333333351f is 1/30 as a float, a frame of exactly one step. 0.0666666701f is twice that
    // and leaves 0, which is still sent as a step. 0.1f is a hair shorter than three float steps,
    // so its remainder falls below zero.
    const Case cases[] = {
        {0.02f, 0, NAN},       {0.0333333351f, 0, NAN},  {0.05f, 1, 0.0166667f}, {0.25f, 7, 0.0166667f},
        {0.5f, 7, 0.2666667f}, {0.0666666701f, 2, 0.0f}, {0.1f, 3, -7.5e-9f},
    };
    GameLuaObject* object = map::createGameObject("unit");
    std::vector<float> steps;
    object->setUpdateLogic(new JournalLogic(&steps));
    for (const Case& c : cases) {
        steps.clear();
        EXPECT_TRUE(object->update(c.dt)) << c.dt;
        const size_t expected = std::isnan(c.last) ? 1 : size_t(c.fullSteps) + 1;
        ASSERT_EQ(steps.size(), expected) << c.dt;
        for (int i = 0; i < c.fullSteps; ++i)
            EXPECT_EQ(steps[size_t(i)], step) << c.dt;
        if (std::isnan(c.last))
            EXPECT_EQ(steps.back(), c.dt);
        else
            EXPECT_NEAR(steps.back(), c.last, 1e-6f) << c.dt;
    }
    // Many small frames: one step each.
    steps.clear();
    // Nothing is saved up between frames: 0.3 s in 30 short frames makes 30 steps, not 9 full
    // ones.
    for (int i = 0; i < 30; ++i)
        object->update(0.01f);
    EXPECT_EQ(steps.size(), 30u);
    // A remainder below zero still reaches the logic, by a hair.
    steps.clear();
    object->update(0.1f);
    EXPECT_LT(steps.back(), 0.0f);
    // Without a logic the object stays and nothing is stepped.
    EXPECT_TRUE(object->destroyUpdateLogic());
    EXPECT_TRUE(object->destroyUpdateLogic());
    EXPECT_TRUE(object->update(0.5f));
}

// 0.25 would make eight steps. The logic ends the object in its second, so the other six are
// dropped, and object and logic are both gone when vary::update returns.
TEST_F(MapFixture, ALogicThatEndsItsObjectStopsTheStepsAndTheQueueDestroysBoth) {
    GameLuaObject* object = map::createGameObject("unit");
    std::vector<float> steps;
    bool deleted = false;
    auto* logic = new JournalLogic(&steps);
    logic->failAt = 2;
    logic->mDeleted = &deleted;
    object->setUpdateLogic(logic);
    vary::update(0.25f);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_TRUE(deleted);
    // Starts away from zero, so the 0 expected below must have been written by getGameObjects.
    unsigned count = 99;
    map::getGameObjects(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(journal(), "unit:destroy");
}

// setUpdateLogic takes ownership: the object deletes the logic it held when another comes in. The
// script reference, -1 in a fresh logic, is filled in at that moment.
TEST_F(MapFixture, ReplacingALogicDeletesTheOldOneAndHandsOverTheScriptObject) {
    GameLuaObject* object = map::createGameObject("tower");
    std::vector<float> steps;
    bool firstDeleted = false;
    auto* first = new JournalLogic(&steps);
    first->mDeleted = &firstDeleted;
    EXPECT_EQ(first->getLuaObject().ref, -1);
    object->setUpdateLogic(first);
    EXPECT_EQ(first->getLuaObject(), object->getLuaObj());
    auto* second = new JournalLogic(&steps);
    object->setUpdateLogic(second);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(object->getUpdateLogic(), second);
    EXPECT_EQ(second->getLuaObject(), object->getLuaObj());
}

// update(0.05f) makes a full step and a remainder. The first logic is swapped out during the full
// step, but the running lambda belongs to it, so its deletion has to wait until the step returns.
TEST_F(MapFixture, ALogicReplacedInsideItsOwnStepLivesUntilTheStepEnds) {
    GameLuaObject* object = map::createGameObject("tower");
    std::vector<float> steps;
    bool firstDeleted = false;
    auto* first = new JournalLogic(&steps);
    first->mDeleted = &firstDeleted;
    std::vector<float> secondSteps;
    first->onStep = [&] {
        object->setUpdateLogic(new JournalLogic(&secondSteps));
        EXPECT_FALSE(firstDeleted);
    };
    object->setUpdateLogic(first);
    EXPECT_TRUE(object->update(0.05f));
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(secondSteps.size(), 1u); // the remainder went to the new logic
}

// A full queue gives null before "LuaCreateGameObject" runs, with one log line while it stays full.
TEST_F(MapFixture, CreateGameObjectGivesNullWhenTheQueueIsFullWithoutCallingTheScript) {
    vary::destroyQueue(map::kQueue);
    vary::QueueInfo tiny{1, 0.01f, 0.25f, "GAME_LUA_OBJECTS_VARY_QUEUE"};
    ASSERT_TRUE(vary::createQueue(map::kQueue, tiny));
    // Wraps the creation function in a counter. The count is a global so that the test can read
    // it; the earlier function is kept in a local and still does the work.
    ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), "made = 0 local create = LuaCreateGameObject "
                                                   "function LuaCreateGameObject(...) made = made + 1 "
                                                   "return create(...) end"),
              0);
    GameLuaObject* first = map::createGameObject("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->_getQueue(), map::kQueue);
    test::LogCapture log;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(map::createGameObject("b"), nullptr);
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "made");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    EXPECT_EQ(journal(), "");
    EXPECT_EQ(mAsserts->count(), 0u);
    EXPECT_EQ(log.countOf("objects at most"), 1u);
}

// The removal comes in the first of eight steps. Event 200 is still registered by then and 201 has
// been taken back, so one registration is left to be reported and dropped.
TEST_F(MapFixture, RemoveSelfInsideItsOwnStepIsDeferredAndDropsTheEvents) {
    GameLuaObject* object = map::createGameObject("unit");
    object->regEvent(200);
    object->regEvent(201);
    object->unregEvent(201);
    object->unregEvent(202); // never registered
    event::send(200, nullptr);
    EXPECT_EQ(journal(), "unit:onEvent200");

    std::vector<float> steps;
    auto* logic = new JournalLogic(&steps);
    logic->onStep = [&] {
        object->removeSelf();
        // Ended at once (its logic out of play), still in memory under its caller: the rest of
        // the step may read it.
        EXPECT_TRUE(object->isRemoved());
        EXPECT_EQ(object->getUpdateLogic(), nullptr);
        EXPECT_TRUE(logic->hasLeftPlay());
        EXPECT_TRUE(luaKiv::isEndPending(object));
    };
    object->setUpdateLogic(logic);
    {
        test::LogCapture log;
        vary::update(0.25f);
        EXPECT_TRUE(log.contains("leaves 1 event registrations"));
    }
    EXPECT_EQ(steps.size(), 1u); // no step after the removal
    unsigned count = 99;
    map::getGameObjects(&count);
    EXPECT_EQ(count, 0u);
    event::send(200, nullptr); // reaches nobody
    EXPECT_EQ(journal(), "unit:onEvent200 unit:destroy");
}

// No step is running, so no caller inside the object has to be outlived, and the destroy call is
// seen without a vary::update.
TEST_F(MapFixture, RemoveSelfOutsideAStepDestroysAtOnce) {
    GameLuaObject* object = map::createGameObject("wall");
    object->removeSelf();
    EXPECT_EQ(journal(), "wall:destroy");
    unsigned count = 99;
    map::getGameObjects(&count);
    EXPECT_EQ(count, 0u);
}

// c is sent off before the shutdown and leads the journal; a and b follow in the order of their
// creation, and c is not destroyed a second time.
TEST_F(MapFixture, ShutdownDestroysEveryQueuedObject) {
    map::createGameObject("a");
    map::createGameObject("b");
    GameLuaObject* c = map::createGameObject("c");
    map::destroyGameObject(c);
    map::shutdown();
    EXPECT_EQ(journal(), "c:destroy a:destroy b:destroy");
    map::init(); // for TearDown
}

// Both parts must match, the logic's kind and the building type 55. An object without a logic
// answers false.
TEST_F(MapFixture, SpacePlatformNeedsABuildingLogicOfThatType) {
    GameLuaObject* object = map::createGameObject("x");
    std::vector<float> steps;
    EXPECT_FALSE(object->isSpacePlatform());
    struct Case {
        UpdateLogic::LogicType type;
        int building;
        bool platform;
    };
    const Case cases[] = {{UpdateLogic::ltBuilding, 55, true},
                          {UpdateLogic::ltBuilding, 2, false},
                          {UpdateLogic::ltUnit, 55, false},
                          {UpdateLogic::ltTech, 55, false}};
    for (const Case& c : cases) {
        auto* logic = new JournalLogic(&steps, c.type);
        logic->buildingType = c.building;
        object->setUpdateLogic(logic);
        EXPECT_EQ(object->isSpacePlatform(), c.platform) << c.type << " " << c.building;
    }
}

// The table of calls is there while the map runs and is withdrawn by map::shutdown, so it must be
// fetched again rather than kept across a shutdown.
TEST_F(MapFixture, SpriteEffectsReadMapObjectsThroughTheCallsTheMapInstalls) {
    const effects::MapObjectCalls* calls = effects::getMapObjectCalls();
    ASSERT_NE(calls, nullptr);
    GameLuaObject* object = map::createGameObject("unit");
    object->getGamePosition()->setPosFromCenter(math::Vec2(10, 12));
    EXPECT_EQ(calls->getObjectCenter(object), math::Vec2(10, 12));
    EXPECT_EQ(calls->getPositionCenter(object->getGamePosition()), math::Vec2(10, 12));
    EXPECT_EQ(calls->getObjectZ(object), object->getZ());
    EXPECT_EQ(calls->cellToPos(math::Vec2(3, 4)), map::cellToPos(math::Vec2(3, 4)));
    EXPECT_EQ(calls->getLogicType(object), -1);
    std::vector<float> steps;
    object->setUpdateLogic(new JournalLogic(&steps, UpdateLogic::ltHero));
    EXPECT_EQ(calls->getLogicType(object), int(UpdateLogic::ltHero));
    // Effects hold map objects by their script handles.
    EXPECT_EQ(effects::Target<GameLuaObject>(object).get(), object);
    EXPECT_EQ(effects::Target<GamePosition>(object->getGamePosition()).get(), object->getGamePosition());
    map::shutdown();
    EXPECT_EQ(effects::getMapObjectCalls(), nullptr);
    map::init(); // for TearDown
}

} // namespace game_lua_object_test
