#include "native/resources/resource_loader.h"

#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "tests/native/resources/resource_loader_harness.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace resource_loader_test {

namespace {

using namespace resource_loader;
using loader_test::Call;
using loader_test::kinds;
using loader_test::LoaderEvents;
using loader_test::LoaderTest;
using Strings = std::vector<std::string>;

constexpr int kData = file::stData;

bool hasState(int type, const char* name, int state) {
    return getResourceState(type, name, "dir", kData) == state;
}

TEST_F(LoaderTest, ProgressFollowsTheWeightsOfAnAtlasAndTwoSounds) {
    kinds().allowed = 0;
    wantLoaded(rtAtlas, "atlas", "dir", kData);
    wantLoaded(rtSound, "s1", "dir", kData);
    wantLoaded(rtSound, "s2", "dir", kData);
    processResourcesAsync();
    EXPECT_TRUE(isProcessingAsync());
    frame();
    ASSERT_EQ(events.progress, std::vector<int>{0});

    // One load at a time: each percentage shows before the next load may finish.
    const int expected[] = {50, 75};
    for (int step = 0; step < 2; ++step) {
        kinds().allowed = step + 1;
        ASSERT_TRUE(runFramesUntil([&] { return events.progress.back() == expected[step]; })) << step;
    }
    kinds().allowed = 3;
    ASSERT_TRUE(runUntilLoaded());
    // The last value is skipped when the run ends within the frame that would post it.
    const std::vector<int> full = {0, 50, 75, 100};
    const std::vector<int> skipped = {0, 50, 75};
    EXPECT_TRUE(events.progress == full || events.progress == skipped) << events.progress.size();
    EXPECT_EQ(events.loaded, std::vector<int>{0});
    EXPECT_FALSE(isProcessingAsync());
    EXPECT_EQ(kinds().ops(), (Strings{"load atlas", "load s1", "load s2"}));
    for (const Call& call : kinds().snapshot())
        EXPECT_FALSE(call.onMainThread) << call.name;
    EXPECT_TRUE(hasState(rtSound, "s2", rsLoaded));
}

TEST_F(LoaderTest, AnUnloadWishDuringARunRecountsTheRemainingWeight) {
    ASSERT_TRUE(loadInstantly(rtSound, "loaded", "dir", kData));
    kinds().allowed = 1; // the instant load above has passed the gate
    wantLoaded(rtSound, "a", "dir", kData);
    processResourcesAsync();
    frame();
    ASSERT_EQ(events.progress, std::vector<int>{0});
    wantLoaded(rtSound, "b", "dir", kData);
    wantLoaded(rtSound, "b", "dir", kData);                        // counted twice: the total is 3 now
    ASSERT_TRUE(unloadInstantly(rtSound, "loaded", "dir", kData)); // back to 2 pending
    kinds().allowed = 2;
    ASSERT_TRUE(runFramesUntil([&] { return events.progress.back() != 0; }));
    EXPECT_EQ(events.progress.back(), 50);
    kinds().allowed = 1 << 30;
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(events.loaded, std::vector<int>{0});
}

TEST_F(LoaderTest, RunWithNothingToLoadEndsAtOnce) {
    processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(events.loaded, std::vector<int>{0});
    for (int value : events.progress)
        EXPECT_EQ(value, 100);
    EXPECT_TRUE(kinds().ops().empty());
}

TEST_F(LoaderTest, UnloadsComeBeforeLoads) {
    wantLoaded(rtSound, "b", "dir", kData); // first in the table
    ASSERT_TRUE(loadInstantly(rtSound, "a", "dir", kData));
    wantAllUnloaded();
    wantLoaded(rtSound, "b", "dir", kData);
    kinds().calls.clear();
    processResourcesBlocking();
    EXPECT_EQ(kinds().ops(), (Strings{"unload a", "load b"}));
    EXPECT_TRUE(hasState(rtSound, "a", rsUnloaded));
    EXPECT_TRUE(hasState(rtSound, "b", rsLoaded));
}

TEST_F(LoaderTest, CancelFinishesTheRecordInProgressAndKeepsTheRest) {
    kinds().allowed = 0;
    for (const char* name : {"s1", "s2", "s3"})
        wantLoaded(rtSound, name, "dir", kData);
    processResourcesAsync();
    ASSERT_TRUE(runFramesUntil([] { return kinds().ops().size() == 1; })); // s1 is in progress
    EXPECT_FALSE(isCancelRequested());
    EXPECT_TRUE(cancelAsyncProcess());
    EXPECT_TRUE(isCancelRequested());
    kinds().allowed = 1 << 30;
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_FALSE(isCancelRequested()); // the stopped run has ended
    EXPECT_EQ(events.loaded, std::vector<int>{1});
    EXPECT_TRUE(hasState(rtSound, "s1", rsLoaded));
    EXPECT_TRUE(hasState(rtSound, "s2", rsUnloaded));
    EXPECT_FALSE(cancelAsyncProcess()); // no run any more

    events.loaded.clear();
    processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(events.loaded, std::vector<int>{0});
    EXPECT_EQ(kinds().ops(), (Strings{"load s1", "load s2", "load s3"}));
}

TEST_F(LoaderTest, WishesAddedDuringARunAreDoneBeforeTheOneEndEvent) {
    kinds().allowed = 0;
    wantLoaded(rtSound, "first", "dir", kData);
    processResourcesAsync();
    ASSERT_TRUE(runFramesUntil([] { return kinds().ops().size() == 1; }));
    wantLoaded(rtAtlas, "during", "dir", kData); // the running task finds it
    kinds().allowed = 2;
    // Waited for without frames, which would deliver the run's end before the next wish.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!hasState(rtAtlas, "during", rsLoaded) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(hasState(rtAtlas, "during", rsLoaded));
    // Very likely after the worker found nothing more: the end of the run starts a second one.
    // Otherwise the running worker finds the wish itself; either way one end event follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wantLoaded(rtSound, "after", "dir", kData);
    kinds().allowed = 3;
    ASSERT_TRUE(runUntilLoaded());
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(events.loaded, std::vector<int>{0});
    EXPECT_TRUE(hasState(rtSound, "after", rsLoaded));
    EXPECT_EQ(kinds().ops(), (Strings{"load first", "load during", "load after"}));
}

TEST_F(LoaderTest, StateOfAnUnknownResourceDoesNotRegisterIt) {
    EXPECT_EQ(getResourceState(rtSound, "never", "dir", kData), rsNumStates);
    wantAllUnloaded();
    processResourcesBlocking();
    EXPECT_EQ(getResourceState(rtSound, "never", "dir", kData), rsNumStates);
    // The key is all four parts.
    ASSERT_TRUE(loadInstantly(rtSound, "x", "dir", kData));
    EXPECT_EQ(getResourceState(rtSound, "x", "dir", kData), rsLoaded);
    EXPECT_EQ(getResourceState(rtAtlas, "x", "dir", kData), rsNumStates);
    EXPECT_EQ(getResourceState(rtSound, "x", "other", kData), rsNumStates);
    EXPECT_EQ(getResourceState(rtSound, "x", "dir", file::stDocuments), rsNumStates);
}

TEST_F(LoaderTest, InstantOperations) {
    ASSERT_TRUE(loadInstantly(rtMaterial, "mat", "dir", kData));
    EXPECT_TRUE(loadInstantly(rtMaterial, "mat", "dir", kData)); // already loaded: not again
    EXPECT_TRUE(unloadInstantly(rtMaterial, "mat", "dir", kData));
    EXPECT_TRUE(unloadInstantly(rtMaterial, "mat", "dir", kData));
    EXPECT_EQ(kinds().ops(), (Strings{"load mat", "unload mat"})); // the unload got the kept object

    test::LogCapture log;
    ASSERT_TRUE(loadInstantly(rtModel, "model", "dir", kData));
    EXPECT_FALSE(unloadInstantly(rtModel, "model", "dir", kData));
    EXPECT_TRUE(log.contains("resource 'model' on dir 'dir' has processing error!\n"));
    EXPECT_TRUE(hasState(rtModel, "model", rsLoaded));
    EXPECT_FALSE(loadInstantly(4, "four", "dir", kData));
    EXPECT_TRUE(unloadInstantly(rtAnimation, "anim", "dir", kData)); // never loaded: already unloaded
}

TEST_F(LoaderTest, FailedLoadIsTriedOnceMoreOnTheMainThreadAfterTheRun) {
    kinds().loadResult = [](const std::string& name, bool onMain) { return name != "flaky" || onMain; };
    wantLoaded(rtSound, "flaky", "dir", kData);
    wantLoaded(rtSound, "good", "dir", kData);
    processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(events.loaded, std::vector<int>{0});
    const std::vector<Call> calls = kinds().snapshot();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "flaky");
    EXPECT_FALSE(calls[0].onMainThread);
    EXPECT_EQ(calls[2].name, "flaky");
    EXPECT_TRUE(calls[2].onMainThread);
    EXPECT_TRUE(hasState(rtSound, "flaky", rsLoaded));
}

