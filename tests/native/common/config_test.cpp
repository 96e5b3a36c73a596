/*
 * Exercises the config store from registration through loading, updating, caching and shutdown,
 * against real files under a temporary root. Configs are addressed by index, and sets of them
 * travel as 64-bit masks in which bit i stands for config i. A start reads cached or default
 * documents; an update answer then arrives as an event, waits as pending, and takes effect only
 * through processDownloaded. The event callbacks append to two global vectors, so a test reads the
 * latest mask or result code from them after each step. Later tests lower the memory and disk
 * limits to see what is refused or evicted, and the last group follows an applied config into the
 * exception reports sent to a local game server.
 */
#include "native/common/config.h"

#include "native/core/disk_ledger.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/network/analytics/game_analytics.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/resources/localization.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"
#include "tests/native/common/content_harness.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace config_test {

namespace {

// The mask in which bits 0 to 50 are set, one for each registered config. The cast before the
// shift matters: a 32-bit 1 could not be shifted by 51.
constexpr uint64_t kAll51 = (uint64_t(1) << 51) - 1;

// Masks in the order the update events came, so back() is the newest. A mask of 0 is recorded as
// well, which lets tests tell an event without changes from no event at all.
std::vector<uint64_t> gUpdated;
std::vector<int> gRequestResults;
// The event's payload is a pointer to the mask; the value is copied here, so nothing depends on
// how long the sender keeps it.
void onUpdated(uint8_t, void* data) {
    gUpdated.push_back(*static_cast<uint64_t*>(data));
}
// Records the outcome of an update request: the tests expect 0 for success, the server's own code
// for an error answer and -1 when the check could not be made.
void onRequestComplete(uint8_t, void* data) {
    gRequestResults.push_back(*static_cast<int*>(data));
}

// A small document {"id": text} in either form.
std::string document(const std::string& id, bool binary) {
    // The tree belongs to this function and is released before it returns, while the buffer from
    // save is freed separately with kiv_free once its bytes are copied.
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(root).addString("id", id.c_str());
    uint32_t size = 0;
    void* bytes = plist::save(root, binary, &size);
    // The size is passed explicitly because the binary form may contain zero bytes, at which a
    // plain C string would end.
    std::string out(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    plist::Element::release(root);
    return out;
}

// Gives the digest in the form config::getMD5 returns it: 32 hex digits, with the 33rd character
// of the buffer for the terminator.
std::string md5(const std::string& bytes) {
    SimpleString<33> out;
    tools::getMD5Hex(bytes.data(), int32_t(bytes.size()), out);
    return out.c_str();
}

std::string idOf(int index) {
    return config::get(index).getElement("id").getString("<none>");
}

// Adds the event recording and the start and stop of the config store to the storage fixture.
// SetUp does not start the store, so that a test can first place the files the start is to find.
class ConfigTest : public content_test::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        event::registerCallback(EVENT_CONFIGS_UPDATED, &onUpdated);
        event::registerCallback(EVENT_CONFIG_REQUEST_COMPLETE, &onRequestComplete);
        // The vectors are globals and outlive a test, so whatever an earlier test recorded must go
        // before this one counts events.
        gUpdated.clear();
        gRequestResults.clear();
    }
    void TearDown() override {
        // Only a store started through start() is shut down here. A test that shuts it down itself
        // has to clear mStarted, or shutdown would run twice.
        if (mStarted) config::shutdown();
        StorageFixture::TearDown();
    }
    void start() {
        config::init();
        mStarted = true;
    }
    // Simulates a new run of the program over the same files. The masks are cleared between the
    // two calls, so what remains is what the new init posted; the recorded request results are
    // kept.
    void restart() {
        config::shutdown();
        gUpdated.clear();
        config::init();
    }
    // Writes the default of every config, its id being its name.
    void writeAllDefaults() {
        for (int i = 0; i < config::kNumConfigs; ++i) {
            // Each path follows the table's folder: "config" goes to data/configs/config.plist and
            // "buildings" to data/configs/logic/buildings.plist.
            const config::ConfigInfo* info = &kInfos()[i];
            root.write(std::string("data/") + info->dir + "/" + info->name + ".plist",
                       document(info->name, false));
        }
    }
    // The table is readable before init only through the names; a throwaway start gives it.
    static const config::ConfigInfo* kInfos() {
        // The entries are copied into a static vector, so they stay usable after the shutdown
        // below. It is filled once per process and never grows afterwards, which keeps the
        // returned pointer valid.
        static std::vector<config::ConfigInfo> infos;
        if (infos.empty()) {
            // Takes in the log lines of the throwaway start, which runs before the defaults are
            // written. That start also posts an update event, so a caller that counts events must
            // clear gUpdated afterwards.
            test::LogCapture quiet;
            config::init();
            for (int i = 0; i < config::kNumConfigs; ++i)
                infos.push_back(*config::getInfo(i));
            config::shutdown();
        }
        return infos.data();
    }

    // Set by start() and read by TearDown; the throwaway start of kInfos leaves it alone because
    // it shuts down again itself.
    bool mStarted = false;
};

