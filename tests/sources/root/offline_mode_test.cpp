// The offline tutorial against the game-server stand-in: requests answered from answer files of
// the data storage, the state file "om" written and read back, and state files edited or damaged
// by hand.
#include "sources/root/offline_mode.h"
#include "sources/root/gs_async.h"

#include "native/app/app.h"
#include "native/common/account_new.h"
#include "native/core/disk_ledger.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/network/protocol/answer_caps.h"
#include "native/tools/encryption.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/services/account_migration.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/shell/shell.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace offline_mode_test {

namespace pd = game_logic::profile_data;
using Lines = std::vector<std::string>;

// A completion the requesters heard: "handle status url size".
struct Heard {
    static inline Lines lines;
    static void onEvent(uint8_t, void* data) {
        const auto* response = static_cast<const GSProtocol::Response*>(data);
        lines.push_back(std::to_string(uintptr_t(response->request)) + " " +
                        std::to_string(response->status) + " " + response->url + " " +
                        std::to_string(response->dataSize));
    }
};

struct Tracked {
    static inline Lines lines;
    static bool track(const char* category, const char* action, const char* label, const char*) {
        lines.push_back(std::string(category) + " " + action + " " + label);
        return true;
    }
};

// A state document built by the test; released with it.
class Doc {
public:
    Doc() : mRoot(plist::Element::create(plist::tDict, nullptr, nullptr)) {}
    ~Doc() { plist::Element::release(mRoot); }
    plist::Elem root() const { return plist::Elem(mRoot); }
    std::string binary() const {
        uint32_t size = 0;
        void* data = plist::save(mRoot, true, &size);
        std::string bytes(static_cast<const char*>(data), size);
        kiv_free(data);
        return bytes;
    }

private:
    plist::Element* mRoot;
};

std::string encrypted(const std::string& plain, uint32_t key = offline_mode::kDefaultStateKey) {
    int32_t size = 0;
    void* data = encryption::xorEncryptCRC32(plain.data(), uint32_t(plain.size()), key, &size);
    std::string bytes(static_cast<const char*>(data), size_t(size));
    kiv_free(data);
    return bytes;
}

class OfflineModeTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        Heard::lines.clear();
        Tracked::lines.clear();
        event::registerCallback(EVENT_GS_REQUEST_FINISHED, &Heard::onEvent);
        platform::setTrackEventCallback(&Tracked::track);
        mWasActive = app::isActive();
        app::onActivate();
    }
    void TearDown() override {
        offline_mode::shutdown();
        file::remove(file::stDocuments, offline_mode::kStateFile);
        event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &Heard::onEvent);
        if (!mWasActive) app::onDeactivate(); // as the tests before left it
        ProfileServerFixture::TearDown();
    }
    bool mWasActive = false;

    static void writeState(const std::string& bytes) {
        ASSERT_TRUE(file::writeData(file::stDocuments, offline_mode::kStateFile, file::Reader::Document,
                                    bytes.data(), uint32_t(bytes.size()), true, false));
    }
    static bool stateFileExists() { return file::isExists(file::stDocuments, offline_mode::kStateFile); }
    static std::string readText(const char* name) {
        uint32_t size = 0;
        void* data = file::readData(file::stDocuments, name, file::Reader::Document, &size);
        std::string bytes(data ? static_cast<const char*>(data) : "", data ? size : 0);
        kiv_free(data);
        return bytes;
    }
    // The step's answer (0..255) from a child whose files cannot grow past limit bytes: its writes
    // fail as on a full disk (SIGXFSZ ignored); -1 when the child did not answer.
    static int inChildWithFileLimit(rlim_t limit, const std::function<int()>& step) {
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit held{limit, limit};
            _exit(setrlimit(RLIMIT_FSIZE, &held) == 0 ? step() & 0xff : 255);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    // Starts the mode over a fresh state, as a new account does.
    static void startFresh() {
        offline_mode::saveState();
        offline_mode::init();
        ASSERT_TRUE(offline_mode::isActive());
    }
    static GSProtocol::Request* ask(const char* path) {
        return gameAPI::protocol::makeRequestDirect(path, nullptr, GSProtocol::getDefaultQueue());
    }
    static uintptr_t handleOf(GSProtocol::Request* request) { return uintptr_t(request); }
    // Whether a request on an empty-answer path is answered here, by the installed proxy.
    static bool answeredHere() {
        return offline_mode::holdsRequest(ask("proto_gs_api/star_base/owner/apply_actions"));
    }
    bool serverSaw(const std::string& path) {
        return pumpUntil([&] {
            for (const test::GameRequest& request : server().requests())
                if (request.path.find(path) != std::string::npos) return true;
            return false;
        });
    }
};

