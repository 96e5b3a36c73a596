#include "proto/special_offers.pb.h"
#include "sources/gameapi/protocol/rules/offer_resources_rules.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace offer_resources_test {

using namespace game_logic::special_offers;
namespace rules = gameAPI::special_offers;
namespace pr = profile_records;

namespace {

ResourceUrl listOf(std::initializer_list<std::pair<const char*, const char*>> hd,
                   std::initializer_list<std::pair<const char*, const char*>> sd) {
    ResourceUrl urls;
    for (const auto& [format, url] : hd)
        *urls.add_hd_urls() = pr::urlWithFormat(format, url);
    for (const auto& [format, url] : sd)
        *urls.add_sd_urls() = pr::urlWithFormat(format, url);
    return urls;
}

constexpr int32_t kEnglish = 0;
constexpr int32_t kRussian = 1;
constexpr int32_t kFrench = 3;
constexpr int32_t kIran = 13;

} // namespace

TEST(OfferResourcesRules, ImageRule) {
    const std::string longUrl = "img/" + std::string(300, 'x') + ".png";
    const struct {
        const char* name;
        ResourceUrl urls;
        bool preferHd;
        bool chosen;
        std::string url;
    } cases[] = {
        {"webp before png", listOf({{"jpg", "a.jpg"}, {"png", "b.png"}, {"webp", "c.webp"}}, {}), true, true,
         "c.webp"},
        {"upper case webp", listOf({}, {{"png", "b.png"}, {"WEBP", "c.webp"}}), false, true, "c.webp"},
        {"png when no webp", listOf({{"PNG", "b.png"}, {"png", "d.png"}}, {}), true, true, "b.png"},
        {"mixed case is never taken", listOf({{"Png", "b.png"}, {"WebP", "c.webp"}}, {}), true, false, ""},
        {"only the chosen list counts", listOf({}, {{"png", "sd.png"}}), true, false, ""},
        {"sd list when hd is not preferred", listOf({{"png", "hd.png"}}, {{"png", "sd.png"}}), false, true,
         "sd.png"},
        {"a URL longer than 255 is no URL", listOf({{"png", longUrl.c_str()}}, {}), true, false, ""},
    };
    for (const auto& c : cases) {
        std::string url;
        EXPECT_EQ(rules::chooseImageUrl(c.urls, c.preferHd, &url), c.chosen) << c.name;
        EXPECT_EQ(url, c.url) << c.name;
    }
}

TEST(OfferResourcesRules, PackageRule) {
    const std::string longUrl(600, 'z');
    const struct {
        const char* name;
        ResourceUrl urls;
        bool highPerformance;
        bool chosen;
        std::string url;
    } cases[] = {
        {"first entry whatever its format", listOf({{"png", "a.zip"}, {"zip", "b.zip"}}, {}), true, true,
         "a.zip"},
        {"sd list on a slow device", listOf({{"zip", "hd.zip"}}, {{"zip", "sd.zip"}}), false, true, "sd.zip"},
        {"empty list", listOf({}, {{"zip", "sd.zip"}}), true, false, ""},
        {"a URL longer than 511 is no URL", listOf({{"zip", longUrl.c_str()}}, {}), true, false, ""},
    };
    for (const auto& c : cases) {
        std::string url;
        EXPECT_EQ(rules::choosePackageUrl(c.urls, c.highPerformance, &url), c.chosen) << c.name;
        EXPECT_EQ(url, c.url) << c.name;
    }
}

TEST(OfferResourcesRules, LocalisationsMatchLanguages) {
    for (int32_t localisation = 1; localisation <= 13; ++localisation) {
        int32_t language = -1;
        ASSERT_TRUE(rules::languageOfLocalisation(localisation, &language));
        EXPECT_EQ(language, localisation - 1);
    }
    for (int32_t localisation : {0, 14, 15})
        EXPECT_FALSE(rules::languageOfLocalisation(localisation, nullptr));
}

