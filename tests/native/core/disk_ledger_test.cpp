#include "native/core/disk_ledger.h"

#include "tests/native/core/file_fixture.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using disk::Kind;

class DiskLedgerTest : public test::FileFixture {
protected:
    void TearDown() override {
        for (int k = 0; k < disk::kKinds; ++k)
            disk::_setShare(Kind(k), 0, 0);
        FileFixture::TearDown();
    }
    // What a walk of the storage folders finds of each kind, as the ledger would count it.
    struct Tally {
        uint64_t bytes[disk::kKinds] = {};
        uint32_t files[disk::kKinds] = {};
    };
    void tally(int storage, const std::string& full, const std::string& rel, Tally& out) {
        DIR* d = opendir(full.c_str());
        ASSERT_NE(d, nullptr) << full;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = full + "/" + name, relative = rel.empty() ? name : rel + "/" + name;
            struct stat st;
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            if (S_ISDIR(st.st_mode)) {
                tally(storage, path, relative, out);
            } else {
                const Kind kind = disk::kindOf(storage, relative.c_str());
                out.bytes[int(kind)] += uint64_t(st.st_size);
                ++out.files[int(kind)];
            }
        }
        closedir(d);
    }
    void expectLedgerIsTheWalk() {
        Tally t;
        for (int storage : {file::stDocuments, file::stCache, file::stPersistentStorage})
            tally(storage, roots[storage], "", t);
        for (int k = 0; k < disk::kKinds; ++k) {
            if (Kind(k) == Kind::log || Kind(k) == Kind::outside) continue;
            EXPECT_EQ(disk::bytesOf(Kind(k)), t.bytes[k]) << disk::nameOf(Kind(k));
            EXPECT_EQ(disk::filesOf(Kind(k)), t.files[k]) << disk::nameOf(Kind(k));
        }
    }
    bool write(int storage, const char* path, const std::string& bytes, bool append = false) {
        return file::writeData(storage, path, file::Reader::Document, bytes.data(), uint32_t(bytes.size()),
                               true, append);
    }
};

TEST_F(DiskLedgerTest, EveryNameHasTheKindOfItsTable) {
    struct Case {
        int storage;
        const char* path;
        Kind kind;
    };
    const Case cases[] = {
        {file::stDocuments, "profile.plist", Kind::player},
        {file::stDocuments, "profile.plist.damaged.2", Kind::player},
        {file::stDocuments, "z", Kind::player},
        {file::stDocuments, "z_rambler", Kind::player},
        {file::stDocuments, "terms_of_service", Kind::player},
        {file::stDocuments, "om", Kind::player},
        {file::stDocuments, "4.0.1.installed", Kind::player},
        {file::stDocuments, "purchaseCache.plist", Kind::player},
        {file::stDocuments, "x", Kind::player},
        {file::stDocuments, "big_requests_v2.plist", Kind::bigRequests},
        {file::stDocuments, "big_req_top.plist", Kind::bigRequests},
        {file::stDocuments, "il", Kind::pictures},
        {file::stDocuments, "offers/a.png", Kind::pictures},
        {file::stDocuments, "news/last.data", Kind::news},
        {file::stDocuments, "news/pic.png", Kind::news},
        {file::stPersistentStorage, "texcache/4.0.1/_history.plist", Kind::textureCache},
        {file::stPersistentStorage, "downloadable_content/base.zip", Kind::packs},
        {file::stPersistentStorage, "base_0123456789abcdef0123456789abcdef", Kind::packs},
        {file::stPersistentStorage, "base_0123456789abcdef0123456789abcdef.new", Kind::packs},
        {file::stPersistentStorage, "base_0123456789ABCDEF0123456789abcdef", Kind::scriptSaves},
        {file::stPersistentStorage, "base_0123456789abcdef0123456789abcde", Kind::scriptSaves},
        {file::stCache, "units.plist", Kind::configCache},
        {file::stCache, "server1/units.plist", Kind::configCache},
        {file::stNone, "/tmp/record", Kind::outside},
        // Names no other kind owns are a script's.
        {file::stDocuments, "my_save.plist", Kind::scriptSaves},
        {file::stDocuments, "zz", Kind::scriptSaves},
        {file::stDocuments, "saves/a.plist", Kind::scriptSaves},
        {file::stPersistentStorage, "mine.plist", Kind::scriptSaves},
        {file::stCache, "a/b/c.plist", Kind::scriptSaves},
        {file::stCache, "stale.bin", Kind::scriptSaves},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(disk::kindOf(c.storage, c.path)), int(c.kind)) << c.storage << " " << c.path;
    // The module normalises before it asks: the same name through "//" is the same kind.
    EXPECT_EQ(int(file::kindOf(file::stDocuments, "news//last.data")), int(Kind::news));
}

