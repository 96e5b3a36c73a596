// The big-request cache: named plist documents downloaded from addresses the scripts hand over,
// kept on disk between runs (the index "big_requests_v2.plist" and one "big_req_<name>.plist" per
// request in the documents storage) and delivered to a script function the caller names, with 0
// and the document, or 1 and a null element when there is none. Temporary requests live in
// memory only. Names become file names only through the checked path helper: a name it refuses
// is answered as failed and never reaches the disk. Lookups by name are logarithmic. Main thread
// only.
#pragma once

#include <cstdint>

namespace gameAPI {
namespace big_request_loader {

// Names held at most: a new name beyond them is answered as failed, like a refused one. A name is
// 31 bytes at most.
constexpr uint32_t kMaxRequests = 1024;

void init();     // loads the index and the data files; listens for the base's release
void shutdown(); // releases every document and forgets every request

// Answers at once when the document is there (or cannot come) and returns true; else starts the
// download (or waits for its address) and returns false: the notification follows.
bool query(const char* name, const char* table, const char* function, bool temporary);
void setUrl(const char* name, const char* url); // starts a download that waited for it
void refresh(const char* name, int time);       // downloads again when older than time
void refreshTemporary(int time);                // drops the older temporary documents
void clear(const char* name);                   // forgets the document and removes its file

// The network stream's completion of a download. ok false: the transfer failed.
void onLoadComplete(const char* url, uint8_t* data, unsigned size, bool* keep, bool ok);
void onEvent(uint8_t eventId, void* data);

int getNumRequests();
bool isLoaded(const char* name);
bool isDownloading(const char* name);
uint32_t getUpdateTime(const char* name); // 0 for an unknown name

} // namespace big_request_loader
} // namespace gameAPI
