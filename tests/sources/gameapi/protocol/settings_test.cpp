#include "proto/settings.pb.h"
#include "sources/gameapi/protocol/rules/settings_rules.h"
#include "tests/sources/gameapi/protocol/golden_util.h"

#include <gtest/gtest.h>

namespace settings_test {

using namespace game_logic::settings;
namespace rules = gameAPI::settings;

TEST(SettingsWire, LanguageIsAnOptionalEnum) {
    Settings german;
    german.set_language(GERMAN);
    golden::expectCases({
        golden::bytesOf("no field at all", Settings(), {}),
        golden::bytesOf("german", german, {0x08, 0x03}),
        golden::decodes<Settings>("language 15 stays unknown", {0x08, 0x0F}, {0x08, 0x0F},
                                  [](const Settings& m) -> std::string {
                                      if (m.has_language()) return "language kept";
                                      return m.language() == ENGLISH ? "" : "default is not english";
                                  }),
        golden::decodes<Settings>(
            "unknown field 2 is kept", {0x10, 0x01, 0x08, 0x0E}, {0x08, 0x0E, 0x10, 0x01},
            [](const Settings& m) -> std::string { return m.language() == IRAN ? "" : "language lost"; }),
    });
    EXPECT_TRUE(Settings().IsInitialized());
}

TEST(SettingsRules, LanguagesConvertBothWays) {
    const struct {
        int32_t wire;
        rules::Language language;
        const char* scriptName;
    } cases[] = {
        {1, rules::lEnglish, "lEnglish"}, {2, rules::lRussian, "lRussian"},
        {9, rules::lKorean, "lKorean"},   {10, rules::lChineseSimplified, "lChineseSimplified"},
        {13, rules::lCzech, "lCzech"},    {14, rules::lIran, "lIran"},
    };
    for (const auto& c : cases) {
        rules::Language language = rules::numLanguages;
        ASSERT_TRUE(rules::languageFromWire(c.wire, &language)) << c.wire;
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(rules::languageToWire(c.language), c.wire);
        EXPECT_STREQ(rules::languageScriptName(c.language), c.scriptName);
    }
    for (int32_t language = 0; language < rules::numLanguages; ++language)
        EXPECT_STRNE(rules::languageScriptName(language), "") << language;
    for (int32_t wire : {0, 15, -1})
        EXPECT_FALSE(rules::languageFromWire(wire, nullptr)) << wire;
    EXPECT_EQ(rules::languageToWire(rules::numLanguages), 0);
    EXPECT_STREQ(rules::languageScriptName(-1), "");
}

TEST(SettingsRules, WhichLanguageTheProfileSwitchesTo) {
    Settings empty;
    Settings russian;
    russian.set_language(RUSSIAN);
    Settings unknown;
    ASSERT_TRUE(unknown.ParseFromString(std::string("\x08\x20", 2)));
    const struct {
        const char* name;
        const Settings* settings;
        int32_t current;
        bool switches;
        rules::Language to;
    } cases[] = {
        {"no settings record", nullptr, rules::lEnglish, false, rules::numLanguages},
        {"record without language", &empty, rules::lGerman, false, rules::numLanguages},
        {"russian from english", &russian, rules::lEnglish, true, rules::lRussian},
        {"russian is already current", &russian, rules::lRussian, false, rules::numLanguages},
        {"invalid value was not stored", &unknown, rules::lEnglish, false, rules::numLanguages},
    };
    for (const auto& c : cases) {
        rules::Language to = rules::numLanguages;
        EXPECT_EQ(rules::languageToApply(c.settings, c.current, &to), c.switches) << c.name;
        EXPECT_EQ(to, c.to) << c.name;
    }
}

} // namespace settings_test
