#include "native/app/app.h"
#include "native/core/app_state.h"

#include "native/common/account_new.h"
#include "native/common/config.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/common/game_center.h"
#include "native/common/notification.h"
#include "native/common/purchase.h"
#include "native/common/video_ads_service.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/graphics/render.h"
#include "native/graphics/text/game_fonts.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/graphics/textureloader.h"
#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/lua/luakiv.h"
#include "native/media/music/music.h"
#include "native/media/sound/app_state.h"
#include "native/media/sound/soundloader.h"
#include "native/media/sound/soundmanager.h"
#include "native/network/analytics/game_analytics.h"
#include "native/network/chat/chat.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/network_stream.h"
#include "native/resources/localization.h"
#include "native/resources/resource_loader.h"
#include "native/tools/profiler.h"
#include "native/graphics/debug_draw/debug_draw.h"
#include "native/tools/performance_tester.h"
#include "native/tools/texture_cache.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/page_manager/page_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace app {

namespace {

constexpr int kAppQueue = 0;

std::atomic<bool> gIsInited{false};
std::atomic<bool> gInitialLoadingComplete{false};
std::atomic<bool> gActive{true};
std::atomic<bool> gInBackground{false};
std::atomic<bool> gPauseBeforeContentDownload{false};
bool gRunLoopEnded = false;      // main thread
bool gCompletionPending = false; // the initial loading ends on the next frame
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
    // What the program keeps is counted, and what a crash left goes, before anything is written.
    disk::walkAtStart();
}

