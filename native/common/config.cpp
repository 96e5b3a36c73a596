#include "native/common/config.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/seams.h"
#include "native/network/analytics/game_analytics.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/resources/localization.h"
#include "native/tools/texture_cache.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"

#include <atomic>
#include <cstring>

namespace config {
namespace {

// clang-format off
#define KIV_LOGIC_CONFIGS(X)                                                                          \
    X("buildings") X("buildings_limited_time") X("buildings_mercenary") X("building_limits")         \
    X("mining") X("star_port") X("star_port_ship") X("towers") X("units") X("heroes")                \
    X("technologies") X("garbage") X("decorations") X("decoration_limit") X("resources")             \
    X("corporateHQ") X("shield") X("attack") X("revenge") X("advisor_premium")                       \
    X("resource_pack_shop") X("corporation_bonuces") X("production_boosts") X("buildings_crystals")  \
    X("resource_crystals") X("command_center") X("tech_facility") X("achievements") X("quests")      \
    X("corporations") X("modules") X("swearing") X("backgrounds") X("ad") X("pvp_duel")              \
    X("missions") X("daily_rewards") X("mini_boosts") X("pvp_duel_tournament")                       \
    X("offer_for_advisor") X("player_settings") X("ratings") X("corporation_war") X("supply_packs")  \
    X("building_level_limits") X("shop_offers") X("space_star_base")
#define KIV_ENGINE_CONFIG(name) {name, "configs", true, true},
#define KIV_LOGIC_CONFIG(name) {name, "configs/logic", false, true},
const ConfigInfo kConfigInfos[kNumConfigs] = {
    KIV_ENGINE_CONFIG("config") KIV_ENGINE_CONFIG("content") KIV_ENGINE_CONFIG("sounds")
    KIV_ENGINE_CONFIG("purchases")
    KIV_LOGIC_CONFIGS(KIV_LOGIC_CONFIG)
};
#undef KIV_ENGINE_CONFIG
#undef KIV_LOGIC_CONFIG
#undef KIV_LOGIC_CONFIGS
// clang-format on

constexpr int kMainConfig = 0;         // "config" carries the analytics switch
constexpr int kTextureCacheConfig = 3; // "purchases" carries the texture cache's settings
const char kCheckPath[] = "proto_gs_api/configs/check_updates";
const uint8_t kEvents[] = {EVENT_APP_ACTIVATED, EVENT_GS_REQUEST_FINISHED, EVENT_CONFIG_START_INFO};

int gNumConfigs = 0;
ConfigData* gConfigs = nullptr;
task::CriticalSection* gLock = nullptr;
GSProtocol::Request* gPendingRequest = nullptr;
SimpleString<512> gCacheDir;
seams::Slot<InitialLoadingHook> gInitialLoadingHook({"config::setInitialLoadingHook", seams::kProgram,
                                                     seams::kStart, "the application core (app::init)"});
void changed() {
    detail::gGeneration.fetch_add(1, std::memory_order_release);
}

bool hasBit(uint64_t mask, int index) {
    return (mask >> index) & 1u;
}

void dropNewBytes(ConfigData& data) {
    if (data.newBytes) ledger::giveBack(plist::Kept::configs, plist::heapBlockSize(data.newSize));
    kiv_free(data.newBytes);
    data.newBytes = nullptr;
    data.newSize = 0;
}

void dropPending(ConfigData& data) {
    plist::Element::release(data.newRoot);
    data.newRoot = nullptr;
    dropNewBytes(data);
}

void postRequestComplete(int result) {
    event::send(EVENT_CONFIG_REQUEST_COMPLETE, &result);
}

// Reads one candidate file; null when it is missing or empty.
uint8_t* readFile(int storage, const char* path, uint32_t* size) {
    *size = 0;
    void* bytes = file::readData(storage, path, file::Reader::Document, size);
    if (bytes && *size == 0) {
        kiv_free(bytes);
        bytes = nullptr;
    }
    return static_cast<uint8_t*>(bytes);
}

// Takes the bytes as the pending version unless they are the version the record already has.
// False when they do not parse.
bool takeLoaded(ConfigData& data, const uint8_t* bytes, uint32_t size) {
    SimpleString<33> digest;
    tools::getMD5Hex(bytes, int32_t(size), digest);
    if (digest == data.md5) return true;
    plist::Element* root = plist::load(bytes, size, plist::Kept::configs);
    if (!root) return false;
    dropPending(data);
    data.newRoot = root;
    data.md5 = digest;
    data.needSave = false;
    return true;
}

void loadOne(int index) {
    ConfigData& data = gConfigs[index];
    const ConfigInfo& info = *data.info;
    SimpleString<512> paths[3];
    int storages[3] = {file::stCache, file::stCache, file::stData};
    getCachePath(index, false, paths[0]);
    getCachePath(index, true, paths[1]);
    paths[2].formatTruncated("%s/", info.dir);
    paths[2].appendFormatTruncated("%s.plist", info.name);
    // The cache folder's copy, the cache root's copy when the folder has none, then the default;
    // a copy that does not parse gives way to the next one.
    const int first = !gCacheDir.empty() && file::isExists(file::stCache, paths[0].c_str()) ? 0 : 1;
    for (int i = first; i < 3; ++i) {
        uint32_t size = 0;
        uint8_t* bytes = readFile(storages[i], paths[i].c_str(), &size);
        if (!bytes) continue;
        const bool taken = takeLoaded(data, bytes, size);
        kiv_free(bytes);
        if (taken) return;
        KIV_LOG_WARNING("Config '%s' in '%s' is not a valid plist document!\n", info.name, paths[i].c_str());
    }
    KIV_LOG_WARNING("Fail to load config '%s' from cache!\n", info.name);
}

// The tree's document in the first form the configs' own load takes again: binary, else XML. Null
// when neither would load (the save said why), and the cache then keeps its older file.
void* loadableDocument(const plist::Element* root, uint32_t* size) {
    void* bytes = plist::save(root, true, size, plist::Kept::configs);
    if (!bytes && plist::lastSaveRefused()) bytes = plist::save(root, false, size, plist::Kept::configs);
    return bytes;
}

// Caches the bytes a version was parsed from, so the next start reads them and their digest.
void writeToCache(const ConfigData& data, const void* bytes, uint32_t size) {
    SimpleString<512> path;
    getCachePath(int(&data - gConfigs), false, path);
    // The cache makes room with its oldest configs in the folder, never the one it writes.
    file::makeRoomByAge(
        file::stCache, gCacheDir.c_str(), disk::Kind::configCache, size,
        [](const char* cached, void* written) {
            return strcmp(cached, static_cast<const char*>(written)) != 0;
        },
        const_cast<char*>(path.c_str()));
    if (file::writeData(file::stCache, path.c_str(), file::Reader::Document, bytes, size, true, false))
        KIV_LOG_INFO("Config with name '%s' was successfully cached.\n", data.info->name);
}

bool validIndex(int index) {
    return KIV_ASSERT_MSG(index >= 0 && index < gNumConfigs, "index < gNumConfigs") && gConfigs;
}

// Hands the boolean "handle_errors" of the dictionary "analytics" of config 0 to the exception
// reports: off when absent or not a boolean.
void deliverAnalyticsSettings() {
    bool handleErrors = false;
    {
        task::ScopedLock lock(gLock);
        if (gNumConfigs <= kMainConfig) return;
        plist::Elem analytics = plist::Elem(gConfigs[kMainConfig].root).getElement("analytics");
        plist::Elem value = analytics.getElement("handle_errors");
        handleErrors = value.isValid() && value.getType() == plist::tBool && value.getBool(false);
    }
    game_analytics::setHandleErrors(handleErrors);
}

} // namespace

void init() {
    localization::setConfigSource(&get);
    gLock = task::createCriticalSection();
    {
        task::ScopedLock lock(gLock);
        gNumConfigs = kNumConfigs;
        gPendingRequest = nullptr;
        gCacheDir.clear();
        gConfigs = new ConfigData[kNumConfigs]();
        for (int i = 0; i < kNumConfigs; ++i)
            gConfigs[i].info = &kConfigInfos[i];
        changed();
    }
    // Outside the module lock: event dispatch takes the event lock first and then this one.
    for (uint8_t id : kEvents)
        event::registerCallback(id, &onEvent);
    loadFromCache(kAllConfigs);
    processDownloaded(kAllConfigs);
}

void shutdown() {
    localization::setConfigSource(nullptr);
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &onEvent);
    {
        task::ScopedLock lock(gLock);
        for (int i = 0; i < gNumConfigs; ++i) {
            dropPending(gConfigs[i]);
            plist::Element::release(gConfigs[i].root);
        }
        delete[] gConfigs;
        gConfigs = nullptr;
        gNumConfigs = 0;
        changed();
        gPendingRequest = nullptr;
    }
    task::deleteCriticalSection(gLock);
    gLock = nullptr;
    gCacheDir.clear();
}

