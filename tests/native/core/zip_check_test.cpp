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

#include <fstream>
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

// `count` numbered entries of one byte, each changed so.
void writeEach(const std::string& path, uint32_t count, const std::function<void(crafted::Entry&)>& change) {
    std::vector<crafted::Entry> entries = crafted::numberedEntries(count);
    for (crafted::Entry& entry : entries)
        change(entry);
    crafted::writeEntries(path, entries);
}

// The most 4-byte fields of distinct ids a local header holds (65,532 bytes) and one in the row:
// libzip's zip_close merges each of the local ones into the row's list with a scan of that list.
void fieldsInLocalHeader(crafted::Entry& entry) {
    entry.localExtra = crafted::emptyFields(16383, 0x1000);
    entry.rowExtra = crafted::emptyFields(1, 0x0F00);
}

// Directories libzip would read whole, or again and again, before anything counted them (a
// million rows take it 3.7 s and 290 MiB; 2,900 end records naming one directory, 36 s), rows or
// local headers past their caps (16 local headers of 65,532 bytes of extra fields took a patch
// 3.2 s, 2,048 of them 496 s; 25 names of 65,000 bytes took zip_open 12.6 MiB): each is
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
        {"local_extras.zip", [](const std::string& p) { writeEach(p, 16, fieldsInLocalHeader); },
         "the local header of its row 0 names 6 bytes and holds 65532 bytes of extra fields, 512 and 256 at "
         "most"},
        {"names.zip",
         [](const std::string& p) {
             writeEach(p, 25, [](crafted::Entry& e) { e.name = e.name + std::string(65000 - 6, 'n'); });
         },
         "its row 0 names 65000 bytes, 512 at most"},
        {"comments.zip",
         [](const std::string& p) {
             writeEach(p, 25, [](crafted::Entry& e) { e.comment = std::string(65000, 'c'); });
         },
         "its row 0 holds a comment of 65000 bytes, 256 at most"},
        {"row_extras.zip",
         [](const std::string& p) {
             writeEach(p, 25, [](crafted::Entry& e) { e.rowExtra = crafted::emptyFields(16383, 0x1000); });
         },
         "its row 0 holds 65532 bytes of extra fields, 256 at most"},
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
        expectRefusedByEveryDoor(c.name, c.line, accepted);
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
        {"as many rows as declared",
         [](const std::string& p) { crafted::writeEntries(p, crafted::numberedEntries(3)); }, 3, nullptr},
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
         [](const std::string& p) {
             const crafted::Built five = crafted::buildEntries(crafted::numberedEntries(5));
             const uint64_t at = five.entries.size(), size = five.directory.size();
             crafted::writeBytes(p, five.entries + five.directory + crafted::zip64Record(5, size, at) +
                                        crafted::locator(at + size) + crafted::endRecord(3, 3 * 52, at));
         },
         5, nullptr},
        {"a stored archive as the last entry (its end record names none of the file's rows)",
         [](const std::string& p) {
             crafted::writeEntries(
                 p, {{"a.txt", "one"}, {"inner.zip", crafted::archiveOf(crafted::numberedEntries(2))}});
         },
         2, nullptr},
        {"a stored archive in the last entry of a stored archive in the last entry",
         [](const std::string& p) {
             const std::string inner = crafted::archiveOf(
                 {{"b.txt", "two"}, {"inner.zip", crafted::archiveOf(crafted::numberedEntries(2))}});
             crafted::writeEntries(p, {{"a.txt", "one"}, {"middle.zip", inner}});
         },
         2, nullptr},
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

