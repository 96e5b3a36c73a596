// The local stand-in of the define service and the game server that serves the sample game: the
// tests' HTTPS servers on 127.0.0.1 with certificates made at start, answering from the answer
// files made from samples/server and keeping what the program saves in a state folder.
#pragma once

#include "tests/support/game_server.h"
#include "tests/support/https_server.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace standin {

// The action numbers one kind of session applied (the own base's, an attack's), kept in a file of
// the state folder, one decimal number a line, so that a stand-in started again on the same state
// applies a request sent again no more than the one before it did.
class AppliedNumbers {
public:
    explicit AppliedNumbers(std::string file) : mFile(std::move(file)) {}
    void load();            // what an earlier start kept; an unfinished last line is passed over
    void clear();           // a new session numbers from the start again
    bool apply(uint32_t n); // false when n was applied already; kept at the next save
    void save();            // appends the numbers applied since the last save, in one write

private:
    std::string mFile;
    std::set<uint32_t> mApplied;
    std::vector<uint32_t> mUnsaved;
};

// A content pack the stand-in serves over its HTTPS server: named in the "content" config it hands
// out at the application start (under this platform's packs, in the folder dir, required), and
// listed for download in that answer. digest is the pack's content digest as the program takes it;
// a patch is listed as an update of the installed pack, digest the patched pack's.
struct ServedPack {
    std::string name;
    std::string dir;
    std::string bytes;
    std::string digest;
    bool patch = false;
};

class SampleServer {
public:
    // answersDir: the generated answer files; stateDir: where the saved state lives (made when
    // missing). Nothing starts before start().
    SampleServer(std::string answersDir, std::string stateDir);

    // Starts both servers and writes the certificate bundle; false, with the reason in error(),
    // when an answer file is missing or unreadable, the state folder cannot be made or a server
    // does not start.
    bool start();
    const std::string& error() const { return mError; }

    std::string defineURL() const; // the base the program appends its account id to
    std::string serverURL() const; // the game server's base address
    std::string caFile() const;    // the PEM bundle that holds both servers' certificates
    // The packs served from now on (none at first): each start answer carries their config and list.
    void servePacks(const std::vector<ServedPack>& packs);

private:
    test::GameAnswer applicationStart(const test::GameRequest& request);
    test::GameAnswer ownBase(const test::GameRequest& request);
    test::GameAnswer attackTarget(const test::GameRequest& request);
    test::GameAnswer setKeyValue(const test::GameRequest& request);
    void logRequest(const test::GameRequest& request);
    bool isNewAction(AppliedNumbers& applied, const std::string& actionBytes);
    std::string accountId(const test::GameRequest& request);
    bool fail(const std::string& reason);

    std::string mAnswersDir;
    std::string mStateDir;
    std::string mError;
    std::string mOwnProfile;        // serialised own base
    std::string mTargetProfile;     // serialised base to attack
    std::vector<ServedPack> mPacks; // under mMutex
    std::unique_ptr<test::HttpsServer> mDefine;
    std::unique_ptr<test::GameServer> mGame;
    std::mutex mMutex; // the state folder's files and the applied action numbers
    // The action numbers applied since the own base or the attack was last entered: the program
    // numbers each session's actions from the start, and a request sent again carries the same.
    AppliedNumbers mAppliedOwn;
    AppliedNumbers mAppliedAttack;
};

// The request log keeps at most this many bytes: past it the log is moved to requests.log.1,
// replacing the one before, and starts again.
constexpr uintmax_t kMaxRequestLogBytes = 1u << 20;

// The "building_hit" actions among a request's "action" values, one line each as the request log
// keeps them: "building_hit buildingUID=2 damage=1000.000000 titan_grab_count=50.000000
// energy_grab_count=0.000000", the arguments in the order sent. Values that are not actions, and
// other actions, are passed over, and so is each action the filter, when given, turns down.
std::vector<std::string> buildingHits(const test::GameRequest& request,
                                      const std::function<bool(const std::string&)>& take = nullptr);

// Whether text may name a stored value or an account: [A-Za-z0-9_.-], 1 to 64 characters, not
// "." or "..".
bool isSafeName(const std::string& text);

} // namespace standin
