#include "native/common/content_download.h"

#include "native/common/config.h"
#include "native/common/content.h"
#include "native/core/disk_ledger.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream.h"
#include "native/resources/localization.h"
#include "native/tools/tools.h"
#include "tests/native/common/content_harness.h"
#include "tests/native/common/rename_kill.h"
#include "tests/native/core/crafted_zip.h"
#include "tests/support/game_server.h"
#include "tests/support/https_server.h"
#include "tests/support/ledger_walk.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/random_bytes.h"
#include "tests/support/thread_clock.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace content_download_test {

namespace {

using content_test::Doc;
using content_test::Entries;

test::HttpsServer& files() {
    static test::HttpsServer instance;
    return instance;
}
test::GameServer& game() {
    static test::GameServer instance;
    return instance;
}

bool fakeParam(int id, char* buffer, int size) {
    std::snprintf(buffer, size_t(size), "param%d", id);
    return true;
}
const char* accountId() {
    return "account-c";
}

// What the content and config events carried.
struct Seen {
    std::vector<int> checkResults;    // 33
    std::vector<int> configResults;   // 30
    std::vector<uint64_t> configMask; // 31
    std::vector<int> progress;        // 34
    std::vector<int> completions;     // 35
    std::vector<std::string> errors;  // 36
    std::function<void(const std::string&)> onError;
    int64_t freeSpace = int64_t(1) << 40; // a large disk; 0 or less: the platform cannot tell
    int messageBoxes = 0;
    bool closeAtOnce = false; // the box closes inside the show call, as without a display
    std::string boxTitle, boxText;
    platform::MessageBoxCallback boxClose = nullptr;
};
Seen gSeen;

void onEvent(uint8_t id, void* data) {
    switch (id) {
    case EVENT_CONTENT_REQUEST_COMPLETE:
        gSeen.checkResults.push_back(*static_cast<int*>(data));
        break;
    case EVENT_CONFIG_REQUEST_COMPLETE:
        gSeen.configResults.push_back(*static_cast<int*>(data));
        break;
    case EVENT_CONFIGS_UPDATED:
        gSeen.configMask.push_back(*static_cast<uint64_t*>(data));
        break;
    case EVENT_CONTENT_DOWNLOADING_PROGRESS:
        gSeen.progress.push_back(int(reinterpret_cast<intptr_t>(data)));
        break;
    case EVENT_CONTENT_DOWNLOADING_COMPLETE:
        gSeen.completions.push_back(int(reinterpret_cast<intptr_t>(data)));
        break;
    case EVENT_CONTENT_DOWNLOADING_ERROR:
        gSeen.errors.emplace_back(static_cast<const char*>(data));
        if (gSeen.onError) gSeen.onError(gSeen.errors.back());
        break;
    default:
        break;
    }
}
const uint8_t kEvents[] = {
    EVENT_CONTENT_REQUEST_COMPLETE,     EVENT_CONFIG_REQUEST_COMPLETE,      EVENT_CONFIGS_UPDATED,
    EVENT_CONTENT_DOWNLOADING_PROGRESS, EVENT_CONTENT_DOWNLOADING_COMPLETE, EVENT_CONTENT_DOWNLOADING_ERROR};

int64_t freeSpace(const char*) {
    return gSeen.freeSpace;
}
void messageBox(const char* title, const char* text, platform::MessageBoxCallback onClose) {
    ++gSeen.messageBoxes;
    gSeen.boxTitle = title;
    gSeen.boxText = text;
    gSeen.boxClose = onClose;
    // Bounded, so a close that shows the box again from inside fails the test instead of the stack.
    if (gSeen.closeAtOnce && gSeen.messageBoxes < 50 && onClose) onClose();
}

// The packs, the downloads and the config check against the game-server stand-in (checks) and
// the HTTPS server (files), both on 127.0.0.1.
class DownloadTest : public content_test::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        gSeen = Seen();
        ASSERT_TRUE(files().running());
        ASSERT_TRUE(game().running());
        files().clearFiles();
        game().reset();
        scratch.write("ca.pem",
                      root.read("") + readFile(files().caFile()) + "\n" + readFile(game().caFile()));
        kiv_curl::setCaFile(scratch.file("ca.pem").c_str());
        platform::setGetParamCallback(&fakeParam);
        platform::setGetFreeSpaceCallback(&freeSpace);
        platform::setShowMessageBoxCallback(&messageBox);
        GSProtocol::InfoSources sources;
        sources.accountId = &accountId;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds("device-c", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(game().baseURL().c_str()));
        ASSERT_TRUE(GSProtocol::init());
        event::send(116, nullptr); // the account service announces the account
        ASSERT_TRUE(network_stream::init());
        for (uint8_t id : kEvents)
            event::registerCallback(id, &onEvent);
        content::init();
    }
    void TearDown() override {
        content::shutdown();
        network_stream::shutdown();
        GSProtocol::shutdown();
        GSProtocol::_resetInfo();
        platform::reset();
        kiv_curl::setCaFile(nullptr);
        StorageFixture::TearDown();
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool pumpUntil(const std::function<bool()>& pred, int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            vary::update(0.016f);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static bool pumpBatch(int seconds = 20) {
        return pumpUntil([] { return !gSeen.completions.empty(); }, seconds);
    }
    std::string zip(const Entries& entries) { return content_test::makeZip(scratch, entries); }
    std::string digestOf(const std::string& zipBytes) {
        return content_test::contentDigest(scratch, zipBytes);
    }
    // Installs an archive as the pack's current one; returns its bytes.
    std::string install(const std::string& path, const Entries& entries) {
        const std::string bytes = zip(entries);
        std::filesystem::create_directories(
            std::filesystem::path(root.file("storage/downloadable_content/" + path)).parent_path());
        root.write("storage/downloadable_content/" + path, bytes);
        return bytes;
    }
    // Serves the bytes and queues them for the pack.
    bool queue(const char* pack, const std::string& bytes, const std::string& digest, bool isUpdate,
               const std::string& fileName = "") {
        const std::string name = fileName.empty() ? std::string(pack) + ".bin" : fileName;
        files().setFile(name, bytes);
        return content::addDownload(content::findOrAdd(pack), files().url("/files/" + name).c_str(),
                                    int(bytes.size()), isUpdate, digest.c_str());
    }
    static Entries entriesAt(const test::TempDir& dir, const std::string& path) {
        return content_test::readZip(dir.file("storage/downloadable_content/" + path));
    }
};

TEST_F(DownloadTest, CheckDownloadWithResumePatchValidateAndInstall) {
    const std::string v1 = install("base.zip", {{"a.txt", "one"}, {"b.txt", "two"}});
    const std::string v1Digest = digestOf(v1);
    const std::string patch = zip({{"a.txt", "ONE"}, {"c.txt", "three"}, {"delete.txt", "b.txt"}});
    const std::string v2Digest = digestOf(zip({{"a.txt", "ONE"}, {"c.txt", "three"}}));
    const std::string extra =
        zip({{"scripts/extra.lua", "return 2"}, {"textures/t.bin", std::string(40000, 't')}});
    const std::string extraDigest = digestOf(extra);
    files().setFile("base_patch", patch);
    files().setFile("extra.zip", extra);
    Doc desc;
    desc.elem().addString("dir", "sub");
    desc.elem().addBool("require", true);
    ASSERT_NE(content::addContentInfo("extra", desc.elem()), nullptr);
    // Half of the archive is already on disk from an earlier attempt.
    const size_t half = extra.size() / 2;
    root.write("storage/extra_" + extraDigest, extra.substr(0, half));

    Doc answer;
    plist::Elem first = answer.elem().addDict("0");
    first.addString("name", "base");
    first.addString("type", "update");
    first.addString("url", files().url("/files/base_patch").c_str());
    first.addInt("size", int(patch.size()));
    first.addString("state", v2Digest.c_str());
    plist::Elem second = answer.elem().addDict("1");
    second.addString("name", "extra");
    second.addString("type", "full");
    second.addString("url", files().url("/files/extra.zip").c_str());
    second.addInt("size", int(extra.size()));
    second.addString("state", extraDigest.c_str());
    answer.elem().addString("info", "two packs");
    const std::string answerBytes = answer.bytes();
    game().setHandler("/proto_gs_api/static_content/check_updates", [answerBytes](const test::GameRequest&) {
        return test::GameAnswer::served(answerBytes);
    });

    content::checkForUpdates(nullptr);
    EXPECT_TRUE(content::isCheckingForUpdates());
    ASSERT_TRUE(pumpUntil([] { return !gSeen.checkResults.empty(); }));
    EXPECT_EQ(gSeen.checkResults, std::vector<int>{0});
    const test::GameRequest request = game().lastRequest();
    EXPECT_TRUE(request.signatureValid);
    EXPECT_EQ(request.param("extra"), "0");
    EXPECT_EQ(request.param("base"), v1Digest);
    EXPECT_FALSE(request.hasParam("is_premium"));
    ASSERT_EQ(content::getDownloads().size(), 2u);
    EXPECT_EQ(content::getDownloads()[1].downloaded, int(half));

    std::filesystem::create_directories(root.file("storage/texcache/4.0.1"));
    root.write("storage/texcache/4.0.1/stale.tex", "prepared from the old pack");
    test::LogCapture log;
    content::startDownload();
    ASSERT_TRUE(pumpBatch());
    // The patched copy was renamed into place: nothing is left to remove, and no error is said.
    EXPECT_FALSE(log.contains("Error (")) << log.text();
    EXPECT_EQ(gSeen.completions, std::vector<int>{1});
    EXPECT_TRUE(gSeen.errors.empty());
    // The patched pack changed resources: textures prepared from the old ones are dropped.
    EXPECT_FALSE(storedExists("texcache/4.0.1/stale.tex"));
    EXPECT_EQ(gSeen.messageBoxes, 0);
    EXPECT_EQ(files().lastRangeHeader(), "bytes=" + std::to_string(half) + "-");
    ASSERT_FALSE(gSeen.progress.empty());
    for (size_t i = 1; i < gSeen.progress.size(); ++i)
        EXPECT_GE(gSeen.progress[i], gSeen.progress[i - 1]);
    EXPECT_EQ(gSeen.progress.back(), 10000);

    EXPECT_EQ(entriesAt(root, "base.zip"), (Entries{{"a.txt", "ONE"}, {"c.txt", "three"}}));
    EXPECT_EQ(entriesAt(root, "sub/extra.zip"),
              (Entries{{"scripts/extra.lua", "return 2"}, {"textures/t.bin", std::string(40000, 't')}}));
    EXPECT_EQ(std::string(content::find("base")->md5Value.c_str()), v2Digest);
    EXPECT_EQ(std::string(content::find("extra")->md5Value.c_str()), extraDigest);
    EXPECT_FALSE(storedExists("extra_" + extraDigest));
    EXPECT_FALSE(storedExists("base_" + v2Digest));
    EXPECT_TRUE(content::getDownloads().empty());

    ASSERT_TRUE(content::open("extra"));
    uint32_t size = 0;
    void* script = file::readData(file::stData, "scripts/extra.lua", file::Reader::Document, &size);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(script), size), "return 2");
    kiv_free(script);
    content::close("extra");
}

