/*
 * Drives the application core through its public entry points and checks what comes out: events,
 * platform hook calls, log text, assertions and the state of the modules it starts. The AppTest
 * fixture starts a core for each test, with callbacks that write into the globals below, and stops
 * it afterwards. Network addresses point at a port that does not answer, so the tests send the
 * start and download events themselves and decide when a frame runs. Many checks compare a whole
 * recorded list, so an extra event or hook call fails them as surely as a missing one.
 */
#include "native/app/app.h"

#include "native/common/account_new.h"
#include "native/common/config.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/textureloader.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/tools/performance_tester.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/page/page.h"
#include "native/ui/page_manager/page_manager.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/silent_port.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace app_test {

namespace {

// The queue that the start creates and the stop removes; its presence tells the tests whether the
// core's modules are still up.
constexpr int kAppQueue = 0;

std::vector<uint8_t> gEvents;            // ids the test listened to, in delivery order
std::vector<task::Task*> gReportedTasks; // tasks announced as finished
std::vector<std::string> gHookCalls;
app::InputEvent gLastInput;
bool gInContentComplete = false; // inside the dispatch of the content download's end
bool gCompletedInsideContentEvent = false;
bool gQueueAliveAtShutdownEvent = false;

// Besides the id, this notes state that can only be seen during the delivery: whether the queue
// still exists at the shutdown event, and whether the loading ended inside another event's
// dispatch.
void recordEvent(uint8_t id, void* data) {
    gEvents.push_back(id);
    if (id == EVENT_TASK_FINISHED && data)
        gReportedTasks.push_back(static_cast<task::TaskResult*>(data)->task);
    // Copied by value, so the tests can compare the record after the dispatch has returned.
    if (id == EVENT_INPUT) gLastInput = *static_cast<app::InputEvent*>(data);
    if (id == EVENT_INITIAL_LOADING_COMPLETE && gInContentComplete) gCompletedInsideContentEvent = true;
    if (id == EVENT_APP_SHUTDOWN) gQueueAliveAtShutdownEvent = vary::hasQueue(kAppQueue);
}

// Returning true lets a test tell an installed hook from a cleared one, for which
// platform::trackEvent gives false.
bool setCustomParam(const char* key, const char* value) {
    gHookCalls.push_back(std::string("param ") + key + "=" + value);
    return true;
}

// The four parts are joined with slashes, so an empty last value shows as a trailing slash in the
// expected lists.
bool trackEvent(const char* category, const char* action, const char* label, const char* value) {
    gHookCalls.push_back(std::string("track ") + category + "/" + action + "/" + label + "/" + value);
    return true;
}

void closeLoadingWindow() {
    gHookCalls.push_back("close loading window");
}

void setLoadingProgress(int progress) {
    gHookCalls.push_back("progress " + std::to_string(progress));
}

// The content and start events are left out on purpose of the lists: tests send those themselves
// and then compare gEvents as a whole, so an id added here changes what they must expect.
const uint8_t kRecordedIds[] = {EVENT_APP_ACTIVATED,
                                EVENT_APP_DEACTIVATED,
                                EVENT_INPUT,
                                EVENT_BACK_PRESSED,
                                EVENT_INITIAL_LOADING_COMPLETE,
                                EVENT_APP_ENTERED_BACKGROUND,
                                EVENT_APP_ENTERED_FOREGROUND,
                                EVENT_APP_SHUTDOWN,
                                EVENT_TASK_FINISHED};

// Has to run before app::init, because the start already reports parameters and tracking calls
// through these hooks. The free space is 2^40 bytes, which needs the 64-bit operand to be shifted
// without overflow.
void installHooks() {
    platform::setSetCustomParamCallback(&setCustomParam);
    platform::setTrackEventCallback(&trackEvent);
    platform::setCloseLoadingWindowCallback(&closeLoadingWindow);
    platform::setSetLoadingProgressCallback(&setLoadingProgress);
    // A large disk: a queued download starts.
    platform::setGetFreeSpaceCallback([](const char*) -> int64_t { return int64_t(1) << 40; });
}

app::StartupInfo makeInfo() {
    app::StartupInfo info;
    // This also wipes the constructor's defaults, so the render API and the scales must be set
    // after it; a scale left at zero is one that setScales would refuse.
    std::memset(static_cast<void*>(&info), 0, sizeof info); // producers clear the record first
    std::strcpy(info.resourcesPath, "../../resources.src");
    std::strcpy(info.documentsPath, "documents");
    std::strcpy(info.cachePath, "cache");
    std::strcpy(info.publicDocumentsPath, "public_documents");
    std::strcpy(info.storagePath, "storage");
    std::strcpy(info.deviceId, "0123456789abcdef");
    std::strcpy(info.androidDeviceId, "android-1");
    info.renderApi = app::kRenderApiDirect3D9; // the recording device: no display needed
    info.screenScale = 1.0f;
    info.inputScale = 1.0f;
    return info;
}

// A running engine: the core started with recording hooks and listeners.
class AppTest : public testing::Test {
protected:
    // The globals outlive each fixture, so they are emptied before the core starts. If an
    // assertion here fails, the test body is skipped but TearDown still runs.
    void SetUp() override {
        gEvents.clear();
        gReportedTasks.clear();
        gHookCalls.clear();
        gLastInput = app::InputEvent();
        gInContentComplete = false;
        gCompletedInsideContentEvent = false;
        gQueueAliveAtShutdownEvent = false;
        // Comes after gHookCalls is cleared and before the start, so the list holds the start's
        // calls from the first one on.
        installHooks();
        // The start's define request waits on the silent port until the engine stops, so the start
        // never completes on its own and reaches no other server: the tests play the start answer.
        ASSERT_TRUE(mSilent.ready());
        ASSERT_TRUE(account_new::setDefineServiceURL(mSilent.url().c_str()));
        ASSERT_TRUE(GSProtocol::setBaseURL(mSilent.url().c_str()));
        // The platform layer makes the folders of the start record before the start.
        for (const char* folder : {"documents", "cache", "public_documents", "storage"})
            std::filesystem::create_directories(folder);
        // The listeners are added after the start, so each test begins with an empty gEvents,
        // whatever the start itself sends.
        app::init(makeInfo());
        listen();
    }
    void TearDown() override {
        // Some tests stop the core themselves, and a second stop raises an assertion; an instance
        // id of 0 marks a stopped core.
        if (app::getInstanceId() != 0) app::shutdown();
        platform::reset();
    }

