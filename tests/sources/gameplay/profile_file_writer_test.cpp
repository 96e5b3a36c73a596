/*
 * Runs the profile writer against a real folder and checks what ends up on disk. The fixture
 * starts the file layer and the tasks, then each test hands over numbered versions of the content
 * and reads the file back through the file layer. The tests cover the last version winning, a
 * reader racing the writes, and a write that cannot succeed. Before its final checks each test
 * calls wait, since with a worker running the file may still lag behind the last write.
 */
#include "sources/gameplay/profile_file_writer.h"

#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/task.h"
#include "tests/support/data_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace profile_file_writer_test {

// The file module with its storages in a fresh folder, and the tasks. Built by the
// thread-sanitizer build too: it needs nothing of the game.
class ProfileFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(mDirs.file("documents"));
        test::startFilesAt(mDirs.file("documents").c_str());
        task::init();
    }
    // Runs in the reverse order of SetUp. A writer is a local of the test body, so it is already
    // destroyed when the tasks and the file layer stop.
    void TearDown() override {
        task::shutdown();
        file::shutdown();
    }

    // Version i: its number, then filler of a size that changes with i, so that a file mixing two
    // versions or cut short matches none of them.
    static std::string version(int i) {
        // The size rises and falls: version 6 has 54006 filler bytes and version 7 only 7, so
        // leftovers of a longer version would show up behind a shorter one. The number at both
        // ends ties the head to the tail.
        std::string bytes = "version " + std::to_string(i) + "\n";
        bytes.append(size_t(i % 7) * 9000 + size_t(i), char('a' + i % 26));
        return bytes + "end " + std::to_string(i);
    }
    static void hand(game::ProfileFileWriter& writer, const std::string& bytes) {
        // The buffer is not freed here after write, so ownership goes to the writer with the call.
        void* data = kiv_malloc(uint32_t(bytes.size()));
        std::memcpy(data, bytes.data(), bytes.size());
        writer.write(data, uint32_t(bytes.size()));
    }
    std::string documentsFile(const char* name) {
        uint32_t size = 0;
        void* data = file::readData(file::stDocuments, name, file::Reader::Document, &size);
        std::string bytes = data ? std::string(static_cast<const char*>(data), size) : std::string("<none>");
        kiv_free(data);
        return bytes;
    }
    std::vector<std::string> documentsFolder() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mDirs.file("documents")))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test::TempDir mDirs;
};

TEST_F(ProfileFileWriterTest, TheLastBytesHandedOverStayOnDisk) {
    const struct {
        const char* name;
        int writes;
        bool worker;
    } cases[] = {
        {"one write", 1, true},
        {"two in a row", 2, true},
        {"many in a row", 60, true},
        {"two in a row without a worker", 2, false},
    };
    for (const auto& c : cases) {
        // Clears the result of the previous case, so that a stale file cannot satisfy this one.
        file::remove(file::stDocuments, "profile.plist");
        // The tasks stop before the writer is built and start again only after its scope has
        // closed, which also leaves TearDown something to shut down.
        if (!c.worker) task::shutdown();
        {
            game::ProfileFileWriter writer(file::stDocuments, "profile.plist");
            for (int i = 1; i <= c.writes; ++i)
                hand(writer, version(i));
            // Without a worker the bytes are on disk when write returns.
            if (!c.worker) {
                EXPECT_FALSE(writer.isBusy()) << c.name;
            }
            writer.wait();
            EXPECT_FALSE(writer.isBusy()) << c.name;
            EXPECT_EQ(documentsFile("profile.plist"), version(c.writes)) << c.name;
            // No temporary file is left beside it.
            EXPECT_EQ(documentsFolder(), std::vector<std::string>{"profile.plist"}) << c.name;
        }
        if (!c.worker) task::init();
    }
}

TEST_F(ProfileFileWriterTest, TheFileIsAlwaysOneWholeVersionNeverAnOlderOne) {
    constexpr int kVersions = 200;
    std::vector<std::string> versions;
    for (int i = 0; i < kVersions; ++i)
        versions.push_back(version(i));
    game::ProfileFileWriter writer(file::stDocuments, "profile.plist");
    // The newest version read so far; -1 until the file first appears.
    int seen = -1;
    for (int i = 0; i < kVersions; ++i) {
        hand(writer, versions[size_t(i)]);
        const std::string now = documentsFile("profile.plist");
        // No file is acceptable only before the first one was seen. Afterwards a gap would mean
        // that replacing the file removes it for a moment.
        if (now == "<none>") {
            ASSERT_EQ(seen, -1) << "the file went away after version " << seen;
            continue;
        }
        int found = -1;
        // Searches only up to i, as later versions have not been handed over yet. A torn or mixed
        // file matches nothing and leaves found at -1.
        for (int v = 0; v <= i && found < 0; ++v)
            if (versions[size_t(v)] == now) found = v;
        ASSERT_GE(found, 0) << "after handing version " << i << " the file is none of them";
        // Versions may repeat or be skipped, but not go back: reading 3, 3, 9 passes, while 9 and
        // then 3 fails.
        ASSERT_GE(found, seen) << "version " << found << " replaced the newer " << seen;
        seen = found;
    }
    writer.wait();
    EXPECT_EQ(documentsFile("profile.plist"), versions.back());
}

TEST_F(ProfileFileWriterTest, AWriteThatFailsEndsAndLeavesNoTemporaryFile) {
    // A folder where the file should be: the rename fails and the file layer logs it.
    std::filesystem::create_directories(mDirs.file("documents/blocked/profile.plist"));
    game::ProfileFileWriter writer(file::stDocuments, "blocked/profile.plist");
    hand(writer, version(1));
    // A second write checks that a failure does not leave the writer stuck: wait must still return
    // and isBusy must turn false.
    hand(writer, version(2));
    writer.wait();
    EXPECT_FALSE(writer.isBusy());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mDirs.file("documents/blocked")))
        names.push_back(entry.path().filename().string());
    // The folder standing in the way is the one entry expected; a leftover temporary file would be
    // a second name.
    EXPECT_EQ(names, std::vector<std::string>{"profile.plist"});
    EXPECT_TRUE(std::filesystem::is_directory(mDirs.file("documents/blocked/profile.plist")));
}

} // namespace profile_file_writer_test