TEST_F(DownloadTest, NothingIsInstalledUnlessTheContentDigestMatches) {
    const std::string installed = install("pack.zip", {{"a.txt", "one"}});
    const std::string wrong(32, 'a');
    const std::string patch = zip({{"a.txt", "patched"}});
    const std::string full = zip({{"a.txt", "full"}});
    // Its digest is compared before a byte is inflated: the damaged entry is never reached.
    std::string damaged = zip({{"a.txt", "0123456789"}});
    ASSERT_NE(damaged.find("0123456789"), std::string::npos);
    damaged[damaged.find("0123456789")] = 'X';
    const struct {
        const char* name;
        std::string bytes;
        std::string digest;
        bool isUpdate;
        std::string fileName;
    } cases[] = {
        {"patch with another digest", patch, wrong, true, ""},
        {"archive with another digest", full, wrong, false, ""},
        {"damaged archive with another digest", damaged, wrong, false, ""},
        {"bytes that are no archive", std::string(300, 'x'), wrong, false, ""},
        {"missing file", full, digestOf(full), false, "absent.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen = Seen();
        if (c.fileName == "absent.bin") {
            files().clearFiles();
            ASSERT_TRUE(content::addDownload(content::findOrAdd("pack"),
                                             files().url("/files/absent.bin").c_str(), int(c.bytes.size()),
                                             c.isUpdate, c.digest.c_str()));
        } else {
            ASSERT_TRUE(queue("pack", c.bytes, c.digest, c.isUpdate));
        }
        test::LogCapture log;
        content::startDownload();
        ASSERT_TRUE(pumpBatch());
        EXPECT_EQ(gSeen.completions, std::vector<int>{0});
        EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
        EXPECT_EQ(stored("downloadable_content/pack.zip"), installed);
        EXPECT_FALSE(storedExists("pack_" + c.digest + ".new"));
        if (c.fileName.empty()) {
            EXPECT_FALSE(storedExists("pack_" + c.digest)) << log.text();
        }
        EXPECT_FALSE(log.contains("validateZip:")) << log.text();
    }
}

// Only the body of a successful answer is pack content: an error page, a redirect or a server
// error leaves no download file, and an earlier prefix stays exactly as it was.
TEST_F(DownloadTest, ErrorAnswersLeaveNothingToResumeFrom) {
    const std::string digest(32, 'e');
    const char* const paths[] = {"/status/404", "/status/302", "/status/503", "/files/absent.bin"};
    // A prefix shorter than the error page: the server answers the asked range of the page.
    const std::string prefixes[] = {"", "ab"};
    for (const char* path : paths) {
        for (const std::string& prefix : prefixes) {
            SCOPED_TRACE(std::string(path) + (prefix.empty() ? " without" : " with") + " a prefix");
            gSeen = Seen();
            std::filesystem::remove(root.file("storage/pack_" + digest));
            if (!prefix.empty()) root.write("storage/pack_" + digest, prefix);
            ASSERT_TRUE(content::addDownload(content::findOrAdd("pack"), files().url(path).c_str(), 100,
                                             false, digest.c_str()));
            ASSERT_EQ(content::getDownloads()[0].downloaded, int(prefix.size()));
            content::startDownload();
            ASSERT_TRUE(pumpBatch());
            EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
            EXPECT_EQ(gSeen.completions, std::vector<int>{0});
            EXPECT_EQ(storedExists("pack_" + digest), !prefix.empty());
            if (!prefix.empty()) {
                EXPECT_EQ(stored("pack_" + digest), prefix);
            }
            EXPECT_FALSE(storedExists("downloadable_content/pack.zip"));
        }
    }
}

// What the overlay lookup of the game data shows while a download is verified: noted from the log
// line an archive under verification writes.
struct LookupProbe {
    const char* line = nullptr;
    std::vector<std::string> paths;
    int seen = 0;    // times the line was written
    int visible = 0; // probed paths found through the lookup while it was written
};
LookupProbe gProbe;
void probeLookup(const char* text) {
    if (!gProbe.line || !std::strstr(text, gProbe.line)) return;
    ++gProbe.seen;
    for (const std::string& path : gProbe.paths)
        if (file::isExists(file::stData, path.c_str())) ++gProbe.visible;
}

TEST_F(DownloadTest, ArchivesUnderVerificationStayOutOfTheGameData) {
    install("pack.zip", {{"probe/old.txt", "installed"}});
    // Too many entries for a content digest: the digest is refused while the archive is open.
    Entries crowded;
    for (int i = 0; i < 2049; ++i)
        crowded["e" + std::to_string(i)] = "x";
    crowded["probe/full.txt"] = "unverified";
    const std::string full = zip(crowded);
    // Its digest is right, an entry's bytes are not: refused by the check while it is open.
    std::string damaged = zip({{"probe/full.txt", "0123456789"}});
    damaged[damaged.find("0123456789")] = 'X';
    // A patch naming a file to delete that is not there: logged while copy and patch are open.
    const std::string patch = zip({{"probe/new.txt", "unverified"}, {"delete.txt", "missing.txt"}});
    const struct {
        const char* name;
        std::string bytes;
        bool isUpdate;
        const char* line;
        std::string digest;
    } cases[] = {
        {"full archive past a pack's count", full, false, "it declares 2050 entries, 2048 at most",
         std::string(32, 'a')},
        {"full archive with a damaged entry", damaged, false, "validateZip: incorrect crc",
         digestOf(damaged)},
        {"patch", patch, true, "Couldn't remove file with name 'missing.txt'", std::string(32, 'a')},
    };
    const std::vector<std::string> probed = {"probe/full.txt", "probe/new.txt", "probe/old.txt"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen = Seen();
        gProbe = LookupProbe();
        gProbe.line = c.line;
        gProbe.paths = probed;
        ASSERT_TRUE(queue("pack", c.bytes, c.digest, c.isUpdate));
        kiv_log_setDebugOutput(&probeLookup);
        content::startDownload();
        const bool ended = pumpBatch();
        kiv_log_setDebugOutput(nullptr);
        ASSERT_TRUE(ended);
        EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
        EXPECT_GE(gProbe.seen, 1);
        EXPECT_EQ(gProbe.visible, 0);
        for (const std::string& path : probed)
            EXPECT_FALSE(file::isExists(file::stData, path.c_str())) << path;
        EXPECT_EQ(entriesAt(root, "pack.zip"), (Entries{{"probe/old.txt", "installed"}}));
    }
}

// Directories libzip would read whole, or again and again, before anything counted them (through
// this path a million rows raised the process's peak by 1.2 GB), downloaded as a pack or as a
// patch: each is refused at the download's first open, with the door's one line, in a fixed window
// of the file; the installed pack stays. The biggest are laid where the transfer writes them.
TEST_F(DownloadTest, ArchivesPastWhatAPackDeclaresAreRefusedAtTheirFirstOpen) {
    namespace crafted = test::crafted_zip;
    const std::string installed = install("pack.zip", {{"a.txt", "one"}});
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        const char* line;
        bool transferred; // else laid in place of the transfer
    };
    const Case cases[] = {
        {"rows_1m", [](const std::string& p) { crafted::writeRowsUnderCount(p, 1000000, 1000000); },
         "it declares 16960 entries, 2048 at most", false},
        {"rows_4m", [](const std::string& p) { crafted::writeRowsUnderCount(p, 4000000, 4000000); },
         "it declares 2304 entries, 2048 at most", false},
        {"count_100", [](const std::string& p) { crafted::writeRowsUnderCount(p, 983140, 100); },
         "its directory declares 51123280 bytes", false},
        {"zip64_1m", [](const std::string& p) { crafted::writeZip64UnderClassic(p, 1000000, 1000000, 3); },
         "it declares 1000000 entries, 2048 at most", false},
        {"end_records", [](const std::string& p) { crafted::writeManyEndRecords(p, 2000, 2900); },
         "2900 end records name a directory inside it, one at most", true},
    };
    const std::string digest(32, 'a');
    for (const Case& c : cases) {
        const std::string crafted = scratch.file(c.name);
        c.write(crafted);
        const int size = int(std::filesystem::file_size(crafted));
        for (const bool isUpdate : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (isUpdate ? " as a patch" : " as a pack"));
            gSeen = Seen();
            content::resetDownloads();
            const std::string downloaded = "pack_" + digest;
            if (c.transferred) {
                ASSERT_TRUE(queue("pack", scratch.read(c.name), digest, isUpdate));
                test::LogCapture log;
                content::startDownload();
                ASSERT_TRUE(pumpBatch());
                EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
                EXPECT_EQ(gSeen.completions, std::vector<int>{0});
                EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
            } else {
                ASSERT_TRUE(content::addDownload(content::findOrAdd("pack"),
                                                 files().url("/files/none").c_str(), size, isUpdate,
                                                 digest.c_str()));
                ASSERT_EQ(link(crafted.c_str(), root.file("storage/" + downloaded).c_str()), 0);
                content::DownloadInfo info = content::getDownloads()[0];
                test::LogCapture log;
                EXPECT_FALSE(content::applyDownloadData(info, size));
                EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
            }
            EXPECT_EQ(stored("downloadable_content/pack.zip"), installed);
            // A patch that does not open stays until its next download, as before.
            if (!isUpdate) {
                EXPECT_FALSE(storedExists(downloaded));
            }
            EXPECT_FALSE(storedExists(downloaded + ".new"));
            // What the refusal takes, the transfer apart.
            content::resetDownloads();
            ASSERT_TRUE(content::addDownload(content::findOrAdd("pack"), files().url("/files/none").c_str(),
                                             size, isUpdate, digest.c_str()));
            content::DownloadInfo info = content::getDownloads()[0];
            std::filesystem::remove(root.file("storage/" + downloaded));
            ASSERT_EQ(link(crafted.c_str(), root.file("storage/" + downloaded).c_str()), 0);
            test::LogCapture quiet;
            const test::HeapPeak<bool> refused =
                test::measureHeapPeak<bool>([&] { return content::applyDownloadData(info, size); });
            EXPECT_TRUE(refused.measured);
            EXPECT_FALSE(refused.result);
            EXPECT_LT(refused.peak, 16 << 20);
            std::filesystem::remove(root.file("storage/" + downloaded));
        }
        std::filesystem::remove(crafted);
    }
}

