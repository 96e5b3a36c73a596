/*
 * Drives the camera through direct calls, synthetic input and Lua scripts, and compares position,
 * scale, targets and raised asserts with worked values. Forced calls take effect at once, while
 * animated ones, the wheel and the arrow keys set targets that cameraorl::update approaches by a
 * fixed share per call, so the tests count updates. Camera state is global and carries over from
 * row to row of a table, which is why many rows begin by forcing position or scale back.
 */
#include "native/lua/luakivprivate.h"
#include "tests/sources/gameplay/camera/camera_fixture.h"
#include "tests/support/log_capture.h"

#include <cmath>
#include <string>
#include <vector>

namespace cameraorl_test {

using Asserts = std::vector<std::string>;
using test::keyEvent;
using test::touchEvent;
using test::wheelEvent;

// Smallest scale at which the map, 6144 x 3601 unscaled, still covers a 960 x 640 screen. Height
// decides, because 640 / 3601 = 0.1777 exceeds 960 / 6144 = 0.1563.
constexpr float kMin960x640 = 640.0f / 3601.0f;

class CameraTest : public test::CameraFixture {};

void expectNear(math::Vec2 actual, math::Vec2 expected, const std::string& what, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

TEST_F(CameraTest, ScaleLimitsFollowTheScreenAndTheTextureSize) {
    const struct {
        int w, h;
        bool halfTextures;
        float min, max, scale;
    } cases[] = {
        {960, 640, false, kMin960x640, 1.0f, 0.5f},
        {960, 640, true, kMin960x640, 0.5f, 0.5f},
        {2048, 1200, false, 2048.0f / 6144.0f, 1.0f, 0.5f},
        // The limits cross: the smallest scale wins and the share reads 1 with a report.
        {3000, 2400, true, 2400.0f / 3601.0f, 0.5f, 2400.0f / 3601.0f},
    };
    for (const auto& c : cases) {
        const std::string row =
            std::to_string(c.w) + "x" + std::to_string(c.h) + (c.halfTextures ? " half" : "");
        cameraorl::shutdown();
        TextureLoader::setUse05xTextures(c.halfTextures);
        render->setViewport(c.w, c.h);
        cameraorl::init();
        EXPECT_NEAR(cameraorl::getMinScale(), c.min, 1e-5f) << row;
        EXPECT_FLOAT_EQ(cameraorl::getMaxScale(), c.max) << row;
        EXPECT_NEAR(cameraorl::getScale(), c.scale, 1e-5f) << row;
        EXPECT_NEAR(render->getLayerScale(1000), c.scale, 1e-5f) << row;
        EXPECT_FLOAT_EQ(render->getLayerScale(999), 1.0f) << row << ": layers below the map keep theirs";
        // Drops the reports raised so far, so the comparison below counts those of getScalePrc
        // alone.
        asserts();
        const bool crossed = c.min >= c.max;
        // The share places the scale between its limits: for 960 x 640 it is (0.5 - 0.1777) / (1 -
        // 0.1777) = 0.392. Crossed limits would make the divisor negative, hence the fixed 1.
        EXPECT_NEAR(cameraorl::getScalePrc(), crossed ? 1.0f : (c.scale - c.min) / (c.max - c.min), 1e-5f)
            << row;
        EXPECT_EQ(asserts(), crossed ? Asserts{"gMaxScale > gMinScale"} : Asserts{}) << row;
    }
}

TEST_F(CameraTest, PositionsAreClampedToTheScaledMap) {
    // At scale 0.5 the centre may lie in [480, 2592] x [320, 1480.5].
    const struct {
        float x, y;
        cameraorl::Action action;
        math::Vec2 pos, target;
    } cases[] = {
        {-500, -500, cameraorl::aForce, {480, 320}, {480, 320}},
        {10000, 10000, cameraorl::aForce, {2592, 1480.5f}, {2592, 1480.5f}},
        {1000, 1000, cameraorl::aForce, {1000, 1000}, {1000, 1000}},
        {2000, -7, cameraorl::aAnimate, {1000, 1000}, {2000, 320}},
    };
    // The rows depend on their order: the last one animates from (1000, 1000), where the third
    // left the camera. No update runs, so the position stays there, while the target is already
    // clamped, -7 becoming 320.
    for (const auto& c : cases) {
        const std::string row = std::to_string(c.x) + ", " + std::to_string(c.y);
        cameraorl::setPos(c.x, c.y, c.action);
        expectNear(cameraorl::getPos(), c.pos, row);
        expectNear(cameraorl::getTargetPos(), c.target, row + " target");
        expectNear(render->getCamera()->getPosition(), c.pos, row + " renderer");
    }
}

TEST_F(CameraTest, AnimatedPositionsGlideAFixedShareOfTheRestPerUpdate) {
    const struct {
        bool slow;
        float share;
    } cases[] = {{false, 0.4f}, {true, 0.06f}};
    for (const auto& c : cases) {
        cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
        // Despite its name the flag also sets the pace of the position glide: of the 500 units in
        // x the first update covers 200 normally and 30 when slow.
        cameraorl::setScaleSlow(c.slow);
        cameraorl::setPos(1036.0f, 1100.0f, cameraorl::aAnimate);
        math::Vec2 expected(1536.0f, 900.0f);
        int updates = 0;
        for (; updates < 500; ++updates) {
            const math::Vec2 before = cameraorl::getPos();
            cameraorl::update(1.0f / 30.0f);
            // An update that changes nothing marks the end of the glide. The bound of 500 stops a
            // glide that does not settle; at a share of 0.06 about 138 updates bring 500 units
            // down to 0.1.
            if (cameraorl::getPos() == before) break;
            expected += (math::Vec2(1036.0f, 1100.0f) - expected) * c.share;
            expectNear(cameraorl::getPos(), expected, "update " + std::to_string(updates), 0.05f);
        }
        EXPECT_LT(updates, 500) << "slow " << c.slow << ": the glide ends";
        EXPECT_LE(std::fabs(cameraorl::getPos().x - 1036.0f), 0.1f) << "slow " << c.slow;
        EXPECT_LE(std::fabs(cameraorl::getPos().y - 1100.0f), 0.1f) << "slow " << c.slow;
    }
}

TEST_F(CameraTest, ScaleTargetsBeyondTheLimitsStayClamped) {
    const math::Vec2 anchor(100.0f, 100.0f);
    // In x the anchor lies over (1536 + 100 - 480) / 0.5 = 2312. To keep it there at scale 1 the
    // camera moves to 2312 + 380 = 2692, which is inside the map limits, so clamping does not
    // disturb the check.
    const math::Vec2 world = cameraorl::convertScreenToWorld(anchor);
    cameraorl::setScale(5.0f, anchor, cameraorl::aForce);
    EXPECT_FLOAT_EQ(cameraorl::getScale(), 1.0f);
    // setScale stores the target as given and clamps just the scale in use, so the two still
    // differ after further updates.
    EXPECT_FLOAT_EQ(cameraorl::getTargetScale(), 5.0f);
    expectNear(cameraorl::convertScreenToWorld(anchor), world, "the anchor keeps its world point");
    expectNear(cameraorl::convertWorldToScreen(world), anchor, "and converts back");
    EXPECT_FLOAT_EQ(render->getLayerScale(3000), 1.0f);
    for (int i = 0; i < 5; ++i)
        cameraorl::update(0.1f);
    EXPECT_FLOAT_EQ(cameraorl::getScale(), 1.0f);
    EXPECT_FLOAT_EQ(cameraorl::getTargetScale(), 5.0f);
    cameraorl::setScale(-3.0f, anchor, cameraorl::aForce);
    EXPECT_FLOAT_EQ(cameraorl::getScale(), kMin960x640);
}

TEST_F(CameraTest, TheWheelStepsTheTargetScaleAndTheScaleGlides) {
    // One wheel step is a quarter of the scale range, 0.25 x 0.8223 = 0.2056, so the targets from
    // 0.5 are 0.7056 and 0.2944. The sign of the delta picks the direction; its size has no
    // effect.
    const float step = 0.25f * (1.0f - kMin960x640);
    const struct {
        float delta;
        float target;
    } cases[] = {
        {-1.0f, 0.5f + step},
        {120.0f, 0.5f - step},
        {0.0f, 0.5f - step}, // like a positive delta
        {-50.0f, 0.5f + step},
    };
    for (const auto& c : cases) {
        cameraorl::setScale(0.5f, math::Vec2(480.0f, 320.0f), cameraorl::aForce);
        cameraorl::onInput(wheelEvent(c.delta));
        EXPECT_FLOAT_EQ(cameraorl::getTargetScale(), c.target) << c.delta;
        EXPECT_FLOAT_EQ(cameraorl::getScale(), 0.5f) << c.delta << ": nothing moves before the update";
        cameraorl::update(0.1f);
        EXPECT_NEAR(cameraorl::getScale(), 0.5f + (c.target - 0.5f) * 0.25f, 1e-5f) << c.delta;
        // After 40 updates a quarter share alone would still leave about 0.000002, too much for
        // EXPECT_FLOAT_EQ, so the glide has to land on its target.
        for (int i = 0; i < 40; ++i)
            cameraorl::update(0.1f);
        EXPECT_FLOAT_EQ(cameraorl::getScale(), c.target) << c.delta << ": the target is reached exactly";
    }
    // A step counts from the scale now, not from the target; steps stop at the limits.
    cameraorl::onInput(wheelEvent(-1.0f));
    // No update runs between the two events, so both count from 0.7056 and set 0.9111. Counted
    // from the target, the second would ask for 1.1167.
    cameraorl::onInput(wheelEvent(-1.0f));
    EXPECT_FLOAT_EQ(cameraorl::getTargetScale(), 0.5f + 2 * step);
    // The first round ends at 0.9111; the second asks for 1.1167 and is held at 1. The wheel thus
    // clamps its target, unlike setScale.
    for (int i = 0; i < 6; ++i) {
        cameraorl::onInput(wheelEvent(-1.0f));
        for (int u = 0; u < 40; ++u)
            cameraorl::update(0.1f);
    }
    EXPECT_FLOAT_EQ(cameraorl::getTargetScale(), 1.0f);
}

TEST_F(CameraTest, ScaleAndCenterGlidesTheWorldPointToTheCentre) {
    // The point is in unscaled world units. At scale 0.8 it lies at (1600, 1200), within the
    // position limits, so it can be centred fully.
    const math::Vec2 point(2000.0f, 1500.0f);
    cameraorl::setScaleAndCenter(0.8f, point);
    EXPECT_FLOAT_EQ(cameraorl::getScale(), 0.5f) << "nothing moves before the update";
    for (int i = 0; i < 60; ++i)
        cameraorl::update(0.1f);
    EXPECT_FLOAT_EQ(cameraorl::getScale(), 0.8f);
    expectNear(cameraorl::convertWorldToScreen(point), math::Vec2(480.0f, 320.0f), "centred", 0.05f);
}

TEST_F(CameraTest, PinchesScaleByTheRatioOfTheFingerDistances) {
    const struct {
        const char* name;
        math::Vec2 began[2];
        math::Vec2 prev[2];
        math::Vec2 now[2];
        float scale;
    } cases[] = {
        {"spread", {{400, 300}, {600, 300}}, {{400, 300}, {600, 300}}, {{350, 300}, {650, 300}}, 0.75f},
        {"pinch", {{400, 300}, {600, 300}}, {{400, 300}, {600, 300}}, {{450, 300}, {550, 300}}, 0.25f},
        // Two fingers on one point give no ratio: the scale stays.
        {"from one point",
         {{500, 300}, {500, 300}},
         {{500, 300}, {500, 300}},
         {{500, 300}, {720, 300}},
         0.5f},
    };
    for (const auto& c : cases) {
        cameraorl::setScale(0.5f, math::Vec2(480.0f, 320.0f), cameraorl::aForce);
        cameraorl::onInput(touchEvent(app::ieTouchBegan, {c.began[0], c.began[1]}));
        // A first move past the threshold in finger distance turns the touch into a drag.
        cameraorl::onInput(touchEvent(app::ieTouchMoved,
                                      {c.began[0] + math::Vec2(-80, 0), c.began[1] + math::Vec2(80, 0)},
                                      {c.began[0], c.began[1]}));
        ASSERT_TRUE(cameraorl::isMoving()) << c.name;
        // The ratio uses the previous points carried by this event, not those of the last event
        // sent: "spread" gives 0.5 x 300 / 200 = 0.75 although the first move had opened the
        // fingers to 360. The first move itself therefore leaves the scale alone.
        cameraorl::onInput(touchEvent(app::ieTouchMoved, {c.now[0], c.now[1]}, {c.prev[0], c.prev[1]}));
        EXPECT_NEAR(cameraorl::getScale(), std::max(c.scale, kMin960x640), 1e-5f) << c.name;
        cameraorl::onInput(touchEvent(app::ieTouchEnded, {c.now[0]}));
        EXPECT_FALSE(cameraorl::isMoving()) << c.name;
    }
}

TEST_F(CameraTest, ADragPansAndLeavesInertiaThatDecays) {
    cameraorl::onInput(touchEvent(app::ieTouchBegan, {{400, 300}}));
    cameraorl::onInput(touchEvent(app::ieTouchMoved, {{300, 300}}, {{400, 300}}));
    EXPECT_TRUE(cameraorl::isMoving());
    expectNear(cameraorl::getPos(), {1536, 900}, "the move that starts the drag does not pan");
    // The finger goes 50 pixels left and the camera 50 units right: positions are in the scaled
    // world, where one unit is one screen pixel.
    cameraorl::onInput(touchEvent(app::ieTouchMoved, {{250, 300}}, {{300, 300}}));
    expectNear(cameraorl::getPos(), {1586, 900}, "the camera follows the finger");
    expectNear(cameraorl::getVelocity(), {18.75f, 0}, "velocity");
    cameraorl::onInput(touchEvent(app::ieTouchEnded, {{250, 300}}));
    EXPECT_FALSE(cameraorl::isMoving());
    // While the velocity exceeds 0.1 the position glide moves 0.4 of it per update.
    const float expected[] = {1593.5f, 1600.25f, 1606.325f};
    // The velocity falls to 0.9 of itself per update, so the moves are 18.75 x 0.4 = 7.5, then
    // 16.875 x 0.4 = 6.75, then 15.1875 x 0.4 = 6.075.
    for (float x : expected) {
        cameraorl::update(1.0f / 30.0f);
        expectNear(cameraorl::getPos(), {x, 900}, "inertia", 0.01f);
    }
    // About 50 updates bring the velocity down to 0.1. By the end it must be exactly zero, hence
    // the tolerance of 0.
    for (int i = 0; i < 200; ++i)
        cameraorl::update(1.0f / 30.0f);
    expectNear(cameraorl::getVelocity(), {0, 0}, "stopped", 0.0f);
    const math::Vec2 rest = cameraorl::getPos();
    cameraorl::update(1.0f / 30.0f);
    expectNear(cameraorl::getPos(), rest, "at rest");
}

TEST_F(CameraTest, SmallMovesStayTaps) {
    // At scale 0.5 the threshold is (1 - 0.392) x 100 = 60.8 world units: 2 per screen pixel.
    const struct {
        math::Vec2 to;
        bool moving;
    } cases[] = {{{415, 310}, false}, {{400, 330}, false}, {{440, 300}, true}, {{370, 290}, true}};
    // Two rows bracket the threshold: (400, 330) is 30 pixels or 60 units away, just under it, and
    // (370, 290) is 31.6 pixels or 63.2 units away, just over.
    for (const auto& c : cases) {
        cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
        cameraorl::onInput(touchEvent(app::ieTouchBegan, {{400, 300}}));
        cameraorl::onInput(touchEvent(app::ieTouchMoved, {c.to}, {{400, 300}}));
        EXPECT_EQ(cameraorl::isMoving(), c.moving) << c.to.x << ", " << c.to.y;
        expectNear(cameraorl::getPos(), {1536, 900}, "no pan on the first move");
        cameraorl::onInput(touchEvent(app::ieTouchEnded, {c.to}));
        EXPECT_FALSE(cameraorl::isMoving());
    }
}

TEST_F(CameraTest, ArrowKeysScrollWhileHeld) {
    const struct {
        std::vector<int> keys;
        math::Vec2 delta; // the key's move for 0.1 s, of which the glide covers 0.4 per update
    } cases[] = {
        {{39}, {100, 0}},   {{37}, {-100, 0}},      {{40}, {0, 100}},   {{38}, {0, -100}},
        {{1103}, {100, 0}}, {{1104}, {-100, 0}},    {{1105}, {0, 100}}, {{1106}, {0, -100}},
        {{37, 39}, {0, 0}}, {{39, 40}, {100, 100}}, {{65}, {0, 0}},
    };
    // Held keys move the target by 1000 units per second. Opposite keys cancel, keys on different
    // axes both count in full, and 65 scrolls nothing.
    for (const auto& c : cases) {
        cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
        for (int key : c.keys)
            cameraorl::onInput(keyEvent(app::ieKeyDown, key));
        cameraorl::update(0.1f);
        expectNear(cameraorl::getPos(), math::Vec2(1536, 900) + c.delta * 0.4f,
                   "key " + std::to_string(c.keys[0]));
        for (int key : c.keys)
            cameraorl::onInput(keyEvent(app::ieKeyUp, key));
        // Releasing a key stops further scrolling but keeps the target already set, so the glide
        // still covers the remaining 60 of the 100 units.
        for (int i = 0; i < 60; ++i)
            cameraorl::update(0.1f);
        expectNear(cameraorl::getPos(), math::Vec2(1536, 900) + c.delta,
                   "released " + std::to_string(c.keys[0]), 0.1f);
    }
    // A touch, begun or ended, lets go of every held key.
    for (int type : {app::ieTouchBegan, app::ieTouchEnded}) {
        cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
        cameraorl::onInput(keyEvent(app::ieKeyDown, 39));
        // The touch arrives before any update, so a key still held would show as a move of 40
        // units.
        cameraorl::onInput(touchEvent(type, {{10, 10}}));
        cameraorl::update(0.1f);
        expectNear(cameraorl::getPos(), {1536, 900}, "touch type " + std::to_string(type));
    }
}

TEST_F(CameraTest, FreezeBlocksInputButNotScriptedMoves) {
    cameraorl::onInput(touchEvent(app::ieTouchBegan, {{400, 300}}));
    cameraorl::onInput(touchEvent(app::ieTouchMoved, {{300, 300}}, {{400, 300}}));
    ASSERT_TRUE(cameraorl::isMoving());
    cameraorl::setFreeze(true);
    EXPECT_FALSE(cameraorl::isMoving());
    cameraorl::onInput(wheelEvent(-1.0f));
    cameraorl::onInput(keyEvent(app::ieKeyDown, 39));
    // Without the freeze the wheel would have set the target scale to 0.7056 and the key would
    // have moved the camera by 40 units.
    cameraorl::update(0.1f);
    EXPECT_FLOAT_EQ(cameraorl::getTargetScale(), 0.5f);
    expectNear(cameraorl::getPos(), {1536, 900}, "frozen");
    cameraorl::setPos(1000.0f, 1000.0f, cameraorl::aForce);
    expectNear(cameraorl::getPos(), {1000, 1000}, "scripted");
    cameraorl::setFreeze(false);
    cameraorl::onInput(wheelEvent(-1.0f));
    EXPECT_GT(cameraorl::getTargetScale(), 0.5f);
}

namespace army {
bool present = false;
math::Vec2 centre;
// Returns false and leaves the cell untouched when there is no army.
bool source(math::Vec2* cell) {
    if (present) *cell = centre;
    return present;
}
} // namespace army

TEST_F(CameraTest, FollowingWithoutAnArmyOrHeadquartersLeavesTheCamera) {
    const struct {
        const char* name;
        bool installed;
        bool present;
        Asserts asserts;
    } cases[] = {
        {"no registry", false, false, {}},
        {"no living attacker", true, false, {}},
        {"no base", true, true, {"gStarBase != nullptr", "hqBuilding"}},
    };
    // With following on, a missing source or one that returns false is passed over silently. With
    // an army but no star base, an update raises both asserts and leaves the camera in place, so
    // three updates give six entries in alternating order.
    cameraorl::enableFollowingArmy(true);
    for (const auto& c : cases) {
        cameraorl::setArmyCentreSource(c.installed ? &army::source : nullptr);
        army::present = c.present;
        army::centre = math::Vec2(40.0f, 40.0f);
        for (int i = 0; i < 3; ++i)
            cameraorl::update(0.1f);
        expectNear(cameraorl::getPos(), {1536, 900}, c.name);
        EXPECT_EQ(asserts(), c.asserts.empty() ? Asserts{} : [&] {
            Asserts three;
            for (int i = 0; i < 3; ++i)
                three.insert(three.end(), c.asserts.begin(), c.asserts.end());
            return three;
        }()) << c.name;
    }
}

class CameraScriptTest : public test::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        luaKiv::create(nullptr);
        // Vec2 is supplied as a Lua function that builds a plain table with x and y, which the
        // scripts below hand to the camera functions.
        ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), "function Vec2(x, y) return {x = x, y = y} end"), 0);
    }
    void TearDown() override {
        luaKiv::destroy();
        CameraFixture::TearDown();
    }
    // Returns an empty string on success and the Lua message otherwise, including that of an
    // assert failing inside the script, so comparing with "" prints the cause of a failure.
    static std::string run(const char* code) {
        lua_State* L = luaKiv::getLuaState();
        if (luaL_dostring(L, code) != 0) {
            // The text is copied before the pop, since Lua may free the string once it has left
            // the stack.
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        return "";
    }
};

