// Every refusal the protocol rules log is one whole line: the log adds no line break of its own,
// so a line without its "\n" runs into the next one.
#include "proto/profile_data.pb.h"
#include "proto/special_offers.pb.h"
#include "proto/unlocks.pb.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/protocol/rules/offer_resources_rules.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"
#include "sources/gameapi/protocol/rules/space_tile_rules.h"
#include "sources/gameapi/protocol/rules/special_offers_rules.h"
#include "sources/gameapi/protocol/rules/unlocks_rules.h"
#include "sources/gameapi/protocol/rules/user_actions_rules.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace rules_log_lines_test {

namespace pr = profile_records;
namespace so = game_logic::special_offers;
namespace offers = gameAPI::special_offers;

TEST(ProtocolRulesLog, RefusalsEndTheirLine) {
    struct Case {
        const char* label;
        std::function<void()> refuse;
        std::string line; // the message as written, without its line break
    };
    const std::string longUrl(600, 'x');
    const std::string longKey(70, 'k');
    const Case cases[] = {
        {"package url over capacity",
         [&] {
             so::ResourceUrl urls;
             *urls.add_sd_urls() = pr::urlWithFormat("zip", longUrl);
             offers::choosePackageUrl(urls, false, nullptr);
         },
         "offer url of 600 bytes is longer than 511"},
        {"full offer url too long", [&] { offers::fullOfferUrl("http://base", longUrl, nullptr); },
         "Couldn't construct URL because url are too long (>511)!"},
        {"profile mode 8",
         [] {
             gameAPI::profile::ProfileMode mode;
             gameAPI::profile::modeFromWire(8, &mode);
         },
         "Unknown star base mode!"},
        {"revenge result above 3",
         [] { gameAPI::profile::revengeTrophies(game_logic::profile_data::Revenge(), 4); },
         "wrong value = 4, det to 0"},
        {"space tile off the map",
         [] {
             gameAPI::space_tile::spacePlatformFromTile(
                 pr::spaceTile(9, std::numeric_limits<int32_t>::max(), 0), nullptr);
         },
         "space tile 9: position out of range"},
        {"offer image name over capacity",
         [&] { offers::offerImageName(offers::OfferImage::button, longKey, 1, nullptr); },
         "offer image name too long for key '" + longKey + "'"},
        {"monetizer url over capacity",
         [&] {
             so::SpecialOfferMonetizer offer = pr::monetizer("m");
             offer.set_url(longUrl);
             offers::monetizerUrl(offer, nullptr);
         },
         "monetizer offer 'm': url of 600 bytes is too long"},
        {"discount key without crystals",
         [] {
             so::SpecialOfferDiscount offer = pr::discount("d", so::CRYSTALS_DISCOUNT_V2);
             offer.add_purchase_product_keys("p");
             offers::discountPurchases(offer, offers::SOT_CRYSTALS_DISCOUNT_V2);
         },
         "discount offer 'd': product keys without a crystals entry: 1 (the first 'p')"},
        {"unlock list too long",
         [] {
             google::protobuf::RepeatedPtrField<game_logic::unlocks::Unlock> list;
             for (int i = 0; i < 17; ++i)
                 list.Add()->set_type(game_logic::unlocks::MAIN);
             gameAPI::UnlockStates states;
             gameAPI::loadUnlockStates(list, &states);
         },
         "Unlocks loaded states count( 17 ) != states count in Enum( 16 )"},
        {"action text too long",
         [] {
             game_logic::user_actions::StarBaseUserAction action;
             gameAPI::appendActionArg(&action, gameAPI::ActionParam::ofText("t", std::string(40, 't')));
         },
         "String for UniParam is too long (40), max len is 39"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        c.refuse();
        const std::string text = log.text();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.label << ": " << text;
        EXPECT_NE(text.find(c.line + "\n"), std::string::npos) << c.label << ": " << text;
    }
}

} // namespace rules_log_lines_test
