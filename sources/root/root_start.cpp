/*
 * Start-up steps of the root, together with the callbacks it hands to the platform and the pages.
 * The hooks turn assertions and Lua errors into message boxes, both governed by one switch, and
 * answer how long the application may run in the background. The second stage sends its funnel
 * event, reloads the sounds and opens the update content; file-level flags record what was already
 * done, so repeated calls do not send or open twice. These flags have no lock, so the code relies
 * on running on the main thread; only the assertion display checks for it.
 */
#include "sources/root/root_start.h"

#include "native/app/app.h"
#include "native/common/config.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "native/network/analytics/game_analytics.h"
#include "native/tools/profiler.h"
#include "native/tools/simple_string.h"
#include "native/tools/texture_cache.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/pages/base_page.h"
#include "sources/root/home_info.h"
#include "sources/root/perf_manager.h"
#include "sources/root/root_events.h"
#include "sources/tools/texture_test.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace root {
namespace {

constexpr int64_t kBytesPerMb = 1048576;

#ifndef KIV_ERROR_BOXES
#define KIV_ERROR_BOXES 0
#endif
constexpr bool kErrorBoxesByDefault = KIV_ERROR_BOXES != 0;

bool gErrorBoxes = kErrorBoxesByDefault;
int gLuaErrorCount = 0;
// True from just before the Lua error box is shown until its close callback runs.
bool gLuaErrorShown = false;
bool gFunnelInitSent = false;
// Holds the result of content::open, so closeUpdateContent closes only what was really opened
// here.
bool gUpdateContentOpened = false;

void onLuaErrorBoxClosed() {
    gLuaErrorShown = false;
}

// Whole MiB, rounded down: 5,242,880 bytes give 5 and 1,048,575 give 0. A folder that can't be
// resolved and a free space of zero or less also give 0, so the log can't tell these cases apart.
// The minimum keeps the cast to int in range.
int freeMegabytes(int storage) {
    file::Path folder;
    if (!file::getFullPath(storage, "", folder)) return 0;
    const int64_t bytes = platform::getFreeSpace(folder.c_str());
    return bytes > 0 ? int(std::min<int64_t>(bytes / kBytesPerMb, INT32_MAX)) : 0;
}

void setDecimalParam(const char* key, int64_t value) {
    SimpleString<32> text;
    // The cast matches "%lld" whatever type int64_t is on the platform. The longest value has 20
    // characters with its sign, so 32 are enough.
    text.formatTruncated("%lld", static_cast<long long>(value));
    platform::setCustomParam(key, text.c_str());
}

} // namespace

// The assertion display goes in first and comes out last, so assertions raised while the other
// hooks change still reach it.
void installHooks() {
    platform::setReportAssertCallback(&showAssertion);
    platform::setGetBackgroundRunTimeCallback(&getBackgroundLifetime);
    pages::setLuaErrorCallback(&onLuaError);
}

void removeHooks() {
    pages::setLuaErrorCallback(nullptr);
    platform::setGetBackgroundRunTimeCallback(nullptr);
    platform::setReportAssertCallback(nullptr);
}

// The texts are data: they go through "%s" only, and the whole is cut at the box's bound.
void showAssertion(const char* file, int line, const char* expression, const char* luaTraceback) {
    // The report and its traceback are in the log already; a box would stop the main thread.
    if (!gErrorBoxes || !kiv_isMainThread()) return;
    SimpleString<kAssertionTextSize> text;
    // Null arguments become empty strings because "%s" must not receive a null pointer.
    text.formatTruncated("file %s at line %d with expresion '%s'...\n Lua: '%s'.\n", file ? file : "", line,
                         expression ? expression : "", luaTraceback ? luaTraceback : "");
    platform::showMessageBox("Assertion fault", text.c_str(), nullptr);
}

int getBackgroundLifetime() {
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    // The configured time is only an input here; the star base decides what is returned.
    return base ? base->getBackgroundRunTime(getRunInBackgroundTime()) : 0;
}

int getRunInBackgroundTime() {
    // Index 0 is the main config. Without registered configs an empty element is read instead, and
    // the lookup falls back to 0.
    const plist::Elem main = config::getNumConfigs() > 0 ? config::get(0) : plist::Elem();
    return main.getElementByPath("network.run_in_bg").getInt(0);
}

void onLuaError(const char* text) {
    const char* message = text ? text : "";
    game_analytics::trackException("Lua Error", message, true);
    // Stops at the largest value instead of overflowing a signed int.
    if (gLuaErrorCount < INT32_MAX) ++gLuaErrorCount;
    KIV_LOG_SCRIPT_ERROR(elError, message, "Lua error: ");
    // Errors that arrive while a box is open are still tracked, counted and logged: three errors
    // during one box raise the count by 3 but show one box.
    if (!gErrorBoxes || gLuaErrorShown) return;
    // Set before the box is shown: if the close callback ran inside the call, setting the flag
    // afterwards would leave it true and block later boxes.
    gLuaErrorShown = true;
    platform::showMessageBox("Lua error", message, &onLuaErrorBoxClosed);
}