// Pins the index of selected names, since the bit positions in the masks and the literal indices
// in the other tests depend on the table's order.
TEST_F(ConfigTest, RegistrationTableByNameAndIndex) {
    start();
    EXPECT_EQ(config::getNumConfigs(), 51);
    const struct {
        const char* name;
        int index;
        const char* dir;
        bool updatable;
    } cases[] = {
        {"config", 0, "configs", true},
        {"content", 1, "configs", true},
        {"sounds", 2, "configs", true},
        {"purchases", 3, "configs", true},
        {"buildings", 4, "configs/logic", false},
        {"corporateHQ", 19, "configs/logic", false},
        {"corporation_bonuces", 25, "configs/logic", false},
        {"swearing", 35, "configs/logic", false},
        {"space_star_base", 50, "configs/logic", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config::getIndexByName(c.name), c.index) << c.name;
        EXPECT_STREQ(config::getName(c.index), c.name);
        EXPECT_STREQ(config::getInfo(c.index)->dir, c.dir) << c.name;
        EXPECT_TRUE(config::getInfo(c.index)->cacheable) << c.name;
        EXPECT_EQ(config::isUpdatable(c.index), c.updatable) << c.name;
    }
    EXPECT_EQ(config::getIndexByName(nullptr), -1);
    // The lookup is case-sensitive: "Config" is not "config", and an unknown name gives -1 just as
    // null does.
    EXPECT_EQ(config::getIndexByName("Config"), -1);
    // Valid indices are 0 to 50, so 51 is the first one past the end. For it, these two getters
    // return null.
    EXPECT_EQ(config::getName(51), nullptr);
    EXPECT_EQ(config::getMD5(51), nullptr);

    // The four calls below each raise an assert for the bad index and still return a harmless
    // value: an invalid element, null or false. The count of 4 would also catch a call that
    // asserted twice.
    test::AssertCapture asserts;
    EXPECT_FALSE(config::get(51).isValid());
    EXPECT_EQ(config::getInfo(51), nullptr);
    EXPECT_FALSE(config::isUpdatable(51));
    EXPECT_FALSE(config::set(51, nullptr, ""));
    EXPECT_EQ(asserts.count(), 4);
    EXPECT_TRUE(asserts.has("index < gNumConfigs"));
}

// With no cached copies, a start falls back to the default of each config and reports all of them
// in one event rather than one event per config.
TEST_F(ConfigTest, EmptyCacheLoadsEveryDefaultAndAnnouncesAll51) {
    writeAllDefaults();
    gUpdated.clear(); // the table's throwaway start announced too
    start();
    ASSERT_EQ(gUpdated.size(), 1u);
    EXPECT_EQ(gUpdated[0], kAll51);
    for (int i = 0; i < config::kNumConfigs; ++i) {
        EXPECT_EQ(idOf(i), config::getName(i));
        // The digest is taken over the file's own bytes, here the XML form. Saving the tree again
        // in binary and hashing that would give another value.
        EXPECT_EQ(config::getMD5(i), md5(document(config::getName(i), false))) << i;
    }
}

// A start with neither a cached nor a default copy still succeeds. It posts its event with mask 0,
// and the digest of a config without a version is an empty string, not null.
TEST_F(ConfigTest, MissingCopiesAreWarnedAndLeaveNoConfig) {
    test::LogCapture log;
    start();
    EXPECT_TRUE(log.contains("Fail to load config 'config' from cache!"));
    EXPECT_TRUE(log.contains("Fail to load config 'space_star_base' from cache!"));
    ASSERT_EQ(gUpdated.size(), 1u);
    EXPECT_EQ(gUpdated[0], 0u);
    EXPECT_FALSE(config::get(0).isValid());
    EXPECT_STREQ(config::getMD5(0), "");
}

TEST_F(ConfigTest, CacheFolderFallsBackToTheMainCacheAndAnnouncesOnlyChanges) {
    // Config 0 has both a default and a cached copy; the different ids show which one was loaded,
    // and the cached one has to win.
    root.write("data/configs/config.plist", document("default", false));
    root.write("cache/config.plist", document("main cache", true));
    root.write("cache/sounds.plist", document("sounds", true));
    start();
    EXPECT_EQ(idOf(0), "main cache");
    // Bits 0 and 2, for "config" and "sounds": 1 | 4 = 5. The other configs have no file anywhere
    // and so are left out of the mask.
    EXPECT_EQ(gUpdated.back(), (uint64_t(1) << 0) | (uint64_t(1) << 2));

    // No file in "event": the main cache's copy stays, nothing is announced.
    config::setCacheDir("event");
    // Switching to a folder that does not exist yet creates it.
    EXPECT_TRUE(std::filesystem::is_directory(root.file("cache/event")));
    EXPECT_EQ(gUpdated.back(), 0u);
    EXPECT_EQ(idOf(0), "main cache");

    root.write("cache/event/config.plist", document("event", true));
    // The file was written to "event" after the switch had already read that folder, so the main
    // cache's copy is still the current one and going back changes nothing. The following switch
    // to "event" is the first to read the new file.
    config::setCacheDir("");
    EXPECT_EQ(gUpdated.back(), 0u);
    config::setCacheDir("event");
    EXPECT_EQ(gUpdated.back(), uint64_t(1));
    EXPECT_EQ(idOf(0), "event");
    // Coming back reloads the main cache's copy, as its content differs from the event's. "sounds"
    // has no file in "event", so its copy stays through each switch and bit 2 does not appear.
    config::setCacheDir("");
    EXPECT_EQ(gUpdated.back(), uint64_t(1));
    EXPECT_EQ(idOf(0), "main cache");

    // The same name again changes nothing and posts nothing.
    const size_t events = gUpdated.size();
    config::setCacheDir("");
    EXPECT_EQ(gUpdated.size(), events);
}

// A change is judged by content and not by the folder it came from. The start leaves mask 1 as the
// newest entry, so the first 0 can only come from the switch itself.
TEST_F(ConfigTest, BetweenFoldersOfIdenticalFilesTheSwitchAnnouncesAnEmptyMask) {
    root.write("cache/config.plist", document("same", true));
    root.write("cache/event/config.plist", document("same", true));
    start();
    for (const char* dir : {"event", "", "event"}) {
        config::setCacheDir(dir);
        EXPECT_EQ(gUpdated.back(), 0u) << dir;
    }
}

