// The scripts' two profile documents: the local one, kept in "profile.plist" of the documents
// storage, and the server one, stored by the game server as the key values "profileServer" and
// "profileServerMD5". The scripts read them when a scene is built and fill them when the game
// saves; a save arms a debounced upload. Each document owns its arena, so no game start or stop
// can pull memory from under it. Main thread only.
#pragma once

#include "native/core/plist/elem.h"
#include "native/core/plist/ledger.h"
#include "native/tools/simple_string.h"
#include "sources/gameplay/profile_file_writer.h"

#include <cstdint>
#include <string>

namespace GSProtocol {
struct Request;
struct Response;
} // namespace GSProtocol
namespace gs_protocol {
class KeyValues;
}

namespace game {

class ProfileDocuments {
public:
    // Sends one game-server request; null when it could not be made.
    using RequestMaker = GSProtocol::Request* (*)(const char* path, const gs_protocol::KeyValues* args);
    // Whether the client still holds a request made by the maker (see GSProtocol::isRequestHeld).
    using RequestCheck = bool (*)(const GSProtocol::Request* request, uint64_t serial);

    static constexpr const char* kFileName = "profile.plist";
    // Copies of damaged files: this name with ".1" to ".3", the newest last; the oldest goes first.
    static constexpr const char* kDamagedFileName = "profile.plist.damaged";
    static constexpr int kMaxDamagedCopies = 3;
    static constexpr const char* kUploadPath = "/proto_gs_api/star_base/owner/set_key_value";
    static constexpr uint32_t kMaxServerSize = 32u << 20; // the binary form stays below it
    static constexpr float kSubmitDelay = 1.0f;           // seconds from the last save to the upload
    static constexpr float kRetryDelay = 10.0f;           // seconds from a failed upload to the next
    static constexpr float kExitWait = 2.0f;              // longest wait for an upload at the exit
    // Of the profile documents' share, the local document's allowance. Each document carries one
    // figure of what its save and next load may take (plist::SaveFigure), judged at every edit:
    // the local one within its room, the allowance, or its figure as taken when that is more (a
    // file an earlier version wrote, lent for the run and said once); the server one within the
    // rest of the share, and within 8 bytes a byte of its binary form, at least a load's floor.
    static constexpr uint64_t kLocalAllowance = ledger::kSmallDocument;
    // The rooms of this run: the local document's allowance or what it was lent, and the rest of
    // the share the server's.
    uint64_t getLocalRoom() const { return mLocalRoom; }
    uint64_t getServerRoom() const;
    // The room an earlier version's local file was loaded within: the share less the load's own
    // arena, header and rounding.
    static constexpr uint64_t kReloadSlack = 64u << 10;

    // Null maker: the star-base action protocol's request on the default game-server queue, which
    // outlives the game restarts. Null check: the client's.
    explicit ProfileDocuments(RequestMaker makeRequest = nullptr, RequestCheck isHeld = nullptr);
    ~ProfileDocuments();
    ProfileDocuments(const ProfileDocuments&) = delete;
    ProfileDocuments& operator=(const ProfileDocuments&) = delete;

    // Loads the local document from the file (an empty one when it is missing or does not parse;
    // a damaged file is first copied aside, and when that fails this run leaves the file as it is)
    // and starts an empty server document.
    void loadLocal();
    void release(); // both documents go; nothing is written
    // The interface language of the local document, else the system's.
    void applyLanguageSetting() const;

    // A server document from the server; false when it was not taken. No value, or the same
    // digest as the held one, leave the held document as it is. A value that is not taken (no
    // plist, does not parse or load, no Dict) lets the held document go: the server document is
    // absent, and nothing is uploaded, until one is taken. Bytes that parse but do not match their
    // digest are taken with no digest recorded, so the next submit uploads them.
    bool setServerProfile(const void* data, uint32_t size, const char* md5Text);

