#include "sources/gameapi/protocol/big_request_loader.h"

#include "native/core/disk_ledger.h"
#include "native/core/event.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/https_server.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/work_time.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace big_request_loader_test {

namespace loader = gameAPI::big_request_loader;

// A binary plist dictionary with the one text "k" = value.
std::string document(const char* value) {
    return test::plistBytes([&](plist::Elem root) { root.addString("k", value); });
}

// Every notification appends "code:value" (value "none" for a null element) to `got`; the last
// element stays in `held`.
const char kReceiver[] = R"lua(
got = {}
cache = {}
function cache.onDoc(code, doc)
    held = doc
    table.insert(got, code .. ":" .. (doc:isValid() and doc:getElem("k"):getString() or "none"))
end
function other(code, doc) table.insert(got, "other " .. code) end
)lua";

class BigRequestLoaderTest : public test::LuaFixture {
protected:
    static test::HttpsServer& server() {
        static test::HttpsServer instance;
        return instance;
    }
    void SetUp() override {
        LuaFixture::SetUp();
        ASSERT_TRUE(server().running());
        server().clearFiles();
        plist::init();
        event::init();
        vary::init();
        vary::QueueInfo app = {24, 0.0f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, app));
        task::init();
        kiv_curl::setCaFile(server().caFile().c_str());
        ASSERT_TRUE(network_stream::init());
        createState();
        ASSERT_TRUE(run(kReceiver)) << mLastError;
        loader::init();
    }
    void TearDown() override {
        loader::shutdown();
        network_stream::shutdown();
        task::shutdown();
        vary::shutdown();
        event::_reset();
        kiv_curl::setCaFile(nullptr);
        LuaFixture::TearDown();
    }
    // A restart of the cache over the same files.
    void restart() {
        loader::shutdown();
        loader::init();
    }
    bool pumpUntil(const std::function<bool()>& pred) {
        // Only a hang reaches it: the largest downloads parse for seconds under the sanitizers.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            task::update(0.0f);
            vary::update(0.01f);
            if (pred()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    bool pumpDownloaded(const char* name) {
        return pumpUntil([&] { return !loader::isDownloading(name); });
    }
    std::string got() { return eval("table.concat(got, ';')"); }
    std::string url(const std::string& file) { return server().url("/files/" + file); }
    bool documentsHave(const std::string& file) {
        return std::filesystem::exists(mDirs.file("documents/" + file));
    }
    test::AssertCapture asserts;
};

TEST_F(BigRequestLoaderTest, AQueryBeforeItsAddressWaitsAndTheLastTargetIsNotified) {
    server().setFile("news", document("v1"));
    EXPECT_FALSE(loader::query("news", "nobody", "nothing", false));
    EXPECT_FALSE(loader::query("news", "cache", "onDoc", false)); // replaces the target
    EXPECT_TRUE(loader::isDownloading("news"));
    loader::setUrl("news", url("news").c_str());
    ASSERT_TRUE(pumpDownloaded("news"));
    EXPECT_EQ(got(), "0:v1");
    EXPECT_TRUE(documentsHave("big_req_news.plist"));
    EXPECT_TRUE(documentsHave("big_requests_v2.plist"));
    // Loaded: answered at once, before query returns.
    EXPECT_TRUE(loader::query("news", "missing", "other", false)); // no such table: a global
    EXPECT_EQ(got(), "0:v1;other 0");
    EXPECT_EQ(server().fileRequests("news"), 1);
}

TEST_F(BigRequestLoaderTest, DocumentsSurviveARestartButTemporaryOnesDoNot) {
    server().setFile("keep", document("kept"));
    server().setFile("temp", document("short"));
    loader::setUrl("keep", url("keep").c_str());
    EXPECT_FALSE(loader::query("keep", "cache", "onDoc", false));
    EXPECT_FALSE(loader::query("temp", "cache", "onDoc", true)); // made temporary by its first query
    loader::setUrl("temp", url("temp").c_str());
    ASSERT_TRUE(pumpUntil([] { return !loader::isDownloading("keep") && !loader::isDownloading("temp"); }));
    const uint32_t stamp = loader::getUpdateTime("keep");
    EXPECT_GT(stamp, 0u);
    EXPECT_FALSE(documentsHave("big_req_temp.plist"));
    restart();
    EXPECT_EQ(loader::getNumRequests(), 1);
    EXPECT_TRUE(loader::isLoaded("keep"));
    EXPECT_EQ(loader::getUpdateTime("keep"), stamp);
    EXPECT_FALSE(loader::isLoaded("temp"));
    ASSERT_TRUE(run("got = {}"));
    EXPECT_TRUE(loader::query("keep", "cache", "onDoc", false));
    EXPECT_EQ(got(), "0:kept");
    EXPECT_EQ(server().fileRequests("keep"), 1); // from disk, not downloaded again
    // Cleared: no longer listed, so no request knows the name after a restart.
    loader::clear("keep");
    restart();
    EXPECT_EQ(loader::getNumRequests(), 0);
}

// Answers on disk stay within their kind's share: a cleared answer's file goes with its name (over
// two runs nothing is kept), the files an index does not list go at the start, and an answer past
// the share makes room by its oldest, which leaves the index first, then the disk.
TEST_F(BigRequestLoaderTest, AnswersOnDiskStayWithinTheirShareAndNoneIsLeftUnlisted) {
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < 5; ++i) {
            const std::string name = "c" + std::to_string(i);
            server().setFile(name, document(name.c_str()));
            loader::setUrl(name.c_str(), url(name).c_str());
            EXPECT_FALSE(loader::query(name.c_str(), "cache", "onDoc", false));
            ASSERT_TRUE(pumpDownloaded(name.c_str()));
            ASSERT_TRUE(documentsHave("big_req_" + name + ".plist"));
            loader::clear(name.c_str());
            EXPECT_FALSE(documentsHave("big_req_" + name + ".plist")) << name;
        }
        restart();
    }
    EXPECT_EQ(disk::filesOf(disk::Kind::bigRequests), 1u) << "the index alone";
    for (int i = 0; i < 40; ++i)
        mDirs.write("documents/big_req_old" + std::to_string(i) + ".plist", document("old"));
    disk::walkAtStart(); // as the program's start does before the loader's
    restart();
    EXPECT_EQ(disk::filesOf(disk::Kind::bigRequests), 1u);
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(documentsHave("big_req_old" + std::to_string(i) + ".plist")) << i;

    const std::string padded(150, 'x');
    const uint64_t share = 4096 + 450; // two answers of about 180 bytes and the index beside the slack
    disk::_setShare(disk::Kind::bigRequests, share, 0);
    for (const char* name : {"a", "b", "c"}) {
        server().setFile(name, document(padded.c_str()));
        loader::setUrl(name, url(name).c_str());
        EXPECT_FALSE(loader::query(name, "cache", "onDoc", false));
        ASSERT_TRUE(pumpDownloaded(name));
        EXPECT_LE(disk::bytesOf(disk::Kind::bigRequests), share) << name;
    }
    EXPECT_FALSE(documentsHave("big_req_a.plist"));
    EXPECT_TRUE(documentsHave("big_req_b.plist"));
    EXPECT_TRUE(documentsHave("big_req_c.plist"));
    restart();
    EXPECT_FALSE(loader::isLoaded("a")) << "the index no longer lists the oldest";
    EXPECT_TRUE(loader::isLoaded("b"));
    EXPECT_TRUE(loader::isLoaded("c"));
    disk::_setShare(disk::Kind::bigRequests, 0, 0);
}