TEST_F(ConfigTest, BrokenCacheCopyGivesWayToTheDefault) {
    root.write("data/configs/config.plist", document("default", false));
    // The text begins as a binary document does, so it gets as far as being read as one and fails
    // there. The start must then go on to the default instead of leaving config 0 empty.
    root.write("cache/config.plist", "SAS3_PBH but not a document");
    test::LogCapture log;
    test::AssertCapture asserts;
    start();
    EXPECT_EQ(idOf(0), "default");
    EXPECT_TRUE(log.contains("is not a valid plist document"));
}

// Covers a path that climbs out of the cache, an absolute path and a name with a space. Each must
// be refused with one log line.
TEST_F(ConfigTest, FolderNamesMustBeSafe) {
    start();
    test::LogCapture log;
    for (const char* bad : {"../up", "/abs", "a b"}) {
        config::setCacheDir(bad);
        // From the cache folder, "../up" would lead to "up" directly under the root, which is why
        // the test looks there.
        EXPECT_FALSE(std::filesystem::exists(root.file("up"))) << bad;
    }
    EXPECT_EQ(log.countOf("is not a valid name"), 3u);
}

// The application start answer: configs by name as Data elements.
struct Answer {
    // Owned by the Answer and released in its destructor. In a chain such as
    // Answer().add(...).post() that happens at the end of the statement, so the config store must
    // have its own copy of the bytes by the time processDownloaded runs.
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    ~Answer() { plist::Element::release(root); }
    // Returns the object itself so that several configs can be chained into one answer.
    Answer& add(const char* name, const std::string& bytes) {
        plist::Elem(root).addData(name, bytes.data(), uint32_t(bytes.size()));
        return *this;
    }
    void post() {
        // The event carries a pointer to this local element. It is valid only during send, and the
        // tests accordingly read the recorded result right after post().
        plist::Elem elem(root);
        event::send(EVENT_CONFIG_START_INFO, &elem);
    }
};

TEST_F(ConfigTest, AnswerIsPendingUntilAppliedAndCachedAsReceived) {
    root.write("data/configs/config.plist", document("default", false));
    start();
    const std::string xml = document("from server", false);
    const std::string binary = document("logic from server", true);
    test::LogCapture log;
    // One document in each form, plus a name that is not in the table. The unknown name is passed
    // over without failing the answer, whose result is still 0. "buildings" is accepted too,
    // although isUpdatable is false for it.
    Answer().add("config", xml).add("buildings", binary).add("unknown", xml).post();
    ASSERT_EQ(gRequestResults, std::vector<int>{0});
    // Receiving changes nothing yet: config 0 still reads its default, and config 4, which has no
    // file, stays invalid until the answer is applied.
    EXPECT_EQ(idOf(0), "default");
    EXPECT_FALSE(config::get(4).isValid());
    EXPECT_TRUE(
        log.contains("New config has been downloaded and ready for replace (name is 'config', size is " +
                     std::to_string(xml.size()) + ")"));

    config::processDownloaded(config::kAllConfigs);
    // Bits 0 and 4, so the mask is 1 | 16 = 17.
    EXPECT_EQ(gUpdated.back(), (uint64_t(1) << 0) | (uint64_t(1) << 4));
    EXPECT_EQ(idOf(0), "from server");
    EXPECT_EQ(idOf(4), "logic from server");
    EXPECT_TRUE(log.contains("Config with name 'config' has been updated"));
    EXPECT_FALSE(log.contains("Config with name 'buildings' has been updated"));
    EXPECT_EQ(config::getMD5(0), md5(xml));
    // The received bytes are cached without conversion: the XML document stays XML and the binary
    // one stays binary, under the same extension. This keeps the file's digest equal to the one
    // the server knows.
    EXPECT_EQ(root.read("cache/config.plist"), xml);
    EXPECT_EQ(root.read("cache/buildings.plist"), binary);

    // The next start finds the same digest, so the next check does not ask for it again.
    restart();
    EXPECT_EQ(config::getMD5(0), md5(xml));
    EXPECT_EQ(idOf(0), "from server");
    gs_protocol::KeyValues list;
    config::checkForUpdates(config::kAllConfigs, &list);
    // A check offers only the four updatable configs, so "buildings" is missing here in spite of
    // its new version. Each value is the digest held now, against which the server can compare its
    // own.
    ASSERT_EQ(list.values_size(), 4);
    EXPECT_EQ(list.values(0).key(), "config");
    EXPECT_EQ(list.values(0).value(), md5(xml));
}

// Two configs are pending. The first call applies only bit 2 and must leave config 0 pending, the
// second then applies it, and the third finds nothing left and posts a mask of 0.
TEST_F(ConfigTest, ApplyingHonoursTheMask) {
    start();
    Answer().add("config", document("a", true)).add("sounds", document("b", true)).post();
    config::processDownloaded(uint64_t(1) << 2);
    EXPECT_EQ(gUpdated.back(), uint64_t(1) << 2);
    EXPECT_FALSE(config::get(0).isValid());
    config::processDownloaded(config::kAllConfigs);
    EXPECT_EQ(gUpdated.back(), uint64_t(1));
    config::processDownloaded(config::kAllConfigs);
    EXPECT_EQ(gUpdated.back(), 0u);
}

TEST_F(ConfigTest, AnswerThatDoesNotParseKeepsTheCurrentVersion) {
    root.write("data/configs/config.plist", document("default", false));
    start();
    // Copied into a string of its own, so that the final comparison sets the old digest against
    // the current one even if getMD5 returns the same buffer both times.
    const std::string digest = config::getMD5(0);
    test::LogCapture log;
    test::AssertCapture asserts;
    Answer().add("config", "<plist>broken").post();
    // A broken document must not cost the version in use: the mask stays 0, and both the tree and
    // its digest remain those of the default.
    config::processDownloaded(config::kAllConfigs);
    EXPECT_EQ(gUpdated.back(), 0u);
    EXPECT_EQ(idOf(0), "default");
    EXPECT_EQ(config::getMD5(0), digest);
}

