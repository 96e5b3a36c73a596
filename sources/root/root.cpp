// The application root's start and stop.
#include "sources/root/root.h"

#include "native/app/app.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/vary.h"
#include "native/game/effects/affector_buffer.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/lua/luakiv.h"
#include "native/ui/page_manager/page_manager.h"
#include "sources/ads/video_ads.h"
#include "sources/gameapi/logic/attack/attack_log.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/big_request_loader.h"
#include "sources/gameapi/protocol/image_loader.h"
#include "sources/gameapi/protocol/news.h"
#include "sources/gameapi/services/account_migration.h"
#include "sources/gameapi/services/coupons.h"
#include "sources/gameapi/services/gdpr.h"
#include "sources/gameplay/game_shell.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/pages/base_page.h"
#include "sources/pages/gui_page.h"
#include "sources/pages/page_desc.h"
#include "sources/root/attack_listener.h"
#include "sources/root/debug_hotkeys.h"
#include "sources/root/game_account.h"
#include "sources/root/gs_async.h"
#include "sources/root/home_info.h"
#include "sources/root/offline_mode.h"
#include "sources/root/perf_manager.h"
#include "sources/root/restart_checker.h"
#include "sources/root/root_events.h"
#include "sources/root/root_start.h"
#include "sources/tools/game_tools/game_tools.h"
#include "sources/tools/music_manager.h"
#include "sources/tools/server_error_checker.h"
#include "sources/tools/texture_test.h"
#include "sources/tools/popup_queue.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

