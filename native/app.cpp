#include "native/app.h"

#include "native/common/localization.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/tools/profiler.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace app {

namespace {

constexpr int kAppQueue = 0;
constexpr uint8_t kEventAccountIdSet = 116;

std::atomic<bool> gIsInited{false};
std::atomic<bool> gInitialLoadingComplete{false};
std::atomic<bool> gActive{true};
std::atomic<bool> gInBackground{false};
std::atomic<bool> gPauseBeforeContentDownload{false};
std::atomic<int> gInstanceId{0};
std::atomic<int> gInstanceCounter{0};
StartupInfo gInfo;

// The file module's roots and archives come from the start record.
void initFiles() {
    file::Setup setup = {};
    setup.roots[file::stData] = gInfo.resourcesPath;
    setup.roots[file::stDocuments] = gInfo.documentsPath;
    setup.roots[file::stPersistentStorage] = gInfo.storagePath;
    setup.roots[file::stCache] = gInfo.cachePath;
    setup.roots[file::stNone] = "";
    setup.roots[file::stLocal] = gInfo.localPath;
    setup.roots[file::stPublicDocuments] = gInfo.publicDocumentsPath;
    setup.mainArchivePath = gInfo.mainArchivePath;
    setup.patchArchivePath = gInfo.patchArchivePath;
    file::init(setup);
}

void createAppQueue() {
    vary::QueueInfo info = {24, 0.01f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
    vary::createQueue(kAppQueue, info);
}

using ModuleFunc = void (*)();

// clang-format off
// Engine modules in start order. Modules that do not exist yet join at their places: fonts,
// renderer, debug drawing, localization, sound, network streams, game-server client, account,
// content, notifications, resource loader, pages and UI root, purchases, configs, texture cache
// and the script host after plist.
const ModuleFunc kStartOrder[] = {
    &prerequisites::init,
    &kiv_time::init,
    &initFiles,
    &vary::init,
    &createAppQueue,
    &event::init,
    &task::init,
    &plist::init,
    &localization::init,
};

// Stop order. Pages, scripts, UI, configs, purchases, account, game-server client, network
// streams, content and the resource loader join ahead of task::shutdown and stop their tasks
// there; task::shutdown then waits for every task thread before the modules the tasks use go
// away (sound, renderer and fonts join after it, localization and texture cache after
// vary::shutdown, next to files).
const ModuleFunc kStopOrder[] = {
    &task::shutdown,
    &vary::shutdown,
    &file::shutdown,
    &localization::shutdown,
    &plist::shutdown,
    &event::shutdown,
    &platform::reset,
    &kiv_time::shutdown,
    &prerequisites::shutdown,
};
// clang-format on

// The ids the core may be registered for; unknown registrations are passed over.
const uint8_t kEventIds[] = {EVENT_APPLICATION_STARTED,          kEventAccountIdSet,
                             EVENT_CONFIG_REQUEST_COMPLETE,      EVENT_CONTENT_REQUEST_COMPLETE,
                             EVENT_CONTENT_DOWNLOADING_COMPLETE, EVENT_CONTENT_DOWNLOADING_PROGRESS};

// Announces the end of the initial loading from the frame after the content download finished,
// not from inside the content module's event.
class OnInitialLoadingCompleteCaller : public Vary {
public:
    bool update(float) override {
        gInitialLoadingComplete = true;
        onInitialLoadingComplete();
        return false;
    }
    void destroy() override { delete this; }
};

template <size_t N> void terminate(char (&text)[N]) {
    text[N - 1] = 0;
}

// The record comes from the platform layer; every text is cut at its capacity.
void terminateTexts(StartupInfo& info) {
    terminate(info.resourcesPath);
    terminate(info.documentsPath);
    terminate(info.publicDocumentsPath);
    terminate(info.storagePath);
    terminate(info.cachePath);
    terminate(info.localPath);
    terminate(info.deviceId);
    terminate(info.advertisingId);
    terminate(info.androidDeviceId);
    terminate(info.mainArchivePath);
    terminate(info.patchArchivePath);
}

void scalePoints(math::Vec2* points, int count, float scale) {
    for (int i = 0; i < count; ++i)
        points[i] *= scale;
}

} // namespace

StartupInfo::StartupInfo()
    : resourcesPath(), documentsPath(), publicDocumentsPath(), storagePath(), cachePath(), localPath(),
      deviceId(), advertisingId(), androidDeviceId(), mainArchivePath(), patchArchivePath(), renderApi(-1),
      screenScale(1.0f), reservedScale(1.0f), inputScale(1.0f) {}

InputEvent::InputEvent()
    : type(0), touches(), prevTouches(), numTouches(0), changedTouches(), prevChangedTouches(),
      numChangedTouches(0), scrollPos(), scrollDelta(), key(0), modifiers(0) {}

void init(const StartupInfo& info) {
    if (!KIV_ASSERT(gIsInited == false)) return;
    gInstanceId = ++gInstanceCounter;
    KIV_LOG_INFO("Hello world!\n");
    gInfo = info;
    terminateTexts(gInfo);
    gIsInited = false;
    gInitialLoadingComplete = false;
    gActive = true;
    gInBackground = false;
    gPauseBeforeContentDownload = false;

    platform::setCustomParam("platform", "win32");
    platform::setCustomParam("kiv_app_version", "4.0.1");
    platform::setCustomParam("android_device_id", gInfo.androidDeviceId);
    platform::trackEvent("start_game", "engine_init", "system", "");

    for (ModuleFunc start : kStartOrder)
        start();

    event::registerCallback(EVENT_APPLICATION_STARTED, &onEvent);
    // The account sign-in starts here once the account service exists.
    gIsInited = true;
}

void shutdown() {
    if (!KIV_ASSERT(gIsInited == true)) return;
    gIsInited = false;
    gInitialLoadingComplete = false;
    KIV_LOG_INFO("Shutdowning...\n");
    event::send(EVENT_APP_SHUTDOWN, nullptr);
    profiler::shutdown();
    for (uint8_t id : kEventIds)
        event::unregisterCallback(id, &onEvent);

    for (ModuleFunc stop : kStopOrder)
        stop();

    KIV_LOG_INFO("Good bye...\n");
    gInstanceId = 0;
}

void update(float dt) {
    vary::update(dt);
}

void render() {
    // Draws through the renderer once it exists; without one there is nothing to draw.
}

const StartupInfo* getStartupInfo() {
    return &gInfo;
}

bool isActive() {
    return gActive;
}

bool isInBackground() {
    return gInBackground;
}

bool isInitialLoadingComplete() {
    return gInitialLoadingComplete;
}

int getInstanceId() {
    return gInstanceId;
}

void onActivate() {
    gActive = true;
    event::send(EVENT_APP_ACTIVATED, nullptr);
}

void onDeactivate() {
    gActive = false;
    event::send(EVENT_APP_DEACTIVATED, nullptr);
}

void onEnterBackground() {
    gInBackground = true;
    event::send(EVENT_APP_ENTERED_BACKGROUND, nullptr);
}

void onEnterForeground() {
    gInBackground = false;
    event::send(EVENT_APP_ENTERED_FOREGROUND, nullptr);
}

void onBackPressed() {
    event::send(EVENT_BACK_PRESSED, nullptr);
}

void onInput(const InputEvent* event) {
    if (!event) return;
    InputEvent scaled = *event;
    float scale = gInfo.inputScale;
    scaled.numTouches = std::clamp(scaled.numTouches, 0, kMaxTouches);
    scaled.numChangedTouches = std::clamp(scaled.numChangedTouches, 0, kMaxTouches);
    scalePoints(scaled.touches, scaled.numTouches, scale);
    scalePoints(scaled.prevTouches, scaled.numTouches, scale);
    scalePoints(scaled.changedTouches, scaled.numChangedTouches, scale);
    scalePoints(scaled.prevChangedTouches, scaled.numChangedTouches, scale);
    event::send(EVENT_INPUT, &scaled);
}

void onInitialLoadingComplete() {
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);
    platform::closeLoadingWindow();
}

