// A pack's check reads its directory before it inflates a byte and then inflates each entry
// through a fixed buffer; a patch's entries go into the target without being read.
#include "native/core/file.h"

#include "tests/native/core/file_fixture.h"
#include "tests/native/core/zero_zip.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"

#include <sys/stat.h>
#include <zip.h>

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
        if (c.line) EXPECT_TRUE(log.contains(c.line)) << c.name << log.text();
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
    if (!test::kHeapPeakInProcess) EXPECT_TRUE(file::zipClose(target, false)); // the parent's copy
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

} // namespace

} // namespace zip_check_test