void setInitialLoadingHook(InitialLoadingHook isInitialLoadingComplete) {
    gInitialLoadingHook = isInitialLoadingComplete;
}

int getNumConfigs() {
    task::ScopedLock lock(gLock);
    return gNumConfigs;
}

int getIndexByName(const char* name) {
    task::ScopedLock lock(gLock);
    if (!name) return -1;
    for (int i = 0; i < gNumConfigs; ++i)
        if (std::strcmp(kConfigInfos[i].name, name) == 0) return i;
    return -1;
}

const char* getName(int index) {
    task::ScopedLock lock(gLock);
    return index >= 0 && index < gNumConfigs ? kConfigInfos[index].name : nullptr;
}

const char* getMD5(int index) {
    task::ScopedLock lock(gLock);
    return index >= 0 && index < gNumConfigs && gConfigs ? gConfigs[index].md5.c_str() : nullptr;
}

const ConfigInfo* getInfo(int index) {
    task::ScopedLock lock(gLock);
    return validIndex(index) ? &kConfigInfos[index] : nullptr;
}

bool isUpdatable(int index) {
    task::ScopedLock lock(gLock);
    return validIndex(index) && kConfigInfos[index].updatable;
}

plist::Elem get(int index) {
    task::ScopedLock lock(gLock);
    return validIndex(index) ? plist::Elem(gConfigs[index].root) : plist::Elem();
}