// With the ledger's figure set low, the 51 configs each served the dearest 1 MiB document
// (3-byte-named Bools) as an update, one after the other, and applied: the configs' share holds
// the current trees, the pending one and its received bytes, the heap stays within the figure,
// each config the share refuses writes one line and keeps what it had, and the next is served.
// Before the ledger the 51 trees and their bytes held 400 MiB.
TEST_F(ConfigTest, ConfigsServedWorstDocumentsStayWithinTheKeptShare) {
    writeAllDefaults();
    start();
    // 64 MiB for everything the ledger counts. The heap check at the end allows 8 MiB more, so the
    // peak may reach 72 MiB.
    constexpr uint64_t kFigure = 64u << 20;
    // Restores the ledger's total when the scope ends, also when a failed ASSERT leaves the test
    // early; the total is global and would otherwise limit the tests that follow.
    struct Figure {
        Figure() { ledger::_setTotal(kFigure); }
        ~Figure() { ledger::_setTotal(0); }
    } figure;
    // Must be read after the total has been lowered, because the share is derived from it.
    const uint64_t share = ledger::shareOf(plist::Kept::configs);
    const std::string worst = test::worstDictBytes(1u << 20);
    struct Served {
        int refused = 0;
        int lines = 0;
        bool withinShare = true;
        bool smallServed = false;
    };
    // The measured block collects its findings in a Served, and they are checked once the
    // measurement is over.
    const test::HeapPeak<Served> heap = test::measureHeapPeak<Served>([&] {
        Served served;
        for (int i = 0; i < config::kNumConfigs; ++i) {
            plist::Element* info = plist::Element::create(plist::tDict, nullptr, nullptr);
            plist::Elem(info).addData(config::getInfo(i)->name, worst.data(), uint32_t(worst.size()));
            // A fresh capture for each round, so that a refusal and its number of lines are
            // credited to the config being served and not to an earlier one.
            const test::LogCapture log;
            config::applyUpdateResponseInfo(info);
            // Released before the update is applied, so the answer's copy of the document is gone
            // while the pending version is processed.
            plist::Element::release(info);
            config::processDownloaded(uint64_t(1) << i);
            const bool refused = log.contains("would pass what the program keeps (configs");
            served.refused += refused ? 1 : 0;
            const std::string text = log.text();
            // Counts all lines of a refused round, not just the refusal. If anything else were
            // logged, lines would exceed refused and the comparison after the loop would fail.
            if (refused) served.lines += int(std::count(text.begin(), text.end(), '\n'));
            served.withinShare = served.withinShare && ledger::charged(plist::Kept::configs) <= share;
            // Held back: a refused config keeps its default, a served one reads the document.
            const bool updated = config::get(i).getNumElems() > 1000;
            // Exactly one of the two must hold. Equal values mean that a config was replaced in
            // spite of a refusal, or that it kept its default without one; either failure is
            // recorded in the same flag.
            if (updated == refused) served.withinShare = false;
        }
        // The next update that fits is served.
        plist::Element* info = plist::Element::create(plist::tDict, nullptr, nullptr);
        const std::string small = document("small", true);
        // Uses the last config, after the loop has filled the share, to show that a refusal does
        // not block later updates that fit.
        plist::Elem(info).addData(config::getInfo(50)->name, small.data(), uint32_t(small.size()));
        config::applyUpdateResponseInfo(info);
        plist::Element::release(info);
        config::processDownloaded(uint64_t(1) << 50);
        served.smallServed = idOf(50) == "small";
        return served;
    });
    ASSERT_TRUE(heap.measured);
    const Served& served = heap.result;
    printf("51 configs: peak %.1f MiB over the figure of %.1f MiB, %d refused\n",
           double(heap.peak) / (1 << 20), double(kFigure) / (1 << 20), served.refused);
    EXPECT_TRUE(served.withinShare);
    // Makes sure the limit was really reached; if everything fitted, the checks on refusals would
    // prove nothing.
    EXPECT_GT(served.refused, 10);
    EXPECT_EQ(served.lines, served.refused) << "one line a refusal";
    EXPECT_TRUE(served.smallServed);
    // The answer's info tree with its copy of the document comes beside the figure.
    EXPECT_LE(heap.peak, (long long)(kFigure) + (8 << 20));
}

// An answer with an "error" dictionary counts as failed even though it also carries a config. The
// code 17 from that dictionary becomes the request's result.
TEST_F(ConfigTest, StartAnswerWithAnErrorIsReportedWithItsCode) {
    start();
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem error = plist::Elem(root).addDict("error");
    error.addInt("code", 17);
    error.addString("message", "boom");
    plist::Elem(root).addData("config", "x", 1);
    plist::Elem elem(root);
    test::LogCapture log;
    event::send(EVENT_CONFIG_START_INFO, &elem);
    plist::Element::release(root);
    EXPECT_EQ(gRequestResults, std::vector<int>{17});
    EXPECT_TRUE(log.contains(
        "Config update from application start request was failed with error code '17' and msg is 'boom'"));
    // An event without an answer reports nothing, so the number of results stays at 1.
    event::send(EVENT_CONFIG_START_INFO, nullptr);
    EXPECT_EQ(gRequestResults.size(), 1u);
}