namespace root {
namespace {

constexpr int kGameEffectsQueue = 12; // the game sprites' default queue
constexpr int kParticlesQueue = 15;

// The game's Vary queues: deferred starts and restarts, sprite effects, particles, attack-log
// playback and the game clock.
struct QueueRow {
    int index;
    vary::QueueInfo info;
};
const QueueRow kQueues[] = {
    {gameAPI::profile::kRootVaryQueue, {16, 0.01f, 0.25f, "VARY_ROOT_QUEUE"}},
    {kGameEffectsQueue, {6144, 0.01f, 0.25f, "VARY_GAME_EFFECTS_QUEUE"}},
    {kParticlesQueue, {256, 0.01f, 0.25f, "VARY_PARTICLES_QUEUE"}},
    {gameAPI::AttackLog::kQueue, {1, 0.01f, 0.25f, "GAME_ATTACK_LOG_QUEUE"}},
    {game::kGameToolsQueue, {8, 0.01f, 0.25f, "VARY_GAME_TOOLS_QUEUE"}},
};

void startGameSprites() {
    GameSprite::init(kGameEffectsQueue);
}

void stopGameSprites() {
    vary::clearQueue(kGameEffectsQueue);
    vary::clearQueue(kParticlesQueue);
    GameSprite::shutdown();
}

// The deployment's administration panel beside its game servers.
constexpr game_tools::AdminPanelHosts kAdminPanelHosts = {"orlq.example", "gs", "admin"};

void startEvents() {
    subscribeEvents();
    setReconnectChatHook([] { reconnectChatForCountry(); });
    if (kDeveloperBuild) game_tools::setAdminPanelHosts(kAdminPanelHosts);
}

void stopEvents() {
    if (kDeveloperBuild) game_tools::setAdminPanelHosts({});
    setReconnectChatHook(nullptr);
    unsubscribeEvents();
}

void startRestartChecker() {
    GameRestartChecker::init(gameAPI::profile::kRootVaryQueue, GameRestartChecker::configuredTimeout());
}

// Developer builds only.
void startHotKeys() {
    if (kDeveloperBuild) debug_hotkeys::subscribe();
}

void stopHotKeys() {
    if (kDeveloperBuild) debug_hotkeys::unsubscribe();
}

void startScriptRequests() {
    GSAsync::init(); // a failure is logged; script requests then get the id "0"
}

void startProfile() {
    gameAPI::profile::setPremium(false);
    gameAPI::profile::setRestartGameHook(&startGame);
    gameAPI::accMigration::setGameRestarter(&startGame);
    gameAPI::profile::setProfileLoadedHook(&gdpr::loadFromProfile);
    gameAPI::profile::init();
}

void stopProfile() {
    gameAPI::profile::shutdown();
    gameAPI::profile::dropKeptStarBase();
    gameAPI::profile::setRestartGameHook(nullptr);
    gameAPI::accMigration::setGameRestarter(nullptr);
    gameAPI::profile::setProfileLoadedHook(nullptr);
}

// What the texture test tool drives of the performance manager.
const texture_test::PerfManagerCalls kPerfManagerCalls = {
    &perf_manager::getMemLevel,
    &perf_manager::setMemLevel,
    [] { perf_manager::queryContent(); },
    &perf_manager::cancelDownload,
};

void startPerfManager() {
    perf_manager::init();
    texture_test::setPerfManagerCalls(&kPerfManagerCalls);
}

void stopPerfManager() {
    texture_test::setPerfManagerCalls(nullptr);
    perf_manager::shutdown();
}

void startShell() {
    game::ShellServices shell = game::programServices();
    shell.restartGame = &startGame;
    shell.contentNeedDownload = &perf_manager::needDownload;
    shell.contentQuery = [] { perf_manager::queryContent(); };
    shell.contentState = &perf_manager::getState;
    shell.contentDownloadSize = &perf_manager::getDownloadSize;
    shell.contentProgress = &perf_manager::getProgress;
    shell.contentStartDownload = [] { perf_manager::startDownload(); };
    shell.performanceLevel = &perf_manager::getLevel;
    shell.luaErrorCount = [] { return unsigned(getLuaErrorCount()); };
    shell.resetInactiveTime = &GameRestartChecker::resetInactiveTime;
    game::start(shell);
}

// The game side saves on its shutdown; the local profile is written before the shell goes, so
// the last changes survive the exit. An upload in flight is given a short time to reach the server.
void stopShell() {
    game::shutdown();
    game::submitProfile();
    if (game::ProfileDocuments* documents = game::getProfileDocuments())
        documents->finishUpload(game::ProfileDocuments::kExitWait);
    game::stop();
}

void noStop() {}

size_t gNumStarted = 0; // modules started, in start order
bool gStartRefused = false;
// The root has stopped: a restart or a stop of the game side asked from then on is dropped, so
// nothing starts again behind the stop.
bool gStopped = false;

// The texture test may refuse the start; it never does on this platform.
void startTextureTest() {
    gStartRefused = !texture_test::init();
}

// The start order. The modules the second stage or the game side would start later (profile,
// shell, pages and their services) follow the root's own steps.
const Module kModules[] = {
    {"texture test", &startTextureTest, &texture_test::shutdown},
    {"hooks", &installHooks, &removeHooks},
    {"first-run marker", &checkFirstRun, &noStop},
    {"config count", &checkConfigCount, &noStop},
    {"vary queues", &createVaryQueues, &destroyVaryQueues},
    {"root events", &startEvents, &stopEvents},
    {"video ads", &video_ads::init, &video_ads::shutdown},
    {"profiler overlay", &setupProfilerOverlay, &noStop},
    {"script requests", &startScriptRequests, &GSAsync::shutdown},
    {"music manager", &musicmanager::init, &musicmanager::shutdown},
    {"game sprites", &startGameSprites, &stopGameSprites},
    {"offline mode", &offline_mode::init, &offline_mode::shutdown},
    {"restart checker", &startRestartChecker, &GameRestartChecker::shutdown},
    {"game account", &game_account::init, &game_account::shutdown},
    {"gdpr", &gdpr::init, &gdpr::shutdown},
    {"device statistics", &reportDeviceStatistics, &noStop},
    {"storage statistics", &logStorageStatistics, &noStop},
    {"affector buffers", &affector_buffer::createBuffers, &affector_buffer::destroyBuffers},
    {"server error checker", &server_error_checker::init, &server_error_checker::shutdown},
    {"debug hot keys", &startHotKeys, &stopHotKeys},
    {"web mini game", &applyWebMiniGameMode, &noStop},
    {"popup queue", &gameAPI::popupQueue::init, &gameAPI::popupQueue::clear},
    {"performance manager", &startPerfManager, &stopPerfManager},
    {"profile", &startProfile, &stopProfile},
    {"game shell", &startShell, &stopShell},
    {"big request loader", &gameAPI::big_request_loader::init, &gameAPI::big_request_loader::shutdown},
    {"account migration", &gameAPI::accMigration::init, &gameAPI::accMigration::shutdown},
    {"coupons", [] { gameAPI::coupons::init(); }, &gameAPI::coupons::shutdown},
    {"image loader", &gameAPI::image_loader::init, &gameAPI::image_loader::shutdown},
    {"news", &gameAPI::news::init, &gameAPI::news::shutdown},
    {"replay listener", &attack_listener::init, &attack_listener::shutdown},
    {"pages", &pages::init, &pages::shutdown},
    {"home build info", &noStop, &destroyHomeBuildInfo}, // built when the initial loading is complete
    {"update content", &noStop, &closeUpdateContent},    // opened when the initial loading is complete
};

// The stop order, by name. The tools around the game side go first, then the pages, the game side
// and its services, the events, the sprites with their queues and effect pools, and the root's
// own hooks last.
const char* const kStopOrder[] = {
    "web mini game",
    "home build info",
    "restart checker",
    "offline mode",
    "texture test",
    "game account",
    "news",
    "big request loader",
    "update content",
    "replay listener",
    "pages",
    "popup queue",
    "game shell",
    "profile",
    "gdpr",
    "account migration",
    "coupons",
    "performance manager",
    "video ads",
    "image loader",
    "root events",
    "music manager",
    "game sprites",
    "script requests",
    "vary queues",
    "affector buffers",
    "server error checker",
    "debug hot keys",
    "profiler overlay",
    "storage statistics",
    "device statistics",
    "config count",
    "first-run marker",
    "hooks",
};
static_assert(std::size(kStopOrder) == std::size(kModules), "every module stops once");

const Module* findModule(const char* name) {
    for (const Module& module : kModules)
        if (std::strcmp(module.name, name) == 0) return &module;
    return nullptr;
}

} // namespace

void createVaryQueues() {
    for (const QueueRow& queue : kQueues)
        vary::createQueue(queue.index, queue.info);
}

void destroyVaryQueues() {
    for (const QueueRow& queue : kQueues)
        vary::destroyQueue(queue.index);
}

bool init() {
    gNumStarted = 0;
    gStartRefused = false;
    gStopped = false;
    // Each start reports an empty seam once more; the modules fill theirs as they start.
    seams::resetStart();
    seams::setStanding(seams::kStart, true);
    for (const Module& module : kModules) {
        KIV_LOG_INFO("Root start: %s\n", module.name);
        module.init();
        ++gNumStarted;
        if (gStartRefused) return false;
    }
    return true;
}

// Only what started stops.
void shutdown() {
    gStopped = true;
    for (const char* name : kStopOrder) {
        const Module* module = findModule(name);
        if (!KIV_REPORT_MSG(module, "module of the stop order") || size_t(module - kModules) >= gNumStarted)
            continue;
        KIV_LOG_INFO("Root stop: %s\n", module->name);
        module->shutdown();
    }
    gNumStarted = 0;
    seams::setStanding(seams::kStart, false);
}

namespace {

// The pages go, the profile stops and starts again (a base kept for the restart survives it), an
// account id a migration left pending is bound, and the HUD page is asked for. While the pages
// module is stopped (the root's own start and stop) no page is touched.
void restartGameSide() {
    clearErrorMessageShown();
    const bool withPages = pages::isStarted();
    if (withPages) {
        page_manager::shutdown();
        page_manager::init();
    }
    gameAPI::accMigration::restartGame();
    if (!withPages) return;
    PageDesc desc;
    PageDesc::setText(desc.scriptPath, kHudScript);
    desc.layer = kHudLayer;
    page_manager::setPageToGo(GUIPage::kName, desc.toParams());
}

void takeGameSideDown() {
    if (gameAPI::profile::getStarBase()) {
        page_manager::shutdown();
        page_manager::init();
    }
    gameAPI::profile::shutdown();
}

// Restarts and stops asked while a call into the script state runs (a script's own, or a message
// box's close hook under it) or an entry of the page manager does (a native page's or listener's
// code, with no script running), in the order asked; a repeat of the last one joins it. They close
// the pages and with them the state, so they wait for the safe point.
using SideStep = void (*)();
struct PutOffStep {
    SideStep step;
    const char* what;
};
std::vector<PutOffStep> gPutOff;

// From the run loop's return (the text field's close and the exit come after it) or the root's stop.
bool isEnding() {
    return gStopped || app::hasRunLoopEnded();
}

void runPutOff(void*) {
    std::vector<PutOffStep> steps;
    steps.swap(gPutOff);
    for (const PutOffStep& step : steps) {
        if (isEnding())
            KIV_LOG_INFO("%s dropped: the program is ending\n", step.what);
        else
            step.step();
    }
}

// Runs the step now, or at the safe point while a call into the script state or an entry of the
// page manager runs (every entry holds a scope, so the safe point follows its end). A step run now
// holds a scope, so what its own closing asks for (a page's close asking again) waits for it.
void runOrPutOff(SideStep step, const char* what) {
    if (isEnding()) {
        KIV_LOG_INFO("%s dropped: the program is ending\n", what);
        return;
    }
    const bool scriptCall = luaKiv::isCallRunning();
    if (!scriptCall && !page_manager::isEntryOpen()) {
        const luaKiv::CallScope running;
        step();
        return;
    }
    if (scriptCall)
        KIV_LOG_INFO("%s asked during a script call: done once the call has returned\n", what);
    else
        KIV_LOG_INFO("%s asked inside the page manager: done once its call has returned\n", what);
    if (!gPutOff.empty() && gPutOff.back().step == step) return;
    gPutOff.push_back({step, what});
    if (gPutOff.size() == 1) luaKiv::endLater(&runPutOff, &gPutOff);
}

} // namespace

void startGame() {
    runOrPutOff(&restartGameSide, "The game's restart");
}

void stopGameSide() {
    runOrPutOff(&takeGameSideDown, "The game side's stop");
}

void _forgetStop() {
    gStopped = false;
}

} // namespace root
