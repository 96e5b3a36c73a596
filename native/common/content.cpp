/*
 * Keeps a register of downloadable zip packs and brings them in line with the game server. Config
 * 1 fills the register through setup; a check then sends pack names with their archive digests,
 * and the answer either queues downloads or deletes packs. Callers open and close packs by name,
 * with a count held in the record. One lock guards the register, the pending request and the
 * settings; methods call each other while holding it, so it must be re-entrant. Call init before
 * anything else, since it creates that lock.
 */
#include "native/common/content.h"

#include "native/common/content_download.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/plist/plist.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/texture_cache.h"
#include "proto/gs_protocol.pb.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace content {
namespace {

const char kContentDir[] = "downloadable_content";
const char kDefaultCheckPath[] = "proto_gs_api/static_content/check_updates";
const uint8_t kEvents[] = {EVENT_CONTENT_START_INFO, EVENT_GS_REQUEST_FINISHED, EVENT_CONFIGS_UPDATED};
// 127 characters and the terminator fill the SimpleString<128> in which names are collected for a
// check, so an accepted name is never cut there.
constexpr uint32_t kMaxNameLength = 127;

// Owns its records: eraseRecord, closeAll and shutdown delete them. Each record has its own
// allocation, so its address holds while the vector grows.
std::vector<ContentData*> gContents;
// The records by name (the record's own text), so that a name is found without walking the register.
std::unordered_map<std::string_view, ContentData*> gByName;
task::CriticalSection* gLock = nullptr;
// Set while a check is under way. The finished event is matched against this pointer, so the end
// of some other request is ignored.
GSProtocol::Request* gPendingRequest = nullptr;
SimpleString<512> gCheckPath;
bool gPremium = false;

// A pack name becomes a file name: one safe path segment.
bool isValidName(const char* name, const char* function) {
    if (!name || !*name) {
        KIV_LOG_ERROR("Couldn't add content, name is invalid!\n");
        return false;
    }
    // A longer name would be cut when stored in the record, and two names that differ only past
    // the cut would then look the same.
    if (std::strlen(name) > kMaxNameLength) {
        KIV_LOG_ERROR("Content name '%s' is too long (max len is %u)!\n", name, unsigned(kMaxNameLength));
        return false;
    }
    // file::isSafeName also serves for pack folders, which may have several segments, so a slash
    // has to be refused separately here.
    if (!file::isSafeName(name) || std::strchr(name, '/')) {
        KIV_LOG_ERROR("%s: content name '%s' is not a valid file name!\n", function, name);
        return false;
    }
    return true;
}

// Expects a name that isValidName accepted and find does not know, and a caller that holds the
// lock. Name "maps" with dir "a/b" gives the path "downloadable_content/a/b/maps.zip"; without dir
// it is "downloadable_content/maps.zip".
ContentData* newRecord(const char* name, const char* dir, bool require, bool alwaysRequired) {
    ContentData* data = new ContentData();
    data->name.assignTruncated(name);
    data->zipPath.formatTruncated("%s/", kContentDir);
    if (dir && *dir) data->zipPath.appendFormatTruncated("%s/", dir);
    data->zipPath.appendFormatTruncated("%s.zip", name);
    data->require = require;
    data->alwaysRequired = alwaysRequired;
    data->openCount = 0;
    data->zip = nullptr;
    gContents.push_back(data);
    // The key is a view of the text inside the record, so that name must not change while the
    // entry exists.
    gByName.emplace(data->name.c_str(), data);
    // Needs zipPath, hence last. An archive already on disk is opened here to take its digest, so
    // registering a pack can cost file reads.
    updateMD5(data);
    return data;
}

// The pack's folders below downloadable_content that its archive's removal left empty.
void removeArchiveFolders(const ContentData* data) {
    file::removeEmptyFolders(getStorage(), data->zipPath.c_str(), kContentDir);
}

// Unregisters and frees a pack, dropping its queued download.
void eraseRecord(ContentData* data) {
    // Goes first, while the record that the queued download belongs to is still alive.
    dropDownloadsOf(data);
    gContents.erase(std::remove(gContents.begin(), gContents.end(), data), gContents.end());
    // The map entry goes before the record does, because its key points into the record's name.
    const auto named = gByName.find(data->name.c_str());
    if (named != gByName.end() && named->second == data) gByName.erase(named);
    delete data;
}

// Receivers get a pointer to a local variable, so they must read the code during the call and not
// keep the pointer.
void postRequestComplete(int result) {
    event::send(EVENT_CONTENT_REQUEST_COMPLETE, &result);
}

bool contains(const std::vector<SimpleString<128>>& names, const char* name) {
    for (const SimpleString<128>& n : names)
        if (n == name) return true;
    return false;
}

// One answer record: queue its download, or delete the pack. True when a file was deleted.
bool applyRecord(plist::Elem record) {
    const char* name = record.getElement("name").getString("");
    // An unknown name is registered on the spot with default settings, so null here means that the
    // name itself was refused.
    ContentData* data = findOrAdd(name);
    if (!data) {
        KIV_LOG_WARNING("Content with name '%s' not registered!\n", name);
        return false;
    }
    const char* type = record.getElement("type").getString("");
    const char* url = record.getElement("url").getString("");
    const int size = record.getElement("size").getInt(0);
    const char* state = record.getElement("state").getString("");
    // Only the exact type "delete" removes a pack. Any other type, a missing one included, is
    // queued as a download, and "update" merely sets a flag on it.
    if (std::strcmp(type, "delete") != 0) {
        KIV_LOG_INFO(
            "New content with name '%s', type '%s' and size '%d' ready to download from url:\n%s\nmd5 "
            "is '%s'\n",
            name, type, size, url, state);
        addDownload(data, url, size, std::strcmp(type, "update") == 0, state);
        return false;
    }
    KIV_LOG_INFO(
        "Content with name '%s' and size '%d' doesn't exist on server (contentType is '%s'), url:\n%s\nmd5 "
        "is '%s'\n",
        name, size, type, url, state);
    // A pack in use keeps both its archive and its record. The second test also catches an archive
    // opened by other code, which leaves data->zip null.
    if (data->zip || file::zipIsOpenedAtPath(getStorage(), data->zipPath.c_str())) return false;
    bool deleted = false;
    if (file::isExists(getStorage(), data->zipPath.c_str())) {
        const bool result = file::remove(getStorage(), data->zipPath.c_str());
        KIV_LOG_INFO("Removed file '%s' with result: %d\n", data->zipPath.c_str(), int(result));
        deleted = true;
    }
    // Reads the record's zipPath, so it has to run before eraseRecord frees the record.
    removeArchiveFolders(data);
    eraseRecord(data);
    return deleted;
}

// Runs under the lock taken by onEvent. cancelCheck clears gPendingRequest before it cancels, so
// the end of a check cancelled that way matches nothing and stops at the first line.
void onRequestFinished(GSProtocol::Response* response) {
    if (!response || !gPendingRequest || response->request != gPendingRequest) return;
    gPendingRequest = nullptr;
    if (response->info.isValid()) {
        applyUpdateResponseInfo(response->info.getElement());
    } else {
        KIV_LOG_ERROR("Content update request was failed with error code '%d' and msg is '%s'\n",
                      int(response->errorCode), response->errorMessage ? response->errorMessage : "");
    }
    // A cancelled request can end with error code 0. It gets a code of its own so that listeners
    // do not take it for a completed check.
    int result = response->errorCode;
    if (result == 0 && response->status == sCancelled) result = kResultCancelled;
    // Posted after the answer was applied, so listeners find its downloads already queued and its
    // deleted packs gone.
    postRequestComplete(result);
}

} // namespace

