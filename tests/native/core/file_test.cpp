#include "native/core/file.h"

#include "tests/native/core/file_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace file_test {

namespace {

using test::FileFixture;

std::set<std::string> listDir(int storage, const char* path) {
    std::set<std::string> names;
    if (!file::openDir(storage, path)) return names;
    while (const char* name = file::getNextNameInDir())
        names.insert(name);
    file::closeDir();
    return names;
}

TEST_F(FileFixture, FullPathsJoinRootNormaliseAndLocalise) {
    struct Case {
        int storage;
        const char* path;
        const char* suffix;
        std::string expected;
    };
    const Case cases[] = {
        {file::stDocuments, "a//b", nullptr, roots[1] + "/a/b"},
        {file::stNone, "a//b_lng", "_eng", "a//b_lng"},
        {file::stLocal, "x", nullptr, "/x"},
        {file::stData, "strings/strings_lng.txt", "_eng", roots[0] + "/strings/strings_eng.txt"},
        {file::stData, "strings/strings_lng.txt", nullptr, roots[0] + "/strings/strings_lng.txt"},
        {file::stCache, "a///b", nullptr, roots[3] + "/a//b"},
        {-1, "x", nullptr, "/x"},
    };
    for (const Case& c : cases) {
        file::setLanguageSuffix(c.suffix);
        file::Path out;
        ASSERT_TRUE(file::getFullPath(c.storage, c.path, out)) << c.path;
        EXPECT_EQ(std::string(out.c_str()), c.expected) << c.path;
    }
    file::setLanguageSuffix(nullptr);
    file::Path out;
    EXPECT_FALSE(file::getFullPath(file::numStorageTypes, "x", out));
    EXPECT_FALSE(file::getFullPath(file::stData, nullptr, out));
}

TEST_F(FileFixture, StorageKindsNamesAndWritability) {
    const char* names[] = {"Data", "Documents", "PersistentStorage", "Cache",
                           "None", "Local",     "PublicDocuments"};
    const bool writable[] = {false, true, true, true, true, false, false};
    for (int i = 0; i < file::numStorageTypes; ++i) {
        EXPECT_STREQ(file::storageTypeToString(i), names[i]);
        EXPECT_EQ(file::isWritableStorage(i), writable[i]) << i;
    }
    test::AssertCapture asserts;
    EXPECT_STREQ(file::storageTypeToString(12), "Unknown");
    EXPECT_STREQ(file::storageTypeToString(-3), "Data");
    EXPECT_EQ(asserts.count(), 2u);
}

TEST_F(FileFixture, CheckedNamesAllowOnlySafeRelativePaths) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"packs/pack_1.zip", true},
        {"a-b.c_d", true},
        {"A/B/C", true},
        {"..", false},
        {"a/../b", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/", false},
        {"", false},
        {"a b", false},
        {"a\\b", false},
        {"./a", false},
        {"a/%s", false},
        {"caf\xc3\xa9", false},
        {nullptr, false},
        {"news/n1@2x.png", true}, // the double-resolution marker before the extension
        {"n1@2x.", true},
        {"news/n1@2x", false},
        {"news/n1@3x.png", false},
        {"news/@2x.png", false},
        {"news@2x.d/n1.png", false},
        {"news/n1@2x.png/..", false},
        {"news/a@b", false},
        {"@", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file::isSafeName(c.name), c.safe) << (c.name ? c.name : "null");
        file::Path out;
        EXPECT_EQ(file::getCheckedFullPath(file::stCache, c.name, out), c.safe) << (c.name ? c.name : "null");
        if (c.safe) {
            EXPECT_EQ(std::string(out.c_str()), roots[3] + "/" + c.name);
        }
    }
    file::Path out;
    EXPECT_FALSE(file::getCheckedFullPath(file::stCache, std::string(600, 'a').c_str(), out));
}

