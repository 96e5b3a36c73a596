// The own base loaded through the game-server stand-in, with a server clock the test moves, a
// script handler that records every callback with its arguments, a counted restart, and
// builders of offer messages and answers.
#pragma once

#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/core/event.h"
#include "native/core/time.h"
#include "native/network/stream/network_stream.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/special_offers.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <string>
#include <vector>

namespace test {

namespace so = game_logic::special_offers;

// Time is under the test's control: the client's clock reads sCounter, which moves when a test
// calls advance(). A test usually loads a base with own(), triggers something, pumps frames, and
// then reads calls(), sentActions() or offerRequests(). The counter and the restart count are
// static because the hooks take plain function pointers.
class OffersFixture : public ProfileServerFixture {
protected:
    using Texts = std::vector<std::string>;
    static inline int64_t sCounter = 0;
    static inline int sRestarts = 0;
    static int64_t counter() { return sCounter; }
    static void countRestart() { ++sRestarts; }

    void SetUp() override {
        // Starts at 1000 seconds in counter ticks.
        sCounter = 1000 * kiv_time::kCounterFrequency;
        sRestarts = 0;
        // Set before the base fixture starts the client, so that no time is taken from the real
        // counter first.
        GSProtocol::detail::setCounterSource(&counter);
        ProfileServerFixture::SetUp();
        server().setServerTime(uint32_t(kServerNow));
        // A restart asked for by the game is counted in sRestarts instead of being carried out.
        gameAPI::profile::setRestartGameHook(&countRestart);
        // Picture downloads start (the stand-in serves none of them).
        ASSERT_TRUE(network_stream::init());
    }
    // Undoes SetUp from the end: the stream goes first and the real counter comes back last, so
    // the base fixture still shuts down on the test's clock.
    void TearDown() override {
        network_stream::shutdown();
        // Removes hooks a derived test may have set, so they do not reach the next test.
        gameAPI::setOfferMediaHooks({});
        ProfileServerFixture::TearDown();
        GSProtocol::detail::setCounterSource(nullptr);
    }
    static void advance(int64_t seconds) { sCounter += seconds * kiv_time::kCounterFrequency; }
    static int64_t now() { return GSProtocol::getServerTimeCurrent(); }

    // The own base of the profile, current, with a handler recording "name arg1 arg2 ...".
    gameAPI::StarBase* own(const pd::ProfileData& profile) {
        gameAPI::StarBase* base = loadOwn(profile);
        // Callers test for null before they use the base.
        if (!base) return nullptr;
        // The metatable answers any method name with a recording function, so callbacks need no
        // list here. select('#', ...) counts nil arguments too: a callback f with 1 and nil is
        // recorded as "f 1 nil".
        EXPECT_TRUE(
            run("calls = {}\n"
                "handler = setmetatable({}, {__index = function(t, name)\n"
                "  return function(self, ...)\n"
                "    local parts = {name}\n"
                "    for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) end\n"
                "    table.insert(calls, table.concat(parts, ' '))\n"
                "  end\n"
                "end})"));
        // Attached once the base is loaded, so callbacks made during loading are not in the
        // record.
        base->setEventHandler(test::makeScriptHandler("handler"));
        // Drops the requests made while loading, so the lists below begin with the test's own. The
        // time is set after the reset, so the reset cannot undo it.
        server().reset();
        server().setServerTime(uint32_t(kServerNow));
        return base;
    }
    // The actions the stand-in received once the queued ones were sent.
    Texts sentActions() {
        gameAPI::protocol::sendActions(false);
        // The result is not checked: if the wait runs out, the list holds what had arrived by
        // then. Earlier batches since the last reset are included as well.
        pumpUntil(
            [] { return !gameAPI::protocol::isActionRequestActive() && !GSProtocol::hasPendingRequests(); });
        Texts out;
        for (const GameRequest& request : server().requests())
            for (const auto& [key, value] : request.params)
                if (key == "action") out.push_back(describeAction(value));
        return out;
    }
    // The callbacks since the last call, then forgotten.
    std::string calls() {
        // Joined with ';' and read before the table is replaced. own() must have run, since it
        // creates the table.
        const std::string text = eval("table.concat(calls, ';')");
        run("calls = {}");
        return text;
    }
    // The offer requests the stand-in received, as "path key=value ...".
    static Texts offerRequests() {
        // Picks requests by "special_offer" in the path and keeps their order and that of their
        // parameters, so a test can compare whole strings.
        Texts out;
        for (const GameRequest& request : server().requests()) {
            if (request.path.find("special_offer") == std::string::npos) continue;
            std::string text = request.path;
            for (const auto& [key, value] : request.params)
                text += " " + key + "=" + shownValue(value);
            out.push_back(text);
        }
        return out;
    }
    // Frames until the stand-in has seen count offer requests and every answer was handled.
    bool pumpOffers(size_t count) {
        return pumpUntil(
            [&] { return offerRequests().size() >= count && !GSProtocol::hasPendingRequests(); });
    }
    // Takes any protobuf message, so one helper serves the answers of the different offer
    // requests.
    static GameAnswer answerOf(const google::protobuf::MessageLite& message) {
        return GameAnswer::served(message.SerializeAsString());
    }