void init() {
    // Comes before the callbacks are registered, because onEvent takes this lock at once.
    gLock = task::createCriticalSection();
    {
        task::ScopedLock lock(gLock);
        gContents.clear();
        gByName.clear();
        initDownloads();
        gCheckPath = kDefaultCheckPath;
        gPendingRequest = nullptr;
        gPremium = false;
    }
    // Outside the module lock: event dispatch takes the event lock first and then this one.
    for (uint8_t id : kEvents)
        event::registerCallback(id, &onEvent);
    // A storage that refuses the folder is reported, not fatal: downloads then fail one by one.
    if (!file::isDirectoryExists(getStorage(), kContentDir))
        KIV_REPORT_MSG(file::createDirectory(getStorage(), kContentDir), "!\"Fail to create directory!\"");
}

// Undoes init in reverse: callbacks go first so that no event reaches the register while it is
// torn down, and the lock goes last.
void shutdown() {
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &onEvent);
    {
        task::ScopedLock lock(gLock);
        for (ContentData* data : gContents) {
            // One close is enough, since open calls zipOpen only for the first user and counts the
            // others.
            if (data->openCount > 0 && data->zip) file::zipClose(data->zip, false);
            delete data;
        }
        gContents.clear();
        gByName.clear();
        shutdownDownloads();
        gPendingRequest = nullptr;
    }
    task::deleteCriticalSection(gLock);
    gLock = nullptr;
}