    static void listen() {
        for (uint8_t id : kRecordedIds)
            event::registerCallback(id, &recordEvent);
    }

    static bool sawEvent(uint8_t id) {
        for (uint8_t seen : gEvents)
            if (seen == id) return true;
        return false;
    }

    // 0.02 s lies between the queue's minimum step of 0.01 and its maximum of 0.05, so one call is
    // enough to run the queue's handlers with an uncut step.
    static void frame() { app::update(0.02f); }

    // As a member it lives until after TearDown, so the port is still there while the core stops
    // and drops its waiting requests.
    test::SilentPort mSilent;

    // A pack whose download the start answer queued; it stays in flight on the silent port, so the
    // tests play the content module's reports.
    void queuePendingDownload() {
        // The assertions in this helper end only the helper, not the test that called it.
        content::ContentData* pack = content::findOrAdd("pack");
        ASSERT_NE(pack, nullptr);
        const std::string url = mSilent.url("/pack.zip");
        ASSERT_TRUE(content::addDownload(pack, url.c_str(), 100, false, "0123456789abcdef0123456789abcdef"));
    }
};

// Needs no running core, so it is a plain TEST; it looks at freshly constructed records, without
// the clearing that makeInfo does.
TEST(AppRecordTest, DefaultsOfTheRecords) {
    app::StartupInfo info;
    EXPECT_STREQ(info.resourcesPath, "");
    EXPECT_STREQ(info.deviceId, "");
    EXPECT_STREQ(info.patchArchivePath, "");
    EXPECT_EQ(info.renderApi, -1);
    EXPECT_EQ(info.screenScale, 1.0f);
    EXPECT_EQ(info.reservedScale, 1.0f);
    EXPECT_EQ(info.inputScale, 1.0f);

    app::InputEvent input;
    EXPECT_EQ(input.type, 0);
    EXPECT_EQ(input.numTouches, 0);
    EXPECT_EQ(input.touches[9], math::Vec2(0.0f, 0.0f));
    EXPECT_EQ(input.prevChangedTouches[0], math::Vec2(0.0f, 0.0f));
    EXPECT_EQ(input.key, 0);
    EXPECT_EQ(input.modifiers, 0);
}

// The count goes on through the process, so the first id depends on the tests run before; only the
// step of one between two starts is fixed.
TEST_F(AppTest, InstanceIdCountsStartsAndIsZeroWhileStopped) {
    int first = app::getInstanceId();
    EXPECT_GE(first, 1);
    app::shutdown();
    EXPECT_EQ(app::getInstanceId(), 0);
    app::init(makeInfo());
    EXPECT_EQ(app::getInstanceId(), first + 1);
}

TEST_F(AppTest, StartCopiesTheRecordAndCutsUnterminatedTexts) {
    const app::StartupInfo* info = app::getStartupInfo();
    EXPECT_STREQ(info->resourcesPath, "../../resources.src");
    EXPECT_STREQ(info->deviceId, "0123456789abcdef");
    EXPECT_EQ(info->renderApi, app::kRenderApiDirect3D9);

    app::shutdown();
    app::StartupInfo filled = makeInfo();
    // The whole field is filled, leaving no terminator. The stored copy must give up its last byte
    // for one, hence the expected lengths of size minus one.
    std::memset(filled.deviceId, 'x', sizeof filled.deviceId);
    std::memset(filled.cachePath, 'c', sizeof filled.cachePath);
    app::init(filled);
    EXPECT_EQ(std::strlen(app::getStartupInfo()->deviceId), size_t(app::kIdSize - 1));
    EXPECT_EQ(std::strlen(app::getStartupInfo()->cachePath), size_t(app::kPathSize - 1));
}

// The list was emptied just before the start, so this fixes both the content and the order of the
// calls made during it.
TEST_F(AppTest, StartReportsThePlatformParametersAndTheStartEvent) {
    const std::vector<std::string> expected = {
        "param platform=win32",
        "param kiv_app_version=4.0.1",
        "param android_device_id=android-1",
        "track start_game/engine_init/system/",
        // The account service's start: a new player without an id, then the define request.
        "param kiv_account_id=",
        "track start_game/engine_init/define_service_start/",
    };
    EXPECT_EQ(gHookCalls, expected);
}

TEST_F(AppTest, StartCreatesTheAppQueueWithItsSteps) {
    EXPECT_EQ(vary::getCapacity(kAppQueue), 24);
    // Static, so the lambda can use it without a capture; it is cleared because the test may run
    // more than once in a process.
    static std::vector<float> steps;
    steps.clear();
    vary::addVaryHandler([](float dt) { steps.push_back(dt); }, kAppQueue);
    app::update(0.005f); // below the minimum step of 0.01
    EXPECT_TRUE(steps.empty());
    // The short step was kept, not lost: 0.005 + 0.006 = 0.011 passes the minimum and arrives as
    // one step.
    app::update(0.006f);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0], 0.011f, 1e-6f);
    app::update(1.0f); // capped at the maximum step
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_FLOAT_EQ(steps[1], 0.05f);
}

