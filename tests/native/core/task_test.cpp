/*
 * Runs tasks on worker threads and steps the frames by hand, so that each test decides when a
 * finished task may be reported. A task moves from running to finished on its worker; the next
 * frame, or a shutdown, sends its result through the event module to a listener that appends it to
 * one shared list, which the tests then read. The fixture starts the event, vary and task modules
 * in that order and stops them in reverse. Gates and flags handed to tasks live on a test's stack,
 * so a task's function has to return before its test does.
 */
#include "native/core/task.h"

#include "native/core/event.h"
#include "native/core/vary.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace task_test {

namespace {

constexpr int kAppQueue = 0;

// Values copied out of a TaskResult for checks after the dispatch. By then the record is gone, so
// the task pointer is only compared, never followed.
struct Reported {
    task::Task* task;
    void* result;
    bool cancelled;
};

std::vector<Reported> gReported;
std::function<void(const task::TaskResult&)> gOnFinished; // extra work inside the dispatch

void onTaskFinished(uint8_t, void* data) {
    const task::TaskResult& result = *static_cast<task::TaskResult*>(data);
    gReported.push_back({result.task, result.result, result.cancelled});
    // Runs after the push, so the list keeps the dispatch order even when the hook itself starts
    // or removes tasks.
    if (gOnFinished) gOnFinished(result);
}

// Hands its argument back, so that a test can tell from the result which task it came from.
void* returnArg(void* arg) {
    return arg;
}

// Waits until its gate opens, then returns the gate's address.
void* waitForGate(void* arg) {
    auto* gate = static_cast<std::atomic<bool>*>(arg);
    // Atomic because the test's thread opens the gate while a worker polls it. A gate left shut
    // would block the shutdown in TearDown, which waits for running functions.
    while (!gate->load())
        task::sleep(1);
    return arg;
}

// Sleeps a while, then marks its flag; the flag shows whether the function ran to its end.
void* sleepThenMark(void* arg) {
    // Long enough that a shutdown called right after create normally begins while the function
    // still runs.
    task::sleep(50);
    static_cast<std::atomic<bool>*>(arg)->store(true);
    return nullptr;
}

// Wraps a small number as a pointer that is compared and never dereferenced.
void* tagged(intptr_t value) {
    return reinterpret_cast<void*>(value);
}

class TaskTest : public testing::Test {
protected:
    void SetUp() override {
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        // A fatal failure in SetUp keeps the test's body from running without its queue.
        ASSERT_TRUE(vary::createQueue(kAppQueue, info));
        task::init();
        gReported.clear();
        gOnFinished = nullptr;
        event::registerCallback(EVENT_TASK_FINISHED, &onTaskFinished);
    }
    void TearDown() override {
        // Undone here as well, in case a test stopped at a failed assertion with the switch still
        // on.
        task::_setThreadStartsFail(false);
        // Comes before the event module's reset because a shutdown still reports finished tasks
        // through it. For tests that shut the module down themselves this is a second call.
        task::shutdown();
        vary::shutdown();
        event::_reset();
        // The hook can capture a test's locals by reference, so it must not reach the next test.
        gOnFinished = nullptr;
    }

    // Waits (bounded) until the task's function has returned.
    static void waitFinished(task::Task* t) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (task::getTaskState(t) == task::tsRunning && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_EQ(task::getTaskState(t), task::tsFinished);
    }