const char* getContentDir() {
    return kContentDir;
}

int getStorage() {
    return file::stPersistentStorage;
}

task::CriticalSection* getLock() {
    return gLock;
}

// Returns the record for name, registering it if needed, or null when the name or folder is
// refused. An empty desc is valid and gives a pack directly in the content folder that is not
// required.
ContentData* addContentInfo(const char* name, plist::Elem desc) {
    task::ScopedLock lock(gLock);
    if (!isValidName(name, "addContentInfo")) return nullptr;
    // The first registration wins: a known pack keeps its folder and its require flag, whatever
    // desc says.
    if (ContentData* known = find(name)) return known;
    const char* dir = desc.getElement("dir").getString("");
    if (*dir && !file::isSafeName(dir)) {
        KIV_LOG_ERROR("Content '%s' has an invalid folder '%s'!\n", name, dir);
        return nullptr;
    }
    // The start's walk counts every pack only within its depth.
    if (*dir && std::count(dir, dir + std::strlen(dir), '/') + 1 > kMaxPackFolderDepth) {
        KIV_LOG_ERROR("Content '%s' has a folder '%s' of more than %d segments!\n", name, dir,
                      kMaxPackFolderDepth);
        return nullptr;
    }
    // A cut path would name another pack's archive or a folder: such a pack is not registered.
    const size_t pathLength = sizeof(kContentDir) + (*dir ? std::strlen(dir) + 1 : 0) + std::strlen(name) + 4;
    // sizeof counts the terminator, which stands in for the slash after the content folder, and
    // the 4 is ".zip". For "maps" in "a/b" that is 21 + 4 + 4 + 4 = 33, the exact length of
    // "downloadable_content/a/b/maps.zip".
    if (pathLength > decltype(ContentData::zipPath)::maxLength()) {
        KIV_LOG_ERROR("Content '%s' has a folder too long for its archive path!\n", name);
        return nullptr;
    }
    return newRecord(name, dir, desc.getElement("require").getBool(false), false);
}

// Marks a pack that setup never drops when the content config changes. A known pack keeps its
// folder and only gains the flags; a new one lies directly in the content folder.
bool addAlwaysRequiredZip(const char* name) {
    task::ScopedLock lock(gLock);
    if (!isValidName(name, "addAlwaysRequiredZip")) return false;
    if (ContentData* known = find(name)) {
        known->require = true;
        known->alwaysRequired = true;
        return true;
    }
    newRecord(name, nullptr, true, true);
    return true;
}