// Whether libzip alone, without the door, opens the file and writes it again with an entry more.
bool libzipRewrites(const std::string& path) {
    const std::string copy = path + ".copy";
    {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    int error = 0;
    zip_t* archive = zip_open(copy.c_str(), 0, &error);
    if (!archive) return false;
    static const char added[] = "added";
    zip_source_t* source = zip_source_buffer(archive, added, sizeof(added) - 1, 0);
    if (!source || zip_file_add(archive, "added.txt", source, 0) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    const bool written = zip_close(archive) == 0;
    if (!written) zip_discard(archive);
    unlink(copy.c_str());
    return written;
}

// Each row within the caps of its name, extra fields and comment, and each row's local header,
// which libzip reads again when it reads or copies the entry and parses when it writes the pack,
// within the caps of its name and extra fields, naming the row's entry, its extra fields parsing
// as libzip parses them and its data inside the file. What the door takes, the program checks and
// patches; what it refuses gets one line at the check and at each open. `rewrites` is what libzip
// alone does with the file: the door also refuses what libzip would take at a cost.
TEST_F(PackCheck, EachRowAndItsLocalHeaderAreHeldToThePacksCaps) {
    using Entries = std::vector<crafted::Entry>;
    const auto with = [](crafted::Entry first) { return Entries{first, {"b.txt", "two"}}; };
    const auto entry = [](std::string localExtra) {
        crafted::Entry e{"a.txt", "one"};
        e.localExtra = std::move(localExtra);
        return e;
    };
    crafted::Entry capped = entry(crafted::emptyFields(64, 0x2000));
    capped.name = std::string(511, 'n') + "a";
    capped.rowExtra = crafted::emptyFields(64, 0x1000);
    crafted::Entry inZip64{"a.txt", "one"};
    inZip64.offsetInZip64 = true;
    crafted::Entry unheld{"a.txt", "one"}, zip64Longer{"a.txt", "one"}, badRowExtra{"a.txt", "one"};
    unheld.localAt = 0xFFFFFFFFu;
    zip64Longer.localAt = 0xFFFFFFFFu;
    zip64Longer.rowExtra = std::string("\x01\x00\x10\x00", 4) + std::string(16, '\0');
    badRowExtra.rowExtra = std::string("\x00\x20\x08\x00"
                                       "ab",
                                       6);
    crafted::Entry otherName{"a.txt", "one"}, longLocalName{"a.txt", "one"}, past{"b.txt", "two"};
    otherName.localName = "A.txt";
    longLocalName.localName = std::string(513, 'a');
    past.declaredBytes = 100000;
    crafted::Entry farHeader{"a.txt", "one"}, longName{std::string(513, 'a'), "one"};
    farHeader.localAt = 1u << 20;
    crafted::Entry longRowExtra{"a.txt", "one"}, longComment{"a.txt", "one"};
    longRowExtra.rowExtra = crafted::emptyFields(64, 0x1000) + std::string(1, '\0');
    longComment.comment = std::string(257, 'c');
    struct Case {
        const char* name;
        Entries entries;
        const char* line; // the refusal's, or null when the door takes it
        bool rewrites;
    };
    const Case cases[] = {
        {"plain", with({"a.txt", "one"}), nullptr, true},
        {"every name and extra field at its cap, in 4-byte fields", with(capped), nullptr, true},
        {"local extra fields padded with three zero bytes",
         with(entry(crafted::emptyFields(1, 0x2000) + std::string(3, '\0'))), nullptr, true},
        {"the offset in the row's zip64 field", with(inZip64), nullptr, true},
        {"a stored archive as the last entry",
         Entries{{"a.txt", "one"}, {"inner.zip", crafted::archiveOf(crafted::numberedEntries(2))}}, nullptr,
         true},
        {"local extra fields padded with a byte that is not zero",
         with(entry(crafted::emptyFields(1, 0x2000) + std::string("\0\0\x01", 3))),
         "the local extra fields of its row 0 do not parse", false},
        {"a local extra field past its header's extra fields",
         with(entry(std::string("\x00\x20\x08\x00"
                                "abcd",
                                8))),
         "the local extra fields of its row 0 do not parse", false},
        {"local extra fields of 257 bytes",
         with(entry(crafted::emptyFields(64, 0x2000) + std::string(1, '\0'))),
         "its row 0 names 5 bytes and holds 257 bytes of extra fields, 512 and 256 at most", true},
        {"a local name of 513 bytes", with(longLocalName), "its row 0 names 513 bytes and holds 0 bytes",
         true},
        {"a local header naming another entry", with(otherName), "its row 0 at 0 names another entry", true},
        {"data past the file", Entries{{"a.txt", "one"}, past}, "the 100000 bytes of data of its row 1 at",
         false},
        {"a local header past the file", with(farHeader),
         "the local header of its row 0 at 1048576 lies past the file", false},
        {"an offset reading 0xFFFFFFFF without a zip64 field", with(unheld),
         "its row 0 leaves a value to a zip64 field that does not hold it", false},
        {"a zip64 field holding more than the offset", with(zip64Longer),
         "its row 0 leaves a value to a zip64 field that does not hold it", false},
        {"row extra fields that do not parse", with(badRowExtra),
         "the extra fields of its row 0 do not parse", false},
        {"a row's name of 513 bytes", with(longName), "its row 0 names 513 bytes, 512 at most", true},
        {"a row's extra fields of 257 bytes", with(longRowExtra),
         "its row 0 holds 257 bytes of extra fields, 256 at most", true},
        {"a row's comment of 257 bytes", with(longComment),
         "its row 0 holds a comment of 257 bytes, 256 at most", true},
    };
    crafted::writeStoredZip(dir.file("cache/patch.zip"), {{"c.txt", "three"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("cache/pack.zip");
        crafted::writeEntries(path, c.entries);
        EXPECT_EQ(libzipRewrites(path), c.rewrites);
        expectRefusedOrPatched("pack.zip", c.line, zip_int64_t(c.entries.size()));
    }
}

// A file the door takes and libzip refuses (an end record whose comment runs past the file) gets
// one line at the check, and one at an open.
TEST_F(PackCheck, WhatLibzipRefusesAfterTheDoorGetsItsLine) {
    crafted::writeStoredZip(dir.file("cache/comment.zip"), {{"a.txt", "one"}}, "short");
    std::string bytes = dir.read("cache/comment.zip");
    bytes[bytes.size() - 5 - 2] = 100; // the comment's length
    dir.write("cache/comment.zip", bytes);
    test::LogCapture log;
    EXPECT_FALSE(file::validateZipAtPath(file::stCache, "comment.zip"));
    EXPECT_EQ(
        log.countOf("validateZip: zip at path '" + dir.file("cache/comment.zip") + "': libzip refuses it: "),
        1u)
        << log.text();
    EXPECT_EQ(file::zipOpenPrivate(file::stCache, "comment.zip"), nullptr);
    EXPECT_EQ(log.countOf("libzip refuses it: "), 2u) << log.text();
    EXPECT_EQ(log.countOf("\n"), 2u) << log.text();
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
