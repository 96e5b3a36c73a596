/*
 * Exercises the content states of perf_manager at three depths: a table feeds events straight into
 * its handler, whole queries and downloads run against two local servers, and plain calls check
 * level names, zip lists and the script functions. The fixture brings up the platform, network and
 * content modules, and then the manager. The global callback record() turns announcements into
 * short strings in gSent, which the tests compare with the expected list. Network work moves
 * forward while pumpUntil() calls vary::update(), so a test starts an action, pumps until a string
 * or state appears, and then checks. Tests clear gSent between steps so that a comparison sees
 * just the latest announcements.
 */
#include "sources/root/perf_manager.h"
#include "native/common/config.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/platform.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "tests/native/common/content_harness.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace perf_manager_test {
namespace {

using content_test::Doc;

// Created on the first call and shared by the tests of the process, so files set by one test stay
// until SetUp clears them.
test::HttpsServer& files() {
    static test::HttpsServer instance;
    return instance;
}
// Also one shared instance; reset() in SetUp drops the handlers that serve() installed for an
// earlier test.
test::GameServer& game() {
    static test::GameServer instance;
    return instance;
}

// The text depends on the id alone, for example id 7 gives "param7", and snprintf cuts it to the
// given size with its terminator.
bool fakeParam(int id, char* buffer, int size) {
    std::snprintf(buffer, size_t(size), "param%d", id);
    return true;
}
const char* accountId() {
    return "account-p";
}

// The manager's announcements: "139", "140:starter", "140:plain", "140:failed", "141", "143:<size>".
std::vector<std::string> gSent;
// Read through networkType() at the time of the call, so a test can change the network after init.
// The table sets it to 0 for the row without network; SetUp puts it back to 1.
int gNetworkType = 1;
std::vector<std::string> gFunnel;

// The payload type depends on the event. For the download event a null pointer and a false flag
// are different outcomes: null becomes "140:failed", a pointer to false becomes "140:plain". A
// size event without data would show as "143:-1", which cannot be mixed up with a real size of 0.
// Other ids ignore the data; to_string widens the uint8_t, so 139 becomes "139" and not a
// character.
void record(uint8_t id, void* data) {
    switch (id) {
    case perf_manager::EVENT_STATIC_CONTENT_DOWNLOADED:
        gSent.push_back(!data ? "140:failed" : *static_cast<bool*>(data) ? "140:starter" : "140:plain");
        break;
    case perf_manager::EVENT_STATIC_CONTENT_SIZE:
        gSent.push_back("143:" + std::to_string(data ? *static_cast<int*>(data) : -1));
        break;
    default:
        gSent.push_back(std::to_string(id));
        break;
    }
}
// SetUp and TearDown both walk this list, so an id added here is registered and unregistered
// together.
const uint8_t kSentEvents[] = {
    perf_manager::EVENT_STATIC_CONTENT_INFO, perf_manager::EVENT_STATIC_CONTENT_DOWNLOADED,
    perf_manager::EVENT_STATIC_CONTENT_PROGRESS, perf_manager::EVENT_STATIC_CONTENT_SIZE};
// Not reset by SetUp; a test that counts errors zeroes it first.
int gDownloadErrors = 0;
void countError(uint8_t, void*) {
    ++gDownloadErrors;
}
int networkType() {
    return gNetworkType;
}
// Keeps the label alone, in call order, and reports success to the caller.
bool track(const char*, const char*, const char* label, const char*) {
    gFunnel.push_back(label);
    return true;
}

// The manager with the content module against the game-server stand-in (checks) and the HTTPS
// server (archives), both on 127.0.0.1.
class PerfManagerTest : public content_test::StorageFixture {
protected:
    // The order matters: certificates, platform callbacks and protocol sources are in place before
    // the modules that use them start, and the manager comes last, on top of config and content.
    // ASSERT stops the setup at the first step that fails, so later steps do not run on a
    // half-built state.
    void SetUp() override {
        StorageFixture::SetUp();
        ASSERT_TRUE(files().running());
        ASSERT_TRUE(game().running());
        files().clearFiles();
        game().reset();
        // The two servers have their own CA files, while setCaFile takes one path, so both
        // certificates are joined in one PEM file. The newline keeps the end of the first from
        // running into the start of the second.
        scratch.write("ca.pem", readFile(files().caFile()) + "\n" + readFile(game().caFile()));
        kiv_curl::setCaFile(scratch.file("ca.pem").c_str());
        platform::setGetParamCallback(&fakeParam);
        platform::setGetNetworkTypeCallback(&networkType);
        platform::setTrackEventCallback(&track);
        // A large disk: a batch starts only with its writes and the reserve free.
        platform::setGetFreeSpaceCallback([](const char*) -> int64_t { return int64_t(1) << 40; });
        GSProtocol::InfoSources sources;
        sources.accountId = &accountId;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds("device-p", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(game().baseURL().c_str()));
        ASSERT_TRUE(GSProtocol::init());
        event::send(116, nullptr);
        ASSERT_TRUE(network_stream::init());
        config::init();
        content::init();
        // Cleared before record() is registered, so a test starts with an empty list unless
        // perf_manager::init() announces something. SizeQuery compares the whole list without
        // clearing it first and so also checks that init announces nothing.
        gSent.clear();
        gFunnel.clear();
        gNetworkType = 1;
        for (uint8_t id : kSentEvents)
            event::registerCallback(id, &record);
        perf_manager::init();
    }
    // Takes things down from the top: the manager goes before the content, config and network
    // modules it was started on. The CA path is dropped before the storage fixture ends, because
    // the file lies in the scratch storage.
    void TearDown() override {
        perf_manager::shutdown();
        for (uint8_t id : kSentEvents)
            event::unregisterCallback(id, &record);
        content::shutdown();
        config::shutdown();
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
    // Runs at least one update before it looks at the condition, so a result that is delivered
    // during an update can be seen. The limit is real time, while the update gets a fixed step of
    // 0.016 s for roughly each millisecond slept, so timers driven by that step run faster than
    // the clock. On timeout it returns false; callers wrap it in ASSERT_TRUE so that the test ends
    // there.
    static bool pumpUntil(const std::function<bool()>& pred, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            vary::update(0.016f);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The check answers with one full archive per name, served by the HTTPS server.
    void serve(const std::vector<std::pair<std::string, std::string>>& packs) {
        // Builds a dictionary with the keys "0", "1" and so on, one record per pack. The url is
        // built from the pack name plus ".zip", so a test must call setFile() with exactly that
        // name. Size and digest are computed from the bytes passed here; a test that wants a good
        // download gives the same bytes to both servers.
        Doc answer;
        int index = 0;
        for (const auto& [name, bytes] : packs) {
            plist::Elem record = answer.elem().addDict(std::to_string(index++).c_str());
            record.addString("name", name.c_str());
            record.addString("type", "full");
            record.addString("url", files().url("/files/" + name + ".zip").c_str());
            record.addInt("size", int(bytes.size()));
            record.addString("state", content_test::contentDigest(scratch, bytes).c_str());
        }
        // A copy of the bytes, captured by value, because the handler answers requests after this
        // function has returned and the local Doc is gone.
        const std::string answerBytes = answer.bytes();
        game().setHandler(
            "/proto_gs_api/static_content/check_updates",
            [answerBytes](const test::GameRequest&) { return test::GameAnswer::served(answerBytes); });
    }
    // A zip with a single entry whose text is derived from its name, so different entry names give
    // different contents.
    std::string archive(const std::string& entry) {
        return content_test::makeZip(scratch, {{entry, "bytes of " + entry}});
    }
};

// The content event handler, one row per state and event.
TEST_F(PerfManagerTest, ContentEventTable) {
    using namespace perf_manager;
    // Results of a query event, passed by address. The rows copy them into a local int because
    // onEvent takes a pointer to non-const data.
    const int ok = 0, refused = -1, cancelled = content::kResultCancelled;
    // One row is a starting point, an event and the expected end. The mode stands last with a
    // default, so the rows about normal content can leave it out and just the size rows name
    // mdSize.
    const struct Case {
        const char* name;
        int state;
        bool cancel; // cancelDownload before the event
        int network;
        uint8_t event;
        std::function<void()> send;
        int after;
        std::vector<std::string> sent;
        int mode = mdContent; // of the query running when the event comes
    } cases[] = {
        {"query answered",
         stQuerying,
         false,
         1,
         33,
         [&] {
             int r = ok;
             onEvent(33, &r);
         },
         stDownloadNeeded,
         {"139"}},
        {"query refused",
         stQuerying,
         false,
         1,
         33,
         [&] {
             int r = refused;
             onEvent(33, &r);
         },
         stQueryFailed,
         {"139"}},
        {"query cancelled by content",
         stQuerying,
         false,
         1,
         33,
         [&] {
             // Cancelled by the result code alone: cancelDownload is not called in this row.
             int r = cancelled;
             onEvent(33, &r);
         },
         stCancelled,
         {"139"}},
        {"query cancelled here",
         stQuerying,
         true,
         1,
         33,
         [&] {
             // The answer itself is good, yet the earlier cancelDownload wins and the state
             // becomes stCancelled instead of stDownloadNeeded.
             int r = ok;
             onEvent(33, &r);
         },
         stCancelled,
         {"139"}},
        {"query answer while idle",
         stIdle,
         false,
         1,
         33,
         [&] {
             // An answer nobody waits for changes nothing and announces nothing.
             int r = ok;
             onEvent(33, &r);
         },
         stIdle,
         {}},
        {"download done",
         stDownloading,
         false,
         1,
         35,
         [] { onEvent(35, reinterpret_cast<void*>(1)); },
         stDownloaded,
         {"140:plain"}},
        {"download failed",
         stDownloading,
         false,
         1,
         35,
         [] { onEvent(35, nullptr); },
         stDownloadFailed,
         {"140:plain"}},
        {"download cancelled",
         stDownloading,
         true,
         1,
         35,
         [] { onEvent(35, reinterpret_cast<void*>(1)); },
         stCancelled,
         {"140:plain"}},
        {"download answer while querying",
         stQuerying,
         false,
         1,
         35,
         [] { onEvent(35, reinterpret_cast<void*>(1)); },
         stQuerying,
         {}},
        {"download answer while idle",
         stIdle,
         false,
         1,
         35,
         [] { onEvent(35, reinterpret_cast<void*>(1)); },
         stIdle,
         {}},
        {"unknown pack cannot be retried",
         stDownloading,
         false,
         1,
         36,
         [] { onEvent(36, const_cast<char*>("nowhere")); },
         stDownloadFailed,
         {"140:failed"}},
        {"error without a name ends the download",
         stDownloading,
         false,
         1,
         36,
         [] { onEvent(36, nullptr); },
         stDownloadFailed,
         {"140:failed"}},
        {"error without network",
         stDownloading,
         false,
         0,
         36,
         [] { onEvent(36, const_cast<char*>("pack")); },
         stDownloadFailed,
         {"140:failed"}},
        {"error after cancel",
         stDownloading,
         true,
         1,
         36,
         [] { onEvent(36, const_cast<char*>("pack")); },
         stCancelled,
         {}},
        {"progress",
         stDownloading,
         false,
         1,
         34,
         [] { onEvent(34, reinterpret_cast<void*>(4999)); },
         stDownloading,
         {"141"}},
        {"progress below one percent",
         stDownloading,
         false,
         1,
         34,
         [] { onEvent(34, reinterpret_cast<void*>(99)); },
         stDownloading,
         {}},
        {"server error during the download",
         stDownloading,
         false,
         1,
         129,
         [] { onEvent(129, nullptr); },
         stDownloadFailed,
         {"140:failed"}},
        {"server error during the query",
         stQuerying,
         false,
         1,
         129,
         [] { onEvent(129, nullptr); },
         stQueryFailed,
         {"139"}},
        {"server error during a cancelled query",
         stQuerying,
         true,
         1,
         129,
         [] { onEvent(129, nullptr); },
         stCancelled,
         {"139"}},
        {"server error during a size query",
         stQuerying,
         false,
         1,
         129,
         [] { onEvent(129, nullptr); },
         stIdle,
         {"143:0"},
         mdSize},
        {"server error during a cancelled size query",
         stQuerying,
         true,
         1,
         129,
         [] { onEvent(129, nullptr); },
         stCancelled,
         {"143:0"},
         mdSize},
        {"server error when done",
         stDownloaded,
         false,
         1,
         129,
         [] { onEvent(129, nullptr); },
         stDownloaded,
         {}},
    };
    // The rows share one manager, so each iteration sets up its own state. Payloads differ by
    // event: 33 takes the address of an int, 34 and 35 carry the value in the pointer itself, and
    // 36 takes a pack name. A null payload on 35 means failure but is announced as "140:plain",
    // since the flag there tells about the starter pack; "140:failed" belongs to the rows for 36
    // and 129.
    for (const Case& c : cases) {
        _setState(c.state);
        _setMode(c.mode);
        // Progress is kept between events, so a downloading row would otherwise begin at the
        // percent left by an earlier one. The "progress" row leaves 49, and the next row expects
        // that 99, which is still 0 percent, announces nothing.
        onEvent(34, reinterpret_cast<void*>(0)); // progress back to 0 where it counts
        // A size query needs a name in its list, so that the check after the event can show that
        // the list was emptied.
        if (c.mode == mdSize) {
            ASSERT_TRUE(wantZipSize("sized")) << c.name;
        }
        if (c.cancel) cancelDownload();
        gNetworkType = c.network;
        // Cleared after the preparation, so a "139" or "143:0" in a cancelled row comes from the
        // event and not from cancelDownload or the progress reset.
        gSent.clear();
        c.send();
        // The cast makes the message print a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(getState(), c.after) << c.name << ", event " << int(c.event);
        EXPECT_EQ(gSent, c.sent) << c.name;
        // Must follow the comparison of gSent: with an empty list queryContentSize() returns false
        // and also announces "143:0".
        if (c.mode == mdSize) {
            EXPECT_FALSE(queryContentSize()) << c.name << ": the size list is emptied";
        }
    }
    // Progress arrives in hundredths of a percent and is cut down, not rounded: 4999 / 100 gives
    // 49.
    _setMode(mdContent);
    _setState(stDownloading);
    onEvent(34, reinterpret_cast<void*>(4999));
    EXPECT_EQ(getProgress(), 49);
}

// The real download: the check names the "starter" pack, the archive comes from the HTTPS server,
// and the end announces that the starter was opened.
TEST_F(PerfManagerTest, DownloadOfTheStarterPack) {
    // The same bytes go to the file server and into the check's answer, so the size and digest
    // match what is downloaded.
    const std::string bytes = archive("scripts/start.lua");
    files().setFile("starter.zip", bytes);
    serve({{"starter", bytes}});
    EXPECT_TRUE(perf_manager::wantZip("starter"));
    EXPECT_TRUE(perf_manager::wantZip("starter")); // once in the list
    EXPECT_TRUE(perf_manager::needDownload());
    ASSERT_TRUE(perf_manager::queryContent());
    EXPECT_EQ(perf_manager::getState(), perf_manager::stQuerying);
    ASSERT_TRUE(pumpUntil([] { return !gSent.empty(); }));
    // The exact list shows that the query ends with one announcement and that no download starts
    // by itself.
    EXPECT_EQ(gSent, std::vector<std::string>{"139"});
    ASSERT_EQ(perf_manager::getState(), perf_manager::stDownloadNeeded);
    EXPECT_EQ(perf_manager::getDownloadSize(), int(bytes.size()));
    EXPECT_FALSE(perf_manager::queryContent()); // not while a download waits
    ASSERT_TRUE(perf_manager::startDownload());
    // A second start is refused while the first one runs.
    EXPECT_FALSE(perf_manager::startDownload());
    ASSERT_TRUE(pumpUntil([] { return perf_manager::getState() != perf_manager::stDownloading; }));
    EXPECT_EQ(perf_manager::getState(), perf_manager::stDownloaded);
    // Progress strings "141" may stand before the end, so the last entry is checked and not the
    // whole list.
    ASSERT_FALSE(gSent.empty());
    EXPECT_EQ(gSent.back(), "140:starter");
    EXPECT_FALSE(perf_manager::needDownload());
    EXPECT_TRUE(perf_manager::hasZip("starter"));
    ASSERT_FALSE(gFunnel.empty());
    EXPECT_EQ(gFunnel.front(), "static_content_download_start"); // the finish goes once per process
}

// A game-server error while the archive comes ends the download with event 140: the loading
// screen stops waiting.
TEST_F(PerfManagerTest, ServerErrorDuringTheDownloadEndsIt) {
    const std::string bytes = archive("textures/big.bin");
    files().setFile("pack.zip", bytes);
    serve({{"pack", bytes}});
    ASSERT_TRUE(perf_manager::wantZip("pack"));
    ASSERT_TRUE(perf_manager::queryContent());
    ASSERT_TRUE(pumpUntil([] { return !gSent.empty(); }));
    ASSERT_TRUE(perf_manager::startDownload());
    // Drops the "139" of the finished query, so the exact comparison below sees what the error
    // alone causes.
    gSent.clear();
    GSProtocol::Response response(nullptr, nullptr, "https://gs/x", -1, nullptr);
    response.errorCode = 500;
    // No update runs between startDownload() and this call, so the download is still open when the
    // error arrives. The results are checked at once, without pumping, because the handler runs
    // inside send().
    event::send(EVENT_GAME_SERVER_ERROR, &response);
    EXPECT_EQ(perf_manager::getState(), perf_manager::stDownloadFailed);
    EXPECT_EQ(gSent, std::vector<std::string>{"140:failed"});
    // False although the pack was not fetched: the failure ends the wish for it as well.
    EXPECT_FALSE(perf_manager::needDownload());
    // The manager has given up, but the content module may still be busy with the archive. The new
    // query waits until that has ended.
    ASSERT_TRUE(pumpUntil([] { return !content::isDownloading(); }));
    EXPECT_TRUE(perf_manager::queryContent()); // a new query is accepted after the failure
}

// A game-server error while the content is queried ends the query as failed with event 139: the
// shell restarts the game side, whose query is accepted again.
TEST_F(PerfManagerTest, ServerErrorDuringTheQueryEndsItAndTheRestartAsksAgain) {
    const std::string bytes = archive("textures/big.bin");
    files().setFile("pack.zip", bytes);
    serve({{"pack", bytes}});
    ASSERT_TRUE(perf_manager::wantZip("pack"));
    ASSERT_TRUE(perf_manager::queryContent());
    // Sent before any update, so the manager is still in stQuerying and has not yet handled the
    // check's answer.
    GSProtocol::Response response(nullptr, nullptr, "https://gs/x", -1, nullptr);
    response.errorCode = 503;
    event::send(EVENT_GAME_SERVER_ERROR, &response);
    EXPECT_EQ(perf_manager::getState(), perf_manager::stQueryFailed);
    EXPECT_EQ(gSent, std::vector<std::string>{"139"});
    // Without this the wait below would end at once on the "139" of the failed query.
    gSent.clear();
    ASSERT_TRUE(perf_manager::queryContent());
    ASSERT_TRUE(pumpUntil([] { return !gSent.empty(); }));
    EXPECT_EQ(gSent, std::vector<std::string>{"139"});
    EXPECT_EQ(perf_manager::getState(), perf_manager::stDownloadNeeded);
    // A cancelled query is asked again too.
    perf_manager::cancelDownload();
    ASSERT_TRUE(perf_manager::wantZip("pack"));
    ASSERT_TRUE(perf_manager::queryContent());
    perf_manager::cancelDownload();
    // The cancel came first, so the error ends the query as stCancelled and not as stQueryFailed.
    event::send(EVENT_GAME_SERVER_ERROR, &response);
    EXPECT_EQ(perf_manager::getState(), perf_manager::stCancelled);
    EXPECT_TRUE(perf_manager::queryContent());
}

// A pack the server names but nobody serves fails for good after the retries.
TEST_F(PerfManagerTest, MissingArchiveFailsAfterRetries) {
    // Used just for the size and digest in the answer; setFile() is left out on purpose of the
    // test, so the request for the archive fails.
    const std::string bytes = archive("a.txt");
    serve({{"gone", bytes}}); // the file is not served
    gDownloadErrors = 0;
    event::registerCallback(EVENT_CONTENT_DOWNLOADING_ERROR, &countError);
    ASSERT_TRUE(perf_manager::wantZip("gone"));
    ASSERT_TRUE(perf_manager::queryContent());
    ASSERT_TRUE(pumpUntil([] { return !gSent.empty(); }));
    ASSERT_TRUE(perf_manager::startDownload());
    // A longer limit than the default, because the attempts follow one another before the state
    // changes.
    ASSERT_TRUE(pumpUntil([] { return perf_manager::getState() != perf_manager::stDownloading; }, 60));
    EXPECT_EQ(perf_manager::getState(), perf_manager::stDownloadFailed);
    EXPECT_EQ(gSent.back(), "140:failed");
    // One error for the first attempt and one for each retry; with two retries, for example, that
    // would be 3.
    EXPECT_EQ(gDownloadErrors, 1 + perf_manager::kMaxRetries);
    // TearDown unregisters the kSentEvents ids with record(), so this extra callback is removed
    // here.
    event::unregisterCallback(EVENT_CONTENT_DOWNLOADING_ERROR, &countError);
}

TEST_F(PerfManagerTest, SizeQuery) {
    // With nothing listed the call refuses but still announces a size of 0, so a listener gets its
    // answer either way.
    EXPECT_FALSE(perf_manager::queryContentSize());
    EXPECT_EQ(gSent, std::vector<std::string>{"143:0"});
    const std::string bytes = archive("b.txt");
    serve({{"sized", bytes}});
    EXPECT_TRUE(perf_manager::wantZipSize("sized"));
    // A repeated name is accepted but listed once: the announced size below is that of one
    // archive, not twice as much.
    EXPECT_TRUE(perf_manager::wantZipSize("sized"));
    gSent.clear();
    ASSERT_TRUE(perf_manager::queryContentSize());
    ASSERT_TRUE(pumpUntil([] { return !gSent.empty(); }));
    EXPECT_EQ(gSent, std::vector<std::string>{"143:" + std::to_string(bytes.size())});
    // A size query goes back to idle and does not lead to stDownloadNeeded, so no download can
    // follow from it.
    EXPECT_EQ(perf_manager::getState(), perf_manager::stIdle);
}

// More zips than the lists hold are refused, not fatal.
TEST_F(PerfManagerTest, FullZipListsRefuse) {
    test::AssertCapture asserts;
    // The two lists have separate room: each takes kMaxZips names although the other is filled at
    // the same time.
    for (int i = 0; i < perf_manager::kMaxZips; ++i) {
        const std::string name = "zip" + std::to_string(i);
        ASSERT_TRUE(perf_manager::wantZip(name.c_str())) << i;
        ASSERT_TRUE(perf_manager::wantZipSize(name.c_str())) << i;
    }
    EXPECT_FALSE(perf_manager::wantZip("one_more"));
    EXPECT_FALSE(perf_manager::wantZipSize("one_more"));
    // A known name succeeds even in a full list, as it needs no new place.
    EXPECT_TRUE(perf_manager::wantZip("zip7")); // already listed
    EXPECT_EQ(asserts.count(), 0u);
}

// A zip the availability callback accepts counts as present: it is neither wanted nor sized nor
// opened here; one it refuses is fetched as without it; shutdown clears the callback.
TEST_F(PerfManagerTest, AZipTheAvailabilityCallbackAcceptsCountsAsPresent) {
    perf_manager::setAvailabilityCallback([](const char* name) { return std::string(name) == "bundled"; });
    // False means here that there is nothing to fetch, not that a list is full.
    EXPECT_FALSE(perf_manager::wantZip("bundled"));
    EXPECT_FALSE(perf_manager::wantZipSize("bundled"));
    EXPECT_FALSE(perf_manager::needDownload());
    EXPECT_TRUE(perf_manager::hasZip("bundled"));
    EXPECT_TRUE(perf_manager::openZipIfNotOpen("bundled"));
    EXPECT_FALSE(perf_manager::hasZip("fetched"));
    EXPECT_TRUE(perf_manager::wantZip("fetched"));
    EXPECT_TRUE(perf_manager::needDownload());

    // The manager is started again because wantZip() refuses after a shutdown whatever the
    // callback says. The fixture's TearDown then shuts down this second run.
    perf_manager::shutdown();
    perf_manager::init();
    EXPECT_FALSE(perf_manager::hasZip("bundled"));
    EXPECT_TRUE(perf_manager::wantZip("bundled"));
}

TEST(PerfManagerLevels, RatingAndNames) {
    // The values sit on both sides of the limits. Memory: 0.39 gives 0, 0.4 gives 1, 1.2 is still
    // 1 and 1.21 gives 2. Performance: 0.8 gives 1, 1.5 is still 1 and 1.51 gives 2. So the lower
    // limit belongs to the middle level and so does the upper one, and a score of 1.21 yields
    // level 2 for memory but 1 for performance.
    const struct {
        float score;
        int memLevel, perfLevel;
    } scores[] = {{0.0f, 0, 0},  {0.39f, 0, 0}, {0.4f, 1, 0},  {0.8f, 1, 1}, {1.2f, 1, 1},
                  {1.21f, 2, 1}, {1.5f, 2, 1},  {1.51f, 2, 2}, {-1.0f, 0, 0}};
    for (const auto& s : scores) {
        EXPECT_EQ(perf_manager::memLevelFromScore(s.score), s.memLevel) << s.score;
        EXPECT_EQ(perf_manager::perfLevelFromScore(s.score), s.perfLevel) << s.score;
    }
    // Names must match exactly, including case. An unknown, empty or null name gives 3, one past
    // the last level, and getNameByLevel(3) in turn gives null.
    const struct {
        const char* name;
        int level;
    } names[] = {{"low", 0}, {"med", 1}, {"high", 2}, {"medium", 3}, {"Low", 3}, {"", 3}, {nullptr, 3}};
    for (const auto& n : names)
        EXPECT_EQ(perf_manager::getLevelByName(n.name), n.level) << (n.name ? n.name : "null");
    for (int level : {-1, 3, 100})
        EXPECT_EQ(perf_manager::getNameByLevel(level), nullptr) << level;
    EXPECT_STREQ(perf_manager::getNameByLevel(1), "med");
}

// The script functions: the memory level is its own, not the smaller of both; names carry the
// platform tag "win32". A level is any number: a fraction names no level, and a value that is no
// number reads 0 after the number warning.
TEST(PerfManagerScript, Functions) {
    // Two different levels, so that a mix-up shows: the common level must be the smaller one, 0,
    // while the zip name for the current configuration must contain "high" from memory level 2.
    perf_manager::_setLevels(2, 0);
    test::LogCapture log;
    luaKiv::create(nullptr);
    lua_State* L = luaKiv::getLuaState();
    ASSERT_NE(L, nullptr);
    // The odd numbers guard the conversion to an integer: 1.5 cut down would be 1, and 2^32 + 1
    // kept to 32 bits would also be 1, so both would wrongly name "med". 0/0 is not a number and
    // equals no level. The loop checks that names and levels map to each other in both directions
    // for the whole PerfLevel table.
    const char* code = "assert(perf_manager_getMemLevel() == 2)\n"
                       "assert(perf_manager_getPerfLevel() == 0)\n"
                       "assert(perf_manager_getLevel() == 0)\n"
                       "assert(perf_manager_getNameByLevel(3) == nil)\n"
                       "assert(perf_manager_getNameByLevel(-1) == nil)\n"
                       "assert(perf_manager_getNameByLevel(2) == 'high')\n"
                       "assert(perf_manager_getNameByLevel(1.5) == nil)\n"
                       "assert(perf_manager_getNameByLevel(0/0) == nil)\n"
                       "assert(perf_manager_getNameByLevel(2^32 + 1) == nil)\n"
                       "assert(perf_manager_getLevelByName('medium') == 3)\n"
                       "for name, level in pairs(PerfLevel) do\n"
                       "  assert(perf_manager_getNameByLevel(level) == name, name)\n"
                       "  assert(perf_manager_getLevelByName(name) == level, name)\n"
                       "end\n"
                       "assert(PerfLevel.low == 0 and PerfLevel.med == 1 and PerfLevel.high == 2)\n"
                       "assert(perf_manager_getStartedContentName() == 'starter')\n"
                       "assert(perf_manager_getZipNameForCommonConfiguration('ui') == 'win32_common_ui')\n"
                       "local current = perf_manager_getZipNameForCurrentConfiguration('ui')\n"
                       "assert(current:find('^win32_high_') and current:find('_ui$'), current)\n";
    // luaL_dostring gives 0 on success; after a failed assert the top of the stack holds the error
    // text, which the message prints.
    EXPECT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1);
    // Checked before the next script, since the log keeps growing and that script does cause the
    // warning.
    EXPECT_FALSE(log.contains("function must return a number"));
    EXPECT_EQ(luaL_dostring(L, "assert(perf_manager_getNameByLevel('x') == 'low')"), 0)
        << lua_tostring(L, -1);
    EXPECT_TRUE(log.contains("function must return a number, actual return type is [string]")) << log.text();
    luaKiv::destroy();
    // Shutdown puts the memory level set above back to kNumLevels, the value for no level.
    perf_manager::shutdown();
    EXPECT_EQ(perf_manager::getMemLevel(), perf_manager::kNumLevels);
    EXPECT_EQ(perf_manager::getState(), perf_manager::stShutDown);
    // A shut-down manager refuses and stays shut down.
    EXPECT_FALSE(perf_manager::wantZip("pack"));
    EXPECT_FALSE(perf_manager::hasZip("pack"));
    EXPECT_FALSE(perf_manager::queryContentSize());
    // Cancelling must not turn stShutDown into stCancelled, a state from which queryContent() is
    // accepted again.
    perf_manager::cancelDownload();
    EXPECT_FALSE(perf_manager::queryContent());
    EXPECT_EQ(perf_manager::getState(), perf_manager::stShutDown);
}

} // namespace
} // namespace perf_manager_test