TEST_F(CameraScriptTest, ScriptFunctionsReachTheCamera) {
    // The forced (-10, -10) is clamped to (480, 320). The screen centre then converts to 480 / 0.5
    // = 960 and 320 / 0.5 = 640 in the unscaled world.
    EXPECT_EQ(run(R"(
        assert(cameraorl.aAnimate == 1 and cameraorl.aForce == 2 and cameraorl.numActions == 3)
        assert(camera_getScale() == 0.5 and camera_getMaxScale() == 1)
        camera_setPos(-10, -10, cameraorl.aForce)
        local p = camera_getPos()
        assert(p.x == 480 and p.y == 320, p.x .. "," .. p.y)
        local w = camera_convertScreenToWorld(Vec2(480, 320))
        assert(w.x == 960 and w.y == 640, w.x .. "," .. w.y)
        local s = camera_convertWorldToScreen(Vec2(960, 640))
        assert(s.x == 480 and s.y == 320)
        camera_setPos(1000, 1000, 0) -- any other action animates
        p = camera_getPos()
        assert(p.x == 480 and p.y == 320)
    )"),
              "");
    expectNear(cameraorl::getTargetPos(), {1000, 1000}, "animated target");
    // Scale 1 is the maximum, so the share reads 1. The calls after that are checked just for
    // running without a Lua error.
    EXPECT_EQ(run(R"(
        camera_setScale(1, Vec2(480, 320), cameraorl.aForce)
        assert(camera_getScale() == 1 and camera_getScalePrc() == 1)
        camera_setScaleAndCenter(0.5, Vec2(100, 100))
        camera_setFreeze(true)
        camera_setFreeze(false)
        camera_setScaleSlow(true)
        camera_enableFollowingArmy(false)
    )"),
              "");
}

