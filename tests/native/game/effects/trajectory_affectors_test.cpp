/*
 * Flies a sprite between two fake map objects and checks its centre against points worked out from
 * the curves. An affector is made by a create function, which reads the ends through the map calls
 * and returns null when an end or the map is absent. The tests then drive update by hand and
 * destroy the affector themselves. They also cover ends that move or vanish in flight, clones
 * taken half-way, and the curve functions on their own.
 */
#include "native/game/effects/trajectory_affectors.h"

#include "native/graphics/2d/sprite.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/native/game/effects/fake_map.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using glm::vec2;

// Ends are given in cells, ten points apart, with cell (0, 0) at (100, 200). Cell (3, 3) is
// therefore at (100 + 30, 200 + 30).
class Trajectories : public test::EffectsFixture {
protected:
    test::FakeMap map;
    test::FakeMapObject start{vec2(0, 0)}; // (100, 200) in points
    test::FakeMapObject end{vec2(10, 0)};  // (200, 200)
    test::FakeMapObject same{vec2(3, 3)};  // (130, 230)
};

TEST_F(Trajectories, FlightsAtFixedSteps) {
    struct Step {
        float dt;
        vec2 centre;
    };
    struct Case {
        const char* name;
        // Only a recipe: the affector is created when the loop reaches its row. The lambdas
        // capture by reference, so they must run while the fixture's objects are alive.
        std::function<GameSprite::Affector*()> make;
        std::vector<Step> steps; // the last one finishes
    } cases[] = {
        // Cells (0, 0) to (10, 0) launched at 90 degrees: P1 = (0, 5), (2.5, 2.5) at half time.
        {"rocket launched upward",
         [&] {
             return AdvancedRocketTrajectoryAffector::create(0, 1, 90, start.object(), vec2(0), end.object(),
                                                             vec2(0));
         },
         {{0, vec2(100, 200)}, {0.5f, vec2(125, 225)}, {0.5f, vec2(200, 200)}}},
        {"rocket launched along x, offsets blended",
         [&] {
             // At angle 0 the control point lies on the line, so half time gives cell (5, 0), or x
             // = 150. The end offsets are blended from 0 to 4 by the same share, adding 2, hence
             // 152 and then 204.
             return AdvancedRocketTrajectoryAffector::create(0, 1, 0, start.object(), vec2(0), end.object(),
                                                             vec2(4, 0));
         },
         {{0.5f, vec2(152, 200)}, {0.5f, vec2(204, 200)}}},
        {"rocket whose window is entered and left in one update starts at its start",
         [&] {
             // At 0.4 s the window has not opened and the sprite keeps its (16, 16). The next
             // update reaches 0.7 s, past the end at 0.6, and both places the sprite at the start
             // and finishes.
             return AdvancedRocketTrajectoryAffector::create(0.5f, 0.6f, 90, start.object(), vec2(0),
                                                             end.object(), vec2(0));
         },
         {{0.4f, vec2(16, 16)}, {0.3f, vec2(100, 200)}}},
        {"rocket between coinciding ends stays",
         [&] {
             // With no distance between the ends the control point falls on them too, so the
             // launch angle has no effect.
             return AdvancedRocketTrajectoryAffector::create(0, 1, 45, same.object(), vec2(0), same.object(),
                                                             vec2(0));
         },
         {{0.5f, vec2(130, 230)}, {0.5f, vec2(130, 230)}}},
        // P0 = (100, 200), P1 = (100, 240), P2 = (200, 240), P3 = (200, 200): 3/4 of the height at half time.
        {"multi rocket",
         [&] {
             return MultiRocketTrajectoryAffector::create(0, 1, 40, start.object(), vec2(0), end.object(),
                                                          vec2(0));
         },
         {{0, vec2(100, 200)}, {0.5f, vec2(150, 230)}, {0.5f, vec2(200, 200)}}},
        {"multi rocket without height eases along the line",
         [&] {
             // The control points sit on the ends, which leaves the easing 3t² - 2t³. At t = 0.25
             // that is 0.15625 of the 100 points, so x = 115.625.
             return MultiRocketTrajectoryAffector::create(0, 1, 0, start.object(), vec2(0), end.object(),
                                                          vec2(0));
         },
         {{0.25f, vec2(115.625f, 200)}, {0.75f, vec2(200, 200)}}},
        {"multi rocket entered and left in one update",
         [&] {
             return MultiRocketTrajectoryAffector::create(0.5f, 0.6f, 40, start.object(), vec2(0),
                                                          end.object(), vec2(0));
         },
         {{0.7f, vec2(100, 200)}}},
        {"grenade",
         [&] {
             // The arc reaches its full height at half time, unlike the multi rocket's three
             // quarters: 200 + 40, plus half of the end offset 5, gives 242.5.
             return GrenadeTrajectoryAffector::create(0, 1, 40, start.object(), vec2(0), end.object(),
                                                      vec2(0, 5));
         },
         {{0.5f, vec2(150, 242.5f)}, {0.5f, vec2(200, 205)}}},
        {"grenade without height",
         [&] {
             // A flat grenade moves evenly, so a quarter of the time is a quarter of the way;
             // compare 115.625 for the flat multi rocket.
             return GrenadeTrajectoryAffector::create(0, 1, 0, start.object(), vec2(0), end.object(),
                                                      vec2(0));
         },
         {{0.25f, vec2(125, 200)}, {0.75f, vec2(200, 200)}}},
    };
    for (const Case& c : cases) {
        GameSprite* g = gameSprite();
        GameSprite::Affector* affector = c.make();
        ASSERT_NE(affector, nullptr) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // A step of 0 s still places the sprite, which is how some rows check the starting
            // point.
            const bool keeps = affector->update(g, c.steps[i].dt);
            const vec2 centre = g->getSprite()->getCenterPosition();
            EXPECT_NEAR(centre.x, c.steps[i].centre.x, 1e-3f) << c.name << " step " << i + 1;
            EXPECT_NEAR(centre.y, c.steps[i].centre.y, 1e-3f) << c.name << " step " << i + 1;
            EXPECT_EQ(keeps, i + 1 < c.steps.size()) << c.name << " step " << i + 1;
        }
        affector->destroy();
    }
}

