// Configs: the 51 plist documents of engine and game tuning, addressed by index 0..50 and sets of
// them by 64-bit masks (bit i for index i, -1 for all). Each has a default among the resources, a
// cached copy in the cache storage and may be replaced by a newer version from the game server:
// a received version is held as pending until processDownloaded applies it and announces the
// applied set with EVENT_CONFIGS_UPDATED.
#pragma once

#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <atomic>
#include <cstdint>

namespace gs_protocol {
class KeyValues;
}
namespace plist {
class Element;
}

namespace config {

constexpr int kNumConfigs = 51;
constexpr uint64_t kAllConfigs = ~uint64_t(0);

struct ConfigInfo {
    char name[256]; // file name without ".plist"; key in requests and answers
    char dir[256];  // folder of the default copy among the resources
    bool updatable; // checked by checkForUpdates
    bool cacheable; // a received version is written to the cache
};

struct ConfigData {
    const ConfigInfo* info;
    plist::Element* root;    // current version, owned
    plist::Element* newRoot; // pending version, owned
    bool needSave;           // cache the pending version when it is applied
    SimpleString<33> md5;    // digest of the bytes of the last version loaded or received
    uint8_t* newBytes;       // the received bytes of a pending answer, cached as they came
    uint32_t newSize;
};

void init();
void shutdown();
// Tells whether the application's initial loading has ended: an activation checks for updates only
// after it. The application core installs it at start-up; without one the loading is never over.
typedef bool (*InitialLoadingHook)();
void setInitialLoadingHook(InitialLoadingHook isInitialLoadingComplete);
int getNumConfigs();
int getIndexByName(const char* name); // -1 when unknown
const char* getName(int index);
const char* getMD5(int index);
const ConfigInfo* getInfo(int index);
bool isUpdatable(int index);
plist::Elem get(int index); // the current version; a null handle while none is loaded
// Replaces the config at once (ownership of root passes); the cache gets the root's binary form,
// or its XML form when the binary one would not load again, and an empty md5 is replaced by the
// digest of that document. No event is posted.
bool set(int index, plist::Element* root, const char* md5);
// The same for a root parsed from bytes as received: the cache keeps those bytes, and an empty
// md5 is replaced by their digest, so the next start reads the version and digest the server sent.
bool setReceived(int index, plist::Element* root, const void* bytes, uint32_t size, const char* md5);
namespace detail {
inline std::atomic<uint32_t> gGeneration{0}; // see getGeneration
}
// Moves whenever any config is replaced (set, an applied update, init, shutdown): what a reader
// derived from the configs stays good while the generation it read them at is current. Inline:
// the level tables ask it at every look-up.
inline uint32_t getGeneration() {
    return detail::gGeneration.load(std::memory_order_acquire);
}
void setCacheDir(const char* dirName); // "" for the cache storage's root
// Cache file of a config: "<cache folder>/<name>.plist", or "<name>.plist" when plain or no folder.
void getCachePath(int index, bool plain, SimpleString<512>& out);
// Sends the digests of the updatable configs in mask, or copies the list into updates.
void checkForUpdates(uint64_t mask, gs_protocol::KeyValues* updates);
void applyUpdateResponseInfo(plist::Element* info); // takes the answer's configs as pending
void processDownloaded(uint64_t mask);              // applies pending versions, posts event 31
void loadFromCache(uint64_t mask);                  // cache or default copies as pending
void saveDataToCache(ConfigData& data);
// The "error" of an update part of the application start answer: true (logged, *code set) when it
// has one; what names the part ("Config", "Content").
bool readStartInfoError(const plist::Elem& start, const char* what, int* code);
void onEvent(uint8_t eventId, void* data);
// Hands the "texture_cache" settings of config 3 to the texture cache; runs whenever config 3 is
// applied, and once after the texture cache has started.
void deliverTextureCacheSettings();

} // namespace config