TEST_F(OfflineModeTest, TheSevenPathsAreAnsweredHereAndTheProfileUploadGoesToTheServer) {
    writeData(offline_mode::answerFile(offline_mode::kOwnerEnterPath, 1), "enter-1");
    writeData(offline_mode::answerFile(offline_mode::kAttackPreviewPath, 1), "preview-1");
    startFresh();
    const struct {
        const char* path;
        bool local;
        uint32_t size; // of the answer body
    } cases[] = {
        {"proto_gs_api/star_base/owner/enter", true, 7},
        {"/proto_gs_api/star_base/owner/enter?x=1", true, 7},
        {"proto_gs_api/tutorial/attack/preview", true, 9},
        {"proto_gs_api/star_base/owner/apply_actions", true, 0},
        {"proto_gs_api/tutorial/attack/enter", true, 0},
        {"/proto_gs_api/tutorial/attack/apply_actions", true, 0},
        {"proto_gs_api/tutorial/attack/finish", true, 0},
        {"/proto_gs_api/star_base/owner/set_key_value", false, 0},
        {"proto_gs_api/star_base/owner/apply_coupon", false, 0},
    };
    uintptr_t next = 0; // the handles count on from the last request of the run
    Lines expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GSProtocol::Request* request = offline_mode::proxyCallback(c.path, GSProtocol::getDefaultQueue());
        EXPECT_EQ(request != nullptr, c.local);
        if (!request) continue;
        if (!next) next = handleOf(request);
        EXPECT_EQ(handleOf(request), next);
        expected.push_back(std::to_string(next++) + " 0 " + c.path + " " + std::to_string(c.size));
    }
    // One answer per 0.1 s of active time, front first; inactive time does not count.
    vary::update(0.05f);
    EXPECT_EQ(Heard::lines, Lines{});
    app::onDeactivate();
    for (int i = 0; i < 5; ++i)
        vary::update(0.1f);
    EXPECT_EQ(Heard::lines, Lines{});
    app::onActivate();
    vary::update(0.06f);
    EXPECT_EQ(Heard::lines, Lines{expected.front()});
    for (int i = 0; i < 10; ++i)
        vary::update(0.1f);
    EXPECT_EQ(Heard::lines, expected);
    EXPECT_EQ(offline_mode::getPendingCount(), 0);
}

TEST_F(OfflineModeTest, TheOwnBaseOfTheTutorialComesFromItsAnswerFile) {
    writeData(offline_mode::answerFile(offline_mode::kOwnerEnterPath, 1),
              test::ProfileBuilder(pd::MODE_OWN).tutorial(true).crystals(321).build().SerializeAsString());
    startFresh();
    ASSERT_TRUE(gameAPI::profile::requestOwnStarBase(gameAPI::profile::btOwn));
    ASSERT_TRUE(pumpAnswered());
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getCrystals(), 321);
    for (const test::GameRequest& request : baseRequests())
        EXPECT_EQ(request.path.find("owner/enter"), std::string::npos) << request.path;
    // The profile upload is left to the server, which then holds the profile.
    ASSERT_NE(ask("/proto_gs_api/star_base/owner/set_key_value"), nullptr);
    EXPECT_TRUE(serverSaw("owner/set_key_value"));
}

TEST_F(OfflineModeTest, AMissingAnswerFileFailsTheRequestAndRemovesTheMode) {
    startFresh();
    ASSERT_TRUE(stateFileExists());
    GSProtocol::Request* request =
        offline_mode::proxyCallback(offline_mode::kAttackPreviewPath, GSProtocol::getDefaultQueue());
    ASSERT_NE(request, nullptr);
    vary::update(0.2f);
    EXPECT_EQ(Heard::lines,
              Lines{std::to_string(handleOf(request)) + " 1 proto_gs_api/tutorial/attack/preview 0"});
    EXPECT_EQ(Tracked::lines, Lines{"offline_tutorial on_error readData"});
    EXPECT_FALSE(offline_mode::isActive());
    EXPECT_FALSE(stateFileExists());
    EXPECT_EQ(offline_mode::proxyCallback(offline_mode::kAttackPreviewPath, nullptr), nullptr);
}

// An answer file longer than the transport's largest answer is never read: the request fails and
// the mode removes itself as for a file that cannot be read, with one line naming the size.
TEST_F(OfflineModeTest, AnAnswerFilePastTheTransportsSizeIsNotRead) {
    const uint32_t past = answer_caps::kAnswerBytes + 1;
    writeData(offline_mode::answerFile(offline_mode::kAttackPreviewPath, 1), std::string(past, 'x'));
    startFresh();
    const test::LogCapture log;
    const size_t before = test::heapInUse();
    GSProtocol::Request* request =
        offline_mode::proxyCallback(offline_mode::kAttackPreviewPath, GSProtocol::getDefaultQueue());
    const long long taken = (long long)(test::heapInUse()) - (long long)(before);
    ASSERT_NE(request, nullptr);
    EXPECT_LT(taken, 64 << 10) << "the file was read";
    EXPECT_EQ(log.countOf("holds " + std::to_string(past) + " bytes, past the 33554432 an answer takes"), 1u)
        << log.text();
    vary::update(0.2f);
    EXPECT_EQ(Heard::lines,
              Lines{std::to_string(handleOf(request)) + " 1 proto_gs_api/tutorial/attack/preview 0"});
    EXPECT_EQ(Tracked::lines, Lines{"offline_tutorial on_error readData"});
    EXPECT_FALSE(offline_mode::isActive());
}