// A one-entry patch onto the worst pack the door takes: 2,048 entries of a byte, names of 512
// bytes, 256 bytes of 4-byte extra fields of distinct ids in every local header and row (libzip's
// rewrite merges each local field into its row's list with a scan of that list). It applies within
// 2 s of processor time and 32 MiB over the heap before it (0.12 s and 9.6 MiB optimised); with
// 65,532 bytes of such fields in each local header, which the door now refuses, the same patch
// took 496 s and 913 MiB.
TEST_F(DownloadTest, APatchOntoTheWorstPackTheDoorTakesStaysWithinItsCost) {
    namespace crafted = test::crafted_zip;
    std::vector<crafted::Entry> entries = crafted::numberedEntries(file::kMaxPackEntries);
    for (crafted::Entry& entry : entries) {
        entry.name += std::string(file::kMaxPackNameBytes - entry.name.size(), 'n');
        entry.rowExtra = crafted::emptyFields(file::kMaxPackExtraBytes / 4, 0x1000);
        entry.localExtra = crafted::emptyFields(file::kMaxPackExtraBytes / 4, 0x2000);
    }
    const std::string pack = crafted::archiveOf(entries);
    ASSERT_LT(pack.size(), 4u << 20);
    std::filesystem::create_directories(root.file("storage/downloadable_content"));
    root.write("storage/downloadable_content/pack.zip", pack);
    // The patch replaces one entry: a pack at the cap holds no entry more.
    const std::string replaced = entries[7].name;
    entries[7].data = "patched";
    const std::string digest = digestOf(crafted::archiveOf(entries));
    const std::string patch = zip({{replaced, "patched"}});
    ASSERT_TRUE(content::addDownload(content::findOrAdd("pack"), files().url("/files/none").c_str(),
                                     int(patch.size()), true, digest.c_str()));
    root.write("storage/pack_" + digest, patch);
    content::DownloadInfo info = content::getDownloads()[0];
    struct Applied {
        bool ok;
        double seconds;
    };
    test::LogCapture log;
    const test::HeapPeak<Applied> applied = test::measureHeapPeak<Applied>([&] {
        const double start = test::threadSeconds();
        const bool ok = content::applyDownloadData(info, int(patch.size()));
        return Applied{ok, test::threadSeconds() - start};
    });
    ASSERT_TRUE(applied.measured);
    EXPECT_TRUE(applied.result.ok) << log.text();
    EXPECT_LT(applied.result.seconds, 2.0);
    EXPECT_LT(applied.peak, 32 << 20);
    RecordProperty("patch_seconds", std::to_string(applied.result.seconds));
    RecordProperty("patch_peak_bytes", std::to_string(applied.peak));
    const Entries patched = entriesAt(root, "pack.zip");
    EXPECT_EQ(patched.size(), size_t(file::kMaxPackEntries));
    EXPECT_EQ(patched.count(replaced) ? patched.at(replaced) : "", "patched");
    EXPECT_TRUE(
        file::validateZipAtPath(file::stLocal, root.file("storage/downloadable_content/pack.zip").c_str()))
        << log.text().substr(0, 2000);
}