// Checked names stay inside a storage with a real root: the local storage's root is empty, so a
// name checked against it would reach anywhere under "/".
TEST_F(FileFixture, CheckedNamesNeedAStorageWithARoot) {
    struct Case {
        int storage;
        bool confined;
    };
    const Case cases[] = {
        {file::stData, true},
        {file::stDocuments, true},
        {file::stPublicDocuments, true},
        {file::stLocal, false},
        {file::stNone, false},
        {file::numStorageTypes, false},
        {9, false},
        {-1, false},
    };
    for (const Case& c : cases) {
        file::Path out;
        EXPECT_EQ(file::getCheckedFullPath(c.storage, "etc/passwd", out), c.confined)
            << "storage " << c.storage;
        EXPECT_EQ(file::isConfinedStorage(c.storage), c.confined) << "storage " << c.storage;
    }
}

TEST_F(FileFixture, WriteReadRoundTripAndAppend) {
    ASSERT_TRUE(file::writeData(file::stDocuments, "a.bin", file::Reader::Document, "hello", 5, true, false));
    EXPECT_EQ(read(file::stDocuments, "a.bin"), "hello");
    ASSERT_TRUE(file::writeData(file::stDocuments, "a.bin", file::Reader::Document, "abc", 3, true, false));
    EXPECT_EQ(read(file::stDocuments, "a.bin"), "abc");
    ASSERT_TRUE(file::writeData(file::stDocuments, "a.bin", file::Reader::Document, "de", 2, false, true));
    EXPECT_EQ(read(file::stDocuments, "a.bin"), "abcde");
    EXPECT_EQ(file::getFileSize(file::stDocuments, "a.bin"), 5u);
    // Saving leaves no temporary files behind.
    EXPECT_EQ(listDir(file::stDocuments, ""), (std::set<std::string>{".", "..", "a.bin"}));
}

TEST_F(FileFixture, WriteRefusesReadOnlyStoragesSilently) {
    for (int storage : {int(file::stData), int(file::stLocal), int(file::stPublicDocuments), 7, -1}) {
        test::LogCapture log;
        EXPECT_FALSE(file::writeData(storage, "w.txt", file::Reader::Document, "x", 1, true, false))
            << storage;
        EXPECT_EQ(log.text(), "") << storage;
        EXPECT_FALSE(file::isExists(storage, "w.txt")) << storage;
    }
}

TEST_F(FileFixture, EmptyWriteEmptiesTheFileAndReportsFailure) {
    ASSERT_TRUE(file::writeData(file::stCache, "e.txt", file::Reader::Document, "old", 3, true, false));
    test::LogCapture log;
    EXPECT_FALSE(file::writeData(file::stCache, "e.txt", file::Reader::Document, "", 0, true, false));
    EXPECT_TRUE(log.contains("Error has occurred while writing data with size 0 to file: "));
    EXPECT_EQ(file::getFileSize(file::stCache, "e.txt"), 0u);
}

TEST_F(FileFixture, WriteIntoMissingFolderFailsAndKeepsNothing) {
    test::LogCapture log;
    EXPECT_FALSE(
        file::writeData(file::stCache, "missing/e.txt", file::Reader::Document, "x", 1, true, false));
    EXPECT_TRUE(log.contains("Couldn't open file for write (wb): " + roots[3] + "/missing/e.txt"));
}

