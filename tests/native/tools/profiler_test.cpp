#include "native/tools/profiler.h"

#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace profiler_test {

namespace {

class ProfilerTest : public testing::Test {
protected:
    void SetUp() override { profiler::_reset(); }
    void TearDown() override { profiler::_reset(); }

    // Runs frames of the given length until the table refreshes; the number of frames it took.
    static int framesUntilRefresh(double frameMs, int limit = 1000) {
        for (int frame = 1; frame <= limit; ++frame) {
            profiler::beginFrame();
            profiler::_endFrame(frameMs);
            if (*profiler::_getShownTable()) return frame;
        }
        return -1;
    }
};

TEST_F(ProfilerTest, TableRefreshesOnThe32ndFrameOf16MsWithTheMeanFrameRate) {
    EXPECT_EQ(framesUntilRefresh(16.0), 32);
    EXPECT_STREQ(profiler::_getShownTable(), "FPS 62.5\n");
}

TEST_F(ProfilerTest, FramesOfAtMostATenthOfAMillisecondAddNoRateSample) {
    for (int i = 0; i < 4; ++i)
        profiler::_endFrame(16.0); // four samples of 62.5, four empty ones
    for (int i = 0; i < 100; ++i)
        profiler::_endFrame(0.05);
    ASSERT_EQ(framesUntilRefresh(500.0), 1); // one more sample of 2.0 replaces an empty one
    EXPECT_STREQ(profiler::_getShownTable(), "FPS 31.5\n");
}

struct Scene {
    profiler::Node root{"frame"};
    profiler::Node child{"child"};
    profiler::Node other{"other"};

