#include "proto/special_offers.pb.h"
#include "sources/gameapi/protocol/rules/special_offers_rules.h"
#include "tests/sources/gameapi/protocol/golden_util.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace special_offers_test {

using namespace game_logic::special_offers;
namespace rules = gameAPI::special_offers;
namespace pr = profile_records;
using wire::Bytes;

TEST(SpecialOffersWire, DefaultsOfFreshOffers) {
    const SpecialOffer offer;
    EXPECT_EQ(offer.type(), CRYSTALS_DISCOUNT);
    EXPECT_EQ(offer.purchase_type(), ON_CRYSTALS);
    EXPECT_TRUE(offer.show_timer());
    EXPECT_FALSE(offer.has_show_timer());
    EXPECT_FALSE(offer.IsInitialized());
    const SpecialOfferMonetizer monetizer;
    EXPECT_EQ(monetizer.type(), CRYSTALS_DISCOUNT);
    EXPECT_EQ(monetizer.provider(), PROVIDER_1);
    EXPECT_TRUE(monetizer.show_timer());
    EXPECT_FALSE(monetizer.IsInitialized());
    const SyncAction action;
    EXPECT_EQ(action.action_type(), BUILD_ADD);
    EXPECT_EQ(action.unit_type(), game_logic::units::SPACE_MARINE);
    EXPECT_EQ(action.hero_type(), game_logic::heroes::HERO_TYPE_TANK);
    EXPECT_FALSE(action.IsInitialized());
    EXPECT_EQ(SpecialOfferDiscount().background_type(), DEFAULT);
    EXPECT_EQ(SpectiaOfferFortune().apply_type(), WITH_VIDEO);
    EXPECT_TRUE(SpecialOfferDLC().IsInitialized());
    EXPECT_TRUE(SpecialOfferDLC().ParseFromString(""));
}

TEST(SpecialOffersWire, GoldenBytes) {
    SpecialOffer timer = pr::specialOffer("a", CONSTRUCTOR);
    timer.set_show_timer(true);
    SpectiaOfferFortune fortune = pr::fortune("f");
    fortune.set_show_timer(false);
    fortune.set_need_player_repeat_see(true);
    fortune.set_apply_type(FREE);
    SpecialOfferBuildings buildings = pr::buildingsOffer("b", 300);
    buildings.set_building_level(2);
    buildings.set_need_player_repeat_see(true);
    SyncAction jackpot = pr::syncAction(CRYSTALS_JECKPOT_ADD);
    jackpot.set_count(50);
    *jackpot.add_fortune_jeckpot_winners() = pr::winner(9, "x");
    ResourceUrl urls;
    *urls.add_hd_urls() = pr::urlWithFormat("png", "u");
    *urls.add_hd_urls() = pr::urlWithFormat("webp", "v");
    golden::expectCases({
        golden::bytesOf("show_timer is written when set, even when true", timer,
                        {0x0A, 0x01, 'a', 0x10, 0x00, 0x18, 0x00, 0x20, 0x02, 0xA0, 0x06, 0x01}),
        golden::bytesOf("fortune fields 20 and 100 take two-byte tags", fortune,
                        {0x08, 0x03, 0x12, 0x01, 'f', 0x38, 0x00, 0x40, 0x00, 0x68, 0x02, 0xA0, 0x01, 0x01,
                         0xA0, 0x06, 0x00}),
        golden::bytesOf("buildings offer fields 20 to 22", buildings,
                        {0x0A, 0x01, 'b', 0x10, 0x00, 0x18, 0x00, 0x20, 0x05, 0xA0, 0x01, 0xAC, 0x02, 0xA8,
                         0x01, 0x02, 0xB0, 0x01, 0x01}),
        golden::bytesOf("jackpot action with its winner", jackpot,
                        {0x08, 0x0F, 0x38, 0x32, 0x82, 0x01, 0x0D, 0x08, 0x09, 0x10,
                         0x64, 0x1A, 0x01, 'x',  0x22, 0x04, 'i',  'd',  '-',  'x'}),
        golden::bytesOf("url lists element by element", urls,
                        {0x0A, 0x08, 0x0A, 0x03, 'p', 'n', 'g', 0x12, 0x01, 'u', 0x0A,
                         0x09, 0x0A, 0x04, 'w',  'e', 'b', 'p', 0x12, 0x01, 'v'}),
    });
}