// A patch's delete list past what a pack holds is refused before anything is applied, with one
// line: 32 MiB of empty lines in a 33 KB patch (224 s and 33.5 million lines before), 1,500,000
// missing names (64.6 s), and one name more than a pack's count.
TEST_F(DownloadTest, APatchsDeleteListPastItsPackIsRefusedBeforeItApplies) {
    const std::string installed = install("pack.zip", {{"a.txt", "one"}, {"b.txt", "two"}});
    std::string missing, oneMore;
    for (int i = 0; i < 1500000; ++i)
        missing += "missing/" + std::to_string(i) + ".png\n";
    for (uint32_t i = 0; i < file::kMaxPackEntries; ++i)
        oneMore += "b.txt\n";
    oneMore += "b.txt";
    const struct {
        const char* name;
        std::string list;
        const char* line;
    } cases[] = {
        {"32 MiB of empty lines", std::string(32u << 20, '\n'), "its delete.txt declares 33554432 bytes"},
        {"1,500,000 missing names", missing, "its delete.txt declares"},
        {"a name more than a pack holds", oneMore, "its delete.txt holds 2049 lines, 2048 at most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen = Seen();
        const std::string patch = zip({{"delete.txt", c.list}, {"c.txt", "three"}});
        ASSERT_TRUE(queue("pack", patch, digestOf(zip({{"a.txt", "one"}, {"c.txt", "three"}})), true));
        test::LogCapture log;
        content::startDownload();
        ASSERT_TRUE(pumpBatch());
        EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
        EXPECT_EQ(log.countOf(c.line), 1u) << log.text().substr(0, 2000);
        EXPECT_EQ(log.countOf("Couldn't remove file"), 0u);
        EXPECT_LT(log.countOf("\n"), 10u) << log.text().substr(0, 2000);
        EXPECT_EQ(stored("downloadable_content/pack.zip"), installed);
    }
}

// A patch's empty entry and its directory are not copied: the pack's entry stays whole, no
// directory is added, and the patched pack is the one the server announced.
TEST_F(DownloadTest, APatchsEmptyEntriesAreNotCopied) {
    install("pack.zip", {{"a.txt", "one"}, {"keep.plist", "kept"}});
    const std::string patch = zip({{"a.txt", "ONE"}, {"keep.plist", ""}, {"dir/", ""}});
    const std::string digest = digestOf(zip({{"a.txt", "ONE"}, {"keep.plist", "kept"}}));
    ASSERT_TRUE(queue("pack", patch, digest, true));
    test::LogCapture log;
    content::startDownload();
    ASSERT_TRUE(pumpBatch());
    EXPECT_TRUE(gSeen.errors.empty()) << log.text();
    EXPECT_EQ(gSeen.completions, std::vector<int>{1});
    EXPECT_EQ(log.countOf("Couldn't move data to zip archive, param is invalid!"), 2u) << log.text();
    EXPECT_EQ(entriesAt(root, "pack.zip"), (Entries{{"a.txt", "ONE"}, {"keep.plist", "kept"}}));
    EXPECT_EQ(std::string(content::find("pack")->md5Value.c_str()), digest);

    // A pack whose file entry is empty fails its check.
    const std::string emptyEntry = zip({{"a.txt", "one"}, {"empty.txt", ""}});
    gSeen = Seen();
    ASSERT_TRUE(queue("pack", emptyEntry, digestOf(emptyEntry), false));
    content::startDownload();
    ASSERT_TRUE(pumpBatch());
    EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
    EXPECT_EQ(log.countOf("validateZip: file has no data! file: 'empty.txt'"), 1u) << log.text();
    EXPECT_EQ(entriesAt(root, "pack.zip"), (Entries{{"a.txt", "ONE"}, {"keep.plist", "kept"}}));
}

TEST_F(DownloadTest, ServerRecordsAreCheckedBeforeAnythingIsQueued) {
    content::ContentData* pack = content::findOrAdd("pack");
    const std::string digest(32, 'b');
    test::LogCapture log;
    EXPECT_FALSE(content::addDownload(pack, "http://127.0.0.1/files/p", 10, false, digest.c_str()));
    EXPECT_TRUE(log.contains("only https addresses are downloaded"));
    EXPECT_FALSE(content::addDownload(pack, "https://127.0.0.1/files/p", 10, false, "../../x"));
    EXPECT_FALSE(content::addDownload(pack, "https://127.0.0.1/files/p", 10, false, "ABCDEF"));
    EXPECT_EQ(log.countOf("has an invalid digest"), 2u);
    EXPECT_FALSE(content::addDownload(pack, "https://127.0.0.1/files/p", 0, false, digest.c_str()));
    EXPECT_TRUE(content::getDownloads().empty());

    // A relative address joins the game server's.
    ASSERT_TRUE(content::addDownload(pack, "files/p", 10, false, digest.c_str()));
    EXPECT_EQ(std::string(content::getDownloadURL("pack")), game().baseURL() + "files/p");
    EXPECT_FALSE(content::addDownload(pack, "https://127.0.0.1/files/p", 10, false, digest.c_str()));
    EXPECT_TRUE(log.contains("Content with name 'pack' is downloading now!"));
}

TEST_F(DownloadTest, TotalSizeOfHugePacksSaturatesInsteadOfWrapping) {
    constexpr int kHuge = 0x7FFFFFFF;
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(content::addDownload(content::findOrAdd(name), "https://127.0.0.1/files/p", kHuge, false,
                                         std::string(32, name[0]).c_str()));
    EXPECT_EQ(content::getDownloadSize(), UINT32_MAX); // wrapped to 2147483645 in 32 bits
}

// A download's file holds no more than the content list announced, whatever the server sends: the
// first block past the size refuses the download with one line and removes its file, fresh or
// resumed (before, a download announced at 1,000 bytes reached 64 MiB before its size was checked
// at the end); a body of exactly the size installs.
TEST_F(DownloadTest, ADownloadWritesNoMoreThanItAnnounced) {
    const std::string served = std::string(10u << 20, 'x');
    const std::string digest(32, 'd');
    const struct {
        const char* name;
        std::string body;
        size_t leftover;
        const char* line; // the refusal's, naming what the file held
    } cases[] = {
        {"ten megabytes for a thousand bytes", served, 0, "(0 in the file, a block of "},
        {"one byte more", std::string(1001, 'x'), 0, "(0 in the file, a block of 1001)"},
        {"ten megabytes from the offset of a 500-byte leftover", served, 500,
         "(500 in the file, a block of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen = Seen();
        gSeen.freeSpace = int64_t(1) << 40;
        content::resetDownloads();
        if (c.leftover) root.write("storage/pack_" + digest, std::string(c.leftover, 'l'));
        files().setFile("pack.bin", c.body);
        ASSERT_TRUE(content::addDownload(content::findOrAdd("pack"), files().url("/files/pack.bin").c_str(),
                                         1000, false, digest.c_str()));
        EXPECT_EQ(content::getDownloads()[0].downloaded, int(c.leftover));
        test::LogCapture log;
        content::startDownload();
        ASSERT_TRUE(pumpBatch()) << log.text();
        EXPECT_EQ(gSeen.completions, std::vector<int>{0});
        EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
        EXPECT_EQ(log.countOf("Downloading content 'pack' sends more than its 1000 bytes"), 1u) << log.text();
        EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
        EXPECT_FALSE(storedExists("pack_" + digest));
    }
}

// A download whose writes the disk's ledger refuses says the refusal and the download's failure,
// once each, and nothing about removing the file it never wrote.
TEST_F(DownloadTest, ARefusedDownloadSaysItsRefusalAndItsFailureOnly) {
    const std::string digest(32, 'e');
    gSeen.freeSpace = int64_t(1) << 40;
    disk::_setShare(disk::Kind::packs, 100, 0);
    ASSERT_TRUE(queue("pack", std::string(1000, 'x'), digest, false));
    test::LogCapture log;
    content::startDownload();
    ASSERT_TRUE(pumpBatch()) << log.text();
    disk::_setShare(disk::Kind::packs, 0, 0);
    EXPECT_EQ(gSeen.completions, std::vector<int>{0});
    EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
    EXPECT_EQ(log.countOf("Disk: refused"), 1u) << log.text();
    EXPECT_EQ(log.countOf("Downloading content 'pack' from url"), 1u) << log.text();
    EXPECT_EQ(log.countOf("while removing file"), 0u) << log.text();
    EXPECT_FALSE(storedExists("pack_" + digest));
}

TEST_F(DownloadTest, LeftoverFilesResumeOnlyWhenShorter) {
    const std::string digest(32, 'c');
    const struct {
        size_t leftover;
        int downloaded;
        bool kept;
    } cases[] = {{0, 0, true}, {99, 99, true}, {100, 0, false}, {150, 0, false}};
    for (const auto& c : cases) {
        root.write("storage/pack_" + digest, std::string(c.leftover, 'l'));
        content::resetDownloads();
        ASSERT_TRUE(content::addDownload(content::findOrAdd("pack"), "https://127.0.0.1/files/p", 100, false,
                                         digest.c_str()));
        EXPECT_EQ(content::getDownloads()[0].downloaded, c.downloaded) << c.leftover;
        EXPECT_EQ(storedExists("pack_" + digest), c.kept) << c.leftover;
    }
}

TEST_F(DownloadTest, TooLittleFreeSpaceShowsTheMessageAndItsCloseRetries) {
    const std::string archive = zip({{"a.txt", "one"}});
    ASSERT_TRUE(queue("pack", archive, digestOf(archive), false));
    // The batch leaves the reserve free beside what it writes.
    gSeen.freeSpace = int64_t(archive.size() + disk::kReserve);
    content::startDownload();
    EXPECT_EQ(gSeen.messageBoxes, 1);
    EXPECT_EQ(gSeen.boxTitle, "Storage space is not enough");
    EXPECT_EQ(gSeen.boxText,
              "Storage space is not enough for download, need 512.00 MB, while only 512.00 MB is available!");
    EXPECT_FALSE(content::isDownloading());
    EXPECT_EQ(files().fileRequests("pack.bin"), 0);

    // Closed without making room: the check runs again on the next frame and shows the message again.
    ASSERT_NE(gSeen.boxClose, nullptr);
    gSeen.boxClose();
    EXPECT_EQ(gSeen.messageBoxes, 1);
    vary::update(0.016f);
    EXPECT_EQ(gSeen.messageBoxes, 2);
    EXPECT_FALSE(content::isDownloading());

    // The player made room; closing the message checks again on the next frame.
    gSeen.freeSpace = int64_t(archive.size() + disk::kReserve) + 1;
    gSeen.boxClose();
    EXPECT_FALSE(content::isDownloading());
    vary::update(0.016f);
    EXPECT_TRUE(content::isDownloading());
    EXPECT_EQ(content::getBatchSize(), int(archive.size()));
    ASSERT_TRUE(pumpBatch());
    EXPECT_EQ(gSeen.completions, std::vector<int>{1});
    EXPECT_EQ(gSeen.messageBoxes, 2);
    EXPECT_TRUE(storedExists("downloadable_content/pack.zip"));
}

// The storage message as the fallback text shows it.
std::string storageMessage(uint64_t need, int64_t free) {
    char text[256];
    std::snprintf(text, sizeof(text),
                  "Storage space is not enough for download, need %.2f MB, while only %.2f MB is available!",
                  double(need) / 1024 / 1024, double(free) / 1024 / 1024);
    return text;
}

// A free space the platform cannot tell (0 or less) leaves no room known for the reserve: a batch
// that writes something waits behind the message as with too little room, and starts once the
// space is known; a batch that writes nothing completes all the same.
TEST_F(DownloadTest, AnUnknownFreeSpaceStartsOnlyABatchThatWritesNothing) {
    const std::string archive = zip({{"a.txt", "one"}});
    for (const int64_t unknown : {int64_t(0), int64_t(-1)}) {
        SCOPED_TRACE(unknown);
        gSeen = Seen();
        gSeen.freeSpace = unknown;
        content::resetDownloads();
        content::startDownload();
        EXPECT_EQ(gSeen.messageBoxes, 0);
        EXPECT_EQ(gSeen.completions, std::vector<int>{1}) << "an empty batch completes";

        gSeen = Seen();
        gSeen.freeSpace = unknown;
        std::filesystem::remove(root.file("storage/downloadable_content/pack.zip"));
        ASSERT_TRUE(queue("pack", archive, digestOf(archive), false));
        const int requests = files().fileRequests("pack.bin");
        content::startDownload();
        EXPECT_EQ(gSeen.messageBoxes, 1);
        EXPECT_EQ(gSeen.boxText, storageMessage(archive.size() + disk::kReserve, 0));
        EXPECT_FALSE(content::isDownloading());
        vary::update(0.016f);
        EXPECT_EQ(files().fileRequests("pack.bin"), requests);
        EXPECT_TRUE(gSeen.completions.empty());

        gSeen.freeSpace = int64_t(1) << 40;
        ASSERT_NE(gSeen.boxClose, nullptr);
        gSeen.boxClose();
        vary::update(0.016f);
        EXPECT_TRUE(content::isDownloading());
        ASSERT_TRUE(pumpBatch());
        EXPECT_EQ(gSeen.completions, std::vector<int>{1});
        EXPECT_TRUE(storedExists("downloadable_content/pack.zip"));
    }
}

// A batch writes its download files, and each patch a copy of its pack and the patched copy (at
// most the pack and the patch): the free space must pass the download files and the largest
// patch's copies, since patches apply one at a time.
TEST_F(DownloadTest, TheFreeSpaceCountsThePatchesCopiesOfTheirPacks) {
    std::mt19937 rng(7);
    const std::string big = test::randomBytes(rng, 2 << 20);
    const std::string small = test::randomBytes(rng, 512 << 10);
    const Entries extraEntries = {{"e.bin", test::randomBytes(rng, 64 << 10)}};
    const std::string extra = zip(extraEntries);
    const std::string bigPatch = zip({{"a.txt", "ONE"}});
    const std::string smallPatch = zip({{"b.txt", "TWO"}});
    const std::string bigDigest = digestOf(zip({{"a.txt", "ONE"}, {"big.bin", big}}));
    const std::string smallDigest = digestOf(zip({{"b.txt", "TWO"}, {"small.bin", small}}));
    const uint64_t bigPack = install("big.zip", {{"a.txt", "one"}, {"big.bin", big}}).size();
    const uint64_t smallPack = install("small.zip", {{"b.txt", "two"}, {"small.bin", small}}).size();
    ASSERT_TRUE(queue("big", bigPatch, bigDigest, true));
    ASSERT_TRUE(queue("small", smallPatch, smallDigest, true));
    ASSERT_TRUE(queue("extra", extra, digestOf(extra), false));
    const uint64_t downloads = bigPatch.size() + smallPatch.size() + extra.size();
    const uint64_t bigCopies = 2 * bigPack + bigPatch.size();
    const uint64_t smallCopies = 2 * smallPack + smallPatch.size();
    const uint64_t writes = downloads + bigCopies;
    const int64_t reserve = int64_t(disk::kReserve);
    // The batch that starts has less room than every patch's copies together.
    ASSERT_LT(writes + 1, downloads + bigCopies + smallCopies);
    struct Case {
        const char* name;
        int64_t freeSpace;
        bool starts;
    };
    const Case cases[] = {
        {"the downloads fit, the largest patch's copies do not", int64_t(downloads) + reserve + 1, false},
        {"the free space is what the batch writes and the reserve", int64_t(writes) + reserve, false},
        {"the batch's writes fit, the reserve does not", int64_t(writes) + reserve / 2, false},
        {"a byte more than the batch writes and the reserve", int64_t(writes) + reserve + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen.freeSpace = c.freeSpace;
        gSeen.messageBoxes = 0;
        content::startDownload();
        EXPECT_EQ(content::isDownloading(), c.starts);
        if (!c.starts) {
            EXPECT_EQ(gSeen.messageBoxes, 1);
            EXPECT_EQ(gSeen.boxText, storageMessage(writes + disk::kReserve, c.freeSpace));
            for (const char* name : {"big.bin", "small.bin", "extra.bin"})
                EXPECT_EQ(files().fileRequests(name), 0) << name;
            continue;
        }
        EXPECT_EQ(gSeen.messageBoxes, 0);
        // The batch's size and its progress stay the downloads' bytes.
        EXPECT_EQ(uint64_t(content::getBatchSize()), downloads);
        EXPECT_EQ(uint64_t(content::getDownloadSize()), downloads);
        ASSERT_TRUE(pumpBatch());
        EXPECT_EQ(gSeen.completions, std::vector<int>{1});
        EXPECT_TRUE(gSeen.errors.empty());
        EXPECT_EQ(gSeen.progress.back(), 10000);
        EXPECT_EQ(entriesAt(root, "big.zip"), (Entries{{"a.txt", "ONE"}, {"big.bin", big}}));
        EXPECT_EQ(entriesAt(root, "small.zip"), (Entries{{"b.txt", "TWO"}, {"small.bin", small}}));
        EXPECT_EQ(entriesAt(root, "extra.zip"), extraEntries);
    }
}

// A patch of a stored entry whose bytes make deflate slow, served and applied through the download:
// the main thread copies the entry as stored, its method kept, within the patch's stated time for
// what the batch writes (before, 16.8 MB took 49.0 s there, packed again).
TEST_F(DownloadTest, AStoredPatchAppliesThroughTheDownloadWithinItsTime) {
    const std::string slow = content_test::deflateSlowBytes(16800000);
    const std::string installed = install("pack.zip", {{"a.txt", "one"}, {"slow.bin", "old"}});
    const std::string packPath = root.file("storage/downloadable_content/pack.zip");
    std::vector<std::pair<std::string, int>> methods = content_test::methodsOf(packPath);
    ASSERT_EQ(methods.size(), 2u);
    for (auto& [name, method] : methods)
        if (name == "slow.bin") method = ZIP_CM_STORE;
    const Entries after = {{"a.txt", "one"}, {"slow.bin", slow}};
    const std::string digest = digestOf(content_test::makeStoredZip(scratch, after));
    const std::string patch = content_test::makeStoredZip(scratch, {{"slow.bin", slow}});
    ASSERT_TRUE(queue("pack", patch, digest, true));
    const double start = test::threadSeconds();
    content::startDownload();
    ASSERT_TRUE(pumpBatch(120));
    const double seconds = test::threadSeconds() - start;
    EXPECT_EQ(gSeen.completions, std::vector<int>{1});
    EXPECT_TRUE(gSeen.errors.empty());
    // The download, the pack's copy and the patched copy.
    const uint64_t written = patch.size() + installed.size() + std::filesystem::file_size(packPath);
    const double bound = file::kPatchSeconds + file::kPatchSecondsPerGiB * double(written) / double(1u << 30);
    EXPECT_LT(seconds, bound);
    EXPECT_EQ(content_test::methodsOf(packPath), methods);
    EXPECT_TRUE(entriesAt(root, "pack.zip") == after);
    RecordProperty("main thread", "wrote " + std::to_string(written) + " bytes, the main thread took " +
                                      std::to_string(seconds) + " s, bound " + std::to_string(bound));
}

// An installed pack past what a pack holds is neither copied nor counted: the patch is refused
// before its copy, with one line naming the pack.
TEST_F(DownloadTest, APatchOntoAPackPastWhatAPackHoldsCopiesNothing) {
    std::filesystem::create_directories(root.file("storage/downloadable_content"));
    const std::string packPath = root.file("storage/downloadable_content/pack.zip");
    const uint64_t packBytes = uint64_t(file::capOf(file::Reader::Pack)) + 1;
    { std::ofstream(packPath, std::ios::binary); }
    std::filesystem::resize_file(packPath, packBytes); // sparse: no byte of it is written
    const std::string patch = zip({{"a.txt", "ONE"}});
    const std::string digest = digestOf(zip({{"a.txt", "ONE"}}));
    ASSERT_TRUE(queue("pack", patch, digest, true));
    gSeen.freeSpace = int64_t(patch.size() + disk::kReserve) + 1;
    test::LogCapture log;
    content::startDownload();
    EXPECT_EQ(gSeen.messageBoxes, 0);
    ASSERT_TRUE(pumpBatch());
    EXPECT_EQ(gSeen.errors, std::vector<std::string>{"pack"});
    EXPECT_EQ(log.countOf("Couldn't patch target archive ('pack'): its file is past what a pack holds!"), 1u)
        << log.text();
    EXPECT_FALSE(log.contains("copy: ")) << log.text();
    EXPECT_FALSE(storedExists("pack_" + digest + ".new"));
    EXPECT_EQ(std::filesystem::file_size(packPath), packBytes);
}

// What a child process saw of a download's completion.
struct CompletionSeen {
    bool reported = false;
    int errors = 0;      // EVENT_CONTENT_DOWNLOADING_ERROR for the pack
    int completion = -1; // the data of EVENT_CONTENT_DOWNLOADING_COMPLETE
    size_t lines = 0;    // the case's line
    char digest[33] = {};
};

// A patch whose write fails, in a child held to a file size (SIGXFSZ ignored, so the write fails
// instead of ending it): the installed pack and its recorded digest stay as they were, with one line
// naming the pack, and no copy is left behind.
TEST_F(DownloadTest, APatchWhoseWriteFailsLeavesThePackAndItsDigest) {
    std::mt19937 rng(11);
    const Entries before = {{"a.txt", "one"}, {"pack.bin", test::randomBytes(rng, 64 << 10)}};
    const std::string installed = install("pack.zip", before);
    Entries after = before;
    after["a.txt"] = "ONE";
    after["added.bin"] = test::randomBytes(rng, 256 << 10);
    const std::string patch = zip({{"a.txt", "ONE"}, {"added.bin", after["added.bin"]}});
    const std::string digest = digestOf(zip(after));
    const std::string digestBefore = digestOf(installed);
    const std::string downloaded = "pack_" + digest;
    struct Case {
        const char* name;
        uint64_t fileLimit;
        const char* line;
        bool applies;
        bool keepsDownload; // a patch that did not open stays until its next download
    };
    const Case cases[] = {
        {"the pack's copy", installed.size() / 2,
         "Downaloding complete, but couldn't open target archive ('pack') for patch!", false, true},
        {"the patched copy", installed.size() + 4096,
         "Downloading complete, but couldn't write the patched archive ('pack')!", false, false},
        {"nothing past the limit", 4 * (installed.size() + patch.size()), "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.write("storage/downloadable_content/pack.zip", installed);
        content::updateMD5(content::findOrAdd("pack"));
        ASSERT_EQ(std::string(content::find("pack")->md5Value.c_str()), digestBefore);
        content::resetDownloads();
        ASSERT_TRUE(queue("pack", patch, digest, true));
        root.write("storage/" + downloaded, patch); // what the transfer wrote
        const std::string url = files().url("/files/pack.bin");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            gSeen = Seen();
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(c.fileLimit), rlim_t(c.fileLimit)};
            CompletionSeen seen;
            if (setrlimit(RLIMIT_FSIZE, &limit) == 0) {
                test::LogCapture log;
                // The stream's end of the transfer, as its per-frame update calls it.
                content::onDownloadingComplete(url.c_str(), int(patch.size()), true);
                seen.reported = true;
                seen.errors = int(std::count(gSeen.errors.begin(), gSeen.errors.end(), "pack"));
                seen.completion = gSeen.completions.size() == 1 ? gSeen.completions[0] : -1;
                seen.lines = *c.line ? log.countOf(c.line) : 0;
                std::snprintf(seen.digest, sizeof(seen.digest), "%s",
                              content::find("pack")->md5Value.c_str());
            }
            const bool written = write(ends[1], &seen, sizeof(seen)) == ssize_t(sizeof(seen));
            _exit(written ? 0 : 1);
        }
        close(ends[1]);
        CompletionSeen seen;
        const bool read = ::read(ends[0], &seen, sizeof(seen)) == ssize_t(sizeof(seen));
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(seen.reported) << "no file-size limit";
        EXPECT_EQ(seen.errors, c.applies ? 0 : 1);
        EXPECT_EQ(seen.completion, c.applies ? 1 : 0);
        EXPECT_EQ(std::string(seen.digest), c.applies ? digest : digestBefore);
        if (*c.line) {
            EXPECT_EQ(seen.lines, 1u);
        }
        EXPECT_EQ(entriesAt(root, "pack.zip"), c.applies ? after : before);
        if (!c.applies) {
            EXPECT_EQ(stored("downloadable_content/pack.zip"), installed);
        }
        // No copy is left: nothing but the pack, and the download a patch that did not open keeps.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.file("storage")))
            if (!entry.is_directory()) left.push_back(entry.path().lexically_relative(storage).string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"downloadable_content/pack.zip"};
        if (c.keepsDownload) expected.push_back(downloaded);
        EXPECT_EQ(left, expected);
        std::filesystem::remove(root.file("storage/" + downloaded));
    }
}

// A kill at each rename of a temporary file the program writes: a replacement's (a script's save),
// and through a patch's download the copy's, libzip's at the patched copy's close and the patched
// copy's onto the pack. The next start's walk removes what the kill left, the ledger is what the
// folders hold, and a script's save is taken; the pack is the one installed before.
TEST_F(DownloadTest, AKillAtEachTemporarysRenameLeavesWhatTheNextStartRemoves) {
    std::mt19937 rng(17);
    const Entries before = {{"a.txt", "one"}, {"pack.bin", test::randomBytes(rng, 32 << 10)}};
    Entries after = before;
    after["a.txt"] = "ONE";
    const std::string patch = zip({{"a.txt", "ONE"}});
    const std::string digest = digestOf(zip(after));
    const std::string downloaded = "pack_" + digest;
    struct Case {
        const char* name;
        test::RenameMatch match;
        bool download;                 // through the patch's download, else a script's save
        std::vector<std::string> left; // what the kill leaves beside the pack and the download
    };
    const auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    const Case cases[] = {
        {"a replacement's",
         [](const char* from, const char*) { return std::strstr(from, ".plist.tmp") != nullptr; },
         false,
         {"documents/slot.plist.tmp"}},
        {"the pack's copy",
         [](const char* from, const char*) { return std::strstr(from, ".new.tmp") != nullptr; },
         true,
         {"storage/" + downloaded + ".new.tmp"}},
        {"libzip's at the copy's close",
         [](const char* from, const char*) {
             const char* tail = std::strstr(from, ".new.");
             return tail && std::strlen(tail) == 11 && std::strncmp(tail, ".new.tmp", 8) != 0;
         },
         true,
         {"storage/" + downloaded + ".new", "storage/" + downloaded + ".new."}},
        {"the copy onto the pack",
         [](const char* from, const char* to) {
             const size_t n = std::strlen(from), m = std::strlen(to);
             return n > 4 && m > 4 && std::strcmp(from + n - 4, ".new") == 0 &&
                    std::strcmp(to + m - 4, ".zip") == 0;
         },
         true,
         {"storage/" + downloaded + ".new"}},
    };
    // Every file below the folders, as "documents/..." or "storage/...".
    const auto onDisk = [this] {
        std::vector<std::string> out;
        for (const char* folder : {"documents", "storage"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root.file(folder)))
                if (entry.is_regular_file())
                    out.push_back(entry.path().lexically_relative(root.path()).string());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string installed = install("pack.zip", before);
        content::updateMD5(content::findOrAdd("pack"));
        content::resetDownloads();
        ASSERT_TRUE(queue("pack", patch, digest, true));
        root.write("storage/" + downloaded, patch); // what the transfer wrote
        const std::string url = files().url("/files/pack.bin");
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            test::killAtRename(c.match);
            if (c.download) {
                content::onDownloadingComplete(url.c_str(), int(patch.size()), true);
            } else {
                plist::Element* saved = plist::Element::create(plist::tDict, nullptr, nullptr);
                plist::Elem(saved).addInt("runs", 2);
                tools::savePlistToFile("slot.plist", file::stDocuments, saved, true, plist::Kept::scripts);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "no kill at the rename";
        // What the kill left: each temporary the case names, by the start of its name.
        const std::vector<std::string> leftBefore = onDisk();
        for (const std::string& left : c.left)
            EXPECT_EQ(std::count_if(leftBefore.begin(), leftBefore.end(),
                                    [&](const std::string& f) {
                                        return f.rfind(left, 0) == 0 &&
                                               (endsWith(left, ".new") ? f == left : true);
                                    }),
                      1)
                << left;
        test::LogCapture log;
        disk::walkAtStart();
        EXPECT_EQ(log.countOf("Disk: removed the leftover"), c.left.size()) << log.text();
        EXPECT_EQ(onDisk(), (std::vector<std::string>{"storage/downloadable_content/pack.zip",
                                                      "storage/" + downloaded}));
        EXPECT_EQ(stored("downloadable_content/pack.zip"), installed);
        test::expectLedgerIsTheWalk();
        plist::Element* saved = plist::Element::create(plist::tDict, nullptr, nullptr);
        EXPECT_TRUE(
            tools::savePlistToFile("slot.plist", file::stDocuments, saved, true, plist::Kept::scripts));
        plist::Element::release(saved);
        std::filesystem::remove(root.file("documents/slot.plist"));
        std::filesystem::remove(root.file("storage/" + downloaded));
    }
}

TEST_F(DownloadTest, UpdatingLastsFromTheCheckToTheEndOfTheBatch) {
    EXPECT_FALSE(content::isUpdating());
    ASSERT_NE(content::findOrAdd("pack"), nullptr);
    content::requestName("pack");
    EXPECT_TRUE(content::isCheckingForUpdates());
    EXPECT_TRUE(content::isUpdating()); // a check in flight
    EXPECT_FALSE(content::isDownloading());
    content::cancelCheck();
    EXPECT_FALSE(content::isUpdating());

    const std::string archive = zip({{"a.txt", "one"}});
    ASSERT_TRUE(queue("pack", archive, digestOf(archive), false));
    EXPECT_TRUE(content::isUpdating()); // queued, not yet running
    EXPECT_FALSE(content::isDownloading());
    content::startDownload();
    EXPECT_TRUE(content::isDownloading());
    EXPECT_TRUE(content::isUpdating());
    ASSERT_TRUE(pumpBatch());
    EXPECT_FALSE(content::isDownloading());
    EXPECT_FALSE(content::isUpdating());
}

// Without a display the message closes inside its show call: the download is refused with a log
// line, once, instead of checking and showing again and again. What the batch writes is counted in
// 64 bits: past 4 GiB it is refused with its whole figure, never the 32-bit download size's.
TEST_F(DownloadTest, TooLittleFreeSpaceWithoutADisplayIsRefusedOnce) {
    constexpr uint64_t kPackMost = file::capOf(file::Reader::Pack);
    struct Case {
        const char* name;
        std::vector<int> sizes; // as the server announced them
        int64_t freeSpace;
        bool update = false;    // the first record patches an installed pack
        uint64_t packBytes = 0; // of that pack, a sparse file
        uint64_t writes = 0;    // what the batch writes, the message's figure
    };
    const Case cases[] = {
        {"one pack larger than the disk", {0x7FFFFFFF}, 1024 * 1024, false, 0, 0x7FFFFFFF},
        {"packs together beyond 32 bits",
         {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
         int64_t(3) << 30,
         false,
         0,
         uint64_t(3) * 0x7FFFFFFF},
        {"pack exactly the free space", {4096}, 4096, false, 0, 4096},
        {"packs past 4 GiB with more room than 32 bits say",
         {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
         int64_t(5) << 30,
         false,
         0,
         uint64_t(3) * 0x7FFFFFFF},
        {"a patch whose copies pass 4 GiB",
         {0x7FFFFFFF},
         int64_t(5) << 30,
         true,
         kPackMost,
         2 * uint64_t(0x7FFFFFFF) + 2 * kPackMost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen = Seen();
        gSeen.closeAtOnce = true;
        gSeen.freeSpace = c.freeSpace;
        content::resetDownloads();
        const std::string packPath = root.file("storage/downloadable_content/huge0.zip");
        std::filesystem::remove(packPath);
        if (c.packBytes > 0) {
            std::filesystem::create_directories(root.file("storage/downloadable_content"));
            { std::ofstream(packPath, std::ios::binary); }
            std::filesystem::resize_file(packPath, c.packBytes);
        }
        Doc answer;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            plist::Elem record = answer.elem().addDict(std::to_string(i).c_str());
            record.addString("name", ("huge" + std::to_string(i)).c_str());
            record.addString("type", i == 0 && c.update ? "update" : "full");
            record.addString("url", files().url("/files/huge.bin").c_str());
            record.addInt("size", c.sizes[i]);
            record.addString("state", std::string(32, 'f').c_str());
        }
        content::applyUpdateResponseInfo(answer.root);
        ASSERT_EQ(content::getDownloads().size(), c.sizes.size());
        test::LogCapture log;
        content::startDownload();
        EXPECT_EQ(gSeen.messageBoxes, 1);
        EXPECT_EQ(gSeen.boxText, storageMessage(c.writes + disk::kReserve, c.freeSpace));
        EXPECT_EQ(log.countOf("Content download refused, no one could be asked to make room"), 1u);
        for (int i = 0; i < 10; ++i)
            vary::update(0.016f);
        EXPECT_EQ(gSeen.messageBoxes, 1);
        EXPECT_FALSE(content::isDownloading());
        EXPECT_TRUE(gSeen.completions.empty());
        EXPECT_EQ(files().fileRequests("huge.bin"), 0);
    }
}

TEST_F(DownloadTest, LocalizedStorageMessageIsUsedOnlyWithTwoNumbers) {
    localization::init();
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Need %.1f MB, have %.1f MB", "Need 514.0 MB, have 1.0 MB"},
        {"Need %s MB",
         "Storage space is not enough for download, need 514.00 MB, while only 1.00 MB is available!"},
        {"Need %.1f MB",
         "Storage space is not enough for download, need 514.00 MB, while only 1.00 MB is available!"},
    };
    const std::string digest(32, 'd');
    ASSERT_TRUE(content::addDownload(content::findOrAdd("big"), "https://127.0.0.1/files/b", 2 * 1024 * 1024,
                                     false, digest.c_str()));
    gSeen.freeSpace = 1024 * 1024;
    for (const auto& c : cases) {
        const std::string table =
            "IDS_NO_STORAGE_SPACE_TEXT;" + c.text + "\nIDS_NO_STORAGE_SPACE_TITLE;Full\n";
        const std::string_view tables[localization::kNumStringsFiles] = {table, "", "", ""};
        localization::buildTable(tables);
        content::startDownload();
        EXPECT_EQ(gSeen.boxText, c.shown) << c.text;
        EXPECT_EQ(gSeen.boxTitle, "Full");
    }
    localization::shutdown();
}

TEST_F(DownloadTest, FailedTransferReportsAndARetryDuringTheErrorRunsBeforeTheRest) {
    std::string archives[3];
    const char* const names[3] = {"p1", "p2", "p3"};
    for (int i = 0; i < 3; ++i) {
        archives[i] = zip({{"f.txt", names[i]}});
        ASSERT_TRUE(queue(names[i], archives[i], digestOf(archives[i]), false));
    }
    files().setFile("p2.bin", "short"); // the server sends a wrong file first
    gSeen.onError = [&](const std::string& name) {
        files().setFile("p2.bin", archives[1]);
        EXPECT_FALSE(storedExists("p2_" + std::string(content::getDownloads()[1].digest.c_str())));
        EXPECT_TRUE(content::retryDownload(name.c_str()));
        EXPECT_EQ(content::getDownloads()[1].downloaded, 0);
        EXPECT_EQ(content::getDownloads()[1].state, content::dsDownloading);
        EXPECT_EQ(content::getDownloads()[2].state, content::dsWaiting);
    };
    content::startDownload();
    ASSERT_TRUE(pumpBatch());
    EXPECT_EQ(gSeen.errors, std::vector<std::string>{"p2"});
    EXPECT_EQ(gSeen.completions, std::vector<int>{1});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(entriesAt(root, std::string(names[i]) + ".zip"), (Entries{{"f.txt", names[i]}}));

    test::LogCapture log;
    EXPECT_FALSE(content::retryDownload("p2"));
    EXPECT_TRUE(log.contains("Couldn't retry download with name 'p2', it's not found!"));
}

TEST_F(DownloadTest, QueueOfThreeWithAFailureInTheMiddleRunsToTheEnd) {
    const char* const names[3] = {"q1", "q2", "q3"};
    for (const char* name : names) {
        const std::string archive = zip({{"f.txt", name}});
        ASSERT_TRUE(queue(name, archive, digestOf(archive), false));
    }
    files().setFile("q2.bin", std::string(10, 'x'));
    content::startDownload();
    ASSERT_TRUE(pumpBatch());
    EXPECT_EQ(gSeen.errors, std::vector<std::string>{"q2"});
    EXPECT_EQ(gSeen.completions, std::vector<int>{0});
    EXPECT_TRUE(storedExists("downloadable_content/q1.zip"));
    EXPECT_FALSE(storedExists("downloadable_content/q2.zip"));
    EXPECT_TRUE(storedExists("downloadable_content/q3.zip"));
    EXPECT_EQ(gSeen.progress.back(), 10000); // the failed record counts at its full size
}

TEST_F(DownloadTest, ProgressOfPacksBeyondTwentyOneMegabytesStaysInRange) {
    std::mt19937 rng(5);
    const std::string archive = zip({{"big.bin", test::randomBytes(rng, 24 * 1024 * 1024)}});
    ASSERT_GT(archive.size(), 24u * 1024 * 1024);
    ASSERT_TRUE(queue("big", archive, digestOf(archive), false));
    content::startDownload();
    ASSERT_TRUE(pumpBatch(60));
    EXPECT_EQ(gSeen.completions, std::vector<int>{1});
    ASSERT_GT(gSeen.progress.size(), 1u);
    for (size_t i = 0; i < gSeen.progress.size(); ++i) {
        EXPECT_GE(gSeen.progress[i], 0);
        EXPECT_LE(gSeen.progress[i], 10000);
        if (i > 0) {
            EXPECT_GE(gSeen.progress[i], gSeen.progress[i - 1]);
        }
    }
    EXPECT_EQ(gSeen.progress.back(), 10000);
}

TEST_F(DownloadTest, OpenPackIsNotReplaced) {
    const std::string installed = install("held.zip", {{"a.txt", "one"}});
    ASSERT_TRUE(content::open("held"));
    const std::string archive = zip({{"a.txt", "two"}});
    ASSERT_TRUE(queue("held", archive, digestOf(archive), false));
    test::LogCapture log;
    content::startDownload();
    ASSERT_TRUE(pumpBatch());
    EXPECT_EQ(gSeen.errors, std::vector<std::string>{"held"});
    EXPECT_TRUE(log.contains("Couldn't patch target archive ('held'), because it's open!"));
    content::close("held");
    EXPECT_EQ(stored("downloadable_content/held.zip"), installed);
}

TEST_F(DownloadTest, ContentConfigRegistersThePacksAndARefusedCheckReportsItsCode) {
    Doc contentConfig;
    contentConfig.elem().addDict("content").addDict("from_config").addBool("require", true);
    root.write("data/configs/content.plist", contentConfig.bytes(false));
    config::init();
    ASSERT_NE(content::find("from_config"), nullptr);
    EXPECT_TRUE(content::find("from_config")->require);

    game().setHandler("/proto_gs_api/static_content/check_updates", [](const test::GameRequest&) {
        return test::GameAnswer::refused(55, "NO_CONTENT", "try later");
    });
    test::LogCapture log;
    content::checkForUpdates(nullptr);
    ASSERT_TRUE(pumpUntil([] { return !gSeen.checkResults.empty(); }));
    EXPECT_EQ(gSeen.checkResults, std::vector<int>{55});
    EXPECT_EQ(game().lastRequest().param("from_config"), "0");
    EXPECT_TRUE(log.contains("Content update request was failed with error code '55'"));
    EXPECT_FALSE(content::isCheckingForUpdates());
    EXPECT_TRUE(content::getDownloads().empty());
    config::shutdown();
}

TEST_F(DownloadTest, CheckCancelledByTheClientReportsCancellation) {
    content::addAlwaysRequiredZip("waiting");
    game().setHandler("/proto_gs_api/static_content/check_updates",
                      [](const test::GameRequest&) { return test::GameAnswer::served().after(2000); });
    content::checkForUpdates(nullptr);
    ASSERT_TRUE(content::isCheckingForUpdates());
    ASSERT_TRUE(GSProtocol::cancelAllQueues());
    ASSERT_TRUE(pumpUntil([] { return !gSeen.checkResults.empty(); }));
    EXPECT_EQ(gSeen.checkResults, std::vector<int>{content::kResultCancelled});
    EXPECT_FALSE(content::isCheckingForUpdates());

    // Cancelled by the module itself: the handle is forgotten at once and nothing is reported.
    gSeen.checkResults.clear();
    content::checkForUpdates(nullptr);
    ASSERT_TRUE(content::cancelCheck());
    EXPECT_FALSE(content::cancelCheck());
    for (int i = 0; i < 20; ++i)
        vary::update(0.016f);
    EXPECT_TRUE(gSeen.checkResults.empty());
}

TEST_F(DownloadTest, ConfigCheckThroughTheGameServerAppliesWithEvent31) {
    Doc local;
    local.elem().addString("id", "local");
    root.write("data/configs/config.plist", local.bytes(false));
    config::init();
    ASSERT_EQ(gSeen.configMask.size(), 1u);
    const std::string localDigest = config::getMD5(0);

    Doc fresh;
    fresh.elem().addString("id", "fresh");
    const std::string freshBytes = fresh.bytes(false);
    Doc answer;
    answer.elem().addData("config", freshBytes.data(), uint32_t(freshBytes.size()));
    const std::string answerBytes = answer.bytes();
    game().setHandler("/proto_gs_api/configs/check_updates", [answerBytes](const test::GameRequest&) {
        return test::GameAnswer::served(answerBytes);
    });
    config::checkForUpdates(config::kAllConfigs, nullptr);
    test::LogCapture log;
    config::checkForUpdates(config::kAllConfigs, nullptr);
    EXPECT_TRUE(log.contains("Fail to start update request, because it's already started!"));
    ASSERT_TRUE(pumpUntil([] { return !gSeen.configResults.empty(); }));
    EXPECT_EQ(gSeen.configResults, std::vector<int>{0});
    EXPECT_EQ(game().requestCount(), 1u);
    const test::GameRequest request = game().lastRequest();
    EXPECT_EQ(request.params.size(), 4u);
    EXPECT_EQ(request.param("config"), localDigest);
    EXPECT_EQ(request.param("sounds"), "");

    EXPECT_EQ(config::get(0).getElement("id").getString(""), std::string("local"));
    config::processDownloaded(config::kAllConfigs);
    EXPECT_EQ(gSeen.configMask.back(), uint64_t(1));
    EXPECT_EQ(config::get(0).getElement("id").getString(""), std::string("fresh"));

    // A refused check reports the server's code and changes nothing.
    game().setHandler("/proto_gs_api/configs/check_updates", [](const test::GameRequest&) {
        return test::GameAnswer::refused(77, "NOPE", "not today");
    });
    config::checkForUpdates(config::kAllConfigs, nullptr);
    ASSERT_TRUE(pumpUntil([] { return gSeen.configResults.size() == 2; }));
    EXPECT_EQ(gSeen.configResults.back(), 77);
    config::shutdown();
}

} // namespace

} // namespace content_download_test
