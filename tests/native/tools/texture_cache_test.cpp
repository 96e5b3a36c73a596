/*
 * Drives the texture cache through its public calls and checks the outcome on real files below the
 * fixture's storage roots. Most tests follow one path: plant files or a history, apply settings,
 * store or load textures, send an application event, then read the history document back from
 * disk. The cache keeps its history in memory and writes changes out on deactivation, so that
 * event has to come before a check of saved entries. Free space comes from a replaceable global,
 * which lets a test set the disk's condition. The last test works without the fixture and covers
 * the parsing of history bytes alone.
 */
#include "native/tools/texture_cache.h"

#include "native/core/disk_ledger.h"
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

#include "native/core/event.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/plist/writer.h"
#include "native/core/time.h"
#include "native/tools/tools.h"
#include "tests/native/core/file_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace texture_cache_test {

namespace {

using texture_cache::Settings;

// In seconds, the unit of the history's times and of getSecondsSince1970.
constexpr int64_t kHour = 3600;

// Read by the callback at the moment it is called, so a test can change the free space between two
// stores. SetUp puts it back, which keeps one test's small disk from reaching the next.
int64_t gFreeSpace = 1LL << 40; // a large disk
int64_t freeSpace(const char*) {
    return gFreeSpace;
}

// The other fields keep their defaults: a 250 MB minimum, a 24 hour age limit and no check on
// activation. The autoRemove argument also decides whether a history exists at all, so tests that
// read the history need true.
Settings enabledSettings(bool autoRemove) {
    Settings settings;
    settings.enabled = true;
    settings.autoRemoveEnabled = autoRemove;
    return settings;
}

class TextureCacheTest : public test::FileFixture {
protected:
    // The cache starts last, when the file roots, events, plist and the free space callback are in
    // place, and TearDown stops it first for the same reason.
    void SetUp() override {
        FileFixture::SetUp();
        event::init();
        plist::init();
        gFreeSpace = 1LL << 40;
        platform::setGetFreeSpaceCallback(&freeSpace);
        texture_cache::init();
    }
    void TearDown() override {
        texture_cache::shutdown();
        platform::reset();
        plist::shutdown();
        event::shutdown();
        event::_reset();
        FileFixture::TearDown();
    }

    // A full path for calls that go round the file module, such as utimensat.
    std::string storagePath(const std::string& relative) const {
        return roots[file::stPersistentStorage] + "/" + relative;
    }
    bool existsInStorage(const std::string& relative) const {
        return file::isExists(file::stPersistentStorage, relative.c_str());
    }

    // Writes the history document with the given entries (cache file name, time) and a file for each.
    void writeHistory(const std::vector<std::pair<std::string, int64_t>>& entries) {
        // The folder has to exist before the entry files are written. A failed ASSERT in this
        // helper ends the helper alone; the calling test carries on.
        ASSERT_TRUE(file::createDirectotyAtPath(file::stPersistentStorage, texture_cache::kFolder));
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        for (const auto& [name, time] : entries) {
            plist::Elem(root).addDict(name.c_str()).addInt("time", int32_t(time));
            // A one-byte file for the entry, so that its presence later shows whether the cache
            // deleted it.
            ASSERT_TRUE(file::writeData(file::stPersistentStorage, name.c_str(), file::Reader::Document, "x",
                                        1, true, false));
        }
        ASSERT_TRUE(
            tools::savePlistToFile(texture_cache::kHistoryPath, file::stPersistentStorage, root, true));
        plist::Element::release(root);
    }

    // The names and times of the history document on disk; "<none>" when it cannot be read.
    std::vector<std::pair<std::string, int32_t>> historyOnDisk() const {
        // Reads the document itself, not the cache's memory, so a store shows up here after the
        // cache has saved. A caller that expects changes sends EVENT_APP_DEACTIVATED first.
        std::vector<std::pair<std::string, int32_t>> out;
        plist::Element* root =
            tools::loadPlistFromFile(texture_cache::kHistoryPath, file::stPersistentStorage);
        // One made-up entry instead of an empty list: a test that expects empty() then fails when
        // the document is missing, and passes for a readable document without entries.
        if (!root) return {{"<none>", 0}};
        plist::Elem elem(root);
        // A missing time reads as -1, which no test here plants, so it can't be mistaken for a
        // stored one.
        for (uint32_t i = 0; i < elem.getNumElems(); ++i)
            out.emplace_back(elem.getElementAt(i).getName(),
                             elem.getElementAt(i).getElement("time").getInt(-1));
        plist::Element::release(root);
        return out;
    }