// Each child's key is the pack name and its value the description. The size test counts names that
// are already registered too: with 1000 packs held, a list of 30 is refused at a limit of 1024
// even if it brings nothing new.
void addContentList(plist::Elem contentList) {
    task::ScopedLock lock(gLock);
    const uint32_t count = contentList.getNumElems();
    // The list comes from config data: one too long is refused whole, the register stays as it is.
    if (!KIV_REPORT_MSG(gContents.size() + count <= size_t(ENGINE_CONTENT_MAX_NUM),
                        "gContents.size() + contentList.getNumElems() <= 1024")) {
        KIV_LOG_ERROR("Content list of %u packs refused, the register holds %u of at most %d!\n",
                      unsigned(count), unsigned(gContents.size()), ENGINE_CONTENT_MAX_NUM);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        plist::Elem child = contentList.getElementAt(i);
        addContentInfo(child.getName(), child);
    }
}

// Rebuilds the register from the content config. Packs that are open or always required survive
// with their old settings, because addContentInfo leaves known records alone.
void setup(plist::Elem configRoot) {
    task::ScopedLock lock(gLock);
    // Queued downloads belong to records that would be erased below, so the register is left as it
    // is until they end.
    if (isDownloading()) {
        KIV_LOG_WARNING("Fail to setup info, downloading not completed!\n");
        return;
    }
    // Collected first, because eraseRecord removes elements from gContents and would invalidate
    // the loop over it.
    std::vector<ContentData*> drop;
    for (ContentData* data : gContents)
        if (!data->alwaysRequired && data->openCount <= 0) drop.push_back(data);
    for (ContentData* data : drop)
        eraseRecord(data);
    // The list with the version in its key replaces the plain one entirely; the two are not
    // merged. The platform list below follows the same rule.
    plist::Elem common = configRoot.getElement("content_4.0.1");
    addContentList(common.isValid() ? common : configRoot.getElement("content"));
    // Sent between the two lists, so receivers see the common packs but not yet those that only
    // the platform list brings. A pack named in both keeps its common description.
    event::send(EVENT_CONTENT_SETUP, nullptr);
    plist::Elem platform = configRoot.getElement("content_win32_4.0.1");
    addContentList(platform.isValid() ? platform : configRoot.getElement("content_win32"));
}

ContentData* find(const char* name) {
    task::ScopedLock lock(gLock);
    // The map is searched by string_view, which must not be built from a null pointer.
    if (!name) return nullptr;
    const auto found = gByName.find(name);
    return found == gByName.end() ? nullptr : found->second;
}

// Null only when the name is refused. A pack added this way has no folder, so an archive that lies
// in a subfolder is not found through it.
ContentData* findOrAdd(const char* name) {
    task::ScopedLock lock(gLock);
    ContentData* data = find(name);
    return data ? data : addContentInfo(name, plist::Elem());
}

namespace {

// A pack a caller asks of by name (open, isDownloaded, remove: scripts ask of any names they like):
// registered only while the register holds fewer packs than a list may bring.
ContentData* findOrAddAsked(const char* name) {
    if (ContentData* data = find(name)) return data;
    // Names already registered were returned above, so a full register still serves them. A null
    // name passes on to findOrAdd, which reports it as invalid.
    if (name && gContents.size() >= size_t(ENGINE_CONTENT_MAX_NUM)) {
        KIV_LOG_ERROR("Content '%s' is not registered: the register holds %d packs already!\n", name,
                      ENGINE_CONTENT_MAX_NUM);
        return nullptr;
    }
    return findOrAdd(name);
}

} // namespace

// Hands out the live register without locking. Hold getLock() while using it, since setup, remove,
// closeAll and delete answers erase records and free them.
const std::vector<ContentData*>& getContents() {
    return gContents;
}

