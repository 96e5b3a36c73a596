/*
 * Rates the device in init, then moves static content through a state machine held in gState.
 * Callers collect zip names in gWanted or gSizeZips, a query sends one list to the content code,
 * and the answers come back through onEvent, which listens only while a query or a download runs.
 * A content query can lead to stDownloadNeeded, from where startDownload goes on; a size query
 * ends with a size event and no download. gMode tells the two queries apart. The zip functions
 * refuse names until init has run and again after shutdown.
 */
#include "sources/root/perf_manager.h"

#include "native/common/config.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/graphics/textureloader.h"
#include "native/tools/performance_tester.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

#include <cstring>
#include <vector>

namespace perf_manager {
namespace {

using ZipName = SimpleString<128>;

// The index is the level number, so the order must stay in step with memLevelFromScore,
// perfLevelFromScore and the script enum PerfLevel.
const char* const kLevelNames[kNumLevels] = {"low", "med", "high"};
constexpr const char* kStarterZip = "starter";
const uint8_t kContentEvents[] = {EVENT_CONTENT_REQUEST_COMPLETE, EVENT_CONTENT_DOWNLOADING_COMPLETE,
                                  EVENT_CONTENT_DOWNLOADING_PROGRESS, EVENT_CONTENT_DOWNLOADING_ERROR,
                                  EVENT_GAME_SERVER_ERROR};

// Both levels start at 3, which getNameByLevel turns into null, until init rates the device.
int gMemLevel = kNumLevels;
int gPerfLevel = kNumLevels;
int gState = stShutDown;
int gMode = mdContent;
// Set by cancelDownload while a query or download runs; the next event that ends that work turns
// it into stCancelled and clears it.
bool gCancelRequested = false;
// Counts over the whole download, not per zip; startDownload sets it back to 0.
int gRetries = 0;
int gProgress = 0;
// Neither init nor shutdown resets this, so the finish step is tracked at most once per process.
bool gFunnelFinishSent = false;
bool gSubscribed = false;
std::vector<ZipName> gWanted;
std::vector<ZipName> gSizeZips;
// Zips opened through openZip since init; they are skipped when asked for again, until shutdown
// forgets them.
std::vector<ZipName> gOpened;
seams::Slot<bool (*)(const char* name)> gAvailable({"perf_manager::setAvailabilityCallback", seams::kNone,
                                                    seams::kStart,
                                                    "a test double: without it every zip is fetched"});

bool contains(const std::vector<ZipName>& list, const char* name) {
    for (const ZipName& zip : list)
        if (std::strcmp(zip.c_str(), name) == 0) return true;
    return false;
}

// False, logged, when the list is full: the scripts asked for more zips than it holds.
bool add(std::vector<ZipName>& list, const char* name, size_t capacity, const char* what) {
    if (list.size() >= capacity) {
        KIV_LOG_ERROR("perf_manager: the %s list is full (%d), '%s' refused\n", what, int(capacity), name);
        return false;
    }
    ZipName zip;
    zip.assignTruncated(name);
    list.push_back(zip);
    return true;
}

// With no callback installed nothing counts as available, and the content register decides alone.
bool isAvailable(const char* name) {
    return gAvailable && gAvailable(name);
}

// The content register is asked only between init and shutdown, and for a name.
bool refused(const char* name) {
    return !name || gState == stShutDown;
}

// False has several meanings here: the zip was open already, it could not be opened, or the list
// is full. Callers therefore do not read it as "not present".
bool openZip(const char* name) {
    if (contains(gOpened, name) || !content::open(name)) return false;
    return add(gOpened, name, kMaxOpenedZips, "opened");
}

// Ends the setDeviceBGMode(false) of startDownload by letting the star base apply its own mode;
// without a star base nothing changes.
void updateBackgroundMode() {
    if (gameAPI::StarBase* base = gameAPI::profile::getStarBase()) base->setCurrentDeviceBGMode();
}

void cancelDownloads() {
    content::resetDownloads();
    updateBackgroundMode();
}

void sendSize(int size) {
    event::send(EVENT_STATIC_CONTENT_SIZE, &size);
}

// The state is set before the event goes out, so a listener that reads getState sees the failure
// and may query again at once. The null data tells it apart from onDownloadComplete, which passes
// a bool.
void downloadFailed() {
    cancelDownloads();
    gWanted.clear();
    gSizeZips.clear();
    gState = stDownloadFailed;
    event::send(EVENT_STATIC_CONTENT_DOWNLOADED, nullptr);
}

void onRequestComplete(const int* result) {
    // An answer without a result counts as a failure, since only code 0 is success.
    const int code = result ? *result : -1;
    // A size query reports through the size event alone: 0 after a cancel or an error, else the
    // size. It returns to stIdle and never reaches stDownloadNeeded, so no download can start from
    // it.
    if (gMode != mdContent) {
        gState = stIdle;
        gSizeZips.clear();
        int size = 0;
        if (gCancelRequested)
            gCancelRequested = false, gState = stCancelled;
        else if (code == 0)
            size = int(std::min<uint32_t>(content::getDownloadSize(), INT32_MAX));
        sendSize(size);
        return;
    }
    // onEvent also lets events through while downloading; a query answer arriving then must not
    // move the state.
    if (gState != stQuerying) return;
    if (gCancelRequested || code == content::kResultCancelled) {
        gCancelRequested = false;
        gState = stCancelled;
    } else {
        gState = code == 0 ? stDownloadNeeded : stQueryFailed;
    }
    event::send(EVENT_STATIC_CONTENT_INFO, nullptr);
}

void onDownloadComplete(bool success) {
    if (gState != stDownloading) return;
    bool starterOpened = false;
    if (gCancelRequested) {
        gCancelRequested = false;
        gState = stCancelled;
    } else {
        gState = success ? stDownloaded : stDownloadFailed;
        if (success) {
            // The loop walks a copy, so a change to gWanted while a zip is being opened cannot
            // invalidate it.
            for (const ZipName& zip : std::vector<ZipName>(gWanted)) {
                if (contains(gOpened, zip.c_str())) continue;
                openZip(zip.c_str());
                if (zip == kStarterZip) starterOpened = true;
            }
        }
    }
    // The first download to end here is tracked, whether it succeeded, failed or was cancelled.
    if (!gFunnelFinishSent) {
        gFunnelFinishSent = true;
        platform::trackEvent("start_game", "orl_start", "static_content_download_finish", "");
    }
    // Cleared before the event, so needDownload is already false for its listeners, and names they
    // add stay in the list.
    gWanted.clear();
    updateBackgroundMode();
    event::send(EVENT_STATIC_CONTENT_DOWNLOADED, &starterOpened);
}

void onDownloadError(const char* name) {
    if (gCancelRequested) {
        gCancelRequested = false;
        gState = stCancelled;
        return;
    }
    bool failed = true;
    // A retry needs a network type other than 0, a zip name and a count below 5. Five errors can
    // thus be retried in one download, and the sixth ends it. A retry that the content code does
    // not accept also ends it.
    if (platform::getNetworkType() != 0 && name && *name && gRetries < kMaxRetries) {
        ++gRetries;
        failed = !content::retryDownload(name);
    }
    // An error without a name cannot be retried: the download ends rather than wait forever.
    if (failed) downloadFailed();
}

void onProgress(intptr_t value) {
    // The value comes in hundredths of a percent: 4250 and 4299 both give 42, so the second sends
    // no event. Listeners hear of whole steps only and read the number with getProgress.
    const int progress = int(value / 100);
    if (progress == gProgress) return;
    gProgress = progress;
    event::send(EVENT_STATIC_CONTENT_PROGRESS, nullptr);
}

// Textures of pictures that must keep their colours stay in full depth.
bool mayLoadIn16Bit(const char* path) {
    for (const char* part : {"luckyEtc_", "popup_", "popupBackground_", "editor_"})
        if (path && std::strstr(path, part)) return false;
    return true;
}

// Repeated calls with the same value do nothing, so a second init does not register the callbacks
// twice.
void listen(bool on) {
    if (on == gSubscribed) return;
    gSubscribed = on;
    for (uint8_t id : kContentEvents) {
        if (on)
            event::registerCallback(id, &onEvent);
        else
            event::unregisterCallback(id, &onEvent);
    }
}

} // namespace

// Both limits belong to the middle level: 0.4 and 1.2 give 1, 0.39 gives 0 and 1.21 gives 2.
int memLevelFromScore(float score) {
    return score < 0.4f ? 0 : score > 1.2f ? 2 : 1;
}

// Works like the memory rating with higher limits: 0.8 and 1.5 still give 1.
int perfLevelFromScore(float score) {
    return score < 0.8f ? 0 : score > 1.5f ? 2 : 1;
}

void init() {
    gState = stIdle;
    gMode = mdContent;
    gProgress = 0;
    gCancelRequested = false;
    gRetries = 0;
    performance_tester::init();
    // The test has to run before the two scores are read below.
    performance_tester::test();
    gMemLevel = memLevelFromScore(performance_tester::getMemoryScore());
    gPerfLevel = perfLevelFromScore(performance_tester::getCpuScore());

    const plist::Elem section =
        config::get(0).getElement("performance_test").getElement(tools::getPlatform());
    // The named level is the highest one that gets 16-bit textures: "med" switches low and medium
    // devices. An unknown name gives 3 and leaves full depth, which is why the range is checked
    // first.
    const int level16 = getLevelByName(section.getElementByPath("memory.levelFor16bit").getString(""));
    if (level16 < kNumLevels && gMemLevel <= level16) {
        TextureLoader::setConvertTo16Bit(true);
        TextureLoader::setConvertFilter(&mayLoadIn16Bit);
    }
    KIV_LOG_INFO("Memory level is '%s'. Performance level is '%s'.\n", kLevelNames[gMemLevel],
                 kLevelNames[gPerfLevel]);
    listen(true);
}

// Unsubscribes first, then goes to stShutDown, in which refused turns zip names away. The
// availability callback is dropped too and must be set again after a restart.
void shutdown() {
    listen(false);
    gMemLevel = kNumLevels;
    gPerfLevel = kNumLevels;
    gState = stShutDown;
    gMode = mdShutDown;
    gWanted.clear();
    gSizeZips.clear();
    gOpened.clear();
    gAvailable = nullptr;
}

int getLevel() {
    return gMemLevel < gPerfLevel ? gMemLevel : gPerfLevel;
}

int getMemLevel() {
    return gMemLevel;
}

int getPerfLevel() {
    return gPerfLevel;
}

// Changes the level that later zip names are built from; the 16-bit choice made in init stays as
// it was.
void setMemLevel(int level) {
    if (level < 0 || level >= kNumLevels) {
        KIV_LOG_ERROR("perf_manager: no memory level %d\n", level);
        return;
    }
    gMemLevel = level;
}

int getState() {
    return gState;
}

int getDownloadSize() {
    return gState == stDownloadNeeded ? int(std::min<uint32_t>(content::getDownloadSize(), INT32_MAX)) : -1;
}

int getProgress() {
    return gState == stDownloading ? gProgress : -1;
}

bool startDownload() {
    if (gState != stDownloadNeeded) return false;
    platform::trackEvent("start_game", "orl_start", "static_content_download_start", "");
    // The state changes before the content code starts, because onEvent drops whatever arrives
    // outside stQuerying and stDownloading.
    gState = stDownloading;
    gProgress = 0;
    gRetries = 0;
    content::startDownload();
    platform::setDeviceBGMode(false);
    return true;
}

// Running work does not become stCancelled here: the state stays until the content code reports
// back, and the flag decides the outcome then. Any other state except stShutDown goes straight to
// stIdle.
void cancelDownload() {
    if (gState == stDownloading) cancelDownloads();
    if (gState == stQuerying || gState == stDownloading)
        gCancelRequested = true;
    else if (gState != stShutDown)
        gState = stIdle;
    gWanted.clear();
    gSizeZips.clear();
}

int getLevelByName(const char* name) {
    if (!name) return kNumLevels;
    for (int i = 0; i < kNumLevels; ++i)
        if (std::strcmp(name, kLevelNames[i]) == 0) return i;
    return kNumLevels;
}

const char* getNameByLevel(int level) {
    return level >= 0 && level < kNumLevels ? kLevelNames[level] : nullptr;
}

// Refused in stDownloadNeeded, stDownloading and stShutDown. A query still running is cancelled
// and replaced, and an old cancel request is dropped so that it cannot end the new query.
bool queryContent() {
    // A failed or cancelled query is followed by a restart of the game side, which asks again.
    if (gState != stIdle && gState != stQuerying && gState != stDownloaded && gState != stDownloadFailed &&
        gState != stQueryFailed && gState != stCancelled)
        return false;
    content::cancelCheck();
    gCancelRequested = false;
    gMode = mdContent;
    gState = stQuerying;
    content::requestNames(gWanted.data(), int(gWanted.size()));
    return true;
}

bool queryContentSize() {
    // With nothing to measure the size event is still sent, with 0, so a waiting script gets its
    // answer although the result is false.
    if (gSizeZips.empty() || gState == stShutDown) {
        if (gState != stShutDown) gState = stIdle;
        sendSize(0);
        return false;
    }
    gMode = mdSize;
    gState = stQuerying;
    content::requestNames(gSizeZips.data(), int(gSizeZips.size()));
    return true;
}

// True means the zip is on the list and needs a download. False covers a zip that is present, a
// refused name and a full list. A zip already downloaded is opened on the way.
bool wantZip(const char* name) {
    if (refused(name) || isAvailable(name)) return false;
    if (content::isDownloaded(name)) {
        openZip(name);
        return false;
    }
    if (contains(gWanted, name)) return true;
    return add(gWanted, name, kMaxZips, "wanted");
}

// Unlike wantZip this opens nothing; it only collects names for queryContentSize.
bool wantZipSize(const char* name) {
    if (refused(name) || isAvailable(name) || content::isDownloaded(name)) return false;
    if (contains(gSizeZips, name)) return true;
    return add(gSizeZips, name, kMaxZips, "size");
}

bool hasZip(const char* name) {
    if (refused(name)) return false;
    return isAvailable(name) || content::isDownloaded(name);
}

// True means the zip is present, also when it was open before, so the result of openZip is not
// passed on.
bool openZipIfNotOpen(const char* name) {
    if (refused(name)) return false;
    if (isAvailable(name)) return true;
    if (!content::isDownloaded(name)) return false;
    openZip(name);
    return true;
}

bool needDownload() {
    return !gWanted.empty();
}

void clearZipSizeQueue() {
    gSizeZips.clear();
}

void setAvailabilityCallback(bool (*callback)(const char* name)) {
    gAvailable = callback;
}

void _setLevels(int memLevel, int perfLevel) {
    gMemLevel = memLevel;
    gPerfLevel = perfLevel;
}

void _setState(int state) {
    gState = state;
}

void _setMode(int mode) {
    gMode = mode;
}

void onEvent(uint8_t eventId, void* data) {
    // Late events, such as progress after a failure, end here and cannot revive finished work.
    if (gState != stQuerying && gState != stDownloading) return;
    switch (eventId) {
    case EVENT_CONTENT_REQUEST_COMPLETE:
        onRequestComplete(static_cast<const int*>(data));
        break;
    case EVENT_CONTENT_DOWNLOADING_COMPLETE:
        // The pointer is only a flag here: anything but null means success.
        onDownloadComplete(data != nullptr);
        break;
    case EVENT_CONTENT_DOWNLOADING_ERROR:
        if (gState == stDownloading) onDownloadError(static_cast<const char*>(data));
        break;
    case EVENT_CONTENT_DOWNLOADING_PROGRESS:
        // The number travels in the pointer itself, which must not be dereferenced.
        if (gState == stDownloading) onProgress(reinterpret_cast<intptr_t>(data));
        break;
    case EVENT_GAME_SERVER_ERROR:
        // A download cut short ends as failed with event 140, a content query as failed with event
        // 139 and a size query as idle with event 143 and no size, so nobody waits for any of them
        // (a cancelled query ends as cancelled).
        if (gState == stDownloading) {
            downloadFailed();
        } else if (gMode != mdContent) {
            gState = gCancelRequested ? stCancelled : stIdle;
            gCancelRequested = false;
            gSizeZips.clear();
            sendSize(0);
        } else {
            gState = gCancelRequested ? stCancelled : stQueryFailed;
            gCancelRequested = false;
            event::send(EVENT_STATIC_CONTENT_INFO, nullptr);
        }
        break;
    default:
        break;
    }
}

} // namespace perf_manager