TEST_F(ConfigTest, SetReplacesAtOnceAndDigestsTheBinaryFormWhenNoneIsGiven) {
    start();
    const size_t events = gUpdated.size();
    plist::Element* profile = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(profile).addString("id", "profile");
    uint32_t size = 0;
    // Saved before the call to set, because the tree is handed over there and the test does not
    // release it afterwards.
    void* bytes = plist::save(profile, true, &size);
    const std::string binary(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    ASSERT_TRUE(config::set(12, profile, ""));
    EXPECT_EQ(idOf(12), "profile");
    EXPECT_EQ(config::getMD5(12), md5(binary));
    EXPECT_EQ(root.read("cache/units.plist"), binary);
    // Unlike an applied update, set replaces the version at once and posts no update event, so its
    // caller gets no notification through this route.
    EXPECT_EQ(gUpdated.size(), events);

    plist::Element* other = plist::Element::create(plist::tDict, nullptr, nullptr);
    // A digest that is given is stored as it stands, without being compared with the content: this
    // one does not belong to the empty dictionary it comes with.
    ASSERT_TRUE(config::set(12, other, "0123456789abcdef0123456789abcdef"));
    EXPECT_STREQ(config::getMD5(12), "0123456789abcdef0123456789abcdef");
}

// The config cache makes room by age: a config cached past the share removes the oldest config of
// its folder first, never the one it writes; the next oldest stays while the write fits.
TEST_F(ConfigTest, AConfigCachedPastTheShareRemovesTheOldestConfigOfItsFolder) {
    start();
    const std::string older(2000, 'o');
    const char* const files[] = {"cache/config.plist", "cache/sounds.plist"};
    for (int i = 0; i < 2; ++i) {
        root.write(files[i], older);
        // Gives the files modification times of 1000 and 1001 seconds, which makes "config" the
        // older by one second. Written one right after the other, they might otherwise not be told
        // apart by age.
        const struct timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, root.file(files[i]).c_str(), times, 0), 0);
    }
    // The files were put there behind the ledger's back, so it has to walk the folders again to
    // learn their sizes and the new times.
    disk::walkAtStart();
    const std::string binary = test::plistBytes("id", 12);
    // Leaves room for one old file, the new one and 10 bytes. If the folder holds only the two
    // files and the new one takes b bytes, the share is 4000 - 2000 + b + 10 = 2010 + b. All three
    // need 4000 + b, so one must go; without "config" they need 2000 + b, which fits, and "sounds"
    // stays.
    const uint64_t share = disk::bytesOf(disk::Kind::configCache) - older.size() + binary.size() + 10;
    disk::_setShare(disk::Kind::configCache, share, 0);
    ASSERT_TRUE(config::set(12, plist::load(binary.data(), uint32_t(binary.size())), ""));
    EXPECT_EQ(root.read("cache/units.plist"), binary);
    EXPECT_FALSE(std::filesystem::exists(root.file("cache/config.plist")));
    EXPECT_TRUE(std::filesystem::exists(root.file("cache/sounds.plist")));
    EXPECT_LE(disk::bytesOf(disk::Kind::configCache), share);
    // Takes back the low share, which is global to the disk ledger.
    disk::_setShare(disk::Kind::configCache, 0, 0);
}

// The dearest XML shapes at their load's edge, and small documents of both forms, as either route
// hands them over (a config carried in the profile answer, an update answer): cached as the bytes
// received, read again by the next start with the digest the server gave (or the bytes' own when
// it gave none). The binary form of most of the dearest shapes needs more than its load's budget:
// a cache of the tree re-saved in binary, as before, would not load.
TEST_F(ConfigTest, AVersionReceivedIsCachedAsItsBytesAndReadAgainWithTheirDigest) {
    // Each shape gives the form received, the number of root members expected after loading, and
    // whether the tree would also survive being saved in binary.
    const struct Shape {
        const char* name;
        std::string bytes;
        uint32_t members; // of the root
        bool binaryLoads; // whether the tree's binary form would load again
    } shapes[] = {
        {"524,288 Bools in an Array", test::xmlBoolArrayBytes(1u << 19), 1u << 19, false},
        {"450,000 Ints in an Array",
         test::compactXml(false, 450000, [](uint32_t) { return "<integer>7</integer>"; }), 450000, false},
        {"524,288 empty Dicts in an Array",
         test::compactXml(false, 1u << 19, [](uint32_t) { return "<dict/>"; }), 1u << 19, false},
        {"360,000 Bools with 3-byte names",
         test::compactXml(true, 360000,
                          [](uint32_t i) { return "<key>" + test::plainName(i, 3) + "</key><true/>"; }),
         360000, false},
        {"100,000 empty Strings with 17-byte names",
         test::compactXml(
             true, 100000,
             [](uint32_t i) { return "<key>" + test::plainName(i, 17) + "</key><string></string>"; }),
         100000, true},
        {"a small binary document", document("binary", true), 1, true},
        {"a small XML document", document("xml", false), 1, true},
    };
    enum Route { profileAnswer, updateAnswer };
    start();
    for (const Shape& shape : shapes) {
        for (const Route route : {profileAnswer, updateAnswer}) {
            for (const bool digestGiven : {true, false}) {
                // Leaves three rounds per shape: the profile answer with and without a digest, and
                // the update answer.
                if (route == updateAnswer && !digestGiven) continue; // an update's digest is its bytes'
                const std::string row = std::string(shape.name) +
                                        (route == profileAnswer ? ", profile answer" : ", update answer") +
                                        (digestGiven ? "" : ", no digest");
                SCOPED_TRACE(row);
                const uint32_t size = uint32_t(shape.bytes.size());
                test::LogCapture log;
                if (route == profileAnswer) {
                    // Loaded against the configs' share, as the tree is about to become a config.
                    // It is handed to setReceived below and not released here.
                    plist::Element* parsed = plist::load(shape.bytes.data(), size, plist::Kept::configs);
                    ASSERT_NE(parsed, nullptr);
                    if (digestGiven) {
                        uint32_t binarySize = 0;
                        // Checks the table's own claim: save yields no buffer when the binary form
                        // could not be loaded again. One check per shape is enough, so it sits in
                        // the round with a digest.
                        void* binary = plist::save(parsed, true, &binarySize, plist::Kept::configs);
                        EXPECT_EQ(binary != nullptr, shape.binaryLoads);
                        kiv_free(binary);
                    }
                    const std::string given = digestGiven ? md5(shape.bytes) : "";
                    ASSERT_TRUE(config::setReceived(12, parsed, shape.bytes.data(), size, given.c_str()));
                } else {
                    Answer().add("units", shape.bytes).post();
                    config::processDownloaded(uint64_t(1) << 12);
                }
                // The same value is expected on each route, because an empty digest makes the
                // store compute it from the bytes received.
                EXPECT_EQ(config::getMD5(12), md5(shape.bytes));
                EXPECT_EQ(config::get(12).getNumElems(), shape.members);
                // Compared inside EXPECT_TRUE so that a failure prints the short text and not
                // documents of several megabytes.
                EXPECT_TRUE(root.read("cache/units.plist") == shape.bytes) << "cached as received";
                EXPECT_TRUE(log.contains("Config with name 'units' was successfully cached."));
                // Captures only what the restart logs. The checks below require that the cached
                // file is read without a single line from the plist code.
                const test::LogCapture restarted;
                restart();
                EXPECT_EQ(config::getMD5(12), md5(shape.bytes));
                EXPECT_EQ(config::get(12).getNumElems(), shape.members);
                EXPECT_FALSE(restarted.contains("is not a valid plist document")) << restarted.text();
                EXPECT_FALSE(restarted.contains("plist: ")) << restarted.text();
            }
        }
    }
    test::AssertCapture asserts;
    // The index is checked first: an index past the end gives false and an assert, and nothing is
    // stored.
    EXPECT_FALSE(config::setReceived(51, nullptr, "x", 1, ""));
    EXPECT_TRUE(asserts.has("index < gNumConfigs"));
}