TEST(SpecialOffersWire, UnknownEnumValuesAreKept) {
    golden::expectCases({
        golden::decodes<SpecialOfferDiscount>(
            "background 3 reads DEFAULT and is written back", {0x08, 0x01, 0x68, 0x03, 0x12, 0x01, 'k'},
            {0x08, 0x01, 0x12, 0x01, 'k', 0x68, 0x03},
            [](const SpecialOfferDiscount& m) -> std::string {
                return !m.has_background_type() && m.background_type() == DEFAULT ? "" : "background kept";
            }),
        golden::decodes<SpecialOfferMonetizer>(
            "type 9 leaves the required type unset", {0x08, 0x09}, {0x08, 0x09},
            [](const SpecialOfferMonetizer& m) -> std::string { return m.has_type() ? "type kept" : ""; }),
        golden::decodes<SpecialOfferMonetizer>("provider 4", {0x48, 0x04}, {0x48, 0x04},
                                               [](const SpecialOfferMonetizer& m) -> std::string {
                                                   return m.provider() == PROVIDER_1 ? "" : "provider kept";
                                               }),
        golden::decodes<SpectiaOfferFortune>("apply type 4", {0x68, 0x04}, {0x68, 0x04},
                                             [](const SpectiaOfferFortune& m) -> std::string {
                                                 return m.has_apply_type() ? "apply type kept" : "";
                                             }),
        golden::decodes<SpecialOffer>("purchase type 5", {0x38, 0x05}, {0x38, 0x05},
                                      [](const SpecialOffer& m) -> std::string {
                                          return m.purchase_type() == ON_CRYSTALS ? "" : "purchase type kept";
                                      }),
        golden::decodes<SyncAction>("action 20, unit 11 and hero 4",
                                    {0x08, 0x14, 0x60, 0x0B, 0x98, 0x01, 0x04},
                                    {0x08, 0x14, 0x60, 0x0B, 0x98, 0x01, 0x04},
                                    [](const SyncAction& m) -> std::string {
                                        if (m.has_action_type() || m.has_unit_type() || m.has_hero_type())
                                            return "value kept";
                                        return "";
                                    }),
        golden::decodes<LocalisedBackground>("localisation 15", {0x0A, 0x00, 0x10, 0x0F},
                                             {0x0A, 0x00, 0x10, 0x0F},
                                             [](const LocalisedBackground& m) -> std::string {
                                                 return m.IsInitialized() ? "initialised" : "";
                                             }),
    });
}