namespace {

// Replaces the current version at once: the pending one goes, the digest is md5 as given.
ConfigData& replace(int index, plist::Element* root, const char* md5) {
    ConfigData& data = gConfigs[index];
    dropPending(data);
    plist::Element::release(data.root);
    data.root = root;
    changed();
    data.md5.assignTruncated(md5);
    data.needSave = false;
    return data;
}

} // namespace

bool set(int index, plist::Element* root, const char* md5) {
    task::ScopedLock lock(gLock);
    if (!validIndex(index)) return false;
    ConfigData& data = replace(index, root, md5);
    if (!root || (!data.md5.empty() && !data.info->cacheable)) return true;
    // The digest and the cached copy are those of one document, the one the next start reads.
    uint32_t size = 0;
    void* bytes = loadableDocument(root, &size);
    if (bytes && data.md5.empty()) tools::getMD5Hex(bytes, int32_t(size), data.md5);
    if (bytes && data.info->cacheable) writeToCache(data, bytes, size);
    kiv_free(bytes);
    return true;
}

bool setReceived(int index, plist::Element* root, const void* bytes, uint32_t size, const char* md5) {
    task::ScopedLock lock(gLock);
    if (!validIndex(index)) return false;
    if (!root || !bytes || size == 0) return set(index, root, md5);
    ConfigData& data = replace(index, root, md5);
    if (data.md5.empty()) tools::getMD5Hex(bytes, int32_t(size), data.md5);
    if (data.info->cacheable) writeToCache(data, bytes, size);
    return true;
}