// Each affector gets its own sprite, as both write the centre and the second would hide the result
// of the first.
TEST_F(Trajectories, RocketsFollowMovingEndsAndGrenadesDoNot) {
    GameSprite* rocketSprite = gameSprite();
    GameSprite* grenadeSprite = gameSprite();
    GameSprite::Affector* rocket =
        MultiRocketTrajectoryAffector::create(0, 1, 0, start.object(), vec2(0), end.object(), vec2(0));
    GameSprite::Affector* grenade =
        GrenadeTrajectoryAffector::create(0, 1, 0, start.object(), vec2(0), end.object(), vec2(0));
    // Moved after both were created. The rocket looks its end up again during the flight, while
    // the grenade keeps the end it was created with.
    end.centre = vec2(20, 0); // (300, 200)
    // This range starts at 0, so one update covering all of it lands on the end, not on the start
    // as for a window that opens later.
    EXPECT_FALSE(rocket->update(rocketSprite, 1));
    EXPECT_FALSE(grenade->update(grenadeSprite, 1));
    EXPECT_EQ(rocketSprite->getSprite()->getCenterPosition(), vec2(300, 200));
    EXPECT_EQ(grenadeSprite->getSprite()->getCenterPosition(), vec2(200, 200));
    rocket->destroy();
    grenade->destroy();
}

TEST_F(Trajectories, ARocketWhoseEndGoesAwayEnds) {
    // Made with new so that the test can end its life in mid-flight.
    auto* target = new test::FakeMapObject(vec2(5, 5));
    GameSprite* g = gameSprite();
    GameSprite::Affector* rockets[] = {
        AdvancedRocketTrajectoryAffector::create(0, 1, 0, start.object(), vec2(0), target->object(), vec2(0)),
        MultiRocketTrajectoryAffector::create(0, 1, 10, start.object(), vec2(0), target->object(), vec2(0)),
    };
    for (GameSprite::Affector* rocket : rockets)
        EXPECT_TRUE(rocket->update(g, 0.25f));
    // Both rockets move the same sprite, so this is where the second one left it.
    const vec2 before = g->getSprite()->getCenterPosition();
    delete target;
    for (GameSprite::Affector* rocket : rockets) {
        // With the target gone, update reports the end and leaves the sprite where it was. The
        // rocket object itself still has to be destroyed by the test.
        EXPECT_FALSE(rocket->update(g, 0.25f));
        rocket->destroy();
    }
    EXPECT_EQ(g->getSprite()->getCenterPosition(), before);
}