    // The refusal text can't equal a real result, as the accepted paths begin with the cache
    // folder.
    static std::string cachePath(int storage, const char* path) {
        file::Path out;
        return texture_cache::getCachePath(storage, path, out) ? std::string(out.c_str()) : "<refused>";
    }
};

TEST_F(TextureCacheTest, CachePathsAreFlatAndDistinct) {
    struct Case {
        int storage;
        const char* path;
        const char* expected;
    };
    // The flat name is the storage's name, a dot, then the path with '/' turned into '.', '.' into
    // "-." and '-' into "--". So "a/-b" gives "a.--b" while "a-/b" gives "a--.b": a dot that
    // stands for a slash has an even number of dashes before it, one that stands for a dot an odd
    // number.
    const Case cases[] = {
        {file::stData, "ui/icons/star.png", "texcache/4.0.1/Data.ui.icons.star-.png"},
        {file::stData, "a/b.png", "texcache/4.0.1/Data.a.b-.png"},
        {file::stData, "a.b.png", "texcache/4.0.1/Data.a-.b-.png"},
        {file::stDocuments, "a-b", "texcache/4.0.1/Documents.a--b"},
        {file::stCache, "a/-b", "texcache/4.0.1/Cache.a.--b"},
        {file::stCache, "a-/b", "texcache/4.0.1/Cache.a--.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cachePath(c.storage, c.path), c.expected) << c.path;

    // Paths that differ only where the flat names would meet never share a cache file.
    const char* const pairs[][2] = {
        {"a/b.png", "a.b.png"}, {"a/-b", "a-/b"}, {"a./b", "a/.b"}, {"x/y", "x.y"}};
    // For instance "a./b" becomes "a-..b" and "a/.b" becomes "a.-.b". Without the escaping both
    // would be "a...b", and one texture would be loaded in place of the other.
    for (const auto& pair : pairs)
        EXPECT_NE(cachePath(file::stData, pair[0]), cachePath(file::stData, pair[1])) << pair[0];
}

TEST_F(TextureCacheTest, RefusesSourcesThatAreNoSafeNames) {
    struct Case {
        int storage;
        const char* path;
    };
    // Null, empty, climbing, absolute, doubled-slash and blank-holding paths come first, then a
    // good path with storage numbers that name no storage, including the one just past the last.
    const Case cases[] = {
        {file::stData, nullptr},
        {file::stData, ""},
        {file::stData, "../x.png"},
        {file::stData, "a/../b.png"},
        {file::stData, "/etc/passwd"},
        {file::stData, "a//b.png"},
        {file::stData, "a b.png"},
        {file::stNone, "a.png"},
        {-1, "a.png"},
        {file::numStorageTypes, "a.png"},
    };
    // With the cache on and the disk large, a false from store comes from the name and not from
    // the settings.
    texture_cache::setSettings(enabledSettings(false));
    for (const Case& c : cases) {
        EXPECT_EQ(cachePath(c.storage, c.path), "<refused>") << (c.path ? c.path : "(null)");
        EXPECT_FALSE(texture_cache::store(c.storage, c.path, "abc", 3));
        EXPECT_FALSE(texture_cache::isCached(c.storage, c.path));
    }
    // A path that would not fit the storage's path length is refused rather than cut short.
    const std::string longPath(400, 'a');
    // 400 + 1 + 200 = 601 characters, before the cache folder and the storage's name are put in
    // front.
    const std::string longer = longPath + "/" + std::string(200, 'b');
    EXPECT_EQ(cachePath(file::stData, longer.c_str()), "<refused>");
}

TEST_F(TextureCacheTest, StoreWritesTheCacheFileAndItsHistoryEntry) {
    texture_cache::setSettings(enabledSettings(true));
    // Taken before the store; together with the clock read after it, it brackets the entry's time
    // without relying on an exact second.
    const int64_t before = kiv_time::getSecondsSince1970();
    ASSERT_TRUE(texture_cache::store(file::stData, "a/b.png", "pixels", 6));
    EXPECT_EQ(read(file::stPersistentStorage, "texcache/4.0.1/Data.a.b-.png"), "pixels");
    EXPECT_TRUE(texture_cache::isCached(file::stData, "a/b.png"));
    // The neighbour whose unescaped name would be the same must not be found through the file just
    // stored.
    EXPECT_FALSE(texture_cache::isCached(file::stData, "a.b.png"));

    event::send(EVENT_APP_DEACTIVATED, nullptr); // saves the changed history
    const auto history = historyOnDisk();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].first, "texcache/4.0.1/Data.a.b-.png");
    EXPECT_GE(history[0].second, before);
    EXPECT_LE(history[0].second, kiv_time::getSecondsSince1970());

    uint32_t size = 0;
    void* data = texture_cache::load(file::stData, "a/b.png", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "pixels");
    // The buffer from load belongs to the caller, who gives it back with kiv_free.
    kiv_free(data);

    // Takes away the file and the entry in memory. The document on disk still lists the entry
    // until the next deactivation saves it.
    texture_cache::remove(file::stData, "a/b.png");
    EXPECT_FALSE(texture_cache::isCached(file::stData, "a/b.png"));
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    EXPECT_TRUE(historyOnDisk().empty());
}

// While the cache keeps a history, the cache folder's files the history does not list go when it is
// taken; without a history (auto removal off) the cache's files stay.
TEST_F(TextureCacheTest, AHistoryTakenRemovesTheCachedFilesItDoesNotList) {
    // Both rounds use the same files; the second writes again whatever the first left or removed.
    for (const bool autoRemove : {false, true}) {
        SCOPED_TRACE(autoRemove ? "with a history" : "without a history");
        const int64_t now = kiv_time::getSecondsSince1970();
        // The entry carries the present time, so its age gives no reason to remove it and the
        // listing alone decides.
        writeHistory({{"texcache/4.0.1/Data.listed-.png", now}});
        ASSERT_TRUE(file::writeData(file::stPersistentStorage, "texcache/4.0.1/Data.unlisted-.png",
                                    file::Reader::Document, "u", 1, true, false));
        test::LogCapture log;
        texture_cache::setSettings(enabledSettings(autoRemove));
        EXPECT_TRUE(existsInStorage("texcache/4.0.1/Data.listed-.png"));
        // The history document is not listed in itself, yet it must outlast the sweep. The log
        // line below counts one removed file, so it isn't counted either.
        EXPECT_TRUE(existsInStorage(texture_cache::kHistoryPath));
        EXPECT_EQ(existsInStorage("texcache/4.0.1/Data.unlisted-.png"), !autoRemove);
        EXPECT_EQ(log.countOf("removed 1 files their index does not list"), autoRemove ? 1u : 0u)
            << log.text();
        // Back to a disabled cache without a history, so that the next round reads the newly
        // written document from disk.
        texture_cache::setSettings(Settings());
    }
}

TEST_F(TextureCacheTest, DisabledCacheNeitherStoresNorLoadsAndIsClearedAfterLoading) {
    // A folder of another version, to show that the clearing takes the whole "texcache" tree and
    // not just the current version's folder.
    ASSERT_TRUE(file::createDirectotyAtPath(file::stPersistentStorage, "texcache/3.9.0"));
    ASSERT_TRUE(file::writeData(file::stPersistentStorage, "texcache/3.9.0/Data.old", file::Reader::Document,
                                "o", 1, true, false));
    ASSERT_TRUE(file::createDirectotyAtPath(file::stPersistentStorage, texture_cache::kFolder));
    ASSERT_TRUE(file::writeData(file::stPersistentStorage, "texcache/4.0.1/Data.a-.png",
                                file::Reader::Document, "p", 1, true, false));

    EXPECT_FALSE(texture_cache::isEnabled());
    EXPECT_FALSE(texture_cache::canStore());
    EXPECT_FALSE(texture_cache::store(file::stData, "b.png", "q", 1));
    // Not zero beforehand, so the check below proves that load wrote the size even though it
    // returned null.
    uint32_t size = 77;
    EXPECT_EQ(texture_cache::load(file::stData, "a.png", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(texture_cache::isCached(file::stData, "a.png")); // looks at the disk enabled or not

    // The cache is still off when the loading completes, and that is what makes it delete its
    // folders.
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);
    EXPECT_FALSE(file::isDirectoryExists(file::stPersistentStorage, "texcache"));
}

TEST_F(TextureCacheTest, FreeSpaceDecidesWhetherToStore) {
    struct Case {
        int64_t freeBytes;
        int32_t minMb;
        bool canStore;
    };
    // The minimum in force is the larger of minMb and 250, and a free space equal to it is enough:
    // 250 MB is 262,144,000 bytes, and one byte less is refused. 5000 MB is 5,242,880,000 bytes;
    // cut to 32 bits it would be 947,912,704 and fall below the 4096 MB minimum, so that row fails
    // if the free space is narrowed.
    const Case cases[] = {
        {-1, 1000000, false}, // the platform cannot tell: nothing is stored
        {-1, 0, false},
        {0, 250, false}, // the default minimum
        {250 * 1048576LL - 1, 250, false},
        {250 * 1048576LL, 250, true},
        {5000 * 1048576LL, 4096, true}, // above 2^32 bytes
        {0, 0, false},                  // a minimum below the default is the default
        {250 * 1048576LL - 1, 0, false},
        {250 * 1048576LL - 1, -5, false},
        {250 * 1048576LL, 0, true},
    };
    for (const Case& c : cases) {
        Settings settings = enabledSettings(false);
        settings.minStorageSpaceMb = c.minMb;
        texture_cache::setSettings(settings);
        // Set after the settings were applied: canStore and store have to ask for the free space
        // anew and not keep an earlier answer.
        gFreeSpace = c.freeBytes;
        EXPECT_EQ(texture_cache::canStore(), c.canStore) << c.freeBytes << " " << c.minMb;
        // The same name is stored in each row, so the later refusals also show that a file left by
        // an earlier store does not make store succeed.
        EXPECT_EQ(texture_cache::store(file::stData, "t.png", "x", 1), c.canStore) << c.freeBytes;
    }
}

// A cache filled past its share on disk removes its oldest files by their times, each from the
// history first; what it keeps stays within the share.
TEST_F(TextureCacheTest, AStorePastTheSharePutsOutTheOldestAndItsHistoryEntry) {
    texture_cache::setSettings(enabledSettings(true));
    const std::string pixels(1000, 'p');
    // Turning on the history writes an empty document at once, and its bytes count toward the
    // cache's share. If there is no such file the size is kInvalidSize, which must not enter the
    // sum.
    const uint64_t history = file::getFileSize(file::stPersistentStorage, texture_cache::kHistoryPath);
    // Room for three textures of 1000 bytes, the history, and 500 bytes for the history to grow. A
    // fourth texture would need 1000 more and can't fit without a removal.
    disk::_setShare(disk::Kind::textureCache, 3 * 1000 + (history == file::kInvalidSize ? 0 : history) + 500,
                    0);
    const char* const names[] = {"t0.png", "t1.png", "t2.png", "t3.png", "t4.png"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(texture_cache::store(file::stData, names[i], pixels.data(), int(pixels.size()))) << i;
        // The files' times order them, whatever the clock's step between stores.
        const std::string full = storagePath(cachePath(file::stData, names[i]));
        // Access and modification time in seconds: t0 gets 1000, t1 gets 1001 and so on. They are
        // set after the store, so a file being stored bears the present time and counts as the
        // newest while room is made for it.
        const struct timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, full.c_str(), times, 0), 0);
        // Checked after each store, so a cache that goes over its share and shrinks later would
        // fail.
        EXPECT_LE(disk::bytesOf(disk::Kind::textureCache), disk::shareBytes(disk::Kind::textureCache)) << i;
    }
    // Storing t3 puts out t0 and storing t4 puts out t1, which leaves t2, t3 and t4.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(texture_cache::isCached(file::stData, names[i]), i >= 2) << names[i];
    event::send(EVENT_APP_DEACTIVATED, nullptr); // saves the history
    std::vector<std::string> listed;
    for (const auto& entry : historyOnDisk())
        listed.push_back(entry.first);
    EXPECT_EQ(listed.size(), 3u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), cachePath(file::stData, names[i])), 0) << names[i];
    disk::_setShare(disk::Kind::textureCache, 0, 0);
}

