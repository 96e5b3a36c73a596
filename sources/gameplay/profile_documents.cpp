#include "sources/gameplay/profile_documents.h"

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/time.h"
#include "native/lua/call_clock.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_elem.h"
#include "native/network/analytics/game_analytics.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/resources/localization.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/game_shell.h"

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

namespace game {
namespace {

constexpr int kExitPollMs = 5; // the longest pause between looks at the upload while the exit waits

// Runs a document's load callback; true when it returned without an error and within its time
// bound, or the scripts do not define it.
bool loadCallbackSucceeds(const char* name, const plist::Elem& document) {
    lua_State* L = luaKiv::getLuaState();
    if (!L) return true;
    const std::tuple<const plist::Elem&> values(document);
    luaKiv::ScriptCall call = luaKiv::scriptCallWith(values);
    call.function = name;
    call.numResults = 1;
    bool defined = false; // a callback the scripts do not define runs nothing and succeeds
    call.defined = &defined;
    return luaKiv::runScriptCall(L, call) == 0;
}

GSProtocol::Request* protocolRequest(const char* path, const gs_protocol::KeyValues* args) {
    return gameAPI::protocol::makeRequest(path, args, GSProtocol::getDefaultQueue());
}

plist::Element* newDict() {
    return plist::createKept(plist::tDict, plist::Kept::profileDocuments);
}

void addValue(gs_protocol::KeyValues& args, const char* key, const void* value, size_t size) {
    gs_protocol::KeyValue* entry = args.add_values();
    entry->set_key(key);
    entry->set_value(static_cast<const char*>(value), size);
}

// Frees a buffer of plist::save when it goes out of scope.
struct SavedBytes {
    void* data = nullptr;
    uint32_t size = 0;
    ~SavedBytes() { kiv_free(data); }
};

} // namespace

ProfileDocuments::ProfileDocuments(RequestMaker makeRequest, RequestCheck isHeld)
    : mMakeRequest(makeRequest ? makeRequest : &protocolRequest),
      mIsHeld(isHeld ? isHeld : &GSProtocol::isRequestHeld), mLocalFile(file::stDocuments, kFileName) {}

ProfileDocuments::~ProfileDocuments() {
    release();
}

bool ProfileDocuments::modeAllowsProfiles() {
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    return base && (base->getMode() == gameAPI::StarBase::modeOwn ||
                    base->getMode() == gameAPI::StarBase::modeAttack);
}

uint64_t ProfileDocuments::getServerRoom() const {
    const uint64_t share = ledger::shareOf(plist::Kept::profileDocuments);
    return share > mLocalRoom ? share - mLocalRoom : 0;
}

void ProfileDocuments::loadLocal() {
    release();
    mKeepLocalFile = false;
    uint32_t size = 0;
    void* data = file::readData(file::stDocuments, kFileName, file::Reader::Document, &size, nullptr);
    // Held to its allowance, or the room it was lent: the rest of the share is the server document's.
    if (data) mLocal = loadLocalDocument(data, size);
    const plist::Refused refused = data && !mLocal ? plist::lastLoadRefused() : plist::Refused::no;
    kiv_free(data);
    if (!mLocal && file::isExists(file::stDocuments, kFileName))
        keepDamagedFile(refused == plist::Refused::budget || refused == plist::Refused::ledger
                            ? "takes more than the profile documents' share"
                            : "does not parse");
    if (mLocal && mLocal->getType() != plist::tDict) {
        keepDamagedFile("is no dictionary");
        plist::Element::release(mLocal);
        mLocal = nullptr;
    }
    if (!mLocal) mLocal = newDict();
    mServer = newDict();
    holdLocalToRoom();
    holdServerToRoom();
}

// An earlier version held both documents in the one share, each load within its budget: a file it
// wrote and read may hold more than this version's allowance. It is taken as that version took it,
// the server's empty document left its arena.
plist::Element* ProfileDocuments::loadLocalDocument(const void* data, uint32_t size) {
    const uint64_t share = ledger::shareOf(plist::Kept::profileDocuments);
    return plist::load(data, size, plist::Kept::profileDocuments,
                       share > kReloadSlack ? share - kReloadSlack : 0);
}

// A local document whose figure as taken passes its allowance (a file an earlier version wrote
// and read within its own load) is lent that room for this run, once and said; the server document
// has the rest of the share.
void ProfileDocuments::holdLocalToRoom() {
    mLocalRoom = kLocalAllowance;
    if (!mLocal) return;
    plist::Allocator* arena = mLocal->getAllocator();
    arena->holdDocument(mLocal, false, "the local profile");
    const uint64_t figure = arena->documentFigure().figure;
    if (figure > kLocalAllowance) {
        mLocalRoom = figure;
        KIV_LOG_WARNING("The local profile's save and next load may take %llu heap bytes, more than its "
                        "allowance of %llu: this run lends it that room, and the server profile has %llu\n",
                        (unsigned long long)figure, (unsigned long long)kLocalAllowance,
                        (unsigned long long)getServerRoom());
    }
    arena->setDocumentRoom(mLocalRoom, plist::kMaxDocumentBytes);
}

// The server document's room is its door's: the rest of the share, within what a load of its
// binary form after each edit may take, and that form below what the server keeps.
void ProfileDocuments::holdServerToRoom() {
    if (!mServer) return;
    plist::Allocator* arena = mServer->getAllocator();
    arena->holdDocument(mServer, true, "the server profile");
    arena->setDocumentRoom(getServerRoom(), kMaxServerSize);
}

void ProfileDocuments::release() {
    mLocalFile.wait();
    plist::Element::release(mLocal);
    plist::Element::release(mServer);
    mLocal = mServer = nullptr;
    mServerDigest.clear();
    mLocalRefusal = mServerRefusal = SaidRefusal{};
    forgetUpload();
    mSubmitTimer = 0.0f;
    forgetLoad();
}

void ProfileDocuments::applyLanguageSetting() const {
    int language = localization::kNoLanguage;
    if (mLocal)
        language =
            localization::getLanguageByName(getLocal().getElementByPath("settings.language").getString(""));
    if (language < 0 || language >= localization::kNumLanguages) language = platform::getLanguage();
    localization::setLanguage(language, false);
    localization::reloadStrings();
}

bool ProfileDocuments::setServerProfile(const void* data, uint32_t size, const char* md5Text) {
    if (!data) size = 0;
    // No value: the held document (at a start, the empty one) stays and is uploaded as it is.
    if (size == 0) return false;
    SimpleString<33> digest;
    tools::getMD5Hex(data, int32_t(size > INT32_MAX ? INT32_MAX : size), digest);
    if (digest == mServerDigest.c_str()) return false; // the held document is that one
    const bool digestMatches = !(md5Text && *md5Text && std::strcmp(md5Text, digest.c_str()) != 0);
    // What the server holds is not what this program holds now: the held document goes first, so
    // the load has the room the server document's save door judged against, and no upload
    // replaces the server's copy until a document is taken.
    plist::Element::release(mServer);
    mServer = nullptr;
    mServerDigest.clear();
    mServerRefusal = SaidRefusal{};
    setLoaded(mLocalLoaded, false); // the scripts have not seen the next one
    plist::Element* loaded = nullptr;
    if (!plist::isPlist(data, size)) {
        KIV_LOG_WARNING("The server profile is no plist document, it is not taken\n");
    } else {
        loaded = plist::load(data, size, plist::Kept::profileDocuments);
        if (!loaded || loaded->getType() != plist::tDict) {
            SimpleString<64> description;
            description.appendFormatTruncated("dataSize='%d'", int(size > INT32_MAX ? INT32_MAX : size));
            game_analytics::trackException("plist_load", description.c_str(), false);
            KIV_LOG_ERROR("Couldn't read profile plist data\n");
            plist::Element::release(loaded);
            loaded = nullptr;
        }
    }
    mServer = loaded;
    // No retry of the document that went: it would replace the copy the server sent since.
    forgetUpload();
    if (!loaded) return false;
    holdServerToRoom();
    // Bytes that parse but do not match their digest are taken with none: the next submit uploads
    // them with their own, which mends the pair.
    if (digestMatches)
        mServerDigest = digest.c_str();
    else
        KIV_LOG_WARNING("The server profile does not match its digest, it is taken and sent again\n");
    KIV_LOG_INFO("The server profile of %u bytes is taken, %u members\n", unsigned(size),
                 static_cast<const plist::Dict*>(loaded)->getNumElems());
    return true;
}

bool ProfileDocuments::load() {
    if (!modeAllowsProfiles()) return false;
    // Marked once the whole load ran, each document by its own callback: a save the callbacks ask
    // for meets the documents unloaded, and a callback that failed leaves its document unsaved.
    // Each document's load callback is a turn of its own, so one that spends its turn's time leaves
    // the other its own; the calls after the load begin a turn of their own.
    callClock::beginTurn();
    const bool local = loadCallbackSucceeds("onLoadProfile", getLocal());
    callClock::beginTurn();
    const bool server = loadCallbackSucceeds("onLoadProfileServer", getServer());
    loadOfferForAdvisor(getLocal(), getServer());
    callClock::beginTurn();
    setLoaded(local, server);
    if (local && server) {
        KIV_LOG_INFO("The profiles are loaded for the game\n");
        return true;
    }
    KIV_LOG_WARNING("The profiles are loaded for the game, but the scripts' load of %s failed: %s not saved "
                    "until a load of %s succeeds\n",
                    local    ? "the server profile"
                    : server ? "the local profile"
                             : "both profiles",
                    local || server ? "it is" : "they are", local || server ? "it" : "them");
    mSaidNotLoaded = true; // this is the gate's line for these marks
    return true;
}

bool ProfileDocuments::save() {
    if (!modeAllowsProfiles()) return false;
    bool local = false, server = false;
    if (!loadedForSave(&local, &server)) return false;
    if (local) luaKiv::callLuaProc(nullptr, "onSaveProfile", getLocal());
    if (server) {
        luaKiv::callLuaProc(nullptr, "onSaveProfileServer", getServer());
        saveOfferForAdvisor(getServer());
    }
    mSubmitTimer = kSubmitDelay;
    return true;
}

void ProfileDocuments::forgetLoad() {
    setLoaded(false, false);
}

void ProfileDocuments::setLoaded(bool local, bool server) {
    if (local != mLocalLoaded || server != mServerLoaded) mSaidNotLoaded = false;
    mLocalLoaded = local;
    mServerLoaded = server;
}

// What the scripts did not load holds their defaults, or a document they never saw: it is neither
// written nor uploaded, and no script is asked to save it.
bool ProfileDocuments::loadedForSave(bool* local, bool* server) {
    *local = mLocalLoaded;
    *server = mServerLoaded;
    if (mLocalLoaded && mServerLoaded) return true;
    if (!mSaidNotLoaded) {
        mSaidNotLoaded = true;
        if (!mLocalLoaded && !mServerLoaded)
            KIV_LOG_INFO("The profiles are not saved: the game has not loaded them\n");
        else
            KIV_LOG_INFO("The %s profile is not saved: the game has not loaded it\n",
                         mLocalLoaded ? "server" : "local");
    }
    return mLocalLoaded || mServerLoaded;
}

void ProfileDocuments::update(float dt) {
    checkUploadHeld();
    if (mSubmitTimer <= 0.0f) return;
    mSubmitTimer -= dt;
    if (mSubmitTimer <= 0.0f) {
        mSubmitTimer = 0.0f;
        submit();
    }
}

// The next save replaces the file: the player's damaged one is first copied aside, beside at most
// two earlier copies.
void ProfileDocuments::keepDamagedFile(const char* why) {
    const auto copyName = [](int number) {
        SimpleString<64> name;
        name.appendFormatTruncated("%s.%d", kDamagedFileName, number);
        return name;
    };
    int number = 1;
    while (number <= kMaxDamagedCopies && file::isExists(file::stDocuments, copyName(number).c_str()))
        ++number;
    bool kept = true;
    if (number > kMaxDamagedCopies) {
        kept = file::remove(file::stDocuments, copyName(1).c_str());
        for (int i = 2; kept && i <= kMaxDamagedCopies; ++i)
            kept = file::rename(file::stDocuments, copyName(i).c_str(), file::stDocuments,
                                copyName(i - 1).c_str());
        number = kMaxDamagedCopies;
    }
    const SimpleString<64> name = copyName(number);
    kept = kept && file::copy(file::stDocuments, kFileName, file::stDocuments, name.c_str());
    if (kept) {
        KIV_LOG_ERROR("The local profile %s, it is kept as '%s'\n", why, name.c_str());
        return;
    }
    KIV_LOG_ERROR("The local profile %s and could not be copied aside: it is not replaced in this run\n",
                  why);
    mKeepLocalFile = true;
}

bool ProfileDocuments::SaidRefusal::repeats(const plist::Element* tree, uint32_t bytes, uint64_t figure) {
    if (tree == root && bytes == size && figure == wanted) return true;
    root = tree;
    size = bytes;
    wanted = figure;
    return false;
}

// The door's refusal is said here, as the profile's own line with the door's figure.
void* ProfileDocuments::saveDocument(const plist::Element* root, bool binary, uint64_t room,
                                     SaidRefusal& said, uint32_t* size) {
    plist::ReloadCost refused;
    void* bytes = plist::save(root, binary, size, plist::Kept::profileDocuments, room, &refused);
    if (bytes) return bytes;
    if (!plist::lastSaveRefused())
        KIV_LOG_INFO("Couldn't save profile.\n");
    else if (!said.repeats(root, refused.size, refused.wanted))
        KIV_LOG_INFO("Couldn't save profile. The %s profile: %s\n", binary ? "server" : "local",
                     plist::refusalText(refused).c_str());
    return nullptr;
}

bool ProfileDocuments::writeLocal() {
    if (mKeepLocalFile) return true; // the damaged file stays for the player
    uint32_t size = 0;
    void* xml = saveDocument(mLocal, false, mLocalRoom, mLocalRefusal, &size);
    if (!xml) return false;
    mLocalRefusal = SaidRefusal{};
    mLocalFile.write(xml, size); // the writer frees the bytes
    return true;
}

bool ProfileDocuments::submit() {
    if (!modeAllowsProfiles()) return false;
    bool local = false, server = false;
    const bool any = loadedForSave(&local, &server);
    mSubmitTimer = 0.0f;
    if (!any) return false;
    // Each document by itself: a refusal of one never stops the other's save.
    const bool localDone = local && (!mLocal || writeLocal());
    const bool serverDone = server && submitServer();
    return localDone && serverDone;
}

bool ProfileDocuments::submitServer() {
    if (!mServer) return true;
    SavedBytes binary;
    // A document the next start's load would refuse is not uploaded: the server keeps its copy.
    binary.data = saveDocument(mServer, true, getServerRoom(), mServerRefusal, &binary.size);
    mSubmitTimer = 0.0f;
    if (!binary.data) return false;
    if (binary.size >= kMaxServerSize) {
        if (!mServerRefusal.repeats(mServer, binary.size, 0))
            KIV_LOG_INFO(
                "Couldn't save profile. The server profile has %u bytes, more than the server keeps\n",
                unsigned(binary.size));
        return false;
    }
    mServerRefusal = SaidRefusal{};
    SimpleString<33> digest;
    tools::getMD5Hex(binary.data, int32_t(binary.size), digest);
    if (digest == mServerDigest.c_str()) return true;
    checkUploadHeld();
    if (isUploading() && digest == mUploadDigest.c_str()) return true; // on its way already

    // A new upload replaces one in flight: the queue sends them in order, the last one wins.
    forgetUpload();
    mUploadBytes.assign(static_cast<const char*>(binary.data), binary.size);
    mUploadDigest = digest.c_str();
    send(uhProfile);
    return true;
}

// The digest goes only after the server took the document, so the server never holds a digest
// of a document it refused.
void ProfileDocuments::send(UploadHalf half) {
    mFailedHalf = uhNone;
    gs_protocol::KeyValues args;
    std::string* lent = nullptr; // the document's bytes, lent to the arguments for the call
    if (half == uhProfile) {
        addValue(args, "key", "profileServer", std::strlen("profileServer"));
        gs_protocol::KeyValue* entry = args.add_values();
        entry->set_key("value");
        entry->set_value(std::move(mUploadBytes));
        lent = entry->mutable_value();
    } else {
        addValue(args, "key", "profileServerMD5", std::strlen("profileServerMD5"));
        addValue(args, "value", mUploadDigest.c_str(), mUploadDigest.length());
    }
    // The request encodes its arguments as it is made: the bytes come back for a second send.
    GSProtocol::Request* request = mMakeRequest(kUploadPath, &args);
    if (lent) mUploadBytes = std::move(*lent);
    if (!request) {
        KIV_LOG_INFO("Couldn't send %s to server.\n", half == uhProfile ? "profile" : "profileMD5");
        halfFailed(half);
        return;
    }
    (half == uhProfile ? mProfileRequest : mDigestRequest) = request;
    (half == uhProfile ? mProfileSerial : mDigestSerial) = request->serial;
}

void ProfileDocuments::onRequestFinished(const GSProtocol::Response& response) {
    if (!response.request) return;
    // A request of the upload dropped meanwhile must not take the answer of a later one that the
    // client made at its address.
    checkUploadHeld();
    const bool ok = response.status == sCompleted;
    if (response.request == mProfileRequest) {
        mProfileRequest = nullptr;
        if (ok)
            send(uhDigest);
        else
            halfFailed(uhProfile);
    } else if (response.request == mDigestRequest) {
        mDigestRequest = nullptr;
        if (!ok) {
            halfFailed(uhDigest);
            return;
        }
        mServerDigest = mUploadDigest.c_str();
        forgetUpload();
    }
}

// A request deleted without an answer (its queue removed) is a failed half of the upload.
void ProfileDocuments::checkUploadHeld() {
    for (UploadHalf half : {uhProfile, uhDigest}) {
        GSProtocol::Request*& request = half == uhProfile ? mProfileRequest : mDigestRequest;
        if (!request || mIsHeld(request, half == uhProfile ? mProfileSerial : mDigestSerial)) continue;
        KIV_LOG_WARNING("The server profile upload was dropped without an answer\n");
        request = nullptr;
        halfFailed(half);
    }
}

void ProfileDocuments::finishUpload(float maxSeconds) {
    if (!isUploading() && mFailedHalf == uhNone) return;
    KIV_LOG_INFO("Waiting for the server profile upload\n");
    const int64_t start = kiv_time::getPerformanceCounter();
    int64_t last = start;
    bool resent[2] = {false, false}; // each half goes once more at most
    for (;;) {
        if (!isUploading()) {
            if (mFailedHalf == uhNone) return;
            const int half = mFailedHalf == uhProfile ? 0 : 1;
            if (resent[half]) {
                KIV_LOG_WARNING("The server profile upload failed again at the exit\n");
                return;
            }
            resent[half] = true;
            send(mFailedHalf);
            continue;
        }
        int64_t now = 0;
        if (kiv_time::getElapsedMsSince(start, &now) >= double(maxSeconds) * 1000.0) {
            KIV_LOG_WARNING("The server profile upload did not end in time\n");
            return;
        }
        const float dt = float(kiv_time::getElapsedMs(last, now) / 1000.0);
        last = now;
        // The transfers hand their ends over as task results; the client turns them into answers.
        task::update(dt);
        GSProtocol::update(dt);
        checkUploadHeld();
        // Woken by a transfer's end rather than after the whole pause.
        if (isUploading()) task::waitForEnd(kExitPollMs * 1000);
    }
}

void ProfileDocuments::halfFailed(UploadHalf half) {
    KIV_LOG_WARNING("The server profile upload failed (%s), it is sent again\n",
                    half == uhProfile ? "profile" : "digest");
    // What the server holds is unknown now: the next submit uploads whatever the digest. The half
    // stays for the exit, which sends it again.
    mProfileRequest = mDigestRequest = nullptr;
    mProfileSerial = mDigestSerial = 0;
    mFailedHalf = half;
    mServerDigest.clear();
    if (mSubmitTimer <= 0.0f) mSubmitTimer = kRetryDelay;
}

void ProfileDocuments::forgetUpload() {
    mProfileRequest = mDigestRequest = nullptr;
    mProfileSerial = mDigestSerial = 0;
    mUploadDigest.clear();
    mUploadBytes.clear();
    mFailedHalf = uhNone;
}

} // namespace game