// A download is kept on disk as the bytes that came, which the next start parses as the download
// was, in either form, and the index that lists it goes through the save door: the dearest
// shapes at their load's edge too, whose tree re-saved in binary, as before, its load would refuse
// (XML's Bools and named Bools, a binary Dict whose arena field an older writer gave).
TEST_F(BigRequestLoaderTest, ADownloadIsWrittenAsReceivedAndReadAgainAfterARestart) {
    const struct Case {
        const char* name;
        std::string bytes;
        uint32_t members; // of the document read after the restart
        bool binaryLoads; // whether the tree re-saved in binary would load again
    } cases[] = {
        {"bools", test::xmlBoolArrayBytes(1u << 19), 1u << 19, false},
        {"named",
         test::compactXml(true, 360000,
                          [](uint32_t i) { return "<key>" + test::plainName(i, 3) + "</key><true/>"; }),
         360000, false},
        {"older", test::worstDictBytes(2100017), 350000, false},
        {"binary", document("b"), 1, true},
        {"xml", test::xmlRepeatedBytes("<integer>7</integer>", 2100), 100, true},
    };
    ASSERT_TRUE(run("counts = {}\nfunction cache.onCount(code, doc)\n"
                    "    table.insert(counts, code .. ':' .. (doc:isValid() and doc:getNumElems() or -1))\n"
                    "end"));
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const test::LogCapture quiet;
            plist::Element* tree = plist::load(c.bytes.data(), uint32_t(c.bytes.size()));
            ASSERT_NE(tree, nullptr);
            uint32_t size = 0;
            void* binary = plist::save(tree, true, &size, plist::Kept::bigRequests);
            EXPECT_EQ(binary != nullptr, c.binaryLoads);
            kiv_free(binary);
            plist::Element::release(tree);
        }
        server().setFile(c.name, c.bytes);
        loader::setUrl(c.name, url(c.name).c_str());
        EXPECT_FALSE(loader::query(c.name, "cache", "onCount", false));
        ASSERT_TRUE(pumpDownloaded(c.name));
        ASSERT_TRUE(loader::isLoaded(c.name));
        EXPECT_TRUE(mDirs.read(std::string("documents/big_req_") + c.name + ".plist") == c.bytes)
            << "written as received";
    }
    restart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(loader::isLoaded(c.name)) << "listed by the index and read at the start";
        ASSERT_TRUE(run("counts = {}"));
        EXPECT_TRUE(loader::query(c.name, "cache", "onCount", false));
        EXPECT_EQ(eval("counts[1]"), "0:" + std::to_string(c.members));
        EXPECT_EQ(server().fileRequests(c.name), 1) << "not downloaded again";
    }
    EXPECT_EQ(log.countOf("plist: "), 0u) << log.text();
}

