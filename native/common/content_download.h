// Content downloads: the queue of pack archives and patches a content check asked for, run one
// transfer at a time through the network stream into a download file, then checked against the
// digest the server sent, installed or applied as a patch, and reported as engine events
// (progress 34, single failures 36, end of the batch 35).
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>
#include <vector>

namespace content {

struct ContentData;

enum DownloadState {
    dsWaiting = 0,
    dsDownloading = 1,
    dsDone = 2,
    dsFailed = 3,
    dsCancelled = 4,
};

struct DownloadInfo {
    ContentData* contentData;
    SimpleString<512> url;      // absolute https address
    SimpleString<256> filePath; // "<name>_<state>" in the root of the persistent storage
    SimpleString<33> digest;    // the content digest the installed archive must have (the answer's "state")
    int32_t size;               // expected bytes of the file
    int32_t isUpdate;           // a patch of the pack's archive
    int32_t downloaded;         // bytes already in the file when the transfer starts
    int32_t state;              // DownloadState
    bool writeFailed;           // a received block could not be written, or passed the size
    int64_t written;            // bytes in the file: what it held at the start and the blocks since
};

void initDownloads();                          // an empty queue and zeroed statistics
void shutdownDownloads();                      // forgets the queue; running transfers find no record
void dropDownloadsOf(const ContentData* data); // the pack is going away

bool addDownload(ContentData* data, const char* url, int size, bool isUpdate, const char* state);
// Free-space check, then the first transfer. The free space must pass what the batch writes:
// every download file and the largest patch's copies of its pack. Too little space shows a message
// with that figure, whose close checks again on the next frame; a message the platform closes at
// once (no display) refuses the batch.
void startDownload();
bool startNextDownload();
bool retryDownload(const char* name);
void resetDownloads();
bool isDownloading();
uint32_t getDownloadSize();
int64_t getFreeSpace();
const char* getDownloadURL(const char* name);
int getBatchSize();
int64_t getDownloadDuration();
const std::vector<DownloadInfo>& getDownloads();
// The faster download a host asks for while it runs a mini game beside the download; kept for
// such hosts (this platform runs no mini game and its downloads have no slower mode).
void setSpeedUp(bool on);
bool isSpeedUp();

void onDownloadingData(const char* url, const char* data, int size, bool* cancel);
void onDownloadingProgress(const char* url, int percent, int received, bool* cancel);
void onDownloadingComplete(const char* url, int received, bool ok);
bool applyDownloadData(DownloadInfo& info, int received);
void onDownloadComplete();

} // namespace content
