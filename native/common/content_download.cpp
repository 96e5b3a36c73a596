#include "native/common/content_download.h"

#include "native/common/content.h"
#include "native/core/critical_section.h"
#include "native/core/disk_ledger.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/network_stream.h"
#include "native/resources/localization.h"
#include "native/tools/texture_cache.h"

#include <cctype>
#include <algorithm>
#include <cstring>

namespace content {
namespace {

const char kStorageTextFallback[] =
    "Storage space is not enough for download, need %.2f MB, while only %.2f MB is available!";
const char kStorageTitleFallback[] = "Storage space is not enough";
constexpr int kAppQueue = 0;
// A close this soon after the show call began came from the platform, not from a player: the box
// could not be shown (no display), so no one was asked to make room.
constexpr double kInstantCloseMs = 100.0;

std::vector<DownloadInfo> gDownloads;
int64_t gStartTime = 0;
uint32_t gBatchSize = 0;
int64_t gLastDuration = 0;
bool gContentChanged = false;
bool gSpeedUp = false; // a host's mini game asked for the faster download
SimpleString<512> gMessage;
bool gBoxOpen = false;         // inside the show call of the storage message
bool gBoxClosedAtOnce = false; // the platform closed it before anyone could read it
int64_t gBoxShownAt = 0;

// The free-space check again on the next frame, after the player closed the storage message.
class StorageRecheck : public Vary {
public:
    bool update(float) override;
    void destroy() override;
};
StorageRecheck* gRecheck = nullptr;

bool StorageRecheck::update(float) {
    if (gRecheck == this) gRecheck = nullptr;
    startDownload();
    return false;
}

void StorageRecheck::destroy() {
    if (gRecheck == this) gRecheck = nullptr;
    delete this;
}

void cancelRecheck() {
    if (gRecheck) gRecheck->destroy(); // leaves its queue
}

void onStorageMessageClosed() {
    if (gBoxOpen && kiv_time::getElapsedMsSince(gBoxShownAt) < kInstantCloseMs) {
        gBoxClosedAtOnce = true;
        return;
    }
    if (gRecheck) return;
    gRecheck = new StorageRecheck;
    if (!vary::add(gRecheck, kAppQueue)) {
        KIV_LOG_ERROR("Fail to schedule the storage space check, content download not started!\n");
        cancelRecheck();
    }
}

int storage() {
    return getStorage();
}

int findByUrl(const char* url) {
    if (!url) return -1;
    for (size_t i = 0; i < gDownloads.size(); ++i)
        if (gDownloads[i].url == url) return int(i);
    return -1;
}

int findByName(const char* name) {
    for (size_t i = 0; i < gDownloads.size(); ++i)
        if (gDownloads[i].contentData && gDownloads[i].contentData->name == name) return int(i);
    return -1;
}

bool hasState(int state) {
    for (const DownloadInfo& info : gDownloads)
        if (info.state == state) return true;
    return false;
}

// 32 lowercase hexadecimal digits: the form of the content digest, and safe in a file name.
bool isDigest(const char* text) {
    if (!text || std::strlen(text) != 32) return false;
    for (const char* p = text; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p)) || std::isupper(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// A download file that is there goes; one a refused write never made is no error.
void removeDownloadFile(const DownloadInfo& info) {
    if (file::isExists(storage(), info.filePath.c_str())) file::remove(storage(), info.filePath.c_str());
}

// A leftover download file shorter than expected is resumed; any other is deleted.
void takeLeftover(DownloadInfo& info) {
    info.downloaded = 0;
    if (!file::isExists(storage(), info.filePath.c_str())) return;
    const uint32_t size = file::getFileSize(storage(), info.filePath.c_str());
    if (size != file::kInvalidSize && size < uint32_t(info.size))
        info.downloaded = int32_t(size);
    else
        file::remove(storage(), info.filePath.c_str());
}

// The localized text must hold exactly two float conversions: it is formatted with two doubles.
bool isStorageFormat(const char* text) {
    int floats = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("0123456789.-+ #", *p))
            ++p;
        if (*p != 'f') return false;
        ++floats;
    }
    return floats == 2;
}

// The content digest of an archive file; false when it cannot be opened or read. Opened privately:
// an archive not yet verified never lies over the game data.
bool archiveDigest(const char* path, SimpleString<33>& out) {
    file::Archive* zip = file::zipOpenPrivate(storage(), path);
    if (!zip) return false;
    const bool ok = file::zipGetContentMD5(zip, out);
    file::zipClose(zip, false);
    return ok;
}

// A finished archive is taken only when its content digest is the one the server announced and
// every entry matches its checksum. The digest needs the directory alone, so it comes first.
bool isExpectedArchive(const DownloadInfo& info, const char* path) {
    SimpleString<33> digest;
    if (!archiveDigest(path, digest)) {
        KIV_LOG_WARNING("Fail to validate file after download, trying to remove, file: '%s'\n", path);
        return false;
    }
    if (digest != info.digest) {
        KIV_LOG_WARNING("Content '%s' has digest '%s' instead of '%s', trying to remove, file: '%s'\n",
                        info.contentData->name.c_str(), digest.c_str(), info.digest.c_str(), path);
        return false;
    }
    if (!file::validateZipAtPath(storage(), path)) {
        KIV_LOG_WARNING("Fail to validate file after download, trying to remove, file: '%s'\n", path);
        return false;
    }
    return true;
}

// The bytes of the installed pack a patch copies; 0 when it copies none: there is no pack, or one
// past what a pack holds, which the patch refuses before copying (the copy's check would refuse it).
uint32_t packBytesToCopy(const ContentData* data) {
    const uint32_t size = file::getFileSize(storage(), data->zipPath.c_str());
    return size == file::kInvalidSize || size > file::capOf(file::Reader::Pack) ? 0 : size;
}

// What applying a record writes beside its download file: for a patch, the copy of the installed
// pack and the patched copy libzip writes from it, which holds at most the pack's bytes and the
// patch's (the door lets no two rows share a byte). A full archive is renamed into place.
uint64_t applyWriteBytes(const DownloadInfo& info) {
    if (!info.isUpdate) return 0;
    const uint64_t pack = packBytesToCopy(info.contentData);
    return pack == 0 ? 0 : pack + pack + uint64_t(std::max(info.size, 0));
}

// The download files of the records that are not cancelled, at their full size.
uint64_t downloadBytes() {
    uint64_t total = 0;
    for (const DownloadInfo& info : gDownloads)
        if (info.state != dsCancelled) total += uint64_t(std::max(info.size, 0));
    return total;
}

// What the batch writes at most: every download file, and the largest patch's copies. Patches
// apply one at a time and each one's copies are gone before the next.
uint64_t batchWriteBytes() {
    uint64_t largest = 0;
    for (const DownloadInfo& info : gDownloads)
        if (info.state != dsCancelled) largest = std::max(largest, applyWriteBytes(info));
    return downloadBytes() + largest;
}

// The patch goes into a copy of the pack's archive, which replaces the archive only when valid.
// Copy and patch are opened privately, outside the lookup over the game data.
bool applyPatch(DownloadInfo& info) {
    ContentData* data = info.contentData;
    if (packBytesToCopy(data) == 0 && file::isExists(storage(), data->zipPath.c_str())) {
        KIV_LOG_WARNING("Couldn't patch target archive ('%s'): its file is past what a pack holds!\n",
                        data->name.c_str());
        return false;
    }
    SimpleString<256> work;
    work.formatTruncated("%s.new", info.filePath.c_str());
    if (!file::copy(storage(), data->zipPath.c_str(), storage(), work.c_str())) {
        KIV_LOG_WARNING("Downaloding complete, but couldn't open target archive ('%s') for patch!\n",
                        data->name.c_str());
        return false;
    }
    file::Archive* target = file::zipOpenPrivate(storage(), work.c_str());
    if (!target) {
        KIV_LOG_WARNING("Downaloding complete, but couldn't open target archive ('%s') for patch!\n",
                        data->name.c_str());
        file::remove(storage(), work.c_str());
        return false;
    }
    file::Archive* patch = file::zipOpenPrivate(storage(), info.filePath.c_str());
    if (!patch) {
        KIV_LOG_WARNING("Downaloding complete, but couldn't open archive ('%s') for patch!\n",
                        data->name.c_str());
        file::zipClose(target, false);
        file::remove(storage(), work.c_str());
        return false;
    }
    const bool applied = file::zipApplyContentPatch(target, patch);
    const bool written = file::zipClose(target, applied);
    file::zipClose(patch, false);
    if (applied && !written)
        KIV_LOG_WARNING("Downloading complete, but couldn't write the patched archive ('%s')!\n",
                        data->name.c_str());
    const bool ok = applied && written && isExpectedArchive(info, work.c_str()) &&
                    file::rename(storage(), work.c_str(), storage(), data->zipPath.c_str());
    if (!ok && file::isExists(storage(), work.c_str())) file::remove(storage(), work.c_str());
    file::remove(storage(), info.filePath.c_str());
    if (ok) gContentChanged = true;
    return ok;
}

bool installArchive(DownloadInfo& info) {
    ContentData* data = info.contentData;
    if (!isExpectedArchive(info, info.filePath.c_str())) {
        removeDownloadFile(info);
        return false;
    }
    SimpleString<256> folder = data->zipPath;
    SimpleString<256> fileName;
    fileName.formatTruncated("%s.zip", data->name.c_str());
    folder.removeLast(fileName.length());
    if (!folder.empty() && !file::isDirectoryExists(storage(), folder.c_str())) {
        const bool createPathResult = file::createDirectotyAtPath(storage(), folder.c_str());
        if (!createPathResult) {
            KIV_LOG_ERROR("Couldn't create folder '%s' for content '%s'!\n", folder.c_str(),
                          data->name.c_str());
            return false;
        }
    }
    const bool replaces = file::isExists(storage(), data->zipPath.c_str());
    if (!file::rename(storage(), info.filePath.c_str(), storage(), data->zipPath.c_str())) return false;
    if (replaces) gContentChanged = true;
    return true;
}

void postError(const char* name) {
    SimpleString<128> copy;
    copy.assignTruncated(name);
    event::send(EVENT_CONTENT_DOWNLOADING_ERROR, const_cast<char*>(copy.c_str()));
}

} // namespace

