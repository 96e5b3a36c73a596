// The texture cache: prepared texture data kept on disk in stPersistentStorage so a texture need
// not be decoded again at the next start. Blocks are opaque to the cache and keyed by the storage
// and path of their source texture. A history document records when each cached file was last
// stored or used, so entries older than a configured number of hours can be removed. Safe to call
// from the main thread and the resource loader's worker at the same time.
#pragma once

#include "native/core/file.h"
#include "native/core/plist/elem.h"

#include <cstdint>

namespace plist {
class Allocator;
class Element;
} // namespace plist

namespace texture_cache {

constexpr const char* kFolder = "texcache/4.0.1";
constexpr const char* kRootFolder = "texcache";
constexpr const char* kHistoryPath = "texcache/4.0.1/_history.plist";
// A history its load refused, kept aside (the newest only) while a new one begins.
constexpr const char* kRefusedHistoryPath = "texcache/4.0.1/_history.plist.refused";
constexpr int32_t kHistoryArenaSize = 32768;

// The settings of the "texture_cache" dictionary of the purchases config, with their defaults.
struct Settings {
    bool enabled = false;
    int32_t minStorageSpaceMb = 250;
    bool autoRemoveEnabled = false;
    int32_t autoRemoveHours = 24; // 0 or less turns removal off
    bool autoRemoveValidateOnActivate = false;
};

void init();     // the module lock and the event handler; settings delivered earlier are kept
void shutdown(); // drops the history unsaved and returns to the default settings

// Applies settings as the config module delivers them; switching auto removal on loads the
// history (and removes old entries once the initial loading is complete), off drops it unsaved.
void setSettings(const Settings& settings);
Settings getSettings();
// Settings from the config's "texture_cache" dictionary: absent keys keep the defaults above for
// "enabled" and "min_storage_space_mb", the values of current for the other three.
Settings readSettings(plist::Elem dict, const Settings& current);

bool isEnabled();
bool canStore(); // enabled and the storage keeps the minimum free space
bool isCached(int storage, const char* path);
// The cached bytes from kiv_malloc (free with kiv_free), or null; *size receives their count.
void* load(int storage, const char* path, uint32_t* size);
bool store(int storage, const char* path, const void* data, int size);
void touch(int storage, const char* path); // refreshes the entry's time when the file is cached
void remove(int storage, const char* path);
void clear(); // deletes every version's folder and starts a new history

// The cache file of a source texture, relative to stPersistentStorage. False (logged) for a
// storage or path that cannot name a source: the path must be a safe name.
bool getCachePath(int storage, const char* path, file::Path& out);

// One entry of the history document, read from a child of its root.
struct HistoryRecord {
    const char* cachePath; // the child's name: a file of the current cache folder
    int32_t time;          // seconds since 1970 when last stored or used; 0 when absent
};

// False for a child that is no valid entry: not a dictionary, or not named by a plain file name
// inside the current cache folder.
bool readHistoryRecord(plist::Elem child, HistoryRecord& out);
// Reads a history document from bytes onto allocator, dropping every child that is no valid
// entry; null when the bytes are no plist document with a dictionary at its root.
plist::Element* parseHistory(const void* data, uint32_t size, plist::Allocator* allocator);

} // namespace texture_cache