// With min_storage_space_mb at 0 and with the free space unknown, nothing is stored.
TEST_F(TextureCacheTest, NothingIsStoredBelowTheDefaultFloorOrWithAnUnknownFreeSpace) {
    Settings settings = enabledSettings(false);
    settings.minStorageSpaceMb = 0;
    texture_cache::setSettings(settings);
    gFreeSpace = 100 * 1048576LL;
    EXPECT_FALSE(texture_cache::store(file::stData, "z.png", "x", 1));
    gFreeSpace = -1;
    settings.minStorageSpaceMb = 250;
    texture_cache::setSettings(settings);
    EXPECT_FALSE(texture_cache::store(file::stData, "z.png", "x", 1));
    // Neither refused store may leave a file behind.
    EXPECT_FALSE(texture_cache::isCached(file::stData, "z.png"));
}

TEST_F(TextureCacheTest, OldEntriesGoWithTheirFilesWhenTheLoadingCompletes) {
    const int64_t now = kiv_time::getSecondsSince1970();
    const std::string stays = "texcache/4.0.1/Data.stays";
    const std::string old = "texcache/4.0.1/Data.old";
    const std::string future = "texcache/4.0.1/Data.future";
    // The age is counted in whole hours: 24 hours and 59 minutes count as 24, which the limit of
    // 24 allows, while 25 hours do not pass. The missing minute leaves the test 60 seconds to run.
    // A time two hours ahead is removed too, since its age can't be told.
    writeHistory({{stays, now - 24 * kHour - 59 * 60}, {old, now - 25 * kHour}, {future, now + 2 * kHour}});

    texture_cache::setSettings(enabledSettings(true));
    // Loading the history does not yet remove entries by age; this event starts it.
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);
    EXPECT_TRUE(existsInStorage(stays));
    EXPECT_FALSE(existsInStorage(old));
    EXPECT_FALSE(existsInStorage(future));

    event::send(EVENT_APP_DEACTIVATED, nullptr);
    const auto history = historyOnDisk();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].first, stays);
}