TEST_F(Trajectories, NilEndsAndAMissingMapAreRefused) {
    GameLuaObject* s = start.object();
    struct Case {
        const char* name;
        std::function<GameSprite::Affector*()> make;
    } cases[] = {
        {"rocket, no start",
         [&] { return AdvancedRocketTrajectoryAffector::create(0, 1, 0, nullptr, vec2(0), s, vec2(0)); }},
        {"rocket, no target",
         [&] { return AdvancedRocketTrajectoryAffector::create(0, 1, 0, s, vec2(0), nullptr, vec2(0)); }},
        {"multi rocket, no start",
         [&] { return MultiRocketTrajectoryAffector::create(0, 1, 0, nullptr, vec2(0), s, vec2(0)); }},
        {"multi rocket, no target",
         [&] { return MultiRocketTrajectoryAffector::create(0, 1, 0, s, vec2(0), nullptr, vec2(0)); }},
        {"grenade, no start",
         [&] { return GrenadeTrajectoryAffector::create(0, 1, 0, nullptr, vec2(0), s, vec2(0)); }},
        {"grenade, no target",
         [&] { return GrenadeTrajectoryAffector::create(0, 1, 0, s, vec2(0), nullptr, vec2(0)); }},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row, so a message from an earlier row cannot satisfy the check.
        test::LogCapture logs;
        EXPECT_EQ(c.make(), nullptr) << c.name;
        EXPECT_TRUE(logs.contains("no ")) << c.name;
    }
    // Takes the map away while both ends stay valid, so the refusal below can only come from the
    // map.
    effects::setMapObjectCalls(nullptr);
    test::LogCapture logs;
    EXPECT_EQ(GrenadeTrajectoryAffector::create(0, 1, 0, s, vec2(0), s, vec2(0)), nullptr);
    EXPECT_TRUE(logs.contains("the map is not running"));
    // Puts the shared call table back. The checks above are EXPECT and not ASSERT, so this line is
    // reached even when one fails.
    effects::setMapObjectCalls(&test::kFakeMapCalls);
}

TEST_F(Trajectories, ClonesContinueWhereTheirSourceStands) {
    GameSprite* g = gameSprite();
    GameSprite::Affector* grenade =
        GrenadeTrajectoryAffector::create(0, 1, 40, start.object(), vec2(0), end.object(), vec2(0));
    grenade->update(g, 0.5f);
    GameSprite::Affector* copy = grenade->clone();
    // The copy has 0.5 s behind it, so another 0.5 s finishes it at the target. Had it started at
    // 0, it would still be in flight at (150, 240).
    EXPECT_FALSE(copy->update(g, 0.5f));
    EXPECT_EQ(g->getSprite()->getCenterPosition(), vec2(200, 200));
    copy->destroy();
    grenade->destroy();
}

// Needs no map or sprite, as the functions work on cells alone. P1 lies half the distance from the
// start, in the launch direction. For (0, 0) to (0, 10) at angle 0 that is (5, 0), and half time
// gives (P0 + 2 P1 + P2) / 4 = (2.5, 2.5).
TEST(RocketCurve, ControlPointsAndCurvePoints) {
    struct Case {
        vec2 from, to;
        float angle;
        vec2 p1, half;
    } cases[] = {
        {vec2(0, 0), vec2(10, 0), 90, vec2(0, 5), vec2(2.5f, 2.5f)},
        {vec2(0, 0), vec2(10, 0), 0, vec2(5, 0), vec2(5, 0)},
        {vec2(0, 0), vec2(0, 10), 0, vec2(5, 0), vec2(2.5f, 2.5f)}, // the launch angle is absolute
        {vec2(3, 3), vec2(3, 3), 30, vec2(3, 3), vec2(3, 3)},
    };
    for (const Case& c : cases) {
        vec2 points[3];
        effects::rocketControlPoints(c.from, c.to, c.angle, points);
        EXPECT_NEAR(points[1].x, c.p1.x, 1e-5f) << c.angle;
        EXPECT_NEAR(points[1].y, c.p1.y, 1e-5f) << c.angle;
        const vec2 half = effects::bezier3(points, 0.5f);
        EXPECT_NEAR(half.x, c.half.x, 1e-5f) << c.angle;
        EXPECT_NEAR(half.y, c.half.y, 1e-5f) << c.angle;
    }
}

} // namespace
