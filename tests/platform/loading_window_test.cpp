#include "platform/loading_window.h"

#include "native/core/platform.h"
#include "platform/controls/kiv_text_field.h"
#include "platform/kiv_win32.h"
#include "tests/platform/platform_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace loading_window_test {

namespace {

class LoadingWindowTest : public platform_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kiv_win32::_resetLoadingWindow();
    }
    void TearDown() override {
        kiv_win32::_resetLoadingWindow();
        kiv_text_field::shutdown();
        WindowTest::TearDown();
    }
    static std::string label() { return kiv_win32::getLoadingLabelText(); }
};

TEST_F(LoadingWindowTest, TheLabelSitsAtTheBottomRight) {
    kiv_win32::showLoadingWindow();
    const kiv_win32::ChildBox box = kiv_win32::getLoadingLabel();
    EXPECT_TRUE(box.exists);
    EXPECT_EQ((std::vector<int>{box.x, box.y, box.width, box.height}), (std::vector<int>{830, 590, 100, 30}));
    EXPECT_EQ(label(), "Loading");
}

TEST_F(LoadingWindowTest, DotsAdvanceEveryThreeTenthsOfASecondUntilProgressArrives) {
    kiv_win32::showLoadingWindow();
    struct Step {
        float dt;
        const char* text;
    };
    const Step steps[] = {
        {0.016f, "Loading."}, // the first frame advances at once
        {0.1f, "Loading."},    {0.1f, "Loading."},  {0.15f, "Loading.."},
        {0.31f, "Loading..."}, {0.31f, "Loading"},  {0.29f, "Loading"},
        {0.02f, "Loading."},   {5.0f, "Loading.."}, // one step per frame
    };
    for (const Step& step : steps) {
        kiv_win32::updateLoadingAnimation(step.dt);
        EXPECT_EQ(label(), step.text);
    }
    kiv_win32::setLoadingProgress(4567);
    EXPECT_EQ(label(), "Loading 45%");
    kiv_win32::updateLoadingAnimation(1.0f);
    EXPECT_EQ(label(), "Loading 45%") << "the dots stop";
    const std::pair<int, const char*> progress[] = {
        {0, "Loading 0%"}, {99, "Loading 0%"}, {10000, "Loading 100%"}};
    for (const auto& [value, text] : progress) {
        kiv_win32::setLoadingProgress(value);
        EXPECT_EQ(label(), text);
    }
}

TEST_F(LoadingWindowTest, ClosingRemovesTheLabelForGood) {
    kiv_win32::installHooks();
    kiv_win32::showLoadingWindow();
    EXPECT_TRUE(platform::closeLoadingWindow());
    EXPECT_FALSE(kiv_win32::getLoadingLabel().exists);
    EXPECT_TRUE(platform::setLoadingProgress(5000));
    kiv_win32::updateLoadingAnimation(1.0f);
    EXPECT_EQ(label(), "");
    platform::reset();
}

TEST_F(LoadingWindowTest, WithoutTheLabelNothingAnimates) {
    kiv_win32::updateLoadingAnimation(1.0f);
    kiv_win32::refreshLoadingLabel();
    EXPECT_EQ(label(), "");
    // The first step after showing comes at once, because no time was counted without a label.
    kiv_win32::showLoadingWindow();
    kiv_win32::updateLoadingAnimation(0.01f);
    EXPECT_EQ(label(), "Loading.");
}

struct Listener : platform::TextFieldListener {
    void onTextFieldClosed(const char* text, bool enter) override {
        closed = text;
        byEnter = enter;
    }
    std::string closed = "-";
    bool byEnter = true;
};

TEST_F(LoadingWindowTest, TheWaitBoxIsCentredAndClosesTheTextFieldFirst) {
    Listener listener;
    kiv_text_field::open(0, 0, 10, 10, "Arial", 12, 0, "draft", nullptr, 0, &listener, 0, false, false,
                         false);
    kiv_win32::installHooks();
    EXPECT_TRUE(platform::showActivityIndicator(true));
    platform::reset();
    EXPECT_EQ(listener.closed, "draft");
    EXPECT_FALSE(listener.byEnter) << "editing ended without Enter";
    EXPECT_TRUE(kiv_win32::isWaitBoxShown());
    const kiv_win32::ChildBox box = kiv_win32::getWaitBox();
    EXPECT_EQ((std::vector<int>{box.x, box.y, box.width, box.height}), (std::vector<int>{380, 295, 200, 50}));
    EXPECT_STREQ(kiv_win32::getWaitBoxText(), "Please wait...");
    // Showing again changes nothing; hiding removes it.
    kiv_text_field::open(0, 0, 10, 10, "Arial", 12, 0, "second", nullptr, 0, &listener, 0, false, false,
                         false);
    kiv_win32::showWaitBox(true);
    EXPECT_TRUE(kiv_text_field::isOpen());
    kiv_win32::showWaitBox(false);
    EXPECT_FALSE(kiv_win32::isWaitBoxShown());
    EXPECT_STREQ(kiv_win32::getWaitBoxText(), "");
    kiv_text_field::close(); // before the listener goes
}

} // namespace

} // namespace loading_window_test
