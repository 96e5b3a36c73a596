#include "native/core/disk_ledger.h"

#include "tests/native/core/file_fixture.h"

#include <cstring>
#include <dirent.h>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";

// The start removes exactly the temporary files the program writes, wherever it writes them, and
// counts every other name as its kind's: a script's save of any other shape stays.
TEST_F(DiskLedgerTest, TheStartsWalkRemovesExactlyTheProgramsTemporaries) {
    struct Case {
        int storage;
        std::string path;
        bool temporary;
    };
    const std::string pack = std::string("base_") + kDigest;
    const Case cases[] = {
        // A replacement's temporary file, matched at the name's end, in any storage and folder.
        {file::stDocuments, "profile.plist.tmp123_4", true},
        {file::stDocuments, "a.tmp.plist.tmp1234_5", true},
        {file::stDocuments, "notes.tmpl.tmp77_0", true},
        {file::stDocuments, "saves/slot.plist.tmp9_1", true},
        {file::stCache, "server1/units.plist.tmp5_6", true},
        {file::stPersistentStorage, "texcache/4.0.1/t.tex.tmp1_2", true},
        {file::stPersistentStorage, "downloadable_content/base.zip.tmp3_0", true},
        // The device id's writer of an earlier version, in the documents root only.
        {file::stDocuments, "x.tmp", true},
        {file::stDocuments, "saves/x.tmp", false},
        {file::stPersistentStorage, "x.tmp", false},
        // A patch's copy and its temporaries, in the persistent root only.
        {file::stPersistentStorage, pack + ".new", true},
        {file::stPersistentStorage, pack + ".new.tmp3_4", true},
        {file::stPersistentStorage, pack + ".new.aB3dE9", true},
        {file::stPersistentStorage, pack + ".new.aB3dE", false},
        {file::stPersistentStorage, pack + ".new.aB3-E9", false},
        {file::stPersistentStorage, pack, false}, // a download that resumes
        {file::stPersistentStorage, "downloadable_content/" + pack + ".new", false},
        {file::stPersistentStorage, "downloadable_content/base.zip.aB3dE9", false},
        {file::stDocuments, pack + ".new", false},
        // Names of other shapes are a script's.
        {file::stDocuments, "slot.tmp", false},
        {file::stDocuments, "mysave.new", false},
        {file::stDocuments, "pack.zip.abcdef", false},
        {file::stDocuments, "a.tmp9", false},
        {file::stDocuments, "a.tmp9_", false},
        {file::stDocuments, "a.tmp_9", false},
        {file::stDocuments, "a.tmpx1_2", false},
        {file::stDocuments, ".tmp1_2", false},
        {file::stPersistentStorage, "mine.new", false},
        {file::stCache, "notes.tmp", false},
    };
    for (int storage : {file::stDocuments, file::stCache, file::stPersistentStorage})
        for (const char* folder : {"saves", "server1", "texcache", "texcache/4.0.1", "downloadable_content"})
            mkdir((roots[storage] + "/" + folder).c_str(), 0755);
    for (const Case& c : cases) {
        std::ofstream(roots[c.storage] + "/" + c.path) << "left";
        EXPECT_EQ(disk::isTemporary(c.storage, c.path.c_str()), c.temporary) << c.storage << " " << c.path;
    }
    dir.write("documents/profile.plist", std::string(300, 'p'));
    test::LogCapture log;
    disk::walkAtStart();
    size_t removed = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(file::isExists(c.storage, c.path.c_str()), !c.temporary) << c.storage << " " << c.path;
        removed += c.temporary;
    }
    EXPECT_EQ(log.countOf("Disk: removed the leftover"), removed) << log.text();
    EXPECT_EQ(disk::bytesOf(Kind::player), 300u);
    for (int k = 0; k < disk::kKinds; ++k)
        EXPECT_TRUE(disk::counted(Kind(k))) << disk::nameOf(Kind(k));
    expectLedgerIsTheWalk();
}