// Every successful call needs its own close. Only the first one opens the archive; later ones just
// raise the count.
bool open(const char* name) {
    task::ScopedLock lock(gLock);
    if (!name || !*name) {
        KIV_LOG_ERROR("Content name is invalid!\n");
        return false;
    }
    ContentData* data = findOrAddAsked(name);
    if (!data) return false;
    if (data->openCount == 0) {
        data->zip = file::zipOpen(getStorage(), data->zipPath.c_str(), false);
        // The count is still 0 here, so the next call tries the archive again. The record stays
        // registered.
        if (!data->zip) {
            KIV_LOG_ERROR("Couldn't open content with name '%s', zip opening failed!\n", name);
            return false;
        }
    }
    ++data->openCount;
    return true;
}

void close(const char* name) {
    task::ScopedLock lock(gLock);
    if (!name || !*name) {
        KIV_LOG_ERROR("Content name is invalid!\n");
        return;
    }
    ContentData* data = find(name);
    if (!data) {
        KIV_LOG_ERROR("Couldn't close content with name '%s', because it's not exist!\n", name);
        return;
    }
    // A surplus close is ignored, so the count never drops below zero here.
    if (data->openCount <= 0) return;
    if (--data->openCount == 0) {
        file::zipClose(data->zip, false);
        // A null zip marks the pack as not in use, which lets checks request it and answers delete
        // it again.
        data->zip = nullptr;
    }
}

// Tests only that the archive file exists, not what is in it. Asking for an unknown valid name
// registers that pack as a side effect.
bool isDownloaded(const char* name) {
    task::ScopedLock lock(gLock);
    ContentData* data = findOrAddAsked(name);
    return data && file::isExists(getStorage(), data->zipPath.c_str());
}

// Deletes the pack whatever its open count, so other users of it lose the archive. The record is
// freed too: pointers obtained from find are invalid afterwards. True does not mean that a file
// existed.
bool remove(const char* name) {
    task::ScopedLock lock(gLock);
    ContentData* data = findOrAddAsked(name);
    if (!data) return false;
    if (data->zip) {
        // Repeats until the archive is no longer open or a close fails, because the file cannot be
        // dropped while other opens of it remain.
        while (file::zipIsOpened(data->zip) && file::zipClose(data->zip, false)) {
        }
        data->zip = nullptr;
        data->openCount = 0;
    }
    if (file::isExists(getStorage(), data->zipPath.c_str()))
        file::remove(getStorage(), data->zipPath.c_str());
    removeArchiveFolders(data);
    eraseRecord(data);
    return true;
}

// Empties the whole register, always required packs included, but leaves the archives on disk.
// Later calls that ask for a pack by name register it anew.
void closeAll() {
    task::ScopedLock lock(gLock);
    for (ContentData* data : gContents) {
        if (data->zip) {
            while (file::zipIsOpened(data->zip) && file::zipClose(data->zip, false)) {
            }
        }
        // Must precede the delete, as in eraseRecord.
        dropDownloadsOf(data);
        delete data;
    }
    gContents.clear();
    gByName.clear();
}

void updateMD5(ContentData* data) {
    task::ScopedLock lock(gLock);
    if (!data) return;
    // Set before the early returns, so a missing or unreadable archive leaves "0" and never an
    // empty value, which fillArgsForRequestDiffs would skip.
    data->md5Value = "0";
    if (!file::isExists(getStorage(), data->zipPath.c_str())) return;
    file::Archive* zip = file::zipOpen(getStorage(), data->zipPath.c_str(), false);
    if (!zip) return;
    SimpleString<33> digest;
    if (file::zipGetContentMD5(zip, digest)) data->md5Value = digest;
    file::zipClose(zip, false);
}

