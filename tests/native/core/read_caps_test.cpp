// Every whole-file read and write names its reader, whose cap a file or archive entry passes
// only by being refused, from its size, before anything is allocated.
#include "native/core/file.h"

#include "tests/native/core/file_fixture.h"
#include "tests/native/core/zero_zip.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"

#include <iterator>
#include <unistd.h>

namespace read_caps_test {

namespace {

using test::FileFixture;

// Far below any file a refused read could have allocated, far above what a refusal takes.
constexpr long long kRefusalHeap = 1 << 20;

struct ReaderCase {
    file::Reader reader;
    const char* entry; // a name whose extension the archive check gives this reader's cap
};
const ReaderCase kReaders[] = {
    {file::Reader::Document, "strings/a.plist"}, {file::Reader::Texture, "images/a.PNG"},
    {file::Reader::Sound, "sounds/a.wav"},       {file::Reader::Font, "fonts/a.ttf"},
    {file::Reader::Script, "scripts/a.lua"},     {file::Reader::Shader, "shaders/a.vs"},
    {file::Reader::Mesh, "models/a.obj"},        {file::Reader::Pack, nullptr},
};
static_assert(std::size(kReaders) == file::kNumReaders, "a row for every reader");

class ReadCaps : public FileFixture {
protected:
    // A file of `size` zero bytes that takes no disk: its holes read as zeros.
    void makeSparse(const char* storageFolder, const char* name, uint64_t size) {
        const std::string path = dir.file(std::string(storageFolder) + "/" + name);
        dir.write(std::string(storageFolder) + "/" + name, "");
        ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0) << path;
    }
    // The read is refused with one line, its peak heap (in a child, in the optimised build) far
    // below the file's size.
    static void expectRefused(int storage, const char* path, file::Reader reader) {
        const auto read = [&] {
            uint32_t size = 7;
            void* data = file::readData(storage, path, reader, &size);
            kiv_free(data);
            return data == nullptr && size == 7;
        };
        const test::HeapPeak<bool> heap = test::measureHeapPeak<bool>(read);
        EXPECT_TRUE(heap.measured && heap.result);
        EXPECT_LT(heap.peak, kRefusalHeap);
        test::LogCapture log;
        EXPECT_TRUE(read());
        EXPECT_EQ(log.countOf("Refused '"), 1u) << log.text();
    }
};

TEST_F(ReadCaps, EveryReaderRefusesAFilePastItsCapUnread) {
    for (int i = 0; i < file::kNumReaders; ++i) {
        const ReaderCase& c = kReaders[i];
        ASSERT_EQ(int(c.reader), i) << "rows in the readers' order";
        const uint32_t cap = file::capOf(c.reader);
        SCOPED_TRACE(file::readerName(c.reader));
        makeSparse("documents", "over", uint64_t(cap) + 1);
        expectRefused(file::stDocuments, "over", c.reader);

        // At the cap the file is read whole (a pack is opened by libzip, never read whole).
        if (cap <= file::kLargestEntryCap) {
            makeSparse("documents", "at", cap);
            uint32_t size = 0;
            void* data = file::readData(file::stDocuments, "at", c.reader, &size);
            EXPECT_NE(data, nullptr);
            EXPECT_EQ(size, cap);
            kiv_free(data);
            file::remove(file::stDocuments, "at");
        }

        // A write that would pass the cap is refused and leaves the file as it was; one that
        // reaches it is written.
        makeSparse("documents", "grow", cap);
        EXPECT_FALSE(file::writeData(file::stDocuments, "grow", c.reader, "x", 1, true, true));
        EXPECT_EQ(file::getFileSize(file::stDocuments, "grow"), cap);
        makeSparse("documents", "grow", cap - 1);
        EXPECT_TRUE(file::writeData(file::stDocuments, "grow", c.reader, "x", 1, true, true));
        EXPECT_EQ(file::getFileSize(file::stDocuments, "grow"), cap);
        file::remove(file::stDocuments, "grow");
        file::remove(file::stDocuments, "over");
    }
}

TEST_F(ReadCaps, AWholeWritePastTheCapIsRefusedWithOneLine) {
    const uint32_t cap = file::capOf(file::Reader::Shader);
    std::string bytes(cap + 1, 'v');
    dir.write("documents/kept.vs", "old");
    test::LogCapture log;
    EXPECT_FALSE(file::writeData(file::stDocuments, "kept.vs", file::Reader::Shader, bytes.data(),
                                 uint32_t(bytes.size()), true, false));
    EXPECT_EQ(log.countOf("Refused '"), 1u);
    EXPECT_EQ(dir.read("documents/kept.vs"), "old");
    bytes.pop_back();
    EXPECT_TRUE(file::writeData(file::stDocuments, "kept.vs", file::Reader::Shader, bytes.data(),
                                uint32_t(bytes.size()), true, false));
    EXPECT_EQ(file::getFileSize(file::stDocuments, "kept.vs"), cap);
}

// An overlaid entry is refused from the size the zip's directory declares, before it is inflated.
TEST_F(ReadCaps, EveryReaderRefusesAnEntryPastItsCapUninflated) {
    std::vector<test::ZeroEntry> entries;
    for (const ReaderCase& c : kReaders)
        if (c.entry) entries.push_back({c.entry, uint64_t(file::capOf(c.reader)) + 1});
    test::makeZeroZip(dir.file("cache/over.zip"), entries);
    file::Archive* archive = file::zipOpen(file::stCache, "over.zip", false);
    ASSERT_NE(archive, nullptr);
    for (const ReaderCase& c : kReaders) {
        if (!c.entry) continue;
        SCOPED_TRACE(c.entry);
        expectRefused(file::stData, c.entry, c.reader);
    }
    // Each entry passes the cap its extension names at the archive's check, each with its line.
    test::LogCapture log;
    EXPECT_FALSE(file::validateZip(archive));
    EXPECT_EQ(log.countOf("its reader takes"), entries.size());
    EXPECT_TRUE(file::zipClose(archive, false));
}

TEST(ReadCapsByName, TheCheckGivesAnEntryItsReadersCap) {
    struct Case {
        const char* name;
        uint32_t cap;
    };
    const Case cases[] = {
        {"config/a.plist", file::kDocumentCap},
        {"strings/strings_eng.txt", file::kDocumentCap},
        {"a/B.Png", file::kTextureCap},
        {"offers/a.webp", file::kTextureCap},
        {"c.dds", file::kTextureCap},
        {"media/a.wav", file::kSoundCap},
        {"fonts/a.otf", file::kFontCap},
        {"scripts/GameLogic.lua", file::kScriptCap},
        {"shaders/glsl/sprite.ps", file::kShaderCap},
        {"shaders/hlsl/a.hlsl", file::kShaderCap},
        {"models/a.md5mesh", file::kMeshCap},
        {"models/a.md5anim", file::kMeshCap},
        {"no_extension", file::kLargestEntryCap},
        {"dir.png/inside", file::kLargestEntryCap},
        {"a.zip", file::kLargestEntryCap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file::entryCapOf(c.name), c.cap) << c.name;
}

} // namespace

} // namespace read_caps_test
