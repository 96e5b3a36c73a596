/*
 * Runs two local HTTPS servers, one that points the program to the other and one that answers the
 * game's requests, from files read at start and from what earlier requests left in the state
 * folder. start() has to come first: it loads the two bases and the applied numbers, brings up the
 * servers, writes their certificates and registers the handlers. A handled request first goes
 * through logRequest, which records it and marks its actions as applied, and then gets its answer.
 * mMutex guards the state files, the numbers and the pack list; it is not recursive, so logRequest
 * lets go of it before an answer method takes it.
 */
#include "tools/standin/sample_server.h"

#include "proto/profile_data.pb.h"
#include "proto/user_actions.pb.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace standin {
namespace {

namespace fs = std::filesystem;
namespace pd = game_logic::profile_data;

constexpr const char* kStartPath = "/proto_gs_api/application/start";
constexpr const char* kOwnBasePath = "/proto_gs_api/star_base/owner/enter";
constexpr const char* kSetKeyValuePath = "/proto_gs_api/star_base/owner/set_key_value";
constexpr const char* kAttackSearchPath = "/proto_gs_api/star_base/attack/search";
constexpr const char* kAttackPreviewPath = "/proto_gs_api/star_base/attack/preview";
constexpr const char* kConfigCheckPath = "/proto_gs_api/configs/check_updates";
// Here only for logRequest, which must recognise the start of an attack; the answer comes from the
// same path's entry in kAcknowledgedPaths, so the two texts have to stay equal.
constexpr const char* kAttackEnterPath = "/proto_gs_api/star_base/attack/enter";
// Paths that begin with this count their action numbers against the attack's session, the others
// against the own base's.
constexpr const char* kAttackActionsPrefix = "/proto_gs_api/star_base/attack/";
// Served without data: the program's actions and the attack's start and finish are acknowledged.
constexpr const char* kAcknowledgedPaths[] = {
    "/proto_gs_api/star_base/owner/apply_actions", "/proto_gs_api/star_base/attack/enter",
    "/proto_gs_api/star_base/attack/apply_actions", "/proto_gs_api/star_base/attack/finish"};

constexpr const char* kAccountFile = "account";
// A folder with one file per stored key, the file name being the key, so ownBase can list the
// values without meeting the other state files.
constexpr const char* kValuesDir = "values";
constexpr const char* kRequestLog = "requests.log";
constexpr const char* kAppliedOwnFile = "applied-own";
constexpr const char* kAppliedAttackFile = "applied-attack";

// False when the file cannot be opened or reading breaks off; an empty file is read with success
// and leaves out empty.
bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Written beside the target and renamed into place, so a stop mid-write leaves the old file.
bool writeFile(const fs::path& path, const std::string& bytes) {
    const fs::path temporary = path.string() + ".tmp";
    {
        // The inner scope closes the stream, which hands over its buffered bytes before the rename
        // puts the file in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), std::streamsize(bytes.size()))) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

// Gives "sample-" and 16 hex digits, 23 characters that isSafeName accepts, so the id can be read
// back from the account file at the next start.
std::string newAccountId() {
    std::random_device random;
    static const char* digits = "0123456789abcdef";
    std::string id = "sample-";
    for (int i = 0; i < 16; ++i)
        id.push_back(digits[random() & 15]);
    return id;
}

// An XML plist dictionary of string entries and empty dictionaries; the texts are safe names or
// addresses made here, which need no escaping.
std::string plistDict(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
           "</dict>\n</plist>\n";
}

// The bytes in base64, as a plist's data element holds them.
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Three bytes make a 24-bit group, cut into four 6-bit digits. The cast to uint8_t keeps
        // bytes above 127 from being sign-extended over their neighbours. Missing bytes count as
        // zero and their digits become "=": "Ma" gives the group 0x4D6100, the digits 19, 22 and
        // 4, and so "TWE=".
        const uint32_t group = uint32_t(uint8_t(bytes[i])) << 16 |
                               (left > 1 ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                               (left > 2 ? uint32_t(uint8_t(bytes[i + 2])) : 0);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += left > 1 ? digits[(group >> 6) & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

// An argument's value as the protocol's own log writes it.
std::string argumentText(const game_logic::user_actions::StarBaseUserActionArg& arg) {
    if (arg.has_int_value()) return std::to_string(arg.int_value());
    // std::to_string writes six decimals, so 50 becomes "50.000000".
    if (arg.has_float_value()) return std::to_string(arg.float_value());
    if (arg.has_bool_value()) return arg.bool_value() ? "true" : "false";
    return arg.string_value();
}

} // namespace

std::vector<std::string> buildingHits(const test::GameRequest& request,
                                      const std::function<bool(const std::string&)>& take) {
    std::vector<std::string> lines;
    game_logic::user_actions::StarBaseUserAction action;
    for (const auto& [key, value] : request.params) {
        if (key != "action" || !action.ParseFromString(value)) continue;
        // The filter is asked before the name is looked at, because logRequest's filter also marks
        // the action as applied. Asked after the name check, it would leave the numbers of other
        // actions unrecorded.
        if (take && !take(value)) continue;
        if (action.name() != "building_hit") continue;
        std::string line = action.name();
        for (const auto& arg : action.args())
            line += " " + arg.name() + "=" + argumentText(arg);
        lines.push_back(line);
    }
    return lines;
}

bool isSafeName(const std::string& text) {
    // The text becomes a file name in the state folder and goes unescaped into XML, hence no
    // slashes, spaces or markup characters. "." and ".." pass the character test below and must be
    // turned down here; "a..b" is accepted.
    if (text.empty() || text.size() > 64 || text == "." || text == "..") return false;
    for (char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '.' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

// Both sets are emptied first, so a missing file, as on a first start, means that nothing was
// applied. With "3\n7\n1" in the file, 3 and 7 are kept, begin ends at 4 and the file is cut back
// to "3\n7\n". Left in place, the stray 1 would join the next number saved, and 8 would be read
// back as 18.
void AppliedNumbers::load() {
    mApplied.clear();
    mUnsaved.clear();
    std::string text;
    if (!readFile(mFile, text)) return;
    // Only whole lines count: a stop in the middle of a save leaves its last line unfinished.
    size_t begin = 0;
    for (size_t end = text.find('\n'); end != std::string::npos;
         begin = end + 1, end = text.find('\n', begin)) {
        const std::string line = text.substr(begin, end - begin);
        char* rest = nullptr;
        const unsigned long long n = std::strtoull(line.c_str(), &rest, 10);
        // A line counts only if it is a number to its end and fits 32 bits; strtoull returns its
        // largest value on overflow, which the range test drops. Other lines are skipped without
        // stopping the load.
        if (!line.empty() && *rest == '\0' && n <= UINT32_MAX) mApplied.insert(uint32_t(n));
    }
    // The unfinished line goes, so that the next number kept starts a line of its own.
    if (begin < text.size() && !writeFile(mFile, text.substr(0, begin)))
        std::fprintf(stderr, "standin: cannot mend %s\n", mFile.c_str());
}

void AppliedNumbers::clear() {
    mApplied.clear();
    mUnsaved.clear();
    if (!writeFile(mFile, std::string())) std::fprintf(stderr, "standin: cannot clear %s\n", mFile.c_str());
}

// The set decides whether n is new, and mUnsaved collects just the new ones, so a number is not
// appended to the file twice in one session.
bool AppliedNumbers::apply(uint32_t n) {
    if (!mApplied.insert(n).second) return false;
    mUnsaved.push_back(n);
    return true;
}

void AppliedNumbers::save() {
    // Requests without new action numbers leave the file untouched.
    if (mUnsaved.empty()) return;
    std::string lines;
    for (uint32_t n : mUnsaved)
        lines += std::to_string(n) + "\n";
    mUnsaved.clear();
    std::ofstream out(mFile, std::ios::binary | std::ios::app);
    if (!out.write(lines.data(), std::streamsize(lines.size())) || !out.flush())
        std::fprintf(stderr, "standin: cannot keep the applied action numbers in %s\n", mFile.c_str());
}

// The file paths are built from mStateDir, not from the parameter, which has been moved from by
// then. This relies on mStateDir being declared before the two AppliedNumbers members.
SampleServer::SampleServer(std::string answersDir, std::string stateDir)
    : mAnswersDir(std::move(answersDir)), mStateDir(std::move(stateDir)),
      mAppliedOwn((fs::path(mStateDir) / kAppliedOwnFile).string()),
      mAppliedAttack((fs::path(mStateDir) / kAppliedAttackFile).string()) {}

bool SampleServer::fail(const std::string& reason) {
    mError = reason;
    return false;
}

bool SampleServer::start() {
    // Used only to prove that both files parse; the bytes are kept serialised, since attackTarget
    // sends them as they are and ownBase parses a fresh copy for each answer.
    pd::ProfileData check;
    for (const auto& [name, bytes] : {std::pair<const char*, std::string*>{"profile.pb", &mOwnProfile},
                                      std::pair<const char*, std::string*>{"target.pb", &mTargetProfile}}) {
        const fs::path path = fs::path(mAnswersDir) / name;
        if (!readFile(path, *bytes) || !check.ParseFromString(*bytes))
            return fail("answer file " + path.string() + " is missing or not a complete profile");
    }
    std::error_code error;
    // Makes the state folder along with its values folder; one that already exists is no error. It
    // must come before the certificate bundle is written, as writeFile makes no folders.
    fs::create_directories(fs::path(mStateDir) / kValuesDir, error);
    if (error) return fail("cannot make the state folder " + mStateDir + ": " + error.message());
    // A start on the state of an earlier one goes on with the sessions it had.
    mAppliedOwn.load();
    // Both sets are loaded before the handlers are registered, so a request sent again after a
    // restart is already recognised.
    mAppliedAttack.load();

    mDefine = std::make_unique<test::HttpsServer>();
    mGame = std::make_unique<test::GameServer>();
    if (!mDefine->running() || !mGame->running())
        return fail("a server did not start (is the openssl command there?)");
    std::string defineCert, gameCert;
    // Each server has its own certificate authority file, and the program gets one bundle, so the
    // two texts are joined, with a line break between them to keep the blocks apart.
    if (!readFile(mDefine->caFile(), defineCert) || !readFile(mGame->caFile(), gameCert) ||
        !writeFile(caFile(), defineCert + "\n" + gameCert))
        return fail("cannot write the certificate bundle " + caFile());

    // Every account the define service is asked about plays on this game server.
    mDefine->setDefaultFile(plistDict("<key>url</key><string>" + mGame->baseURL() + "</string>\n"));
    // Wraps an answer method so that its request is logged first. logRequest has returned, and
    // released mMutex, when the method runs.
    const auto handle = [this](test::GameAnswer (SampleServer::*answer)(const test::GameRequest&)) {
        return [this, answer](const test::GameRequest& request) {
            logRequest(request);
            return (this->*answer)(request);
        };
    };
    mGame->setHandler(kStartPath, handle(&SampleServer::applicationStart));
    mGame->setHandler(kOwnBasePath, handle(&SampleServer::ownBase));
    mGame->setHandler(kSetKeyValuePath, handle(&SampleServer::setKeyValue));
    mGame->setHandler(kAttackSearchPath, handle(&SampleServer::attackTarget));
    mGame->setHandler(kAttackPreviewPath, handle(&SampleServer::attackTarget));
    for (const char* path : kAcknowledgedPaths)
        mGame->setHandler(path, [this](const test::GameRequest& request) {
            logRequest(request);
            return test::GameAnswer::served();
        });
    // No config changes; anything else (news, for one) is served without data.
    const std::string noChanges = plistDict("");
    // noChanges is copied into the handler because the local variable is gone once start()
    // returns.
    mGame->setHandler(kConfigCheckPath, [this, noChanges](const test::GameRequest& request) {
        logRequest(request);
        return test::GameAnswer::served(noChanges);
    });
    return true;
}

// Empty until start() has made the server, as is serverURL().
std::string SampleServer::defineURL() const {
    return mDefine ? mDefine->url("/files/") : std::string();
}

std::string SampleServer::serverURL() const {
    return mGame ? mGame->baseURL() : std::string();
}

std::string SampleServer::caFile() const {
    return (fs::path(mStateDir) / "ca.pem").string();
}

// Whether an action is one the stand-in has not applied yet in its session; it is applied now.
// Called under mMutex.
bool SampleServer::isNewAction(AppliedNumbers& applied, const std::string& actionBytes) {
    // An action without a uid cannot be told from a repeat, so it counts as new each time, as do
    // bytes that do not parse.
    game_logic::user_actions::StarBaseUserAction action;
    if (!action.ParseFromString(actionBytes) || !action.has_uid()) return true;
    return applied.apply(action.uid());
}

// Entering the own base or an attack starts that session's numbers again; the numbers a request
// applied are kept before it is answered.
void SampleServer::logRequest(const test::GameRequest& request) {
    std::lock_guard<std::mutex> lock(mMutex);
    // The numbers are cleared before this request's own actions are looked at, so the new session
    // begins with an empty set.
    if (request.path == kOwnBasePath) mAppliedOwn.clear();
    if (request.path == kAttackEnterPath) mAppliedAttack.clear();
    // rfind with position 0 tests only the beginning of the path: ".../star_base/attack/finish"
    // picks the attack's numbers, ".../star_base/owner/apply_actions" the own base's.
    AppliedNumbers& applied = request.path.rfind(kAttackActionsPrefix, 0) == 0 ? mAppliedAttack : mAppliedOwn;
    const fs::path path = fs::path(mStateDir) / kRequestLog;
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // A log that does not exist yet sets error and is not moved. The size is taken before this
    // request's lines are added, so a log that grows past the limit is moved when the next request
    // comes. The move has to precede the opening below, or the lines would go to the old file.
    if (!error && size > kMaxRequestLogBytes) fs::rename(path, path.string() + ".1", error);
    std::ofstream out(path, std::ios::app);
    out << request.path << (request.signatureValid ? "" : " (bad signature)") << "\n";
    // A request with a bad signature leaves its path in the log, but its actions are neither
    // listed nor marked as applied, so the same actions properly signed later still count as new.
    if (!request.signatureValid) return;
    for (const std::string& hit :
         buildingHits(request, [&](const std::string& action) { return isNewAction(applied, action); }))
        out << "  " << hit << "\n";
    applied.save();
}

// The stored account, else the one the program sent, else a new one; stored for the next start.
std::string SampleServer::accountId(const test::GameRequest& request) {
    std::lock_guard<std::mutex> lock(mMutex);
    const fs::path path = fs::path(mStateDir) / kAccountFile;
    std::string id;
    // The stored id wins over the one the program sends, which keeps the player the same between
    // starts. An empty or malformed file fails isSafeName and is replaced below.
    if (readFile(path, id) && isSafeName(id)) return id;
    id = request.clientInfo.account().id();
    if (!isSafeName(id)) id = newAccountId();
    // A failed write is only reported: this answer still carries the id, but the next call finds
    // nothing stored and chooses again.
    if (!writeFile(path, id)) std::fprintf(stderr, "standin: cannot store the account id\n");
    return id;
}

// Call it after start(), since mDefine does not exist before. The list replaces the earlier one as
// a whole. Names, folders and digests go unescaped into the start answer's XML, so they must not
// hold characters such as "&" or "<".
void SampleServer::servePacks(const std::vector<ServedPack>& packs) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPacks = packs;
    for (const ServedPack& pack : packs)
        mDefine->setFile(pack.name + ".zip", pack.bytes);
}

// The start answer: the account, the "content" config naming the served packs and their downloads.
test::GameAnswer SampleServer::applicationStart(const test::GameRequest& request) {
    // Fetched before the lock below, because accountId takes mMutex itself and would otherwise
    // block on it.
    const std::string id = accountId(request);
    // Without packs both entries stay in the answer as empty dictionaries.
    std::string configs = "<dict/>", downloads = "<dict/>";
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mPacks.empty()) {
            std::string named, listed;
            for (size_t i = 0; i < mPacks.size(); ++i) {
                const ServedPack& pack = mPacks[i];
                named += "<key>" + pack.name + "</key><dict><key>dir</key><string>" + pack.dir +
                         "</string><key>require</key><true/></dict>\n";
                // Downloads are keyed by position, "0" for the first pack, while the config is
                // keyed by pack name. The url must match the name under which servePacks
                // registered the archive, and size is that archive's length in bytes.
                listed += "<key>" + std::to_string(i) + "</key><dict><key>name</key><string>" + pack.name +
                          "</string><key>type</key><string>" + (pack.patch ? "update" : "full") +
                          "</string><key>url</key><string>" + mDefine->url("/files/" + pack.name + ".zip") +
                          "</string><key>size</key><integer>" + std::to_string(pack.bytes.size()) +
                          "</integer><key>state</key><string>" + pack.digest + "</string></dict>\n";
            }
            // The config is a complete plist document of its own, so it travels inside the outer
            // plist as base64 data; its tags would otherwise mix with the outer ones.
            const std::string content = plistDict("<key>content_win32</key><dict>\n" + named + "</dict>\n");
            configs = "<dict><key>content</key><data>" + base64(content) + "</data></dict>";
            downloads = "<dict>\n" + listed + "</dict>";
        }
    }
    return test::GameAnswer::served(plistDict("<key>generate_account</key><dict><key>id</key><string>" + id +
                                              "</string></dict>\n<key>update_configs</key>" + configs +
                                              "\n<key>update_static_content</key>" + downloads + "\n"));
}

// The sample base under the player's account, with the values the program stored.
test::GameAnswer SampleServer::ownBase(const test::GameRequest& request) {
    pd::ProfileData profile;
    profile.ParseFromString(mOwnProfile);
    // Has to stay above the lock, as accountId locks mMutex too.
    profile.set_player_id(accountId(request));
    std::lock_guard<std::mutex> lock(mMutex);
    std::error_code error;
    // If the folder cannot be opened, the error code makes the range empty and the base is served
    // without stored values.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(mStateDir) / kValuesDir, error)) {
        const std::string key = entry.path().filename().string();
        std::string value;
        // Files whose names could not have come from setKeyValue, or that cannot be read, are left
        // out rather than failing the whole answer.
        if (!isSafeName(key) || !readFile(entry.path(), value)) continue;
        pd::KeyValue* stored = profile.mutable_key_value_storage()->add_values();
        stored->set_key(key);
        stored->set_value(value);
    }
    std::string bytes;
    profile.SerializeToString(&bytes);
    return test::GameAnswer::served(bytes);
}

// Search and preview both come here, so the base previewed is the one found. No lock is needed:
// start() fills mTargetProfile before it registers the handlers.
test::GameAnswer SampleServer::attackTarget(const test::GameRequest&) {
    return test::GameAnswer::served(mTargetProfile);
}

test::GameAnswer SampleServer::setKeyValue(const test::GameRequest& request) {
    const std::string key = request.param("key");
    // The key becomes a file name, so it is checked before a path is built from it. hasParam tells
    // a missing value, which is refused, from an empty one, which is stored.
    if (!isSafeName(key) || !request.hasParam("value"))
        return test::GameAnswer::refused(400, "BAD_KEY", "the key is not a plain name");
    std::lock_guard<std::mutex> lock(mMutex);
    // Storing a key again replaces its earlier value; the lock keeps ownBase from listing the
    // folder while the file is being written and renamed.
    if (!writeFile(fs::path(mStateDir) / kValuesDir / key, request.param("value")))
        return test::GameAnswer::refused(500, "NOT_STORED", "the value could not be stored");
    return test::GameAnswer::served();
}

} // namespace standin