// With updates given it only fills that list for the caller to send; without it, it drops the
// queued downloads and sends the request itself. Covers required packs, packs whose archive
// exists, and archives found in the content folder that nobody registered.
void checkForUpdates(gs_protocol::KeyValues* updates) {
    task::ScopedLock lock(gLock);
    if (!updates) resetDownloads();
    std::vector<SimpleString<128>> names;
    names.reserve(gContents.size());
    for (ContentData* data : gContents) {
        if (data->require || file::isExists(getStorage(), data->zipPath.c_str())) {
            names.push_back(data->name);
            KIV_LOG_INFO("namesToCheck add from gContents: '%s'\n", data->name.c_str());
        }
    }
    if (file::openDir(getStorage(), kContentDir)) {
        std::vector<SimpleString<128>> found;
        while (const char* entry = file::getNextNameInDir()) {
            // The shortest accepted entry is "a.zip" with 5 characters, which yields the name "a".
            // Testing for 5 first also keeps the unsigned length - 4 from wrapping on shorter
            // entries.
            const size_t length = std::strlen(entry);
            if (length < 5 || length - 4 > kMaxNameLength || std::strcmp(entry + length - 4, ".zip") != 0)
                continue;
            SimpleString<128> name;
            name.appendTruncated(entry, uint32_t(length - 4));
            found.push_back(name);
        }
        file::closeDir();
        // Registered after the walk: registration opens archives, which lists nothing itself.
        for (const SimpleString<128>& name : found)
            if (findOrAdd(name.c_str()) && !contains(names, name.c_str())) names.push_back(name);
    } else {
        KIV_LOG_ERROR("Fail to openDir: '%s'\n", kContentDir);
    }
    if (updates) {
        fillArgsForRequestDiffs(names.data(), int(names.size()), updates);
    } else if (!requestDiffs(names.data(), int(names.size()))) {
        // Nothing was sent, so no finished event will come; listeners get -1 instead of waiting.
        // An empty argument list ends here as well.
        postRequestComplete(-1);
    }
}

// Checks just the given packs. Like a full check without updates, it resets the download queue
// first and reports -1 when no request could be sent.
void requestNames(const SimpleString<128>* names, int count) {
    task::ScopedLock lock(gLock);
    resetDownloads();
    if (!requestDiffs(names, count)) postRequestComplete(-1);
}

void requestName(const char* name) {
    SimpleString<128> one;
    one.assignTruncated(name);
    requestNames(&one, 1);
}

// Sends one check and makes it the pending one. False means that no request is under way, even if
// one was before the call.
bool requestDiffs(const SimpleString<128>* names, int numNames) {
    task::ScopedLock lock(gLock);
    if (numNames > ENGINE_CONTENT_MAX_NUM) {
        KIV_LOG_ERROR("requestDiffs failed, numNames > ENGINE_CONTENT_MAX_NUM! %d > %d", numNames,
                      ENGINE_CONTENT_MAX_NUM);
        // The names include the archives found on disk: refused, never fatal.
        KIV_REPORT_MSG(numNames <= ENGINE_CONTENT_MAX_NUM, "numNames <= 1024");
        return false;
    }
    // A new check replaces the old one. Its pointer is cleared as well, so a late answer to it is
    // not applied.
    if (gPendingRequest) cancelCheck();
    gs_protocol::KeyValues args;
    fillArgsForRequestDiffs(names, numNames, &args);
    if (args.isEmpty()) return false;
    gPendingRequest = GSProtocol::makeRequest(gCheckPath.c_str(), &args, GSProtocol::getDefaultQueue());
    return gPendingRequest != nullptr;
}

void fillArgsForRequestDiffs(const SimpleString<128>* names, int count, gs_protocol::KeyValues* args) {
    task::ScopedLock lock(gLock);
    if (!args) return;
    // A null names array counts as an empty list.
    for (int i = 0; names && i < count; ++i) {
        ContentData* data = findOrAdd(names[i].c_str());
        if (!data) {
            KIV_LOG_WARNING("requestDiffs: Content archive with name '%s' does not exists!!!\n",
                            names[i].c_str());
            continue;
        }
        // An open pack is left out, so the answer gives no reason to replace or delete an archive
        // that is being read.
        if (data->zip) {
            KIV_LOG_WARNING(
                "requestDiffs: Couldn't request content archive with name '%s', because it's in use!!!\n",
                data->name.c_str());
            continue;
        }
        if (!KIV_ASSERT_MSG(!data->md5Value.empty(), "!cd->md5Value.empty()")) continue;
        // The pair is pack name and digest, with "0" as the digest when there is no archive to
        // read.
        args->addString(data->name.c_str(), data->md5Value.c_str());
    }
    if (gPremium) {
        args->addValue("is_premium", true);
        KIV_LOG_INFO("Request content for premium user...\n");
    }
}