TEST_F(DiskLedgerTest, AWriteCountsItsNewSizeAndGivesBackTheOld) {
    ASSERT_TRUE(write(file::stDocuments, "a.plist", std::string(100, 'a')));
    EXPECT_EQ(disk::bytesOf(Kind::scriptSaves), 100u);
    EXPECT_EQ(disk::filesOf(Kind::scriptSaves), 1u);
    ASSERT_TRUE(write(file::stDocuments, "a.plist", std::string(40, 'b')));
    EXPECT_EQ(disk::bytesOf(Kind::scriptSaves), 40u);
    EXPECT_EQ(disk::filesOf(Kind::scriptSaves), 1u);
    ASSERT_TRUE(write(file::stDocuments, "a.plist", std::string(10, 'c'), true));
    EXPECT_EQ(disk::bytesOf(Kind::scriptSaves), 50u);
    ASSERT_TRUE(file::copy(file::stDocuments, "a.plist", file::stDocuments, "profile.plist"));
    EXPECT_EQ(disk::bytesOf(Kind::player), 50u);
    ASSERT_TRUE(file::rename(file::stDocuments, "a.plist", file::stDocuments, "big_req_a.plist"));
    EXPECT_EQ(disk::bytesOf(Kind::bigRequests), 50u);
    EXPECT_EQ(disk::bytesOf(Kind::scriptSaves), 0u);
    EXPECT_EQ(disk::filesOf(Kind::scriptSaves), 0u);
    ASSERT_TRUE(file::remove(file::stDocuments, "profile.plist"));
    EXPECT_EQ(disk::filesOf(Kind::player), 0u);
    expectLedgerIsTheWalk();
}

TEST_F(DiskLedgerTest, AKeptWritePastItsShareIsRefusedWholeWithOneLine) {
    disk::_setShare(Kind::player, 1000, 2);
    ASSERT_TRUE(write(file::stDocuments, "profile.plist", std::string(600, 'p')));
    {
        // The new file would stand beside the old until the rename: 1,200 bytes of 1,000.
        test::LogCapture log;
        EXPECT_FALSE(write(file::stDocuments, "profile.plist", std::string(600, 'q')));
        EXPECT_EQ(log.countOf("Disk: refused"), 1u) << log.text();
        EXPECT_TRUE(log.contains("player's documents"));
    }
    EXPECT_EQ(readText(file::stDocuments, "profile.plist"), std::string(600, 'p'));
    EXPECT_TRUE(write(file::stDocuments, "profile.plist", std::string(400, 'r')))
        << disk::bytesOf(Kind::player) << " " << disk::filesOf(Kind::player);
    // Past its file count: a new name's temporary file is one more.
    ASSERT_TRUE(write(file::stDocuments, "om", "o"));
    EXPECT_FALSE(write(file::stDocuments, "z", "z"));
    EXPECT_FALSE(write(file::stDocuments, "om", "oo")) << "a replacement needs its temporary file's room";
    EXPECT_FALSE(file::isExists(file::stDocuments, "z"));
    expectLedgerIsTheWalk();
}

