#include "native/core/time.h"
#include "platform/frame_pace.h"
#include "platform/kiv_window.h"
#include "tests/platform/platform_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace run_loop_test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kMs = kiv_window::FramePace::kTicksPerMs;

// The schedule alone, driven through its times: a step is a frame starting at `at` (ticks), then
// the wait asked at each of the `probes`.
TEST(FramePace, EachFrameIsDueAPeriodAfterThePreviousWasDue) {
    struct Probe {
        int64_t at;
        int waitMs;
    };
    struct Case {
        const char* name;
        int64_t period;
        std::vector<int64_t> starts;
        std::vector<Probe> probes; // after the last start
    };
    const int64_t sixty = kiv_time::kCounterFrequency / 60; // 16.67 ms
    const Case cases[] = {
        {"the first frame is due at once", sixty, {}, {{0, 0}, {5 * kMs, 0}}},
        {"a period after a frame on time, rounded up to whole ms",
         sixty,
         {1000 * kMs},
         {{1000 * kMs, 17}, {1016 * kMs, 1}, {1000 * kMs + sixty - 1, 1}, {1000 * kMs + sixty, 0}}},
        {"a frame woken late keeps the beat", sixty, {0, 20 * kMs}, {{20 * kMs, 14}, {2 * sixty, 0}}},
        {"the beat holds over many frames each 1 ms late",
         sixty,
         {0, sixty + kMs, 2 * sixty + kMs, 3 * sixty + kMs},
         {{3 * sixty + kMs, 16}, {4 * sixty, 0}}},
        {"a frame more than a period late starts a new beat: no burst",
         sixty,
         {0, 50 * kMs},
         {{50 * kMs, 17}, {50 * kMs + sixty, 0}}},
        {"a longer period", 500 * kMs, {0}, {{0, 500}, {499 * kMs, 1}, {500 * kMs, 0}}},
        {"a wait past what a call takes is cut to it", INT64_MAX / 4, {0}, {{0, INT32_MAX}}},
        {"no period: always due", 0, {0, kMs}, {{kMs, 0}}},
        {"a negative period is none", -sixty, {0}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        kiv_window::FramePace pace(c.period);
        EXPECT_EQ(pace.paced(), c.period > 0) << c.name;
        for (int64_t start : c.starts)
            pace.start(start);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(pace.msUntilDue(probe.at), probe.waitMs) << c.name << " at " << probe.at;
    }
}

double threadCpuMs() {
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A main window made with a swap interval, and the driver's answer.
class RunLoopTest : public ::testing::Test {
protected:
    void TearDown() override {
        kiv_window::destroy();
        platform_test::drainEvents();
        kiv_window::setSwapInterval(1);
    }
    // False when the driver applies the interval itself: its swap paces the frames, not the loop.
    bool openRefused(int interval) {
        kiv_window::setSwapInterval(interval);
        EXPECT_TRUE(kiv_window::init("test", nullptr, 960, 640, 32, false));
        platform_test::drainEvents();
        return kiv_window::getSwapInterval() != interval;
    }
    static double refreshMs() {
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return 1000.0 / 60;
        return 1000.0 / mode.refresh_rate;
    }
};

// Frames over a real span: a busy machine only makes them fewer, so the count has an upper bound
// from the period and a loose lower one.
struct FrameRun {
    std::vector<Clock::time_point> frames;
    double spanMs() const { return frames.size() < 2 ? 0 : msBetween(frames.front(), frames.back()); }
};
FrameRun* gRun = nullptr;
double gRunForMs = 0;

void countFrame() {
    gRun->frames.push_back(Clock::now());
    if (gRun->spanMs() >= gRunForMs) kiv_window::postQuitMessage(0);
}

TEST_F(RunLoopTest, ARefusedIntervalIsPacedByTheLoopAndZeroRunsUnthrottled) {
    struct Case {
        int interval;
        double runForMs;
    };
    const Case cases[] = {{1, 400}, {2, 400}, {0, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval));
        test::LogCapture log;
        if (!openRefused(c.interval) && c.interval != 0) {
            EXPECT_EQ(kiv_window::getFramePeriodMs(), 0.0) << "the driver's swap paces";
            kiv_window::destroy();
            continue;
        }
        const double period = c.interval * refreshMs();
        EXPECT_NEAR(kiv_window::getFramePeriodMs(), period, 0.01);
        EXPECT_EQ(log.contains("The run loop waits "), c.interval != 0) << log.text();
        FrameRun run;
        gRun = &run;
        gRunForMs = c.runForMs;
        ASSERT_EQ(kiv_window::runMessageLoop(&countFrame, nullptr), 0);
        gRun = nullptr;
        const double span = run.spanMs();
        ASSERT_GE(span, c.runForMs);
        const size_t pacedMost = size_t(span / (c.interval ? period : refreshMs())) + 2;
        if (c.interval) {
            EXPECT_LE(run.frames.size(), pacedMost) << "over " << span << " ms";
            EXPECT_GE(run.frames.size(), 4u) << "over " << span << " ms";
        } else {
            EXPECT_GT(run.frames.size(), 4 * pacedMost) << "over " << span << " ms";
        }
        kiv_window::destroy();
        platform_test::drainEvents();
    }
}

// While the loop waits for the next frame, an event from another thread is dispatched when it
// comes, and the frame still waits for its time.
struct Dispatch {
    std::mutex lock;
    std::condition_variable wake;
    bool firstFrame = false;
    std::vector<Clock::time_point> frames;
    Clock::time_point handled;
    bool seen = false;
    Uint32 type = 0;
};
Dispatch* gDispatch = nullptr;

void frameOfDispatch() {
    gDispatch->frames.push_back(Clock::now());
    if (gDispatch->frames.size() == 1) {
        std::lock_guard<std::mutex> hold(gDispatch->lock);
        gDispatch->firstFrame = true;
        gDispatch->wake.notify_all();
    } else {
        kiv_window::postQuitMessage(0);
    }
}

bool handleDispatch(const SDL_Event& event) {
    if (event.type != gDispatch->type || gDispatch->seen) return false;
    gDispatch->handled = Clock::now();
    gDispatch->seen = true;
    return true;
}

TEST_F(RunLoopTest, InputIsDispatchedAsItComesWhileTheFrameWaits) {
    // Thirty refreshes (500 ms at 60 Hz): room for the other thread on a busy machine.
    if (!openRefused(30)) GTEST_SKIP() << "the driver applies interval 30";
    const double period = kiv_window::getFramePeriodMs();
    ASSERT_GE(period, 250.0);
    Dispatch dispatch;
    dispatch.type = SDL_RegisterEvents(1);
    ASSERT_NE(dispatch.type, Uint32(-1));
    gDispatch = &dispatch;
    std::thread input([&] {
        std::unique_lock<std::mutex> hold(dispatch.lock);
        dispatch.wake.wait(hold, [&] { return dispatch.firstFrame; });
        SDL_Event event;
        SDL_zero(event);
        event.type = dispatch.type;
        SDL_PushEvent(&event);
    });
    EXPECT_EQ(kiv_window::runMessageLoop(&frameOfDispatch, &handleDispatch), 0);
    input.join();
    gDispatch = nullptr;
    ASSERT_EQ(dispatch.frames.size(), 2u);
    ASSERT_TRUE(dispatch.seen);
    const double handledAfter = msBetween(dispatch.frames[0], dispatch.handled);
    EXPECT_LT(handledAfter, period / 2) << "the event waited for the frame's time";
    EXPECT_GE(msBetween(dispatch.frames[0], dispatch.frames[1]), period - 1.0)
        << "the event cut the frame's wait short";
}

// A hidden or minimised window runs no frames and its loop waits for events instead of polling:
// the main thread's processor time over the span stays a small share of it. An event from another
// thread (the window shown again) wakes it, and frames come back.
struct Idle {
    Uint8 away;
    Clock::time_point awayAt;
    double awayCpuMs = 0;
    double cpuMs = -1;
    double wallMs = 0;
    int framesAway = 0;
    bool isAway = false;
    bool back = false;
};
Idle* gIdle = nullptr;

SDL_Event windowEvent(Uint8 kind) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(kiv_window::getWindow());
    event.window.event = kind;
    return event;
}