int getLuaErrorCount() {
    return gLuaErrorCount;
}

void setErrorBoxes(bool on) {
    gErrorBoxes = on;
}

bool getErrorBoxes() {
    return gErrorBoxes;
}

void checkFirstRun() {
    if (file::isExists(file::stDocuments, kFirstRunMarker)) return;
    // The cache is cleared before the marker is written. If the start breaks off in between, or
    // the write fails, the marker is absent and the next start clears the cache again.
    texture_cache::clear();
    const bool res =
        file::writeData(file::stDocuments, kFirstRunMarker, file::Reader::Document, kFirstRunMarkerContent,
                        uint32_t(std::strlen(kFirstRunMarkerContent)), true, false);
    // The report carries the expression's text, so renaming this variable changes the name under
    // which the failure appears.
    KIV_REPORT(res);
}

// The configs come from the engine's own table, never from outside: a different count is a
// build fault.
void checkConfigCount() {
    KIV_ASSERT_MSG(config::getNumConfigs() == kNumConfigs, "config::getNum() == numConfigs");
}

// The manager rates the device when it starts and forgets the levels when it stops: they are read
// in between.
void reportDeviceStatistics() {
    perf_manager::init();
    const int memLevel = perf_manager::getMemLevel();
    const int perfLevel = perf_manager::getPerfLevel();
    perf_manager::shutdown();

    setDecimalParam("performance", perfLevel);
    setDecimalParam("memory", memLevel);
    setDecimalParam("memory_count", platform::getTotalMemory() / 1024);
    setDecimalParam("network_type", platform::getNetworkType());
    setDecimalParam("max_texture_size", Texture::getMaxTextureSize());
    const char* extension = TextureLoader::getTextureExtension();
    // A null extension is handed over as an empty string.
    platform::setCustomParam("texture_format", extension ? extension : "");
}

void logStorageStatistics() {
    KIV_LOG_INFO("Stats: storage_size_mb: %d, docs_size_mb: %d\n", freeMegabytes(file::stPersistentStorage),
                 freeMegabytes(file::stDocuments));
}

void setupProfilerOverlay() {
    profiler::setShowStats(true);
    profiler::setPosition(3.0f, 120.0f);
    profiler::setStatName(kSpritesStat);
}

bool isWebMiniGameRunning() {
    return false;
}

void applyWebMiniGameMode() {
    // Asked once so that the content system and the profile get the same answer. With the constant
    // false above, both modes are explicitly switched off.
    const bool miniGame = isWebMiniGameRunning();
    if (miniGame) KIV_LOG_INFO("Mini game detected, speedup content donwloading...\n");
    content::setSpeedUp(miniGame);
    gameAPI::profile::setMiniGameMode(miniGame);
}

void _onWebMiniGameStarted() {
    KIV_LOG_INFO("Web mini game started, continue app initialization...\n");
    // The pause is lifted before the download is asked for.
    app::setPauseBeforeContentDownload(false);
    content::startDownload();
}

void _onWebMiniGameFinished() {
    KIV_LOG_INFO("Web mini game finished, call to root initial loading complete...\n");
    startSecondStage();
}

void initialLoadingComplete() {
    // Guards the funnel event only; the steps below run at each call.
    if (!gFunnelInitSent) {
        platform::trackEvent("start_game", "orl_init", "start_game", "");
        gFunnelInitSent = true;
    }
    reloadSounds();
    // If the content is not downloaded yet or fails to open, the flag stays false and a later call
    // tries again. Once open, it is not opened a second time.
    if (!gUpdateContentOpened && content::isDownloaded(kUpdateContent))
        gUpdateContentOpened = content::open(kUpdateContent);
    texture_test::onInitialLoadingComplete();
    // Must follow reloadSounds, which drops every sound template and would take a click preloaded
    // earlier with it.
    GameSoundTemplate::preloadByName("click", false);
}

// A second call does nothing. Clearing the flag also lets a later second stage open the content
// again.
void closeUpdateContent() {
    if (!gUpdateContentOpened) return;
    gUpdateContentOpened = false;
    content::close(kUpdateContent);
}

// Only the marks change: an update content that is still open is not closed here, so
// closeUpdateContent has to come first.
void _resetStartState() {
    gErrorBoxes = kErrorBoxesByDefault;
    gLuaErrorCount = 0;
    gLuaErrorShown = false;
    gFunnelInitSent = false;
    gUpdateContentOpened = false;
    _resetHomeInfo();
}

} // namespace root
