#include "sources/gameapi/protocol/big_request_loader.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/time.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_elem.h"
#include "native/network/analytics/game_analytics.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/stream/network_stream.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "sources/gameapi/logic/events/game_events.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gameAPI {
namespace big_request_loader {

namespace {

const char kIndexFile[] = "big_requests_v2.plist";

constexpr uint32_t kNameSize = 32; // the longest name and its terminator

struct Request {
    SimpleString<kNameSize> name;
    SimpleString<512> url;
    bool isTemporary = false;
    uint32_t updateTime = 0;
    bool isLoaded = false;
    plist::Element* data = nullptr; // owned
    bool isDownloading = false;
    bool waitingForUrl = false;
    SimpleString<512> downloadUrl;
    SimpleString<32> luaTable;
    SimpleString<32> luaFunction;
};

std::vector<Request>& requests() {
    static std::vector<Request> list;
    return list;
}

// Each request's position in the list by name, so that no call walks the list.
std::map<std::string, int, std::less<>>& positions() {
    static std::map<std::string, int, std::less<>> byName;
    return byName;
}

bool gCapLogged = false; // the refusal at kMaxRequests is logged once a run

void releaseData(Request& request) {
    plist::Element::release(request.data);
    request.data = nullptr;
}

// The data file of a name, when the checked helper accepts it; false (logged) otherwise. A name
// is one file name: no folder part.
bool constructFileName(const char* name, file::Path& out) {
    out.clear();
    out.appendFormatTruncated("big_req_%s.plist", name ? name : "");
    file::Path full;
    if (name && !std::strchr(name, '/') && file::getCheckedFullPath(file::stDocuments, out.c_str(), full))
        return true;
    KIV_LOG_ERROR("Big request name '%s' refused for a file name\n", name ? name : "null");
    return false;
}

// The cache gives way: the oldest loaded documents but the one for keep are released until
// charge bytes fit the big requests' share; true when they then fit. Nothing is released for a
// charge the share could not hold even empty.
bool makeRoomFor(uint64_t charge, const Request* keep) {
    if (charge > ledger::shareOf(plist::Kept::bigRequests)) return false;
    while (!ledger::fits(plist::Kept::bigRequests, charge)) {
        Request* oldest = nullptr;
        for (Request& request : requests())
            if (&request != keep && request.data && (!oldest || request.updateTime < oldest->updateTime))
                oldest = &request;
        if (!oldest) return false;
        releaseData(*oldest);
        oldest->isLoaded = false;
    }
    return true;
}

// A document kept on the big requests' share: parsed once within its own load budget, then kept
// for what it measured, once the oldest other documents made room for it; refused with one line
// when it cannot be kept.
plist::Element* parse(const void* bytes, uint32_t size, const char* where, const Request* keep = nullptr) {
    plist::Element* root = plist::isPlist(bytes, size) ? plist::load(bytes, size) : nullptr;
    if (root) {
        const uint64_t charge = plist::lastLoadCharge();
        if (!makeRoomFor(charge, keep) || !plist::keepLoaded(root, plist::Kept::bigRequests, charge)) {
            ledger::reportRefusal(plist::Kept::bigRequests, "a big request's document", charge);
            plist::Element::release(root);
            root = nullptr;
        }
    }
    if (!root) {
        SimpleString<640> context;
        context.appendFormatTruncated("dataSize='%d', %s", int(size), where);
        game_analytics::trackException("plist_load", context.c_str(), false);
    }
    return root;
}

// A document from the documents storage; null when it is missing or does not parse.
plist::Element* readDocument(const char* fileName) {
    uint32_t size = 0;
    void* bytes = file::readData(file::stDocuments, fileName, file::Reader::Document, &size);
    if (!bytes) return nullptr;
    SimpleString<600> where;
    where.appendFormatTruncated("file='%s'", fileName);
    plist::Element* root = size > 0 ? parse(bytes, size, where.c_str()) : nullptr;
    kiv_free(bytes);
    return root;
}

int getRequestIndex(const char* name) {
    if (!name || !*name) return -1;
    const auto found = positions().find(std::string_view(name));
    return found == positions().end() ? -1 : found->second;
}

bool isFull() {
    if (requests().size() < kMaxRequests) return false;
    if (!gCapLogged)
        KIV_LOG_ERROR("Big requests: %u names are held at most; new names are refused\n", kMaxRequests);
    gCapLogged = true;
    return true;
}

// A name acceptedName let through; -1 when the list is full.
int addRequest(const char* name, bool temporary) {
    if (!KIV_REPORT(name && *name)) return -1;
    const int index = getRequestIndex(name);
    if (index >= 0) return index;
    if (isFull()) return -1;
    Request& request = requests().emplace_back();
    request.name.assignTruncated(name);
    request.isTemporary = temporary;
    positions().emplace(name, int(requests().size()) - 1);
    return int(requests().size()) - 1;
}

bool saveIndex() {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    if (!root) return false;
    const plist::Elem index(root);
    for (const Request& request : requests())
        if (request.isLoaded && !request.isTemporary)
            index.addInt(request.name.c_str(), int32_t(request.updateTime));
    // The index is read as the documents are, kept on their share; a refused save keeps the file.
    const bool saved =
        tools::savePlistToFile(kIndexFile, file::stDocuments, root, true, plist::Kept::bigRequests);
    if (!saved && !plist::lastSaveRefused()) KIV_LOG_ERROR("Fail to write the big request index\n");
    plist::Element::release(root);
    return saved;
}

void removeFileOf(const char* name) {
    file::Path fileName;
    if (constructFileName(name, fileName) && file::isExists(file::stDocuments, fileName.c_str()))
        file::remove(file::stDocuments, fileName.c_str());
}

// Room for a request's file of `size` bytes within the big requests' share on disk: the oldest
// other lasting requests go, each from the index first, then its file.
void makeRoom(const Request& keep, uint32_t size) {
    const uint32_t indexBytes = file::getFileSize(file::stDocuments, kIndexFile);
    const uint64_t needed = uint64_t(size) + (indexBytes == file::kInvalidSize ? 0 : indexBytes) + 4096;
    while (!disk::fits(disk::Kind::bigRequests, needed, true) ||
           disk::filesOf(disk::Kind::bigRequests) + 2 > disk::shareFiles(disk::Kind::bigRequests)) {
        Request* oldest = nullptr;
        for (Request& request : requests())
            if (&request != &keep && request.isLoaded && !request.isTemporary && !request.isDownloading &&
                (!oldest || request.updateTime < oldest->updateTime))
                oldest = &request;
        if (!oldest) return;
        KIV_LOG_INFO("Big requests: '%s' makes room on disk for '%s'\n", oldest->name.c_str(),
                     keep.name.c_str());
        oldest->isLoaded = false;
        releaseData(*oldest);
        saveIndex();
        removeFileOf(oldest->name.c_str());
    }
}

// Writes the bytes the request's document was parsed from, which the next start's parse takes as
// this one did, then the index that lists it.
bool saveRequest(const Request& request, const uint8_t* bytes, uint32_t size) {
    if (!KIV_REPORT_MSG(!request.isDownloading && request.data && !request.isTemporary,
                        "!request.isDownloading && request.data.isValid() && !request.isTemporary"))
        return false;
    file::Path fileName;
    if (!constructFileName(request.name.c_str(), fileName)) return false;
    makeRoom(request, size);
    if (!file::writeData(file::stDocuments, fileName.c_str(), file::Reader::Document, bytes, size, true,
                         false))
        return false;
    // A file the index does not list would stay unread: it goes with the index's failure.
    if (saveIndex()) return true;
    file::remove(file::stDocuments, fileName.c_str());
    return false;
}

bool startDownload(Request& request) {
    if (request.url.empty()) {
        request.waitingForUrl = true;
        request.isDownloading = true;
        return true;
    }
    request.isDownloading = network_stream::startRequest(request.url.c_str(), &onLoadComplete);
    if (!KIV_REPORT(request.isDownloading)) return false;
    request.downloadUrl = request.url;
    return true;
}

void notifyScript(const Request& request) {
    KIV_REPORT(!request.isDownloading);
    if (request.luaTable.empty() || request.luaFunction.empty()) return;
    if (!luaKiv::getLuaState()) return;
    // The script may add requests, which moves the list: the names are copied.
    const auto table = request.luaTable;
    const auto function = request.luaFunction;
    // The script's value reads as invalid once the document is released or replaced.
    luaKiv::callLuaProc(table.c_str(), function.c_str(), request.isLoaded ? 0 : 1,
                        plist::Elem(request.isLoaded ? request.data : nullptr));
}

// Answers a name the file helper refuses: it never reaches the disk nor the list.
bool answerRefused(const char* table, const char* function) {
    Request refused;
    refused.luaTable.assignTruncated(table ? table : "");
    refused.luaFunction.assignTruncated(function ? function : "");
    notifyScript(refused);
    return true;
}

void load(const char* name) {
    int index = getRequestIndex(name);
    if (index < 0) index = addRequest(name, false);
    if (index < 0) return;
    Request& request = requests()[size_t(index)];
    if (!request.isDownloading) startDownload(request);
}

// A name the list keeps whole that the file helper accepts.
bool acceptedName(const char* name) {
    if (name && strnlen(name, kNameSize) == kNameSize) {
        KIV_LOG_ERROR("Big request name '%.40s...' is longer than %u bytes\n", name, kNameSize - 1);
        return false;
    }
    file::Path fileName;
    return name && *name && constructFileName(name, fileName);
}

// The answers' files the index does not list (a crash between a file and its index, an earlier
// run's cleared names) are never read: they go at the start.
void removeUnlisted() {
    std::vector<std::string> unlisted;
    if (file::openDir(file::stDocuments, "")) {
        while (const char* name = file::getNextNameInDir()) {
            const size_t length = strlen(name);
            if (strncmp(name, "big_req_", 8) != 0 || length <= 14 || strcmp(name + length - 6, ".plist") != 0)
                continue;
            const std::string requestName(name + 8, length - 14);
            const int at = getRequestIndex(requestName.c_str());
            if (at < 0 || !requests()[size_t(at)].isLoaded) unlisted.emplace_back(name);
        }
        file::closeDir();
    }
    for (const std::string& name : unlisted)
        file::remove(file::stDocuments, name.c_str());
    if (!unlisted.empty())
        KIV_LOG_INFO("Big requests: removed %zu files the index does not list\n", unlisted.size());
}

} // namespace

void init() {
    plist::Element* index = readDocument(kIndexFile);
    const plist::Elem root(index);
    const uint32_t listed = root.getNumElems();
    const uint32_t count = std::min<uint32_t>(listed, kMaxRequests);
    if (count < listed)
        KIV_LOG_ERROR("Big request index: %u names, the first %u are kept\n", listed, kMaxRequests);
    for (uint32_t i = 0; i < count; ++i) {
        const plist::Elem child = root.getElementAt(i);
        const char* name = child.isValid() ? child.getName() : nullptr;
        if (!name || !*name || !acceptedName(name)) continue;
        const int at = addRequest(name, false);
        if (at < 0) continue;
        Request& request = requests()[size_t(at)];
        request.updateTime = uint32_t(child.getType() == plist::tInt ? child.getInt(0) : 0);
        file::Path fileName;
        constructFileName(name, fileName);
        releaseData(request);
        request.data = readDocument(fileName.c_str());
        request.isLoaded = request.data != nullptr;
    }
    plist::Element::release(index);
    removeUnlisted();
    event::registerCallback(EVENT_STAR_BASE_RELEASE, &onEvent);
}

void shutdown() {
    event::unregisterCallback(EVENT_STAR_BASE_RELEASE, &onEvent);
    for (Request& request : requests())
        releaseData(request);
    requests().clear();
    positions().clear();
    gCapLogged = false;
}

bool query(const char* name, const char* table, const char* function, bool temporary) {
    if (getRequestIndex(name) < 0) {
        if (name && *name && (!acceptedName(name) || isFull())) return answerRefused(table, function);
        addRequest(name, temporary);
        load(name);
    }
    const int index = getRequestIndex(name);
    if (index < 0) {
        KIV_LOG_ERROR("WTF?! Fail to get request by name '%s' after loading!\n", name ? name : "null");
        return answerRefused(table, function);
    }
    Request& request = requests()[size_t(index)];
    request.luaTable.assignTruncated(table ? table : "");
    request.luaFunction.assignTruncated(function ? function : "");
    if (!request.isLoaded && !request.isDownloading) startDownload(request);
    if (request.isDownloading) return false;
    notifyScript(request);
    return true;
}

void setUrl(const char* name, const char* url) {
    if (!KIV_REPORT(url && *url)) return;
    if (!acceptedName(name)) return;
    const int index = addRequest(name, false);
    if (index < 0) return;
    Request& request = requests()[size_t(index)];
    request.url.assignTruncated(url);
    if (!request.waitingForUrl) return;
    request.waitingForUrl = false;
    startDownload(request);
}

void refresh(const char* name, int time) {
    if (!acceptedName(name)) return;
    const int index = addRequest(name, false);
    if (index < 0) return;
    const Request& request = requests()[size_t(index)];
    if (int32_t(request.updateTime) < time && !request.isDownloading) load(name);
}

void refreshTemporary(int time) {
    for (Request& request : requests()) {
        if (!request.isTemporary || request.isDownloading || int32_t(request.updateTime) >= time) continue;
        request.url.clear();
        releaseData(request);
        request.isLoaded = false;
    }
}

void clear(const char* name) {
    const int index = getRequestIndex(name);
    if (index < 0) return;
    Request& request = requests()[size_t(index)];
    const bool listed = request.isLoaded && !request.isTemporary;
    request.isLoaded = false;
    releaseData(request);
    request.url.clear();
    if (listed) saveIndex(); // the index lists only loaded, lasting requests
    // Unlisted, the file would never be read again: it goes after the index.
    if (!request.isTemporary) removeFileOf(request.name.c_str());
}

void onLoadComplete(const char* url, uint8_t* data, unsigned size, bool*, bool ok) {
    Request* request = nullptr;
    for (Request& candidate : requests())
        if (url && !candidate.downloadUrl.empty() && candidate.downloadUrl == url) {
            request = &candidate;
            break;
        }
    if (!request) {
        KIV_LOG_WARNING("Fail to get big request by url '%s'!\n", url ? url : "null");
        return;
    }
    request->isDownloading = false;
    request->downloadUrl.clear();
    plist::Element* document = nullptr;
    if (ok && data && size > 0) {
        SimpleString<600> where;
        where.appendFormatTruncated("url='%s'", url);
        document = parse(data, size, where.c_str(), request);
    }
    if (document) {
        releaseData(*request);
        request->data = document;
        request->isLoaded = true;
        const int64_t serverTime = GSProtocol::getServerTimeCurrent();
        request->updateTime = uint32_t(serverTime > 0 ? serverTime : kiv_time::getSecondsSince1970());
        if (!request->isTemporary) saveRequest(*request, data, size);
    } else {
        // A failed download keeps the document held before.
        KIV_LOG_WARNING("Big request to url '%s' was failed!\n", url);
    }
    notifyScript(*request);
}

void onEvent(uint8_t eventId, void*) {
    if (eventId != EVENT_STAR_BASE_RELEASE) return;
    for (Request& request : requests()) {
        request.luaTable.clear();
        request.luaFunction.clear();
    }
}

int getNumRequests() {
    return int(requests().size());
}

bool isLoaded(const char* name) {
    const int index = getRequestIndex(name);
    return index >= 0 && requests()[size_t(index)].isLoaded;
}

bool isDownloading(const char* name) {
    const int index = getRequestIndex(name);
    return index >= 0 && requests()[size_t(index)].isDownloading;
}

uint32_t getUpdateTime(const char* name) {
    const int index = getRequestIndex(name);
    return index >= 0 ? requests()[size_t(index)].updateTime : 0;
}

} // namespace big_request_loader
} // namespace gameAPI

// clang-format off
KIV_LUA_FUNCTION(big_request_loader_query, &gameAPI::big_request_loader::query);
KIV_LUA_FUNCTION(big_request_loader_setUrl, &gameAPI::big_request_loader::setUrl);
KIV_LUA_FUNCTION(big_request_loader_refresh, &gameAPI::big_request_loader::refresh);
KIV_LUA_FUNCTION(big_request_loader_refresh_temporary, &gameAPI::big_request_loader::refreshTemporary);
KIV_LUA_FUNCTION(big_request_loader_clear, &gameAPI::big_request_loader::clear);
// clang-format on