// A limit of 0 hours switches removal by age off. An entry 1000 hours old outlasts both moments at
// which removal can happen, the end of loading and an activation with the check turned on.
TEST_F(TextureCacheTest, ZeroHoursNeverRemoves) {
    const int64_t now = kiv_time::getSecondsSince1970();
    const std::string old = "texcache/4.0.1/Data.old";
    writeHistory({{old, now - 1000 * kHour}});
    Settings settings = enabledSettings(true);
    settings.autoRemoveHours = 0;
    settings.autoRemoveValidateOnActivate = true;
    texture_cache::setSettings(settings);
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);
    event::send(EVENT_APP_ACTIVATED, nullptr);
    EXPECT_TRUE(existsInStorage(old));
}

TEST_F(TextureCacheTest, ActivationRemovesOldEntriesOnlyWhenConfigured) {
    texture_cache::setSettings(enabledSettings(true));
    // Sent first, because a history loaded after this event is checked for age at once, and the
    // steps below depend on that.
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);

    // Entries that became old while the program ran: planted through a reload of the history.
    const int64_t now = kiv_time::getSecondsSince1970();
    const std::string old = "texcache/4.0.1/Data.old";
    // Drops the history in memory, so the document planted next is neither overwritten nor
    // ignored: turning removal on again reads it from disk.
    texture_cache::setSettings(enabledSettings(false));
    writeHistory({{old, now - 30 * kHour}});
    Settings settings = enabledSettings(true);
    texture_cache::setSettings(settings); // loads the history and removes at once: loading is complete
    EXPECT_FALSE(existsInStorage(old));

    texture_cache::setSettings(enabledSettings(false));
    writeHistory({{old, now - 30 * kHour}});
    // With the limit at 0 the old entry gets into memory unharmed, which sets up the activation
    // checks below.
    settings.autoRemoveHours = 0; // loading the history removes nothing now
    texture_cache::setSettings(settings);
    EXPECT_TRUE(existsInStorage(old));
    // The history is already held, so this change neither reloads it nor removes by age. The 30
    // hour old entry now waits for an activation that is allowed to check.
    settings.autoRemoveHours = 24;
    texture_cache::setSettings(settings);
    event::send(EVENT_APP_ACTIVATED, nullptr);
    EXPECT_TRUE(existsInStorage(old));
    settings.autoRemoveValidateOnActivate = true;
    texture_cache::setSettings(settings);
    event::send(EVENT_APP_ACTIVATED, nullptr);
    EXPECT_FALSE(existsInStorage(old));
}