// Without the bytes received (a version set as a tree, or an update whose bytes the ledger would
// not keep beside its tree) the cache is written in the first form whose load takes it again,
// binary before XML, with the digest of what was written; when neither form would load within
// the configs' share the cache keeps its older file, and the forms held back are said.
TEST_F(ConfigTest, WithoutItsBytesAVersionIsCachedInAFormThatLoadsOrTheOlderFileStays) {
    // Builds a tree without any received bytes. The caller hands it straight to set, which is why
    // nothing releases it here.
    const auto bools = [](uint32_t count, uint32_t nameLength) {
        plist::Element* tree = plist::Element::create(plist::tDict, nullptr, nullptr);
        for (uint32_t i = 0; i < count; ++i)
            plist::Elem(tree).addBool(test::plainName(i, nameLength).c_str(), true);
        return tree;
    };
    const struct Case {
        const char* name;
        uint32_t members;
        uint32_t nameLength;
        uint64_t figure;    // the ledger's total; 0 for its own
        const char* cached; // "binary", "XML" or "older"
        size_t heldBack;    // forms the save held back, one line each
    } cases[] = {
        {"a small tree", 1, 3, 0, "binary", 0},
        {"300,000 Bools with 3-byte names", 300000, 3, 0, "binary", 0},
        {"360,000 Bools with 3-byte names", 360000, 3, 0, "XML", 1},
        {"100,000 Bools with 3-byte names past a 3.2 MiB share", 100000, 3, 4u << 20, "older", 2},
    };
    start();
    const std::string older = document("older", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with this file in the cache, so finding it unchanged afterwards shows
        // that neither form was written.
        root.write("cache/units.plist", older);
        struct Figure {
            explicit Figure(uint64_t bytes) { ledger::_setTotal(bytes); }
            ~Figure() { ledger::_setTotal(0); }
        };
        test::LogCapture log;
        {
            // The lowered total applies to the set alone. It is restored at the end of this block,
            // so the restart below loads under the ledger's own figure.
            const Figure figure(c.figure);
            ASSERT_TRUE(config::set(12, bools(c.members, c.nameLength), ""));
        }
        // Binary is tried first: 0 lines mean it was written, 1 that XML was written in its place,
        // and 2 that both forms were held back and the older file stays.
        EXPECT_EQ(log.countOf("it is not saved"), c.heldBack) << log.text();
        const std::string file = root.read("cache/units.plist");
        // The comparison with the older file has to come first, since that file is binary itself
        // and would otherwise be taken for a newly written one.
        const std::string form = file == older                    ? "older"
                                 : file.rfind("SAS3_PBH", 0) == 0 ? "binary"
                                 : file.rfind("<?xml", 0) == 0    ? "XML"
                                                                  : "other";
        EXPECT_EQ(form, c.cached);
        // When the older file stays, the digest in memory belongs to the new tree and not to the
        // file, so the two can be compared only after the restart.
        if (form != "older") {
            EXPECT_EQ(config::getMD5(12), md5(file)) << "the digest of what the next start reads";
        }
        restart();
        EXPECT_EQ(config::getMD5(12), md5(file));
        // The older document has a single member, its id; otherwise the full tree must come back
        // from the cache.
        EXPECT_EQ(config::get(12).getNumElems(), form == "older" ? 1u : c.members);
    }

    // An update whose bytes the configs' share would not keep beside its tree: the tree's form.
    constexpr uint32_t kMembers = 30000;
    const std::string received = test::plistBytes([&](plist::Elem dict) {
        for (uint32_t i = 0; i < kMembers; ++i)
            dict.addBool(test::plainName(i, 3).c_str(), true);
    });
    uint64_t tree = 0;
    {
        // Loads the document once only to learn its cost. The charge with the tree loaded, less
        // the charge after its release, is what the tree takes: 5 MiB before and 3 MiB after would
        // give 2 MiB.
        plist::Element* measured =
            plist::load(received.data(), uint32_t(received.size()), plist::Kept::configs);
        ASSERT_NE(measured, nullptr);
        tree = ledger::charged(plist::Kept::configs);
        plist::Element::release(measured);
        tree -= ledger::charged(plist::Kept::configs);
    }
    const uint64_t held = ledger::charged(plist::Kept::configs);
    // Room for what is held now, the new tree and half of the block its bytes would need. The tree
    // therefore fits, but tree and bytes together do not.
    const uint64_t share = held + tree + plist::heapBlockSize(received.size()) / 2;
    test::LogCapture log;
    {
        // The ledger is set by its total and not by a single share, so the wanted share is scaled
        // up by the inverse of the configs' fraction. The 1 added makes up for the integer
        // division, which rounds down.
        struct Figure {
            explicit Figure(uint64_t bytes) { ledger::_setTotal(bytes); }
            ~Figure() { ledger::_setTotal(0); }
        } figure(share * ledger::kDocuments / ledger::kShares[int(plist::Kept::configs)].bytes + 1);
        Answer().add("units", received).post();
        config::processDownloaded(uint64_t(1) << 12);
    }
    EXPECT_TRUE(log.contains("a config's received bytes")) << log.text();
    const std::string file = root.read("cache/units.plist");
    // The update is still applied, and since the bytes were dropped the cache is written from the
    // tree. The binary form loads again, so it is taken at the first attempt and no form is held
    // back.
    EXPECT_EQ(file.rfind("SAS3_PBH", 0), 0u);
    EXPECT_EQ(log.countOf("it is not saved"), 0u) << log.text();
    restart();
    EXPECT_EQ(config::getMD5(12), md5(file));
    EXPECT_EQ(config::get(12).getNumElems(), kMembers);
}