TEST_F(BigRequestLoaderTest, RefreshDownloadsAgainOnlyForALaterTimeAndAFailureKeepsTheDocument) {
    server().setFile("r", document("first"));
    loader::setUrl("r", url("r").c_str());
    EXPECT_FALSE(loader::query("r", "cache", "onDoc", false));
    ASSERT_TRUE(pumpDownloaded("r"));
    const int stamp = int(loader::getUpdateTime("r"));
    loader::refresh("r", stamp);
    EXPECT_FALSE(loader::isDownloading("r"));
    const struct {
        const char* served; // nullptr: the address answers 404
        const char* note;
    } cases[] = {
        {"not a plist", "0:first"},
        {nullptr, "0:first"},
        {"second", "0:second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        ASSERT_TRUE(run("got = {}"));
        server().clearFiles();
        if (c.served)
            server().setFile("r", std::string(c.served) == "not a plist" ? c.served : document(c.served));
        loader::refresh("r", stamp + 1);
        ASSERT_TRUE(loader::isDownloading("r"));
        ASSERT_TRUE(pumpDownloaded("r"));
        EXPECT_EQ(got(), c.note);
        EXPECT_TRUE(loader::isLoaded("r"));
    }
}

TEST_F(BigRequestLoaderTest, ADocumentLentToTheScriptReadsInvalidOnceReleased) {
    server().setFile("lent", document("x"));
    EXPECT_FALSE(loader::query("lent", "cache", "onDoc", true));
    loader::setUrl("lent", url("lent").c_str());
    ASSERT_TRUE(pumpDownloaded("lent"));
    EXPECT_EQ(eval("held:isValid()"), "true");
    loader::refreshTemporary(int(loader::getUpdateTime("lent")) + 1);
    EXPECT_FALSE(loader::isLoaded("lent"));
    EXPECT_EQ(eval("held:isValid()"), "false");
    EXPECT_EQ(eval("held:getElem('k'):getString()"), "");
}

TEST_F(BigRequestLoaderTest, NamesTheFileHelperRefusesAreAnsweredAsFailed) {
    const char* const names[] = {"../escape", "a/../../b", "/abs", "sp ace", "semi;colon"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(run("got = {}"));
        loader::setUrl(name, url("x").c_str());
        EXPECT_TRUE(loader::query(name, "cache", "onDoc", false));
        EXPECT_EQ(got(), "1:none");
    }
    EXPECT_EQ(loader::getNumRequests(), 0);
    EXPECT_TRUE(loader::query("", "cache", "onDoc", false));
    EXPECT_EQ(asserts.expressions(), (std::vector<std::string>(2, "name && *name")));
    // An index naming a file outside the storage is not followed.
    restart();
    writeFile("documents/big_requests_v2.plist", test::plistBytes([](plist::Elem index) {
                  index.addInt("../outside", 5);
                  index.addInt("fine", 6);
              }));
    writeFile("documents/big_req_fine.plist", document("ok"));
    restart();
    EXPECT_EQ(loader::getNumRequests(), 1);
    EXPECT_TRUE(loader::isLoaded("fine"));
    EXPECT_EQ(loader::getUpdateTime("fine"), 6u);
}

// A notified script that adds requests, so the list moves, and then fails: the failure is logged
// with the function's name.
TEST_F(BigRequestLoaderTest, ANotifiedScriptThatAddsRequestsAndFailsIsLogged) {
    writeFile("documents/big_requests_v2.plist",
              test::plistBytes([](plist::Elem index) { index.addInt("stored", 6); }));
    writeFile("documents/big_req_stored.plist", document("ok"));
    restart();
    ASSERT_TRUE(loader::isLoaded("stored"));
    ASSERT_TRUE(run("function grow(code, doc)\n"
                    "  for i = 1, 64 do big_request_loader_query('more' .. i, 'cache', 'onDoc', true) end\n"
                    "  error('grown')\n"
                    "end"))
        << mLastError;
    test::LogCapture logs;
    EXPECT_TRUE(loader::query("stored", "missing", "grow", false));
    EXPECT_EQ(loader::getNumRequests(), 65);
    EXPECT_TRUE(logs.contains("grow")) << logs.text();
    EXPECT_TRUE(logs.contains("grown")) << logs.text();
}

// Names a script asks for are held up to the cap, each found without a walk of the list: a
// query of the latest of all of them costs about what a query of one of the first few costs
// (ratio about 1), where a walk of the list in the order of asking costs some 50 times as much; the
// bound 6 is near their geometric middle. New names beyond the cap and names longer than the list
// keeps are answered as failed.
TEST_F(BigRequestLoaderTest, NamesStopAtTheCapAndAreFoundWithoutAWalk) {
    const auto name = [](int i) { return "n" + std::to_string(i); };
    constexpr int kFew = 16;
    const int held = int(loader::kMaxRequests);
    for (int i = 0; i < kFew; ++i)
        EXPECT_FALSE(loader::query(name(i).c_str(), "cache", "onDoc", true)) << "waits for its address";
    test::LogCapture log;
    for (int i = kFew; i < held + 20; ++i)
        loader::query(name(i).c_str(), "cache", "onDoc", true);
    EXPECT_EQ(loader::getNumRequests(), held);
    EXPECT_EQ(log.countOf("names are held at most"), 1u);
    EXPECT_EQ(got(), "1:none;1:none;1:none;1:none;1:none;1:none;1:none;1:none;1:none;1:none;"
                     "1:none;1:none;1:none;1:none;1:none;1:none;1:none;1:none;1:none;1:none");
    EXPECT_FALSE(loader::isDownloading(name(held).c_str()));
    const auto querying = [](const std::string& asked) {
        return test::Work{[asked] { loader::query(asked.c_str(), "cache", "onDoc", true); }};
    };
    EXPECT_TRUE(test::costRatioBelow(6.0, querying(name(kFew - 1)), querying(name(held - 1))));

    ASSERT_TRUE(run("got = {}"));
    const std::string longName(32, 'x');
    EXPECT_TRUE(loader::query(longName.c_str(), "cache", "onDoc", false));
    EXPECT_EQ(got(), "1:none");
    EXPECT_TRUE(log.contains("is longer than 31 bytes"));
}

TEST_F(BigRequestLoaderTest, TheBaseReleaseSilencesDownloadsStillRunning) {
    server().setFile("late", document("late"));
    loader::setUrl("late", url("late").c_str());
    EXPECT_FALSE(loader::query("late", "cache", "onDoc", false));
    event::send(EVENT_STAR_BASE_RELEASE, nullptr);
    ASSERT_TRUE(pumpDownloaded("late"));
    EXPECT_TRUE(loader::isLoaded("late"));
    EXPECT_EQ(got(), "");
}

// With the ledger's figure set low, every one of 1,024 names served the dearest 1 MiB document
// (3-byte-named Bools): the big requests hold at most their share at every step and the heap
// stays within the figure; a document the share has no room for is served once the oldest
// documents gave way, without a line. Before the ledger the names kept 1,024 trees, 7.6 GiB.
TEST_F(BigRequestLoaderTest, NamesServedWorstDocumentsStayWithinTheKeptShare) {
    constexpr uint64_t kFigure = 64u << 20;
    struct Figure {
        Figure() { ledger::_setTotal(kFigure); }
        ~Figure() { ledger::_setTotal(0); }
    } figure;
    const uint64_t share = ledger::shareOf(plist::Kept::bigRequests);
    server().setFile("worst", test::worstDictBytes(1u << 20));
    const auto name = [](int i) { return "w" + std::to_string(i); };
    constexpr int kBatch = 8;
    const int names = int(loader::kMaxRequests);
    test::LogCapture log;
    long long highest = 0;
    const auto serveAll = [&] {
        const long long before = (long long)test::heapInUse();
        for (int first = 0; first < names; first += kBatch) {
            for (int i = first; i < first + kBatch; ++i) {
                loader::query(name(i).c_str(), "cache", "onDoc", true);
                loader::setUrl(name(i).c_str(), (url("worst") + "?" + std::to_string(i)).c_str());
            }
            if (!pumpUntil([&] {
                    for (int i = first; i < first + kBatch; ++i)
                        if (loader::isDownloading(name(i).c_str())) return false;
                    return true;
                }))
                return false;
            EXPECT_LE(ledger::charged(plist::Kept::bigRequests), share);
            highest = std::max(highest, (long long)test::heapInUse() - before);
        }
        return true;
    };
    const test::HeapPeak<bool> heap = test::kHeapPeakInProcess ? test::measureHeapPeak<bool>(serveAll)
                                                               : test::HeapPeak<bool>{true, 0, 0, serveAll()};
    ASSERT_TRUE(heap.measured);
    ASSERT_TRUE(heap.result) << "the downloads did not end";
    const long long peak = test::kHeapPeakInProcess ? heap.peak : highest;
    printf("%d names: peak %.1f MiB over the figure of %.1f MiB, %zu refusals\n", names,
           double(peak) / (1 << 20), double(kFigure) / (1 << 20), log.countOf(", refused"));
    // The downloads in flight, a batch of 1 MiB answers and their copies, come beside the figure.
    EXPECT_LE(peak, (long long)(kFigure) + 4 * kBatch * (1 << 20));
    const std::string answers = got();
    EXPECT_EQ(size_t(std::count(answers.begin(), answers.end(), ';')) + 1, size_t(names));
    EXPECT_EQ(answers.find("1:"), std::string::npos) << "every name was served";
    EXPECT_EQ(log.countOf(", refused"), 0u) << "each document was kept";
    EXPECT_EQ(log.countOf("plist: "), 0u);
}

// A document is parsed once and kept for what its load measured: the oldest documents give way
// for that much, not for a whole load budget, so the share holds as many as fit. One the share
// could not hold even empty is refused with one line, and nothing held gives way for it.
TEST_F(BigRequestLoaderTest, ADocumentIsKeptForWhatItTakesAndRefusedOnlyWhenItCannotBe) {
    const struct {
        const char* name;
        uint64_t figure; // the ledger's total
        bool kept;
    } cases[] = {{"room made", 64u << 20, true}, {"beyond the share", 4u << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Figure {
            explicit Figure(uint64_t bytes) { ledger::_setTotal(bytes); }
            ~Figure() { ledger::_setTotal(0); }
        } figure(c.figure);
        restart();
        const uint64_t share = ledger::shareOf(plist::Kept::bigRequests);
        server().setFile("small", document("small"));
        server().setFile("worst", test::worstDictBytes(1u << 20));
        loader::query("small", "cache", "onDoc", true);
        loader::setUrl("small", url("small").c_str());
        ASSERT_TRUE(pumpDownloaded("small"));
        ASSERT_TRUE(loader::isLoaded("small"));
        ASSERT_TRUE(run("got = {}"));
        test::LogCapture log;
        int served = 0;
        for (int i = 0; i < 12; ++i) {
            const std::string name = "w" + std::to_string(i);
            loader::query(name.c_str(), "cache", "onDoc", true);
            loader::setUrl(name.c_str(), (url("worst") + "?" + std::to_string(i)).c_str());
            ASSERT_TRUE(pumpDownloaded(name.c_str()));
            served += loader::isLoaded(name.c_str()) ? 1 : 0;
            EXPECT_LE(ledger::charged(plist::Kept::bigRequests), share);
        }
        if (c.kept) {
            EXPECT_EQ(served, 12);
            EXPECT_EQ(log.countOf("plist: "), 0u) << log.text();
            int held = 0;
            for (int i = 0; i < 12; ++i)
                held += loader::isLoaded(("w" + std::to_string(i)).c_str()) ? 1 : 0;
            // What one costs, from the share it takes; as many as the share holds stay.
            const uint64_t charged = ledger::charged(plist::Kept::bigRequests);
            const uint64_t each = charged / uint64_t(held);
            EXPECT_GE(uint64_t(held), share / each - 1) << "held " << held << " of " << each << " bytes each";
            EXPECT_LT(held, 12) << "the share is smaller than the documents";
        } else {
            EXPECT_EQ(served, 0);
            EXPECT_EQ(log.countOf("a big request's document of"), 12u) << log.text();
            EXPECT_EQ(log.countOf("plist: "), 12u) << "one line a refusal";
            EXPECT_TRUE(loader::isLoaded("small")) << "nothing gave way for what could not be kept";
            EXPECT_EQ(eval("tostring(#got) .. got[1]"), "121:none");
        }
    }
}

} // namespace big_request_loader_test