TEST(SpecialOffersWire, RequiredFieldsFailTheParse) {
    const SpecialOffer offer = pr::fullSpecialOffer();
    const SpecialOfferDiscount discount = pr::fullDiscount();
    const SpecialOfferBuildings buildings = pr::buildingsOffer("b", 1);
    const SpecialOfferMonetizer monetizer = pr::monetizer("m");
    const SpectiaOfferFortune fortune = pr::fullFortune();
    SpecialOfferParam param;
    param.set_key("k");
    SyncActions actions;
    *actions.add_actions() = fortune.items(1).sync_action();
    WhellOfFortuneItems items;
    *items.add_items() = fortune.items(0);
    PurchaseProductKeysToCrystals keys;
    *keys.add_items() = pr::keyToCrystals("p", 1, 2);
    SpecialOfferDLC dlc;
    *dlc.mutable_actions() = actions;
    *dlc.mutable_hud_icon_url() = pr::resourceUrl("png", "a", "b");
    using O = SpecialOffer;
    using D = SpecialOfferDiscount;
    using B = SpecialOfferBuildings;
    using M = SpecialOfferMonetizer;
    using F = SpectiaOfferFortune;
    const std::vector<wire::RequiredField> fields = {
        wire::required<O>("SpecialOffer.name", offer, [](O* m) { m->clear_name(); }),
        wire::required<O>("SpecialOffer.finish_timestamp", offer, [](O* m) { m->clear_finish_timestamp(); }),
        wire::required<O>("SpecialOffer.player_see", offer, [](O* m) { m->clear_player_see(); }),
        wire::required<O>("SpecialOffer.type", offer, [](O* m) { m->clear_type(); }),
        wire::required<O>("SpecialOffer.localised_backgrounds[0].image_url", offer,
                          [](O* m) { m->mutable_localised_backgrounds(0)->clear_image_url(); }),
        wire::required<O>("SpecialOffer.localised_backgrounds[0].localisation", offer,
                          [](O* m) { m->mutable_localised_backgrounds(0)->clear_localisation(); }),
        wire::required<O>(
            "SpecialOffer.localised_backgrounds[0].image_url.hd_urls[0].url", offer,
            [](O* m) {
                m->mutable_localised_backgrounds(0)->mutable_image_url()->mutable_hd_urls(0)->clear_url();
            }),
        wire::required<O>("SpecialOffer.localised_videos[0].zip_url", offer,
                          [](O* m) { m->mutable_localised_videos(0)->clear_zip_url(); }),
        wire::required<O>("SpecialOffer.localised_videos[0].localisation", offer,
                          [](O* m) { m->mutable_localised_videos(0)->clear_localisation(); }),
        wire::required<O>("SpecialOffer.hud_icon_url.hd_urls[0].format", offer,
                          [](O* m) { m->mutable_hud_icon_url()->mutable_hd_urls(0)->clear_format(); }),
        wire::required<O>("SpecialOffer.shop_image_url.sd_urls[0].url", offer,
                          [](O* m) { m->mutable_shop_image_url()->mutable_sd_urls(0)->clear_url(); }),
        wire::required<SpecialOfferParam>("SpecialOfferParam.key", param,
                                          [](SpecialOfferParam* m) { m->clear_key(); }),
        wire::required<D>("SpecialOfferDiscount.type", discount, [](D* m) { m->clear_type(); }),
        wire::required<D>("SpecialOfferDiscount.name", discount, [](D* m) { m->clear_name(); }),
        wire::required<D>("SpecialOfferDiscount.finish_timestamp", discount,
                          [](D* m) { m->clear_finish_timestamp(); }),
        wire::required<D>("SpecialOfferDiscount.player_see", discount, [](D* m) { m->clear_player_see(); }),
        wire::required<D>("SpecialOfferDiscount.hud_icon_url.sd_urls[0].format", discount,
                          [](D* m) { m->mutable_hud_icon_url()->mutable_sd_urls(0)->clear_format(); }),
        wire::required<D>("SpecialOfferDiscount.localised_backgrounds[0].localisation", discount,
                          [](D* m) { m->mutable_localised_backgrounds(0)->clear_localisation(); }),
        wire::required<D>("SpecialOfferDiscount.localised_videos[0].zip_url", discount,
                          [](D* m) { m->mutable_localised_videos(0)->clear_zip_url(); }),
        wire::required<D>(
            "SpecialOfferDiscount.purchase_product_keys_to_crystals[0].purchase_product_key", discount,
            [](D* m) { m->mutable_purchase_product_keys_to_crystals(0)->clear_purchase_product_key(); }),
        wire::required<D>(
            "SpecialOfferDiscount.purchase_product_keys_to_crystals[0].old_crystals_count", discount,
            [](D* m) { m->mutable_purchase_product_keys_to_crystals(0)->clear_old_crystals_count(); }),
        wire::required<D>(
            "SpecialOfferDiscount.purchase_product_keys_to_crystals[0].crystals_count", discount,
            [](D* m) { m->mutable_purchase_product_keys_to_crystals(0)->clear_crystals_count(); }),
        wire::required<B>("SpecialOfferBuildings.name", buildings, [](B* m) { m->clear_name(); }),
        wire::required<B>("SpecialOfferBuildings.finish_timestamp", buildings,
                          [](B* m) { m->clear_finish_timestamp(); }),
        wire::required<B>("SpecialOfferBuildings.player_see", buildings, [](B* m) { m->clear_player_see(); }),
        wire::required<B>("SpecialOfferBuildings.type", buildings, [](B* m) { m->clear_type(); }),
        wire::required<B>("SpecialOfferBuildings.building_uid", buildings,
                          [](B* m) { m->clear_building_uid(); }),
        wire::required<M>("SpecialOfferMonetizer.type", monetizer, [](M* m) { m->clear_type(); }),
        wire::required<M>("SpecialOfferMonetizer.name", monetizer, [](M* m) { m->clear_name(); }),
        wire::required<M>("SpecialOfferMonetizer.finish_timestamp", monetizer,
                          [](M* m) { m->clear_finish_timestamp(); }),
        wire::required<M>("SpecialOfferMonetizer.player_see", monetizer, [](M* m) { m->clear_player_see(); }),
        wire::required<F>("SpectiaOfferFortune.type", fortune, [](F* m) { m->clear_type(); }),
        wire::required<F>("SpectiaOfferFortune.name", fortune, [](F* m) { m->clear_name(); }),
        wire::required<F>("SpectiaOfferFortune.finish_timestamp", fortune,
                          [](F* m) { m->clear_finish_timestamp(); }),
        wire::required<F>("SpectiaOfferFortune.player_see", fortune, [](F* m) { m->clear_player_see(); }),
        wire::required<F>("SpectiaOfferFortune.hud_icon_url.hd_urls[0].url", fortune,
                          [](F* m) { m->mutable_hud_icon_url()->mutable_hd_urls(0)->clear_url(); }),
        wire::required<F>("SpectiaOfferFortune.localised_backgrounds[0].image_url", fortune,
                          [](F* m) { m->mutable_localised_backgrounds(0)->clear_image_url(); }),
        wire::required<F>("SpectiaOfferFortune.localised_videos[0].localisation", fortune,
                          [](F* m) { m->mutable_localised_videos(0)->clear_localisation(); }),
        wire::required<F>("SpectiaOfferFortune.items[0].sync_action", fortune,
                          [](F* m) { m->mutable_items(0)->clear_sync_action(); }),
        wire::required<F>("SpectiaOfferFortune.items[0].sync_action.action_type", fortune,
                          [](F* m) { m->mutable_items(0)->mutable_sync_action()->clear_action_type(); }),
        wire::required<F>(
            "SpectiaOfferFortune.items[0].sync_action.fortune_jeckpot_winners[0].timestamp", fortune,
            [](F* m) {
                m->mutable_items(0)
                    ->mutable_sync_action()
                    ->mutable_fortune_jeckpot_winners(0)
                    ->clear_timestamp();
            }),
        wire::required<F>(
            "SpectiaOfferFortune.items[0].sync_action.fortune_jeckpot_winners[0].reward_value", fortune,
            [](F* m) {
                m->mutable_items(0)
                    ->mutable_sync_action()
                    ->mutable_fortune_jeckpot_winners(0)
                    ->clear_reward_value();
            }),
        wire::required<F>("SpectiaOfferFortune.items[0].sync_action.fortune_jeckpot_winners[0].name", fortune,
                          [](F* m) {
                              m->mutable_items(0)
                                  ->mutable_sync_action()
                                  ->mutable_fortune_jeckpot_winners(0)
                                  ->clear_name();
                          }),
        wire::required<F>("SpectiaOfferFortune.items[0].sync_action.fortune_jeckpot_winners[0].id", fortune,
                          [](F* m) {
                              m->mutable_items(0)
                                  ->mutable_sync_action()
                                  ->mutable_fortune_jeckpot_winners(0)
                                  ->clear_id();
                          }),
        wire::required<F>(
            "SpectiaOfferFortune.items[1].sync_action.resource.type", fortune,
            [](F* m) { m->mutable_items(1)->mutable_sync_action()->mutable_resource()->clear_type(); }),
        wire::required<F>(
            "SpectiaOfferFortune.items[2].sync_action.build.uid", fortune,
            [](F* m) { m->mutable_items(2)->mutable_sync_action()->mutable_build()->clear_uid(); }),
        wire::required<SyncActions>("SyncActions.actions[0].action_type", actions,
                                    [](SyncActions* m) { m->mutable_actions(0)->clear_action_type(); }),
        wire::required<WhellOfFortuneItems>(
            "WhellOfFortuneItems.items[0].sync_action", items,
            [](WhellOfFortuneItems* m) { m->mutable_items(0)->clear_sync_action(); }),
        wire::required<PurchaseProductKeysToCrystals>(
            "PurchaseProductKeysToCrystals.items[0].crystals_count", keys,
            [](PurchaseProductKeysToCrystals* m) { m->mutable_items(0)->clear_crystals_count(); }),
        wire::required<SpecialOfferDLC>(
            "SpecialOfferDLC.actions.actions[0].action_type", dlc,
            [](SpecialOfferDLC* m) { m->mutable_actions()->mutable_actions(0)->clear_action_type(); }),
        wire::required<SpecialOfferDLC>(
            "SpecialOfferDLC.hud_icon_url.sd_urls[0].format", dlc,
            [](SpecialOfferDLC* m) { m->mutable_hud_icon_url()->mutable_sd_urls(0)->clear_format(); }),
    };
    wire::expectRequired(fields);
}