// The list is the overlap of the mask and the updatable configs, ordered by index. The second row
// names bits 3, 1 and 20: 20 is dropped as not updatable, and 1 comes before 3.
TEST_F(ConfigTest, CheckListsTheUpdatableConfigsOfTheMaskInOrder) {
    root.write("data/configs/sounds.plist", document("s", false));
    start();
    const struct {
        uint64_t mask;
        std::vector<std::string> keys;
    } cases[] = {
        {config::kAllConfigs, {"config", "content", "sounds", "purchases"}},
        {(uint64_t(1) << 3) | (uint64_t(1) << 1) | (uint64_t(1) << 20), {"content", "purchases"}},
        {uint64_t(1) << 4, {}},
    };
    for (const auto& c : cases) {
        gs_protocol::KeyValues list;
        // An entry left over from earlier use; the check must clear the list before filling it, or
        // the sizes below would be one too high.
        list.add_values()->set_key("stale");
        config::checkForUpdates(c.mask, &list);
        ASSERT_EQ(list.values_size(), int(c.keys.size())) << c.mask;
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(list.values(int(i)).key(), c.keys[i]);
    }
    gs_protocol::KeyValues list;
    config::checkForUpdates(config::kAllConfigs, &list);
    // "sounds" is third in the list and sends the digest of its default. "config" has no version,
    // so it is listed with an empty digest instead of being left out.
    EXPECT_EQ(list.values(2).value(), md5(document("s", false)));
    EXPECT_EQ(list.values(0).value(), "");
    // With a list given, the check only fills it; no request is made and so no result is reported.
    EXPECT_TRUE(gRequestResults.empty());

    // Nothing to send: reported at once with 0.
    config::checkForUpdates(uint64_t(1) << 4, nullptr);
    // Without a list the check would send a request of its own. Config 4 is not updatable, so
    // nothing remains to ask for, and the waiting code still gets its completion event.
    EXPECT_EQ(gRequestResults, std::vector<int>{0});
}

bool loadingRuns() {
    return false;
}
bool loadingDone() {
    return true;
}

// An activation checks for updates only once the hook reports the initial loading over; without a
// game-server client the check fails at once and reports -1.
TEST_F(ConfigTest, ActivationChecksForUpdatesOnlyAfterTheInitialLoading) {
    start();
    const struct {
        const char* name;
        config::InitialLoadingHook hook;
        std::vector<int> results;
    } cases[] = {
        {"no hook", nullptr, {}},
        {"loading runs", &loadingRuns, {}},
        {"loading done", &loadingDone, {-1}},
    };
    test::LogCapture quiet;
    for (const auto& c : cases) {
        // Cleared for each row, so an empty expectation really means that this activation started
        // no check.
        gRequestResults.clear();
        config::setInitialLoadingHook(c.hook);
        event::send(EVENT_APP_ACTIVATED, nullptr);
        EXPECT_EQ(gRequestResults, c.results) << c.name;
    }
    // The hook is kept outside the fixture, so it is taken out again before the next test.
    config::setInitialLoadingHook(nullptr);
}

TEST_F(ConfigTest, LocalizationTakesItsLanguagesFromConfigZero) {
    // The languages come from a dictionary of booleans in config 0; this document names two of
    // them and leaves out the others.
    plist::Element* languagesDoc = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem languages = plist::Elem(languagesDoc).addDict("languages");
    languages.addBool("english", true);
    languages.addBool("german", true);
    uint32_t size = 0;
    void* bytes = plist::save(languagesDoc, false, &size);
    root.write("data/configs/config.plist", std::string(static_cast<const char*>(bytes), size));
    kiv_free(bytes);
    plist::Element::release(languagesDoc);

    // Localization is initialised before the configs start, so it is already there when the start
    // announces config 0.
    localization::init();
    start();
    EXPECT_TRUE(localization::isLanguageSupported(2));
    EXPECT_FALSE(localization::isLanguageSupported(1));
    EXPECT_EQ(localization::getLanguage(), 0);

    // A change of another config leaves the languages alone.
    localization::setLanguageSupported(1, true);
    Answer().add("sounds", document("x", true)).post();
    config::processDownloaded(config::kAllConfigs);
    EXPECT_TRUE(localization::isLanguageSupported(1));
    config::shutdown();
    // The store is shut down here, ahead of localization, so TearDown must not do it a second
    // time.
    mStarted = false;
    localization::shutdown();
}