void setSpeedUp(bool on) {
    gSpeedUp = on;
}

bool isSpeedUp() {
    return gSpeedUp;
}

void initDownloads() {
    cancelRecheck();
    gDownloads.clear();
    gStartTime = 0;
    gBatchSize = 0;
    gLastDuration = 0;
    gContentChanged = false;
}

void shutdownDownloads() {
    cancelRecheck();
    gDownloads.clear();
}

void dropDownloadsOf(const ContentData* data) {
    for (size_t i = gDownloads.size(); i-- > 0;)
        if (gDownloads[i].contentData == data) gDownloads.erase(gDownloads.begin() + i);
}

bool addDownload(ContentData* data, const char* url, int size, bool isUpdate, const char* state) {
    task::ScopedLock lock(getLock());
    if (!data) return false;
    if (findByName(data->name.c_str()) >= 0) {
        KIV_LOG_WARNING("Content with name '%s' is downloading now!\n", data->name.c_str());
        return false;
    }
    if (!isDigest(state)) {
        KIV_LOG_ERROR("Content with name '%s' has an invalid digest '%s'!\n", data->name.c_str(),
                      state ? state : "");
        return false;
    }
    if (size <= 0) {
        KIV_LOG_ERROR("Content with name '%s' has an invalid size %d!\n", data->name.c_str(), size);
        return false;
    }
    DownloadInfo info = {};
    if (!url || !*url || !GSProtocol::constructURL(info.url, url) ||
        std::strncmp(info.url.c_str(), "https://", 8) != 0) {
        KIV_LOG_ERROR("Content with name '%s' has a refused url '%s': only https addresses are downloaded!\n",
                      data->name.c_str(), url ? url : "");
        return false;
    }
    info.contentData = data;
    info.digest.assignTruncated(state);
    info.filePath.formatTruncated("%s_%s", data->name.c_str(), state);
    info.size = size;
    info.isUpdate = isUpdate ? 1 : 0;
    info.state = dsWaiting;
    takeLeftover(info);
    gDownloads.push_back(info);
    return true;
}