void setCacheDir(const char* dirName) {
    task::ScopedLock lock(gLock);
    if (!KIV_ASSERT(dirName)) return;
    if (gCacheDir == dirName) return;
    if (*dirName && !file::isSafeName(dirName)) {
        KIV_LOG_ERROR("Config cache folder '%s' is not a valid name!\n", dirName);
        return;
    }
    gCacheDir.assignTruncated(dirName);
    if (!gCacheDir.empty() && !file::isDirectoryExists(file::stCache, gCacheDir.c_str()))
        file::createDirectory(file::stCache, gCacheDir.c_str());
    loadFromCache(kAllConfigs);
    processDownloaded(kAllConfigs);
}

void getCachePath(int index, bool plain, SimpleString<512>& out) {
    out.clear();
    if (index < 0 || index >= kNumConfigs) return;
    if (!gCacheDir.empty() && !plain) out.formatTruncated("%s/", gCacheDir.c_str());
    out.appendFormatTruncated("%s.plist", kConfigInfos[index].name);
}

void checkForUpdates(uint64_t mask, gs_protocol::KeyValues* updates) {
    task::ScopedLock lock(gLock);
    if (gPendingRequest && !updates) {
        KIV_LOG_WARNING("Fail to start update request, because it's already started!\n");
        return;
    }
    gs_protocol::KeyValues list;
    for (int i = 0; i < gNumConfigs; ++i)
        if (hasBit(mask, i) && kConfigInfos[i].updatable)
            list.addString(kConfigInfos[i].name, gConfigs[i].md5.c_str());
    if (updates) {
        *updates = list;
        return;
    }
    if (!list.isEmpty())
        gPendingRequest = GSProtocol::makeRequest(kCheckPath, &list, GSProtocol::getDefaultQueue());
    if (!gPendingRequest) postRequestComplete(list.isEmpty() ? 0 : -1);
}

void applyUpdateResponseInfo(plist::Element* info) {
    task::ScopedLock lock(gLock);
    plist::Elem answer(info);
    for (int i = 0; i < gNumConfigs; ++i) {
        plist::Elem child = answer.getElement(kConfigInfos[i].name);
        if (!child.isValid()) continue;
        int32_t size = 0;
        const void* bytes = child.getData(&size);
        ConfigData& data = gConfigs[i];
        dropPending(data);
        if (bytes && size > 0) data.newRoot = plist::load(bytes, uint32_t(size), plist::Kept::configs);
        if (data.newRoot) {
            // The digest and the cached copy are those of the bytes as received, so the next
            // check sends the digest the server knows, whatever form the document came in.
            tools::getMD5Hex(bytes, size, data.md5);
            data.needSave = data.info->cacheable;
            // The received bytes are kept beside the pending tree, on the configs' share.
            const uint64_t block = plist::heapBlockSize(uint32_t(size));
            if (ledger::take(plist::Kept::configs, block)) {
                data.newBytes = static_cast<uint8_t*>(kiv_malloc(uint32_t(size)));
                if (!data.newBytes) ledger::giveBack(plist::Kept::configs, block);
            } else {
                ledger::reportRefusal(plist::Kept::configs, "a config's received bytes", block);
            }
            if (data.newBytes) {
                std::memcpy(data.newBytes, bytes, size_t(size));
                data.newSize = uint32_t(size);
            }
            KIV_LOG_INFO("New config has been downloaded and ready for replace (name is '%s', size is %d)\n",
                         child.getName(), int(size));
        } else if (plist::lastLoadRefused() == plist::Refused::no) {
            // A refusal for the heap was the load's one line; the held version stays either way.
            KIV_LOG_WARNING("Config '%s' from the server is not a valid plist document!\n",
                            kConfigInfos[i].name);
        }
    }
}