TEST_F(AppTest, StartAndStopLogInOrder) {
    // Opened after the fixture's own start, so the greeting found below belongs to the restart and
    // must follow the farewell.
    test::LogCapture log;
    app::shutdown();
    app::init(makeInfo());
    std::string text = log.text();
    size_t shutdowning = text.find("Shutdowning...\n");
    size_t goodBye = text.find("Good bye...\n");
    size_t hello = text.find("Hello world!\n");
    // Checked before the order, since npos is the largest size_t and a missing last text would
    // pass the comparisons.
    ASSERT_NE(shutdowning, std::string::npos);
    ASSERT_NE(goodBye, std::string::npos);
    ASSERT_NE(hello, std::string::npos);
    EXPECT_LT(shutdowning, goodBye);
    EXPECT_LT(goodBye, hello);
}

TEST_F(AppTest, ShutdownAnnouncesItselfFirstThenStopsTheModules) {
    app::shutdown();
    // The announcement comes before the modules stop; only the tasks they end may report after it.
    const auto announced = std::find(gEvents.begin(), gEvents.end(), EVENT_APP_SHUTDOWN);
    // Must hold before the next check, which steps one past this position.
    ASSERT_NE(announced, gEvents.end());
    EXPECT_TRUE(
        std::all_of(announced + 1, gEvents.end(), [](uint8_t id) { return id == EVENT_TASK_FINISHED; }));
    // The value was taken inside the delivery; by now the queue is gone, as the next line shows.
    EXPECT_TRUE(gQueueAliveAtShutdownEvent);
    EXPECT_FALSE(vary::hasQueue(kAppQueue));
    // A stopped task module refuses new work with null instead of starting a thread nobody would
    // wait for.
    EXPECT_EQ(task::create([](void* arg) { return arg; }, nullptr), nullptr);
    gEvents.clear();
    event::send(EVENT_APP_ACTIVATED, nullptr); // delivery is off
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(platform::trackEvent("a", "b", "c", "d")); // hooks cleared
}

TEST_F(AppTest, StartingTwiceOrStoppingTwiceRaisesItsAssertion) {
    int id = app::getInstanceId();
    {
        // The inner scope ends this capture before the second one begins, so each check sees the
        // assertion of its own call.
        test::AssertCapture asserts;
        app::init(makeInfo());
        EXPECT_TRUE(asserts.has("gIsInited == false"));
    }
    // The refused second start must not count as an instance.
    EXPECT_EQ(app::getInstanceId(), id);
    app::shutdown();
    test::AssertCapture asserts;
    app::shutdown();
    EXPECT_TRUE(asserts.has("gIsInited == true"));
}