TEST_F(TextureCacheTest, SwitchingAutoRemovalOffDropsTheHistoryUnsaved) {
    texture_cache::setSettings(enabledSettings(true));
    EXPECT_TRUE(historyOnDisk().empty()); // created and written at once
    ASSERT_TRUE(texture_cache::store(file::stData, "a.png", "x", 1));
    texture_cache::setSettings(enabledSettings(false));
    // No history is held any more, so there is nothing to save, and the disk still has the empty
    // document written when the history began.
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    EXPECT_TRUE(historyOnDisk().empty());
    // Stores go on without a history.
    EXPECT_TRUE(texture_cache::store(file::stData, "b.png", "y", 1));
    EXPECT_TRUE(texture_cache::isCached(file::stData, "b.png"));
}

TEST_F(TextureCacheTest, ShutdownDoesNotSaveTheHistoryAndForgetsTheSettings) {
    texture_cache::setSettings(enabledSettings(true));
    ASSERT_TRUE(texture_cache::store(file::stData, "a.png", "x", 1));
    // The entry for a.png exists in memory alone at this point and goes with it.
    texture_cache::shutdown();
    EXPECT_TRUE(historyOnDisk().empty());
    EXPECT_FALSE(texture_cache::isEnabled());
    EXPECT_FALSE(texture_cache::getSettings().autoRemoveEnabled);

    // The config module starts first: what it delivers before the cache starts stays.
    texture_cache::setSettings(enabledSettings(true));
    // Has to leave settings given before it untouched; resetting them here would lose what the
    // config delivered.
    texture_cache::init();
    EXPECT_TRUE(texture_cache::isEnabled());
    ASSERT_TRUE(texture_cache::store(file::stData, "b.png", "y", 1));
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    const auto history = historyOnDisk();
    // Just b.png: the entry for a.png was never saved, so the history read after the restart did
    // not have it.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].first, "texcache/4.0.1/Data.b-.png");
}

TEST_F(TextureCacheTest, BrokenHistoryIsReplacedByAnEmptyOne) {
    // A text that is no plist, a plist whose root is an array where a dictionary is needed, and 12
    // bytes that do not load. The length is given because the bytes are not meant as text.
    const std::string contents[] = {"not a plist at all",
                                    "<plist><array><integer>1</integer></array></plist>",
                                    std::string("SAS3_PBH\xff\xff\xff\xff", 12)};
    for (const std::string& content : contents) {
        // Lets go of the history from the round before; otherwise turning it on below would keep
        // that one and not read the planted document.
        texture_cache::setSettings(enabledSettings(false));
        ASSERT_TRUE(file::createDirectotyAtPath(file::stPersistentStorage, texture_cache::kFolder));
        ASSERT_TRUE(file::writeData(file::stPersistentStorage, texture_cache::kHistoryPath,
                                    file::Reader::Document, content.data(), uint32_t(content.size()), true,
                                    false));
        texture_cache::setSettings(enabledSettings(true));
        // No event is sent in between, so the empty document must be written while the broken one
        // is being replaced.
        EXPECT_TRUE(historyOnDisk().empty()) << content;
    }
}

