/*
 * Drives the zip side of the file interface end to end: reads through the overlay, pending edits,
 * content patches, validation, fingerprints and the two start-up archives. Most tests write an
 * archive under the fixture's cache directory, open it through file::stCache, act on the returned
 * handle and check three things: the results, the captured log lines and the archive read back
 * from disk. Edits stay pending on the handle until file::zipClose, which writes them when its
 * second argument is true and drops them when it is false, so the disk is read back only after
 * that call.
 */
#include "native/core/file.h"
#include "native/core/log.h"

#include "native/core/zip_name_index.h"
#include "native/tools/tools.h"
#include "tests/native/core/crafted_zip.h"
#include "tests/native/core/file_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_clock.h"
#include "tests/support/peak_heap.h"

#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace zip_archive_test {

namespace {

using test::FileFixture;
using test::makeZip;
using test::readZip;
using test::ZipEntries;

class ZipFixture : public FileFixture {
protected:
    // Writes the archive anew on each call, then opens it. A test may therefore reuse a name such
    // as t.zip in a loop, but only once the earlier handle is closed, since a second open of an
    // opened path hands back the same handle.
    file::Archive* open(const char* name, const ZipEntries& entries) {
        makeZip(dir.file(std::string("cache/") + name), entries);
        return file::zipOpen(file::stCache, name, false);
    }
    // Builds the same path that open() writes to, for reading the archive back and for matching
    // log lines that quote the full path.
    std::string cacheFile(const char* name) { return dir.file(std::string("cache/") + name); }
    // Makes a malloc'd copy for file::zipAddFile, which owns it once the add succeeds, so the
    // tests here never free it. The extra byte keeps the allocation non-empty for an empty string;
    // it is not initialised and not part of the size passed on.
    static void* copyOf(const std::string& bytes) {
        void* data = malloc(bytes.size() + 1);
        memcpy(data, bytes.data(), bytes.size());
        return data;
    }
};

// The lookup order under test is the newest open archive, then older ones, then the plain file.
// Naming an archive in the call limits a read to that archive.
TEST_F(ZipFixture, DataReadsPreferTheNewestArchive) {
    dir.write("data/a.txt", "plain");
    dir.write("data/only.txt", "plain only");
    file::Archive* first = open("first.zip", {{"a.txt", "first"}, {"b.txt", "first b"}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(read(file::stData, "a.txt"), "first");
    // The upper-case name makes the lower-case lookup below prove two things at once: the newer
    // archive wins, and names match without regard to case.
    file::Archive* second = open("second.zip", {{"A.TXT", "second"}});
    ASSERT_NE(second, nullptr);
    struct Case {
        const char* path;
        file::Archive* archive;
        std::string expected;
    };
    // A null archive means the whole overlay. The pair for only.txt shows the difference: the
    // overlay falls back to the plain file, while a read from `first` gives "<null>", the
    // fixture's text for no data.
    const Case cases[] = {
        {"a.txt", nullptr, "second"},   {"A.txt", nullptr, "second"},        {"b.txt", nullptr, "first b"},
        {"a.txt", first, "first"},      {"only.txt", nullptr, "plain only"}, {"only.txt", first, "<null>"},
        {"missing", nullptr, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(file::stData, c.path, c.archive), c.expected) << c.path;
    // Unlike the read of the same name from `first` above, the existence check still finds the
    // plain file.
    EXPECT_TRUE(file::isExists(file::stData, "only.txt", first));
    EXPECT_TRUE(file::isExists(file::stData, "B.TXT"));
    // The sizes tell the sources apart: "second" has 6 bytes, "first" has 5 and "plain" has 5, so
    // 6 can only come from the newer archive.
    EXPECT_EQ(file::getFileSize(file::stData, "a.txt"), 6u);
    EXPECT_EQ(file::getFileSize(file::stData, "a.txt", first), 5u);
    // Other storages never look into archives.
    EXPECT_FALSE(file::isExists(file::stCache, "b.txt"));
    // Each close uncovers the layer beneath: a.txt goes from "second" to "first" and then to
    // "plain".
    EXPECT_TRUE(file::zipClose(second, true));
    EXPECT_EQ(read(file::stData, "a.txt"), "first");
    EXPECT_TRUE(file::zipClose(first, true));
    EXPECT_EQ(read(file::stData, "a.txt"), "plain");
}

// An entry without data still hides the plain file of its name: the read gives an empty string,
// neither "plain" nor "<null>".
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
    // A second open of the path returns the first handle and adds to its count, so two closes are
    // needed before the archive is gone.
    EXPECT_EQ(file::zipOpen(file::stCache, "c.zip", true), archive);
    EXPECT_TRUE(log.contains("Zip at path '" + cacheFile("c.zip") + "' already opened!"));
    EXPECT_TRUE(file::zipIsOpenedAtPath(file::stCache, "c.zip"));
    ASSERT_TRUE(file::zipAddFile(archive, "b", copyOf("2"), 1, true));
    EXPECT_TRUE(file::zipClose(archive, false)); // reverts the add
    EXPECT_TRUE(file::zipIsOpened(archive));
    // This close brings the count to zero. The add of "b" was already dropped by the close before
    // it, so writing here leaves only "a" on disk.
    EXPECT_TRUE(file::zipClose(archive, true));
    EXPECT_FALSE(file::zipIsOpened(archive));
    EXPECT_FALSE(file::zipIsOpenedAtPath(file::stCache, "c.zip"));
    EXPECT_EQ(readZip(cacheFile("c.zip")), (ZipEntries{{"a", "1"}}));
    // The handle is stale by now; the close must answer false with a log line.
    EXPECT_FALSE(file::zipClose(archive, true));
    EXPECT_TRUE(log.contains("Couldn't close zip archive, because it does not exist!"));
}

TEST_F(ZipFixture, OpenFailsForMissingOrBrokenArchives) {
    // The bytes begin with a local header's signature, but no directory follows, so a check of the
    // first bytes alone would accept the file.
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
    // The match ignores case and the entry keeps its stored spelling: the archive read back holds
    // "Img/A.png" with the data "new".
    EXPECT_TRUE(file::zipAddFile(archive, "img/a.png", copyOf("new"), 3, true));
    EXPECT_TRUE(file::zipAddFile(archive, "added", copyOf("x"), 1, true));
    EXPECT_TRUE(file::zipRemoveFile(archive, "GONE"));
    test::LogCapture log;
    EXPECT_FALSE(file::zipRemoveFile(archive, "nothing"));
    EXPECT_TRUE(log.contains(
        "Couldn't remove file with name 'nothing' from zip archive, because file does not exist!"));
    EXPECT_FALSE(file::zipRemoveFile(archive, ""));
    EXPECT_TRUE(log.contains("Couldn't remove file from zip arhive, param is invalid!"));
    // A refused add leaves the data with the caller; an empty entry is refused.
    char kept[] = "x";
    // `kept` lies on the stack, so an add that took it over would end in freeing memory that was
    // never allocated. The three calls cover an empty name, a size of zero and null data, and each
    // writes the same line.
    EXPECT_FALSE(file::zipAddFile(archive, "", kept, 1, true));
    EXPECT_FALSE(file::zipAddFile(archive, "keep", kept, 0, true));
    EXPECT_FALSE(file::zipAddFile(archive, "keep", nullptr, 0, false));
    EXPECT_EQ(log.countOf("Couldn't move data to zip archive, param is invalid!"), 3u);
    ASSERT_TRUE(file::zipClose(archive, true));
    EXPECT_EQ(readZip(cacheFile("d.zip")), (ZipEntries{{"Img/A.png", "new"}, {"keep", "k"}, {"added", "x"}}));
}

// Empty entries, directories among them, are not copied: the add refuses each with its line.
TEST_F(ZipFixture, ContentPatchDeletesListedAndCopiesEntries) {
    // The expected result traces the patch: a.png and b.png are deleted by the list, c.png is
    // replaced, d.png is untouched, and keep.plist survives because the patch's own entry of that
    // name is empty. The list itself, delete.txt, is not copied into the target.
    file::Archive* target = open(
        "t.zip", {{"a.png", "a"}, {"b.png", "b"}, {"c.png", "old c"}, {"d.png", "d"}, {"keep.plist", "k"}});
    file::Archive* patch = open("p.zip", {{"delete.txt", "a.png\nB.PNG\n"},
                                          {"c.png", "new c"},
                                          {"empty.txt", ""},
                                          {"keep.plist", ""},
                                          {"dir/", ""}});
    ASSERT_NE(target, nullptr);
    ASSERT_NE(patch, nullptr);
    test::LogCapture log;
    EXPECT_TRUE(file::zipApplyContentPatch(target, patch));
    // The empty last line of delete.txt is one harmless invalid-parameter message.
    EXPECT_EQ(log.countOf("Couldn't remove file from zip arhive, param is invalid!"), 1u);
    // The three refused adds are empty.txt, keep.plist and dir/.
    EXPECT_EQ(log.countOf("Couldn't move data to zip archive, param is invalid!"), 3u) << log.text();
    // An archive cannot be its own patch; the call is refused before the closed-patch case is
    // tried below.
    EXPECT_FALSE(file::zipApplyContentPatch(target, target));
    EXPECT_TRUE(log.contains("Are you stupid?! :)"));
    EXPECT_TRUE(file::zipClose(patch, false));
    EXPECT_FALSE(file::zipApplyContentPatch(target, patch));
    EXPECT_TRUE(log.contains("Couldn't apply zip patch, because zip patch does not exist!"));
    ASSERT_TRUE(file::zipClose(target, true));
    EXPECT_EQ(readZip(cacheFile("t.zip")),
              (ZipEntries{{"c.png", "new c"}, {"d.png", "d"}, {"keep.plist", "k"}}));
}

// A delete list is held to a pack's count of names before anything is removed: its declared size
// before it is read (32 MiB of empty lines took 224 s and wrote 33.5 million lines), then its
// lines, one empty line after the last line feed not counted. A refused patch changes nothing.
TEST_F(ZipFixture, ADeleteListIsBoundedByItsPack) {
    const auto lines = [](uint32_t count, const char* each) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i)
            text += each;
        return text;
    };
    std::string missing;
    // Each line takes at least 14 bytes ("missing/0.png" and a line feed), so the list passes 21
    // MB and is refused by its declared size, before its lines are counted.
    for (int i = 0; i < 1500000; ++i)
        missing += "missing/" + std::to_string(i) + ".png\n";
    const uint32_t most = file::kMaxPackEntries;
    struct Case {
        const char* name;
        std::string list;
        const char* line; // the refusal's, or null when the patch applies
        size_t lineCount; // lines written
    };
    // In the first row one "gone" removes the entry, the other 2047 each log a missing name and
    // the empty last line logs an invalid parameter: 2048 lines. Without the last line feed that
    // final message falls away, leaving 2047. A refusal writes one line, whatever the list holds.
    const Case cases[] = {
        {"the most names, a line feed after the last", lines(most, "gone\n"), nullptr, most},
        {"the most names, no line feed after the last", lines(most - 1, "gone\n") + "gone", nullptr,
         most - 1},
        {"one empty line more", lines(most, "gone\n") + "\n", "its delete.txt holds 2049 lines, 2048 at most",
         1},
        {"one name more", lines(most, "gone\n") + "gone", "its delete.txt holds 2049 lines, 2048 at most", 1},
        {"a size past a pack's list", std::string(file::kMaxDeleteListBytes + 1, 'x'),
         "its delete.txt declares 1051138 bytes, 1051137 at most", 1},
        {"32 MiB of empty lines", std::string(32u << 20, '\n'), "its delete.txt declares 33554432 bytes", 1},
        {"1,500,000 missing names", missing, "its delete.txt declares", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file::Archive* target = open("t.zip", {{"a.png", "a"}, {"gone", "g"}});
        file::Archive* patch = open("p.zip", {{"delete.txt", c.list}, {"b.png", "b"}});
        ASSERT_NE(target, nullptr);
        ASSERT_NE(patch, nullptr);
        // Refused patches run twice, first for the heap peak and then for the log. This works
        // because a refusal leaves the target as it was. `quiet` takes the first run's lines so
        // that they do not count in `log`.
        if (c.line) {
            test::LogCapture quiet;
            const test::HeapPeak<bool> refused =
                test::measureHeapPeak<bool>([&] { return file::zipApplyContentPatch(target, patch); });
            EXPECT_TRUE(refused.measured);
            EXPECT_FALSE(refused.result);
            EXPECT_LT(refused.peak, 2 << 20); // a refused list is not read past a pack's
        }
        test::LogCapture log;
        EXPECT_EQ(file::zipApplyContentPatch(target, patch), c.line == nullptr);
        if (c.line) {
            EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
        }
        // Counting line feeds catches lines of any wording, not just the expected one.
        EXPECT_EQ(log.countOf("\n"), c.lineCount) << log.text().substr(0, 400);
        // Closing with true even after a refusal would write out any removal made before it, so
        // the read below would show a half-applied patch.
        ASSERT_TRUE(file::zipClose(target, true));
        ASSERT_TRUE(file::zipClose(patch, false));
        const ZipEntries expected =
            c.line ? ZipEntries{{"a.png", "a"}, {"gone", "g"}} : ZipEntries{{"a.png", "a"}, {"b.png", "b"}};
        EXPECT_EQ(readZip(cacheFile("t.zip")), expected);
    }
}

// A full delete list of names the pack does not hold applies; within one second of the log's clock
// the missing-name site writes its rate of lines and one count for the rest.
TEST_F(ZipFixture, AFullDeleteListOfMissingNamesWritesItsSitesRate) {
    const uint32_t most = file::kMaxPackEntries;
    std::string list;
    for (uint32_t i = 0; i < most; ++i)
        list += "missing/" + std::to_string(i) + ".png\n";
    file::Archive* target = open("t.zip", {{"a.png", "a"}});
    file::Archive* patch = open("p.zip", {{"delete.txt", list}, {"b.png", "b"}});
    ASSERT_NE(target, nullptr);
    ASSERT_NE(patch, nullptr);
    // Nothing moves this time during the test, so the missing-name lines fall into one second of
    // the log's clock. Time and clock are set before the log starts up.
    test::gLogNow = test::kLogSecond;
    kiv_log_setClock(&test::drivenLogClock);
    prerequisites::init(); // lines are held once the log lock stands
    std::string written;
    bool applied = false;
    {
        // The capture sees every line, 2048 of them, while standard output gets only what the
        // site's rate lets through; the test compares both.
        test::LogCapture log;
        testing::internal::CaptureStdout();
        applied = file::zipApplyContentPatch(target, patch);
        // Must run before the captured output is fetched, or the count of held lines would be
        // absent from `written`.
        kiv_log_restartSites(); // writes the count
        written = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.countOf("because file does not exist!"), size_t(most));
    }
    // The log and its clock are put back before the checks that follow, since a failed ASSERT
    // leaves the test at once and would hand the driven clock to later tests.
    prerequisites::shutdown();
    kiv_log_setClock(nullptr);
    EXPECT_TRUE(applied);
    EXPECT_EQ(test::occurrencesIn(written, "because file does not exist!"), size_t(kLogSiteLinesPerSecond));
    // The two numbers must add up to the whole list: were the rate 10, ten lines would be written
    // and the count would read 2038.
    const std::string count = "(" + std::to_string(most - kLogSiteLinesPerSecond) +
                              " more like this from native/core/zip_archive.cpp:";
    EXPECT_NE(written.find(count), std::string::npos) << written.substr(0, 2000);
    ASSERT_TRUE(file::zipClose(target, true));
    ASSERT_TRUE(file::zipClose(patch, false));
    EXPECT_EQ(readZip(cacheFile("t.zip")), (ZipEntries{{"a.png", "a"}, {"b.png", "b"}}));
}

// The delete list finds each name as the scan of the archive does (zip_name_locate with
// ZIP_FL_NOCASE): ASCII letters folded, the first of equal names first, a deleted entry not found
// again, names not in UTF-8 read as the scan reads them.
TEST_F(ZipFixture, TheDeleteListFindsNamesAsTheArchiveScanDoes) {
    // Packs three and four hold names equal but for case, so deleting one uncovers the next. The
    // last holds a name with a lone byte above ASCII, one in UTF-8, and one of the characters that
    // border the ASCII letters, which a careless case fold would alter.
    const test::crafted_zip::StoredEntries packs[] = {
        {{"Img/A.png", "old"}, {"keep", "k"}, {"gone", "g"}},
        {{"a.png", "a"}, {"b.png", "b"}, {"c.png", "old c"}, {"d.png", "d"}, {"keep.plist", "k"}},
        {{"a/", ""}, {"a/x", "X"}, {"b.png", "B"}, {"A/X", "2"}, {"B.PNG", "3"}},
        {{"dup", "1"}, {"DUP", "2"}, {"dup", "3"}, {"Dup", "4"}, {"x", "5"}},
        {{"\x8e.png", "cp437"}, {"\xc3\x84.png", "utf-8"}, {"[]^_`{|}~@", "near the letters"}},
    };
    // Names repeat on purpose, because each hit deletes its entry. In the fourth pack the six
    // spellings of "dup" find entries 0, 1, 2 and 3 in turn, then nothing twice.
    const char* const queries[] = {
        "dup",          "DUP",        "dup",        "dUp",     "dup",   "dup",      "img/a.PNG",
        "Img/A.png",    "keep",       "KEEP",       "gone",    "a/",    "A/",       "a/x",
        "a/x",          "a/X",        "b.png",      "b.png",   "b.png", "\x8e.png", "\xc3\x84.png",
        "\xc3\xa4.png", "[]^_`{|}~@", "{}~^_`[]|@", "missing", "",      "x",        "X"};
    for (const auto& entries : packs) {
        const std::string path = cacheFile("names.zip");
        test::crafted_zip::writeStoredZip(path, entries);
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), 0, &error);
        ASSERT_NE(archive, nullptr);
        // The index is built once, before any deletion, and learns of later ones only through
        // remove().
        file::detail::ZipNameIndex index(archive);
        for (const char* query : queries) {
            // libzip's own scan is the reference, so the test states no expected positions. Misses
            // are compared too: both must give the same negative value.
            const zip_int64_t scanned = zip_name_locate(archive, query, ZIP_FL_NOCASE);
            EXPECT_EQ(index.find(query), scanned) << entries[0].first << " / " << query;
            if (scanned < 0) continue;
            ASSERT_EQ(zip_delete(archive, zip_uint64_t(scanned)), 0);
            // Archive and index must drop the same entry, or the next query for an equal name
            // would compare different states.
            index.remove(scanned);
        }
        // Discards the deletions without writing them; the next pack overwrites the file.
        zip_discard(archive);
    }
}