TEST_F(AppTest, LifeCycleEntryPointsSetFlagsAndPostTheirEvents) {
    EXPECT_TRUE(app::isActive());
    EXPECT_FALSE(app::isInBackground());
    struct Case {
        void (*call)();
        uint8_t id;
        bool active;
        bool background;
    };
    // The rows form one sequence, and each expects the state left by all rows before it. Returning
    // to the foreground clears only the background flag; the core stays inactive until onActivate.
    const Case cases[] = {
        {&app::onDeactivate, EVENT_APP_DEACTIVATED, false, false},
        {&app::onEnterBackground, EVENT_APP_ENTERED_BACKGROUND, false, true},
        {&app::onEnterForeground, EVENT_APP_ENTERED_FOREGROUND, false, false},
        {&app::onActivate, EVENT_APP_ACTIVATED, true, false},
        {&app::onBackPressed, EVENT_BACK_PRESSED, true, false},
    };
    for (const Case& c : cases) {
        gEvents.clear();
        c.call();
        // Compared without a frame in between, so the event must be delivered within the call, and
        // be the only one.
        EXPECT_EQ(gEvents, std::vector<uint8_t>{c.id});
        EXPECT_EQ(app::isActive(), c.active);
        EXPECT_EQ(app::isInBackground(), c.background);
    }
}

TEST_F(AppTest, RestartResetsTheFlags) {
    app::onDeactivate();
    app::onEnterBackground();
    // This flag has no getter used here, so its reset is shown by its effect: the start answer
    // after the restart must not log the pause.
    app::setPauseBeforeContentDownload(true);
    app::shutdown();
    app::init(makeInfo());
    EXPECT_TRUE(app::isActive());
    EXPECT_FALSE(app::isInBackground());
    test::LogCapture log;
    event::send(EVENT_APPLICATION_STARTED, nullptr);
    EXPECT_FALSE(log.contains("paused"));
}

TEST_F(AppTest, InputTouchesAreScaledAndScrollKeptRaw) {
    // Only the second scale applies to input: a touch at (100, 50) arrives as (200, 100), while
    // the first scale stays at 1.
    app::setScales(1.0f, 2.0f);
    app::InputEvent input;
    input.type = app::ieTouchMoved;
    input.numTouches = 1;
    input.touches[0] = {100.0f, 50.0f};
    input.prevTouches[0] = {90.0f, 40.0f};
    input.touches[1] = {7.0f, 7.0f}; // beyond the used entries
    input.numChangedTouches = 1;
    input.changedTouches[0] = {100.0f, 50.0f};
    input.prevChangedTouches[0] = {90.0f, 40.0f};
    input.scrollPos = {30.0f, 20.0f};
    input.scrollDelta = {-12.0f, -12.0f};
    input.key = 65;
    input.modifiers = app::kModCtrl | app::kModAlt;

    app::onInput(&input);
    ASSERT_EQ(gEvents, std::vector<uint8_t>{EVENT_INPUT});
    EXPECT_EQ(gLastInput.type, app::ieTouchMoved);
    EXPECT_EQ(gLastInput.touches[0], math::Vec2(200.0f, 100.0f));
    EXPECT_EQ(gLastInput.prevTouches[0], math::Vec2(180.0f, 80.0f));
    EXPECT_EQ(gLastInput.changedTouches[0], math::Vec2(200.0f, 100.0f));
    EXPECT_EQ(gLastInput.prevChangedTouches[0], math::Vec2(180.0f, 80.0f));
    // The count was 1, so the second entry passes through unscaled.
    EXPECT_EQ(gLastInput.touches[1], math::Vec2(7.0f, 7.0f));
    EXPECT_EQ(gLastInput.scrollPos, math::Vec2(30.0f, 20.0f));
    EXPECT_EQ(gLastInput.scrollDelta, math::Vec2(-12.0f, -12.0f));
    EXPECT_EQ(gLastInput.key, 65);
    EXPECT_EQ(gLastInput.modifiers, app::kModCtrl | app::kModAlt);
    EXPECT_EQ(input.touches[0], math::Vec2(100.0f, 50.0f)); // the producer's record is untouched
}