void startDownload() {
    task::ScopedLock lock(getLock());
    const int64_t freeSpace = getFreeSpace();
    const uint64_t writes = batchWriteBytes();
    // The batch leaves the reserve free beside what it writes; a free space the platform cannot
    // tell (0 or less) leaves nothing known, so only a batch that writes nothing starts.
    const uint64_t needed = writes == 0 ? 0 : writes + disk::reserveBytes();
    if (writes == 0 || (freeSpace > 0 && needed < uint64_t(freeSpace))) {
        gLastDuration = 0;
        gStartTime = kiv_time::getSecondsSince1970();
        gBatchSize = getDownloadSize();
        if (hasState(dsDownloading))
            KIV_LOG_ERROR("Fail to start download, it's already in process!\n");
        else
            startNextDownload();
        return;
    }
    const char* text = localization::getString("IDS_NO_STORAGE_SPACE_TEXT", kStorageTextFallback);
    if (!isStorageFormat(text)) text = kStorageTextFallback;
    gMessage.formatTruncated(text, double(needed) / 1024 / 1024,
                             double(std::max<int64_t>(freeSpace, 0)) / 1024 / 1024);
    // Closing the message checks again on the next frame, never from inside the show call.
    gBoxOpen = true;
    gBoxClosedAtOnce = false;
    gBoxShownAt = kiv_time::getPerformanceCounter();
    const bool shown =
        platform::showMessageBox(localization::getString("IDS_NO_STORAGE_SPACE_TITLE", kStorageTitleFallback),
                                 gMessage.c_str(), &onStorageMessageClosed);
    gBoxOpen = false;
    if (!shown || gBoxClosedAtOnce)
        KIV_LOG_ERROR("Content download refused, no one could be asked to make room: %s\n", gMessage.c_str());
}

