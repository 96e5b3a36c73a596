#include "tests/support/data_files.h"
#include "platform/loading_screen.h"

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/details/module.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/lua/luakivprivate.h"
#include "platform/controls/kiv_text_field.h"
#include "platform/loading_window.h"
#include "tests/platform/platform_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/sprite_walk.h"
#include "tests/support/text_rasteriser_stub.h"

#include <climits>
#include <map>
#include <string>

namespace loading_screen_test {

// The main window with the OpenGL renderer over the repository's resources and the stand-in
// font rasteriser.
class LoadingScreen : public platform_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        test::startDataFiles(data.c_str());
        event::init();
        ASSERT_TRUE(Render::init(raOpenGL));
        Render::getInstance()->setViewport(960, 640);
        Texture::_setTextRasteriser(&test::stubRenderText);
        kiv_win32::_resetLoadingWindow();
    }
    void TearDown() override {
        kiv_text_field::shutdown();
        kiv_win32::clearLoadingScreen();
        kiv_win32::_resetLoadingWindow();
        Texture::_setTextRasteriser(nullptr);
        Render::shutdown();
        event::shutdown();
        file::shutdown();
        WindowTest::TearDown();
    }
    // Sprites on the top layers by layer offset below INT_MAX.
    static std::multimap<int, Sprite*> topSprites() {
        std::multimap<int, Sprite*> found;
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            if (s->getLayer() > INT_MAX - 10) found.emplace(INT_MAX - s->getLayer(), s);
        return found;
    }

    const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
};

TEST_F(LoadingScreen, SplashAndLabelWhileLoading) {
    kiv_win32::updateLoadingScreen();
    EXPECT_TRUE(topSprites().empty()) << "nothing before the loading window";
    kiv_win32::showLoadingWindow();
    kiv_win32::updateLoadingScreen();
    auto sprites = topSprites();
    ASSERT_EQ(sprites.count(6), 1u) << "the splash";
    const Sprite* splash = sprites.find(6)->second;
    EXPECT_EQ(splash->getCenterPosition(), glm::vec2(480, 320));
    EXPECT_EQ(splash->getSize(), glm::vec2(256, 128));
    ASSERT_EQ(sprites.count(4), 1u) << "the label";
    const Sprite* label = sprites.find(4)->second;
    EXPECT_TRUE(label->hasFlag(sfScreenSpace));
    EXPECT_EQ(label->getPosition().x, 830.0f);
    kiv_win32::updateLoadingScreen();
    EXPECT_EQ(topSprites().find(4)->second, label) << "an unchanged text keeps its sprite";
    kiv_win32::setLoadingProgress(5000);
    kiv_win32::updateLoadingScreen();
    EXPECT_EQ(topSprites().count(4), 1u);
    kiv_win32::closeLoadingWindow();
    kiv_win32::updateLoadingScreen();
    EXPECT_TRUE(topSprites().empty());
}

TEST_F(LoadingScreen, WaitBoxAndTextField) {
    kiv_win32::showWaitBox(true);
    kiv_win32::updateLoadingScreen();
    auto sprites = topSprites();
    EXPECT_EQ(sprites.count(2), 1u) << "the box";
    EXPECT_EQ(sprites.count(1), 1u) << "its text";
    kiv_win32::showWaitBox(false);
    ASSERT_TRUE(kiv_text_field::open(100, 200, 300, 40, "Bender", 20, 0, "hello", "hint", 0xFF000000, nullptr,
                                     0, false, false, false));
    kiv_win32::updateLoadingScreen();
    sprites = topSprites();
    EXPECT_EQ(sprites.count(2), 0u);
    ASSERT_EQ(sprites.count(5), 1u) << "the field's box";
    EXPECT_EQ(sprites.find(5)->second->getPosition(), glm::vec2(100, 200));
    EXPECT_EQ(sprites.find(5)->second->getSize(), glm::vec2(300, 40));
    int start = 0, end = 0;
    kiv_text_field::getSelection(&start, &end);
    const bool selected = end > start;
    EXPECT_EQ(sprites.count(4), selected ? 2u : 1u) << "the text and its selection";
    EXPECT_EQ(sprites.count(3), selected ? 0u : 1u) << "the caret without a selection";
    kiv_text_field::close();
    kiv_win32::updateLoadingScreen();
    EXPECT_TRUE(topSprites().empty());
    ASSERT_TRUE(kiv_text_field::open(100, 200, 300, 40, "Bender", 20, 0, "", "hint", 0xFF000000, nullptr, 0,
                                     true, false, false));
    kiv_win32::updateLoadingScreen();
    sprites = topSprites();
    EXPECT_EQ(sprites.count(4), 1u) << "the hint";
    EXPECT_EQ(sprites.count(3), 1u) << "the caret of an empty field";
}

// The font each text was rendered in, by text; the stand-in draws the pixels.
std::map<std::string, std::string> gFontOfText;
bool recordFont(const kiv_freetype::TextRenderParams& params, uint32_t* buffer, uint32_t capacity,
                kiv_freetype::TextRenderResult* result) {
    gFontOfText[static_cast<const char*>(params.text)] = params.fontName;
    return test::stubRenderText(params, buffer, capacity, result);
}