TEST_F(AppTest, InputWithCountsOutOfRangeStaysInsideTheRecord) {
    app::setScales(1.0f, 3.0f);
    app::InputEvent input;
    // Each slot gets the same value, so the last one shows how far the scaling went.
    for (int i = 0; i < app::kMaxTouches; ++i)
        input.touches[i] = {1.0f, 1.0f};
    // A count of 1000 must be treated as at most kMaxTouches: the last slot becomes 1 * 3 = 3 and
    // nothing past the array is touched. A count of -4 is delivered as 0.
    input.numTouches = 1000;
    input.numChangedTouches = -4;
    app::onInput(&input);
    EXPECT_EQ(gLastInput.touches[app::kMaxTouches - 1], math::Vec2(3.0f, 3.0f));
    EXPECT_EQ(gLastInput.numChangedTouches, 0);
    gEvents.clear();
    // A null record is dropped without an event.
    app::onInput(nullptr);
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(AppTest, ScalesAboveZeroAreStoredOthersRefused) {
    app::setScales(2.0f, 0.5f);
    EXPECT_EQ(app::getStartupInfo()->screenScale, 2.0f);
    EXPECT_EQ(app::getStartupInfo()->inputScale, 0.5f);
    // One half of each pair is valid, yet the call is refused as a whole. The valid halves are 1,
    // unlike the stored 2 and 0.5, so a half-stored pair would show.
    const float invalid[][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {-1.0f, 1.0f}, {1.0f, -2.0f}};
    for (const auto& scales : invalid) {
        test::AssertCapture asserts;
        app::setScales(scales[0], scales[1]);
        EXPECT_TRUE(asserts.has("screenScale > 0 && inputScale > 0"));
        EXPECT_EQ(app::getStartupInfo()->screenScale, 2.0f);
        EXPECT_EQ(app::getStartupInfo()->inputScale, 0.5f);
    }
}

TEST_F(AppTest, TheRendererRunsFromStartToStopAtTheRecordsScale) {
    Render* render = Render::getInstance();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->getAPI(), app::kRenderApiDirect3D9);
    EXPECT_EQ(render->getContentScale(), 1.0f);
    app::setScales(2.0f, 1.0f);
    EXPECT_EQ(render->getContentScale(), 2.0f);
    // Drops the device calls made during the start, so only those of the one frame below remain.
    dx9::recorder::clearCalls();
    app::render();
    const std::vector<std::string> frame = {"BeginScene()", "EndScene()", "Present()"};
    // Other device calls may come between these three, so they are filtered out; order and number
    // of the three are still checked.
    std::vector<std::string> calls;
    for (const std::string& call : dx9::recorder::calls())
        if (call == frame[0] || call == frame[1] || call == frame[2]) calls.push_back(call);
    EXPECT_EQ(calls, frame);
    app::shutdown();
    EXPECT_EQ(Render::getInstance(), nullptr);
    EXPECT_EQ(dx9::recorder::liveObjects(), 0) << "the device is released";
}

TEST_F(AppTest, TheGameSoundListenerFollowsTheCamera) {
    Render* render = Render::getInstance();
    ASSERT_NE(render, nullptr);
    render->getCamera()->setPosition(glm::vec2(120.0f, -40.0f));
    GameSoundGroup::setScale(1.0f);
    // The listener takes the camera's position during the update, so the update has to follow the
    // move.
    GameSoundGroup::updateAll(0.0f);
    EXPECT_EQ(GameSoundGroup::getListenerPos(), math::Vec2(120.0f, -40.0f));
    app::shutdown();
    GameSoundGroup::updateAll(0.0f);
    EXPECT_EQ(GameSoundGroup::getListenerPos(), math::Vec2(0.0f, 0.0f)) << "no camera once stopped";
}

TEST_F(AppTest, ARendererThatCannotStartRaisesItsAssertion) {
    // The fixture's renderer is already running, so the core is stopped first; only a new start
    // creates a device again.
    app::shutdown();
    dx9::recorder::failCall("CreateDevice", dx9::D3DERR_INVALIDCALL);
    test::AssertCapture asserts;
    app::init(makeInfo());
    EXPECT_TRUE(asserts.has("renderInit"));
    // The recorder's state is shared by the tests, so the planned failure is lifted before the
    // next one starts its device.
    dx9::recorder::reset();
}

TEST_F(AppTest, RenderWithoutRendererDrawsNothing) {
    // Removes the renderer under a running core, so app::render has to cope with its absence, and
    // so does the stop in TearDown.
    Render::shutdown();
    const std::vector<std::string> startCalls = gHookCalls;
    app::render();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(gHookCalls, startCalls);
}

int gConfigChecks = 0; // config update checks ended; without a game-server client each fails at once
// Kept apart from recordEvent, so these checks do not turn up in the event lists that other tests
// compare.
void countConfigCheck(uint8_t, void*) {
    ++gConfigChecks;
}

// The services below learn of the start record and of the initial loading through the hooks init
// installs: the define address carries the device id, and an activation checks the configs for
// updates only once the initial loading is over.
TEST_F(AppTest, StartHandsTheDeviceIdsAndTheLoadingStateToTheServices) {
    account_new::PathString url;
    ASSERT_TRUE(account_new::_makeDefineURL(url));
    EXPECT_NE(std::string(url.c_str()).find("&device_uid=0123456789abcdef"), std::string::npos)
        << url.c_str();

    gConfigChecks = 0;
    event::registerCallback(EVENT_CONFIG_REQUEST_COMPLETE, &countConfigCheck);
    test::LogCapture quiet;
    app::onActivate();
    EXPECT_EQ(gConfigChecks, 0) << "checked while the initial loading runs";
    event::send(EVENT_APPLICATION_STARTED, nullptr); // nothing to download: finishes at once
    frame();
    ASSERT_TRUE(app::isInitialLoadingComplete());
    // Taken as a base because the end of the loading may have run checks of its own; only the one
    // added by the next activation matters.
    const int loaded = gConfigChecks;
    app::onActivate();
    EXPECT_EQ(gConfigChecks, loaded + 1);
    event::unregisterCallback(EVENT_CONFIG_REQUEST_COMPLETE, &countConfigCheck);
}