void createAppQueue() {
    vary::QueueInfo info = {24, 0.01f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
    vary::createQueue(kAppQueue, info);
}

using ModuleFunc = void (*)();

void initNetworkStreams() {
    if (!network_stream::init()) KIV_LOG_ERROR("Network streams are not available!\n");
}

const char* accountId() {
    return account_new::getAccountId().c_str();
}

const char* languageName() {
    return localization::getLanguageName(localization::getLanguage());
}

// The client information of every request comes from the start record, the account service and
// the localization.
void initGameServerClient() {
    GSProtocol::setDeviceIds(gInfo.deviceId, gInfo.advertisingId, gInfo.androidDeviceId);
    GSProtocol::InfoSources sources;
    sources.accountId = &accountId;
    sources.controlParam = &account_new::getControlParam;
    sources.languageName = &languageName;
    GSProtocol::setInfoSources(sources);
    if (!GSProtocol::init()) KIV_LOG_ERROR("Game server client is not available!\n");
    game_analytics::init();
}

void shutdownGameServerClient() {
    game_analytics::shutdown();
    GSProtocol::shutdown();
}

// The texture cache takes its settings from the configs, which start before it.
void initTextureCache() {
    texture_cache::init();
    config::deliverTextureCacheSettings();
}

// The script host with the services' script functions; the chat lives below the application core
// and reaches its state through hooks.
void initScriptsAndChat() {
    luaKiv::init();
    chat::AppHooks hooks;
    hooks.isInBackground = &isInBackground;
    hooks.isActive = &isActive;
    hooks.getConfig = &config::get;
    chat::setAppHooks(hooks);
}

// The renderer for the record's API, at the record's scale, with its debug drawing.
void initRenderer() {
    KIV_ASSERT_MSG(Render::init(gInfo.renderApi), "renderInit");
    if (Render* render = Render::getInstance()) render->setContentScale(gInfo.screenScale);
    debugDraw::init();
}

// The text rasteriser with the game's fonts, before the renderer so the first frames have text.
void initFonts() {
    if (kiv_freetype::init()) kiv_freetype::loadGameFonts();
}

void shutdownRenderer() {
    debugDraw::shutdown();
    Render::shutdown();
}

bool rendererExists() {
    return Render::getInstance() != nullptr;
}

// Where the game sounds' listener stands: the 2-D camera's centre, (0, 0) without a renderer.
math::Vec2 cameraPosition() {
    Render* render = Render::getInstance();
    return render ? render->getCamera()->getPosition() : math::Vec2(0.0f, 0.0f);
}

// The sound layer: the manager on OpenAL (it works on without a device), the loaders, the music
// and the game sounds; the manager's update runs before the music's and the game sounds'.
void initSound() {
    sound::setActiveQuery(&isActive);
    SoundManager::init(SoundManager::apiOpenAL);
    SoundLoader::init();
    music::init();
    GameSound::init();
    GameSoundGroup::setCameraQuery(&cameraPosition);
}

void shutdownSound() {
    GameSoundGroup::setCameraQuery(nullptr);
    GameSound::shutdown();
    music::shutdown();
    SoundLoader::shutdown();
    SoundManager::shutdown();
    sound::setActiveQuery(nullptr);
}

// The page manager, then the interface tree; switches wait while the application is inactive. The
// tree's root takes the screen size from the renderer's next size change (the platform sets the
// viewport after the start) and follows it from then on.
void initPagesAndUI() {
    page_manager::setActiveQuery(&isActive);
    page_manager::init();
    UIElement::initUI();
}

void shutdownPages() {
    page_manager::shutdown();
    page_manager::setActiveQuery(nullptr);
}

// clang-format off
// Engine modules in start order. Fonts join beside the renderer after plist, when they exist.
const ModuleFunc kStartOrder[] = {
    &prerequisites::init,
    &kiv_time::init,
    &initFiles,
    &vary::init,
    &createAppQueue,
    &event::init,
    &task::init,
    &plist::init,
    &initFonts,
    &initRenderer,
    &localization::init,
    &initSound,
    &initNetworkStreams,
    &initGameServerClient,
    &game_center::init,
    &account_new::init,
    &content::init,
    &notification::init,
    &resource_loader::init,
    &initPagesAndUI,
    &purchase::init,
    &platform::initVideoAds,
    &config::init,
    &initTextureCache,
    &initScriptsAndChat,
};

// Stop order. Every module that runs tasks stops them first; task::shutdown then waits for every
// task thread before the modules the tasks use go away. The pages stop before the script host and
// the interface tree after it; fonts join beside the renderer after the resource loader (which
// joins its worker), when they exist.
// Sound stops once the tasks are joined, before the files it streams from close.
const ModuleFunc kStopOrder[] = {
    &shutdownPages,
    &luaKiv::shutdown,
    &UIElement::shutdownUI,
    &config::shutdown,
    &purchase::shutdown,
    &game_center::shutdown,
    &platform::shutdownVideoAds,
    &notification::shutdown,
    &account_new::shutdown,
    &chat::shutdown,
    &shutdownGameServerClient,
    &network_stream::shutdown,
    &content::shutdown,
    &resource_loader::shutdown,
    &shutdownRenderer,
    &kiv_freetype::shutdown,
    &task::shutdown,
    &shutdownSound,
    &vary::shutdown,
    &file::shutdown,
    &localization::shutdown,
    &texture_cache::shutdown,
    &plist::shutdown,
    &event::shutdown,
    &platform::reset,
    &kiv_time::shutdown,
    &prerequisites::shutdown,
};
// clang-format on

// The ids the core may be registered for; unknown registrations are passed over.
const uint8_t kEventIds[] = {EVENT_APPLICATION_STARTED,          EVENT_ACCOUNT_ID_CHANGED,
                             EVENT_CONFIG_REQUEST_COMPLETE,      EVENT_CONTENT_REQUEST_COMPLETE,
                             EVENT_CONTENT_DOWNLOADING_COMPLETE, EVENT_CONTENT_DOWNLOADING_PROGRESS};

// Announces the end of the initial loading from the frame after the content download finished,
// not from inside the content module's event.
class OnInitialLoadingCompleteCaller : public Vary {
public:
    bool update(float) override {
        gCompletionPending = false;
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

// The modules below the application core learn of it through the hooks it installs before they start.
void installHooks() {
    kiv_setOutOfMemoryHandler(&notifyOutOfMemory);
    account_new::setDeviceIds(gInfo.deviceId, gInfo.advertisingId);
    config::setInitialLoadingHook(&isInitialLoadingComplete);
    resource_loader::setRendererQuery(&rendererExists);
    performance_tester::Sources performance;
    performance.getConfig = &config::get;
    performance.getTextureExtension = &TextureLoader::getTextureExtension;
    performance_tester::setSources(performance);
}

} // namespace

StartupInfo::StartupInfo()
    : resourcesPath(), documentsPath(), publicDocumentsPath(), storagePath(), cachePath(), localPath(),
      deviceId(), advertisingId(), androidDeviceId(), mainArchivePath(), patchArchivePath(), renderApi(-1),
      screenScale(1.0f), reservedScale(1.0f), inputScale(1.0f) {}

void init(const StartupInfo& info) {
    if (!KIV_ASSERT(gIsInited == false)) return;
    gInstanceId = ++gInstanceCounter;
    app::setRunState(gInstanceId, true);
    KIV_LOG_INFO("Hello world!\n");
    gInfo = info;
    terminateTexts(gInfo);
    gIsInited = false;
    gInitialLoadingComplete = false;
    gCompletionPending = false;
    gActive = true;
    gInBackground = false;
    gPauseBeforeContentDownload = false;
    gRunLoopEnded = false;

    platform::setCustomParam("platform", "win32");
    platform::setCustomParam("kiv_app_version", "4.0.1");
    platform::setCustomParam("android_device_id", gInfo.androidDeviceId);
    platform::trackEvent("start_game", "engine_init", "system", "");

    installHooks();
    for (ModuleFunc start : kStartOrder)
        start();

    event::registerCallback(EVENT_APPLICATION_STARTED, &onEvent);
    account_new::authenticate();
    gIsInited = true;
}

void shutdown() {
    if (!KIV_ASSERT(gIsInited == true)) return;
    gIsInited = false;
    gInitialLoadingComplete = false;
    app::setRunState(gInstanceId, false);
    KIV_LOG_INFO("Shutdowning...\n");
    event::send(EVENT_APP_SHUTDOWN, nullptr);
    profiler::shutdown();
    for (uint8_t id : kEventIds)
        event::unregisterCallback(id, &onEvent);

    for (ModuleFunc stop : kStopOrder)
        stop();

    KIV_LOG_INFO("Good bye...\n");
    gInstanceId = 0;
    app::setRunState(0, false);
}

void update(float dt) {
    deliverHeldOutOfMemory();
    vary::update(dt);
    kiv_log_flushHeld(); // the sites whose second is over tell how many lines they held
}

void render() {
    Render* renderer = Render::getInstance();
    if (!renderer) return;
    renderer->beginFrame();
    renderer->renderSprites();
    debugDraw::render();
    renderer->endFrame();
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

void setRunLoopEnded(bool ended) {
    gRunLoopEnded = ended;
}

bool hasRunLoopEnded() {
    return gRunLoopEnded;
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
    if (Render* render = Render::getInstance()) render->setContentScale(screenScale);
}

void setPauseBeforeContentDownload(bool pause) {
    gPauseBeforeContentDownload = pause;
}

bool isPauseBeforeContentDownload() {
    return gPauseBeforeContentDownload;
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_APPLICATION_STARTED:
        // A later authentication downloads what its answer announced, but the initial loading
        // ends only once.
        if (gInitialLoadingComplete || gCompletionPending) {
            content::startDownload();
            break;
        }
        // Dropped first, so a repeated answer does not register twice.
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_COMPLETE, &onEvent);
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_PROGRESS, &onEvent);
        event::registerCallback(EVENT_CONTENT_DOWNLOADING_COMPLETE, &onEvent);
        event::registerCallback(EVENT_CONTENT_DOWNLOADING_PROGRESS, &onEvent);
        if (gPauseBeforeContentDownload) {
            KIV_LOG_INFO("App initialization was paused before content download...\n");
            return;
        }
        content::startDownload();
        break;
    case EVENT_CONTENT_DOWNLOADING_COMPLETE: {
        platform::trackEvent("start_game", "engine_init", "static_content_update_finish", "");
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_COMPLETE, &onEvent);
        event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_PROGRESS, &onEvent);
        purchase::updateProductInfo();
        Vary* caller = new OnInitialLoadingCompleteCaller;
        if (vary::add(caller, kAppQueue))
            gCompletionPending = true;
        else
            caller->destroy();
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