bool isCheckingForUpdates() {
    task::ScopedLock lock(gLock);
    return gPendingRequest != nullptr;
}

// False when no check was pending or the request could not be cancelled. The pointer is cleared in
// both cases, so isCheckingForUpdates turns false at once.
bool cancelCheck() {
    GSProtocol::Request* request = nullptr;
    {
        task::ScopedLock lock(gLock);
        request = gPendingRequest;
        gPendingRequest = nullptr;
    }
    // Outside the lock: the cancellation is announced at once, and receivers take the event lock.
    return request && GSProtocol::cancelRequest(request);
}

void setPremium(bool premium) {
    task::ScopedLock lock(gLock);
    gPremium = premium;
}

bool isPremium() {
    task::ScopedLock lock(gLock);
    return gPremium;
}

// Points into the module's own buffer, whose text changes with the next setCheckPath.
const char* getCheckPath() {
    return gCheckPath.c_str();
}

void setCheckPath(const char* path) {
    task::ScopedLock lock(gLock);
    if (path && *path && (std::strncmp(path, "https://", 8) == 0 || !std::strstr(path, "://"))) {
        gCheckPath.assignTruncated(path);
        KIV_LOG_INFO("Static Content URL changed by define service to '%s'\n", path);
        return;
    }
    if (path && *path) KIV_LOG_ERROR("Static content check path '%s' refused: not https!\n", path);
    gCheckPath = kDefaultCheckPath;
}

void applyUpdateResponseInfo(plist::Element* info) {
    task::ScopedLock lock(gLock);
    plist::Elem answer(info);
    KIV_LOG_INFO("Content update request was successfull:\n%s\n", answer.getElement("info").getString(""));
    bool deleted = false;
    for (uint32_t i = 0; i < answer.getNumElems(); ++i) {
        plist::Elem record = answer.getElementAt(i);
        // The answer also holds plain values such as "info"; only dictionaries are pack records.
        if (record.getType() != plist::tDict) continue;
        // applyRecord stands on the left so that it runs for every record; the other way round,
        // the first deletion would skip all later ones.
        deleted = applyRecord(record) || deleted;
    }
    // Done once after the last record, not for each deleted pack.
    if (deleted) texture_cache::clear();
}

void onEvent(uint8_t eventId, void* data) {
    task::ScopedLock lock(gLock);
    if (eventId == EVENT_CONFIGS_UPDATED) {
        const uint64_t* mask = static_cast<const uint64_t*>(data);
        // Bit 1 stands for config 1, "content". A mask of 5 (configs 0 and 2) leaves the register
        // alone, a mask of 2 rebuilds it, and a missing mask counts as a change.
        if (!mask || (*mask & 2u)) setup(config::get(1));
    } else if (eventId == EVENT_GS_REQUEST_FINISHED) {
        onRequestFinished(static_cast<GSProtocol::Response*>(data));
    } else if (eventId == EVENT_CONTENT_START_INFO) {
        plist::Elem* start = static_cast<plist::Elem*>(data);
        if (!start) return;
        int code = 0;
        // This answer comes with the application start and not from a request made here, so
        // gPendingRequest is neither compared nor cleared.
        if (!config::readStartInfoError(*start, "Content", &code))
            applyUpdateResponseInfo(start->getElement());
        postRequestComplete(code);
    }
}

} // namespace content