    // The step is a fixed 0.02, so what a frame does here does not hang on the real time between
    // calls.
    static void frame() { vary::update(0.02f); }
};

TEST_F(TaskTest, FinishedTaskIsReportedOnceOnTheNextFrameWithItsResult) {
    task::Task* t = task::create(&returnArg, tagged(42));
    ASSERT_NE(t, nullptr);
    waitFinished(t);
    EXPECT_TRUE(gReported.empty()); // nothing until a frame runs

    frame();
    ASSERT_EQ(gReported.size(), 1u);
    EXPECT_EQ(gReported[0].task, t);
    EXPECT_EQ(gReported[0].result, tagged(42));
    EXPECT_FALSE(gReported[0].cancelled);
    // Once reported, a task is no longer listed, and the lookup by its old pointer gives 0.
    EXPECT_EQ(task::getTaskState(t), 0);

    frame();
    EXPECT_EQ(gReported.size(), 1u);
}

TEST_F(TaskTest, TasksFinishedInTheSameFrameAreReportedInCreationOrder) {
    std::vector<task::Task*> tasks;
    for (intptr_t i = 1; i <= 5; ++i)
        tasks.push_back(task::create(&returnArg, tagged(i)));
    // All five must have ended before the single frame, or a late one would be left for a later
    // frame. They may end in any order; the reports must still follow creation.
    for (task::Task* t : tasks)
        waitFinished(t);

    frame();
    ASSERT_EQ(gReported.size(), tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(gReported[i].task, tasks[i]);
        // Tags start at 1, so index 0 expects 1 and index 4 expects 5.
        EXPECT_EQ(gReported[i].result, tagged(intptr_t(i + 1)));
    }
}

TEST_F(TaskTest, RunningTaskIsNotReportedUntilItsFunctionReturns) {
    std::atomic<bool> gate{false};
    task::Task* t = task::create(&waitForGate, &gate);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(gReported.empty());
    EXPECT_EQ(task::getTaskState(t), task::tsRunning);

    gate = true;
    waitFinished(t);
    frame();
    ASSERT_EQ(gReported.size(), 1u);
    EXPECT_EQ(gReported[0].result, &gate);
}

TEST_F(TaskTest, ShutdownReportsFinishedTasksAndWaitsForRunningOnesWithoutReportingThem) {
    task::Task* done = task::create(&returnArg, tagged(7));
    waitFinished(done);
    std::atomic<bool> ranToEnd{false};
    task::Task* running = task::create(&sleepThenMark, &ranToEnd);
    ASSERT_NE(running, nullptr);

    // No frame has run since the first task finished, so its report can only come from the
    // shutdown itself.
    task::shutdown();
    EXPECT_TRUE(ranToEnd); // joined before shutdown returned
    // One report, although both functions ran to their end: the task that was still running is
    // waited for but dropped.
    ASSERT_EQ(gReported.size(), 1u);
    EXPECT_EQ(gReported[0].task, done);
    EXPECT_EQ(task::getTaskState(running), 0);
}

TEST_F(TaskTest, CreateIsRefusedWhileTheModuleIsStopped) {
    task::shutdown();
    test::LogCapture log;
    EXPECT_EQ(task::create(&returnArg, nullptr), nullptr);
    EXPECT_TRUE(log.contains("the task module is not initialized"));
    task::init(); // restarts cleanly: no duplicate per-frame handler
    task::Task* t = task::create(&returnArg, tagged(3));
    waitFinished(t);
    frame();
    // The listener from SetUp is still registered, as only the task module was stopped and started
    // again.
    EXPECT_EQ(gReported.size(), 1u);
}

TEST_F(TaskTest, TaskWhoseThreadFailsToStartIsRefusedLoggedAndNotKept) {
    test::LogCapture log;
    task::_setThreadStartsFail(true); // a fresh module has no idle worker: create needs a thread
    EXPECT_EQ(task::create(&returnArg, tagged(5)), nullptr);
    task::_setThreadStartsFail(false);
    EXPECT_TRUE(log.contains("Fail to start a task thread"));
    // The count takes in records that have left the list but are still held, so 0 means that
    // nothing was kept.
    EXPECT_EQ(task::_countRecords(), 0) << "the refused task is still held";
    frame();
    EXPECT_TRUE(gReported.empty());

    task::Task* t = task::create(&returnArg, tagged(6));
    ASSERT_NE(t, nullptr);
    waitFinished(t);
    frame();
    ASSERT_EQ(gReported.size(), 1u);
    EXPECT_EQ(gReported[0].result, tagged(6));
    EXPECT_EQ(task::_countRecords(), 0);
}

TEST_F(TaskTest, RemovingAnUnknownTaskFailsAndLogs) {
    test::LogCapture log;
    EXPECT_FALSE(task::removeTask(nullptr));
    // The address of a plain int, not of a task: the lookup has to compare pointers without
    // reading through the one it is given.
    int notATask = 0;
    EXPECT_FALSE(task::removeTask(reinterpret_cast<task::Task*>(&notATask)));
    EXPECT_EQ(log.countOf("Fail to remove task, it is not found!\n"), 2u);
    EXPECT_EQ(task::getTaskState(nullptr), 0);
}

TEST_F(TaskTest, RemovedRunningTaskIsNeverReportedAndItsThreadEndsSafely) {
    std::atomic<bool> gate{false};
    task::Task* t = task::create(&waitForGate, &gate);
    ASSERT_TRUE(task::removeTask(t));
    // Removal takes effect for lookups at once, though the record itself is held until its thread
    // lets go.
    EXPECT_EQ(task::getTaskState(t), 0);
    gate = true; // the function returns after its record left the list
    // Frames until its thread has ended and let go of the record (the bound only keeps a hung
    // thread from hanging the run); none of them reports it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (task::_countRecords() > 0 && std::chrono::steady_clock::now() < deadline) {
        frame();
        task::sleep(1);
    }
    EXPECT_EQ(task::_countRecords(), 0);
    frame();
    EXPECT_TRUE(gReported.empty());
}