// Events a load sends: what each receiver saw.
struct SentDuringLoad {
    uint8_t id;
    std::string text; // the copied bytes, or the value as a number
    bool onMainThread;
    int state;         // the sending record's state when the event came
    size_t loadedEnds; // EVENT_RESOURCES_LOADED events before it
};
std::vector<SentDuringLoad> gSent;
std::thread::id gMainThread;
LoaderEvents* gLoaderEvents = nullptr;

void onSentDuringLoad(uint8_t id, void* data) {
    const std::string text = id == 201 ? std::string(static_cast<const char*>(data))
                                       : std::to_string(reinterpret_cast<intptr_t>(data));
    gSent.push_back({id, text, std::this_thread::get_id() == gMainThread,
                     getResourceState(rtSound, text == "7" ? "valued" : text.c_str(), "dir", kData),
                     gLoaderEvents->loaded.size()});
}

// A load that sends an event holds its record's lock: the event goes out after the record is left,
// on the main thread, and a worker's before the end of the run.
TEST_F(LoaderTest, EventsOfALoadGoOutOnTheMainThreadAfterItsRecord) {
    gSent.clear();
    gMainThread = std::this_thread::get_id();
    gLoaderEvents = &events;
    kinds().loadResult = [](const std::string& name, bool) {
        if (name == "valued") {
            sendEvent(200, reinterpret_cast<void*>(intptr_t(7)), 0);
        } else {
            char text[16] = {};
            name.copy(text, sizeof(text) - 1);
            sendEvent(201, text, sizeof(text)); // the bytes are copied: text is gone when it goes out
        }
        return true;
    };
    event::registerCallback(200, &onSentDuringLoad);
    event::registerCallback(201, &onSentDuringLoad);
    for (bool worker : {true, false}) {
        gSent.clear();
        events.loaded.clear();
        wantLoaded(rtSound, "valued", "dir", kData);
        wantLoaded(rtSound, "copied", "dir", kData);
        if (worker) {
            processResourcesAsync();
            ASSERT_TRUE(runUntilLoaded());
        } else {
            processResourcesBlocking();
        }
        ASSERT_EQ(gSent.size(), 2u) << worker;
        std::sort(gSent.begin(), gSent.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        EXPECT_EQ(gSent[0].text, "7") << worker;
        EXPECT_EQ(gSent[1].text, "copied") << worker;
        for (const SentDuringLoad& sent : gSent) {
            EXPECT_TRUE(sent.onMainThread) << worker << " " << sent.text;
            EXPECT_EQ(sent.state, rsLoaded) << worker << " " << sent.text;
            EXPECT_EQ(sent.loadedEnds, 0u) << worker << " " << sent.text;
        }
        wantAllUnloaded();
        processResourcesBlocking();
    }
    // Outside a load an event goes out at once.
    gSent.clear();
    sendEvent(200, reinterpret_cast<void*>(intptr_t(7)), 0);
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].state, rsUnloaded);
    event::unregisterCallback(200, &onSentDuringLoad);
    event::unregisterCallback(201, &onSentDuringLoad);
    gLoaderEvents = nullptr;
}

