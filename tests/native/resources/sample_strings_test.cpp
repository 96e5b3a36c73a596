// The generated English strings file, read from a data storage through the localization module:
// the sample's texts, and a text for every string id the program's code asks for.
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/resources/localization.h"
#include "tests/support/data_files.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace sample_strings_test {

class SampleStrings : public testing::Test {
protected:
    void SetUp() override {
        event::_reset();
        event::init();
        localization::init();
        test::startDataFiles(KIV_SAMPLE_ART_DIR);
        ASSERT_TRUE(localization::setLanguage(0, true));
    }
    void TearDown() override {
        localization::shutdown();
        file::shutdown();
        event::_reset();
    }
    static std::string text(const std::string& id) { return localization::getString(id.c_str(), "<none>"); }
};

TEST_F(SampleStrings, SampleTexts) {
    const struct {
        const char* id;
        const char* text;
    } cases[] = {
        {"IDS_SAMPLE_GOLD", "Gold"},       {"IDS_SAMPLE_ENERGY", "Energy"},   {"IDS_SAMPLE_ATTACK", "Attack"},
        {"IDS_SAMPLE_LEVEL", "Level %d"},  {"IDS_SAMPLE_VICTORY", "Victory"}, {"IDS_SAMPLE_DEFEAT", "Defeat"},
        {"IDS_SAMPLE_HOME", "Home"},       {"IDS_SAMPLE_HQ", "Headquarters"}, {"IDS_SAMPLE_MINE", "Mine"},
        {"IDS_SAMPLE_STORAGE", "Storage"}, {"IDS_SAMPLE_TOWER", "Tower"},     {"IDS_SAMPLE_WALL", "Wall"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.id), c.text) << c.id;
}

// The ids of the quoted "IDS_..." literals of a source text.
void literalIds(const std::string& code, std::set<std::string>& ids) {
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    for (size_t at = code.find("IDS_"); at != std::string::npos; at = code.find("IDS_", at + 1)) {
        if (at == 0 || !isQuote(code[at - 1])) continue;
        size_t end = at + 4;
        while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_'))
            ++end;
        if (end < code.size() && code[end] == code[at - 1]) ids.insert(code.substr(at, end - at));
    }
}

// Every "IDS_..." literal of the program's code and the sample's scripts has a text; the file defines each id
// once.
TEST_F(SampleStrings, EveryIdTheCodeAsksForHasAText) {
    std::set<std::string> ids;
    for (const char* folder : {"native", "sources", "platform", "samples"}) {
        const std::filesystem::path root = std::filesystem::path(KIV_SOURCE_DIR) / folder;
        if (!std::filesystem::is_directory(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".lua"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream content;
            content << in.rdbuf();
            literalIds(content.str(), ids);
        }
    }
    EXPECT_GE(ids.size(), 20u); // the root's messages, reports and support mail at least
    for (const std::string& id : ids) {
        EXPECT_TRUE(localization::hasString(id.c_str())) << id;
        EXPECT_FALSE(text(id).empty()) << id;
    }
    test::LogCapture log;
    ASSERT_TRUE(localization::reloadStrings());
    EXPECT_FALSE(log.contains("already exists")) << log.text();
    EXPECT_FALSE(log.contains("Couldn't load")) << log.text();
}

// Texts the code fills in keep the marker it replaces.
TEST_F(SampleStrings, FilledTextsKeepTheirMarkers) {
    const struct {
        const char* id;
        const char* marker;
    } cases[] = {
        {"IDS_SUPPORT_NO_MAIL", "&email"},
        {"IDS_REPORT_UID", "&uid"},
        {"IDS_REPORT_NAME", "&name"},
        {"IDS_REPORT_DESC", "&desc"},
    };
    for (const auto& c : cases)
        EXPECT_NE(text(c.id).find(c.marker), std::string::npos) << c.id << ": " << text(c.id);
}

} // namespace sample_strings_test