bool startNextDownload() {
    task::ScopedLock lock(getLock());
    if (hasState(dsDownloading)) return true;
    for (DownloadInfo& info : gDownloads) {
        if (info.state != dsWaiting) continue;
        info.writeFailed = false;
        info.written = info.downloaded;
        if (network_stream::startDownloadRequest(info.url.c_str(), &onDownloadingComplete,
                                                 &onDownloadingProgress, &onDownloadingData,
                                                 info.downloaded)) {
            info.state = dsDownloading;
            return true;
        }
        KIV_LOG_WARNING("Fail to start downaloding content from url '%s', platform error!\n",
                        info.url.c_str());
        info.state = dsFailed;
    }
    onDownloadComplete();
    return false;
}

bool retryDownload(const char* name) {
    task::ScopedLock lock(getLock());
    if (!name || !*name) {
        KIV_LOG_ERROR("Couldn't retry download! Content name is invalid!\n");
        return false;
    }
    const int index = findByName(name);
    if (index < 0) {
        KIV_LOG_ERROR("Couldn't retry download with name '%s', it's not found!\n", name);
        return false;
    }
    DownloadInfo& info = gDownloads[size_t(index)];
    if (info.state != dsFailed) {
        KIV_LOG_ERROR("Couldn't retry download with name '%s' because it has invalid state! (%d)\n", name,
                      int(info.state));
        return false;
    }
    info.state = dsWaiting;
    takeLeftover(info);
    return startNextDownload();
}

void resetDownloads() {
    task::ScopedLock lock(getLock());
    std::vector<DownloadInfo> kept;
    for (DownloadInfo& info : gDownloads) {
        if (info.state == dsDownloading) info.state = dsCancelled;
        if (info.state == dsCancelled) kept.push_back(info);
    }
    gDownloads.swap(kept);
}

bool isDownloading() {
    task::ScopedLock lock(getLock());
    return hasState(dsDownloading);
}

bool isUpdating() {
    task::ScopedLock lock(getLock());
    return isCheckingForUpdates() || hasState(dsWaiting) || hasState(dsDownloading);
}

uint32_t getDownloadSize() {
    task::ScopedLock lock(getLock());
    // Sizes come from the server: a sum beyond 32 bits saturates (the free-space check counts in 64).
    return uint32_t(std::min<uint64_t>(downloadBytes(), UINT32_MAX));
}

int64_t getFreeSpace() {
    file::Path root;
    if (!file::getFullPath(storage(), "", root)) return 0;
    return platform::getFreeSpace(root.c_str());
}

const char* getDownloadURL(const char* name) {
    task::ScopedLock lock(getLock());
    if (!name || !*name) {
        KIV_LOG_ERROR("Fail to get content URL, name is invalid!\n");
        return "";
    }
    const int index = findByName(name);
    if (index < 0) {
        KIV_LOG_ERROR("Fail to get content URL, content with name '%s' not found!\n", name);
        return "";
    }
    return gDownloads[size_t(index)].url.c_str();
}

int getBatchSize() {
    return int(gBatchSize);
}

int64_t getDownloadDuration() {
    return gLastDuration;
}

const std::vector<DownloadInfo>& getDownloads() {
    return gDownloads;
}