    // The scripts' side, in the own and attack modes only: load hands both documents to the
    // scripts and marks each loaded when its load callback succeeded (returned without an error
    // and within its time bound, or is not defined); save lets them write the documents they
    // loaded and arms the upload.
    static bool modeAllowsProfiles(); // a current base in the own or the attack mode
    bool load();
    bool save();
    // Writes the local file and uploads the server document when its digest differs from the one
    // the server holds, each document by itself: a refusal of one never stops the other. False
    // when a held document was not handled (mode, not loaded, serialisation, or a document whose
    // next load would refuse it, which is then neither written nor uploaded: the server keeps its
    // copy). A refusal is one line, "Couldn't save profile." with the door's figure, and a submit
    // that meets the same refusal of the same tree again (the exit submits twice) says nothing
    // more. The file is written on a worker: see waitForLocalFile.
    bool submit();
    // The scripts' load marks the local and the server document held now. Replacing a document
    // (loadLocal, a server document taken) clears its mark, and so does a new game's start, whose
    // scripts hold their defaults until their own load: forgetLoad. Save and submit write only
    // what is marked; the rest is said once until a mark changes.
    void forgetLoad();
    // Returns once the local file holds the last document submitted. Loading and releasing the
    // documents wait for it too.
    void waitForLocalFile() { mLocalFile.wait(); }
    // Counts the deferred upload down; an upload whose request the client dropped without an
    // answer counts as failed.
    void update(float dt);
    // The completion of a game-server request; the upload's own are taken, others ignored.
    void onRequestFinished(const GSProtocol::Response& response);
    // Runs the request client until the upload in flight has its answers or maxSeconds have
    // passed, sending a failed half once more (also one that failed before); returns at once when
    // there is nothing to send. For the exit, when no frames run any more.
    void finishUpload(float maxSeconds);

    plist::Elem getLocal() const { return plist::Elem(mLocal); }
    plist::Elem getServer() const { return plist::Elem(mServer); }
    // The digest the server is known to hold: accepted from it, or confirmed by both upload
    // answers; empty when unknown (also after a failed upload).
    const char* getServerDigest() const { return mServerDigest.c_str(); }
    float getSubmitTimer() const { return mSubmitTimer; }
    bool isUploading() const { return mProfileRequest || mDigestRequest; }

    // The two requests of an upload: the document, then, once the server took it, its digest.
    enum UploadHalf { uhNone, uhProfile, uhDigest };
    UploadHalf getFailedHalf() const { return mFailedHalf; }

private:
    // The refusal of a document's save said last, so the same one is not said again.
    struct SaidRefusal {
        const plist::Element* root = nullptr;
        uint32_t size = 0;
        uint64_t wanted = 0;
        // Whether this refusal of root was said already; records it otherwise.
        bool repeats(const plist::Element* tree, uint32_t bytes, uint64_t figure);
    };
    void* saveDocument(const plist::Element* root, bool binary, uint64_t room, SaidRefusal& said,
                       uint32_t* size);
    // The one gate of save and submit: which documents the scripts loaded; false when neither.
    bool loadedForSave(bool* local, bool* server);
    void setLoaded(bool local, bool server);
    bool writeLocal();
    // The local file's load within what an earlier version's load took: past the allowance, it is
    // lent the room it holds for this run. Null when that load refuses it too.
    plist::Element* loadLocalDocument(const void* data, uint32_t size);
    // Each document's figure counted and its room set.
    void holdLocalToRoom();
    void holdServerToRoom();
    bool submitServer();
    void keepDamagedFile(const char* why);
    void send(UploadHalf half);
    void halfFailed(UploadHalf half);
    void forgetUpload();
    void checkUploadHeld();

    RequestMaker mMakeRequest;
    RequestCheck mIsHeld;
    ProfileFileWriter mLocalFile;
    plist::Element* mLocal = nullptr;
    plist::Element* mServer = nullptr;
    SimpleString<33> mServerDigest;
    float mSubmitTimer = 0.0f;
    // The upload in flight or failed: its bytes, its digest and the requests still unanswered.
    std::string mUploadBytes;
    SimpleString<33> mUploadDigest;
    GSProtocol::Request* mProfileRequest = nullptr;
    GSProtocol::Request* mDigestRequest = nullptr;
    uint64_t mProfileSerial = 0;
    uint64_t mDigestSerial = 0;
    UploadHalf mFailedHalf = uhNone;
    bool mKeepLocalFile = false; // a damaged file that could not be copied aside is not replaced
    uint64_t mLocalRoom = kLocalAllowance;
    SaidRefusal mLocalRefusal;
    SaidRefusal mServerRefusal;
    bool mLocalLoaded = false;
    bool mServerLoaded = false;
    bool mSaidNotLoaded = false; // the gate's refusal was said for the marks as they stand
};

} // namespace game