TEST_F(LoaderTest, LoadThatKeepsFailingStaysFailedUntilANewWish) {
    test::LogCapture log;
    kinds().loadResult = [](const std::string& name, bool) { return name != "broken"; };
    wantLoaded(rtSound, "broken", "dir", kData);
    processResourcesBlocking();
    processResourcesBlocking(); // a failed record needs no processing
    EXPECT_EQ(kinds().ops(), Strings{"load broken"});
    EXPECT_EQ(log.countOf("resource 'broken' on dir 'dir' has processing error!\n"), 1u);
    wantLoaded(rtSound, "broken", "dir", kData);
    processResourcesBlocking();
    EXPECT_EQ(kinds().ops().size(), 2u);
}

TEST_F(LoaderTest, BadKeysAreReportedAndRefused) {
    struct Case {
        int type;
        const char* name;
        const char* directory;
        int storage;
        const char* report; // null: refused with a warning only
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {-1, "n", "d", kData, "resType >= 0 && resType < numResourceTypes"},
        {numResourceTypes, "n", "d", kData, "resType >= 0 && resType < numResourceTypes"},
        {rtSound, nullptr, "d", kData, "name != 0"},
        {rtSound, "n", nullptr, kData, "directory != 0"},
        {rtSound, "n", "d", -1, "storage >= 0 && storage < file::numStorageTypes"},
        {rtSound, "n", "d", file::numStorageTypes, "storage >= 0 && storage < file::numStorageTypes"},
        {rtSound, "n", "d", file::stNone, nullptr},
        {rtSound, longName.c_str(), "d", kData, nullptr},
    };
    for (const Case& c : cases) {
        test::AssertCapture asserts;
        wantLoaded(c.type, c.name, c.directory, c.storage);
        EXPECT_FALSE(loadInstantly(c.type, c.name, c.directory, c.storage));
        EXPECT_FALSE(unloadInstantly(c.type, c.name, c.directory, c.storage));
        EXPECT_EQ(getResourceState(c.type, c.name, c.directory, c.storage), rsNumStates);
        if (c.report) {
            EXPECT_TRUE(asserts.has(c.report)) << c.report;
            for (const test::RaisedAssert& raised : asserts.raised())
                EXPECT_FALSE(raised.fatal);
        } else {
            EXPECT_EQ(asserts.count(), 0u);
        }
    }
    EXPECT_TRUE(kinds().ops().empty());
}

