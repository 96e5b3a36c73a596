// The camera over the recording renderer with a 960 x 640 screen, placed at (1536, 900) in the
// scaled world (scale 0.5), and builders of synthetic input records.
#pragma once

#include "native/graphics/textureloader.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace test {

// Puts the same points into touches and changedTouches, as if each finger had changed, and takes
// both counts from `now`. `before` is stored by index without a count, so give it in the order of
// `now`; left out, the previous points keep the event's defaults.
inline app::InputEvent touchEvent(int type, std::initializer_list<math::Vec2> now,
                                  std::initializer_list<math::Vec2> before = {}) {
    app::InputEvent e;
    e.type = type;
    int i = 0;
    for (math::Vec2 p : now) {
        e.touches[i] = p;
        e.changedTouches[i] = p;
        ++i;
    }
    e.numTouches = i;
    e.numChangedTouches = i;
    i = 0;
    for (math::Vec2 p : before) {
        e.prevTouches[i] = p;
        e.prevChangedTouches[i] = p;
        ++i;
    }
    return e;
}

inline app::InputEvent wheelEvent(float delta) {
    app::InputEvent e;
    e.type = app::ieWheel;
    // Both axes carry the delta, so a test does not depend on which one is read.
    e.scrollDelta = math::Vec2(delta, delta);
    return e;
}

inline app::InputEvent keyEvent(int type, int key) {
    app::InputEvent e;
    e.type = type;
    e.key = key;
    return e;
}

class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        startEngine();
        ASSERT_TRUE(Render::init(raDirectX9));
        render = Render::getInstance();
        TextureLoader::setUse05xTextures(false);
        // The viewport comes before cameraorl::init, which derives the scale limits from it, and
        // the capture comes before init so that asserts raised there are recorded.
        render->setViewport(960, 640);
        mAsserts = std::make_unique<AssertCapture>();
        cameraorl::init();
        cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
    }
    void TearDown() override {
        cameraorl::shutdown();
        cameraorl::setArmyCentreSource(nullptr);
        TextureLoader::setUse05xTextures(false);
        mAsserts.reset();
        stopEngine();
    }
    // Empties the capture as it reads, so a call returns just the asserts raised since the last
    // one.
    std::vector<std::string> asserts() {
        std::vector<std::string> raised = mAsserts->expressions();
        mAsserts->clear();
        return raised;
    }

    Render* render = nullptr;
    std::unique_ptr<AssertCapture> mAsserts;
};

} // namespace test
