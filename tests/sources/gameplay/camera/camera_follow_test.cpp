/*
 * Checks that the camera drifts towards the point halfway between army and headquarters while
 * following is on, and stands still once it is off. The army position comes from a callback that
 * reads a global the test rewrites, the headquarters from a star base built from a profile. Each
 * case measures a single update, then runs on until the camera has settled, and the next case
 * starts from there.
 */
#include "sources/gameplay/map/map.h"
#include "tests/sources/gameplay/camera/camera_fixture.h"
#include "tests/support/star_base_support.h"

namespace camera_follow_test {

using gameAPI::Building;
namespace pd = game_logic::profile_data;

math::Vec2 gArmy;
bool armyCentre(math::Vec2* cell) {
    *cell = gArmy;
    return true;
}

class CameraFollowTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::startEngine();
        ASSERT_TRUE(Render::init(raDirectX9));
        Render::getInstance()->setViewport(960, 640);
        cameraorl::init();
        cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
        cameraorl::setArmyCentreSource(&armyCentre);
    }
    void TearDown() override {
        cameraorl::setArmyCentreSource(nullptr);
        cameraorl::shutdown();
        gameAPI::profile::setStarBase(nullptr);
        test::stopEngine();
        StarBaseFixture::TearDown();
    }
};

TEST_F(CameraFollowTest, TheCameraCoversFourPercentTowardsTheMiddleOfArmyAndHeadquarters) {
    gameAPI::profile::setStarBase(
        make(test::ProfileBuilder(pd::MODE_ATTACK).building(1, Building::btHeadquarters, 3).build()));
    Building* hq = gameAPI::getStarBase()->getCurrentHQ();
    ASSERT_NE(hq, nullptr);
    const struct { math::Vec2 army; } cases[] = {{{40, 40}}, {{20, 60}}, {{70, 10}}};
    cameraorl::enableFollowingArmy(true);
    for (const auto& c : cases) {
        gArmy = c.army;
        const math::Vec2 mid =
            (map::cellToPos(c.army) + map::cellToPos(hq->getPosition() + math::Vec2(1.5f, 1.5f))) * 0.5f;
        const math::Vec2 goal = mid * 0.5f; // at scale 0.5
        const math::Vec2 cam = cameraorl::getPos();
        cameraorl::update(0.1f);
        // The step aims at the unclamped goal and the result is clamped afterwards. The bounds lie
        // half a screen inside the map at scale 0.5: 480 and 6144 x 0.5 - 480 = 2592 in x, 320 and
        // 3601 x 0.5 - 320 = 1480.5 in y.
        const math::Vec2 expected = cam + (goal - cam) * 0.04f;
        EXPECT_NEAR(cameraorl::getPos().x, std::clamp(expected.x, 480.0f, 2592.0f), 0.01f) << c.army.x;
        EXPECT_NEAR(cameraorl::getPos().y, std::clamp(expected.y, 320.0f, 1480.5f), 0.01f) << c.army.x;
        for (int i = 0; i < 400; ++i)
            cameraorl::update(0.1f);
        EXPECT_NEAR(cameraorl::getPos().x, std::clamp(goal.x, 480.0f, 2592.0f), 0.5f) << c.army.x;
        EXPECT_NEAR(cameraorl::getPos().y, std::clamp(goal.y, 320.0f, 1480.5f), 0.5f) << c.army.x;
    }
    cameraorl::enableFollowingArmy(false);
    const math::Vec2 rest = cameraorl::getPos();
    // Moving the army gives the camera somewhere to go, so a follow that was still on would show.
    gArmy = math::Vec2(10, 10);
    cameraorl::update(0.1f);
    EXPECT_EQ(cameraorl::getPos(), rest) << "following off";
}

} // namespace camera_follow_test