// The history is loaded while its empty arena is held: the door judges against the share less that
// arena. The dearest history a byte of the program's own records (an entry named
// "texcache/4.0.1/Data.NNNNNNN" holding its time), 128,511 entries, is taken, goes out again when
// an entry's time changes, and is taken again. One entry more is more than that load takes: it is
// kept aside byte for byte, and a new history begins; it is never replaced by an empty one.
TEST_F(TextureCacheTest, TheHistoryTheDoorLetsOutLoadsAgainAndOneTheLoadRefusesIsKeptAside) {
    constexpr uint32_t kEdge = 128511;
    // Seven digits with leading zeros, so 0 gives "0000000": the names are equally long and each
    // entry costs the same, which makes the edge a plain count. Digits need no escaping in the
    // flat name.
    const auto sourceOf = [](uint32_t i) {
        char name[16];
        snprintf(name, sizeof(name), "%07u", i);
        return std::string(name);
    };
    // The program's writer's bytes of count entries, as the cache names them.
    const auto historyBytes = [&](uint32_t count) {
        // The entries share the time 1000, which is very old, but no loading event is sent in this
        // test, so they are not removed by age. Their files don't exist, and the history keeps
        // them all the same.
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        for (uint32_t i = 0; i < count; ++i)
            plist::Elem(root)
                .addDict(cachePath(file::stData, sourceOf(i).c_str()).c_str())
                .addInt("time", 1000);
        uint32_t size = 0;
        void* bytes = plist::detail::writeDocument(root, true, &size);
        std::string out(static_cast<const char*>(bytes), size);
        kiv_free(bytes);
        plist::Element::release(root);
        return out;
    };
    // The raw bytes, where historyOnDisk gives parsed entries: this test must see a document
    // rewritten even when its entries are the same.
    const auto onDisk = [](const char* path) {
        uint32_t size = 0;
        void* data = file::readData(file::stPersistentStorage, path, file::Reader::Document, &size);
        std::string out = data ? std::string(static_cast<const char*>(data), size) : "<none>";
        kiv_free(data);
        return out;
    };
    // Off and then on again, because the cache reads the document when removal is switched on and
    // not when it was on already.
    const auto loadAgain = [] {
        texture_cache::setSettings(enabledSettings(false));
        texture_cache::setSettings(enabledSettings(true));
    };
    const auto writeHistoryBytes = [](const std::string& bytes) {
        ASSERT_TRUE(file::createDirectotyAtPath(file::stPersistentStorage, texture_cache::kFolder));
        ASSERT_TRUE(file::writeData(file::stPersistentStorage, texture_cache::kHistoryPath,
                                    file::Reader::Document, bytes.data(), uint32_t(bytes.size()), true,
                                    false));
    };
    const std::string edge = historyBytes(kEdge);
    writeHistoryBytes(edge);
    {
        const test::LogCapture log;
        loadAgain();
        // A load that is refused logs a line with this prefix, so a count of zero shows that the
        // edge was taken without complaint.
        EXPECT_EQ(log.countOf("plist: "), 0u) << log.text();
    }
    // Compared with == inside EXPECT_TRUE so that a failure does not print the documents: the
    // names alone, 27 characters each, come to about 3.4 million characters.
    EXPECT_TRUE(onDisk(texture_cache::kHistoryPath) == edge) << "taken as it is";
    // About 130 for each entry. This shows that the loaded history is charged to the ledger, and
    // close to its full cost.
    EXPECT_GT(ledger::charged(plist::Kept::textureHistory), 16700000u);

    // An entry's new time: the door lets the history out, and its load takes it again.
    ASSERT_TRUE(texture_cache::store(file::stData, sourceOf(0).c_str(), "x", 1));
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    const std::string saved = onDisk(texture_cache::kHistoryPath);
    EXPECT_FALSE(saved == edge) << "written again";
    EXPECT_EQ(historyOnDisk().size(), size_t(kEdge));
    {
        const test::LogCapture log;
        loadAgain();
        EXPECT_EQ(log.countOf("plist: "), 0u) << log.text();
    }
    EXPECT_TRUE(onDisk(texture_cache::kHistoryPath) == saved) << "taken as it is";
    // Neither load so far may have set a document aside, or the check for the refused one below
    // would prove nothing.
    EXPECT_FALSE(existsInStorage(texture_cache::kRefusedHistoryPath));

    // One entry more, which the door never writes: the load refuses it, and it is kept aside.
    const std::string past = historyBytes(kEdge + 1);
    writeHistoryBytes(past);
    {
        const test::LogCapture log;
        // The refusal happens here. The document has to be moved aside before the new history is
        // written, since both use the history's path.
        loadAgain();
        EXPECT_EQ(log.countOf("would pass what the program keeps (texture cache history"), 1u) << log.text();
        EXPECT_TRUE(log.contains(texture_cache::kRefusedHistoryPath)) << log.text();
    }
    EXPECT_TRUE(onDisk(texture_cache::kRefusedHistoryPath) == past) << "kept aside byte for byte";
    EXPECT_TRUE(historyOnDisk().empty()) << "a new history begins";
}

