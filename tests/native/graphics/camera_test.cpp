/*
 * Compares the matrices and axes of Camera3D with ones built directly by glm, mostly by exact
 * equality. The fixture gives a 960 x 640 pixel viewport at content scale 2, so camera positions
 * in logical units appear doubled in the expected values. Perspective puts the position into the
 * view matrix, while orthographic keeps the view at identity and moves the projection instead.
 * Cameras made without a renderer are tested separately.
 */
#include "native/graphics/camera.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_projection.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace camera_test {

class Camera3DTest : public test::DXRenderFixture {
protected:
    // The base class sets up first, because the renderer used on the next lines comes from it.
    void SetUp() override {
        DXRenderFixture::SetUp();
        render->setViewport(960, 640);
        render->setContentScale(2.0f); // logical screen 480 x 320
    }
    // A reference to the renderer's own camera, so what a test sets stays in force for its later
    // calls.
    Camera3D& camera() { return *render->get3DCamera(); }
};

TEST(Camera3D, WithoutARendererProjectionsAreIdentity) {
    Camera3D camera;
    // Starts as all zeros, so the identity matrix seen below must have been written by the call.
    glm::mat4 m(0.0f);
    camera.getOrthoProjection(m);
    EXPECT_EQ(m, glm::mat4(1.0f));
    camera.getPerspectiveProjection(m);
    EXPECT_EQ(m, glm::mat4(1.0f));
    camera.getView(m);
    EXPECT_EQ(m, glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)));
    test::AssertCapture asserts;
    // The types end below 2, so this value trips the assertion, which the capture records, and the
    // camera keeps its former type.
    camera.setType(2);
    EXPECT_TRUE(asserts.has("type < numTypes"));
    EXPECT_EQ(camera.getType(), Camera3D::cpPerspective);
}

TEST_F(Camera3DTest, ANewCameraLooksAlongItsAxes) {
    camera().setPosition(glm::vec3(1, 2, 3));
    glm::mat4 view;
    camera().getView(view);
    EXPECT_EQ(view, glm::lookAt(glm::vec3(2, 4, 6), glm::vec3(2, 4, 7), glm::vec3(0, 1, 0)))
        << "eye in pixels";
    camera().setType(Camera3D::cpOrthographic);
    camera().getView(view);
    EXPECT_EQ(view, glm::mat4(1.0f));
}

// The centre is the position in whole pixels: x 10.3 gives 20, not 20.6, and y 20 gives 40. Half
// the viewport, 480 x 320, is divided by the zoom, a zoom of 0 counting as 1. Inverting y negates
// the centre's y but does not swap bottom and top.
TEST_F(Camera3DTest, OrthographicProjectionCoversTheScreenInPixels) {
    camera().setType(Camera3D::cpOrthographic);
    camera().setPosition(glm::vec3(10.3f, 20.0f, 100.0f));
    camera().setNear(-10000.0f);
    camera().setFar(10000.0f);
    const struct {
        float zoom;
        bool invertY;
        glm::mat4 expected;
    } cases[] = {
        {1.0f, false, glm::ortho(20.0f - 480, 20.0f + 480, 40.0f - 320, 40.0f + 320, -10000.0f, 10000.0f)},
        {2.0f, false, glm::ortho(20.0f - 240, 20.0f + 240, 40.0f - 160, 40.0f + 160, -10000.0f, 10000.0f)},
        {0.0f, false, glm::ortho(20.0f - 480, 20.0f + 480, 40.0f - 320, 40.0f + 320, -10000.0f, 10000.0f)},
        {1.0f, true, glm::ortho(20.0f - 480, 20.0f + 480, -40.0f - 320, -40.0f + 320, -10000.0f, 10000.0f)},
    };
    for (const auto& c : cases) {
        camera().setZoom(c.zoom);
        camera().setYInverted(c.invertY);
        glm::mat4 projection;
        camera().getProjection(projection);
        EXPECT_EQ(projection, c.expected) << "zoom " << c.zoom << " inverted " << c.invertY;
    }
}

// The angle is divided, not the size of the picture: zoom 2 turns 90 degrees into 45, which
// enlarges by about 2.4. Zoom 0 leaves the 90 degrees as they are.
TEST_F(Camera3DTest, PerspectiveProjectionDividesTheFieldOfViewByTheZoom) {
    const float aspect = 480.0f / 320.0f;
    const struct {
        float zoom;
        float fov;
    } cases[] = {{1.0f, 90.0f}, {2.0f, 45.0f}, {0.0f, 90.0f}};
    for (const auto& c : cases) {
        camera().setZoom(c.zoom);
        glm::mat4 projection;
        camera().getProjection(projection);
        EXPECT_EQ(projection, glm::perspective(glm::radians(c.fov), aspect, 0.1f, 10000.0f))
            << "zoom " << c.zoom;
    }
}

TEST_F(Camera3DTest, LookAtAndRotateTurnTheAxesOnly) {
    camera().setPosition(glm::vec3(0, 0, 100));
    camera().lookAt(glm::vec3(0, 0, 0));
    EXPECT_EQ(camera().getDirection(), glm::vec3(0, 0, -1));
    EXPECT_EQ(camera().getRight(), glm::cross(glm::vec3(0, 1, 0), glm::vec3(0, 0, -1)));
    EXPECT_EQ(camera().getPosition(), glm::vec3(0, 0, 100));

    glm::mat4 before, after;
    camera().getTransform(before);
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    camera().rotate(turn);
    camera().getTransform(after);
    // The turn is multiplied on the right, so it acts about the camera's own axes and not the
    // world's. Column 3 holds the translation, which must stay as it was.
    glm::mat4 expected = before * glm::mat4_cast(turn);
    expected[3] = before[3];
    EXPECT_EQ(after, expected);
    EXPECT_EQ(camera().getPosition(), glm::vec3(0, 0, 100));

    Camera3D straightUp;
    straightUp.lookAt(glm::vec3(0, 5, 0)); // on the up axis
    // Right is the cross product of up and direction, which vanishes when the two are parallel;
    // the result has to be zero and not NaN.
    EXPECT_EQ(straightUp.getRight(), glm::vec3(0.0f)) << "a degenerate right axis";
}

TEST_F(Camera3DTest, ProjectGivesWindowPositionsFromTheTop) {
    camera().setPosition(glm::vec3(0, 0, -100));
    const glm::vec3 point(10, 20, 0);
    glm::mat4 view, projection;
    camera().getView(view);
    camera().getPerspectiveProjection(projection);
    glm::vec3 expected = glm::project(point, view, projection, glm::vec4(0, 0, 480, 320));
    // glm::project measures y from the bottom edge. The eye is at z -200 in pixels, so the point
    // lies at y 176 from the bottom and 144 from the top.
    expected.y = 320 - expected.y;
    glm::vec3 out;
    EXPECT_EQ(&camera().project(out, point), &out);
    EXPECT_EQ(out, expected);
}

} // namespace camera_test