// A folder the walk cannot finish, past its depth or its entries' cap, leaves uncounted only the
// kinds that folder can hold; the walk goes on with the other folders and storages.
TEST_F(DiskLedgerTest, AFolderTheWalkCannotFinishLeavesOnlyItsKindsUncounted) {
    struct Case {
        const char* name;
        int storage;
        std::string folder; // below the storage's root
        int depth;          // folders made below it
        uint32_t files;     // files made in its deepest folder
        const char* line;
        std::vector<Kind> uncounted;
    };
    const Case cases[] = {
        {"deep script folders",
         file::stDocuments,
         "saves",
         disk::kWalkDepth,
         1,
         "stops at depth",
         {Kind::scriptSaves}},
        {"deep news folders", file::stDocuments, "news", disk::kWalkDepth, 1, "stops at depth", {Kind::news}},
        {"a deep texture cache",
         file::stPersistentStorage,
         "texcache",
         disk::kWalkDepth,
         1,
         "stops at depth",
         {Kind::textureCache}},
        {"a folder of more entries than its cap",
         file::stCache,
         "server1/many",
         0,
         disk::kWalkFolderEntries + 1,
         "stops at 100000 entries",
         {Kind::scriptSaves}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        std::filesystem::remove_all(dir.path());
        ASSERT_TRUE(std::filesystem::create_directory(dir.path()));
        SetUp();
        std::string path = roots[c.storage] + "/" + c.folder;
        std::filesystem::create_directories(path);
        for (int i = 0; i < c.depth; ++i) {
            path += "/d";
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        }
        for (uint32_t i = 0; i < c.files; ++i)
            close(open((path + "/" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
        dir.write("documents/profile.plist", "p");
        dir.write("storage/mine.plist", "m");
        test::LogCapture log;
        disk::walkAtStart();
        EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
        for (int k = 0; k < disk::kKinds; ++k) {
            const bool off = std::find(c.uncounted.begin(), c.uncounted.end(), Kind(k)) != c.uncounted.end();
            EXPECT_EQ(disk::counted(Kind(k)), !off) << disk::nameOf(Kind(k));
        }
        EXPECT_EQ(disk::bytesOf(Kind::player), 1u);
        // What was not counted takes no writes; what was takes them.
        EXPECT_TRUE(write(file::stDocuments, "profile.plist", "pp"));
        EXPECT_TRUE(write(file::stCache, "units.plist", "u"));
        EXPECT_EQ(write(file::stPersistentStorage, "mine.plist", "m"), disk::counted(Kind::scriptSaves));
        EXPECT_EQ(log.countOf("did not count the script saves"), disk::counted(Kind::scriptSaves) ? 0u : 1u);
    }
}

// A folder below downloadable_content deeper than a pack's folder can be (an earlier version's
// pack) is removed whole by the start, links removed and never followed; a pack at the deepest
// folder a list may name stays, and everything is counted.
TEST_F(DiskLedgerTest, APackFolderPastAPacksDepthIsRemovedWholeAndTheRestIsCounted) {
    std::string kept = roots[file::stPersistentStorage] + "/downloadable_content";
    for (int i = 0; i < disk::kMaxPackFolderDepth; ++i)
        kept += "/" + std::string(1, char('a' + i));
    std::filesystem::create_directories(kept);
    const std::string deep = kept + "/h";
    std::filesystem::create_directories(deep + "/i/j");
    std::ofstream(kept + "/near.zip") << std::string(40, 'n');
    std::ofstream(deep + "/deep.zip") << std::string(50, 'd');
    std::ofstream(deep + "/i/j/deeper.zip") << "x";
    const std::string outside = dir.file("outside");
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/kept.plist") << "k";
    ASSERT_EQ(symlink(outside.c_str(), (deep + "/link").c_str()), 0);
    test::LogCapture log;
    disk::walkAtStart();
    EXPECT_FALSE(std::filesystem::exists(deep));
    EXPECT_TRUE(std::filesystem::exists(outside + "/kept.plist"));
    EXPECT_TRUE(std::filesystem::exists(kept + "/near.zip"));
    EXPECT_EQ(log.countOf("deeper than a pack's folder"), 1u) << log.text();
    EXPECT_EQ(log.countOf("the start's walk stops"), 0u) << log.text();
    EXPECT_TRUE(disk::counted(Kind::packs));
    EXPECT_EQ(disk::bytesOf(Kind::packs), 40u);
    EXPECT_EQ(disk::filesOf(Kind::packs), 1u);
    expectLedgerIsTheWalk();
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
    struct Case {
        int storage;
        std::string path;
        bool allowed;
    };
    const std::string pack = std::string("base_") + kDigest;
    const Case cases[] = {
        {file::stDocuments, "my_save.plist", true},
        {file::stDocuments, "slot.tmp", true},
        {file::stDocuments, "mysave.new", true},
        {file::stDocuments, "pack.zip.abcdef", true},
        {file::stDocuments, "saves/x.tmp", true},
        {file::stPersistentStorage, "x.tmp", true},
        {file::stPersistentStorage, "mine.new", true},
        {file::stDocuments, "profile.plist", false},
        {file::stDocuments, "big_requests_v2.plist", false},
        {file::stDocuments, "news/last.data", false},
        {file::stPersistentStorage, "texcache/4.0.1/_history.plist", false},
        // The program's temporary files' shapes.
        {file::stDocuments, "a.tmp1_2", false},
        {file::stDocuments, "saves/slot.plist.tmp9_0", false},
        {file::stCache, "c.plist.tmp1_1", false},
        {file::stDocuments, "x.tmp", false},
        {file::stPersistentStorage, pack + ".new", false},
        {file::stPersistentStorage, pack + ".new.aB3dE9", false},
        {file::stPersistentStorage, pack + ".new.tmp1_2", false},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(file::scriptMayTouch(c.storage, c.path.c_str(), "plist_saveToFile"), c.allowed)
            << c.storage << " " << c.path;
        EXPECT_EQ(log.countOf("refused"), c.allowed ? 0u : 1u) << log.text();
    }
}

} // namespace