TEST_F(DiskLedgerTest, TheStartsWalkCountsWhatIsThereAndRemovesWhatACrashLeft) {
    const std::string docs = roots[file::stDocuments], storage = roots[file::stPersistentStorage];
    ASSERT_EQ(mkdir((docs + "/news").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((storage + "/downloadable_content").c_str(), 0755), 0);
    dir.write("documents/profile.plist", std::string(300, 'p'));
    dir.write("documents/news/last.data", std::string(20, 'n'));
    dir.write("documents/big_req_a.plist", std::string(50, 'b'));
    dir.write("cache/units.plist", std::string(7, 'c'));
    const char* const leftovers[] = {"documents/profile.plist.tmp123_4", "documents/x.tmp",
                                     "storage/downloadable_content/base.new",
                                     "storage/downloadable_content/base.zip.aB3dE9"};
    for (const char* name : leftovers)
        dir.write(name, "left");
    disk::walkAtStart();
    for (const char* name : leftovers)
        EXPECT_FALSE(file::isExists(file::stNone, dir.file(name).c_str())) << name;
    EXPECT_EQ(disk::bytesOf(Kind::player), 300u);
    EXPECT_EQ(disk::bytesOf(Kind::bigRequests), 50u);
    EXPECT_EQ(disk::filesOf(Kind::configCache), 1u);
    expectLedgerIsTheWalk();
    for (const char* name : {"a.tmp", "a.new", "p.tmp9_0", "pack.zip.Zz0123"})
        EXPECT_TRUE(disk::isLeftover(name)) << name;
    for (const char* name : {"a.tmpx", "a.tmp9", "a.tmp9_", "pack.zip", "base_downloading", "profile.plist"})
        EXPECT_FALSE(disk::isLeftover(name)) << name;
}

TEST_F(DiskLedgerTest, AWalkPastItsCapTakesNoWritesOfTheKindsItDidNotCount) {
    std::string path = roots[file::stDocuments];
    for (int depth = 0; depth <= disk::kWalkDepth + 1; ++depth) {
        path += "/d";
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    test::LogCapture log;
    disk::walkAtStart();
    EXPECT_EQ(log.countOf("the start's walk stops"), 1u) << log.text();
    EXPECT_FALSE(disk::counted(Kind::player));
    EXPECT_FALSE(write(file::stDocuments, "profile.plist", "p"));
    EXPECT_TRUE(log.contains("did not count the player's documents"));
    // The cache's storage was not reached either; nothing walked stays out of the ledger.
    EXPECT_FALSE(disk::counted(Kind::configCache));
    EXPECT_TRUE(disk::counted(Kind::log));
}

// A cache makes room by age: the oldest files of its kind in the folder go first, each offered to
// the cache's index before, which may keep it; the files of other kinds stay.
TEST_F(DiskLedgerTest, ACacheMakesRoomWithItsOldestFiles) {
    ASSERT_EQ(mkdir((roots[file::stDocuments] + "/news").c_str(), 0755), 0);
    const char* const names[] = {"news/a.png", "news/b.png", "news/c.png", "news/d.png"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(write(file::stDocuments, names[i], std::string(100, 'n')));
        const std::string full = roots[file::stDocuments] + "/" + names[i];
        const struct timespec times[2] = {{1000 - i, 0}, {1000 - i, 0}}; // d is the oldest
        ASSERT_EQ(utimensat(AT_FDCWD, full.c_str(), times, 0), 0);
    }
    ASSERT_TRUE(write(file::stDocuments, "keep.plist", std::string(100, 'k')));
    disk::_setShare(Kind::news, 450, 0);
    std::vector<std::string> offered;
    const auto forget = [](const char* path, void* seen) {
        static_cast<std::vector<std::string>*>(seen)->push_back(path);
        return strcmp(path, "news/c.png") != 0; // the index keeps c
    };
    EXPECT_TRUE(file::makeRoomByAge(file::stDocuments, "news", Kind::news, 250, forget, &offered));
    EXPECT_EQ(offered, (std::vector<std::string>{"news/d.png", "news/c.png", "news/b.png"}));
    EXPECT_FALSE(file::isExists(file::stDocuments, "news/d.png"));
    EXPECT_TRUE(file::isExists(file::stDocuments, "news/c.png"));
    EXPECT_FALSE(file::isExists(file::stDocuments, "news/b.png"));
    EXPECT_TRUE(file::isExists(file::stDocuments, "news/a.png"));
    EXPECT_EQ(disk::bytesOf(Kind::news), 200u);
    // Room that the files cannot make is said as false; the other kinds' files stay.
    EXPECT_FALSE(file::makeRoomByAge(file::stDocuments, "news", Kind::news, 1000, nullptr, nullptr));
    EXPECT_TRUE(file::isExists(file::stDocuments, "keep.plist"));
    expectLedgerIsTheWalk();
}

TEST_F(DiskLedgerTest, AScriptTouchesOnlyNamesNoOtherKindOwns) {
    test::LogCapture log;
    EXPECT_TRUE(file::scriptMayTouch(file::stDocuments, "my_save.plist", "plist_saveToFile"));
    EXPECT_FALSE(file::scriptMayTouch(file::stDocuments, "profile.plist", "plist_saveToFile"));
    EXPECT_FALSE(file::scriptMayTouch(file::stDocuments, "big_requests_v2.plist", "tools_removeFile"));
    EXPECT_FALSE(file::scriptMayTouch(file::stDocuments, "news/last.data", "tools_removeFile"));
    EXPECT_FALSE(file::scriptMayTouch(file::stPersistentStorage, "texcache/4.0.1/_history.plist", "x"));
    EXPECT_EQ(log.countOf("refused"), 4u) << log.text();
}

} // namespace
