// Every byte of a pack belongs to at most one row's entry: libzip's zip_close copies each kept
// entry's bytes, so rows sharing bytes would make a patch write them once for each row.
#include "native/core/file.h"

#include "tests/native/core/file_fixture.h"
#include "tests/native/core/pack_shapes.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_clock.h"
#include "tests/support/work_time.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <functional>

namespace zip_spans_test {

namespace {

using test::crafted_zip::Layout;
namespace shapes = test::pack_shapes;
using Lay = std::function<void(Layout&)>;

class PackSpans : public test::FileFixture {
protected:
    std::string write(const char* name, const Lay& lay) {
        Layout layout;
        lay(layout);
        const std::string path = dir.file(std::string("cache/") + name);
        layout.writeTo(path);
        return path;
    }
};

// Entries that touch, lie apart, come in another order than their rows, carry a data descriptor
// (left out of their bytes: zip_close does not copy it) or have their offset in a zip64 field are
// taken, checked and patched; rows that share a header, data running over the next headers or into
// the directory are refused with one line naming the two rows, at the check and at an open.
TEST_F(PackSpans, NoByteOfAPackBelongsToTwoRows) {
    using shapes::Entries;
    struct Case {
        const char* name;
        Lay lay;
        const char* line; // the refusal's, or null when the door takes it
    };
    const auto own = [](Entries shape) { return [shape](Layout& l) { shapes::ownBytes(l, shape); }; };
    const Case cases[] = {
        {"entries that touch", own({.rows = 3, .bytes = 5}), nullptr},
        {"rows in another order than their entries", own({.rows = 3, .bytes = 5, .reversed = true}), nullptr},
        {"data descriptors of 12, 16, 20 and 24 bytes", own({.rows = 4, .bytes = 5, .descriptors = true}),
         nullptr},
        {"offsets in zip64 fields", own({.rows = 3, .bytes = 5, .offsetsInZip64 = true}), nullptr},
        {"directory rows holding data", own({.rows = 3, .bytes = 5, .directories = true}), nullptr},
        {"bytes between entries naming nothing",
         [](Layout& l) {
             l.addGap("gap");
             const uint64_t a = l.addLocal("a", "one");
             l.addGap(std::string(100, 'g'));
             const uint64_t b = l.addLocal("b", "two");
             l.addRow("a", a, 3, Layout::crcOf("one", 0));
             l.addRow("b", b, 3, Layout::crcOf("two", 0));
         },
         nullptr},
        {"two rows naming one local header", [](Layout& l) { shapes::rowsNamingOneHeader(l, 2, 5); },
         "the entries of its rows 0 and 1 overlap from byte 0"},
        {"data running over the next header",
         [](Layout& l) { shapes::dataOverTheNextHeaders(l, 3, 5, false); },
         "the entries of its rows 0 and 1 overlap from byte 37"},
        {"directory rows' data running over the next header",
         [](Layout& l) { shapes::dataOverTheNextHeaders(l, 3, 5, true); },
         "the entries of its rows 0 and 1 overlap from byte 37"},
        {"the last entry's data running into the directory", shapes::dataIntoTheDirectory,
         "the entry of its row 1 overlaps its directory from byte 74"},
        {"an entry inside the end record's comment",
         [](Layout& l) {
             const uint64_t a = l.addLocal("a", "one");
             l.addRow("a", a, 3, Layout::crcOf("one", 0));
             const uint64_t rowBytes = 46 + 1;
             l.addRow("b", l.size() + l.directoryBytes() + rowBytes + Layout::kEndBytes, 3,
                      Layout::crcOf("two", 0));
             l.setComment(Layout::localHeader("b", "two") + "two");
         },
         "the entry of its row 1 overlaps its end record from byte 150"},
        {"a row packed with a method no writer takes (implode)",
         [](Layout& l) {
             const uint64_t a = l.addLocal("a", "one");
             l.addRow("a", a, 3, Layout::crcOf("one", 0), 0, false, 6);
         },
         "its row 0 is packed with method 6, which a patch cannot copy as stored"},
    };
    test::makeZip(dir.file("cache/patch.zip"), {{"added.txt", "added"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("spans.zip", c.lay);
        expectRefusedOrPatched("spans.zip", c.line);
    }
}

// The overlap shapes at their worst, which made a one-entry patch write 2 GiB from a pack of about
// 1 MB (2,048 rows naming one entry of 1 MiB, or each entry's data running over the next ones' up
// to a last of 1 MiB) and 2.2 TB from one at the size cap, are refused with one line from what the
// rows declare, costing less than opening a pack of as many rows the door takes (measured: a
// quarter of it, 2.3 ms optimised).
TEST_F(PackSpans, TheWorstOverlapsAreRefusedInMilliseconds) {
    constexpr uint64_t kRows = file::kMaxPackEntries, kMiB = 1u << 20;
    struct Case {
        const char* name;
        Lay lay;
        const char* line;
    };
    const Case cases[] = {
        {"rows_one_header.zip", [](Layout& l) { shapes::rowsNamingOneHeader(l, kRows, kMiB); },
         "the entries of its rows 0 and 1 overlap from byte 0"},
        {"data_over_headers.zip", [](Layout& l) { shapes::dataOverTheNextHeaders(l, kRows, kMiB, false); },
         "the entries of its rows 0 and 1 overlap from byte 37"},
        {"directory_rows_over_headers.zip",
         [](Layout& l) { shapes::dataOverTheNextHeaders(l, kRows, kMiB, true); },
         "the entries of its rows 0 and 1 overlap from byte 37"},
        {"size_cap.zip", [](Layout& l) { shapes::rowsNamingOneHeaderAtTheSizeCap(l, kRows); },
         "the entries of its rows 0 and 1 overlap from byte 0"},
    };
    write("most.zip", [](Layout& l) { shapes::ownBytes(l, {}); });
    const test::Work accepted{[] {
        file::Archive* archive = file::zipOpenPrivate(file::stCache, "most.zip");
        EXPECT_NE(archive, nullptr);
        file::zipClose(archive, false);
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.lay);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if (std::string(c.name) == "size_cap.zip") {
            EXPECT_EQ(uint64_t(st.st_size), file::kPackCap);
            EXPECT_LT(uint64_t(st.st_blocks) * 512, 4 * kMiB); // a hole
        }
        {
            test::LogCapture quiet;
            const double start = test::threadSeconds();
            EXPECT_EQ(file::zipOpenPrivate(file::stCache, c.name), nullptr);
            RecordProperty(std::string(c.name) + "_refusal_seconds",
                           std::to_string(test::threadSeconds() - start));
        }
        expectRefusedByEveryDoor(c.name, c.line, accepted);
        unlink(path.c_str());
    }
}

} // namespace

} // namespace zip_spans_test
