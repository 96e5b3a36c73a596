/*
 * Checks how the profiler's texts reach the screen as two sprites, a table with the stats below
 * it, while the application's run state is on. The fixture replaces the text rasteriser with a
 * stub, and its frame helper runs one profiler frame from begin to end, after which the tests look
 * for the sprites in the global list. Run state, rasteriser and profiler are shared by the whole
 * process, so TearDown puts them back.
 */
#include "native/core/app_state.h"
#include "native/graphics/2d/sprite.h"
#include "native/tools/profiler.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/text_rasteriser_stub.h"

#include <climits>

namespace profiler_display_test {

std::vector<Sprite*> topSprites() {
    std::vector<Sprite*> found;
    // The profiler's sprites are recognised by the highest possible layer, so a test must not put
    // other sprites there.
    for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
        if (s->getLayer() == INT_MAX) found.push_back(s);
    return found;
}

class ProfilerDisplay : public test::DXRenderFixture {
protected:
    void SetUp() override {
        test::DXRenderFixture::SetUp();
        Texture::_setTextRasteriser(&test::stubRenderText);
        profiler::_reset();
        profiler::setPosition(5, 7);
    }
    void TearDown() override {
        profiler::shutdown();
        profiler::_reset();
        app::setRunState(0, false);
        Texture::_setTextRasteriser(nullptr);
        test::DXRenderFixture::TearDown();
    }
    void frame() {
        profiler::beginFrame();
        // Prints one stat so that the second text has something to show.
        profiler::printStat("units", 3);
        profiler::_endFrame(600.0);
    }
};

// The cases run on the same profiler, so the last one shows that the two sprites made before are
// taken away once the application stops.
TEST_F(ProfilerDisplay, TextSpritesShowWhileTheApplicationRuns) {
    struct Case {
        bool running;
        size_t sprites;
    } cases[] = {{false, 0}, {true, 2}, {false, 0}};
    for (const Case& c : cases) {
        app::setRunState(c.running ? 1 : 0, c.running);
        frame();
        const std::vector<Sprite*> sprites = topSprites();
        ASSERT_EQ(sprites.size(), c.sprites) << c.running;
        for (Sprite* s : sprites) {
            EXPECT_TRUE(s->hasFlag(sfScreenSpace));
            EXPECT_EQ(s->getColorARGB(), 0xFFFFFFFFu);
            EXPECT_TRUE(s->isOwned()) << "scripts cannot destroy it";
        }
        if (sprites.size() == 2) {
            // The list order of two sprites on the same layer is not relied on: the higher one is
            // taken as the table.
            const Sprite* table =
                sprites[0]->getPosition().y < sprites[1]->getPosition().y ? sprites[0] : sprites[1];
            const Sprite* stats = table == sprites[0] ? sprites[1] : sprites[0];
            EXPECT_EQ(table->getPosition(), glm::vec2(5, 7));
            EXPECT_EQ(stats->getPosition(), glm::vec2(5, 7 + table->getSize().y)) << "below the table";
        }
    }
    // Shows the sprites once more, so that shutdown has to remove them while the run state is
    // still on.
    app::setRunState(1, true);
    frame();
    profiler::shutdown();
    EXPECT_TRUE(topSprites().empty());
}

TEST_F(ProfilerDisplay, RendererShutdownTakesTheSpritesAway) {
    app::setRunState(1, true);
    frame();
    EXPECT_EQ(topSprites().size(), 2u);
    // The sprites go with the renderer, so the next frame must not touch them, yet it still has to
    // build the table text.
    Render::shutdown();
    frame(); // no display any more: texts only
    EXPECT_STRNE(profiler::_getShownTable(), "");
}

TEST_F(ProfilerDisplay, WithoutFontsTheDisplaysRetryOnlyNowAndThen) {
    app::setRunState(1, true);
    // Takes away the stub that SetUp installed, which makes rendering a text fail.
    Texture::_setTextRasteriser(nullptr); // no font is loaded
    test::LogCapture log;
    for (int i = 0; i < 11; ++i)
        frame();
    EXPECT_TRUE(topSprites().empty());
    EXPECT_EQ(log.countOf("could not render text 'FPS"), 1u) << "one try, then ten refreshes skipped";
    // The twelfth frame: the first one tried, the next ten were skipped, and now the display tries
    // again and logs a second failure.
    frame();
    EXPECT_EQ(log.countOf("could not render text 'FPS"), 2u);
}

} // namespace profiler_display_test
