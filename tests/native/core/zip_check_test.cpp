// A pack's check reads its directory before it inflates a byte and then inflates each entry
// through a fixed buffer; a patch's entries go into the target without being read.
#include "native/core/file.h"

#include "tests/native/core/crafted_zip.h"
#include "tests/native/core/file_fixture.h"
#include "tests/native/core/zero_zip.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/work_time.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <functional>

namespace zip_check_test {

namespace {

using test::FileFixture;
using test::ZeroEntry;

constexpr uint64_t kMiB = 1u << 20;

class PackCheck : public FileFixture {
protected:
    uint64_t sizeOf(const char* name) {
        struct stat st;
        return stat(dir.file(std::string("cache/") + name).c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    }
    static test::HeapPeak<bool> check(const char* name) {
        return test::measureHeapPeak<bool>([name] { return file::validateZipAtPath(file::stCache, name); });
    }
};

// 1.5 MB on disk that would inflate to 1.5 GiB, every checksum right: only its declared size
// tells it apart, at the check and at a read through the overlay.
TEST_F(PackCheck, ABombIsRefusedFromItsDirectory) {
    test::makeZeroZip(dir.file("cache/bomb.zip"), {{"scripts/bomb.lua", 1536 * kMiB}});
    ASSERT_LT(sizeOf("bomb.zip"), 2 * kMiB);
    const test::HeapPeak<bool> checked = check("bomb.zip");
    EXPECT_TRUE(checked.measured);
    EXPECT_FALSE(checked.result);
    EXPECT_LT(checked.peak, 4 * kMiB);
    test::LogCapture log;
    EXPECT_FALSE(file::validateZipAtPath(file::stCache, "bomb.zip"));
    EXPECT_EQ(log.countOf("declares 1610612736 bytes"), 1u) << log.text();

    ASSERT_NE(file::zipOpen(file::stCache, "bomb.zip", false), nullptr);
    const test::HeapPeak<bool> read = test::measureHeapPeak<bool>([] {
        void* data = file::readData(file::stData, "scripts/bomb.lua", file::Reader::Script);
        kiv_free(data);
        return data == nullptr;
    });
    EXPECT_TRUE(read.measured && read.result);
    EXPECT_LT(read.peak, 4 * kMiB);
}

TEST_F(PackCheck, AnEntryAtTheLargestCapIsCheckedThroughAFixedBuffer) {
    test::makeZeroZip(dir.file("cache/at.zip"), {{"big.bin", file::kLargestEntryCap}, {"small.png", 3}});
    const test::HeapPeak<bool> checked = check("at.zip");
    EXPECT_TRUE(checked.measured && checked.result);
    EXPECT_LT(checked.peak, 4 * kMiB);
    test::makeZeroZip(dir.file("cache/over.zip"), {{"big.bin", file::kLargestEntryCap + 1u}});
    EXPECT_FALSE(file::validateZipAtPath(file::stCache, "over.zip"));
}

// The entry count and the declared sum are refused from the directory, with one line.
TEST_F(PackCheck, TheEntryCountAndTheDeclaredSumAreCappedBeforeInflating) {
    struct Case {
        const char* name;
        int entries;
        uint64_t entrySize;
        bool valid;
        const char* line;
    };
    const uint64_t sumPast = file::kMaxPackDeclaredBytes / file::kDocumentCap + 1;
    const Case cases[] = {
        {"most.zip", int(file::kMaxPackEntries), 1, true, nullptr},
        {"count.zip", int(file::kMaxPackEntries) + 1, 1, false, "2049 entries, 2048 at most"},
        {"sum.zip", int(sumPast), file::kDocumentCap, false, "a pack holds 1073741824 at most"},
    };
    for (const Case& c : cases) {
        std::vector<ZeroEntry> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.push_back({"e" + std::to_string(i) + ".plist", c.entrySize});
        test::makeZeroZip(dir.file(std::string("cache/") + c.name), entries);
        const test::HeapPeak<bool> checked = check(c.name);
        EXPECT_TRUE(checked.measured) << c.name;
        EXPECT_EQ(checked.result, c.valid) << c.name;
        EXPECT_LT(checked.peak, 4 * kMiB) << c.name;
        test::LogCapture log;
        EXPECT_EQ(file::validateZipAtPath(file::stCache, c.name), c.valid) << c.name;
        EXPECT_EQ(log.countOf("validateZip:"), c.line ? 1u : 0u) << c.name << log.text();
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.name << log.text();
        }
    }
}

// Four entries of 128 MiB in a patch of about 520 KB: the target copies them as they are stored.
TEST_F(PackCheck, APatchsEntriesGoIntoTheTargetUnread) {
    std::vector<ZeroEntry> entries;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"})
        entries.push_back({name, 128 * kMiB});
    test::makeZeroZip(dir.file("cache/patch.zip"), entries);
    ASSERT_LT(sizeOf("patch.zip"), kMiB);
    test::makeZip(dir.file("cache/target.zip"), {{"keep.txt", "k"}, {"B.BIN", "old"}});
    file::Archive* target = file::zipOpenPrivate(file::stCache, "target.zip");
    file::Archive* patch = file::zipOpenPrivate(file::stCache, "patch.zip");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(patch, nullptr);
    const test::HeapPeak<bool> applied = test::measureHeapPeak<bool>(
        [&] { return file::zipApplyContentPatch(target, patch) && file::zipClose(target, true); });
    EXPECT_TRUE(applied.measured && applied.result);
    EXPECT_LT(applied.peak, 64 * kMiB);
    if (!test::kHeapPeakInProcess) { // the parent's copy
        EXPECT_TRUE(file::zipClose(target, false));
    }
    EXPECT_TRUE(file::zipClose(patch, false));

    int error = 0;
    zip_t* written = zip_open(dir.file("cache/target.zip").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(written, nullptr);
    zip_t* source = zip_open(dir.file("cache/patch.zip").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(zip_get_num_entries(written, 0), 5);
    for (const ZeroEntry& entry : entries) {
        zip_stat_t got, expected;
        ASSERT_EQ(zip_stat(written, entry.name.c_str(), ZIP_FL_NOCASE, &got), 0) << entry.name;
        ASSERT_EQ(zip_stat(source, entry.name.c_str(), 0, &expected), 0) << entry.name;
        EXPECT_EQ(got.size, entry.size) << entry.name;
        EXPECT_EQ(got.crc, expected.crc) << entry.name;
    }
    zip_discard(source);
    zip_discard(written);
}

namespace crafted = test::crafted_zip;
using Writer = std::function<void(const std::string&)>;

// Directories libzip would read whole, or again and again, before anything counted them (a
// million rows take it 3.7 s and 290 MiB; 2,900 end records naming one directory, 36 s): each is
// refused from what its end records declare, with one line, at the pack's check and at its opens,
// in a fixed window of the file. A refusal costs less than opening a pack at the cap (about 0.1
// of it; reading the rows first, 100 to 10,000 times it).
TEST_F(PackCheck, WhatLibzipWouldReadIsCountedBeforeItReadsIt) {
    struct Case {
        const char* name;
        Writer write;
        const char* line;
    };
    const Case cases[] = {
        {"rows_1m.zip", [](const std::string& p) { crafted::writeRowsUnderCount(p, 1000000, 1000000); },
         "it declares 16960 entries, 2048 at most"},
        {"rows_4m.zip", [](const std::string& p) { crafted::writeRowsUnderCount(p, 4000000, 4000000); },
         "it declares 2304 entries, 2048 at most"},
        {"count_100.zip", [](const std::string& p) { crafted::writeRowsUnderCount(p, 983140, 100); },
         "its directory declares 51123280 bytes"},
        {"zip64_1m.zip",
         [](const std::string& p) { crafted::writeZip64UnderClassic(p, 1000000, 1000000, 3); },
         "it declares 1000000 entries, 2048 at most"},
        {"end_records.zip", [](const std::string& p) { crafted::writeManyEndRecords(p, 2000, 2900); },
         "2900 end records name a directory inside it, one at most"},
    };
    std::vector<ZeroEntry> most;
    for (uint32_t i = 0; i < file::kMaxPackEntries; ++i)
        most.push_back({"e" + std::to_string(i) + ".plist", 1});
    test::makeZeroZip(dir.file("cache/most.zip"), most);
    const test::Work accepted{[] {
        file::Archive* archive = file::zipOpenPrivate(file::stCache, "most.zip");
        EXPECT_NE(archive, nullptr);
        file::zipClose(archive, false);
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string("cache/") + c.name);
        c.write(path);
        const test::HeapPeak<bool> checked = check(c.name);
        EXPECT_TRUE(checked.measured);
        EXPECT_FALSE(checked.result);
        EXPECT_LT(checked.peak, 16 * kMiB);
        {
            test::LogCapture log;
            EXPECT_FALSE(file::validateZipAtPath(file::stCache, c.name));
            EXPECT_EQ(file::zipOpenPrivate(file::stCache, c.name), nullptr);
            EXPECT_EQ(file::zipOpen(file::stCache, c.name, false), nullptr);
            EXPECT_EQ(log.countOf(c.line), 3u) << log.text();
            EXPECT_EQ(log.countOf("\n"), 3u) << log.text();
        }
        test::LogCapture quiet; // the timed refusals' lines
        const char* name = c.name;
        EXPECT_TRUE(test::costRatioBelow(
            1.0, accepted, {[name] { EXPECT_EQ(file::zipOpenPrivate(file::stCache, name), nullptr); }}));
        unlink(path.c_str());
    }
}

// The door takes what libzip takes from the one end record that names a directory inside the
// file, and nothing that a second record or rows past a count would add.
TEST_F(PackCheck, TheDoorTakesTheOneEndRecordWhoseRowsFillItsDirectory) {
    struct Case {
        const char* name;
        Writer write;
        int64_t entries; // -1: refused with the line
        const char* line;
    };
    const crafted::StoredEntries two = {{"a", "1"}, {"b", "2"}};
    const Case cases[] = {
        {"plain",
         [](const std::string& p) {
             test::makeZip(p, {{"a", "1"}, {"b/", ""}});
         },
         2, nullptr},
        {"empty", [](const std::string& p) { crafted::writeFile(p, 0, crafted::endRecord(0, 0, 0)); }, 0,
         nullptr},
        {"a comment holding a record of an empty directory",
         [&](const std::string& p) { crafted::writeStoredZip(p, two, crafted::endRecord(0, 0, 0)); }, -1,
         "2 end records name a directory inside it"},
        {"a comment holding a record whose directory lies past the file",
         [&](const std::string& p) { crafted::writeStoredZip(p, two, crafted::endRecord(1, 100, 1u << 30)); },
         2, nullptr},
        {"as many rows as declared", [](const std::string& p) { crafted::writeRowsUnderCount(p, 3, 3); }, 3,
         nullptr},
        {"a row past the count", [](const std::string& p) { crafted::writeRowsUnderCount(p, 4, 3); }, -1,
         "do not hold exactly the 3 rows it declares"},
        {"rows past the count by 65,536 (libzip takes them all)",
         [](const std::string& p) { crafted::writeRowsUnderCount(p, 65539, 3); }, -1,
         "its directory declares 3408028 bytes, 1667072 at most"},
        {"a count past the rows",
         [](const std::string& p) { crafted::writeFile(p, 3, crafted::endRecord(4, 156, 0)); }, -1,
         "do not hold exactly the 4 rows it declares"},
        {"a size past the rows",
         [](const std::string& p) { crafted::writeFile(p, 3, crafted::endRecord(3, 166, 0)); }, -1,
         "its directory's 166 bytes at 0 do not hold exactly"},
        {"a zip64 record over a classic one (libzip reads the zip64 one)",
         [](const std::string& p) { crafted::writeZip64UnderClassic(p, 5, 5, 3); }, 5, nullptr},
        {"a locator without its zip64 record",
         [](const std::string& p) {
             crafted::writeFile(p, 3, crafted::locator(1u << 20) + crafted::endRecord(3, 156, 0));
         },
         -1, "no end record names a directory inside it"},
        {"bytes that are no archive",
         [](const std::string& p) {
             FILE* f = fopen(p.c_str(), "wb");
             fputs("PK\x03\x04 no zip", f);
             fclose(f);
         },
         -1, "no end record names a directory inside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(dir.file("cache/door.zip"));
        test::LogCapture log;
        file::Archive* archive = file::zipOpenPrivate(file::stCache, "door.zip");
        if (c.entries < 0) {
            EXPECT_EQ(archive, nullptr);
            EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
            EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        } else {
            ASSERT_NE(archive, nullptr) << log.text();
            EXPECT_EQ(zip_get_num_entries(archive, 0), c.entries);
            EXPECT_TRUE(file::zipClose(archive, false));
        }
    }
}

// The start archives are the program's own resources, not packs: the door holds them to their end
// records and rows without a pack's caps.
TEST(ZipStartArchives, StartArchivesPassTheDoorWithoutThePacksCaps) {
    test::TempDir dir;
    const std::string data = dir.file("data");
    test::ZipEntries many;
    for (int i = 0; i < 3000; ++i)
        many.push_back({data + "/f" + std::to_string(i) + ".txt", "file " + std::to_string(i)});
    const std::string mainPath = dir.file("main.zip"), patchPath = dir.file("patch.zip");
    test::makeZip(mainPath, many);
    crafted::writeRowsUnderCount(patchPath, 65539, 3);
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = "";
    setup.roots[file::stData] = data.c_str();
    setup.mainArchivePath = mainPath.c_str();
    setup.patchArchivePath = patchPath.c_str();
    test::LogCapture log;
    file::init(setup);
    EXPECT_TRUE(file::zipIsOpenedAtPath(file::stNone, mainPath.c_str()));
    EXPECT_EQ(test::FileFixture::readText(file::stData, "f2999.txt"), "file 2999");
    EXPECT_FALSE(file::zipIsOpenedAtPath(file::stNone, patchPath.c_str()));
    EXPECT_TRUE(log.contains("Error loading patch ZIP archive at path '" + patchPath + "'"));
    EXPECT_EQ(log.countOf("do not hold exactly the 3 rows it declares"), 1u) << log.text();
    // The same archive as a pack is past the pack's count.
    const std::string packPath = dir.file("pack.zip");
    test::makeZip(packPath, many);
    EXPECT_EQ(file::zipOpen(file::stNone, packPath.c_str(), false), nullptr);
    EXPECT_EQ(log.countOf("it declares 3000 entries, 2048 at most"), 1u) << log.text();
    file::shutdown();
}

} // namespace

} // namespace zip_check_test