TEST_F(AppTest, InitialLoadingCompletesOnTheFrameAfterTheDownload) {
    // Without a queued download the start answer would finish the loading by itself, and the
    // progress and completion events would not be followed.
    queuePendingDownload();
    gHookCalls.clear();
    event::send(EVENT_APPLICATION_STARTED, nullptr);
    event::send(EVENT_CONTENT_DOWNLOADING_PROGRESS, reinterpret_cast<void*>(intptr_t(4500)));
    // The flag brackets the dispatch: if the end of the loading were announced from inside this
    // event, recordEvent would note it. The announcement must wait for the next frame.
    gInContentComplete = true;
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, reinterpret_cast<void*>(intptr_t(0)));
    gInContentComplete = false;
    EXPECT_FALSE(gCompletedInsideContentEvent);
    EXPECT_FALSE(app::isInitialLoadingComplete());
    EXPECT_FALSE(sawEvent(EVENT_INITIAL_LOADING_COMPLETE));

    frame();
    EXPECT_TRUE(app::isInitialLoadingComplete());
    // The whole list is compared, so the loading must end with one announcement and no other
    // recorded event.
    EXPECT_EQ(gEvents, std::vector<uint8_t>{EVENT_INITIAL_LOADING_COMPLETE});
    const std::vector<std::string> expected = {
        "progress 4500",
        "track start_game/engine_init/static_content_update_finish/",
        "close loading window",
    };
    EXPECT_EQ(gHookCalls, expected);

    // The chain is over: later download events are not followed.
    gHookCalls.clear();
    event::send(EVENT_CONTENT_DOWNLOADING_PROGRESS, reinterpret_cast<void*>(intptr_t(100)));
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, nullptr);
    frame();
    EXPECT_TRUE(gHookCalls.empty());
    EXPECT_EQ(gEvents.size(), 1u);
}

// The core follows the download events only after the start answer, which is not sent here, so
// even the completion event leads nowhere.
TEST_F(AppTest, DownloadEventsBeforeTheStartAnswerAreIgnored) {
    gHookCalls.clear();
    event::send(EVENT_CONTENT_DOWNLOADING_PROGRESS, reinterpret_cast<void*>(intptr_t(100)));
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, nullptr);
    frame();
    EXPECT_TRUE(gHookCalls.empty());
    EXPECT_FALSE(app::isInitialLoadingComplete());
}

TEST_F(AppTest, PausedStartStopsBeforeTheDownloadAndLogsOnce) {
    app::setPauseBeforeContentDownload(true);
    test::LogCapture log;
    event::send(EVENT_APPLICATION_STARTED, nullptr);
    // Several frames, because a pause that was looked at on each of them would log again. Without
    // the pause, a start with nothing to download would be over after the first.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(log.countOf("App initialization was paused before content download...\n"), 1u);
    EXPECT_FALSE(app::isInitialLoadingComplete());
}

TEST_F(AppTest, RepeatedStartAnswerRegistersOnce) {
    queuePendingDownload();
    event::send(EVENT_APPLICATION_STARTED, nullptr);
    // The repeat arrives while the download is still pending, unlike in the next test, where it
    // comes at or after the end.
    event::send(EVENT_APPLICATION_STARTED, nullptr); // no duplicate registration assertion
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, nullptr);
    frame();
    EXPECT_EQ(gEvents, std::vector<uint8_t>{EVENT_INITIAL_LOADING_COMPLETE});
}

// A later authentication (the same event) must not run the initial-loading chain again: the
// texture cache, among others, registers once on its end.
TEST_F(AppTest, AuthenticationAfterTheInitialLoadingDoesNotEndItAgain) {
    // Both passes use the same core and the list is not cleared, so the count must still be 1
    // after the second pass.
    for (bool beforeTheFrame : {true, false}) {
        SCOPED_TRACE(beforeTheFrame ? "while the end is pending" : "after the end");
        if (beforeTheFrame) {
            event::send(EVENT_APPLICATION_STARTED, nullptr);
            event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, nullptr);
        }
        event::send(EVENT_APPLICATION_STARTED, nullptr); // nothing to download: finishes at once
        // Two frames, so that an end wrongly queued a second time would have been delivered before
        // the count.
        frame();
        frame();
        EXPECT_TRUE(app::isInitialLoadingComplete());
        EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), EVENT_INITIAL_LOADING_COMPLETE), 1);
    }
}

