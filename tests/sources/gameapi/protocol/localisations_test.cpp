#include "proto/localisations.pb.h"
#include "sources/gameapi/protocol/rules/localisations_rules.h"

#include <gtest/gtest.h>

namespace localisations_test {

TEST(Localisations, LanguagesConvertToCodesAndNames) {
    const char* names[] = {"english",   "russian",    "german",   "french", "italian",
                           "spanish",   "portuguese", "japanese", "korean", "chinese_simplified",
                           "malaysian", "indonesian", "czech",    "iran"};
    for (int32_t language = 0; language < gameAPI::kLanguageCount; ++language) {
        const int32_t code = gameAPI::languageToCode(language);
        EXPECT_EQ(code, language + 1);
        EXPECT_TRUE(localisations::Localisation_IsValid(code));
        int32_t back = -1;
        ASSERT_TRUE(gameAPI::languageFromCode(code, &back));
        EXPECT_EQ(back, language);
        EXPECT_STREQ(gameAPI::languageName(language), names[language]);
        int32_t byName = -1;
        ASSERT_TRUE(gameAPI::languageFromName(names[language], &byName));
        EXPECT_EQ(byName, language);
    }
    EXPECT_EQ(gameAPI::languageToCode(13), localisations::IRAN);
}

TEST(Localisations, ValuesOutsideTheListNameNoLanguage) {
    for (int32_t code : {0, 15, -1, INT32_MIN}) {
        EXPECT_FALSE(localisations::Localisation_IsValid(code)) << code;
        EXPECT_FALSE(gameAPI::languageFromCode(code, nullptr)) << code;
    }
    for (const char* name : {"Russian", "ENGLISH", "en", "", "iran ", "chinese"})
        EXPECT_FALSE(gameAPI::languageFromName(name, nullptr)) << name;
    EXPECT_EQ(gameAPI::languageToCode(14), 0);
    EXPECT_EQ(gameAPI::languageToCode(-1), 0);
    EXPECT_STREQ(gameAPI::languageName(14), "");
}

} // namespace localisations_test