void setScales(float screenScale, float inputScale) {
    if (!KIV_ASSERT(screenScale > 0 && inputScale > 0)) return;
    gInfo.screenScale = screenScale;
    gInfo.inputScale = inputScale;
    // The renderer takes the screen scale here once it exists.
}

void setPauseBeforeContentDownload(bool pause) {
    gPauseBeforeContentDownload = pause;
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_APPLICATION_STARTED:
        // Dropped first, so a repeated answer does not register twice.
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_COMPLETE, &onEvent);
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_PROGRESS, &onEvent);
        event::registerCallback(EVENT_CONTENT_DOWNLOADING_COMPLETE, &onEvent);
        event::registerCallback(EVENT_CONTENT_DOWNLOADING_PROGRESS, &onEvent);
        if (gPauseBeforeContentDownload) {
            KIV_LOG_INFO("App initialization was paused before content download...\n");
            return;
        }
        // The content download starts here once the content module exists.
        break;
    case EVENT_CONTENT_DOWNLOADING_COMPLETE: {
        platform::trackEvent("start_game", "engine_init", "static_content_update_finish", "");
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_COMPLETE, &onEvent);
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_PROGRESS, &onEvent);
        // The purchase service's product request goes here once the purchase queue exists.
        Vary* caller = new OnInitialLoadingCompleteCaller;
        if (!vary::add(caller, kAppQueue)) caller->destroy();
        break;
    }
    case EVENT_CONTENT_DOWNLOADING_PROGRESS:
        platform::setLoadingProgress(int(intptr_t(data)));
        break;
    default:
        break;
    }
}

} // namespace app