TEST_F(TaskTest, RemovedTaskStillRunningAtShutdownIsWaitedFor) {
    std::atomic<bool> ranToEnd{false};
    task::Task* t = task::create(&sleepThenMark, &ranToEnd);
    ASSERT_TRUE(task::removeTask(t));
    // Removing a task cancels its report, not the wait for its thread; the flag on this stack is
    // still written to during this call.
    task::shutdown();
    EXPECT_TRUE(ranToEnd);
    EXPECT_TRUE(gReported.empty());
}

TEST_F(TaskTest, ListenerMayStartAndRemoveTasksDuringTheDispatch) {
    task::Task* first = task::create(&returnArg, tagged(1));
    task::Task* second = task::create(&returnArg, tagged(2));
    waitFinished(first);
    waitFinished(second);
    task::Task* started = nullptr;
    gOnFinished = [&](const task::TaskResult& result) {
        if (result.task == first) {
            started = task::create(&returnArg, tagged(3));
            EXPECT_TRUE(task::removeTask(first)); // its own record: deleted after the dispatch
        }
    };
    frame();
    // The task started inside the dispatch may already have ended, yet it is left for the next
    // frame, and removing the first does not make the dispatch skip the second.
    ASSERT_EQ(gReported.size(), 2u);
    EXPECT_EQ(gReported[0].task, first);
    EXPECT_EQ(gReported[1].task, second);
    ASSERT_NE(started, nullptr);

    gOnFinished = nullptr;
    waitFinished(started);
    frame();
    ASSERT_EQ(gReported.size(), 3u);
    EXPECT_EQ(gReported[2].result, tagged(3));
}

TEST_F(TaskTest, ManyConcurrentTasksAreEachReportedOnce) {
    constexpr int kTasks = 32;
    std::vector<task::Task*> tasks;
    for (intptr_t i = 0; i < kTasks; ++i)
        tasks.push_back(task::create(&returnArg, tagged(i + 100)));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Frames run while tasks are still ending, so the reports spread over several frames and their
    // order is not checked.
    while (gReported.size() < size_t(kTasks) && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(gReported.size(), size_t(kTasks));
    std::vector<int> seen(kTasks, 0);
    for (const Reported& r : gReported) {
        // Undoes the tag to find the creation index: a result of 107 belongs to task 7.
        intptr_t index = reinterpret_cast<intptr_t>(r.result) - 100;
        // Fatal, since a wrong index would reach outside both vectors below.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kTasks);
        EXPECT_EQ(r.task, tasks[size_t(index)]);
        ++seen[size_t(index)];
    }
    // With 32 reports in all, a task reported twice would show as a 2 here and leave another at 0.
    for (int count : seen)
        EXPECT_EQ(count, 1);
}

// Records the thread it runs on, then waits for its gate.
struct ThreadProbe {
    std::atomic<bool> gate{false};
    std::atomic<bool> started{false};
    // Not atomic: it is written before the started flag is set and read only after the task has
    // been waited for.
    std::thread::id ranOn;
};

void* recordThreadThenWait(void* arg) {
    auto* probe = static_cast<ThreadProbe*>(arg);
    probe->ranOn = std::this_thread::get_id();
    probe->started = true;
    while (!probe->gate.load())
        task::sleep(1);
    return arg;
}

TEST_F(TaskTest, BlockedTasksNeverWaitForEachOtherAndIdleWorkersAreReused) {
    // The gates open only once every task has started: all must run at the same time.
    constexpr int kTasks = 6;
    ThreadProbe probes[kTasks];
    std::vector<task::Task*> tasks;
    for (ThreadProbe& probe : probes)
        tasks.push_back(task::create(&recordThreadThenWait, &probe));
    auto allStarted = [&] {
        return std::all_of(std::begin(probes), std::end(probes),
                           [](const ThreadProbe& p) { return p.started.load(); });
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!allStarted() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Not fatal on purpose: the gates below must open even after a failure, or the blocked
    // functions would never return and the shutdown would hang.
    EXPECT_TRUE(allStarted()) << "a task waited for another one to end";
    for (ThreadProbe& probe : probes)
        probe.gate = true;
    for (task::Task* t : tasks)
        waitFinished(t);
    frame();
    ASSERT_EQ(gReported.size(), size_t(kTasks));
    std::vector<std::thread::id> used;
    for (const ThreadProbe& probe : probes) {
        // Thread ids are distinct only among threads alive together, which holds here because all
        // six functions were held at their gates.
        EXPECT_EQ(std::count(used.begin(), used.end(), probe.ranOn), 0)
            << "two running tasks shared a thread";
        used.push_back(probe.ranOn);
    }

    // Once they are done, a new task runs on one of the idle workers instead of a new thread.
    ThreadProbe later;
    // Opened beforehand, so this probe records its thread and returns without blocking.
    later.gate = true;
    task::Task* t = task::create(&recordThreadThenWait, &later);
    waitFinished(t);
    EXPECT_EQ(std::count(used.begin(), used.end(), later.ranOn), 1);
}

TEST_F(TaskTest, WaitForEndAnswersATaskThatEndedAndWakesWhenOneEnds) {
    using Clock = std::chrono::steady_clock;
    // Nothing listed: the whole time passes.
    Clock::time_point start = Clock::now();
    // The time is in microseconds: 20000 is the 20 ms checked below.
    EXPECT_FALSE(task::waitForEnd(20000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));

    // A running task: the time passes; once it ends, the wait wakes long before its time.
    std::atomic<bool> gate{false};
    task::Task* t = task::create(&waitForGate, &gate);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(task::waitForEnd(20000));
    // The delay lets the wait below normally begin before the task ends, so that it has to be
    // woken.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate = true;
    });
    start = Clock::now();
    EXPECT_TRUE(task::waitForEnd(60 * 1000 * 1000));
    // Half of the 60 seconds allowed, so passing shows that the wait was woken and did not run
    // out.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    // Reached even when a check above fails, as those are not fatal; destroying a thread that was
    // not joined would end the whole program.
    opener.join();
    EXPECT_EQ(task::getTaskState(t), task::tsFinished);

    // Ended and not yet reported: answered at once, until the frame reports it.
    EXPECT_TRUE(task::waitForEnd(0));
    EXPECT_TRUE(task::waitForEnd(60 * 1000 * 1000));
    frame();
    ASSERT_EQ(gReported.size(), 1u);
    // The report uses up the ended task, so a wait of zero time finds nothing and returns false.
    EXPECT_FALSE(task::waitForEnd(0));
}