// The exception reports follow the switch "handle_errors" of the dictionary "analytics" in config
// "config", whenever that config is applied; reports go to the game-server stand-in.
class ConfigAnalyticsTest : public ConfigTest {
protected:
    static test::GameServer& game() {
        // One server for all tests of the group, created on first use; SetUp resets it so that
        // requests of an earlier test are not counted.
        static test::GameServer instance;
        return instance;
    }
    static bool param(int id, char* buffer, int size) {
        snprintf(buffer, size_t(size), "param%d", id);
        return true;
    }
    static const char* accountId() { return "account-7"; }

    void SetUp() override {
        ConfigTest::SetUp();
        ASSERT_TRUE(game().running());
        game().reset();
        kiv_curl::setCaFile(game().caFile().c_str());
        platform::setGetParamCallback(&param);
        // The account, device ids, base URL and certificate file are all set before the client is
        // initialised, so that its requests can reach the local server.
        GSProtocol::InfoSources sources;
        sources.accountId = &accountId;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds("device-1", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(game().baseURL().c_str()));
        ASSERT_TRUE(GSProtocol::init());
        event::send(EVENT_ACCOUNT_ID_CHANGED, nullptr);
        game_analytics::_reset();
        ASSERT_TRUE(game_analytics::init());
        // Reached only when each step above succeeded, as a failed ASSERT returns from SetUp
        // early. TearDown runs even then, and the flag keeps it from shutting down a client that
        // was never fully set up.
        mClient = true;
    }
    void TearDown() override {
        // The analytics go down before the protocol client they send through, and both before the
        // base class shuts the configs down.
        if (mClient) {
            game_analytics::shutdown();
            game_analytics::_reset();
            GSProtocol::shutdown();
            GSProtocol::_resetInfo();
            platform::reset();
            kiv_curl::setCaFile(nullptr);
        }
        ConfigTest::TearDown();
    }

    // The "config" document with an "analytics" dictionary built by fill; none when fill is null.
    static std::string mainConfig(void (*fill)(plist::Elem analytics)) {
        content_test::Doc doc;
        doc.elem().addString("id", "config");
        // With a null fill the dictionary itself is missing, while a fill that adds nothing leaves
        // it present but empty; the tests need both cases.
        if (fill) fill(doc.elem().addDict("analytics"));
        return doc.bytes(false);
    }
    // Reports one new exception and counts the reports the stand-in received for it.
    size_t reportsOf(const std::string& message) {
        game_analytics::trackException("Lua Error", message.c_str(), false);
        // Requests advance only while update is called, so the loop drives them until none is
        // pending. The 20 seconds merely keep a hanging request from blocking the run. With
        // reports off nothing is pending, and the loop ends at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (GSProtocol::hasPendingRequests() && std::chrono::steady_clock::now() < deadline) {
            vary::update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(GSProtocol::hasPendingRequests());
        size_t count = 0;
        // Adds 1 for a request that has the exception path and also a valid signature; anything
        // else adds 0. The reset afterwards means the next call counts only its own reports.
        for (const test::GameRequest& request : game().requests())
            count += request.path == game_analytics::kTrackExceptionPath && request.signatureValid;
        game().reset();
        return count;
    }

    bool mClient = false;
};

TEST_F(ConfigAnalyticsTest, ReportsFollowHandleErrorsOfTheAppliedMainConfig) {
    struct Case {
        const char* name;
        void (*fill)(plist::Elem analytics);
        size_t reports;
    };
    const Case cases[] = {
        {"on", [](plist::Elem a) { a.addBool("handle_errors", true); }, 1},
        {"off", [](plist::Elem a) { a.addBool("handle_errors", false); }, 0},
        {"absent", [](plist::Elem) {}, 0},
        {"no analytics dictionary", nullptr, 0},
        {"not a boolean", [](plist::Elem a) { a.addInt("handle_errors", 1); }, 0},
    };
    // Each row starts from the opposite state, so a row that is not applied shows.
    const std::string on = mainConfig([](plist::Elem a) { a.addBool("handle_errors", true); });
    const std::string off = mainConfig([](plist::Elem a) { a.addBool("handle_errors", false); });
    root.write("data/configs/config.plist", off);
    start();
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the row "on" the config before is off, so the three counts are 0, 0 and 1; for "off"
        // they are 1, 1 and 0. The rows without a usable switch behave like "off", even the
        // integer 1, which is not taken for true.
        const std::string before = c.reports ? off : on;
        Answer().add("config", before).post();
        config::processDownloaded(config::kAllConfigs);
        EXPECT_EQ(reportsOf("before " + std::to_string(row)), c.reports ? 0u : 1u);

        Answer().add("config", mainConfig(c.fill)).post();
        EXPECT_EQ(reportsOf("pending " + std::to_string(row)), c.reports ? 0u : 1u)
            << "a received config counts once it is applied";
        config::processDownloaded(config::kAllConfigs);
        EXPECT_EQ(reportsOf("applied " + std::to_string(row)), c.reports);
        // The row number goes into each message, as in "before 0" and "applied 0", so that each
        // report is a new exception.
        ++row;
    }
}

// The switch works for a default copy loaded at start as well as for an update. Until a config has
// been applied, reports are off, which the first count of 0 shows.
TEST_F(ConfigAnalyticsTest, DefaultCopyAppliedAtStartSwitchesReportsOn) {
    root.write("data/configs/config.plist",
               mainConfig([](plist::Elem a) { a.addBool("handle_errors", true); }));
    EXPECT_EQ(reportsOf("before the configs"), 0u);
    start();
    EXPECT_EQ(reportsOf("after the configs"), 1u);
}

} // namespace

} // namespace config_test
