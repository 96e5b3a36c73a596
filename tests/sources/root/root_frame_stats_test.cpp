// The root's profiler line of the drawn sprites, at the end of each rendered frame.
#include "native/tools/profiler.h"
#include "sources/root/root_events.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace root_frame_stats_test {
namespace {

class RootFrameStatsTest : public test::DXRenderFixture {
protected:
    void SetUp() override {
        DXRenderFixture::SetUp();
        profiler::_reset();
        root::subscribeEvents();
        material = scene.fill("a", test::rgba(255, 0, 0));
    }
    void TearDown() override {
        root::unsubscribeEvents();
        scene.clear();
        profiler::_reset();
        DXRenderFixture::TearDown();
    }
    // The statistics lines of one rendered frame.
    std::string frame() {
        profiler::beginFrame();
        render->beginFrame();
        render->renderSprites();
        render->endFrame();
        profiler::_endFrame(1.0);
        return profiler::_getShownStats();
    }

    test::SpriteScene scene;
    Material* material = nullptr;
};

TEST_F(RootFrameStatsTest, DrawnSpritesWhileTheirCounterIsSelected) {
    scene.add(material, 0, {4.0f, 4.0f});
    scene.add(material, 1, {20.0f, 20.0f});
    scene.add(material, 2, {30.0f, 8.0f})->setVisible(false);
    EXPECT_EQ(frame(), ""); // the first frame registers the counter; another one is selected
    const int16_t id = profiler::getStatId(root::kSpritesStat);
    ASSERT_GE(id, 0);

    profiler::setStatName(root::kSpritesStat);
    EXPECT_EQ(frame(), "numSprites = 2\n");
    scene.add(material, 0, {40.0f, 40.0f});
    EXPECT_EQ(frame(), "numSprites = 3\n");
    EXPECT_EQ(profiler::getStatId(root::kSpritesStat), id); // registered once

    profiler::setStatName("frame");
    EXPECT_EQ(frame(), "");
}

} // namespace
} // namespace root_frame_stats_test