TEST_F(TextureCacheTest, HistoryEntriesOutsideTheCacheFolderAreDroppedNotDeleted) {
    ASSERT_TRUE(file::writeData(file::stPersistentStorage, "profile.plist", file::Reader::Document, "keep", 4,
                                true, false));
    ASSERT_TRUE(
        file::writeData(file::stDocuments, "profile.plist", file::Reader::Document, "keep", 4, true, false));
    // Far beyond the 24 hour limit, so an entry that was wrongly accepted would have its file
    // deleted.
    const int64_t old = kiv_time::getSecondsSince1970() - 100 * kHour;
    // Creates the cache folder and an empty document, which the hand-made one below replaces.
    writeHistory({});
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    // In turn: a path outside the folder, one that climbs back to the storage root, one that
    // climbs out of the storage into a folder beside it, the cache folder without a file name, a
    // file in a subfolder, and another version's folder. Two of them start with the right folder
    // and still lead to profile.plist files, so a check of the beginning alone is not enough.
    const char* const names[] = {"profile.plist",
                                 "texcache/4.0.1/../../profile.plist",
                                 "texcache/4.0.1/../../../documents/profile.plist",
                                 "texcache/4.0.1/",
                                 "texcache/4.0.1/a/b",
                                 "texcache/4.0.2/x"};
    for (const char* name : names)
        plist::Elem(root).addDict(name).addInt("time", int32_t(old));
    // A good name whose value is a number and not a dictionary.
    plist::Elem(root).addInt("texcache/4.0.1/Data.not-a-dict", int32_t(old));
    ASSERT_TRUE(tools::savePlistToFile(texture_cache::kHistoryPath, file::stPersistentStorage, root, true));
    plist::Element::release(root);

    texture_cache::setSettings(enabledSettings(true));
    // Removal by age runs now, the moment at which a bad entry would cost a file outside the
    // cache.
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);
    EXPECT_EQ(read(file::stPersistentStorage, "profile.plist"), "keep");
    EXPECT_EQ(read(file::stDocuments, "profile.plist"), "keep");
}

TEST_F(TextureCacheTest, EmptyOrUnreadableCacheFileLosesItsEntry) {
    texture_cache::setSettings(enabledSettings(true));
    // The file module refuses to write nothing: the failed store leaves no file behind.
    EXPECT_FALSE(texture_cache::store(file::stData, "empty.png", "", 0));
    EXPECT_FALSE(texture_cache::isCached(file::stData, "empty.png"));
    ASSERT_TRUE(texture_cache::store(file::stData, "empty.png", "e", 1));
    // Written behind the cache's back, because store refuses empty data. The history still lists
    // the file.
    dir.write("storage/texcache/4.0.1/Data.empty-.png", "");
    ASSERT_TRUE(texture_cache::store(file::stData, "full.png", "abc", 3));
    uint32_t size = 9;
    // The pointer is not checked, just the size; it is released whatever it is. This load also
    // drops the entry for empty.png from the history, as the list below shows.
    void* data = texture_cache::load(file::stData, "empty.png", &size);
    EXPECT_EQ(size, 0u);
    kiv_free(data);
    EXPECT_EQ(texture_cache::load(file::stData, "missing.png", &size), nullptr);
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    const auto history = historyOnDisk();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].first, "texcache/4.0.1/Data.full-.png");
    EXPECT_TRUE(texture_cache::isCached(file::stData, "empty.png")); // the file itself stays
}

TEST_F(TextureCacheTest, ClearRemovesEveryVersionAndStartsANewHistory) {
    texture_cache::setSettings(enabledSettings(true));
    ASSERT_TRUE(texture_cache::store(file::stData, "a.png", "x", 1));
    ASSERT_TRUE(file::createDirectotyAtPath(file::stPersistentStorage, "texcache/3.0.0"));
    // Deletes the whole tree, other versions included, and writes an empty history at once: the
    // check below reads it with no event in between.
    texture_cache::clear();
    EXPECT_FALSE(file::isDirectoryExists(file::stPersistentStorage, "texcache/3.0.0"));
    EXPECT_FALSE(texture_cache::isCached(file::stData, "a.png"));
    EXPECT_TRUE(historyOnDisk().empty());
}