bool handleIdle(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return false;
    if (event.window.event == gIdle->away && !gIdle->isAway) {
        gIdle->isAway = true;
        gIdle->awayAt = Clock::now();
        gIdle->awayCpuMs = threadCpuMs();
    } else if (event.window.event == SDL_WINDOWEVENT_RESTORED && gIdle->isAway && !gIdle->back) {
        gIdle->back = true;
        gIdle->cpuMs = threadCpuMs() - gIdle->awayCpuMs;
        gIdle->wallMs = msBetween(gIdle->awayAt, Clock::now());
    }
    return false;
}

void frameOfIdle() {
    if (gIdle->isAway && !gIdle->back) ++gIdle->framesAway;
    if (gIdle->back) kiv_window::postQuitMessage(0);
}

TEST_F(RunLoopTest, AHiddenOrMinimisedWindowWaitsForEvents) {
    const Uint8 aways[] = {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED};
    for (Uint8 away : aways) {
        SCOPED_TRACE("window event " + std::to_string(away));
        openRefused(0); // unpaced: only the wait keeps the loop from spinning
        Idle idle;
        idle.away = away;
        gIdle = &idle;
        if (away == SDL_WINDOWEVENT_HIDDEN) {
            SDL_HideWindow(kiv_window::getWindow());
        } else {
            SDL_Event minimised = windowEvent(away);
            SDL_PushEvent(&minimised);
        }
        std::thread restore([] {
            // The span over which the loop's processor time is taken.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SDL_Event restored = windowEvent(SDL_WINDOWEVENT_RESTORED);
            SDL_PushEvent(&restored);
        });
        EXPECT_EQ(kiv_window::runMessageLoop(&frameOfIdle, &handleIdle), 0);
        restore.join();
        gIdle = nullptr;
        EXPECT_TRUE(idle.isAway);
        EXPECT_TRUE(idle.back);
        EXPECT_EQ(idle.framesAway, 0);
        EXPECT_GE(idle.wallMs, 250.0);
        EXPECT_LT(idle.cpuMs, 0.05 * idle.wallMs) << "over " << idle.wallMs << " ms";
        kiv_window::destroy();
        platform_test::drainEvents();
    }
}