TEST_F(LoaderTest, FullTableRefusesTheNextRecord) {
    for (uint32_t i = 0; i < kMaxResources; ++i)
        wantLoaded(rtSound, std::to_string(i).c_str(), "dir", kData);
    test::AssertCapture asserts;
    wantLoaded(rtSound, "one-too-many", "dir", kData);
    EXPECT_TRUE(asserts.has("gResources.canAdd()"));
    EXPECT_EQ(getResourceState(rtSound, "one-too-many", "dir", kData), rsNumStates);
    EXPECT_FALSE(loadInstantly(rtSound, "one-too-many", "dir", kData));
    EXPECT_EQ(getResourceState(rtSound, "1023", "dir", kData), rsUnloaded);
}

TEST_F(LoaderTest, WorkerWaitsWhileTheApplicationIsInTheBackground) {
    wantLoaded(rtSound, "s", "dir", kData);
    event::send(EVENT_APP_ENTERED_BACKGROUND, nullptr);
    processResourcesAsync();
    for (int i = 0; i < 10; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(kinds().ops().empty());
    EXPECT_TRUE(isProcessingAsync());
    event::send(EVENT_APP_ENTERED_FOREGROUND, nullptr);
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(kinds().ops(), Strings{"load s"});
}

int gAcquires = 0;
std::atomic<int> gReleases{0};
bool failingAcquire() {
    ++gAcquires;
    return false;
}
bool countingRelease() {
    ++gReleases;
    return true;
}
bool countingAcquire() {
    ++gAcquires;
    return true;
}
bool rendererExists() {
    return true;
}

TEST_F(LoaderTest, ContextFailureIsReportedOnceAndRetriedWithALimit) {
    gAcquires = 0;
    platform::setAcquireLoaderContextCallback(&failingAcquire);
    resource_loader::setRendererQuery(&rendererExists);
    test::LogCapture log;
    wantLoaded(rtSound, "s", "dir", kData);
    processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(gAcquires, kMaxContextAttempts);
    EXPECT_EQ(log.countOf("resource loader can't make its graphics context current\n"), 1u);
    EXPECT_EQ(events.loaded, std::vector<int>{0});
    const std::vector<Call> calls = kinds().snapshot();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onMainThread); // done where the render context is current
    EXPECT_TRUE(hasState(rtSound, "s", rsLoaded));
}