TEST_F(TextureCacheTest, SettingsFromTheConfigDictionary) {
    // Each field differs from its default, so the results show which values were carried over and
    // which were reset.
    Settings current;
    current.autoRemoveEnabled = true;
    current.autoRemoveHours = 7;
    current.autoRemoveValidateOnActivate = true;
    current.enabled = true;
    current.minStorageSpaceMb = 1;

    plist::Element* empty = plist::Element::create(plist::tDict, nullptr, nullptr);
    // With no keys present, the switch and the minimum fall back to their defaults, false and 250,
    // while the three auto removal fields keep the values passed in.
    const Settings fromEmpty = texture_cache::readSettings(plist::Elem(empty), current);
    EXPECT_FALSE(fromEmpty.enabled);
    EXPECT_EQ(fromEmpty.minStorageSpaceMb, 250);
    EXPECT_TRUE(fromEmpty.autoRemoveEnabled);
    EXPECT_EQ(fromEmpty.autoRemoveHours, 7);
    EXPECT_TRUE(fromEmpty.autoRemoveValidateOnActivate);
    plist::Element::release(empty);

    plist::Element* full = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem dict(full);
    dict.addBool("enabled", true);
    dict.addInt("min_storage_space_mb", 10);
    dict.addBool("auto_remove_enabled", false);
    dict.addInt("auto_remove_hours", 48);
    dict.addBool("auto_remove_validate_on_activate", false);
    const Settings fromFull = texture_cache::readSettings(dict, current);
    EXPECT_TRUE(fromFull.enabled);
    // The 10 is passed on as given; the floor of 250 MB is applied when a store is judged, not
    // when the settings are read.
    EXPECT_EQ(fromFull.minStorageSpaceMb, 10);
    EXPECT_FALSE(fromFull.autoRemoveEnabled);
    EXPECT_EQ(fromFull.autoRemoveHours, 48);
    EXPECT_FALSE(fromFull.autoRemoveValidateOnActivate);
    plist::Element::release(full);

    // The defaults before any config arrives.
    const Settings start = texture_cache::getSettings();
    EXPECT_FALSE(start.enabled);
    EXPECT_EQ(start.minStorageSpaceMb, 250);
    EXPECT_FALSE(start.autoRemoveEnabled);
    EXPECT_EQ(start.autoRemoveHours, 24);
    EXPECT_FALSE(start.autoRemoveValidateOnActivate);
}

TEST_F(TextureCacheTest, StoresFromTwoThreadsKeepEveryHistoryEntry) {
    texture_cache::setSettings(enabledSettings(true));
    constexpr int kPerThread = 40;
    // The prefix gives each thread its own 40 names, so no entry is shared and a lost one shows as
    // a count below 80. The touch makes a second change to the history while the other thread may
    // be storing.
    auto storeMany = [](char prefix) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string path = std::string(1, prefix) + std::to_string(i) + ".png";
            EXPECT_TRUE(texture_cache::store(file::stData, path.c_str(), "x", 1));
            texture_cache::touch(file::stData, path.c_str());
        }
    };
    std::thread worker(storeMany, 'w');
    storeMany('m');
    // The save below must come after the last store of the worker, or the count would depend on
    // timing.
    worker.join();
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    EXPECT_EQ(historyOnDisk().size(), size_t(2 * kPerThread));
}

TEST(TextureCacheHistory, ParseKeepsOnlyValidRecords) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    // Four entries, of which two are valid: the one that climbs with ".." and the one that holds a
    // string are dropped. A dictionary without a time stays.
    plist::Elem elem(root);
    elem.addDict("texcache/4.0.1/Data.a").addInt("time", 5);
    elem.addDict("texcache/4.0.1/Data.no-time");
    elem.addDict("texcache/4.0.1/../x").addInt("time", 5);
    elem.addString("texcache/4.0.1/Data.s", "t");
    uint32_t size = 0;
    void* bytes = plist::save(root, true, &size);
    plist::Element::release(root);
    ASSERT_NE(bytes, nullptr);

    plist::Element* parsed = texture_cache::parseHistory(bytes, size, nullptr);
    // Released before the parsed tree is used, so the tree must not point into these bytes.
    kiv_free(bytes);
    ASSERT_NE(parsed, nullptr);
    plist::Elem history(parsed);
    ASSERT_EQ(history.getNumElems(), 2u);
    texture_cache::HistoryRecord record;
    ASSERT_TRUE(texture_cache::readHistoryRecord(history.getElement("texcache/4.0.1/Data.a"), record));
    EXPECT_STREQ(record.cachePath, "texcache/4.0.1/Data.a");
    EXPECT_EQ(record.time, 5);
    // The record still has the time 5 from the entry before, so the 0 checked next proves that a
    // missing time is written and not skipped.
    ASSERT_TRUE(texture_cache::readHistoryRecord(history.getElement("texcache/4.0.1/Data.no-time"), record));
    EXPECT_EQ(record.time, 0);
    plist::Element::release(parsed);

    // Bytes that are no plist, and no bytes at all, both give null and not an empty tree, which
    // lets the caller tell a broken history from an empty one.
    EXPECT_EQ(texture_cache::parseHistory("garbage!!", 9, nullptr), nullptr);
    EXPECT_EQ(texture_cache::parseHistory(nullptr, 0, nullptr), nullptr);
}

} // namespace

} // namespace texture_cache_test
