// The performance manager: rates the device once per start into a memory and a performance level
// (low, med, high), picks 16-bit textures for weak memory, names the content zips that fit the
// device and runs the download of the static content the scripts ask for, announcing its steps
// as engine events. Main thread only.
#pragma once

#include <cstdint>

namespace perf_manager {

// Engine events the manager sends.
constexpr uint8_t EVENT_STATIC_CONTENT_INFO = 139;       // the content query was answered
constexpr uint8_t EVENT_STATIC_CONTENT_DOWNLOADED = 140; // data: bool* "starter" opened, null after a failure
constexpr uint8_t EVENT_STATIC_CONTENT_PROGRESS = 141;
constexpr uint8_t EVENT_STATIC_CONTENT_SIZE = 143; // data: the size in bytes (int)

constexpr int kNumLevels = 3; // "low", "med", "high"; 3 means not rated
constexpr int kMaxZips = 512;
constexpr int kMaxOpenedZips = 1024;
constexpr int kMaxRetries = 5;

enum State {
    stIdle = 0,
    stQuerying,
    stDownloadNeeded,
    stQueryFailed,
    stDownloading,
    stDownloaded,
    stDownloadFailed,
    stCancelled,
    stShutDown,
};

// What the running query asks: the contents to download or only their size.
enum Mode { mdContent = 0, mdSize = 1, mdShutDown = 2 };

void init();
void shutdown();

int getLevel(); // the smaller of both levels
int getMemLevel();
int getPerfLevel();
void setMemLevel(int level);
int getState();
int getDownloadSize(); // in stDownloadNeeded, else -1
int getProgress();     // percent in stDownloading, else -1
bool startDownload();  // from stDownloadNeeded only
void cancelDownload();

// The script functions' operations.
int getLevelByName(const char* name);  // 3 for an unknown or absent name
const char* getNameByLevel(int level); // null outside 0..2
bool queryContent();
bool queryContentSize();
bool wantZip(const char* name);
bool wantZipSize(const char* name);
bool hasZip(const char* name);
bool openZipIfNotOpen(const char* name);
bool needDownload();
void clearZipSizeQueue();

// A zip this callback accepts counts as present: it is neither downloaded nor opened here.
void setAvailabilityCallback(bool (*callback)(const char* name));

// The rating from the testers' scores (tests).
int memLevelFromScore(float score);
int perfLevelFromScore(float score);
void _setLevels(int memLevel, int perfLevel);
void _setState(int state);
void _setMode(int mode);
void onEvent(uint8_t eventId, void* data);

} // namespace perf_manager