TEST_F(LoaderTest, WorkerBindsAndReleasesTheContextOnlyWithARenderer) {
    gAcquires = 0;
    gReleases = 0;
    platform::setAcquireLoaderContextCallback(&countingAcquire);
    platform::setReleaseLoaderContextCallback(&countingRelease);
    wantLoaded(rtSound, "a", "dir", kData);
    processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(gAcquires, 0);

    resource_loader::setRendererQuery(&rendererExists);
    events.loaded.clear();
    wantLoaded(rtSound, "b", "dir", kData);
    processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(gAcquires, 1);
    EXPECT_EQ(gReleases.load(), 1);
}

TEST_F(LoaderTest, ShutdownJoinsTheWorkerAndUnloadsEverything) {
    kinds().allowed = 0;
    wantLoaded(rtMaterial, "m1", "dir", kData);
    wantLoaded(rtMaterial, "m2", "dir", kData);
    processResourcesAsync();
    ASSERT_TRUE(runFramesUntil([] { return kinds().ops().size() == 1; }));
    // The worker sits inside the load of m1 when the shutdown begins; it may go on once the
    // shutdown has asked it to stop. The bound only keeps a shutdown that never asks from hanging.
    std::thread opener([] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!isCancelRequested() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kinds().allowed = 1 << 30;
    });
    shutdownLoader();
    opener.join();
    EXPECT_EQ(kinds().ops(), (Strings{"load m1", "unload m1"}));
    EXPECT_TRUE(kinds().snapshot().back().onMainThread);
    EXPECT_EQ(getResourceState(rtMaterial, "m1", "dir", kData), rsNumStates);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(events.loaded.empty()); // the stopped run is not announced

    // A new start begins with an empty table.
    resource_loader::init();
    EXPECT_TRUE(loadInstantly(rtSound, "again", "dir", kData));
    resource_loader::shutdown();
}

// unloadResource: a record the loader never saw counts as loaded (loaded outside the loader), so
// processing unloads it; a known record just changes its wish.
// The handlers' seam is filled once every type has its load, and every type that unloads (atlases,
// materials, sounds) its unload; models and animations have none.
TEST_F(LoaderTest, TheHandlersSeamIsFilledOnlyWithEveryOperationTheTypesNeed) {
    const seams::Row* row = seams::find("resource_loader::setTypeHandlers");
    ASSERT_NE(row, nullptr);
    struct Case {
        const char* what;
        int type;
        TypeHandlers handlers;
        bool filled;
    };
    const Case cases[] = {
        {"every operation", rtAtlas, {&loader_test::loadPlain, &loader_test::unloadPlain}, true},
        {"a sound without its unload", rtSound, {&loader_test::loadPlain, nullptr}, false},
        {"an atlas without its unload", rtAtlas, {&loader_test::loadPlain, nullptr}, false},
        {"a material without its load", rtMaterial, {nullptr, &loader_test::unloadKept}, false},
        {"a model without an unload", rtModel, {&loader_test::loadKept, nullptr}, true},
        {"an animation without its load", rtAnimation, {}, false},
    };
    for (const Case& c : cases) {
        loader_test::registerKinds();
        ASSERT_TRUE(setTypeHandlers(c.type, c.handlers)) << c.what;
        EXPECT_EQ(row->filled(), c.filled) << c.what;
    }
    loader_test::registerKinds();
}

TEST_F(LoaderTest, UnloadResourceMarksTheRecordWantedUnloaded) {
    unloadResource(rtSound, "preloaded", "", kData);
    EXPECT_EQ(getResourceState(rtSound, "preloaded", "", kData), int(rsLoaded));
    EXPECT_TRUE(kinds().ops().empty());
    processResourcesBlocking();
    EXPECT_EQ(kinds().ops(), std::vector<std::string>{"unload preloaded"});
    EXPECT_EQ(getResourceState(rtSound, "preloaded", "", kData), int(rsUnloaded));

    ASSERT_TRUE(loadInstantly(rtSound, "known", "", kData));
    unloadResource(rtSound, "known", "", kData);
    unloadResource(rtSound, "never", "", kData);
    processResourcesBlocking();
    EXPECT_EQ(kinds().ops(),
              (std::vector<std::string>{"unload preloaded", "load known", "unload known", "unload never"}));
}

} // namespace

} // namespace resource_loader_test