TEST_F(CameraScriptTest, BadArgumentsAreRefusedWithAWarning) {
    const struct {
        const char* code;
        const char* warning;
        math::Vec2 pos;
        float target;
    } cases[] = {
        {"camera_setPos(1000, 900, 'fast')",
         "function must return a number, actual return type is [string]",
         {1536, 900},
         0.5f},
        {"camera_setPos(0/0, 900, cameraorl.aForce)",
         "camera_setPos: refused a value that is not finite",
         {1536, 900},
         0.5f},
        {"camera_setScale(1/0, Vec2(1, 1), cameraorl.aForce)", "camera_setScale: refused", {1536, 900}, 0.5f},
        {"camera_setScaleAndCenter(0/0, Vec2(1, 1))", "camera_setScaleAndCenter: refused", {1536, 900}, 0.5f},
    };
    // A bad argument logs a warning instead of raising a Lua error, so the script itself succeeds.
    // In Lua 0/0 gives NaN and 1/0 infinity. Nothing resets the camera between rows, so a changed
    // position or target scale would also fail the rows that follow.
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(run(c.code), "") << c.code;
        EXPECT_TRUE(log.contains(c.warning)) << c.code;
        expectNear(cameraorl::getPos(), c.pos, c.code);
        EXPECT_FLOAT_EQ(cameraorl::getTargetScale(), c.target) << c.code;
    }
}

} // namespace cameraorl_test