    // One frame: the root entered once, child three times inside it, other outside it.
    void run() {
        profiler::beginFrame();
        { profiler::ScopedNode outside(&other); }
        {
            profiler::ScopedNode inRoot(&root);
            for (int i = 0; i < 3; ++i)
                profiler::ScopedNode inChild(&child);
        }
    }
};

TEST_F(ProfilerTest, ScopesAreTimedOnlyInsideTheSelectedNode) {
    Scene scene;
    ASSERT_TRUE(profiler::select("frame"));
    scene.run();
    EXPECT_EQ(scene.root.count, 1);
    EXPECT_EQ(scene.child.count, 3);
    EXPECT_EQ(scene.child.parent, &scene.root);
    EXPECT_EQ(scene.other.count, 0);
    EXPECT_GE(scene.root.total, scene.child.total);
}

TEST_F(ProfilerTest, RowsGiveCallsTimePerCallAndShareOfTheParent) {
    Scene scene;
    profiler::select("frame");
    scene.run();
    scene.root.total = 12.0;
    scene.child.total = 6.0; // 1 + 2 + 3 ms over three calls
    profiler::_endFrame(600.0);

    ASSERT_EQ(profiler::_getNumRows(), 2);
    const profiler::Row* root = profiler::_getRow(0);
    const profiler::Row* child = profiler::_getRow(1);
    EXPECT_STREQ(root->name, "frame");
    EXPECT_EQ(root->calls, 1);
    EXPECT_FLOAT_EQ(root->msec, 12.0f);
    EXPECT_FLOAT_EQ(root->percent, 2.0f); // against the frame time
    EXPECT_STREQ(child->name, "child");
    EXPECT_EQ(child->calls, 3);
    EXPECT_FLOAT_EQ(child->msec, 2.0f);
    EXPECT_FLOAT_EQ(child->percent, 50.0f);
    EXPECT_EQ(profiler::_getRow(2), nullptr);

    EXPECT_STREQ(profiler::_getShownTable(), "FPS  0.2\n"
                                             "                  name          calls     msec        %\n"
                                             ">>               frame (root)       1     12.000        2\n"
                                             "                 child              3     2.000       50\n");
}

TEST_F(ProfilerTest, CursorWrapsAndDrillsDownFromRowsBelowTheRoot) {
    Scene scene;
    profiler::select("frame");
    scene.run();
    profiler::_endFrame(600.0);
    ASSERT_EQ(profiler::_getNumRows(), 2);
    ASSERT_EQ(profiler::_getCursor(), 0);

    profiler::selectCursorNode(); // row 0 is the root itself
    EXPECT_EQ(profiler::_getRootNode(), &scene.root);
    profiler::cursorUp();
    EXPECT_EQ(profiler::_getCursor(), 1);
    profiler::cursorDown();
    EXPECT_EQ(profiler::_getCursor(), 0);
    profiler::cursorDown();
    EXPECT_EQ(profiler::_getCursor(), 1);

    profiler::selectCursorNode();
    EXPECT_EQ(profiler::_getRootNode(), &scene.child);
    EXPECT_EQ(profiler::_getCursor(), 0);
    profiler::selectParent();
    EXPECT_EQ(profiler::_getRootNode(), &scene.root);
}

TEST_F(ProfilerTest, CursorStaysWithoutRows) {
    profiler::cursorDown();
    profiler::cursorUp();
    EXPECT_EQ(profiler::_getCursor(), -1);
}

TEST_F(ProfilerTest, NodeSelectedBeforeItExistsIsPickedUpByTheNextFrame) {
    EXPECT_FALSE(profiler::select("later"));
    EXPECT_EQ(profiler::_getRootNode(), nullptr);
    profiler::Node later("later");
    profiler::beginFrame();
    EXPECT_EQ(profiler::_getRootNode(), &later);
}

TEST_F(ProfilerTest, DuplicateNodeNameRaisesItsAssertion) {
    profiler::Node first("twice");
    test::AssertCapture asserts;
    profiler::Node second("twice");
    EXPECT_TRUE(asserts.has("node with this name already exists!"));
    EXPECT_EQ(profiler::getNode("twice"), &first);
}

TEST_F(ProfilerTest, StatisticLinesByValueType) {
    const math::Vec2 vector(1.5f, -2.25f);
    struct Case {
        std::function<void()> print;
        const char* line;
    };
    const Case cases[] = {
        {[] { profiler::printStat("i8", int8_t(-5)); }, "i8 -5\n"},
        {[] { profiler::printStat("u8", uint8_t(200)); }, "u8 200\n"},
        {[] { profiler::printStat("i16", int16_t(-300)); }, "i16 -300\n"},
        {[] { profiler::printStat("u16", uint16_t(60000)); }, "u16 60000\n"},
        {[] { profiler::printStat("i32", int32_t(-70000)); }, "i32 -70000\n"},
        {[] { profiler::printStat("u32", uint32_t(4000000000u)); }, "u32 -294967296\n"},
        {[] { profiler::printStat("float", 1.23456f); }, "float 1.235\n"},
        {[] { profiler::printStat("text", "abc"); }, "text abc\n"},
        {[] { profiler::printStat("on", true); }, "on true\n"},
        {[] { profiler::printStat("off", false); }, "off false\n"},
        {[] { profiler::printStat("100%", 1); }, "100% 1\n"},
        {[&] { profiler::printStat("pos", vector); }, "            pos  1.50 -2.25\n"},
    };
    for (const Case& c : cases) {
        profiler::beginFrame();
        c.print();
        profiler::_endFrame(1.0);
        EXPECT_STREQ(profiler::_getShownStats(), c.line);
    }
}

TEST_F(ProfilerTest, StatisticsOutsideAFrameAreDroppedExceptVectors) {
    profiler::printStat("count", 3);
    profiler::printStat("pos", math::Vec2(1.0f, 2.0f));
    profiler::beginFrame();
    profiler::printStat("inside", 4);
    profiler::_endFrame(1.0);
    EXPECT_STREQ(profiler::_getShownStats(), "            pos  1.00 2.00\ninside 4\n");

    profiler::beginFrame();
    profiler::_endFrame(1.0); // texts restart every frame
    EXPECT_STREQ(profiler::_getShownStats(), "");
}

TEST_F(ProfilerTest, HiddenStatisticsShowNeitherLinesNorRows) {
    Scene scene;
    profiler::select("frame");
    profiler::setShowStats(false);
    scene.run();
    profiler::printStat("count", 3);
    profiler::_endFrame(600.0);
    EXPECT_STREQ(profiler::_getShownStats(), "");
    EXPECT_STREQ(profiler::_getShownTable(), "FPS  0.2\n");
}

TEST_F(ProfilerTest, OverflowingStatisticsTextRaisesItsAssertionAndKeepsWhatFitted) {
    test::AssertCapture asserts;
    profiler::beginFrame();
    for (int i = 0; i < 200; ++i)
        profiler::printStat("a_statistic_with_a_long_name", i);
    profiler::_endFrame(1.0);
    EXPECT_TRUE(asserts.has("res >= 0 && bufLen+res < ARR_SZ(gProfilerStr)-2"));
    std::string shown = profiler::_getShownStats();
    EXPECT_LT(shown.size(), size_t(profiler::kTextSize - 2));
    EXPECT_EQ(shown.back(), '\n'); // whole lines only
}

TEST_F(ProfilerTest, StatisticRegistrationAndSelection) {
    EXPECT_EQ(profiler::registerStat("sprites"), 0);
    EXPECT_EQ(profiler::registerStat("sounds"), 1);
    EXPECT_EQ(profiler::getStatId("sounds"), 1);
    EXPECT_EQ(profiler::getStatId("missing"), -1);

    profiler::setStatName("sounds");
    EXPECT_TRUE(profiler::isStatSelected(1));
    EXPECT_FALSE(profiler::isStatSelected(0));
    EXPECT_FALSE(profiler::isStatSelected(5));

    test::AssertCapture asserts;
    for (const char* bad : {(const char*)nullptr, "", "sprites"}) {
        asserts.clear();
        EXPECT_EQ(profiler::registerStat(bad), -1);
        EXPECT_TRUE(asserts.has("name && *name && getStatId(name) == -1"));
    }
}

TEST_F(ProfilerTest, StatisticCursorWrapsBothWays) {
    profiler::prevStat(); // nothing registered
    EXPECT_EQ(profiler::_getSelectedStat(), -1);
    profiler::registerStat("a");
    profiler::registerStat("b");
    profiler::registerStat("c");
    const int16_t expected[] = {0, 1, 2, 0};
    for (int16_t id : expected) {
        profiler::nextStat();
        EXPECT_EQ(profiler::_getSelectedStat(), id);
    }
    profiler::prevStat();
    EXPECT_EQ(profiler::_getSelectedStat(), 2);
}

TEST_F(ProfilerTest, StatisticNameIsCutTo31Characters) {
    profiler::setStatName("0123456789012345678901234567890123456789");
    EXPECT_STREQ(profiler::_getStatName(), "0123456789012345678901234567890");
}

TEST_F(ProfilerTest, ShutdownDropsDisplaysAndSelection) {
    Scene scene;
    profiler::select("frame");
    scene.run();
    profiler::printStat("count", 1);
    profiler::_endFrame(600.0);
    ASSERT_STRNE(profiler::_getShownTable(), "");
    profiler::shutdown();
    EXPECT_STREQ(profiler::_getShownTable(), "");
    EXPECT_STREQ(profiler::_getShownStats(), "");
    EXPECT_EQ(profiler::_getRootNode(), nullptr);
    EXPECT_FALSE(profiler::select("nowhere"));
    profiler::shutdown(); // forgets the pending name too
    profiler::Node nowhere("nowhere");
    profiler::beginFrame();
    EXPECT_EQ(profiler::_getRootNode(), nullptr);
}

} // namespace

} // namespace profiler_test
