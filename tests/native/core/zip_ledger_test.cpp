// An open pack's directory, as libzip holds it, is charged to the open packs' share of the memory
// ledger before zip_open reads it, and given back when the pack closes; a pack past the share is
// refused with one line, and so is a patch whose rows its target would hold past it.
#include "native/core/file.h"
#include "native/core/ledger.h"

#include "tests/native/core/crafted_zip.h"
#include "tests/native/core/file_fixture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"

#include <zip.h>

#include <string>
#include <vector>

namespace zip_ledger_test {
namespace {

using ledger::Kept;
using test::crafted_zip::Entry;

uint64_t held() {
    return ledger::charged(Kept::packDirectories);
}

// `rows` entries of a byte; each name `nameBytes` long (its number first, then `fill`), its row with
// `fields` empty extra fields and a comment of `commentBytes`.
std::vector<Entry> entries(uint32_t rows, uint32_t nameBytes, char fill, uint32_t fields,
                           uint32_t commentBytes) {
    std::vector<Entry> out;
    for (uint32_t i = 0; i < rows; ++i) {
        std::string name = std::to_string(i) + "_";
        name.resize(std::max<size_t>(nameBytes, name.size()), fill);
        Entry entry(name, "x");
        entry.rowExtra = test::crafted_zip::emptyFields(fields, 0x7000);
        entry.comment.assign(commentBytes, 'c');
        out.push_back(entry);
    }
    return out;
}

class PackLedger : public test::FileFixture {
protected:
    void TearDown() override {
        ledger::_setShare(Kept::packDirectories, 0);
        test::FileFixture::TearDown();
    }
    void write(const char* name, const std::vector<Entry>& rows) {
        test::crafted_zip::writeEntries(dir.file(std::string("cache/") + name), rows);
    }
};

// For each shape (the caps' rows with short and long names, names of bytes past ASCII that libzip
// converts when asked, empty extra fields at their cap, comments) the charge taken at the open
// covers what the heap holds with every entry's name asked for, and the close gives it all back.
TEST_F(PackLedger, AnOpenPacksDirectoryIsChargedWhileItStaysOpen) {
    struct Shape {
        const char* what;
        uint32_t rows, nameBytes;
        char fill;
        uint32_t fields, commentBytes;
    };
    const Shape shapes[] = {
        {"one entry", 1, 5, 'n', 0, 0},
        {"the caps' rows, short names", file::kMaxPackEntries, 5, 'n', 0, 0},
        {"names at their cap", file::kMaxPackEntries, file::kMaxPackNameBytes, 'n', 0, 0},
        {"names past ASCII at their cap", file::kMaxPackEntries, file::kMaxPackNameBytes, char(0xE9), 0, 0},
        {"empty extra fields at their cap", file::kMaxPackEntries, 5, 'n', file::kMaxPackExtraBytes / 4, 0},
        {"comments at their cap", file::kMaxPackEntries, 5, 'n', 0, file::kMaxPackCommentBytes},
        {"names and extra fields at their caps", file::kMaxPackEntries, file::kMaxPackNameBytes, char(0xE9),
         file::kMaxPackExtraBytes / 4, 0},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        write("pack.zip", entries(shape.rows, shape.nameBytes, shape.fill, shape.fields, shape.commentBytes));
        const uint64_t before = held();
        const size_t heap = test::heapInUse();
        file::Archive* pack = file::zipOpenPrivate(file::stCache, "pack.zip");
        ASSERT_NE(pack, nullptr);
        for (zip_int64_t i = 0; i < zip_get_num_entries(pack, 0); ++i) {
            zip_stat_t st;
            ASSERT_EQ(zip_stat_index(pack, zip_uint64_t(i), 0, &st), 0);
        }
        const int64_t grown = int64_t(test::heapInUse()) - int64_t(heap);
        const uint64_t charged = held() - before;
        EXPECT_GE(int64_t(charged), grown) << "the charge covers what libzip holds";
        EXPECT_LE(charged, 4 * uint64_t(std::max<int64_t>(grown, 4096)) + 16384) << "and not many times it";
        std::printf("%s: %lld bytes held, %llu charged\n", shape.what, (long long)grown,
                    (unsigned long long)charged);
        EXPECT_TRUE(file::zipClose(pack, false));
        EXPECT_EQ(held(), before);
    }
    // A check opens, charges and gives back.
    const uint64_t before = held();
    EXPECT_TRUE(file::validateZipAtPath(file::stCache, "pack.zip"));
    EXPECT_EQ(held(), before);
}

// Past the share a pack is refused before libzip reads it, with one line, at the open and at the
// check alike; with room for it, it opens. A patch takes its rows again for its target until the
// target closes; one whose rows would pass the share is refused with one line before anything
// changes.
TEST_F(PackLedger, APackOrAPatchPastTheShareIsRefusedWithOneLine) {
    constexpr uint32_t kRows = 1000;
    write("pack.zip", entries(kRows, 64, 'n', 0, 0));
    write("patch.zip", entries(100, 64, 'p', 0, 0));
    file::Archive* probe = file::zipOpenPrivate(file::stCache, "pack.zip");
    ASSERT_NE(probe, nullptr);
    const uint64_t pack = held();
    ASSERT_TRUE(file::zipClose(probe, false));
    ASSERT_EQ(held(), 0u);
    {
        ledger::_setShare(Kept::packDirectories, pack - 1);
        test::LogCapture log;
        EXPECT_EQ(file::zipOpenPrivate(file::stCache, "pack.zip"), nullptr);
        EXPECT_FALSE(file::validateZipAtPath(file::stCache, "pack.zip"));
        const std::string line = "its directory would hold " + std::to_string(pack) +
                                 " bytes, past what the program keeps (open packs' directories: 0 of " +
                                 std::to_string(pack - 1) + " held)";
        EXPECT_EQ(log.countOf(line), 2u) << log.text();
        EXPECT_EQ(log.countOf("\n"), 2u) << log.text();
        EXPECT_EQ(held(), 0u);
    }
    file::Archive* patch = file::zipOpenPrivate(file::stCache, "patch.zip");
    ASSERT_NE(patch, nullptr);
    const uint64_t patchRows = held();
    ledger::_setShare(Kept::packDirectories, pack + 2 * patchRows - 1);
    file::Archive* target = file::zipOpenPrivate(file::stCache, "pack.zip");
    ASSERT_NE(target, nullptr) << "the share has room for it";
    {
        test::LogCapture log;
        EXPECT_FALSE(file::zipApplyContentPatch(target, patch));
        EXPECT_EQ(log.countOf("memory: a patch's rows of " + std::to_string(patchRows) +
                              " bytes would pass what the program keeps (open packs' directories: "),
                  1u)
            << log.text();
        EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
        EXPECT_EQ(zip_get_num_entries(target, 0), zip_int64_t(kRows)) << "nothing changed";
    }
    ledger::_setShare(Kept::packDirectories, pack + 2 * patchRows);
    EXPECT_TRUE(file::zipApplyContentPatch(target, patch));
    EXPECT_EQ(held(), pack + 2 * patchRows);
    EXPECT_TRUE(file::zipApplyContentPatch(target, patch)) << "a patch held already takes nothing more";
    EXPECT_EQ(held(), pack + 2 * patchRows);
    EXPECT_TRUE(file::zipClose(patch, false));
    EXPECT_EQ(held(), pack + 2 * patchRows) << "the patch stays open until its target closes";
    EXPECT_TRUE(file::zipClose(target, true));
    EXPECT_EQ(held(), 0u);
}

} // namespace
} // namespace zip_ledger_test
