#include "native/resources/localization.h"

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/core/plist/element.h"
#include "native/core/plist/elem.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace localization_test {

namespace {

int gLanguageEvents = 0;
void countLanguageEvent(uint8_t, void*) {
    ++gLanguageEvents;
}

class LocalizationTest : public testing::Test {
protected:
    void SetUp() override {
        event::_reset();
        event::init();
        event::registerCallback(EVENT_LANGUAGE_CHANGED, &countLanguageEvent);
        gLanguageEvents = 0;
        localization::init();
    }
    void TearDown() override {
        localization::shutdown();
        event::_reset();
        platform::reset();
    }
    // Builds from the four files' texts; "" stands for a missing file.
    static void build(std::string eng, std::string lng = "", std::string patchEng = "",
                      std::string patchLng = "") {
        const std::string_view files[localization::kNumStringsFiles] = {eng, lng, patchEng, patchLng};
        localization::buildTable(files);
    }
    static std::string text(const char* id) { return localization::getString(id, "<none>"); }
};

TEST_F(LocalizationTest, ParsesEntries) {
    struct Case {
        const char* name;
        const char* file;
        const char* id;
        const char* expected;
    } const cases[] = {
        {"escaped line feed", "A;Hello\\nWorld\n", "A", "Hello\nWorld"},
        {"second separator stays in the text", "A;one;two\n", "A", "one;two"},
        {"carriage return before line feed dropped", "A;x\r\nB;y\r\n", "B", "y"},
        {"blank lines between entries", "A;x\n\n\r\n\nB;y", "B", "y"},
        {"last entry without line end", "A;x\nB;last", "B", "last"},
        {"id spanning lines", "A;x\nmulti\nline;t\n", "multi\nline", "t"},
        {"blank first line joins the first id", "\nA;x\n", "\nA", "x"},
        {"empty text", "A;\nB;y\n", "A", ""},
        {"lone carriage return kept inside text", "A;x\ry\n", "A", "x\ry"},
        {"carriage return at end of file kept", "A;x\r", "A", "x\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.file);
        EXPECT_TRUE(localization::hasString(c.id));
        EXPECT_EQ(text(c.id), c.expected);
    }
}

TEST_F(LocalizationTest, IgnoresShortFilesAndFilesWithoutSeparator) {
    test::LogCapture log;
    build("A;x", "B;yz\n");
    EXPECT_FALSE(localization::hasString("A"));
    EXPECT_EQ(text("B"), "yz");
    build("no separator here\nat all\n");
    EXPECT_FALSE(localization::hasString("no separator here"));
    build("A;x\ntrailing words");
    EXPECT_EQ(text("A"), "x");
    EXPECT_FALSE(localization::hasString("trailing words"));
}

TEST_F(LocalizationTest, LookUpMissesReturnTheDefaultWithAWarning) {
    build("B;b\nA;a\nC;c\n");
    test::LogCapture log;
    const char* fallback = "Storage space is not enough";
    EXPECT_EQ(localization::getString("IDS_NO_STORAGE_SPACE_TITLE", fallback), fallback);
    EXPECT_TRUE(log.contains("Couldn't get localization string 'IDS_NO_STORAGE_SPACE_TITLE'!!!"));
    EXPECT_EQ(localization::getString(nullptr, fallback), fallback);
    EXPECT_EQ(localization::getString("", fallback), fallback);
    EXPECT_FALSE(localization::hasString(nullptr));
    EXPECT_FALSE(localization::hasString(""));
    EXPECT_FALSE(localization::hasString("AB"));
    EXPECT_FALSE(localization::hasString("a"));
    EXPECT_EQ(text("A"), "a");
    EXPECT_EQ(text("C"), "c");
}

TEST_F(LocalizationTest, OrdersIdsByUnsignedBytes) {
    build("\xC3\xA9;high\nz;low\nZ;upper\n");
    EXPECT_EQ(text("\xC3\xA9"), "high");
    EXPECT_EQ(text("z"), "low");
    EXPECT_EQ(text("Z"), "upper");
}

TEST_F(LocalizationTest, PrecedenceAndDuplicates) {
    test::LogCapture log;
    build("A;base\nA;second base\nB;base\nC;base\nD;base\n", "B;lng\nC;lng\nD;lng\n", "C;patch\nD;patch\n",
          "D;lng patch\nD;lng patch 2\n");
    EXPECT_EQ(text("A"), "base");
    EXPECT_EQ(log.countOf("String with ids 'A' already exists!"), 1u);
    EXPECT_EQ(text("B"), "lng");
    EXPECT_EQ(text("C"), "patch");
    EXPECT_EQ(text("D"), "lng patch 2");
    EXPECT_FALSE(log.contains("String with ids 'D'"));
}

TEST_F(LocalizationTest, IdLengthLimit) {
    const std::string id128(128, 'i');
    const std::string id129(129, 'j');
    test::LogCapture log;
    test::AssertCapture asserts;
    build(id128 + ";ok\n" + id129 + ";dropped\nB;after\n");
    EXPECT_EQ(text(id128.c_str()), "ok");
    EXPECT_FALSE(localization::hasString(id129.c_str()));
    EXPECT_EQ(text("B"), "after");
    EXPECT_TRUE(log.contains("String ids length is too long (129)!"));
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_TRUE(asserts.has("!\"ids length > 128\""));
    EXPECT_FALSE(asserts.raised()[0].fatal);
}

TEST_F(LocalizationTest, HandedOutTextsOutliveRebuilds) {
    build("A;first text\n");
    const char* first = localization::getString("A", "");
    build("A;second text\n");
    const char* second = localization::getString("A", "");
    build("");
    EXPECT_STREQ(first, "first text");
    EXPECT_STREQ(second, "second text");
    build("A;first text\n");
    EXPECT_EQ(localization::getString("A", ""), first);
}

TEST_F(LocalizationTest, LargeFileLoadsQuickly) {
    // Reverse order is the worst case for insertion one by one into a sorted table.
    constexpr int kEntries = 20000;
    std::string file;
    for (int i = kEntries - 1; i >= 0; --i)
        file += "IDS_GENERATED_" + std::to_string(i) + ";text " + std::to_string(i) + "\r\n";
    std::string patch;
    for (int i = 0; i < kEntries; i += 2)
        patch += "IDS_GENERATED_" + std::to_string(i) + ";patched\n";
    const double start = test::threadSeconds();
    build(file, "", patch);
    EXPECT_LT(test::threadSeconds() - start, 4.0);
    for (int i : {0, 1, 9999, 19998, 19999}) {
        const std::string id = "IDS_GENERATED_" + std::to_string(i);
        EXPECT_EQ(text(id.c_str()), i % 2 ? "text " + std::to_string(i) : "patched") << id;
    }
}

TEST_F(LocalizationTest, LanguageTable) {
    struct Case {
        int language;
        const char* name;
        const char* suffix;
    } const cases[] = {
        {0, "english", "_eng"},
        {1, "russian", "_rus"},
        {2, "german", "_ger"},
        {3, "french", "_fra"},
        {4, "italian", "_ita"},
        {5, "spanish", "_spa"},
        {6, "portuguese", "_por"},
        {7, "japanese", "_jap"},
        {8, "korean", "_kor"},
        {9, "chinese_simplified", "_chs"},
        {10, "malaysian", "_mas"},
        {11, "indonesian", "_ina"},
        {12, "czech", "_cze"},
        {13, "iran", "_ira"},
        {14, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_STREQ(localization::getLanguageName(c.language), c.name);
        EXPECT_STREQ(localization::getLanguageSuffix(c.language), c.suffix);
        if (*c.name) {
            EXPECT_EQ(localization::getLanguageByName(c.name), c.language);
        }
    }
    EXPECT_EQ(localization::getLanguageByName("English"), localization::kNoLanguage);
    EXPECT_EQ(localization::getLanguageByName(""), localization::kNoLanguage);
    EXPECT_EQ(localization::getLanguageByName(nullptr), localization::kNoLanguage);
}

TEST_F(LocalizationTest, SupportedFlags) {
    EXPECT_TRUE(localization::isLanguageSupported(0));
    for (int i = 1; i <= 14; ++i)
        EXPECT_FALSE(localization::isLanguageSupported(i)) << i;
    localization::setLanguageSupported(3, true);
    EXPECT_TRUE(localization::isLanguageSupported(3));
    localization::setLanguageSupported(3, false);
    EXPECT_FALSE(localization::isLanguageSupported(3));
    localization::setLanguageSupported(14, true);
    EXPECT_FALSE(localization::isLanguageSupported(14));
    test::LogCapture log;
    localization::setLanguageSupported(0, false);
    EXPECT_TRUE(localization::isLanguageSupported(0));
    EXPECT_TRUE(log.contains("Trying to turn off default localization language!!!"));
}

TEST_F(LocalizationTest, SetLanguage) {
    EXPECT_EQ(localization::getLanguage(), localization::kNoLanguage);
    EXPECT_STREQ(localization::getCurrentSuffix(), "");
    test::LogCapture log;
    EXPECT_FALSE(localization::setLanguage(1, false));
    EXPECT_TRUE(log.contains("Language 'russian' is not supported!"));
    EXPECT_FALSE(localization::setLanguage(15, false));
    EXPECT_TRUE(log.contains("Unknown language '15'!!!"));
    EXPECT_EQ(localization::getLanguage(), localization::kNoLanguage);
    EXPECT_EQ(gLanguageEvents, 0);

    localization::setLanguageSupported(1, true);
    EXPECT_TRUE(localization::setLanguage(1, false));
    EXPECT_EQ(localization::getLanguage(), 1);
    EXPECT_STREQ(localization::getCurrentSuffix(), "_rus");
    EXPECT_EQ(gLanguageEvents, 1);
    EXPECT_TRUE(localization::setLanguage(1, false)); // unchanged: no event
    EXPECT_EQ(gLanguageEvents, 1);
}

struct ReleaseElement {
    void operator()(plist::Element* element) const { plist::Element::release(element); }
};
using Tree = std::unique_ptr<plist::Element, ReleaseElement>;

int gSystemLanguage = 14;
int systemLanguage() {
    return gSystemLanguage;
}

TEST_F(LocalizationTest, LanguagesConfig) {
    struct Case {
        const char* name;
        int current;  // set before the config arrives; 14 for none
        int system;   // the platform's language
        bool german;  // in the config
        bool english; // in the config
        int expected;
    } const cases[] = {
        {"system language supported", 14, 2, true, true, 2},
        {"system language not supported", 14, 1, true, true, 0},
        {"no system language", 14, 14, true, true, 0},
        {"current language stays", 2, 1, true, true, 2},
        {"current language dropped", 2, 2, false, true, 0},
        {"english cannot be switched off", 14, 3, false, false, 0},
    };
    platform::setGetLanguageCallback(&systemLanguage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localization::shutdown();
        localization::init();
        if (c.current != 14) {
            localization::setLanguageSupported(c.current, true);
            ASSERT_TRUE(localization::setLanguage(c.current, false));
        }
        gSystemLanguage = c.system;
        Tree languages(plist::Element::create(plist::tDict, nullptr, nullptr));
        plist::Elem elem(languages.get());
        elem.addBool("german", c.german);
        elem.addBool("english", c.english);
        elem.addBool("russian", false);
        test::LogCapture log;
        localization::applyLanguagesConfig(elem);
        EXPECT_EQ(localization::getLanguage(), c.expected);
        EXPECT_EQ(localization::isLanguageSupported(2), c.german);
        EXPECT_TRUE(localization::isLanguageSupported(0));
        EXPECT_EQ(log.contains("Trying to turn off default localization language!!!"), !c.english);
    }
}

} // namespace

namespace {

// The strings files come from the data storage through the file module.
class LocalizationFilesTest : public LocalizationTest {
protected:
    void SetUp() override {
        LocalizationTest::SetUp();
        std::filesystem::create_directories(mData.path() + "/strings");
        file::Setup setup = {};
        for (const char*& root : setup.roots)
            root = mData.path().c_str();
        setup.mainArchivePath = "";
        setup.patchArchivePath = "";
        file::init(setup);
    }
    void TearDown() override {
        LocalizationTest::TearDown();
        file::shutdown();
    }
    void write(const char* name, const std::string& content) {
        std::ofstream(mData.path() + "/strings/" + name, std::ios::binary) << content;
    }
    test::TempDir mData;
};

TEST_F(LocalizationFilesTest, ReloadReadsTheFilesOfTheCurrentLanguage) {
    write("strings_eng.txt", "A;eng\nB;eng\nC;eng\nD;eng\n");
    write("strings_ger.txt", "B;ger\nC;ger\nD;ger\n");
    write("strings_patch_eng.txt", "C;patch eng\nD;patch eng\n");
    write("strings_patch_ger.txt", "D;patch ger\n");
    localization::setLanguageSupported(2, true);
    ASSERT_TRUE(localization::setLanguage(2, true));
    EXPECT_EQ(text("A"), "eng");
    EXPECT_EQ(text("B"), "ger");
    EXPECT_EQ(text("C"), "patch eng");
    EXPECT_EQ(text("D"), "patch ger");
    EXPECT_EQ(gLanguageEvents, 1);

    // English reads its own files twice; each text replaces itself.
    test::LogCapture log;
    ASSERT_TRUE(localization::setLanguage(0, true));
    EXPECT_EQ(text("B"), "eng");
    EXPECT_EQ(text("D"), "patch eng");
    EXPECT_FALSE(log.contains("already exists"));
}

TEST_F(LocalizationFilesTest, MissingFiles) {
    test::LogCapture log;
    EXPECT_TRUE(localization::reloadStrings());
    EXPECT_EQ(log.countOf("Couldn't load strings table!"), 1u);
    log.clear();
    write("strings_patch_eng.txt", "A;patch\n");
    EXPECT_TRUE(localization::reloadStrings());
    EXPECT_EQ(log.countOf("Couldn't load strings table!"), 1u);
    EXPECT_EQ(text("A"), "patch");
}

} // namespace

} // namespace localization_test