// No frame runs between the end of the download and the stop, so the announcement is still pending
// and must be dropped, not sent late.
TEST_F(AppTest, ShutdownBeforeTheAnnouncingFrameDropsIt) {
    event::send(EVENT_APPLICATION_STARTED, nullptr);
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, nullptr);
    app::shutdown();
    EXPECT_FALSE(sawEvent(EVENT_INITIAL_LOADING_COMPLETE));
    EXPECT_FALSE(app::isInitialLoadingComplete());
}

TEST_F(AppTest, FinishedTaskReachesTheMainThreadThroughTheFrame) {
    task::Task* t = task::create([](void* arg) { return arg; }, reinterpret_cast<void*>(intptr_t(9)));
    ASSERT_NE(t, nullptr);
    // Waiting here until the task is done makes the single frame below enough to deliver its
    // result.
    while (task::getTaskState(t) == task::tsRunning)
        task::sleep(1);
    frame();
    EXPECT_EQ(gEvents, std::vector<uint8_t>{EVENT_TASK_FINISHED});
}

// What a task saw when its function ended: the modules it uses were still there.
struct LateTask {
    // The fields are atomic because the task's thread writes them while the test's thread reads
    // them; self goes the other way.
    std::atomic<task::Task*> self{nullptr};
    std::atomic<bool> ended{false};
    std::atomic<bool> queueAlive{false};
    std::atomic<int64_t> memory{0};
};

// The number is arbitrary but recognisable: the task gets it only while the platform hooks are
// still installed.
int64_t totalMemory() {
    return 77;
}

TEST_F(AppTest, ShutdownWaitsForRunningTasksBeforeStoppingTheirModules) {
    platform::setGetTotalMemoryCallback(&totalMemory);
    LateTask late;
    task::Task* t = task::create(
        [](void* arg) -> void* {
            auto* state = static_cast<LateTask*>(arg);
            // Still running when the task module stops: it stays listed until the shutdown
            // lets go of every task, however long the modules before it take.
            while (!state->self.load() || task::getTaskState(state->self.load()) != 0)
                task::sleep(5);
            // These reads come after the module has let the task go, the latest moment at which
            // the queue and the hooks must still exist. The ended mark is stored last, so once it
            // is set the two values are too.
            state->queueAlive = vary::hasQueue(kAppQueue);
            state->memory = platform::getTotalMemory();
            state->ended = true;
            return nullptr;
        },
        &late);
    ASSERT_NE(t, nullptr);
    // The task may run before create has returned its handle, so it waits until the handle is
    // stored here.
    late.self = t;
    // Must not return before the task ends: the task writes into a local object of this test.
    app::shutdown();
    EXPECT_TRUE(late.ended);
    EXPECT_TRUE(late.queueAlive);
    EXPECT_EQ(late.memory, 77);
    // Other modules' tasks may end during the shutdown; this one is let go unannounced.
    EXPECT_EQ(std::count(gReportedTasks.begin(), gReportedTasks.end(), t), 0);
}

// The value counts KiB: 2 * 1024 * 1024 KiB are 2 GiB, which is 2048 in the MiB of the limits used
// below.
int64_t twoGiB() {
    return 2 * 1024 * 1024;
}

// A page with one button of 20 x 20 at (40, 30) under the interface root; its input goes to its
// tree, as the game's pages do, and its listener counts the clicks.
class ButtonPage : public Page, public UIElement::Listener {
public:
    bool init(const PageParams& params) override {
        Page::init(params);
        root = UIElement::createChild("buttonPage", UIElement::getRoot(), 0, true);
        UIElement* button = UIElement::createChild("ok", root, 0, true);
        button->setSize({20.0f, 20.0f});
        button->setPosition({40.0f, 30.0f}, true);
        button->button();
        // Listening on the page's root is enough to hear its child's clicks; the path then names
        // the child, here "ok".
        root->addListener(this);
        ++sLive;
        return true;
    }
    // The elements go before the base class shuts down, and the pointer is cleared because the
    // tree no longer holds them.
    void shutdown() override {
        UIElement::remove(root);
        root = nullptr;
        --sLive;
        Page::shutdown();
    }
    // A page gets the raw event and has to pass it to its own elements, or the button would see no
    // touch.
    void onTouch(const app::InputEvent& event) override { root->handleInput(event); }
    UIElement* getRootElement() const override { return root; }
    bool onButtonClicked(UIElement*, const char* path) override {
        sClicks.push_back(path);
        return true;
    }

    UIElement* root = nullptr;
    // Static, since the creator makes the page and the test holds no pointer to it; init adds one
    // and shutdown takes one off, so 0 means that each started page was stopped.
    static inline int sLive = 0;
    static inline std::vector<std::string> sClicks;
};

class ButtonPageCreator : public PageCreator {
public:
    // Returns a reference, so the name is kept in a member. It is the name under which the test
    // requests the page.
    const std::string& getName() const override { return mName; }
    Page* create() override { return new ButtonPage; }
    void destroy(Page* page) override { delete page; }

private:
    std::string mName = "ButtonPage";
};

