#include "platform/local_files.h"

#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace local_files_test {

// The resources folder is searched from the program's own folder upwards, whatever the working
// folder; the first "resources.src" folder wins, a file of that name does not count.
TEST(ResourcesFolder, FoundFromTheProgramsPlace) {
    test::TempDir dir;
    const std::string root = dir.path();
    const struct Case {
        const char* name;
        const char* program;   // below root
        const char* resources; // folder made below root, "" for none
        const char* found;     // expected below root, "" when missing
    } cases[] = {
        {"beside the program", "/a/orlq", "/a/resources.src", "/a/resources.src"},
        {"the nearest wins", "/b/c/orlq", "/b/c/resources.src", "/b/c/resources.src"},
        {"four folders up", "/r/1/2/3/4/orlq", "/r/resources.src", "/r/resources.src"},
        {"five folders up is too far", "/s/1/2/3/4/5/orlq", "/s/resources.src", ""},
        {"a file of that name", "/f/orlq", "", ""},
    };
    test::TempDir elsewhere;
    test::ScopedChdir away(elsewhere.path());
    std::filesystem::create_directories(root + "/b/resources.src"); // further up than /b/c's own
    std::filesystem::create_directories(root + "/f");
    dir.write("f/resources.src", "not a folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = root + c.program;
        std::filesystem::create_directories(std::filesystem::path(program).parent_path());
        if (*c.resources) std::filesystem::create_directories(root + c.resources);
        test::LogCapture log;
        char out[256];
        const bool found = kiv_win32::findResourcesFolder(program.c_str(), out, sizeof out);
        EXPECT_EQ(found, *c.found != 0);
        if (found) {
            EXPECT_EQ(std::string(out), root + c.found);
            EXPECT_TRUE(log.contains("Resources folder is '" + root + c.found + "'")) << log.text();
        } else {
            EXPECT_EQ(std::string(out),
                      std::filesystem::path(program).parent_path().string() + "/resources.src");
            EXPECT_TRUE(log.contains("Resources folder 'resources.src' not found beside the program '" +
                                     program + "' or in the 4 folders above it!"))
                << log.text();
        }
    }
}

TEST(ResourcesFolder, APathLongerThanTheRecordIsRefused) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("resources.src"));
    const std::string program = dir.file("orlq");
    test::LogCapture log;
    char small[8];
    EXPECT_FALSE(kiv_win32::findResourcesFolder(program.c_str(), small, sizeof small));
    EXPECT_TRUE(log.contains("is too long a path (7 bytes at most)")) << log.text();
    char enough[256];
    EXPECT_TRUE(kiv_win32::findResourcesFolder(program.c_str(), enough, sizeof enough));
}

// This process's own place: the test program lies in the build tree below the repository.
TEST(ResourcesFolder, ThisProgramFindsTheRepositorysResources) {
    char out[256];
    ASSERT_TRUE(kiv_win32::findResourcesFolder(out, sizeof out));
    EXPECT_TRUE(std::filesystem::equivalent(out, std::string(KIV_SOURCE_DIR) + "/resources.src")) << out;
}

} // namespace local_files_test
