// The frame's update writes the count of the lines a log site held once its second is over.
#include "native/app/app.h"
#include "native/core/log.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_clock.h"

#include <gtest/gtest.h>

#include <atomic>

namespace log_flush_test {

namespace {

using test::drivenLogClock;
using test::gLogNow;
using test::kLogSecond;

TEST(FrameLogFlush, TheFramesUpdateWritesTheHeldCountOnceTheSecondIsOver) {
    gLogNow = kLogSecond;
    kiv_log_setClock(&drivenLogClock);
    prerequisites::init();
    std::string seen;
    {
        test::LogCapture log;
        testing::internal::CaptureStdout();
        for (int i = 0; i < 3 * kLogSiteLinesPerSecond; ++i)
            kiv_log(elWarning, "frame.cpp", "f", 3, "again\n");
        app::update(0.0f);
        const std::string early = testing::internal::GetCapturedStdout();
        EXPECT_EQ(early.find("more like this"), std::string::npos) << early;
        testing::internal::CaptureStdout();
        gLogNow += kLogSecond;
        app::update(0.0f);
        seen = testing::internal::GetCapturedStdout();
    }
    prerequisites::shutdown();
    kiv_log_setClock(nullptr);
    EXPECT_EQ(seen, "(" + std::to_string(2 * kLogSiteLinesPerSecond) + " more like this from frame.cpp:3)\n");
}

} // namespace

} // namespace log_flush_test
