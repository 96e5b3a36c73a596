// What a downloaded patch writes is bounded by its pack and itself: the copy of the pack, then the
// patched copy, which holds each kept entry's bytes once, as the door holds every row's bytes apart;
// and a pack or a patch whose rows share bytes is refused before anything is copied into it.
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/file_caps.h"
#include "native/tools/tools.h"
#include "tests/native/common/content_harness.h"
#include "tests/native/core/pack_shapes.h"
#include "tests/support/log_capture.h"
#include "tests/support/random_bytes.h"
#include "tests/support/thread_clock.h"

#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pack_patch_writes_test {

namespace {

using test::crafted_zip::Layout;
namespace crafted = test::crafted_zip;
namespace shapes = test::pack_shapes;

constexpr double kGiB = double(1u << 30);

// The bytes the calling thread has handed to write calls so far.
uint64_t threadBytesWritten() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    ADD_FAILURE() << "no wchar in /proc/thread-self/io";
    return 0;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

uint64_t sizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The content digest of the archive with the named entry's CRC replaced, as the engine computes it:
// the entries' "name_crc" sorted by name, joined by spaces.
std::string digestWith(const std::string& path, const std::string& replaced, uint32_t crc) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(archive, nullptr) << path;
    if (!archive) return "";
    std::vector<std::pair<std::string, uint32_t>> items;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        items.emplace_back(st.name, st.name == replaced ? crc : st.crc);
    }
    zip_discard(archive);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    std::string text;
    for (const auto& [name, itemCrc] : items)
        text += name + "_" + std::to_string(itemCrc) + " ";
    text.pop_back();
    SimpleString<33> digest;
    tools::getMD5Hex(text.data(), int32_t(text.size()), digest);
    return digest.c_str();
}

// The content digest of entries, as the engine computes it over an archive holding them.
std::string digestOf(const content_test::Entries& entries) {
    std::string text;
    for (const auto& [name, bytes] : entries)
        text += name + "_" +
                std::to_string(
                    uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())))) +
                " ";
    text.pop_back();
    SimpleString<33> digest;
    tools::getMD5Hex(text.data(), int32_t(text.size()), digest);
    return digest.c_str();
}

class PatchWrites : public content_test::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        content::init();
    }
    void TearDown() override {
        content::shutdown();
        StorageFixture::TearDown();
    }
    std::string packPath() const { return root.file("storage/downloadable_content/pack.zip"); }
    // Queues the download and puts its file in place, as a finished transfer leaves it.
    content::DownloadInfo downloaded(const std::function<void(const std::string&)>& write, uint64_t size,
                                     bool isUpdate, const std::string& digest) {
        content::resetDownloads();
        EXPECT_TRUE(content::addDownload(content::findOrAdd("pack"), "https://127.0.0.1/files/none",
                                         int(size), isUpdate, digest.c_str()));
        write(root.file("storage/pack_" + digest));
        EXPECT_EQ(sizeOf(root.file("storage/pack_" + digest)), size);
        return content::getDownloads().at(0);
    }
    struct Applied {
        bool ok;
        uint64_t written;
        double seconds;
    };
    static Applied apply(content::DownloadInfo& info) {
        const uint64_t before = threadBytesWritten();
        const double start = test::threadSeconds();
        const bool ok = content::applyDownloadData(info, info.size);
        return {ok, threadBytesWritten() - before, test::threadSeconds() - start};
    }
};