// A fresh font module for the scope, its font renders recorded.
class ScopedFonts {
public:
    ScopedFonts() : mPrevious(kiv_freetype::_swapModule(&mFonts)) {
        EXPECT_TRUE(kiv_freetype::init());
        Texture::_setTextRasteriser(&recordFont);
    }
    ~ScopedFonts() {
        Texture::_setTextRasteriser(nullptr);
        kiv_freetype::shutdown();
        kiv_freetype::_swapModule(mPrevious);
    }
    ScopedFonts(const ScopedFonts&) = delete;
    ScopedFonts& operator=(const ScopedFonts&) = delete;

private:
    kiv_freetype::Module mFonts;
    kiv_freetype::Module* mPrevious;
};

TEST_F(LoadingScreen, TheFieldDrawsInTheFontItWasOpenedWith) {
    const ScopedFonts fonts;
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    ASSERT_TRUE(kiv_freetype::loadFont("Bender", (dejavu + "DejaVuSans.ttf").c_str(), -1));
    ASSERT_TRUE(kiv_freetype::loadFont("Serif", (dejavu + "DejaVuSerif.ttf").c_str(), -1));
    const struct {
        const char* asked;
        const char* text;
        const char* drawn;
    } cases[] = {
        {"Serif", "typed", "Serif"},   {"Serif", "", "Serif"},      // the hint
        {"Bender", "typed", "Bender"}, {"Mono", "typed", "Bender"}, // not loaded: the screen's own
        {"", "typed", "Bender"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.asked) + " '" + c.text + "'");
        gFontOfText.clear();
        ASSERT_TRUE(kiv_text_field::open(100, 200, 300, 40, c.asked, 20, 0, c.text, "hint", 0xFF000000,
                                         nullptr, 0, false, false, false));
        kiv_win32::updateLoadingScreen();
        EXPECT_EQ(gFontOfText, (std::map<std::string, std::string>{{c.text[0] ? c.text : "hint", c.drawn}}));
        kiv_text_field::close();
        kiv_win32::updateLoadingScreen();
    }
    // A font loaded while the field is open draws the field's text again in it.
    gFontOfText.clear();
    ASSERT_TRUE(kiv_text_field::open(100, 200, 300, 40, "Mono", 20, 0, "typed", "hint", 0xFF000000, nullptr,
                                     0, false, false, false));
    kiv_win32::updateLoadingScreen();
    ASSERT_TRUE(kiv_freetype::loadFont("Mono", (dejavu + "DejaVuSansMono.ttf").c_str(), -1));
    kiv_win32::updateLoadingScreen();
    EXPECT_EQ(gFontOfText["typed"], "Mono");
    kiv_text_field::close();
    kiv_win32::updateLoadingScreen();
}

TEST_F(LoadingScreen, AScriptWalkingTheSpritesDestroysOnlyItsOwn) {
    kiv_win32::showLoadingWindow();
    kiv_win32::showWaitBox(true);
    kiv_win32::updateLoadingScreen();
    const auto shown = topSprites();
    ASSERT_EQ(shown.size(), 4u) << "splash, label, box and its text";
    Texture* texture = Texture::create(Texture::tfRGBA8888, 4, 4, 0xFFFFFFFFu, "probe");
    ASSERT_NE(Material::create(texture, "probe", nullptr), nullptr);
    luaKiv::create(nullptr);
    ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), "mine = Sprite:create(Material:get('probe'), 0)"), 0);
    const int reachable = test::countScriptReachableSprites();
    const int before = Sprite::getNumObtained();
    EXPECT_EQ(test::destroyEverySpriteFromScript(), reachable);
    EXPECT_EQ(Sprite::getNumObtained(), before - 1) << "only the script's own sprite goes";
    EXPECT_EQ(topSprites(), shown);
    // The screen goes on with its sprites and takes them away: nothing freed is touched.
    kiv_win32::setLoadingProgress(5000);
    kiv_win32::showWaitBox(false);
    kiv_win32::updateLoadingScreen();
    kiv_win32::closeLoadingWindow();
    kiv_win32::updateLoadingScreen();
    EXPECT_TRUE(topSprites().empty());
    luaKiv::destroy();
}

TEST_F(LoadingScreen, ShutdownTakesTheSpritesAway) {
    kiv_win32::showLoadingWindow();
    kiv_win32::updateLoadingScreen();
    EXPECT_FALSE(topSprites().empty());
    event::send(EVENT_APP_SHUTDOWN, nullptr);
    EXPECT_TRUE(topSprites().empty());
}

TEST_F(LoadingScreen, WithoutFontsTextsAreTriedAgainOnlyNowAndThen) {
    Texture::_setTextRasteriser(nullptr); // no font is loaded
    kiv_win32::showLoadingWindow();
    test::LogCapture log;
    for (int frame = 0; frame < 61; ++frame)
        kiv_win32::updateLoadingScreen();
    EXPECT_EQ(log.countOf("could not render text 'Loading'"), 1u);
    EXPECT_EQ(topSprites().count(6), 1u) << "the splash needs no font";
    kiv_win32::updateLoadingScreen();
    EXPECT_EQ(log.countOf("could not render text 'Loading'"), 2u);
}

} // namespace loading_screen_test