// The scripts' own requests on answered paths get the local answers through their handler; one
// the script cancels is announced as cancelled at once and never gets its answer.
TEST_F(OfflineModeTest, ScriptRequestsOnAnsweredPathsGetTheLocalAnswers) {
    writeData(offline_mode::answerFile(offline_mode::kAttackPreviewPath, 1), "preview-1");
    startFresh();
    ASSERT_TRUE(GSAsync::init());
    struct Stop {
        ~Stop() { GSAsync::shutdown(); }
    } stop;
    ASSERT_TRUE(run(R"(
        ended = {}
        function onDone(id, response)
            local name = id == first and "first" or id == second and "second" or id
            ended[#ended + 1] = name .. " " .. response:getStatus() .. " " .. response:getUrl()
        end
        GSAsync_setLuaHandlerName("onDone")
        first = GSAsync_makeRequest("proto_gs_api/tutorial/attack/preview", false)
        second = GSAsync_makeRequest("proto_gs_api/tutorial/attack/enter", false)
        GSAsync_cancelRequest(second)
    )")) << mLastError;
    EXPECT_NE(eval("first"), "0");
    EXPECT_EQ(eval("table.concat(ended, ';')"), "second 2 proto_gs_api/tutorial/attack/enter");
    EXPECT_EQ(GSAsync::getNumPending(), 1u) << "the first waits for its local answer";
    for (int i = 0; i < 5; ++i)
        vary::update(0.1f);
    EXPECT_EQ(eval("table.concat(ended, ';')"),
              "second 2 proto_gs_api/tutorial/attack/enter;first 0 proto_gs_api/tutorial/attack/preview");
    EXPECT_EQ(GSAsync::getNumPending(), 0u);
    EXPECT_EQ(offline_mode::getPendingCount(), 0);
    ASSERT_EQ(Heard::lines.size(), 2u);
    EXPECT_EQ(Heard::lines[1].substr(Heard::lines[1].find(' ')), " 0 proto_gs_api/tutorial/attack/preview 9");
    for (const test::GameRequest& request : server().requests())
        EXPECT_EQ(request.path.find("tutorial"), std::string::npos) << request.path;
}

// A migration to another account ends the offline tutorial of the old one.
TEST_F(OfflineModeTest, AnAccountMigrationRemovesTheMode) {
    account_new::_setAuthenticatedID("old-account", false);
    startFresh();
    gameAPI::accMigration::perform_migration("new-account");
    EXPECT_TRUE(pumpUntil([] { return !offline_mode::isActive(); }));
    EXPECT_FALSE(stateFileExists());
    EXPECT_EQ(std::string(account_new::getAccountId().c_str()), "new-account");
}

// The answer indexes follow the finished themes of the state.
TEST_F(OfflineModeTest, FinishedThemesChooseTheAnswers) {
    const struct {
        Lines themes;
        int ownerEnter;
        int attackPreview;
    } cases[] = {
        {{}, 1, 1},
        {{"TutorialBuild"}, 2, 1},
        {{"TutorialAttack", "TutorialHireTroops"}, 4, 2},
        {{"TutorialBuild", "TutorialAttack", "TutorialHireTroops", "TutorialAttack2"}, 5, 3},
        {{"TutorialHireTroops2", "TutorialAttack"}, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.themes.empty() ? "none" : c.themes.back());
        offline_mode::shutdown();
        Doc state;
        plist::Elem themes = state.root().addDict("completed_tutorial");
        for (const std::string& theme : c.themes)
            themes.addBool(theme.c_str(), true);
        writeState(encrypted(state.binary()));
        offline_mode::init();
        ASSERT_TRUE(offline_mode::isActive());
        EXPECT_EQ(offline_mode::getOwnerEnterIndex(), c.ownerEnter);
        EXPECT_EQ(offline_mode::getAttackPreviewIndex(), c.attackPreview);
        EXPECT_FALSE(offline_mode::isCompleted());
    }
}

// A completed tutorial answers nothing more, and a state file that says so starts completed.
TEST_F(OfflineModeTest, ACompletedTutorialLetsTheServerAnswer) {
    startFresh();
    ASSERT_NE(offline_mode::proxyCallback(offline_mode::kEmptyAnswerPaths[0], nullptr), nullptr);
    offline_mode::complete();
    EXPECT_TRUE(offline_mode::isCompleted());
    EXPECT_EQ(offline_mode::getPendingCount(), 0);
    EXPECT_NE(ask("proto_gs_api/star_base/owner/apply_actions"), nullptr);
    EXPECT_TRUE(serverSaw("owner/apply_actions"));
    offline_mode::shutdown();
    offline_mode::init();
    EXPECT_TRUE(offline_mode::isActive());
    EXPECT_TRUE(offline_mode::isCompleted());
    EXPECT_NE(ask("proto_gs_api/tutorial/attack/finish"), nullptr);
    EXPECT_TRUE(serverSaw("tutorial/attack/finish"));
}

// A save of the state the disk refuses, by the player's share spent or by a full disk (a child held
// to a file size, so its writes fail as a full disk's do): the running state keeps its older file
// byte for byte and plays on, and the next start resumes from it; a new account's first state and
// the completed one remove the older file instead, play on from memory, and the next start finds no
// state. Each says one line and raises no assertion.
TEST_F(OfflineModeTest, ARefusedSaveKeepsWhatTheNextStartMayTake) {
    enum Flag { active = 1, completed = 2, answers = 4, saidOnce = 8, noAssertion = 16 };
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> step; // its saves are refused
        const char* line;
        bool keepsFile;
        int flags; // after the step
        bool nextStartActive;
    };
    Doc older;
    older.root().addDict("completed_tutorial").addBool("TutorialBuild", true);
    const std::string olderFile = encrypted(older.binary());
    const Case cases[] = {
        {"the running state",
         [&] {
             writeState(olderFile);
             offline_mode::init();
         },
         [] {
             offline_mode::getState().addBool("later", true);
             offline_mode::saveState();
         },
         "keeps the earlier progress", true, active | answers, true},
        {"a new account's first state", [&] { writeState(olderFile); },
         [] {
             account_new::_setNewAccount(true);
             offline_mode::init();
             account_new::_setNewAccount(false);
         },
         "the older 'om' is removed", false, active | answers, false},
        {"the completed state", [] { startFresh(); }, [] { offline_mode::complete(); },
         "the older 'om' is removed", false, active | completed, false},
    };
    // How the save is refused: the player's share spent, a child's file size held (as a full disk
    // fails a write), or the documents on a small tmpfs filled up (mounted as root; skipped where
    // mounting is refused).
    enum class Refusal { share, fileLimit, tmpfs };
    file::Path documents;
    ASSERT_TRUE(file::getFullPath(file::stDocuments, "", documents));
    const std::string filler = std::string(documents.c_str()) + "/filler";
    bool mounts = true;
    for (const Case& c : cases) {
        for (const Refusal refusal : {Refusal::share, Refusal::fileLimit, Refusal::tmpfs}) {
            const char* const ways[] = {" past the player's share", " on a full disk (a file size held)",
                                        " on a full tmpfs"};
            SCOPED_TRACE(std::string(c.name) + ways[int(refusal)]);
            offline_mode::shutdown();
            file::remove(file::stDocuments, offline_mode::kStateFile);
            if (refusal == Refusal::tmpfs) {
                if (!mounts || mount("tmpfs", documents.c_str(), "tmpfs", 0, "size=1m") != 0) {
                    if (mounts)
                        std::printf("[ skipped  ] the full tmpfs: it cannot be mounted here (%s)\n",
                                    std::strerror(errno));
                    mounts = false;
                    continue;
                }
            }
            c.before();
            const std::string file = readText(offline_mode::kStateFile);
            ASSERT_FALSE(file.empty());
            const auto refusedStep = [&c] {
                test::LogCapture log;
                test::AssertCapture asserts;
                c.step();
                return (offline_mode::isActive() ? active : 0) |
                       (offline_mode::isCompleted() ? completed : 0) |
                       (log.countOf(c.line) == 1 ? saidOnce : 0) | (asserts.count() == 0 ? noAssertion : 0);
            };
            int flags = 0;
            if (refusal == Refusal::fileLimit) {
                // The child's requests would need the parent's worker threads: its answers are not asked.
                flags = inChildWithFileLimit(8, refusedStep) | (c.flags & answers);
            } else if (refusal == Refusal::tmpfs) {
                const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ASSERT_GE(fd, 0);
                const std::string block(64 << 10, 'f');
                while (::write(fd, block.data(), block.size()) > 0) {
                }
                while (::write(fd, "f", 1) > 0) {
                }
                EXPECT_EQ(errno, ENOSPC);
                ::close(fd);
                flags = refusedStep() | (answeredHere() ? answers : 0);
            } else {
                disk::_setShare(disk::Kind::player, 1, 0);
                flags = refusedStep();
                disk::_setShare(disk::Kind::player, 0, 0);
                flags |= answeredHere() ? answers : 0;
            }
            EXPECT_EQ(flags, c.flags | saidOnce | noAssertion);
            EXPECT_EQ(stateFileExists(), c.keepsFile);
            if (c.keepsFile) {
                EXPECT_EQ(readText(offline_mode::kStateFile), file);
            }
            EXPECT_TRUE(Tracked::lines.empty()) << Tracked::lines.front();
            // The next start.
            offline_mode::shutdown();
            offline_mode::init();
            EXPECT_EQ(offline_mode::isActive(), c.nextStartActive);
            EXPECT_EQ(answeredHere(), c.nextStartActive);
            if (c.nextStartActive) {
                EXPECT_FALSE(offline_mode::getState().getElement("later").isValid()) << "the older progress";
            }
            if (refusal == Refusal::tmpfs) {
                offline_mode::shutdown();
                EXPECT_EQ(umount2(documents.c_str(), MNT_DETACH), 0);
            }
        }
    }
}

// State files edited or damaged by hand: what cannot be read leaves the mode off, what has the
// wrong type is ignored; nothing stops the program.
TEST_F(OfflineModeTest, DamagedStateFilesLeaveTheModeOff) {
    Doc good;
    good.root().addBool("completed", false);
    const std::string plain = good.binary();
    std::string flipped = encrypted(plain);
    flipped[flipped.size() / 2] ^= 0x10;
    Doc array;
    Doc padded; // a sound state, larger than a state file may be
    padded.root().addBool("completed", false);
    padded.root().addString("pad", std::string(offline_mode::kMaxStateFileSize, 'p').c_str());
    const struct {
        const char* name;
        std::string bytes;
        bool active;
        uint32_t key = offline_mode::kDefaultStateKey; // the setting
    } cases[] = {
        {"a good state", encrypted(plain), true},
        {"the key of the setting", encrypted(plain, 77), true, 77},
        {"the default key under another setting", encrypted(plain), false, 77},
        {"a changed byte", flipped, false},
        {"another key", encrypted(plain, offline_mode::kDefaultStateKey + 1), false},
        {"not encrypted", plain, false},
        {"one byte", "x", false},
        {"larger than a state file may be", encrypted(padded.binary()), false},
        {"the header only", encrypted("").substr(0, 9), false},
        {"no plist inside", encrypted("just some text that is no plist"), false},
        {"an array for the state", encrypted([] {
             plist::Element* root = plist::Element::create(plist::tArray, nullptr, nullptr);
             plist::Elem(root).addInt(nullptr, 4);
             uint32_t size = 0;
             void* data = plist::save(root, true, &size);
             std::string bytes(static_cast<const char*>(data), size);
             kiv_free(data);
             plist::Element::release(root);
             return bytes;
         }()),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        offline_mode::shutdown();
        writeState(c.bytes);
        offline_mode::setStateKey(c.key);
        offline_mode::init();
        offline_mode::setStateKey(offline_mode::kDefaultStateKey);
        EXPECT_EQ(offline_mode::isActive(), c.active);
        EXPECT_EQ(offline_mode::proxyCallback(offline_mode::kEmptyAnswerPaths[1], nullptr) != nullptr,
                  c.active);
    }
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    mAsserts->clear();
}

std::string shown(const offline_mode::SavedBase& base) {
    std::string text;
    for (const offline_mode::SavedBuilding& b : base.builds)
        text += gameAPI::Building::getTypeName(b.type) + std::string(" ") + std::to_string(b.x) + "," +
                std::to_string(b.y) + "; ";
    return text + "crystals " + std::to_string(base.crystals) + " titan " + std::to_string(base.titan) +
           " energy " + std::to_string(base.energy);
}

// The offline base of a state file: entries of the wrong type or kind are left out before any
// kind table is asked, positions are clamped to the map and amounts to what a tutorial gives.
TEST_F(OfflineModeTest, TheSavedBaseIsCheckedAndClamped) {
    const struct {
        const char* name;
        std::function<void(plist::Elem starbase)> fill;
        std::string base;
    } cases[] = {
        {"nothing saved", [](plist::Elem) {}, "crystals -1 titan -1 energy -1"},
        {"as saved",
         [](plist::Elem s) {
             plist::Elem b = s.addDict("builds").addDict("titan_mine");
             b.addInt("x", 20);
             b.addInt("y", 30);
             plist::Elem r = s.addDict("resources");
             r.addInt("crystals", 250);
             r.addInt("titan", 900);
             r.addInt("energy", 800);
         },
         "titan_mine 20,30; crystals 250 titan 900 energy 800"},
        {"two of a kind",
         [](plist::Elem s) {
             plist::Elem b = s.addDict("builds").addDict("wall");
             b.addInt("x", 10);
             b.addInt("y", 11);
             plist::Elem other = b.addArray("others").addDict(nullptr);
             other.addInt("x", 12);
             other.addInt("y", 11);
         },
         "wall 10,11; wall 12,11; crystals -1 titan -1 energy -1"},
        {"large and negative amounts",
         [](plist::Elem s) {
             plist::Elem r = s.addDict("resources");
             r.addInt("crystals", 2000000000);
             r.addInt("titan", -5);
             r.addInt("energy", INT32_MAX);
         },
         "crystals 1000 titan 0 energy 100000"},
        {"amounts of the wrong type",
         [](plist::Elem s) {
             plist::Elem r = s.addDict("resources");
             r.addString("crystals", "999999");
             r.addFloat("titan", 5.0f);
             r.addDict("energy");
         },
         "crystals -1 titan -1 energy -1"},
        {"positions off the map",
         [](plist::Elem s) {
             plist::Elem b = s.addDict("builds").addDict("wall");
             b.addInt("x", -40);
             b.addInt("y", 5000);
         },
         "wall 0,83; crystals -1 titan -1 energy -1"},
        {"positions of the wrong type",
         [](plist::Elem s) {
             plist::Elem b = s.addDict("builds").addDict("wall");
             b.addString("x", "7");
             b.addFloat("y", 9.5f);
         },
         "wall 0,0; crystals -1 titan -1 energy -1"},
        {"kinds that are not placed",
         [](plist::Elem s) {
             plist::Elem builds = s.addDict("builds");
             builds.addDict("headquarters");
             builds.addDict("science_facility");
             builds.addDict("no_such_building");
             builds.addInt("wall", 3);
         },
         "crystals -1 titan -1 energy -1"},
        {"builds and resources of the wrong type",
         [](plist::Elem s) {
             s.addArray("builds").addDict(nullptr).addInt("x", 1);
             s.addInt("resources", 5);
         },
         "crystals -1 titan -1 energy -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc state;
        c.fill(state.root().addDict("starbase"));
        EXPECT_EQ(shown(offline_mode::readSavedBase(state.root())), c.base);
    }
    // A starbase entry that is no Dict, and no state at all.
    Doc state;
    state.root().addString("starbase", "x");
    EXPECT_EQ(shown(offline_mode::readSavedBase(state.root())), "crystals -1 titan -1 energy -1");
    EXPECT_EQ(shown(offline_mode::readSavedBase(plist::Elem())), "crystals -1 titan -1 energy -1");
    // No lookup reported a kind it was asked about.
    EXPECT_EQ(mAsserts->expressions(), Lines{});
}

// Many entries of a kind are read up to the limit of a tutorial base.
TEST_F(OfflineModeTest, TheSavedBuildingsAreLimited) {
    Doc state;
    plist::Elem wall = state.root().addDict("starbase").addDict("builds").addDict("wall");
    plist::Elem others = wall.addArray("others");
    for (int i = 0; i < 500; ++i)
        others.addDict(nullptr).addInt("x", i % 80);
    EXPECT_EQ(int(offline_mode::readSavedBase(state.root()).builds.size()), offline_mode::kMaxSavedBuildings);
}

// Long lists of the saved base are read up to their caps; what lies behind is not looked at.
TEST_F(OfflineModeTest, LongListsOfTheSavedBaseAreReadUpToTheirCaps) {
    const struct {
        const char* name;
        std::function<void(plist::Elem builds)> fill;
        size_t buildings;
        size_t skipped; // warnings of entries skipped
    } cases[] = {
        {"builds one entry above its cap",
         [](plist::Elem builds) {
             for (uint32_t i = 0; i <= offline_mode::kMaxReadBuildEntries; ++i)
                 builds.addDict(("junk" + std::to_string(i)).c_str());
         },
         0, offline_mode::kMaxReadBuildEntries},
        {"a building behind a full list of others",
         [](plist::Elem builds) {
             plist::Elem wall = builds.addDict("wall");
             plist::Elem others = wall.addArray("others");
             for (int i = 0; i < offline_mode::kMaxSavedBuildings; ++i)
                 others.addInt(nullptr, i);
             others.addDict(nullptr).addInt("x", 4);
         },
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc state;
        c.fill(state.root().addDict("starbase").addDict("builds"));
        test::LogCapture log;
        EXPECT_EQ(offline_mode::readSavedBase(state.root()).builds.size(), c.buildings);
        // Warnings the log held past its rate count too.
        EXPECT_EQ(log.countOf("' skipped\n"), c.skipped);
        EXPECT_TRUE(log.contains("entries, the first")) << log.text();
    }
}

// The offline base in a real own base: a titan storage costs 100 titan, three may stand, the
// headquarters holds 5000 titan and energy.
class OfflineBaseTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        plist::Elem storage = test::installBuildingLevels(3, 500).getElement("titan_storage");
        plist::Elem first = storage.getElementAt(0);
        first.addInt("cost", 100);
        first.addString("cost_resource", "titan");
        plist::Elem hqLevel =
            config::get(config::getIndexByName("mining")).getElement("headquarters").getElementAt(1);
        hqLevel.removeElement("capacity");
        hqLevel.addInt("capacity", 5000);
        plist::Element* limits = plist::Element::create(plist::tDict, nullptr, nullptr);
        plist::Elem byHq = plist::Elem(limits).addArray("titan_storage");
        for (int count : {0, 3})
            byHq.addInt(nullptr, count);
        config::set(config::getIndexByName("building_limits"), limits, "");
        pathfinder::init(map::kGridSize, map::kGridSize, false);
    }
    void TearDown() override {
        offline_mode::shutdown();
        file::remove(file::stDocuments, offline_mode::kStateFile);
        pathfinder::shutdown();
        StarBaseFixture::TearDown();
    }
    gameAPI::StarBase* ownBase(int crystals, int titan = 1000) {
        return make(test::ProfileBuilder(pd::MODE_OWN)
                        .tutorial(true)
                        .crystals(uint32_t(crystals))
                        .storage(1, gameAPI::Building::btHeadquarters, {5000, titan, 1000, 0, 0, 1})
                        .build());
    }
    static void startWith(const Doc& state) {
        const std::string plain = state.binary();
        int32_t size = 0;
        void* data = encryption::xorEncryptCRC32(plain.data(), uint32_t(plain.size()),
                                                 offline_mode::kDefaultStateKey, &size);
        ASSERT_TRUE(file::writeData(file::stDocuments, offline_mode::kStateFile, file::Reader::Document, data,
                                    uint32_t(size), true, false));
        kiv_free(data);
        offline_mode::init();
        ASSERT_TRUE(offline_mode::isActive());
    }
};

// An edited state file asks for far more than a tutorial gives: the rebuild places the saved
// buildings and restores no more than the limits, whatever the file says.
TEST_F(OfflineBaseTest, AnEditedStateRestoresNoMoreThanTheLimits) {
    Doc state;
    state.root().addBool("completed", true);
    plist::Elem saved = state.root().addDict("starbase");
    plist::Elem storage = saved.addDict("builds").addDict("titan_storage");
    storage.addInt("x", 20);
    storage.addInt("y", 20);
    plist::Elem more = storage.addArray("others").addDict(nullptr);
    more.addInt("x", 30);
    more.addInt("y", 30);
    plist::Elem resources = saved.addDict("resources");
    resources.addInt("crystals", 2000000000);
    resources.addInt("titan", 2000000000);
    resources.addInt("energy", 2000000000);
    startWith(state);
    ASSERT_TRUE(offline_mode::isCompleted());
    gameAPI::StarBase* base = ownBase(10);
    ASSERT_NE(base, nullptr);
    offline_mode::onEvent(game::EVENT_GAME_SCENE_READY, base);
    EXPECT_EQ(base->getBuildingsCount(gameAPI::Building::btTitanStorage), 2);
    EXPECT_EQ(base->getCrystals(), offline_mode::kMaxRestoredCrystals);
    EXPECT_LE(base->getResource(0), base->getResourceCapacity(0));
    EXPECT_LE(base->getResource(1), base->getResourceCapacity(1));
    EXPECT_TRUE(offline_mode::isActive());
    mAsserts->clear();
}

// The tutorial's attack keeps what it took: its finish saves the attacker's resources with the loot
// its hits freed added, which a quarter of the headquarters' health gives for a quarter of its
// stock.
TEST_F(OfflineBaseTest, TheTutorialsAttackSavesTheAttackersResourcesWithItsLoot) {
    Doc fresh;
    startWith(fresh);
    test::ProfileBuilder builder(pd::MODE_ATTACK);
    builder.modeRecords().storage(1, gameAPI::Building::btHeadquarters, {5000, 800, 400, 0, 0, 1});
    auto* attackData = builder.edit().mutable_attack_mode_data();
    attackData->mutable_grab_resource_percent()->set_storages_percent(100);
    attackData->mutable_player_info()->set_crystals(7);
    for (const auto& [type, count] :
         {std::pair{game_logic::resources::TITAN, 1000u}, std::pair{game_logic::resources::ENERGY, 300u}}) {
        auto* held = attackData->mutable_player_info()->add_resources();
        held->set_type(type);
        held->set_count(count);
    }
    install(config::getIndexByName("attack")).addString("preview_time", "30s");
    gameAPI::StarBase* base = make(builder.build());
    ASSERT_NE(base, nullptr);
    gameAPI::profile::setStarBase(mBase.release());
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    ASSERT_EQ(attack->getAttackerPlayerInfo()->getResource(0), 1000);
    gameAPI::Building* hq = base->getBuildingByUID(1);
    ASSERT_NE(hq, nullptr);
    ASSERT_TRUE(attack->startPreview());
    attack->setStatus(gameAPI::AttackInfo::sBattle);
    ASSERT_TRUE(hq->makeDamage(hq->getMaxHealth() / 4.0));
    offline_mode::onEvent(EVENT_ATTACK_FINISHED, nullptr);
    EXPECT_EQ(shown(offline_mode::readSavedBase(offline_mode::getState())),
              "crystals 7 titan 1200 energy 400");
    mAsserts->clear();
}

// A completed mode whose buildings find no place removes itself with its file.
TEST_F(OfflineBaseTest, ARebuildThatPlacesNothingRemovesTheMode) {
    Doc state;
    state.root().addBool("completed", true);
    plist::Elem storage = state.root().addDict("starbase").addDict("builds").addDict("titan_storage");
    storage.addInt("x", 0); // outside the base area
    storage.addInt("y", 0);
    startWith(state);
    gameAPI::StarBase* base = ownBase(10);
    offline_mode::onEvent(game::EVENT_GAME_SCENE_READY, base);
    EXPECT_EQ(base->getBuildingsCount(gameAPI::Building::btTitanStorage), 0);
    EXPECT_EQ(base->getCrystals(), 10);
    EXPECT_FALSE(offline_mode::isActive());
    EXPECT_FALSE(file::isExists(file::stDocuments, offline_mode::kStateFile));
    mAsserts->clear();
}

// The teardown of the own base during the run saves its buildings, two of a kind included, and
// its resources; a skip asked for before the teardown removes the mode instead.
TEST_F(OfflineBaseTest, TheTeardownSavesTheBaseAndASkipRemovesTheMode) {
    Doc fresh;
    startWith(fresh);
    gameAPI::StarBase* base = ownBase(40);
    ASSERT_NE(base->createBuilding(gameAPI::Building::btTitanStorage, math::Vec2(20, 20), false), nullptr);
    ASSERT_NE(base->createBuilding(gameAPI::Building::btTitanStorage, math::Vec2(30, 30), false), nullptr);
    offline_mode::onEvent(EVENT_STAR_BASE_RELEASE, base);
    offline_mode::shutdown();
    offline_mode::init(); // read back from the file
    EXPECT_EQ(shown(offline_mode::readSavedBase(offline_mode::getState())),
              "titan_storage 20,20; titan_storage 30,30; crystals 40 titan 800 energy 1000");

    base->getTutorial()->resetBaseToDefault(); // the scripts' skip of the tutorial
    offline_mode::onEvent(EVENT_STAR_BASE_RELEASE, base);
    EXPECT_FALSE(offline_mode::isActive());
    EXPECT_FALSE(file::isExists(file::stDocuments, offline_mode::kStateFile));
    mAsserts->clear();
}

// The rebuild pays each building's shortfall once, whatever the running deficit before it: an
// unedited state ends with exactly its saved amounts.
TEST_F(OfflineBaseTest, TheRebuildPaysEachShortfallOnce) {
    // Energy storages bought with 50 crystals each, ten of them allowed; titan storages cost 100 titan.
    plist::Element* crystalCosts = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem perBuilding = plist::Elem(crystalCosts).addArray("energy_storage");
    for (int i = 0; i < 10; ++i)
        perBuilding.addDict(nullptr).addInt("crystal_cost", 50);
    plist::Elem free =
        config::get(config::getIndexByName("buildings")).getElement("energy_storage").getElementAt(0);
    free.addInt("cost", 0);
    free.addString("cost_resource", "titan");
    config::set(config::getIndexByName("buildings_crystals"), crystalCosts, "");
    plist::Element* limits = plist::Element::create(plist::tDict, nullptr, nullptr);
    for (const char* kind : {"titan_storage", "energy_storage"}) {
        plist::Elem byHq = plist::Elem(limits).addArray(kind);
        for (int count : {0, 10})
            byHq.addInt(nullptr, count);
    }
    config::set(config::getIndexByName("building_limits"), limits, "");
    const struct {
        const char* name;
        const char* kind;
        int count;
        int crystals, titan;           // the base's before the rebuild
        int savedCrystals, savedTitan; // the state's
    } cases[] = {
        {"two titan storages from no titan", "titan_storage", 2, 0, 0, 0, 0},
        {"ten 50-crystal buildings from no crystals", "energy_storage", 10, 0, 0, 0, 0},
        {"saved amounts above the costs", "titan_storage", 2, 0, 0, 30, 300},
        {"some titan to begin with", "titan_storage", 3, 0, 150, 0, 50},
    };
    for (const auto& c : cases) {
        Doc state;
        state.root().addBool("completed", true);
        plist::Elem saved = state.root().addDict("starbase");
        plist::Elem first = saved.addDict("builds").addDict(c.kind);
        plist::Elem others = first.addArray("others");
        for (int i = 0; i < c.count; ++i) {
            plist::Elem position = i == 0 ? first : others.addDict(nullptr);
            position.addInt("x", 10 + 8 * (i % 5));
            position.addInt("y", 10 + 8 * (i / 5));
        }
        plist::Elem resources = saved.addDict("resources");
        resources.addInt("crystals", c.savedCrystals);
        resources.addInt("titan", c.savedTitan);
        startWith(state);
        gameAPI::StarBase* base = ownBase(c.crystals, c.titan);
        ASSERT_NE(base, nullptr) << c.name;
        offline_mode::onEvent(game::EVENT_GAME_SCENE_READY, base);
        EXPECT_EQ(base->getBuildingsCount(gameAPI::Building::getTypeByName(c.kind)), c.count) << c.name;
        EXPECT_EQ(base->getCrystals(), c.savedCrystals) << c.name;
        EXPECT_EQ(base->getResource(0), c.savedTitan) << c.name;
        offline_mode::shutdown();
        mAsserts->clear();
    }
}

// The handler told of the first rebuilt building releases the base: nothing more is built or
// granted, and the state stays for the next own base.
TEST_F(OfflineBaseTest, ARebuildStopsWhereAHandlerReleasedTheBase) {
    Doc state;
    state.root().addBool("completed", true);
    plist::Elem first = state.root().addDict("starbase").addDict("builds").addDict("titan_storage");
    first.addInt("x", 10);
    first.addInt("y", 10);
    plist::Elem second = first.addArray("others").addDict(nullptr);
    second.addInt("x", 18);
    second.addInt("y", 10);
    startWith(state);
    ASSERT_NE(ownBase(0), nullptr);
    gameAPI::StarBase* base = releaseOn("onBuildingCreated");
    clearCalls();
    offline_mode::onEvent(game::EVENT_GAME_SCENE_READY, base);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    const std::string made = calls();
    EXPECT_EQ(made.find("onBuildingCreated"), made.rfind("onBuildingCreated")) << made;
    EXPECT_NE(made.find("onBuildingCreated"), std::string::npos) << made;
    EXPECT_TRUE(offline_mode::isActive());
    mAsserts->clear();
}

// A building the base refuses (its crystal price rises with the count the rebuild does not know)
// leaves the grant made for it in the base: the next building's shortfall counts it, so the base
// ends with no more than the saved buildings cost.
TEST_F(OfflineBaseTest, ARefusedBuildingGivesItsCostBackToTheCount) {
    plist::Element* crystalCosts = plist::Element::create(plist::tDict, nullptr, nullptr);
    for (const auto& [kind, prices] :
         {std::pair<const char*, std::vector<int>>{"energy_storage", {50, 5000}}, {"titan_storage", {50}}}) {
        plist::Elem perBuilding = plist::Elem(crystalCosts).addArray(kind);
        for (int price : prices)
            perBuilding.addDict(nullptr).addInt("crystal_cost", price);
    }
    config::set(config::getIndexByName("buildings_crystals"), crystalCosts, "");
    plist::Element* limits = plist::Element::create(plist::tDict, nullptr, nullptr);
    for (const char* kind : {"energy_storage", "titan_storage"}) {
        plist::Elem byHq = plist::Elem(limits).addArray(kind);
        for (int count : {0, 10})
            byHq.addInt(nullptr, count);
    }
    config::set(config::getIndexByName("building_limits"), limits, "");
    Doc state;
    state.root().addBool("completed", true);
    plist::Elem builds = state.root().addDict("starbase").addDict("builds");
    plist::Elem energy = builds.addDict("energy_storage");
    energy.addInt("x", 10);
    energy.addInt("y", 10);
    plist::Elem second = energy.addArray("others").addDict(nullptr); // refused: 5000 crystals
    second.addInt("x", 18);
    second.addInt("y", 10);
    plist::Elem titan = builds.addDict("titan_storage");
    titan.addInt("x", 26);
    titan.addInt("y", 10);
    startWith(state);
    gameAPI::StarBase* base = ownBase(0);
    ASSERT_NE(base, nullptr);
    offline_mode::onEvent(game::EVENT_GAME_SCENE_READY, base);
    EXPECT_EQ(base->getBuildingsCount(gameAPI::Building::btEnergyStorage), 1);
    EXPECT_EQ(base->getBuildingsCount(gameAPI::Building::btTitanStorage), 1);
    EXPECT_EQ(base->getCrystals(), 0) << "the refused building's grant paid for the next one";
    mAsserts->clear();
}

// The finished themes of an edited state: names the tutorial cannot hold are refused, a name met
// again is skipped, and a file of 50,000 names adds no more themes than the cap, each with its
// two reports (added, complete).
TEST_F(OfflineBaseTest, FinishedThemesOfAnEditedStateAreCheckedAndLimited) {
    const std::string tooLong(40, 'T');
    const struct {
        const char* name;
        Lines themes; // "#n": n generated names
        int added;
    } cases[] = {
        {"checked names", {"Fresh", "Fresh", tooLong, "Other"}, 2},
        {"fifty thousand names", {"#50000"}, int(offline_mode::kMaxRestoredThemes)},
    };
    for (const auto& c : cases) {
        Doc state;
        state.root().addBool("completed", true);
        plist::Elem themes = state.root().addDict("completed_tutorial");
        for (const std::string& theme : c.themes) {
            if (theme[0] != '#') {
                themes.addBool(theme.c_str(), true);
                continue;
            }
            for (int i = 0; i < std::stoi(theme.substr(1)); ++i)
                themes.addBool(("Theme" + std::to_string(i)).c_str(), true);
        }
        startWith(state);
        gameAPI::StarBase* base = ownBase(10);
        ASSERT_NE(base, nullptr) << c.name;
        gameAPI::Tutorial* tutorial = base->getTutorial();
        const int before = tutorial->getNumThemes();
        mRecorder.clear();
        offline_mode::onEvent(EVENT_STAR_BASE_READY, base);
        EXPECT_EQ(tutorial->getNumThemes() - before, c.added) << c.name;
        for (int i = before; i < tutorial->getNumThemes(); ++i)
            EXPECT_TRUE(tutorial->isThemeComplete(i)) << c.name << " " << tutorial->getThemeName(i);
        EXPECT_EQ(mRecorder.actions().size(), size_t(2 * c.added)) << c.name;
        EXPECT_EQ(mAsserts->count(), 0u) << c.name;
        offline_mode::shutdown();
        mAsserts->clear();
    }
}

} // namespace offline_mode_test