// A one-entry patch onto each of the worst packs the door takes writes the copy of the pack and a
// patched copy of at most the pack's file and the patch's, within the stated processor time for
// what it writes. Packs of entries fill the declared sum's cap (512 KiB an entry; 1 MiB each would
// pass it); the directory rows, which the check does not open, as much.
TEST_F(PatchWrites, APatchWritesAtMostItsPackAndItselfWithinItsTime) {
    constexpr uint64_t kFill = file::kMaxPackDeclaredBytes / file::kMaxPackEntries; // 512 KiB
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        std::string replaced; // the entry the patch replaces: a pack at the cap holds no entry more
    };
    std::vector<crafted::Entry> capped = crafted::numberedEntries(file::kMaxPackEntries);
    for (crafted::Entry& entry : capped) {
        entry.name += std::string(file::kMaxPackNameBytes - entry.name.size(), 'n');
        entry.rowExtra = crafted::emptyFields(file::kMaxPackExtraBytes / 4, 0x1000);
        entry.localExtra = crafted::emptyFields(file::kMaxPackExtraBytes / 4, 0x2000);
    }
    const auto own = [](shapes::Entries shape) {
        return [shape](const std::string& path) {
            Layout layout;
            shapes::ownBytes(layout, shape);
            layout.writeTo(path);
        };
    };
    const Case cases[] = {
        {"the caps' shape: names, extra fields and entries at their caps",
         [&](const std::string& path) { crafted::writeEntries(path, capped); }, capped[7].name},
        {"2,048 contiguous entries filling the pack", own({.bytes = kFill}), shapes::nameOf(7)},
        {"2,047 directory rows holding data, filling the pack", own({.bytes = kFill, .directories = true}),
         shapes::nameOf(0)},
        {"data descriptors of each kind", own({.bytes = 4096, .descriptors = true}), shapes::nameOf(7)},
        {"offsets in zip64 fields", own({.bytes = 4096, .offsetsInZip64 = true}), shapes::nameOf(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(root.file("storage/downloadable_content"));
        c.write(packPath());
        const uint64_t packBytes = sizeOf(packPath());
        ASSERT_LE(packBytes, file::kPackCap);
        const std::string patchBytes = content_test::makeZip(scratch, {{c.replaced, "patched"}});
        const std::string digest = digestWith(
            packPath(), c.replaced, uint32_t(crc32(0, reinterpret_cast<const Bytef*>("patched"), 7)));
        content::DownloadInfo info = downloaded([&](const std::string& path) { writeFile(path, patchBytes); },
                                                patchBytes.size(), true, digest);
        test::LogCapture log;
        const Applied applied = apply(info);
        EXPECT_TRUE(applied.ok) << log.text().substr(0, 2000);
        const uint64_t result = sizeOf(packPath());
        EXPECT_LE(result, packBytes + patchBytes.size());
        // The copy of the pack, the patched copy, and the log's lines.
        EXPECT_LE(applied.written, packBytes + packBytes + patchBytes.size() + (64u << 10));
        const double bound = file::kPatchSeconds + file::kPatchSecondsPerGiB * double(applied.written) / kGiB;
        EXPECT_LT(applied.seconds, bound);
        RecordProperty(c.name, "wrote " + std::to_string(applied.written) + " bytes (pack " +
                                   std::to_string(packBytes) + ", result " + std::to_string(result) +
                                   ") in " + std::to_string(applied.seconds) + " s, bound " +
                                   std::to_string(bound));
        std::filesystem::remove(packPath());
    }
}

// A patch copies each entry as the patch stores it, with its method and CRC: stored entries stay
// stored and are not packed again on the main thread, whatever their bytes (before, a 16.8 MB
// stored entry of deflate-slow bytes took 49 s there through the download), within the stated
// processor time for what the patch writes; a stored entry replacing a deflated one stays stored.
TEST_F(PatchWrites, StoredEntriesAreCopiedAsStoredWithinTheirTime) {
    std::mt19937 rng(11);
    struct Case {
        const char* name;
        content_test::Entries patch;
    };
    const Case cases[] = {
        {"16.8 MB of deflate-slow bytes", {{"slow.bin", content_test::deflateSlowBytes(16800000)}}},
        {"64 MiB of random bytes in two entries at the entry cap",
         {{"random1.bin", test::randomBytes(rng, 32u << 20)},
          {"random2.bin", test::randomBytes(rng, 32u << 20)}}},
        {"a small stored entry replacing a deflated one", {{"a.txt", std::string(3000, 'x')}}},
    };
    std::filesystem::create_directories(root.file("storage/downloadable_content"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string installed = content_test::makeZip(scratch, {{"a.txt", std::string(500, 'a')},
                                                                      {"slow.bin", "old"},
                                                                      {"random1.bin", "old"},
                                                                      {"random2.bin", "old"}});
        writeFile(packPath(), installed);
        std::vector<std::pair<std::string, int>> methods = content_test::methodsOf(packPath());
        for (auto& [name, method] : methods)
            if (c.patch.count(name)) method = ZIP_CM_STORE;
        const std::string patchBytes = content_test::makeStoredZip(scratch, c.patch);
        content_test::Entries expected = content_test::readZip(packPath());
        for (const auto& [name, bytes] : c.patch)
            expected[name] = bytes;
        content::DownloadInfo info = downloaded([&](const std::string& path) { writeFile(path, patchBytes); },
                                                patchBytes.size(), true, digestOf(expected));
        test::LogCapture log;
        const Applied applied = apply(info);
        ASSERT_TRUE(applied.ok) << log.text().substr(0, 2000);
        const double bound = file::kPatchSeconds + file::kPatchSecondsPerGiB * double(applied.written) / kGiB;
        EXPECT_LT(applied.seconds, bound);
        EXPECT_LE(sizeOf(packPath()), installed.size() + patchBytes.size());
        EXPECT_EQ(content_test::methodsOf(packPath()), methods);
        EXPECT_TRUE(content_test::readZip(packPath()) == expected);
        RecordProperty(c.name, "wrote " + std::to_string(applied.written) + " bytes in " +
                                   std::to_string(applied.seconds) + " s, bound " + std::to_string(bound));
        std::filesystem::remove(packPath());
    }
}

// The shapes whose rows share bytes, downloaded as a pack or as a patch, are refused at the door
// with one line, before anything is copied into them: a patch writes the copy of its pack, a pack
// nothing (before, 2,048 rows naming one entry of 1 MiB, or each entry's data running over the next
// entries' to a last one of 1 MiB, made a patch write 2 GiB; a pack at the size cap so shaped, 2.2
// TB), and the installed pack stays as it was.
TEST_F(PatchWrites, PacksAndPatchesWhoseRowsShareBytesAreRefusedBeforeTheyAreCopied) {
    constexpr uint64_t kRows = file::kMaxPackEntries, kMiB = 1u << 20;
    struct Case {
        const char* name;
        std::function<void(Layout&)> lay;
        const char* line;
    };
    const Case cases[] = {
        {"2,048 rows naming one local header of 1 MiB",
         [](Layout& l) { shapes::rowsNamingOneHeader(l, kRows, kMiB); },
         "the entries of its rows 0 and 1 overlap from byte 0"},
        {"each row's data running over the next headers",
         [](Layout& l) { shapes::dataOverTheNextHeaders(l, kRows, kMiB, false); },
         "the entries of its rows 0 and 1 overlap from byte 37"},
        {"directory rows holding such data",
         [](Layout& l) { shapes::dataOverTheNextHeaders(l, kRows, kMiB, true); },
         "the entries of its rows 0 and 1 overlap from byte 37"},
        {"the last entry's data running into the directory", shapes::dataIntoTheDirectory,
         "the entry of its row 1 overlaps its directory from byte 74"},
        {"rows naming one local header at the size cap",
         [](Layout& l) { shapes::rowsNamingOneHeaderAtTheSizeCap(l, kRows); },
         "the entries of its rows 0 and 1 overlap from byte 0"},
    };
    std::filesystem::create_directories(root.file("storage/downloadable_content"));
    const std::string installed = content_test::makeZip(scratch, {{"a.txt", "one"}, {"b.txt", "two"}});
    writeFile(packPath(), installed);
    const std::string digest(32, 'a');
    const std::string downloadPath = root.file("storage/pack_" + digest);
    for (const Case& c : cases) {
        Layout layout;
        c.lay(layout);
        const uint64_t size = layout.size() + layout.directoryBytes() + Layout::kEndBytes;
        for (const bool isUpdate : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (isUpdate ? " as a patch" : " as a pack"));
            content::DownloadInfo info =
                downloaded([&](const std::string& path) { layout.writeTo(path); }, size, isUpdate, digest);
            {
                // Without the door, the patch would write the shared bytes once for each row.
                test::LogCapture quiet;
                file::Archive* archive =
                    file::zipOpenPrivate(file::stPersistentStorage, ("pack_" + digest).c_str());
                if (archive) file::zipClose(archive, false);
                ASSERT_EQ(archive, nullptr);
            }
            test::LogCapture log;
            const Applied applied = apply(info);
            EXPECT_FALSE(applied.ok);
            EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
            EXPECT_LE(applied.written, (isUpdate ? installed.size() : 0) + (16u << 10));
            EXPECT_EQ(content_test::readZip(packPath()),
                      (content_test::Entries{{"a.txt", "one"}, {"b.txt", "two"}}));
            EXPECT_EQ(sizeOf(packPath()), installed.size());
            RecordProperty(std::string(c.name) + (isUpdate ? " as a patch" : " as a pack"),
                           "refused in " + std::to_string(applied.seconds) + " s, wrote " +
                               std::to_string(applied.written) + " bytes");
            std::filesystem::remove(downloadPath);
            EXPECT_FALSE(std::filesystem::exists(downloadPath + ".new"));
        }
    }
}

} // namespace

} // namespace pack_patch_writes_test