TEST(SpecialOffersRules, OfferTypesConvertBothWays) {
    const struct {
        int32_t wire;
        rules::OfferType type;
        int32_t reported;
        const char* area;
    } cases[] = {
        {CRYSTALS_DISCOUNT, rules::SOT_CRYSTALS_DISCOUNT, 1, "/special_offer_discount/"},
        {CONSTRUCTOR, rules::SOT_CONSTRUCTOR, 2, "/special_offer/"},
        {WHELL_OF_FORTUNE, rules::SOT_WHELL_OF_FORTUNE, 3, "/special_offer_fortune/"},
        {MONETIZER, rules::SOT_MONETIZER, 4, "/special_offer_monetizer/"},
        {BUILDINGS, rules::SOT_BUILDINGS, 5, "/special_offer_buildings/"},
        {CRYSTALS_DISCOUNT_V2, rules::SOT_CRYSTALS_DISCOUNT_V2, 7, "/special_offer_discount_v2/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::offerTypeFromWire(c.wire), c.type) << c.wire;
        EXPECT_EQ(rules::offerTypeToWire(c.type), c.reported) << c.wire;
        EXPECT_STREQ(rules::offerRequestArea(c.type), c.area) << c.wire;
    }
    // DLC offers have no client type and are never reported.
    for (int32_t wireType : {int32_t(DLC_OFFER), 0, 8, -1})
        EXPECT_EQ(rules::offerTypeFromWire(wireType), rules::SOT_END);
    EXPECT_EQ(rules::offerTypeToWire(rules::SOT_DLC_OFFER), 0);
    EXPECT_STREQ(rules::offerRequestArea(rules::SOT_DLC_OFFER), "");
    EXPECT_EQ(rules::purchaseTypeFromWire(FOR_SHARING), rules::PT_FOR_SHARING);
    EXPECT_EQ(rules::purchaseTypeFromWire(5), rules::PT_END);
    EXPECT_EQ(rules::discountBackgroundFromWire(RAMADAN), rules::DBT_RAMADAN);
    EXPECT_EQ(rules::discountBackgroundFromWire(3), rules::DBT_DEFAULT);
}

TEST(SpecialOffersRules, RequestPathsOfEachArea) {
    const struct {
        const char* path;
        int32_t type;
        bool ok;
        const char* result;
    } cases[] = {
        {"proto_gs_api/special_offer/get_current", rules::SOT_CONSTRUCTOR, true,
         "proto_gs_api/special_offer/get_current"},
        {"proto_gs_api/special_offer/apply_offer", rules::SOT_BUILDINGS, true,
         "proto_gs_api/special_offer_buildings/apply_offer"},
        {"proto_gs_api/special_offer/set_current_player_see", rules::SOT_CRYSTALS_DISCOUNT_V2, true,
         "proto_gs_api/special_offer_discount_v2/set_current_player_see"},
        {"proto_gs_api/special_offer/get_current", rules::SOT_DLC_OFFER, false, ""},
        {"proto_gs_api/star_base/owner", rules::SOT_MONETIZER, false, ""},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(rules::offerRequestPath(c.path, c.type, &path), c.ok) << c.path;
        EXPECT_EQ(path, c.result) << c.path;
    }
}

TEST(SpecialOffersRules, SetupChecksAndReplacement) {
    EXPECT_EQ(rules::checkOffer(false, CONSTRUCTOR, rules::SOT_CONSTRUCTOR),
              rules::OfferCheck::notInitialized);
    EXPECT_EQ(rules::checkOffer(true, DLC_OFFER, rules::SOT_CONSTRUCTOR), rules::OfferCheck::incorrectType);
    EXPECT_EQ(rules::checkOffer(true, CRYSTALS_DISCOUNT, rules::SOT_CONSTRUCTOR),
              rules::OfferCheck::wrongType);
    EXPECT_EQ(rules::checkOffer(true, CONSTRUCTOR, rules::SOT_CONSTRUCTOR), rules::OfferCheck::ok);

    const std::string longName(80, 'k');
    const std::string longKey = rules::offerKey(longName);
    EXPECT_EQ(longKey.size(), rules::kOfferTextCapacity);
    // The key is cut on a UTF-8 boundary: 62 bytes of ASCII and a two-byte letter do not fit 63.
    EXPECT_EQ(rules::offerKey(std::string(62, 'a') + "\xC3\xA9").size(), 62u);

    const struct {
        const char* name;
        rules::CurrentOffer current;
        std::string offered;
        bool replaced;
    } cases[] = {
        {"no offer yet", {false, false, 0, ""}, "a", true},
        {"same key, active, time left", {true, true, 10, "a"}, "a", false},
        {"same key, time left exactly 0", {true, true, 0, "a"}, "a", false},
        {"same key, expired", {true, true, -1, "a"}, "a", true},
        {"same key, inactive", {true, false, 10, "a"}, "a", true},
        {"other key", {true, true, 10, "a"}, "b", true},
        {"long name matches its stored key", {true, true, 10, longKey}, longName, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules::offerReplacedBy(c.current, c.offered), c.replaced) << c.name;
}

TEST(SpecialOffersRules, ImageNamesAndFolders) {
    const struct {
        rules::OfferImage image;
        std::string key;
        int32_t type;
        bool ok;
        const char* name;
    } cases[] = {
        {rules::OfferImage::button, "summer", 1, true, "OffersButtonsummer1"},
        {rules::OfferImage::background, "summer", 6, true, "OffersBackgroundsummer6"},
        {rules::OfferImage::shopImage, "x", 1, true, "OffersShopImagex1"},
        {rules::OfferImage::background, std::string(46, 'k'), 1, true, nullptr},
        {rules::OfferImage::background, std::string(47, 'k'), 1, false, ""},
    };
    for (const auto& c : cases) {
        std::string name;
        EXPECT_EQ(rules::offerImageName(c.image, c.key, c.type, &name), c.ok) << c.key;
        if (c.name) {
            EXPECT_EQ(name, c.name);
        }
    }
    EXPECT_EQ(rules::offerImageFolder(rules::OfferImage::button, 2), "specialofferimage2");
    EXPECT_EQ(rules::offerImageFolder(rules::OfferImage::shopImage, 1), "specialoffershopimage1");
    EXPECT_EQ(rules::offerVideoFolder(1), "specialoffervideo1");
    EXPECT_EQ(rules::offerVideoFile("summer"), "summer.zip");
}

TEST(SpecialOffersRules, TimerOfAnOffer) {
    const uint32_t now = 1000;
    const rules::OfferTimer unseen = rules::offerTimerAtSetup(false, 5000, 3600, now);
    EXPECT_FALSE(unseen.running);
    EXPECT_EQ(rules::offerTimeLeft(unseen, now), 3600);
    EXPECT_EQ(rules::offerTimeLeft(unseen, now + 100000), 3600); // the duration, however late
    const rules::OfferTimer seen = rules::offerTimerAtSetup(true, 5000, 3600, now);
    EXPECT_TRUE(seen.running);
    EXPECT_EQ(rules::offerTimeLeft(seen, now), 4000);
    EXPECT_EQ(rules::offerTimeLeft(seen, 6000), -1000); // past the end, signed
    const rules::OfferTimer viewed = rules::offerTimerOnFirstView(unseen, 2000);
    EXPECT_TRUE(viewed.running);
    EXPECT_EQ(viewed.endTime, 5600);
    // A finish stamp of 0 in the past keeps its sign.
    EXPECT_EQ(rules::offerTimeLeft(rules::offerTimerAtSetup(true, 0, 10, 4000000000u), 4000000000u),
              -4000000000LL);

    const struct {
        bool playerSee;
        uint32_t finish;
        bool taken;
    } answers[] = {{true, 7000, true}, {true, 0, false}, {false, 7000, false}};
    for (const auto& a : answers) {
        int64_t end = -5;
        EXPECT_EQ(rules::playerSeeAnswerEnd(a.playerSee, a.finish, &end), a.taken);
        EXPECT_EQ(end, a.taken ? int64_t(a.finish) : -5);
    }
    EXPECT_FALSE(rules::needShowTimer(true, unseen));
    EXPECT_TRUE(rules::needShowTimer(true, seen));
    EXPECT_FALSE(rules::needShowTimer(false, seen));

    const struct {
        bool video, seen, repeat, shows;
    } videos[] = {{false, false, false, false},
                  {true, false, false, true},
                  {true, true, false, false},
                  {true, true, true, true}};
    for (const auto& v : videos)
        EXPECT_EQ(rules::needShowVideo(v.video, v.seen, v.repeat), v.shows);
}

TEST(SpecialOffersRules, PurchaseFiguresByKind) {
    const struct {
        PurchaseType type;
        uint32_t crystals;
        const char* product;
    } cases[] = {
        {ON_CRYSTALS, 90, ""},
        {INN_APP_PURCHASE, 0, "com.game.pack"},
        {FOR_SHARING, 0, ""},
        {FREE_GIFT, 0, ""},
    };
    for (const auto& c : cases) {
        SpecialOffer offer = pr::specialOffer("o", CONSTRUCTOR);
        offer.set_purchase_type(c.type);
        offer.set_crystals_price(90);
        offer.set_purchase_product_key("com.game.pack");
        EXPECT_EQ(rules::crystalsCountForBuy(offer), c.crystals) << c.type;
        EXPECT_EQ(rules::inAppProductName(offer), c.product) << c.type;
    }
}

TEST(SpecialOffersRules, BuildingsOfferPrice) {
    const struct {
        int32_t finishNow;
        uint32_t percent;
        int32_t price;
    } cases[] = {
        {101, 30, 71},
        {5, 50, 3},
        {5, 0, 5},
        {0, 30, 0},
        {10, 100, 0},
        {10, 150, 0}, // above 100 counts as 100, never negative
        {10, 4294967295u, 0},
        {-1, 30, -1}, // the upgrade cannot be finished now
        {2147483647, 0, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules::buildingsOfferPrice(c.finishNow, c.percent), c.price)
            << c.finishNow << " at " << c.percent;
}

TEST(SpecialOffersRules, MonetizerFigures) {
    SpecialOfferMonetizer first = pr::monetizer("m");
    first.set_crystals_reward(40);
    first.set_url("https://example.test/page");
    SpecialOfferMonetizer second = first;
    second.set_provider(PROVIDER_2);
    EXPECT_EQ(rules::monetizerCrystalsReward(first), 40u);
    EXPECT_EQ(rules::monetizerCrystalsReward(second), 0u);

    std::string url;
    EXPECT_TRUE(rules::monetizerUrl(first, &url));
    EXPECT_EQ(url, "https://example.test/page");
    SpecialOfferMonetizer longUrl = first;
    longUrl.set_url("https://example.test/" + std::string(500, 'x'));
    url = "kept";
    EXPECT_FALSE(rules::monetizerUrl(longUrl, &url)); // too long is no URL, not a cut one
    EXPECT_EQ(url, "kept");
    EXPECT_FALSE(rules::monetizerUrl(pr::monetizer("m"), nullptr));
    SpecialOfferMonetizer named = first;
    named.set_monetizer_name(std::string(200, 'n'));
    EXPECT_EQ(rules::monetizerName(named).size(), rules::kMonetizerNameCapacity);
}

TEST(SpecialOffersRules, DiscountPurchases) {
    SpecialOfferDiscount first = pr::discount("d", CRYSTALS_DISCOUNT);
    for (int i = 0; i < 20; ++i)
        first.add_purchase_product_keys("p" + std::to_string(i));
    const auto firstPurchases = rules::discountPurchases(first, rules::SOT_CRYSTALS_DISCOUNT);
    ASSERT_EQ(firstPurchases.size(), size_t(rules::kMaxDiscountPurchases));
    EXPECT_EQ(firstPurchases[15].productKey, "p15");

    SpecialOfferDiscount second = pr::discount("d2", CRYSTALS_DISCOUNT_V2);
    second.add_purchase_product_keys("listed-a");
    second.add_purchase_product_keys("listed-b");
    second.add_purchase_product_keys("listed-c");
    *second.add_purchase_product_keys_to_crystals() = pr::keyToCrystals("pack-a", 100, 130);
    auto* withExtras = second.add_purchase_product_keys_to_crystals();
    *withExtras = pr::keyToCrystals("pack-b", 200, 260);
    withExtras->set_free_crystals(15);
    withExtras->set_profitability("+30%");
    const auto purchases = rules::discountPurchases(second, rules::SOT_CRYSTALS_DISCOUNT_V2);
    ASSERT_EQ(purchases.size(), 2u); // the third key has no crystals entry
    EXPECT_EQ(purchases[0].productKey, "pack-a");
    EXPECT_EQ(purchases[0].listedKey, "listed-a");
    EXPECT_EQ(purchases[0].freeCrystals, 0u);
    EXPECT_EQ(purchases[1].oldCrystals, 200u);
    EXPECT_EQ(purchases[1].crystals, 260u);
    EXPECT_EQ(purchases[1].freeCrystals, 15u);
    EXPECT_EQ(purchases[1].profitability, "+30%");

    const rules::DiscountPurchase* found = rules::findDiscountPurchase(purchases, "pack-b");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->crystals, 260u);
    EXPECT_EQ(rules::findDiscountPurchase(purchases, "listed-b"), nullptr);
    EXPECT_TRUE(
        rules::discountPurchases(pr::discount("e", CRYSTALS_DISCOUNT_V2), rules::SOT_CRYSTALS_DISCOUNT_V2)
            .empty());
    EXPECT_TRUE(rules::discountPurchases(second, rules::SOT_MONETIZER).empty());
}

// The keys past the crystals entries are told of in one line for the offer, not one per key.
TEST(SpecialOffersRules, DiscountKeysWithoutCrystalsAreToldOnce) {
    SpecialOfferDiscount offer = pr::discount("d", CRYSTALS_DISCOUNT_V2);
    for (int i = 0; i < rules::kMaxDiscountPurchasesV2; ++i)
        offer.add_purchase_product_keys("p" + std::to_string(i));
    *offer.add_purchase_product_keys_to_crystals() = pr::keyToCrystals("pack-a", 100, 130);
    const test::LogCapture log;
    EXPECT_EQ(rules::discountPurchases(offer, rules::SOT_CRYSTALS_DISCOUNT_V2).size(), 1u);
    const std::string text = log.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(log.countOf("product keys without a crystals entry: 31 (the first 'p1')"), 1u) << text;
}

} // namespace special_offers_test