    // Messages of each kind with the required fields; icon and background where the kind shows them.
    static so::ResourceUrl png(const std::string& name) {
        // "icon" gives icon_hd.png and icon.png.
        return profile_records::resourceUrl("png", name + "_hd.png", name + ".png");
    }
    // Lasts an hour and has both pictures; a test that serves files replaces them with its own
    // addresses.
    static so::SpecialOffer constructor(const std::string& key, so::PurchaseType purchaseType) {
        so::SpecialOffer offer = profile_records::specialOffer(key, so::CONSTRUCTOR);
        offer.set_purchase_type(purchaseType);
        offer.set_duration(3600);
        *offer.mutable_hud_icon_url() = png("icon");
        *offer.add_localised_backgrounds() = profile_records::background(1, png("back"));
        return offer;
    }
    static so::SpecialOfferDiscount discount(const std::string& key, so::Type type) {
        so::SpecialOfferDiscount offer = profile_records::discount(key, type);
        offer.set_duration(600);
        *offer.mutable_hud_icon_url() = png("icon");
        *offer.add_localised_backgrounds() = profile_records::background(1, png("back"));
        return offer;
    }
    // A second-version discount selling "dblCrys5" for 50 crystals (100 secondary).
    static so::SpecialOfferDiscount secondDiscount(const std::string& key) {
        // Built on discount(), so it keeps the 600 s duration and both pictures.
        so::SpecialOfferDiscount offer = discount(key, so::CRYSTALS_DISCOUNT_V2);
        offer.add_purchase_product_keys("dblCrys5");
        *offer.add_purchase_product_keys_to_crystals() = profile_records::keyToCrystals("dblCrys5", 50, 100);
        return offer;
    }
    // The store's result for a product, as the purchase module reports it.
    static void storeFinished(const char* product, bool purchased, const char* transaction = "t-1") {
        purchase::PurchaseFinishInfo info;
        info.result =
            purchased ? purchase::PurchaseFinishInfo::rPurchased : purchase::PurchaseFinishInfo::rFailed;
        info.item.assignTruncated(product);
        // A failed purchase leaves the transaction id unset, whatever the caller passed.
        if (purchased) info.transactionId = transaction;
        // info lives on the stack, which works because event::send runs its listeners before it
        // returns.
        event::send(EVENT_PURCHASE_FINISHED, &info);
    }
    // Has an icon but no background. The apply type is left unset, so a test that wants forced
    // video sets it itself.
    static so::SpectiaOfferFortune fortune(const std::string& key) {
        so::SpectiaOfferFortune offer;
        offer.set_type(so::WHELL_OF_FORTUNE);
        offer.set_name(key);
        offer.set_finish_timestamp(0);
        offer.set_player_see(false);
        offer.set_duration(900);
        *offer.mutable_hud_icon_url() = png("wheel");
        return offer;
    }
    // Has an icon and no background, and promises 250 crystals.
    static so::SpecialOfferMonetizer monetizer(const std::string& key, so::MonetizerProvider provider) {
        so::SpecialOfferMonetizer offer;
        offer.set_type(so::MONETIZER);
        offer.set_name(key);
        offer.set_finish_timestamp(0);
        offer.set_player_see(false);
        offer.set_provider(provider);
        offer.set_url("https://partner.test/page");
        offer.set_crystals_reward(250);
        offer.set_duration(1200);
        *offer.mutable_hud_icon_url() = png("partner");
        return offer;
    }
    // uid and level name the building the offer is for, and percent is the discount on it.
    static so::SpecialOfferBuildings buildings(const std::string& key, uint32_t uid, uint32_t level,
                                               uint32_t percent) {
        so::SpecialOfferBuildings offer;
        offer.set_type(so::BUILDINGS);
        offer.set_name(key);
        offer.set_finish_timestamp(0);
        offer.set_player_see(false);
        offer.set_building_uid(uid);
        offer.set_building_level(level);
        offer.set_discount_percent(percent);
        offer.set_duration(300);
        *offer.mutable_hud_icon_url() = png("build");
        *offer.add_localised_backgrounds() = profile_records::background(1, png("back"));
        return offer;
    }
    // Sets the type alone; values such as a count are added by the caller, as crystals() does.
    static so::SyncAction action(so::SyncActionType type) {
        so::SyncAction sync;
        sync.set_action_type(type);
        return sync;
    }
    // Copies the actions in the given order. An empty list gives a message without actions.
    static so::SyncActions actions(std::initializer_list<so::SyncAction> list) {
        so::SyncActions all;
        for (const so::SyncAction& one : list)
            *all.add_actions() = one;
        return all;
    }
    static so::SyncAction crystals(uint32_t count) {
        so::SyncAction sync = action(so::CRYSTALS_ADD);
        sync.set_count(count);
        return sync;
    }
};

} // namespace test