// Previous and current positions are equal, so the touch does not move, and the single finger
// counts both as present and as changed.
app::InputEvent touch(int type, math::Vec2 point) {
    app::InputEvent event;
    event.type = type;
    event.numTouches = event.numChangedTouches = 1;
    event.touches[0] = event.prevTouches[0] = point;
    event.changedTouches[0] = event.prevChangedTouches[0] = point;
    return event;
}

// The start brings the page manager and the interface tree up: the root follows the screen size,
// a requested page comes on the next frame (not while the application is inactive), the
// platform's touches reach its button through the input scale, and the stop takes it all down.
TEST_F(AppTest, ThePlatformsTouchesReachAButtonOfTheCurrentPage) {
    ButtonPageCreator creator;
    pageprerequisites::registerCreator(&creator);
    // The list is static and would keep the clicks of an earlier run of this test.
    ButtonPage::sClicks.clear();
    UIElement* root = UIElement::getRoot();
    ASSERT_NE(root, nullptr);
    Render::getInstance()->setViewport(320, 240);
    // The root was made before the viewport was set, so equal sizes show that it follows the
    // change.
    EXPECT_EQ(root->getSize(), Render::getInstance()->getScreenSize());

    // With the core inactive, the frame must leave the request waiting; the first frame after
    // activation then carries it out.
    app::onDeactivate();
    page_manager::setPageToGo("ButtonPage", PageParams());
    frame();
    EXPECT_EQ(page_manager::getPage(), nullptr) << "switches wait while inactive";
    app::onActivate();
    frame();
    ASSERT_NE(page_manager::getPage(), nullptr);

    app::setScales(1.0f, 2.0f);
    const struct {
        math::Vec2 point; // as the platform reports it
        // The counts add up. With scale 2, (25, 20) becomes (50, 40) inside the button and (21,
        // 16) becomes (42, 32), also inside. The middle point (50, 40) would hit unscaled but
        // becomes (100, 80) and misses, so the count stays at 1.
        size_t clicks;
    } cases[] = {{{25.0f, 20.0f}, 1}, {{50.0f, 40.0f}, 1}, {{21.0f, 16.0f}, 2}};
    for (const auto& c : cases) {
        const app::InputEvent began = touch(app::ieTouchBegan, c.point);
        const app::InputEvent ended = touch(app::ieTouchEnded, c.point);
        // A click takes both halves, the press and the release at the same point.
        app::onInput(&began);
        app::onInput(&ended);
        EXPECT_EQ(ButtonPage::sClicks.size(), c.clicks) << c.point.x << ", " << c.point.y;
    }
    EXPECT_EQ(ButtonPage::sClicks.back(), "ok");

    app::shutdown();
    // Checked after the stop: the page must have been shut down by the core, not merely forgotten.
    EXPECT_EQ(ButtonPage::sLive, 0);
    EXPECT_EQ(UIElement::getRoot(), nullptr);
    EXPECT_EQ(page_manager::getPage(), nullptr);
    // The creator is a local object, so it must be unregistered before it goes out of scope; the
    // stop above has already ended its page.
    pageprerequisites::unregisterCreator(&creator);
}

// The device rating reads its limits from config 0 with the renderer's preferred texture extension.
TEST_F(AppTest, ThePerformanceTesterReadsConfigZeroAndThePreferredExtension) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem memory = plist::Elem(root).addDict("performance_test").addDict("memory");
    memory.addInt("limitLow", 0);
    memory.addInt("limitHigh", 1024);
    // The nested dictionary holds limits for one texture extension; the two outside it serve
    // extensions without an entry of their own.
    plist::Elem dds = memory.addDict(".dds");
    dds.addInt("limitLow", 1024);
    dds.addInt("limitHigh", 5120);
    ASSERT_TRUE(config::set(0, root, ""));
    platform::setGetTotalMemoryCallback(&twoGiB);
    // Copied into a string before the setting changes, so the shared extension can be put back for
    // later tests.
    const std::string previous = TextureLoader::getTextureExtension();
    const struct {
        const char* extension;
        float score;
    } cases[] = {{".dds", 0.25f}, {".png", 2.0f}};
    // The score is the place of the memory between the limits. For ".dds" it is (2048 - 1024) /
    // (5120 - 1024) = 0.25; ".png" has no entry and uses 0 and 1024, giving 2048 / 1024 = 2, so
    // the score is not capped at 1.
    for (const auto& c : cases) {
        TextureLoader::setTextureExtension(c.extension);
        // Called again on each pass, after the extension has changed, so the rating does not go on
        // with the earlier limits.
        performance_tester::init();
        performance_tester::testMemory();
        EXPECT_FLOAT_EQ(performance_tester::getMemoryScore(), c.score) << c.extension;
    }
    TextureLoader::setTextureExtension(previous.c_str());
    performance_tester::_reset();
}

} // namespace

} // namespace app_test