void processDownloaded(uint64_t mask) {
    uint64_t applied = 0;
    {
        task::ScopedLock lock(gLock);
        for (int i = 0; i < gNumConfigs; ++i) {
            ConfigData& data = gConfigs[i];
            if (!hasBit(mask, i) || !data.newRoot) continue;
            if (data.root) KIV_LOG_INFO("Config with name '%s' has been updated\n", data.info->name);
            plist::Element::release(data.root);
            data.root = data.newRoot;
            data.newRoot = nullptr;
            changed();
            if (data.needSave) saveDataToCache(data);
            dropNewBytes(data);
            applied |= uint64_t(1) << i;
        }
    }
    // Announced outside the lock: receivers read configs under the event lock.
    if (hasBit(applied, kMainConfig)) deliverAnalyticsSettings();
    if (hasBit(applied, kTextureCacheConfig)) deliverTextureCacheSettings();
    event::send(EVENT_CONFIGS_UPDATED, &applied);
}

void loadFromCache(uint64_t mask) {
    task::ScopedLock lock(gLock);
    for (int i = 0; i < gNumConfigs; ++i)
        if (hasBit(mask, i)) loadOne(i);
}

// Writes root to the cache: as the received bytes while a downloaded version still holds them
// (so the cached copy has the digest the server knows), else in the first form whose load takes
// it again, binary before XML; the older file stays when neither would.
void saveDataToCache(ConfigData& data) {
    task::ScopedLock lock(gLock);
    if (data.root && data.newBytes) {
        writeToCache(data, data.newBytes, data.newSize);
    } else if (data.root) {
        uint32_t size = 0;
        void* bytes = loadableDocument(data.root, &size);
        if (bytes) writeToCache(data, bytes, size);
        kiv_free(bytes);
    }
    data.needSave = false;
}

bool readStartInfoError(const plist::Elem& start, const char* what, int* code) {
    *code = 0;
    plist::Elem error = start.getElement("error");
    if (!error.isValid()) return false;
    *code = error.getElement("code").getInt(0);
    KIV_LOG_ERROR(
        "%s update from application start request was failed with error code '%d' and msg is '%s'\n", what,
        *code, error.getElement("message").getString(""));
    return true;
}

void onEvent(uint8_t eventId, void* data) {
    task::ScopedLock lock(gLock);
    if (eventId == EVENT_APP_ACTIVATED) {
        if (gInitialLoadingHook && gInitialLoadingHook()) checkForUpdates(kAllConfigs, nullptr);
    } else if (eventId == EVENT_GS_REQUEST_FINISHED) {
        GSProtocol::Response* response = static_cast<GSProtocol::Response*>(data);
        if (!response || !gPendingRequest || response->request != gPendingRequest) return;
        gPendingRequest = nullptr;
        if (response->info.isValid()) {
            applyUpdateResponseInfo(response->info.getElement());
        } else {
            KIV_LOG_ERROR("Config update request was failed with error code '%d' and msg is '%s'\n",
                          int(response->errorCode), response->errorMessage ? response->errorMessage : "");
        }
        postRequestComplete(response->errorCode);
    } else if (eventId == EVENT_CONFIG_START_INFO) {
        plist::Elem* start = static_cast<plist::Elem*>(data);
        if (!start) return;
        int code = 0;
        if (!readStartInfoError(*start, "Config", &code)) applyUpdateResponseInfo(start->getElement());
        postRequestComplete(code);
    }
}

void deliverTextureCacheSettings() {
    task::ScopedLock lock(gLock);
    if (gNumConfigs <= kTextureCacheConfig) return;
    plist::Elem settings = plist::Elem(gConfigs[kTextureCacheConfig].root).getElement("texture_cache");
    texture_cache::setSettings(texture_cache::readSettings(settings, texture_cache::getSettings()));
}

} // namespace config
