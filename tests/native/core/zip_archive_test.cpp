#include "native/core/file.h"

#include "native/tools/tools.h"
#include "tests/native/core/file_fixture.h"
#include "tests/support/log_capture.h"

#include <cstdlib>
#include <cstring>

namespace zip_archive_test {

namespace {

using test::FileFixture;
using test::makeZip;
using test::readZip;
using test::ZipEntries;

class ZipFixture : public FileFixture {
protected:
    file::Archive* open(const char* name, const ZipEntries& entries) {
        makeZip(dir.file(std::string("cache/") + name), entries);
        return file::zipOpen(file::stCache, name, false);
    }
    std::string cacheFile(const char* name) { return dir.file(std::string("cache/") + name); }
    static void* copyOf(const std::string& bytes) {
        void* data = malloc(bytes.size() + 1);
        memcpy(data, bytes.data(), bytes.size());
        return data;
    }
};

TEST_F(ZipFixture, DataReadsPreferTheNewestArchive) {
    dir.write("data/a.txt", "plain");
    dir.write("data/only.txt", "plain only");
    file::Archive* first = open("first.zip", {{"a.txt", "first"}, {"b.txt", "first b"}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(read(file::stData, "a.txt"), "first");
    file::Archive* second = open("second.zip", {{"A.TXT", "second"}});
    ASSERT_NE(second, nullptr);
    struct Case {
        const char* path;
        file::Archive* archive;
        std::string expected;
    };
    const Case cases[] = {
        {"a.txt", nullptr, "second"},   {"A.txt", nullptr, "second"},        {"b.txt", nullptr, "first b"},
        {"a.txt", first, "first"},      {"only.txt", nullptr, "plain only"}, {"only.txt", first, "<null>"},
        {"missing", nullptr, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(file::stData, c.path, c.archive), c.expected) << c.path;
    EXPECT_TRUE(file::isExists(file::stData, "only.txt", first));
    EXPECT_TRUE(file::isExists(file::stData, "B.TXT"));
    EXPECT_EQ(file::getFileSize(file::stData, "a.txt"), 6u);
    EXPECT_EQ(file::getFileSize(file::stData, "a.txt", first), 5u);
    // Other storages never look into archives.
    EXPECT_FALSE(file::isExists(file::stCache, "b.txt"));
    EXPECT_TRUE(file::zipClose(second, true));
    EXPECT_EQ(read(file::stData, "a.txt"), "first");
    EXPECT_TRUE(file::zipClose(first, true));
    EXPECT_EQ(read(file::stData, "a.txt"), "plain");
}

TEST_F(ZipFixture, EmptyEntriesAreReadAsEmptyFiles) {
    dir.write("data/e.txt", "plain");
    file::Archive* archive = open("e.zip", {{"e.txt", ""}});
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(read(file::stData, "e.txt"), "");
    EXPECT_EQ(file::getFileSize(file::stData, "e.txt"), 0u);
    EXPECT_TRUE(file::zipClose(archive, false));
}

TEST_F(ZipFixture, OpeningTwiceCountsAndRevertsPendingChanges) {
    file::Archive* archive = open("c.zip", {{"a", "1"}});
    ASSERT_NE(archive, nullptr);
    test::LogCapture log;
    EXPECT_EQ(file::zipOpen(file::stCache, "c.zip", true), archive);
    EXPECT_TRUE(log.contains("Zip at path '" + cacheFile("c.zip") + "' already opened!"));
    EXPECT_TRUE(file::zipIsOpenedAtPath(file::stCache, "c.zip"));
    ASSERT_TRUE(file::zipAddFile(archive, "b", copyOf("2"), 1, true));
    EXPECT_TRUE(file::zipClose(archive, false)); // reverts the add
    EXPECT_TRUE(file::zipIsOpened(archive));
    EXPECT_TRUE(file::zipClose(archive, true));
    EXPECT_FALSE(file::zipIsOpened(archive));
    EXPECT_FALSE(file::zipIsOpenedAtPath(file::stCache, "c.zip"));
    EXPECT_EQ(readZip(cacheFile("c.zip")), (ZipEntries{{"a", "1"}}));
    EXPECT_FALSE(file::zipClose(archive, true));
    EXPECT_TRUE(log.contains("Couldn't close zip archive, because it does not exist!"));
}

TEST_F(ZipFixture, OpenFailsForMissingOrBrokenArchives) {
    dir.write("cache/broken.zip", "PK\x03\x04 not really a zip");
    test::LogCapture log;
    EXPECT_EQ(file::zipOpen(file::stCache, "missing.zip", false), nullptr);
    EXPECT_EQ(file::zipOpen(file::stCache, "broken.zip", false), nullptr);
    EXPECT_TRUE(log.contains("Couldn't open zip at path '" + cacheFile("broken.zip") + "'"));
    EXPECT_FALSE(file::validateZipAtPath(file::stCache, "broken.zip"));
}

TEST_F(ZipFixture, AddReplacesIgnoringCaseAndRemoveDeletes) {
    file::Archive* archive = open("d.zip", {{"Img/A.png", "old"}, {"keep", "k"}, {"gone", "g"}});
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(file::zipAddFile(archive, "img/a.png", copyOf("new"), 3, true));
    EXPECT_TRUE(file::zipAddFile(archive, "added", copyOf("x"), 1, true));
    EXPECT_TRUE(file::zipRemoveFile(archive, "GONE"));
    test::LogCapture log;
    EXPECT_FALSE(file::zipRemoveFile(archive, "nothing"));
    EXPECT_TRUE(log.contains(
        "Couldn't remove file with name 'nothing' from zip archive, because file does not exist!"));
    EXPECT_FALSE(file::zipRemoveFile(archive, ""));
    EXPECT_TRUE(log.contains("Couldn't remove file from zip arhive, param is invalid!"));
    // A refused add leaves the data with the caller.
    char kept[] = "x";
    EXPECT_FALSE(file::zipAddFile(archive, "", kept, 1, true));
    EXPECT_TRUE(log.contains("Couldn't move data to zip archive, param is invalid!"));
    ASSERT_TRUE(file::zipClose(archive, true));
    EXPECT_EQ(readZip(cacheFile("d.zip")), (ZipEntries{{"Img/A.png", "new"}, {"keep", "k"}, {"added", "x"}}));
}

TEST_F(ZipFixture, ContentPatchDeletesListedAndCopiesEntries) {
    file::Archive* target =
        open("t.zip", {{"a.png", "a"}, {"b.png", "b"}, {"c.png", "old c"}, {"d.png", "d"}});
    file::Archive* patch = open(
        "p.zip", {{"delete.txt", "a.png\nB.PNG\n"}, {"c.png", "new c"}, {"empty.txt", ""}, {"dir/", ""}});
    ASSERT_NE(target, nullptr);
    ASSERT_NE(patch, nullptr);
    test::LogCapture log;
    EXPECT_TRUE(file::zipApplyContentPatch(target, patch));
    // The empty last line of delete.txt is one harmless invalid-parameter message.
    EXPECT_EQ(log.countOf("Couldn't remove file from zip arhive, param is invalid!"), 1u);
    EXPECT_FALSE(file::zipApplyContentPatch(target, target));
    EXPECT_TRUE(log.contains("Are you stupid?! :)"));
    EXPECT_TRUE(file::zipClose(patch, false));
    EXPECT_FALSE(file::zipApplyContentPatch(target, patch));
    EXPECT_TRUE(log.contains("Couldn't apply zip patch, because zip patch does not exist!"));
    ASSERT_TRUE(file::zipClose(target, true));
    EXPECT_EQ(readZip(cacheFile("t.zip")),
              (ZipEntries{{"c.png", "new c"}, {"d.png", "d"}, {"empty.txt", ""}, {"dir/", ""}}));
}

TEST_F(ZipFixture, ValidationChecksEveryFileEntry) {
    file::Archive* good = open("good.zip", {{"a", "data"}, {"empty", ""}, {"dir/", ""}});
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(file::validateZip(good));
    EXPECT_TRUE(file::validateZipAtPath(file::stCache, "good.zip"));
    EXPECT_FALSE(file::validateZip(nullptr));
    EXPECT_TRUE(file::zipClose(good, true));

    // Corrupt the stored data of the first entry: its bytes no longer match the CRC.
    makeZip(cacheFile("bad.zip"), {{"a", "0123456789"}, {"b", "fine"}});
    std::string bytes = dir.read("cache/bad.zip");
    const size_t at = bytes.find("0123456789");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    dir.write("cache/bad.zip", bytes);
    test::LogCapture log;
    EXPECT_FALSE(file::validateZipAtPath(file::stCache, "bad.zip"));
    EXPECT_TRUE(log.contains("'a'"));
    EXPECT_FALSE(log.contains("'b'"));
}

TEST_F(ZipFixture, FingerprintSortsNamesAndIgnoresEntryOrder) {
    file::Archive* one = open("one.zip", {{"b.png", "B"}, {"a/", ""}, {"a/x", "X"}});
    file::Archive* two = open("two.zip", {{"a/x", "X"}, {"a/", ""}, {"b.png", "B"}});
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    SimpleString<33> first, second, expected;
    ASSERT_TRUE(file::zipGetContentMD5(one, first));
    ASSERT_TRUE(file::zipGetContentMD5(two, second));
    const std::string text = "a/_0 a/x_" + std::to_string(tools::getCRC32("X", 1)) + " b.png_" +
                             std::to_string(tools::getCRC32("B", 1));
    tools::getMD5Hex(text.data(), int32_t(text.size()), expected);
    EXPECT_STREQ(first.c_str(), expected.c_str());
    EXPECT_STREQ(second.c_str(), expected.c_str());

    file::Archive* other = open("other.zip", {{"a/x", "Y"}, {"a/", ""}, {"b.png", "B"}});
    SimpleString<33> third;
    ASSERT_TRUE(file::zipGetContentMD5(other, third));
    EXPECT_STRNE(third.c_str(), expected.c_str());
    test::LogCapture log;
    EXPECT_FALSE(file::zipGetContentMD5(nullptr, third));
    EXPECT_TRUE(log.contains("Couldn't get md5 of zip's content, because zip does not exist!"));
}

} // namespace

namespace {

// The start-up archives name their entries by full path and the patch lies over the main one.
TEST(ZipStartArchives, MainAndPatchArchivesOverlayTheData) {
    test::TempDir dir;
    const std::string data = dir.file("data");
    test::makeZip(dir.file("main.zip"), {{data + "/a.txt", "main a"}, {data + "/b.txt", "main b"}});
    test::makeZip(dir.file("patch.zip"), {{data + "/a.txt", "patch a"}});
    const std::string mainPath = dir.file("main.zip"), patchPath = dir.file("patch.zip");
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = "";
    setup.roots[file::stData] = data.c_str();
    setup.mainArchivePath = mainPath.c_str();
    setup.patchArchivePath = patchPath.c_str();
    file::init(setup);
    EXPECT_TRUE(file::zipIsOpenedAtPath(file::stNone, mainPath.c_str()));
    EXPECT_EQ(test::FileFixture::readText(file::stData, "a.txt"), "patch a");
    EXPECT_EQ(test::FileFixture::readText(file::stData, "B.TXT"), "main b");
    file::shutdown();
    EXPECT_FALSE(file::zipIsOpenedAtPath(file::stNone, mainPath.c_str()));

    const std::string missing = dir.file("missing.zip");
    setup.mainArchivePath = missing.c_str();
    test::LogCapture log;
    file::init(setup);
    EXPECT_TRUE(log.contains("Error loading main ZIP archive at path '" + missing + "'\n!"));
    EXPECT_FALSE(log.contains("Error loading patch ZIP archive"));
    EXPECT_EQ(test::FileFixture::readText(file::stData, "a.txt"), "patch a");
    file::shutdown();
}

} // namespace

} // namespace zip_archive_test