TEST_F(ZipFixture, ValidationChecksEveryFileEntry) {
    struct Case {
        const char* name;
        ZipEntries entries;
        bool valid;
    };
    // A directory entry may be empty, while a file entry without data makes the whole archive
    // invalid, even beside good entries.
    const Case cases[] = {
        {"good.zip", {{"a", "data"}, {"dir/", ""}}, true},
        {"only_dirs.zip", {{"x/", ""}, {"x/y/", ""}}, true},
        {"only_empty.zip", {{"empty", ""}}, false}, // a file entry without data
        {"with_empty.zip", {{"a", "data"}, {"empty", ""}}, false},
    };
    for (const Case& c : cases) {
        file::Archive* archive = open(c.name, c.entries);
        ASSERT_NE(archive, nullptr) << c.name;
        test::LogCapture log;
        EXPECT_EQ(file::validateZip(archive), c.valid) << c.name;
        EXPECT_EQ(file::validateZipAtPath(file::stCache, c.name), c.valid) << c.name;
        // Two lines for an invalid archive: one from the check of the open handle, one from the
        // check by path.
        EXPECT_EQ(log.countOf("validateZip: file has no data! file: 'empty'"), c.valid ? 0u : 2u) << c.name;
        EXPECT_TRUE(file::zipClose(archive, true));
    }
    EXPECT_FALSE(file::validateZip(nullptr));

    // Corrupt the stored data of the first entry: its bytes no longer match the CRC.
    makeZip(cacheFile("bad.zip"), {{"a", "0123456789"}, {"b", "fine"}});
    std::string bytes = dir.read("cache/bad.zip");
    // Finding the text verbatim relies on the entry lying uncompressed in the file; the ASSERT
    // below stops the test if it does not.
    const size_t at = bytes.find("0123456789");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    dir.write("cache/bad.zip", bytes);
    test::LogCapture log;
    EXPECT_FALSE(file::validateZipAtPath(file::stCache, "bad.zip"));
    EXPECT_TRUE(log.contains("'a'"));
    EXPECT_FALSE(log.contains("'b'"));
}

