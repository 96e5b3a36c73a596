// Content packs: zip archives of resources delivered by the game server after installation and
// kept in the persistent storage under "downloadable_content". The register of known packs comes
// from the "content" config, from check answers and from the archives found on disk; an open
// pack's archive lies over the game data, so its files override the built-in resources.
#pragma once

#include "native/core/file.h"
#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <cstdint>
#include <vector>

namespace gs_protocol {
class KeyValues;
}
namespace plist {
class Element;
}
namespace task {
struct CriticalSection;
}

namespace content {

constexpr int ENGINE_CONTENT_MAX_NUM = 1024;
constexpr int kResultCancelled = -2002; // EVENT_CONTENT_REQUEST_COMPLETE of a cancelled check
// Segments of a pack's "dir" at most: a deeper folder is refused, as the start's walk would not count it.
constexpr int kMaxPackFolderDepth = disk::kMaxPackFolderDepth;

struct ContentData {
    SimpleString<128> name;
    SimpleString<256> zipPath; // "downloadable_content/[dir/]<name>.zip" in the persistent storage
    bool require;              // checked even while its archive is absent
    bool alwaysRequired;       // survives setup
    SimpleString<33> md5Value; // "0" without archive, else the archive's content digest
    int openCount;
    file::Archive* zip; // while open
};

void init();
void shutdown();
const char* getContentDir();      // "downloadable_content"
int getStorage();                 // file::stPersistentStorage
task::CriticalSection* getLock(); // the module lock, shared with the downloads

ContentData* addContentInfo(const char* name, plist::Elem desc); // null for a bad name
bool addAlwaysRequiredZip(const char* name);
void addContentList(plist::Elem contentList);
void setup(plist::Elem configRoot); // re-registers the packs of the "content" config
ContentData* find(const char* name);
ContentData* findOrAdd(const char* name);
const std::vector<ContentData*>& getContents();

bool open(const char* name); // counted; the archive opens on the first
void close(const char* name);
bool isDownloaded(const char* name);
bool remove(const char* name); // closes, deletes the archive and unregisters
void closeAll();
void updateMD5(ContentData* data);

// Sends the digests of the packs to check, or fills updates for the caller's own request.
void checkForUpdates(gs_protocol::KeyValues* updates);
void requestNames(const SimpleString<128>* names, int count);
void requestName(const char* name);
bool requestDiffs(const SimpleString<128>* names, int numNames);
void fillArgsForRequestDiffs(const SimpleString<128>* names, int count, gs_protocol::KeyValues* args);
bool isCheckingForUpdates();
// Content is being updated: a check is in flight or a download waits or runs (isDownloading in
// content_download.h tells whether one runs). Either keeps the game from running in the background.
bool isUpdating();
bool cancelCheck();
void setPremium(bool premium);
bool isPremium();
const char* getCheckPath();
// The define service's "url_static_content": a path under the game server or an https address;
// empty restores the default path.
void setCheckPath(const char* path);
void applyUpdateResponseInfo(plist::Element* info); // queues downloads, deletes removed packs
void onEvent(uint8_t eventId, void* data);

} // namespace content
