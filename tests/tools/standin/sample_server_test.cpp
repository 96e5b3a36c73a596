#include "tools/standin/sample_server.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_server_test {
namespace {

// Names from a request become file names in the state folder only when they are plain.
TEST(StandinNames, OnlyPlainNamesAreTaken) {
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {"profileServer", true},
        {"sample-0123abcd", true},
        {"a.b_c-D9", true},
        {std::string(64, 'k'), true},
        {std::string(65, 'k'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../state", false},
        {"values/x", false},
        {"/etc", false},
        {"two words", false},
        {"k\xc3\xa9y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(standin::isSafeName(c.name), c.taken) << c.name;
}

// Without its answer files the stand-in does not start, and says which file is missing.
TEST(StandinStart, MissingAnswersAreNamed) {
    test::TempDir dir;
    standin::SampleServer server(dir.file("no-answers"), dir.file("state"));
    EXPECT_FALSE(server.start());
    EXPECT_NE(server.error().find("profile.pb"), std::string::npos) << server.error();
    dir.write("profile.pb", "not a profile");
    standin::SampleServer broken(dir.path(), dir.file("state"));
    EXPECT_FALSE(broken.start());
    EXPECT_NE(broken.error().find("not a complete profile"), std::string::npos) << broken.error();
    EXPECT_TRUE(broken.defineURL().empty());
}

} // namespace
} // namespace sample_server_test