// SDL turns a termination signal into its quit event when the loop pumps events. The signal
// interrupts a wait on the main thread; one taken by another thread does not, and the loop of a
// hidden window still sees it within its idle wake-up.
struct Termination {
    std::mutex lock;
    std::condition_variable ended;
    bool loopEnded = false;
    bool quitSeen = false;
};
Termination* gTermination = nullptr;

bool handleTermination(const SDL_Event& event) {
    if (event.type != SDL_QUIT) return false;
    gTermination->quitSeen = true;
    kiv_window::postQuitMessage(0);
    return true;
}

TEST_F(RunLoopTest, ATerminationTakenByAnotherThreadEndsTheWaitOfAHiddenWindow) {
    openRefused(1);
    SDL_HideWindow(kiv_window::getWindow());
    Termination termination;
    gTermination = &termination;
    std::thread worker([&] {
        pthread_kill(pthread_self(), SIGTERM);
        std::unique_lock<std::mutex> hold(termination.lock);
        // Past this the loop is taken to be stuck, and is ended so that the test can report it.
        if (!termination.ended.wait_for(hold, std::chrono::seconds(10),
                                        [&] { return termination.loopEnded; }))
            kiv_window::postQuitMessage(1);
    });
    const int exitCode = kiv_window::runMessageLoop([] {}, &handleTermination);
    {
        std::lock_guard<std::mutex> hold(termination.lock);
        termination.loopEnded = true;
        termination.ended.notify_all();
    }
    worker.join();
    gTermination = nullptr;
    EXPECT_TRUE(termination.quitSeen);
    EXPECT_EQ(exitCode, 0) << "the loop did not see the termination";
}

} // namespace

} // namespace run_loop_test