TEST_F(FileFixture, ReadEmptyAndMissingFiles) {
    dir.write("documents/empty", "");
    uint32_t size = 77;
    void* data = file::readData(file::stDocuments, "empty", file::Reader::Document, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(static_cast<char*>(data)[0], 0);
    kiv_free(data);

    size = 77;
    EXPECT_EQ(file::readData(file::stDocuments, "missing", file::Reader::Document, &size), nullptr);
    EXPECT_EQ(size, 77u);
    EXPECT_FALSE(file::isExists(file::stDocuments, "missing"));
    EXPECT_EQ(file::getFileSize(file::stDocuments, "missing"), file::kInvalidSize);
}

TEST_F(FileFixture, DataLookupsIgnoreLetterCase) {
    ASSERT_TRUE(file::createDirectory(file::stNone, dir.file("data/Strings").c_str()));
    dir.write("data/Strings/Foo.TXT", "text");
    for (const char* path : {"Strings/Foo.TXT", "strings/foo.txt", "STRINGS/FOO.txt"}) {
        EXPECT_TRUE(file::isExists(file::stData, path)) << path;
        EXPECT_EQ(read(file::stData, path), "text") << path;
        EXPECT_EQ(file::getFileSize(file::stData, path), 4u) << path;
    }
    EXPECT_TRUE(file::isDirectoryExists(file::stData, "strings"));
    EXPECT_FALSE(file::isExists(file::stData, "strings/foo.tx"));
    // Writable storages keep the file system's case-sensitive names.
    dir.write("documents/Doc.txt", "d");
    EXPECT_FALSE(file::isExists(file::stDocuments, "doc.txt"));
}

TEST_F(FileFixture, RenameReplacesAndSelfRenameIsHarmless) {
    ASSERT_TRUE(file::writeData(file::stCache, "a", file::Reader::Document, "A", 1, true, false));
    ASSERT_TRUE(file::writeData(file::stDocuments, "b", file::Reader::Document, "B", 1, true, false));
    EXPECT_TRUE(file::rename(file::stCache, "a", file::stDocuments, "b"));
    EXPECT_EQ(read(file::stDocuments, "b"), "A");
    EXPECT_FALSE(file::isExists(file::stCache, "a"));
    EXPECT_TRUE(file::rename(file::stDocuments, "b", file::stDocuments, "b"));
    EXPECT_EQ(read(file::stDocuments, "b"), "A");
    EXPECT_FALSE(file::rename(file::stData, "b", file::stDocuments, "c"));
    EXPECT_FALSE(file::rename(file::stDocuments, "", file::stDocuments, "c"));
    test::LogCapture log;
    EXPECT_FALSE(file::rename(file::stDocuments, "nothing", file::stDocuments, "c"));
    EXPECT_TRUE(log.contains("was occurred while renaming file from"));
}

TEST_F(FileFixture, CopyMakesReadableFilesAndRefusesSamePath) {
    std::string big(200000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    dir.write("data/big.bin", big);
    ASSERT_TRUE(file::copy(file::stData, "big.bin", file::stCache, "copy.bin"));
    EXPECT_EQ(dir.read("cache/copy.bin"), big);
    struct stat st;
    ASSERT_EQ(stat(dir.file("cache/copy.bin").c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~mask) << std::oct << (st.st_mode & 07777);

    test::LogCapture log;
    EXPECT_FALSE(file::copy(file::stCache, "copy.bin", file::stCache, "copy.bin"));
    EXPECT_TRUE(log.contains("copy: Same path for source and destination '" + roots[3] + "/copy.bin'"));
    EXPECT_EQ(dir.read("cache/copy.bin"), big);
    EXPECT_FALSE(file::copy(file::stCache, "missing", file::stCache, "x"));
    EXPECT_TRUE(log.contains("copy: Error occured while opening source file"));
    EXPECT_FALSE(file::copy(file::stCache, "copy.bin", file::stData, "x"));
}

TEST_F(FileFixture, DirectoriesAreCreatedAndRemovedAsTrees) {
    EXPECT_TRUE(file::createDirectotyAtPath(file::stCache, "a/b/c/"));
    EXPECT_TRUE(file::isDirectoryExists(file::stCache, "a/b/c"));
    EXPECT_TRUE(file::createDirectotyAtPath(file::stCache, "a/b/c"));
    EXPECT_TRUE(file::createDirectotyAtPath(file::stCache, ""));
    EXPECT_FALSE(file::createDirectotyAtPath(file::stData, "z"));
    ASSERT_TRUE(file::writeData(file::stCache, "a/1.txt", file::Reader::Document, "1", 1, true, false));
    ASSERT_TRUE(file::writeData(file::stCache, "a/b/2.txt", file::Reader::Document, "2", 1, true, false));
    ASSERT_TRUE(file::writeData(file::stCache, "a/b/c/3.txt", file::Reader::Document, "3", 1, true, false));
    file::removeDirTree(file::stCache, "a");
    EXPECT_FALSE(file::isDirectoryExists(file::stCache, "a"));
    EXPECT_TRUE(file::isDirectoryExists(file::stCache, ""));

    test::LogCapture log;
    file::removeDirTree(file::stCache, "missing");
    EXPECT_TRUE(log.contains("was occurred while removing directory at path\n" + roots[3] + "/missing"));
}

// Links to folders are removed as links; what they point to is left alone.
TEST_F(FileFixture, RemovingATreeNeverFollowsLinks) {
    ASSERT_TRUE(file::createDirectotyAtPath(file::stNone, dir.file("outside/inner").c_str()));
    dir.write("outside/keep.txt", "keep");
    dir.write("outside/inner/keep.txt", "keep");
    ASSERT_TRUE(file::createDirectotyAtPath(file::stCache, "tree/sub"));
    ASSERT_TRUE(
        file::writeData(file::stCache, "tree/sub/x.txt", file::Reader::Document, "x", 1, true, false));
    ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("cache/tree/sub/link").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("cache/top").c_str()), 0);

    for (const char* path : {"tree", "top"}) {
        file::removeDirTree(file::stCache, path);
        struct stat st;
        EXPECT_NE(lstat(dir.file(std::string("cache/") + path).c_str(), &st), 0) << path;
        EXPECT_EQ(dir.read("outside/keep.txt"), "keep") << path;
        EXPECT_EQ(dir.read("outside/inner/keep.txt"), "keep") << path;
    }
}

TEST_F(FileFixture, DirectoryWalkIsOneProcessWideHandle) {
    EXPECT_EQ(file::getNextNameInDir(), nullptr);
    dir.write("documents/x", "");
    dir.write("cache/y", "");
    ASSERT_TRUE(file::openDir(file::stDocuments, ""));
    ASSERT_TRUE(file::openDir(file::stCache, ""));
    std::set<std::string> names;
    while (const char* name = file::getNextNameInDir())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "y"}));
    file::closeDir();
    EXPECT_EQ(file::getNextNameInDir(), nullptr);
    EXPECT_FALSE(file::openDir(file::stCache, "missing"));
}

} // namespace