TEST(OfferResourcesRules, BackgroundLanguageRule) {
    const ResourceUrl en = pr::resourceUrl("png", "en.png", "en_sd.png");
    const ResourceUrl ru1 = pr::resourceUrl("png", "ru1.png", "ru1_sd.png");
    const ResourceUrl ru2 = pr::resourceUrl("webp", "ru2.webp", "ru2_sd.webp");
    const ResourceUrl noImage = pr::resourceUrl("jpg", "x.jpg", "x.jpg");
    using List = std::vector<LocalisedBackground>;
    const struct {
        const char* name;
        List list;
        int32_t language;
        bool chosen;
        std::string url;
    } cases[] = {
        {"the last entry of the language wins",
         {pr::background(2, ru1), pr::background(1, en), pr::background(2, ru2)},
         kRussian,
         true,
         "ru2.webp"},
        {"english serves another language",
         {pr::background(1, en), pr::background(2, ru1)},
         kFrench,
         true,
         "en.png"},
        {"no english, no match", {pr::background(2, ru1)}, kFrench, false, ""},
        {"the first english entry serves",
         {pr::background(1, en), pr::background(1, ru1)},
         kFrench,
         true,
         "en.png"},
        {"an own-language entry without an image empties the choice",
         {pr::background(1, en), pr::background(2, noImage)},
         kRussian,
         false,
         ""},
        {"a later own-language image fills it again",
         {pr::background(1, en), pr::background(2, noImage), pr::background(2, ru1)},
         kRussian,
         true,
         "ru1.png"},
        {"fallback after an entry without an image",
         {pr::background(2, noImage), pr::background(1, en)},
         kRussian,
         true,
         "en.png"},
        {"localisation 14 is never taken", {pr::background(14, ru1)}, kIran, false, ""},
        {"localisation 14 is no fallback", {pr::background(14, ru1)}, kFrench, false, ""},
        {"english is matched as a language",
         {pr::background(1, en), pr::background(1, ru1)},
         kEnglish,
         true,
         "ru1.png"},
        {"empty list", {}, kEnglish, false, ""},
    };
    for (const auto& c : cases) {
        google::protobuf::RepeatedPtrField<LocalisedBackground> list(c.list.begin(), c.list.end());
        std::string url;
        EXPECT_EQ(rules::chooseBackgroundUrl(list, c.language, true, &url), c.chosen) << c.name;
        EXPECT_EQ(url, c.url) << c.name;
    }
}

TEST(OfferResourcesRules, VideoLanguageRule) {
    google::protobuf::RepeatedPtrField<LocalisedVideo> list;
    *list.Add() = pr::video(1, pr::resourceUrl("zip", "en.zip", "en_sd.zip"));
    *list.Add() = pr::video(2, listOf({}, {{"zip", "ru_sd.zip"}}));
    std::string url;
    EXPECT_TRUE(rules::chooseVideoUrl(list, kRussian, false, &url));
    EXPECT_EQ(url, "ru_sd.zip");
    // The russian entry has no hd package: the english one stays chosen.
    EXPECT_TRUE(rules::chooseVideoUrl(list, kRussian, true, &url));
    EXPECT_EQ(url, "en.zip");
    EXPECT_TRUE(rules::chooseVideoUrl(list, kFrench, false, &url));
    EXPECT_EQ(url, "en_sd.zip");
}

TEST(OfferResourcesRules, FullUrls) {
    const std::string base = "https://game.test/base";
    const struct {
        const char* name;
        std::string base;
        std::string url;
        bool ok;
        std::string full;
    } cases[] = {
        {"relative", base, "img/a.png", true, "https://game.test/base/img/a.png"},
        {"leading slash gets no second one", base, "/img/a.png", true, "https://game.test/base/img/a.png"},
        {"base ending in a slash", base + "/", "img/a.png", true, "https://game.test/base/img/a.png"},
        {"both slashes", base + "/", "/img/a.png", true, "https://game.test/base/img/a.png"},
        {"absolute", base, "http://cdn.test/a.png", true, "http://cdn.test/a.png"},
        {"absolute https", base, "https://cdn.test/a.png", true, "https://cdn.test/a.png"},
        {"511 characters fit", "", std::string(510, 'a'), true, "/" + std::string(510, 'a')},
        {"512 characters do not", "", std::string(511, 'a'), false, ""},
        {"long absolute", base, "http://" + std::string(600, 'h'), false, ""},
    };
    for (const auto& c : cases) {
        std::string full;
        EXPECT_EQ(rules::fullOfferUrl(c.base, c.url, &full), c.ok) << c.name;
        EXPECT_EQ(full, c.full) << c.name;
    }
}

} // namespace offer_resources_test