TEST_F(TaskTest, WaitForEndHearsOfATaskGivenUpWhileItRan) {
    std::atomic<bool> gate{false};
    task::Task* t = task::create(&waitForGate, &gate);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(task::removeTask(t));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate = true;
    });
    // The removed task is no longer listed, yet its end still wakes the wait; only its report is
    // lost.
    EXPECT_TRUE(task::waitForEnd(60 * 1000 * 1000));
    opener.join();
    frame();
    EXPECT_TRUE(gReported.empty());
}

// Marks where its worker's processor time stood as the function returned.
struct WorkerClock {
    clockid_t clock{};
    double atEnd = 0.0;
};

// Joins the two fields into seconds: 2 s and 500000000 ns give 2.5.
double secondsOn(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void* markWorkerClock(void* arg) {
    auto* mark = static_cast<WorkerClock*>(arg);
    // Names the processor-time clock of this worker, which the test's thread can read later as
    // long as the worker is alive.
    pthread_getcpuclockid(pthread_self(), &mark->clock);
    mark->atEnd = secondsOn(mark->clock);
    return arg;
}

// A worker with nothing to run sleeps at once: one that spins or yields for the next task keeps
// taking processor time, which on a busy machine the threads it waits for are short of.
TEST_F(TaskTest, AWorkerWithNothingToRunTakesNoProcessorTime) {
    constexpr int kRounds = 5;
    double idleSeconds = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        WorkerClock mark;
        task::Task* t = task::create(&markWorkerClock, &mark);
        ASSERT_NE(t, nullptr);
        waitFinished(t);
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Counts what the worker used after its function returned, including the little it takes
        // to finish the task and fall asleep.
        idleSeconds += secondsOn(mark.clock) - mark.atEnd;
    }
    // Five rounds of 20 ms leave about 100 ms of idling, of which 1.5 ms, or 0.3 ms a round, may
    // be spent running; a spinning worker could use nearly all of it.
    EXPECT_LT(idleSeconds, 0.0015) << "the workers ran " << idleSeconds * 1e3 << " ms between tasks";
}

TEST_F(TaskTest, SleepWaitsAtLeastTheGivenTime) {
    auto start = std::chrono::steady_clock::now();
    task::sleep(20);
    // Only the lower bound is checked, since a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

} // namespace

} // namespace task_test