void onDownloadingData(const char* url, const char* data, int size, bool* cancel) {
    task::ScopedLock lock(getLock());
    const int index = findByUrl(url);
    if (index < 0) {
        if (cancel) *cancel = true;
        return;
    }
    DownloadInfo& info = gDownloads[size_t(index)];
    if (size <= 0 || info.writeFailed) return;
    // The file holds no more than the content list announced: the first block past it ends the
    // transfer and its file, whatever the answer's own length says.
    if (uint64_t(size) > uint64_t(std::max(info.size, 0)) - uint64_t(info.written)) {
        KIV_LOG_ERROR(
            "Downloading content '%s' sends more than its %d bytes (%lld in the file, a block of %d), "
            "refused!\n",
            info.contentData->name.c_str(), int(info.size), static_cast<long long>(info.written), size);
        removeDownloadFile(info);
        info.writeFailed = true;
        if (cancel) *cancel = true;
        return;
    }
    if (!file::writeData(storage(), info.filePath.c_str(), file::Reader::Pack, data, uint32_t(size), true,
                         true)) {
        info.writeFailed = true;
        if (cancel) *cancel = true;
        return;
    }
    info.written += size;
}

void onDownloadingProgress(const char* url, int, int received, bool* cancel) {
    task::ScopedLock lock(getLock());
    const int index = findByUrl(url);
    if (index < 0) {
        KIV_LOG_WARNING("Downaloding in progress, but no info found! Cancelling download...\n");
        if (cancel) *cancel = true;
        return;
    }
    if (gDownloads[size_t(index)].state == dsCancelled) {
        KIV_LOG_INFO("Cancelling download content with name '%s'...\n",
                     gDownloads[size_t(index)].contentData->name.c_str());
        if (cancel) *cancel = true;
        return;
    }
    const int64_t total = getDownloadSize();
    int64_t done = 0;
    for (const DownloadInfo& info : gDownloads) {
        if (info.state == dsDone || info.state == dsFailed) done += info.size;
        if (info.state == dsDownloading) done += info.downloaded;
    }
    int64_t progress = total < 1 ? 0 : (done + received) * 10000 / total;
    progress = progress < 0 ? 0 : progress > 10000 ? 10000 : progress;
    event::send(EVENT_CONTENT_DOWNLOADING_PROGRESS, reinterpret_cast<void*>(intptr_t(progress)));
}

void onDownloadingComplete(const char* url, int received, bool ok) {
    task::ScopedLock lock(getLock());
    const int index = findByUrl(url);
    if (index < 0) {
        KIV_LOG_WARNING("Downaloding complete, but no info found!\n");
    } else {
        DownloadInfo& info = gDownloads[size_t(index)];
        if (info.state == dsCancelled) {
            info.state = dsFailed;
        } else if (!ok || info.writeFailed) {
            KIV_LOG_WARNING("Downloading content '%s' from url '%s' failed!\n",
                            info.contentData->name.c_str(), url);
            // A broken transfer resumes from what arrived; a file with a lost block cannot.
            if (info.writeFailed) removeDownloadFile(info);
            takeLeftover(info);
            info.state = dsFailed;
        } else {
            info.state = applyDownloadData(info, received) ? dsDone : dsFailed;
        }
        ContentData* data = info.contentData;
        if (info.state == dsDone)
            updateMD5(data);
        else
            postError(data->name.c_str());
    }
    startNextDownload();
}

bool applyDownloadData(DownloadInfo& info, int received) {
    task::ScopedLock lock(getLock());
    ContentData* data = info.contentData;
    if (data->zip || file::zipIsOpenedAtPath(storage(), data->zipPath.c_str())) {
        KIV_LOG_WARNING("Couldn't patch target archive ('%s'), because it's open!\n", data->name.c_str());
        return false;
    }
    if (int64_t(received) + info.downloaded != info.size) {
        KIV_LOG_WARNING(
            "Couldn't process downloaded archive ('%s'), expected size (%d) does not match with actual "
            "(%d)!\n",
            data->name.c_str(), int(info.size), int(int64_t(received) + info.downloaded));
        // A transfer that ended well with the wrong byte count sent another file: nothing to resume.
        removeDownloadFile(info);
        return false;
    }
    return info.isUpdate ? applyPatch(info) : installArchive(info);
}

void onDownloadComplete() {
    task::ScopedLock lock(getLock());
    const bool failed = hasState(dsFailed);
    resetDownloads();
    if (gContentChanged) {
        texture_cache::clear();
        gContentChanged = false;
    }
    gLastDuration = kiv_time::getSecondsSince1970() - gStartTime;
    const double speed = gLastDuration < 1 ? 0.0 : double(gBatchSize) / 1048576.0 / double(gLastDuration);
    KIV_LOG_INFO("Download complete with avg speed '%.2f'mb/s\n", speed);
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, reinterpret_cast<void*>(intptr_t(failed ? 0 : 1)));
}

} // namespace content