// A path that does not fit is refused, never cut: a cut path would name another file.
TEST_F(FileFixture, OverlongPathsAreRefusedNotCut) {
    const std::string longName(file::kPathSize, 'a');
    file::Path full;
    EXPECT_FALSE(file::getFullPath(file::stDocuments, longName.c_str(), full));
    EXPECT_FALSE(file::getFullPath(file::stNone, longName.c_str(), full));
    EXPECT_FALSE(
        file::writeData(file::stDocuments, longName.c_str(), file::Reader::Document, "x", 1, true, false));
    EXPECT_FALSE(file::isExists(file::stDocuments, longName.c_str()));
}

// A write goes through a temporary file named after the target; when that name does not fit the
// write is refused and the file keeps its contents (a cut name could be the target itself).
TEST_F(FileFixture, WritesWhoseTemporaryNameDoesNotFitAreRefused) {
    const std::string folders = std::string(200, 'd') + "/" + std::string(200, 'e');
    ASSERT_TRUE(file::createDirectotyAtPath(file::stCache, folders.c_str()));
    dir.write("cache/small", "new");
    for (size_t fullLength : {size_t(file::kPathSize - 1), size_t(file::kPathSize - 6)}) {
        const size_t nameLength = fullLength - roots[file::stCache].size() - 1 - folders.size() - 1;
        ASSERT_LT(nameLength, 250u);
        const std::string name = folders + "/" + std::string(nameLength, 'f');
        dir.write("cache/" + name, "original");
        test::LogCapture log;
        EXPECT_FALSE(
            file::writeData(file::stCache, name.c_str(), file::Reader::Document, "new", 3, true, false))
            << fullLength;
        EXPECT_FALSE(file::copy(file::stCache, "small", file::stCache, name.c_str())) << fullLength;
        EXPECT_EQ(log.countOf("Couldn't make a temporary name for file: " + dir.file("cache/" + name)), 2u)
            << fullLength;
        EXPECT_EQ(dir.read("cache/" + name), "original") << fullLength;
        // Appending needs no temporary file.
        EXPECT_TRUE(file::writeData(file::stCache, name.c_str(), file::Reader::Document, "+", 1, true, true))
            << fullLength;
        EXPECT_EQ(dir.read("cache/" + name), "original+") << fullLength;
        EXPECT_EQ(listDir(file::stCache, folders.c_str()).size(), 3u) << fullLength;
        ASSERT_TRUE(file::remove(file::stCache, name.c_str()));
    }
}

} // namespace file_test