// After an entry without data the check still reads every other entry, so each damaged entry has
// its line; a refusal from the directory (an entry past its reader's cap) still comes before any
// entry is inflated.
TEST_F(ZipFixture, ValidationLogsEveryDamagedEntryAfterAnEmptyOne) {
    // Writes an archive and flips the lowest bit of the first data byte of each entry whose name
    // starts with "bad": "0123456789" becomes "1123456789". Sizes and recorded checksums stay as
    // they were, so only reading the data reveals it. Each such text must occur nowhere earlier in
    // the file.
    const auto damage = [&](const char* name, const ZipEntries& entries) {
        makeZip(cacheFile(name), entries);
        std::string bytes = dir.read(std::string("cache/") + name);
        for (const auto& [entryName, data] : entries) {
            if (entryName.rfind("bad", 0) != 0) continue;
            const size_t at = bytes.find(data);
            ASSERT_NE(at, std::string::npos) << entryName;
            bytes[at] ^= 1;
        }
        dir.write(std::string("cache/") + name, bytes);
    };
    struct Case {
        const char* name;
        ZipEntries entries;
        std::vector<std::string> lines;
    };
    // In the last case bad1 is damaged but has no line: big.lua, one byte over the script cap, is
    // refused from the directory before bad1 is inflated. The empty entry is still reported.
    const Case cases[] = {
        {"empty_first.zip",
         {{"empty", ""}, {"bad1", "0123456789"}, {"good", "fine"}, {"bad2", "abcdefghij"}},
         {"file has no data! file: 'empty'", "incorrect crc for file: 'bad1'",
          "incorrect crc for file: 'bad2'"}},
        {"empty_between.zip",
         {{"bad1", "0123456789"}, {"empty", ""}, {"bad2", "abcdefghij"}},
         {"incorrect crc for file: 'bad1'", "file has no data! file: 'empty'",
          "incorrect crc for file: 'bad2'"}},
        {"over_cap.zip",
         {{"empty", ""}, {"bad1", "0123456789"}, {"big.lua", std::string(file::kScriptCap + 1u, 'z')}},
         {"file has no data! file: 'empty'", "file 'big.lua' declares 8388609 bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        damage(c.name, c.entries);
        // Opened directly, because the fixture's open() would write the archive again and undo the
        // damage.
        file::Archive* archive = file::zipOpen(file::stCache, c.name, false);
        ASSERT_NE(archive, nullptr);
        test::LogCapture log;
        EXPECT_FALSE(file::validateZip(archive));
        EXPECT_FALSE(file::validateZipAtPath(file::stCache, c.name));
        for (const std::string& line : c.lines)
            EXPECT_EQ(log.countOf("validateZip: " + line), 2u) << line << "\n" << log.text();
        // Both checks together write no line beyond those listed: 6 for a case of three lines, 4
        // for the last.
        EXPECT_EQ(log.countOf("\n"), 2 * c.lines.size()) << log.text();
        EXPECT_TRUE(file::zipClose(archive, false));
    }
}

TEST_F(ZipFixture, FingerprintSortsNamesAndIgnoresEntryOrder) {
    file::Archive* one = open("one.zip", {{"b.png", "B"}, {"a/", ""}, {"a/x", "X"}});
    file::Archive* two = open("two.zip", {{"a/x", "X"}, {"a/", ""}, {"b.png", "B"}});
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Room for the 32 hex digits of an MD5 and the terminator.
    SimpleString<33> first, second, expected;
    ASSERT_TRUE(file::zipGetContentMD5(one, first));
    ASSERT_TRUE(file::zipGetContentMD5(two, second));
    // Rebuilds the fingerprint by hand: names in sorted order, each joined by an underscore to its
    // CRC-32 in decimal, with a space between entries, and the MD5 taken of that text. The
    // directory a/ takes part with a CRC of 0.
    const std::string text = "a/_0 a/x_" + std::to_string(tools::getCRC32("X", 1)) + " b.png_" +
                             std::to_string(tools::getCRC32("B", 1));
    tools::getMD5Hex(text.data(), int32_t(text.size()), expected);
    EXPECT_STREQ(first.c_str(), expected.c_str());
    EXPECT_STREQ(second.c_str(), expected.c_str());

    // One changed byte of data, with the same names, must change the fingerprint.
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
    // Setup holds plain pointers, so the strings behind them are named locals that outlive both
    // runs of init.
    setup.roots[file::stData] = data.c_str();
    setup.mainArchivePath = mainPath.c_str();
    setup.patchArchivePath = patchPath.c_str();
    file::init(setup);
    EXPECT_TRUE(file::zipIsOpenedAtPath(file::stNone, mainPath.c_str()));
    EXPECT_EQ(test::FileFixture::readText(file::stData, "a.txt"), "patch a");
    // The patch has no b.txt, so the read falls through to the main archive, again ignoring case.
    EXPECT_EQ(test::FileFixture::readText(file::stData, "B.TXT"), "main b");
    file::shutdown();
    EXPECT_FALSE(file::zipIsOpenedAtPath(file::stNone, mainPath.c_str()));

    const std::string missing = dir.file("missing.zip");
    // Only the main path changes for the second start. Its failure is logged but does not stop
    // init: the patch archive still opens and serves a.txt.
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
