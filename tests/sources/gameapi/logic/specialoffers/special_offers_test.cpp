#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/specialoffers/special_offers_lua.h"
#include "tests/support/lua_script_file.h"

#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/core/call_gate.h"
#include "native/network/analytics/game_analytics.h"
#include "proto/analytics.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/logic/specialoffers/offers_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace special_offers_test {

using gameAPI::SpecialOffers;
using gameAPI::StarBase;
namespace so = game_logic::special_offers;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

class SpecialOffersTest : public test::OffersFixture {
protected:
    // A profile holding one message per kind, each with its own key.
    static pd::ProfileData profileWithEveryKind() {
        // The keys all differ, so a message that landed in the wrong slot would show by its name.
        // There is no message for SOT_DLC_OFFER, which is why that slot is expected to be empty.
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(500).build();
        *profile.mutable_special_offer_discount() = discount("disc", so::CRYSTALS_DISCOUNT);
        *profile.mutable_special_offer() = constructor("ctor", so::ON_CRYSTALS);
        *profile.mutable_special_offer_fortune() = fortune("wheel");
        *profile.mutable_special_offer_monetizer() = monetizer("partner", so::PROVIDER_1);
        *profile.mutable_special_offer_buildings() = buildings("build", 7, 2, 30);
        *profile.mutable_special_offer_discount_v2() = secondDiscount("disc2");
        return profile;
    }
};

TEST_F(SpecialOffersTest, EverySlotLoadsItsKindInOwnMode) {
    StarBase* base = own(profileWithEveryKind());
    ASSERT_NE(base, nullptr);
    const struct {
        int slot;
        const char* key; // "" without an offer
        bool active;     // without pictures only the monetizer and the second discount are shown
    } cases[] = {
        {SpecialOffers::SOT_CRYSTALS_DISCOUNT, "disc", false},
        {SpecialOffers::SOT_CONSTRUCTOR, "ctor", false},
        {SpecialOffers::SOT_WHELL_OF_FORTUNE, "wheel", false},
        {SpecialOffers::SOT_MONETIZER, "partner", true},
        {SpecialOffers::SOT_BUILDINGS, "build", false},
        {SpecialOffers::SOT_DLC_OFFER, "", false},
        {SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2, "disc2", true},
    };
    for (const auto& c : cases) {
        SpecialOffers* slot = base->getSpecialOffers(c.slot);
        ASSERT_NE(slot, nullptr);
        EXPECT_STREQ(slot->getOfferName(), c.key) << c.slot;
        EXPECT_EQ(slot->isOfferActive(), c.active) << c.slot;
        // Expected of the slot without an offer too, so the number does not depend on what is
        // loaded.
        EXPECT_EQ(slot->getNumRegs(), 4) << c.slot;
    }
    // The test sets no crystals price on this offer and it reads as 0;
    // ConstructorForCrystalsPaysAndIsDelivered sets 60 and reads 60.
    EXPECT_EQ(base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR)->crystalsCountForBuy(), 0);
    takeAsserts();
}

TEST_F(SpecialOffersTest, OtherModesLeaveEverySlotEmpty) {
    // The profile is the same as in the test above apart from its mode, so the messages are
    // present and it is the mode that keeps the slots empty.
    for (auto mode : {pd::MODE_GUEST, pd::MODE_REPLAY}) {
        pd::ProfileData profile = profileWithEveryKind();
        profile.set_mode(mode);
        const gameAPI::StarBasePtr base(new gameAPI::StarBase(&profile));
        for (int slot = 0; slot < StarBase::kNumSpecialOffers; ++slot)
            EXPECT_EQ(base->getSpecialOffers(slot)->getOffer(), nullptr) << mode << " " << slot;
    }
    takeAsserts();
}

TEST_F(SpecialOffersTest, TimerWaitsForThePlayerThenCountsDownToTheExactSecond) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    // The helper's monetizer runs for 1200 seconds, as PlayerSeenAnswerSetsTheServersEnd shows.
    // The shorter 100 makes the steps below easy to follow.
    so::SpecialOfferMonetizer offer = monetizer("m", so::PROVIDER_1);
    offer.set_duration(100);
    *profile.mutable_special_offer_monetizer() = offer;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_MONETIZER);
    advance(500); // unseen: the whole duration, however long it has been loaded
    EXPECT_EQ(slot->getOfferTimeLeft(), 100);
    EXPECT_FALSE(slot->needShowTimer());
    EXPECT_TRUE(slot->isOfferActive());

    // Being seen is what starts the countdown. The 500 seconds that passed before do not count:
    // the time left begins at the full 100 from this moment.
    slot->setPlayerSee();
    EXPECT_TRUE(slot->isPlayerSee());
    EXPECT_TRUE(slot->needShowTimer());
    // The offer ends exactly when its time reaches 0: with 1 second left it is active, with 0 it
    // is not. The time left is not held at 0 afterwards but runs on below it, to 100 - 130 = -30.
    const struct {
        int64_t after; // seconds since seen
        int timeLeft;
        bool active;
    } cases[] = {{0, 100, true}, {99, 1, true}, {100, 0, false}, {130, -30, false}};
    const int64_t seen = now();
    for (const auto& c : cases) {
        // The table holds times since the offer was seen, while advance() takes a step, so the
        // step is the target less the present time. Going from the case of 100 to that of 130
        // moves 30 seconds.
        advance(seen + c.after - now());
        EXPECT_EQ(slot->getOfferTimeLeft(), c.timeLeft) << c.after;
        EXPECT_EQ(slot->isOfferActive(), c.active) << c.after;
    }
    // Its data stays readable once it has ended.
    EXPECT_EQ(slot->getMonetizerCrystalsReward(), 250);
    // A single request in the whole run: neither the reads nor the end of the countdown sends one.
    ASSERT_TRUE(pumpOffers(1));
    EXPECT_EQ(offerRequests(), Texts{"/proto_gs_api/special_offer_monetizer/set_current_player_see"});
    takeAsserts();
}

TEST_F(SpecialOffersTest, PlayerSeenAnswerSetsTheServersEnd) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer_monetizer() = monetizer("m", so::PROVIDER_1);
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_MONETIZER);
    so::SpecialOfferMonetizer answer = monetizer("m", so::PROVIDER_1);
    answer.set_player_see(true);
    // The end is an absolute time in server seconds, not a duration, and the field is 32 bits
    // wide.
    answer.set_finish_timestamp(uint32_t(kServerNow + 50));
    server().setHandler("/proto_gs_api/special_offer_monetizer/set_current_player_see",
                        [answer](const test::GameRequest&) { return answerOf(answer); });
    slot->setPlayerSee();
    // Until the answer arrives the slot counts from the offer's own duration of 1200. The answer
    // then moves the end to 50 seconds from now, and the time left follows it.
    EXPECT_EQ(slot->getOfferTimeLeft(), 1200);
    ASSERT_TRUE(pumpOffers(1));
    EXPECT_EQ(slot->getOfferTimeLeft(), 50);
    takeAsserts();
}

TEST_F(SpecialOffersTest, ReplacementByKey) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer_monetizer() = monetizer("same", so::PROVIDER_1);
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_MONETIZER);
    // Without this the offer would keep its whole duration however far the clock moved, and the
    // steps below that wait for its end would have no effect.
    slot->setPlayerSee();
    const SpecialOffers::OfferInfo* first = slot->getOffer();

    // The other provider serves as a marker: the reward reads 250 while the first message is in
    // place and 0 once this one has replaced it.
    so::SpecialOfferMonetizer again = monetizer("same", so::PROVIDER_2);
    slot->setupOfferMonetizer(again); // running: untouched, even with other fields
    EXPECT_EQ(slot->getOffer(), first);
    EXPECT_EQ(slot->getMonetizerCrystalsReward(), 250);
    EXPECT_EQ(calls(), "");

    advance(1200); // time left 0: still not replaced
    slot->setupOfferMonetizer(again);
    EXPECT_EQ(slot->getOffer(), first);
    // This takes the time left from 0 to -1, the point from which an offer with the same key gives
    // way. isOfferActive() is already false at 0, so for one second the offer has ended and still
    // cannot be replaced by its own key.
    advance(1);
    slot->setupOfferMonetizer(again);
    EXPECT_NE(slot->getOffer(), first);
    EXPECT_EQ(slot->getMonetizerCrystalsReward(), 0); // provider 2 shows no reward
    EXPECT_EQ(calls(), "onCloseOfferPopup;onChangeOffer 3");

    // A different key does not wait for the present offer to end. The disabled flag does not
    // prevent the set-up either; it only makes the offer inactive.
    so::SpecialOfferMonetizer other = monetizer("other", so::PROVIDER_1);
    other.set_disabled(true);
    slot->setupOfferMonetizer(other);
    EXPECT_STREQ(slot->getOfferKey(), "other");
    EXPECT_FALSE(slot->isOfferActive());
    takeAsserts();
}

// A handler told of a replacement releases the base: nothing more is told or set up on it.
TEST_F(SpecialOffersTest, AReplacementWhoseHandlerReleasesTheBaseStops) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer_monetizer() = monetizer("same", so::PROVIDER_1);
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_MONETIZER);
    slot->setPlayerSee();
    advance(1201);
    lua_register(luaKiv::getLuaState(), "releaseBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    // Assigning the field replaces the function that records the event, so this one has to add its
    // own name to calls, or the check at the end would find nothing.
    ASSERT_TRUE(run("handler.onCloseOfferPopup = function() table.insert(calls, 'onCloseOfferPopup') "
                    "releaseBase() end"));
    // The base is released inside this call, so slot must not be read after it. The checks below
    // use the profile and the recorded calls instead.
    slot->setupOfferMonetizer(monetizer("other", so::PROVIDER_1));
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    // ReplacementByKey sees onChangeOffer follow this event. Its absence here shows that the
    // replacement stopped once the base was gone.
    EXPECT_EQ(calls(), "onCloseOfferPopup");
}

// A handler told of a replacement lets the handler go (the game shut down): the base sets the offer
// up, and the handler let go is told nothing more, with nothing reported.
TEST_F(SpecialOffersTest, AReplacementWhoseHandlerLetsTheHandlerGoGoesOnUntold) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer_monetizer() = monetizer("same", so::PROVIDER_1);
    // Static so that the lambda below can use it without a capture: lua_register takes a plain
    // function pointer, and a lambda that captures does not convert to one.
    static StarBase* current;
    current = own(profile);
    ASSERT_NE(current, nullptr);
    SpecialOffers* slot = current->getSpecialOffers(SpecialOffers::SOT_MONETIZER);
    slot->setPlayerSee();
    advance(1201);
    lua_register(luaKiv::getLuaState(), "dropHandler", [](lua_State*) {
        current->setEventHandler(nullptr);
        return 0;
    });
    ASSERT_TRUE(run("handler.onCloseOfferPopup = function() table.insert(calls, 'onCloseOfferPopup') "
                    "dropHandler() end"));
    slot->setupOfferMonetizer(monetizer("other", so::PROVIDER_1));
    // The base survives in this case, unlike in the test above, so slot can still be read and the
    // replacement must have been completed.
    EXPECT_EQ(gameAPI::profile::getStarBase(), current);
    EXPECT_STREQ(slot->getOfferKey(), "other");
    EXPECT_EQ(calls(), "onCloseOfferPopup");
    const Texts raised = takeAsserts();
    // Other asserts may be in the list; the test is concerned with this one alone, which would
    // mean that the slot still spoke to the handler that had been let go.
    EXPECT_EQ(std::count(raised.begin(), raised.end(), "a retired handler raised"), 0);
}

TEST_F(SpecialOffersTest, SetUpChecksTypeAndCompleteness) {
    StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).build());
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
    // An incomplete message is turned away with no assert, whereas a wrong type raises one. The
    // one message that is accepted comes last, so each refusal is checked on a slot that began
    // empty.
    const struct {
        const char* name;
        std::function<void(so::SpecialOffer&)> change;
        Texts asserts;
    } cases[] = {
        {"incomplete", [](so::SpecialOffer& m) { m.clear_player_see(); }, {}},
        {"another kind", [](so::SpecialOffer& m) { m.set_type(so::MONETIZER); }, {"offerType == mType"}},
        {"no client type", [](so::SpecialOffer& m) { m.set_type(so::DLC_OFFER); }, {"offerType < SOT_END"}},
        {"unknown background", [](so::SpecialOffer&) {}, {}},
    };
    for (const auto& c : cases) {
        // The case's name doubles as the offer's key, which lets the check below tell whether this
        // very message was taken.
        so::SpecialOffer message = constructor(c.name, so::FREE_GIFT);
        c.change(message);
        slot->setupOffer(message);
        // No expected assert normally means that the offer is set up. The incomplete message is
        // the exception, silent and yet refused, and so is picked out by name.
        if (c.asserts.empty() && std::string(c.name) != "incomplete") {
            EXPECT_STREQ(slot->getOfferKey(), c.name);
        } else {
            EXPECT_EQ(slot->getOffer(), nullptr) << c.name;
        }
        EXPECT_EQ(takeAsserts(), c.asserts) << c.name;
    }
}

TEST_F(SpecialOffersTest, ReadsWithoutAnOffer) {
    StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).build());
    ASSERT_NE(base, nullptr);
    const SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_WHELL_OF_FORTUNE);
    // An empty slot answers with fixed values: -1 for the two times, empty strings for names, null
    // for a purchase or a button. Some reads also raise an assert and others are silent; scripts
    // and callers may make the silent ones without checking for an offer first.
    const struct {
        const char* name;
        // Wrapped in a function so that the read happens inside the loop. If the values were
        // computed while the table is built, the asserts of all cases would mix and could not be
        // matched to their reads.
        std::function<std::string()> read;
        std::string value;
        Texts asserts;
    } cases[] = {
        {"key", [&] { return std::string(slot->getOfferKey()); }, "", {"mOffer"}},
        {"name", [&] { return std::string(slot->getOfferName()); }, "", {}},
        {"duration", [&] { return std::to_string(slot->getOfferDuration()); }, "-1", {"false"}},
        {"time left", [&] { return std::to_string(slot->getOfferTimeLeft()); }, "-1", {"false"}},
        {"timer", [&] { return std::to_string(slot->needShowTimer()); }, "0", {"false"}},
        {"active", [&] { return std::to_string(slot->isOfferActive()); }, "0", {}},
        {"purchase type", [&] { return std::to_string(slot->getPurchaseType()); }, "4", {}},
        {"apply type", [&] { return std::to_string(slot->getFortuneApplyType()); }, "3", {"mOffer"}},
        {"fortune item",
         [&] { return std::to_string(slot->getFortuneItemType(0)); },
         "19",
         {"mOffer && index >= 0 && index < mOffer->mFortuneItems.size()"}},
        {"winner stamp",
         [&] { return std::to_string(slot->getJackpotWinnerTimestamp(0)); },
         "0",
         {"index >= 0 && index < mOffer->mJackpotWinners.size()"}},
        {"monetizer", [&] { return std::string(slot->getMonetizerName()); }, "", {"mOffer"}},
        {"reward", [&] { return std::to_string(slot->getMonetizerCrystalsReward()); }, "0", {}},
        {"purchase", [&] { return std::to_string(slot->getPurchase(0) == nullptr); }, "1", {}},
        {"button", [&] { return std::to_string(slot->getButtonMaterial() == nullptr); }, "1", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(), c.value) << c.name;
        EXPECT_EQ(takeAsserts(), c.asserts) << c.name;
    }
}

TEST_F(SpecialOffersTest, WheelKeepsThirtyTwoSegmentsAndEightWinners) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    so::SpectiaOfferFortune wheel = fortune("wheel");
    wheel.set_apply_type(so::WITH_FORCE_VIDEO);
    wheel.clear_hud_icon_url(); // no icon: not valid, so not shown though forced
    // Eight more than the wheel keeps. Segments 0 to 31 remain, and index 32 answers like an index
    // with no segment.
    for (int i = 0; i < 40; ++i) {
        so::SyncAction prize = action(i == 0 || i == 1 ? so::CRYSTALS_JECKPOT_ADD
                                      : i == 2         ? so::SURFACE_ADD
                                                       : so::CRYSTALS_ADD);
        // The count gives away the segment's position: segment 31, the last one kept, has 10 + 31
        // = 41.
        prize.set_count(uint32_t(10 + i));
        // Two segments with five winners each make ten, of which the first eight are kept across
        // segments. Winners 0 to 4 come from the first and 5 to 7 from the second, so index 7 is
        // "p12" and index 5 carries the time 100 * 1 + 0 = 100.
        if (i < 2)
            for (int w = 0; w < 5; ++w)
                *prize.add_fortune_jeckpot_winners() = profile_records::winner(
                    uint32_t(100 * i + w), "p" + std::to_string(i) + std::to_string(w));
        *wheel.add_items()->mutable_sync_action() = prize;
    }
    *profile.mutable_special_offer_fortune() = wheel;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_WHELL_OF_FORTUNE);
    EXPECT_EQ(slot->getFortuneItemsNum(), 32);
    EXPECT_EQ(slot->getJackpotWinnersNum(), 8);
    EXPECT_STREQ(slot->getJackpotWinnerName(4), "p04");
    EXPECT_STREQ(slot->getJackpotWinnerName(7), "p12");
    EXPECT_STREQ(slot->getJackpotWinnerId(7), "id-p12");
    EXPECT_EQ(slot->getJackpotWinnerTimestamp(5), 100);
    // Segment 2 was given a count of 12 but reads 0, as that kind of action does not take its
    // count over. Segments 0 and 1 are one kind, 3 to 31 another, which the type column tells
    // apart. The last row is the answer for an index out of range.
    const struct {
        int index;
        int type, resource, count, tier;
    } cases[] = {{0, 14, 3, 10, 3}, {2, 18, 3, 0, 3}, {3, 6, 3, 13, 3}, {31, 6, 3, 41, 3}, {32, 19, 3, 0, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(slot->getFortuneItemType(c.index), c.type) << c.index;
        EXPECT_EQ(slot->getFortuneItemResourceType(c.index), c.resource) << c.index;
        EXPECT_EQ(slot->getFortuneItemCount(c.index), c.count) << c.index;
        EXPECT_EQ(slot->getFortuneItemModuleTier(c.index), c.tier) << c.index;
    }
    EXPECT_EQ(slot->getFortuneApplyType(), SpecialOffers::fatWithForceVideo);
    EXPECT_FALSE(slot->isOfferActive());
    takeAsserts();
}

TEST_F(SpecialOffersTest, DiscountTablesOfBothVersions) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    so::SpecialOfferDiscount first = discount("first", so::CRYSTALS_DISCOUNT);
    // One key more than the first version holds. The keys key0 to key15 stay, so index 16 is null
    // and "key16" is not a valid purchase.
    for (int i = 0; i < 17; ++i)
        first.add_purchase_product_keys("key" + std::to_string(i));
    *profile.mutable_special_offer_discount() = first;
    so::SpecialOfferDiscount second = discount("second", so::CRYSTALS_DISCOUNT_V2);
    // These two keys come without crystal figures. The second version finds its purchases by name
    // among the entries that have figures, so neither can be bought, while "dblCrys5" is found
    // though it is not in this key list.
    second.add_purchase_product_keys("p1");
    second.add_purchase_product_keys("p2");
    so::PurchaseProductKeyToCrystals entry = profile_records::keyToCrystals("dblCrys5", 50, 120);
    entry.set_profitability("+40%");
    *second.add_purchase_product_keys_to_crystals() = entry;
    *profile.mutable_special_offer_discount_v2() = second;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* v1 = base->getSpecialOffers(SpecialOffers::SOT_CRYSTALS_DISCOUNT);
    EXPECT_STREQ(v1->getPurchase(15), "key15");
    EXPECT_EQ(v1->getPurchase(16), nullptr);
    // The first version has no crystal figures for its purchases, so both forms of the question
    // answer 0.
    EXPECT_EQ(v1->getPurchaseCrystals(0, true), 0);
    EXPECT_EQ(v1->getPurchaseCrystals(0, false), 0);
    EXPECT_TRUE(v1->isValidPurchase("key3"));
    EXPECT_FALSE(v1->isValidPurchase("key16"));
    SpecialOffers* v2 = base->getSpecialOffers(SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2);
    EXPECT_STREQ(v2->getPurchaseV2("dblCrys5"), "dblCrys5");
    // The flag chooses between the two figures of the entry: true reads the first one, 50, and
    // false the second, 120.
    EXPECT_EQ(v2->getPurchaseCrystalsV2("dblCrys5", true), 50);
    EXPECT_EQ(v2->getPurchaseCrystalsV2("dblCrys5", false), 120);
    EXPECT_EQ(v2->getPurchaseFreeCrystalsV2("dblCrys5"), 0);
    EXPECT_EQ(v2->getPurchaseBonusPercentV2("dblCrys5"), 0);
    EXPECT_STREQ(v2->getPurchaseProfitabilityV2("dblCrys5"), "+40%");
    EXPECT_EQ(v2->getPurchaseV2("p2"), nullptr); // a key without figures is left out
    EXPECT_TRUE(v2->isOfferActive());
    // A second discount offer without keys is set up but not valid.
    so::SpecialOfferDiscount empty = discount("empty", so::CRYSTALS_DISCOUNT_V2);
    v2->setupOfferDiscountV2(empty);
    EXPECT_STREQ(v2->getOfferKey(), "empty");
    EXPECT_FALSE(v2->isOfferActive());
    // Nothing was taken earlier, so this covers the whole test: looking past the last key or for
    // an unknown product returns null quietly, without an assert.
    EXPECT_EQ(takeAsserts(), Texts{});
}

// Each discount offer keeps its first keys up to its cap, with one log line for those beyond.
TEST_F(SpecialOffersTest, DiscountOffersKeepNoMorePurchasesThanTheirCaps) {
    const struct {
        // wireType is the type written in the message and type is the slot that receives it. They
        // belong to different enums, so a case has to name both.
        const char* name;
        so::Type wireType;
        int type;
        int cap;
    } cases[] = {
        {"first version", so::CRYSTALS_DISCOUNT, SpecialOffers::SOT_CRYSTALS_DISCOUNT,
         gameAPI::special_offers::kMaxDiscountPurchases},
        {"second version", so::CRYSTALS_DISCOUNT_V2, SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2,
         gameAPI::special_offers::kMaxDiscountPurchasesV2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
        so::SpecialOfferDiscount offer = discount("many", c.wireType);
        // Key and figures are both added because the first version counts the keys and the second
        // the entries with figures. One message thus serves both cases, and each is three over its
        // cap.
        for (int i = 0; i < c.cap + 3; ++i) {
            offer.add_purchase_product_keys("key" + std::to_string(i));
            *offer.add_purchase_product_keys_to_crystals() =
                profile_records::keyToCrystals("key" + std::to_string(i), 10, 20);
        }
        // Has to exist before the offer is set up, as the line it counts is written during that
        // call. The profile itself carries no discount offer.
        const test::LogCapture log;
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr);
        SpecialOffers* slot = base->getSpecialOffers(c.type);
        if (c.type == SpecialOffers::SOT_CRYSTALS_DISCOUNT)
            slot->setupOfferDiscount(offer);
        else
            slot->setupOfferDiscountV2(offer);
        const std::string last = "key" + std::to_string(c.cap - 1), beyond = "key" + std::to_string(c.cap);
        EXPECT_TRUE(slot->isValidPurchase(last.c_str()));
        EXPECT_FALSE(slot->isValidPurchase(beyond.c_str()));
        // Three keys are dropped and a single line reports them together.
        EXPECT_EQ(log.countOf("3 product keys beyond"), 1u);
        EXPECT_EQ(takeAsserts(), Texts{});
    }
}

// ---- purchase roads against the stand-in ----

TEST_F(SpecialOffersTest, ConstructorForCrystalsPaysAndIsDelivered) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(160).build();
    so::SpecialOffer offer = constructor("deal", so::ON_CRYSTALS);
    offer.set_crystals_price(60);
    *profile.mutable_special_offer() = offer;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
    EXPECT_EQ(slot->crystalsCountForBuy(), 60);
    server().setHandler("/proto_gs_api/special_offer/apply_offer",
                        [](const test::GameRequest&) { return answerOf(actions({crystals(25)})); });
    // The payment is taken at once, before the server answers: 160 - 60 = 100. The goods arrive
    // with the delivery and bring it to 100 + 25 = 125.
    slot->startPurchase(nullptr, true);
    EXPECT_EQ(base->getCrystals(), 100);
    EXPECT_FALSE(slot->isOfferActive()); // bought once: no longer shown
    // The crystals go first and the apply starts after them.
    // AHandlerThatReleasesTheBaseStopsThePurchase depends on this order to interrupt between the
    // two.
    EXPECT_EQ(calls(), "onCrystalsChange -60 special offer;onChangeResourcesCount;onSpecialOfferStartApply");
    slot->startPurchase(nullptr, false); // affordable, but the delivery is awaited: nothing at all
    EXPECT_EQ(base->getCrystals(), 100);
    EXPECT_EQ(calls(), "");
    ASSERT_TRUE(pumpOffers(1));
    // The true passed to startPurchase appears here as start_by_offer_with_auto_popup. A free gift
    // bought with false sends the offer_key alone.
    EXPECT_EQ(
        offerRequests(),
        Texts{"/proto_gs_api/special_offer/apply_offer offer_key=deal start_by_offer_with_auto_popup=true"});
    // The slot is emptied by the delivery, not by the payment: until then the offer was still
    // held, merely inactive.
    EXPECT_EQ(slot->getOffer(), nullptr);
    EXPECT_EQ(base->getCrystals(), 125); // the delivery's goods
    EXPECT_EQ(calls(), "onSpecialOfferUpdate;onCloseOfferPopup;onCrystalsChange 25 new special offer;"
                       "onChangeResourcesCount;onOfferRewardAction 6 25 -1 -1");
    EXPECT_EQ(sRestarts, 0);
    takeAsserts();
}

TEST_F(SpecialOffersTest, StorePurchaseOfAnOfferProductIsCredited) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(10).build();
    so::SpecialOffer offer = constructor("pack", so::INN_APP_PURCHASE);
    // This key ties the offer to the store. When the store later reports a finished purchase of
    // the product, the slot is found by it.
    offer.set_purchase_product_key("orlqpromo499");
    *profile.mutable_special_offer() = offer;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
    EXPECT_STREQ(slot->getInAppProductName(), "orlqpromo499");
    slot->startPurchase(nullptr, false);
    // Two calls, one request: the list below would have a second start_buy_offer if this one had
    // gone through.
    slot->startPurchase(nullptr, false); // refused while the first start runs
    ASSERT_TRUE(pumpOffers(1));
    EXPECT_EQ(offerRequests(),
              Texts{"/proto_gs_api/special_offer/start_buy_offer offer_key=pack "
                    "purchase_product_key=orlqpromo499 start_by_offer_with_auto_popup=<1 bytes>"});

    server().setHandler("/proto_gs_api/special_offer/apply_offer",
                        [](const test::GameRequest&) { return answerOf(actions({crystals(300)})); });
    // The store reports the result on its own, without another startPurchase. From here the slot
    // asks for the delivery, whose goods make 10 + 300 = 310.
    storeFinished("orlqpromo499", true, "t-9");
    // The number is the total of offer requests so far, not of new ones: the start from above and
    // the delivery.
    ASSERT_TRUE(pumpOffers(2));
    EXPECT_EQ(offerRequests()[1], "/proto_gs_api/special_offer/apply_offer offer_key=pack");
    EXPECT_EQ(base->getCrystals(), 310);
    EXPECT_EQ(slot->getOffer(), nullptr);
    // Kept in a variable because reading empties the record and two events are looked for in it.
    const std::string seen = calls();
    EXPECT_NE(seen.find("onPurchaseSuccess orlqpromo499"), std::string::npos) << seen;
    EXPECT_NE(seen.find("onOfferRewardAction 6 300 -1 -1"), std::string::npos) << seen;
    // The product is no longer reported unknown.
    for (const std::string& raised : takeAsserts())
        EXPECT_NE(raised, "!\"Unknown purchased game item!\"");
}

// Cancelling an offer while its purchase starts stops before the store; a product the store
// sells anyway then reaches no slot, and the scripts hear that it failed.
TEST_F(SpecialOffersTest, ACancelWhileThePurchaseStartsOpensNoStore) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(10).build();
    so::SpecialOffer offer = constructor("pack", so::INN_APP_PURCHASE);
    offer.set_purchase_product_key("orlqpromo499");
    *profile.mutable_special_offer() = offer;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
    slot->startPurchase(nullptr, false);
    // The request that starts the purchase is already on its way, so the cancel has to take effect
    // when its answer comes in.
    slot->cancelOffer();
    EXPECT_EQ(slot->getOffer(), nullptr);
    ASSERT_TRUE(pumpOffers(1));
    // The answers must all be in before the calls are read. Read earlier, a missing
    // onPurchaseStart could just mean that it was still to come.
    ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    EXPECT_EQ(calls(), "onSpecialOfferUpdate"); // no "onPurchaseStart"
    storeFinished("orlqpromo499", true, "t-9");
    const std::string seen = calls();
    EXPECT_NE(seen.find("onPurchaseFailed orlqpromo499"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("onPurchaseSuccess"), std::string::npos) << seen;
    // The product matched no slot, so the balance is the 10 the profile started with.
    EXPECT_EQ(base->getCrystals(), 10);
    takeAsserts();
}

// A store failure goes to the first-version slot that sells the product; a second-version
// product reaches no slot, only the profile's own failure callback.
TEST_F(SpecialOffersTest, StoreFailureIsReportedToTheServer) {
    const struct {
        const char* product;
        Texts requests;
        const char* calls;
    } cases[] = {
        {"dblCrys1200",
         {"/proto_gs_api/special_offer_discount/cancel_buy_offer reason=common reason"},
         "onPurchaseFailed dblCrys1200;onSpecialOfferPurchaseFailed"},
        {"dblCrys5", {}, "onPurchaseFailed dblCrys5"},
    };
    for (const auto& c : cases) {
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
        so::SpecialOfferDiscount offer = discount("disc", so::CRYSTALS_DISCOUNT);
        offer.add_purchase_product_keys("dblCrys1200");
        *profile.mutable_special_offer_discount() = offer;
        *profile.mutable_special_offer_discount_v2() = secondDiscount("disc2");
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr) << c.product;
        storeFinished(c.product, false);
        // For the case without requests the size test holds from the start, and the wait for
        // pending requests is what gives a wrong one the time to appear.
        ASSERT_TRUE(pumpUntil([&] {
            return offerRequests().size() >= c.requests.size() && !GSProtocol::hasPendingRequests();
        })) << c.product;
        // The second case expects an empty list although the first sent a request, so the record
        // has to start afresh with each base.
        EXPECT_EQ(offerRequests(), c.requests) << c.product;
        EXPECT_EQ(calls(), c.calls) << c.product;
        // A failed purchase leaves the second discount in its slot, whether the product was its
        // own or the other offer's.
        EXPECT_STREQ(base->getSpecialOffers(SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2)->getOfferKey(), "disc2");
        takeAsserts();
    }
}

TEST_F(SpecialOffersTest, RoadsOfFreeGiftWheelAndMonetizer) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer() = constructor("gift", so::FREE_GIFT);
    *profile.mutable_special_offer_fortune() = fortune("wheel");
    *profile.mutable_special_offer_monetizer() = monetizer("partner", so::PROVIDER_1);
    // Static for the callback's sake, which captures nothing; cleared because a static keeps its
    // value if the test is run again in the same process.
    static std::string opened;
    opened.clear();
    platform::setOpenURLCallback([](const char* url) { opened = url; });
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    // The roads are taken in this order, and the expected calls below are three equal groups of
    // four, one for each road. No goods are set up for these deliveries, and each is reported as a
    // single reward of 19 -1 -1 -1.
    const struct {
        int slot;
        const char* request;
    } cases[] = {
        {SpecialOffers::SOT_CONSTRUCTOR, "/proto_gs_api/special_offer/apply_offer offer_key=gift"},
        {SpecialOffers::SOT_WHELL_OF_FORTUNE,
         "/proto_gs_api/special_offer_fortune/apply_offer offer_key=wheel"},
        {SpecialOffers::SOT_MONETIZER, "/proto_gs_api/special_offer_monetizer/apply_offer offer_key=partner"},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        base->getSpecialOffers(c.slot)->startPurchase(nullptr, false);
        // Each road adds one request, so the total to wait for grows by one per case.
        ASSERT_TRUE(pumpOffers(++sent)) << c.slot;
        EXPECT_EQ(offerRequests().back(), c.request);
        // The delivery clears the slot on each of the three roads, including the one that opens a
        // page.
        EXPECT_EQ(base->getSpecialOffers(c.slot)->getOffer(), nullptr) << c.slot;
    }
    EXPECT_EQ(opened, "https://partner.test/page");
    EXPECT_EQ(
        calls(),
        "onSpecialOfferStartApply;onSpecialOfferUpdate;onCloseOfferPopup;onOfferRewardAction 19 -1 -1 -1;"
        "onSpecialOfferStartApply;onSpecialOfferUpdate;onCloseOfferPopup;onOfferRewardAction 19 -1 -1 -1;"
        "onSpecialOfferStartApply;onSpecialOfferUpdate;onCloseOfferPopup;onOfferRewardAction 19 -1 -1 -1");
    takeAsserts();
}

// The handler told that a purchase starts to apply replaces the offer: the purchase applies to the
// offer bought, and the new offer stays on offer.
TEST_F(SpecialOffersTest, APurchaseAppliesToTheOfferBoughtWhenAHandlerReplacedIt) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer_monetizer() = monetizer("partner", so::PROVIDER_1);
    platform::setOpenURLCallback([](const char*) {});
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    // Static so that the captureless function given to Lua can reach it.
    static SpecialOffers* slot;
    slot = base->getSpecialOffers(SpecialOffers::SOT_MONETIZER);
    lua_register(luaKiv::getLuaState(), "replaceOffer", [](lua_State*) {
        // Runs inside startPurchase, after the apply was announced and before its request is seen.
        // The key has to be taken from the offer that was bought, not from whatever the slot holds
        // by then.
        slot->setupOfferMonetizer(monetizer("other", so::PROVIDER_1));
        return 0;
    });
    ASSERT_TRUE(run("handler.onSpecialOfferStartApply = function() replaceOffer() end"));
    slot->startPurchase(nullptr, false);
    ASSERT_TRUE(pumpOffers(1));
    EXPECT_EQ(offerRequests().back(), "/proto_gs_api/special_offer_monetizer/apply_offer offer_key=partner");
    // The delivery clears the slot only if it still holds the offer that was bought, so "other"
    // must outlive the delivery of "partner".
    ASSERT_NE(slot->getOffer(), nullptr);
    EXPECT_STREQ(slot->getOfferKey(), "other");
    EXPECT_TRUE(slot->isOfferActive());
    // The callback is process-wide state and would otherwise stay in place for later tests.
    platform::setOpenURLCallback(nullptr);
    takeAsserts();
}

TEST_F(SpecialOffersTest, SharingRoadThroughThePlatformHook) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    so::SpecialOffer offer = constructor("share", so::FOR_SHARING);
    offer.set_sharing_url("https://share.test/x");
    *profile.mutable_special_offer() = offer;
    static std::string shared;
    shared.clear();
    platform::setStartOfferPurchaseCallback([](const char* url, const char* text,
                                               platform::OfferPurchaseCallback done, int) {
        shared = std::string(url) + " | " + text;
        // The platform's result comes back as a plist. Its post_id is what the apply request
        // passes on as shared_post_id.
        const std::string posted = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>post_id</key>"
                                   "<string>post-7</string></dict></plist>";
        // Called before the callback itself returns, so the slot must cope with a result that
        // arrives while it is still starting the share. The bytes live in a local string and are
        // valid just for this call.
        done(true, posted.data(), int(posted.size()));
        return true;
    });
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
    EXPECT_STREQ(slot->getOffer()->mBackgroundMaterialName.c_str(), "");
    slot->startPurchase("look at this", false);
    // Had this been accepted, the shared text would be "again"; the check below finds the first
    // one.
    slot->startPurchase("again", false); // refused while the start runs
    // One request announces the start and the other, sent after the platform reported success,
    // asks for the delivery.
    ASSERT_TRUE(pumpOffers(2));
    EXPECT_EQ(shared, "https://share.test/x | look at this");
    EXPECT_EQ(offerRequests(),
              (Texts{"/proto_gs_api/special_offer/start_buy_offer offer_key=share",
                     "/proto_gs_api/special_offer/apply_offer offer_key=share shared_post_id=post-7"}));
    takeAsserts();
}

TEST_F(SpecialOffersTest, FailedDeliveryRestartsTheGame) {
    const struct {
        const char* name;
        test::GameAnswer answer;
    } cases[] = {
        {"refused", test::GameAnswer::refused(500, "ERR", "no")},
        {"not sync actions", test::GameAnswer::served("\xff\xff\xff")},
        // The action type is a required field: a type the client does not know (20) fails the parse.
        {"an action of type 20", test::GameAnswer::served(std::string("\x0a\x02\x08\x14", 4))},
    };
    for (const auto& c : cases) {
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
        *profile.mutable_special_offer() = constructor("gift", so::FREE_GIFT);
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr);
        // The counter is shared by all cases, so without the reset the wait below would be
        // satisfied by the restart of the case before.
        sRestarts = 0;
        // A queued answer is used up by one request, in contrast to setHandler, which answers a
        // path for as long as it is set.
        server().queueAnswer(c.answer);
        base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR)->startPurchase(nullptr, false);
        ASSERT_TRUE(pumpOffers(1)) << c.name;
        ASSERT_TRUE(pumpUntil([] { return sRestarts > 0; })) << c.name;
        // The wait ends at the first restart; the exact count makes sure that one failed delivery
        // did not cause two.
        EXPECT_EQ(sRestarts, 1) << c.name;
        takeAsserts();
    }
}

// A handler called at depth 0 that releases the base stops the offer's purchase there: nothing is
// applied or sent for the released base, and nothing reads it once it is freed.
TEST_F(SpecialOffersTest, AHandlerThatReleasesTheBaseStopsThePurchase) {
    // For a constructor paid in crystals there are two places to stop. onChangeResourcesCount
    // comes right after the payment and before the apply, onSpecialOfferStartApply comes later,
    // and the base may vanish at either. The free gift and the wheel take no payment, so they have
    // the second place alone.
    const struct {
        const char* name;
        int slot;
        so::PurchaseType constructorType;
        const char* event; // the handler's call that releases the base
    } cases[] = {
        {"a free gift, on its apply", SpecialOffers::SOT_CONSTRUCTOR, so::FREE_GIFT,
         "onSpecialOfferStartApply"},
        {"the wheel, on its apply", SpecialOffers::SOT_WHELL_OF_FORTUNE, so::FREE_GIFT,
         "onSpecialOfferStartApply"},
        {"a constructor for crystals, on the payment", SpecialOffers::SOT_CONSTRUCTOR, so::ON_CRYSTALS,
         "onChangeResourcesCount"},
        {"a constructor for crystals, on its apply", SpecialOffers::SOT_CONSTRUCTOR, so::ON_CRYSTALS,
         "onSpecialOfferStartApply"},
    };
    lua_register(luaKiv::getLuaState(), "releaseTheBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(160).build();
        so::SpecialOffer offer = constructor("deal", c.constructorType);
        // Set in every case for simplicity; it matters just for the type that is paid in crystals,
        // where 160 covers it.
        offer.set_crystals_price(60);
        *profile.mutable_special_offer() = offer;
        *profile.mutable_special_offer_fortune() = fortune("wheel");
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr);
        ASSERT_TRUE(run(std::string("handler.") + c.event + " = function() releaseTheBase() end"));
        base->getSpecialOffers(c.slot)->startPurchase(nullptr, false);
        // base points to a released object by now, so the profile is asked instead.
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
        EXPECT_EQ(offerRequests(), Texts{});
        // The handler released the base from inside a Lua call, and that call must still be
        // counted out properly on the way back.
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        takeAsserts();
    }
}

TEST_F(SpecialOffersTest, DeliveryAfterTheOfferWasReplacedStillAppliesItsGoods) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(0).build();
    *profile.mutable_special_offer() = constructor("old", so::FREE_GIFT);
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
    // The delay leaves the delivery open while the next lines replace the offer.
    server().queueAnswer(answerOf(actions({crystals(40)})).after(200));
    slot->startPurchase(nullptr, false);
    // The key differs, so the replacement is immediate although the old offer's delivery is under
    // way. The goods still reach the base, 0 + 40 = 40, but the delivery must not clear the slot
    // it no longer belongs to.
    slot->setupOffer(constructor("new", so::FREE_GIFT)); // replaced while the delivery runs
    ASSERT_TRUE(pumpOffers(1));
    ASSERT_TRUE(pumpUntil([&] { return base->getCrystals() == 40; }));
    EXPECT_STREQ(slot->getOfferKey(), "new"); // the new offer stays
    takeAsserts();
}

// ---- the buildings offer ----

constexpr uint32_t kUpgrading = 7;

// An upgrade that cannot be finished now.
class StuckUpgrade : public gameAPI::UpgradeProcess {
public:
    using UpgradeProcess::UpgradeProcess;
    // Refusing here makes the finish fail even though the offer, the price and the building all
    // fit, a state that the config and profile alone do not produce in these tests.
    bool canFinishNow() const override { return false; }
};

// A plain function, since registerMaker takes its address. Once registered it is used for the
// upgrade processes of bases built afterwards.
gameAPI::Process* makeStuckUpgrade(StarBase* base, gameAPI::BaseObject* owner) {
    return new StuckUpgrade(base, owner);
}

// A titan storage (uid 7) at level 2 whose upgrade has 30 s left; finishing within a minute
// costs 99 crystals and no time is free. The offer takes 30 % off for the building at offerLevel.
class BuildingsOfferTest : public SpecialOffersTest {
protected:
    // The maker is registered for the whole process, not for one base. Clearing it here, and not
    // in the test, also covers a test that ended early on a failed ASSERT.
    void TearDown() override {
        gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, nullptr);
        SpecialOffersTest::TearDown();
    }
    // offerUid and offerLevel describe what the offer claims and need not match the building,
    // which is fixed at uid 7 and level 2. Tests use this to build offers that no longer fit. With
    // upgrading false the building exists but has no process.
    StarBase* upgradingBase(uint32_t crystals, uint32_t offerUid, uint32_t offerLevel,
                            bool upgrading = true) {
        plist::Elem resources = install(gameAPI::resources::kResourcesConfig);
        resources.addInt("freeTimeForUpgradingBuildingAndShip", 0);
        resources.addDict("finish_crystal_price").addInt("minute_cost", 99);
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(crystals).building(kUpgrading, gameAPI::Building::btTitanStorage, 2);
        if (upgrading) {
            auto* process = builder.edit().mutable_star_base()->mutable_builds(0)->mutable_upgrade_process();
            // 3600 - 3570 leaves 30 seconds, which falls within one minute and so costs the 99 of
            // minute_cost.
            process->mutable_process_data()->set_elapsed_time(3570);
            process->mutable_process_data()->set_duration(3600);
            process->mutable_process_data()->set_server_value(0);
        }
        *builder.edit().mutable_special_offer_buildings() = buildings("build", offerUid, offerLevel, 30);
        // The base comes last because it reads both the config and the profile as it is built.
        return own(builder.build());
    }
    static SpecialOffers* offerSlot(StarBase* base) {
        return base->getSpecialOffers(SpecialOffers::SOT_BUILDINGS);
    }
};

// The payment's handler buys the same offer again or drops it: the offer is paid for and applied
// once, and a payment for an offer the handler dropped comes back. A buildings offer finishes its
// upgrade before it pays: the handler's purchase finds nothing left to finish, and an offer the
// handler drops is still applied for the level it gave.
TEST_F(BuildingsOfferTest, AnOfferThePaymentsHandlerBuysOrDropsIsPaidForOnlyWhenApplied) {
    // These three are static because the function registered with Lua cannot capture; each case
    // sets them before it starts a purchase.
    static SpecialOffers* slot;
    static bool armed;
    static bool cancel;
    lua_register(luaKiv::getLuaState(), "actAgain", [](lua_State*) {
        // The handler acts once. The purchase or refund it causes can change the crystals again,
        // and without disarming first it would call itself in a loop.
        if (!std::exchange(armed, false)) return 0;
        if (cancel)
            slot->cancelOffer();
        else
            slot->startPurchase(nullptr, true);
        return 0;
    });
    const std::string constructorApply = "/proto_gs_api/special_offer/apply_offer offer_key=deal "
                                         "start_by_offer_with_auto_popup=true";
    const std::string buildingsApply = "/proto_gs_api/special_offer_buildings/apply_offer offer_key=build";
    // The balances are read before the delivery's 25 crystals arrive. Bought again: 160 - 60 =
    // 100, charged once. Cancelled: the 60 come back, so 160. Both buildings cases: 100 - 69 = 31,
    // as the finished upgrade cannot be taken back and its price stands.
    const struct {
        const char* name;
        bool buildings; // the buildings offer for the upgrade of building 7, else one of 60 crystals
        bool cancel;
        int crystals; // left of 160 for the crystals offer, of 100 for the buildings offer
        int applied;
    } cases[] = {
        {"bought again", false, false, 100, 1},
        {"cancelled", false, true, 160, 0},
        {"a buildings offer bought again", true, false, 31, 1},
        {"a buildings offer dropped", true, true, 31, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = nullptr;
        if (c.buildings) {
            base = upgradingBase(100, kUpgrading, 2);
            ASSERT_NE(base, nullptr);
            slot = offerSlot(base);
        } else {
            pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(160).build();
            so::SpecialOffer offer = constructor("deal", so::ON_CRYSTALS);
            offer.set_crystals_price(60);
            *profile.mutable_special_offer() = offer;
            base = own(profile);
            ASSERT_NE(base, nullptr);
            slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
        }
        armed = true;
        cancel = c.cancel;
        for (const char* path :
             {"/proto_gs_api/special_offer/apply_offer", "/proto_gs_api/special_offer_buildings/apply_offer"})
            server().setHandler(path,
                                [](const test::GameRequest&) { return answerOf(actions({crystals(25)})); });
        ASSERT_TRUE(run("handler.onCrystalsChange = function(self, ...) actAgain() end"));
        // Requests recorded before this point are skipped in the comparison below, which then sees
        // just what this case sent.
        const size_t seen = offerRequests().size();
        slot->startPurchase(nullptr, true);
        // Shows that the handler really ran; if it had not, the other checks could pass without
        // testing anything.
        EXPECT_FALSE(armed);
        EXPECT_EQ(base->getCrystals(), c.crystals);
        if (c.buildings) {
            // The level is 3 in both buildings cases: the upgrade had ended before the payment's
            // handler could act.
            EXPECT_EQ(base->getBuildingByUID(int(kUpgrading))->getLevel(), 2 + c.applied);
        }
        ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
        // As many copies of the apply request as were expected, so the cancelled case gets an
        // empty list.
        const Texts applies(size_t(c.applied), c.buildings ? buildingsApply : constructorApply);
        const Texts requests = offerRequests();
        // The start is limited to the size of the list, so the range stays valid even if the
        // record became shorter than it was when counted.
        EXPECT_EQ(Texts(requests.begin() + long(std::min(seen, requests.size())), requests.end()), applies);
        // Removed so that building the next case's base does not run this case's handler.
        ASSERT_TRUE(run("handler.onCrystalsChange = nil"));
        takeAsserts();
    }
}

TEST_F(BuildingsOfferTest, PaysTheDiscountedFinishAndIsDelivered) {
    StarBase* base = upgradingBase(100, kUpgrading, 2);
    ASSERT_NE(base, nullptr);
    gameAPI::Building* storage = base->getBuildingByUID(int(kUpgrading));
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(storage->isUpgrading());
    // The building itself still asks for the full price; the 30 % are taken off by the offer
    // alone.
    EXPECT_EQ(storage->getNumCrystalsForFinishUpgrade(), 99);
    server().setHandler("/proto_gs_api/special_offer_buildings/apply_offer",
                        [](const test::GameRequest&) { return answerOf(actions({crystals(5)})); });
    offerSlot(base)->startPurchase(nullptr, true);
    // 99 × 0.7 + 0.5 = 69.8: 69 crystals of the 100 go, the upgrade ends without a further charge.
    EXPECT_EQ(base->getCrystals(), 31);
    EXPECT_FALSE(storage->isUpgrading());
    EXPECT_EQ(storage->getLevel(), 3);
    EXPECT_FALSE(offerSlot(base)->isOfferActive());
    // The upgrade ends first; only then are the crystals taken.
    EXPECT_EQ(calls(), "onUpgradeComplete 7;onCrystalsChange -69 special offer;onChangeResourcesCount;"
                       "onSpecialOfferStartApply");
    ASSERT_TRUE(pumpOffers(1));
    // The popup flag was true here as well, but the buildings request carries the offer_key only.
    EXPECT_EQ(offerRequests(), Texts{"/proto_gs_api/special_offer_buildings/apply_offer offer_key=build"});
    EXPECT_EQ(offerSlot(base)->getOffer(), nullptr);
    // 31 crystals left after the payment plus the 5 delivered.
    EXPECT_EQ(base->getCrystals(), 36);
    EXPECT_EQ(calls(), "onSpecialOfferUpdate;onCloseOfferPopup;onCrystalsChange 5 new special offer;"
                       "onChangeResourcesCount;onOfferRewardAction 6 5 -1 -1");
    EXPECT_EQ(sRestarts, 0);
    takeAsserts();
}

TEST_F(BuildingsOfferTest, NothingHappensUnlessTheUpgradeIsTheOffered) {
    // Each case breaks one condition and keeps the rest. The discounted price is 69, so 68 is the
    // largest balance that must fail. With uid 99 the offer points to no building, while building
    // 7 goes on with its upgrade untouched.
    const struct {
        const char* name;
        uint32_t crystals, uid, level;
        bool upgrading;
    } cases[] = {
        {"68 crystals are too few", 68, kUpgrading, 2, true},
        {"the building changed level meanwhile", 100, kUpgrading, 1, true},
        {"the upgrade has finished meanwhile", 100, kUpgrading, 2, false},
        {"no such building", 100, 99, 2, true},
    };
    for (const auto& c : cases) {
        StarBase* base = upgradingBase(c.crystals, c.uid, c.level, c.upgrading);
        ASSERT_NE(base, nullptr) << c.name;
        // Throws away events from building the base, so that the empty record expected below
        // speaks for the purchase alone.
        calls();
        offerSlot(base)->startPurchase(nullptr, false);
        EXPECT_EQ(base->getCrystals(), int(c.crystals)) << c.name;
        EXPECT_EQ(base->getBuildingByUID(int(kUpgrading))->isUpgrading(), c.upgrading) << c.name;
        EXPECT_EQ(base->getBuildingByUID(int(kUpgrading))->getLevel(), 2) << c.name;
        EXPECT_EQ(calls(), "") << c.name;
        EXPECT_STREQ(offerSlot(base)->getOfferKey(), "build") << c.name;
        // An empty list of requests proves something only when none is still on its way.
        EXPECT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); })) << c.name;
        EXPECT_EQ(offerRequests(), Texts{}) << c.name;
        takeAsserts();
    }
}

// The crystals go and the server hears of the purchase only when the upgrade really finished.
TEST_F(BuildingsOfferTest, AnUpgradeThatCannotFinishCostsNothing) {
    // Must come before the base is built, because the process is created while the profile's
    // building is loaded.
    gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, &makeStuckUpgrade);
    StarBase* base = upgradingBase(100, kUpgrading, 2);
    ASSERT_NE(base, nullptr);
    // Both records are emptied here, so that what is read after the purchase comes from the
    // purchase.
    takeAsserts();
    calls();
    offerSlot(base)->startPurchase(nullptr, false);
    // The attempt to finish is made and fails on this check. As the finish comes before the
    // payment, there is nothing to give back.
    EXPECT_EQ(takeAsserts(), Texts{"canFinishNow()"});
    EXPECT_EQ(base->getCrystals(), 100);
    EXPECT_TRUE(base->getBuildingByUID(int(kUpgrading))->isUpgrading());
    EXPECT_EQ(calls(), "");
    EXPECT_STREQ(offerSlot(base)->getOfferKey(), "build");
    EXPECT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    EXPECT_EQ(offerRequests(), Texts{});
    EXPECT_EQ(sRestarts, 0);
}

// A delivery that fails after the upgrade was paid and finished makes the game reload from the server.
TEST_F(BuildingsOfferTest, FailedDeliveryRestartsTheGame) {
    StarBase* base = upgradingBase(100, kUpgrading, 2);
    ASSERT_NE(base, nullptr);
    server().queueAnswer(test::GameAnswer::refused(500, "ERR", "no"));
    offerSlot(base)->startPurchase(nullptr, false);
    // The upgrade is finished and paid for on the client, 100 - 69 = 31, and a refusal does not
    // undo this locally; the restart brings the server's state back.
    EXPECT_EQ(base->getCrystals(), 31);
    ASSERT_TRUE(pumpOffers(1));
    ASSERT_TRUE(pumpUntil([] { return sRestarts > 0; }));
    EXPECT_EQ(sRestarts, 1);
    takeAsserts();
}

// Every road ends in apply_offer; a delivery the server refuses makes the game reload from it.
TEST_F(SpecialOffersTest, EveryRoadRestartsTheGameWhenItsDeliveryIsRefused) {
    platform::setStartOfferPurchaseCallback(
        [](const char*, const char*, platform::OfferPurchaseCallback done, int) {
            // Reports success without data, so the sharing road has to reach its apply request
            // even when there is no post to name.
            done(true, nullptr, 0);
            return true;
        });
    // Used by the roads that begin with startPurchase. The two store cases ignore the slot and
    // report a finished purchase instead, which is how a store sale reaches the offer.
    auto start = [](SpecialOffers* slot) { slot->startPurchase("text", false); };
    const struct {
        const char* name;
        int slot;
        std::function<void(pd::ProfileData&)> offer;
        std::function<void(SpecialOffers*)> buy;
        const char* apply;
    } cases[] = {
        {"crystals", SpecialOffers::SOT_CONSTRUCTOR,
         [](pd::ProfileData& p) {
             so::SpecialOffer m = constructor("deal", so::ON_CRYSTALS);
             m.set_crystals_price(10);
             *p.mutable_special_offer() = m;
         },
         start, "/proto_gs_api/special_offer/apply_offer"},
        {"store", SpecialOffers::SOT_CONSTRUCTOR,
         [](pd::ProfileData& p) {
             so::SpecialOffer m = constructor("pack", so::INN_APP_PURCHASE);
             m.set_purchase_product_key("orlqpromo499");
             *p.mutable_special_offer() = m;
         },
         [](SpecialOffers*) { storeFinished("orlqpromo499", true); },
         "/proto_gs_api/special_offer/apply_offer"},
        {"second discount in the store", SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2,
         [](pd::ProfileData& p) { *p.mutable_special_offer_discount_v2() = secondDiscount("disc2"); },
         [](SpecialOffers*) { storeFinished("dblCrys5", true); },
         "/proto_gs_api/special_offer_discount_v2/apply_offer"},
        {"sharing", SpecialOffers::SOT_CONSTRUCTOR,
         [](pd::ProfileData& p) {
             so::SpecialOffer m = constructor("share", so::FOR_SHARING);
             m.set_sharing_url("https://share.test/x");
             *p.mutable_special_offer() = m;
         },
         start, "/proto_gs_api/special_offer/apply_offer"},
        {"free gift", SpecialOffers::SOT_CONSTRUCTOR,
         [](pd::ProfileData& p) { *p.mutable_special_offer() = constructor("gift", so::FREE_GIFT); }, start,
         "/proto_gs_api/special_offer/apply_offer"},
        {"wheel", SpecialOffers::SOT_WHELL_OF_FORTUNE,
         [](pd::ProfileData& p) { *p.mutable_special_offer_fortune() = fortune("wheel"); }, start,
         "/proto_gs_api/special_offer_fortune/apply_offer"},
        {"monetizer", SpecialOffers::SOT_MONETIZER,
         [](pd::ProfileData& p) {
             *p.mutable_special_offer_monetizer() = monetizer("partner", so::PROVIDER_1);
         },
         start, "/proto_gs_api/special_offer_monetizer/apply_offer"},
    };
    for (const auto& c : cases) {
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(100).build();
        c.offer(profile);
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr) << c.name;
        // Just the delivery's path is refused. A road that sends another request first, such as
        // sharing, gets past it and fails at its end.
        server().setHandler(
            c.apply, [](const test::GameRequest&) { return test::GameAnswer::refused(500, "ERR", "no"); });
        sRestarts = 0;
        c.buy(base->getSpecialOffers(c.slot));
        // Waiting for the pending requests as well gives a second restart the chance to show
        // before the count is checked.
        ASSERT_TRUE(pumpUntil([] { return sRestarts > 0 && !GSProtocol::hasPendingRequests(); })) << c.name;
        EXPECT_EQ(sRestarts, 1) << c.name;
        const Texts sent = offerRequests();
        ASSERT_FALSE(sent.empty()) << c.name;
        // Searching from position 0 only makes this a test for the beginning: the recorded text
        // goes on with the parameters after the path.
        EXPECT_EQ(sent.back().rfind(c.apply, 0), 0u) << c.name << ": " << sent.back();
        takeAsserts();
    }
}

TEST_F(SpecialOffersTest, AMultiPurchaseOfferStaysAfterItsDelivery) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(0).build();
    so::SpectiaOfferFortune wheel = fortune("wheel");
    // Without this flag the delivery clears the slot, as RoadsOfFreeGiftWheelAndMonetizer shows
    // for the same wheel.
    wheel.set_keep_after_purchase(true);
    *profile.mutable_special_offer_fortune() = wheel;
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_WHELL_OF_FORTUNE);
    server().setHandler("/proto_gs_api/special_offer_fortune/apply_offer",
                        [](const test::GameRequest&) { return answerOf(actions({crystals(10)})); });
    // The second round can start only because the first delivery has ended and left the offer
    // buyable. Requests and crystals are both running totals: 1 and 10 after the first round, 2
    // and 20 after the second.
    for (size_t bought = 1; bought <= 2; ++bought) {
        slot->startPurchase(nullptr, false);
        ASSERT_TRUE(pumpOffers(bought));
        ASSERT_TRUE(pumpUntil([&] { return base->getCrystals() == int(10 * bought); })) << bought;
        EXPECT_STREQ(slot->getOfferKey(), "wheel") << bought;
    }
    EXPECT_EQ(offerRequests(), (Texts{"/proto_gs_api/special_offer_fortune/apply_offer offer_key=wheel",
                                      "/proto_gs_api/special_offer_fortune/apply_offer offer_key=wheel"}));
    takeAsserts();
}

// Durations and server ends beyond the int range read as the largest int, never wrapped.
TEST_F(SpecialOffersTest, TimeLeftStaysInTheIntRange) {
    // The upper limit is 2147483647. A duration of 4294967295 would wrap to -1 if simply cast, and
    // would look like an offer that had ended. The last case lies on the other side: 1 -
    // kServerNow is negative but fits, so it is passed on unchanged.
    const struct {
        const char* name;
        uint32_t duration;
        int64_t seenEnd; // the player-seen answer's end; 0: not seen
        int timeLeft;
    } cases[] = {
        {"unseen, duration beyond int", 4294967295u, 0, INT32_MAX},
        {"seen, the server's end beyond int from now", 100, 4294967295, INT32_MAX},
        {"seen, an end long past", 100, 1, int(1 - kServerNow)},
    };
    for (const auto& c : cases) {
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
        so::SpecialOfferMonetizer offer = monetizer("m", so::PROVIDER_1);
        offer.set_duration(c.duration);
        *profile.mutable_special_offer_monetizer() = offer;
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr) << c.name;
        SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_MONETIZER);
        // An offer that was not seen has no end yet, so the first case tests the duration alone.
        if (c.seenEnd) {
            // Copied from the offer so that key and duration stay the same and the end is the one
            // thing the answer changes.
            so::SpecialOfferMonetizer answer = offer;
            answer.set_player_see(true);
            answer.set_finish_timestamp(uint32_t(c.seenEnd));
            server().setHandler("/proto_gs_api/special_offer_monetizer/set_current_player_see",
                                [answer](const test::GameRequest&) { return answerOf(answer); });
            slot->setPlayerSee();
            ASSERT_TRUE(pumpOffers(1)) << c.name;
        }
        EXPECT_EQ(slot->getOfferDuration(), int(std::min<uint32_t>(c.duration, INT32_MAX))) << c.name;
        EXPECT_EQ(slot->getOfferTimeLeft(), c.timeLeft) << c.name;
        takeAsserts();
    }
}

TEST_F(SpecialOffersTest, CrystalPriceRequest) {
    // Analytics reports go to the same stand-in.
    ASSERT_TRUE(game_analytics::init());
    game_analytics::setHandleErrors(true);
    // A failed ASSERT returns from the test at once. The destructor still runs then, so analytics
    // is shut down and reset on each way out.
    const struct Analytics {
        ~Analytics() {
            game_analytics::shutdown();
            game_analytics::_reset();
        }
    } analytics;
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer() = constructor("deal", so::ON_CRYSTALS);
    *profile.mutable_special_offer_discount() = discount("disc", so::CRYSTALS_DISCOUNT);
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    // The first discount has no price to ask for: the call raises an assert and is turned down.
    // The requests below go through the constructor's slot.
    base->getSpecialOffers(SpecialOffers::SOT_CRYSTALS_DISCOUNT)->requestCrystalsPrice(); // refused
    EXPECT_EQ(takeAsserts(), Texts{"mType != SOT_CRYSTALS_DISCOUNT"});
    // Each failure reaches the scripts as false with a price of 0. Text that is no plist at all is
    // not reported to analytics, while a plist that breaks off is. The 94 in its report is the
    // length in bytes of the answer, which lacks its closing dict and plist tags.
    const struct {
        const char* name;
        test::GameAnswer answer;
        const char* call;
        size_t plistReports; // analytics reports "plist_load"
        const char* described; // what the report says after its source position
    } cases[] = {
        {"price",
         test::GameAnswer::served("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                  "<key>crystals_price</key><integer>77</integer></dict></plist>"),
         "onOffersCrystalPriceLoaded true 77", 0, ""},
        {"no plist", test::GameAnswer::served("nothing"), "onOffersCrystalPriceLoaded false 0", 0, ""},
        {"a plist that does not load",
         test::GameAnswer::served("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                  "<key>crystals_price</key><integer>77</integer>"),
         "onOffersCrystalPriceLoaded false 0", 1, "dataSize='94', offerName='deal'"},
        {"refused", test::GameAnswer::refused(500, "ERR", "no"), "onOffersCrystalPriceLoaded false 0", 0, ""},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        server().queueAnswer(c.answer);
        // Marks where this case's requests begin, since the server's list also holds those of
        // earlier cases, their analytics reports included.
        const size_t before = server().requestCount();
        base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR)->requestCrystalsPrice();
        ASSERT_TRUE(pumpOffers(++sent)) << c.name;
        EXPECT_EQ(offerRequests().back(), "/proto_gs_api/special_offer/get_crystals_price offer_key=deal");
        EXPECT_EQ(calls(), c.call) << c.name;
        // The script hears of the price first; a report may still be under way, so the requests
        // are read after all have ended.
        ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
        size_t reports = 0;
        std::string described;
        const std::vector<test::GameRequest> requests = server().requests();
        for (size_t i = before; i < requests.size(); ++i) {
            kiv_proto::analytics::ExceptionEvent event;
            // Picks out the reports on loading a plist: the right path, a body that parses as an
            // exception event, and a name that starts with "plist_load ".
            if (requests[i].path == game_analytics::kTrackExceptionPath &&
                event.ParseFromString(requests[i].param(game_analytics::kReportKey)) &&
                event.name().rfind("plist_load ", 0) == 0) {
                ++reports;
                for (const kiv_proto::analytics::EventKwarg& kwarg : event.kwargs()) {
                    // The message starts with a source position that shifts whenever that code is
                    // edited. Cutting after the first ", " leaves the part that stays the same.
                    const size_t position = kwarg.string_value().find(", ");
                    if (kwarg.key() == "msg" && position != std::string::npos)
                        described = kwarg.string_value().substr(position + 2);
                }
            }
        }
        EXPECT_EQ(reports, c.plistReports) << c.name;
        EXPECT_EQ(described, c.described) << c.name;
    }
    takeAsserts();
}

TEST_F(SpecialOffersTest, CancelledWheelAsksForANewOneAfterTheServerAgreed) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer_fortune() = fortune("wheel");
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_WHELL_OF_FORTUNE);
    server().setHandler("/proto_gs_api/special_offer_fortune/get_current",
                        [](const test::GameRequest&) { return answerOf(fortune("next")); });
    // The slot is emptied and the scripts are told at once, without waiting for the server.
    slot->cancelOffer();
    EXPECT_EQ(slot->getOffer(), nullptr);
    EXPECT_EQ(calls(), "onSpecialOfferUpdate");
    ASSERT_TRUE(pumpOffers(2));
    // The order counts: the request for a new wheel follows the cancel, so the server cannot hand
    // back the wheel that is being cancelled.
    EXPECT_EQ(offerRequests(), (Texts{"/proto_gs_api/special_offer_fortune/cancel_offer offer_key=wheel",
                                      "/proto_gs_api/special_offer_fortune/get_current"}));
    EXPECT_STREQ(slot->getOfferName(), "next");
    takeAsserts();
}

TEST_F(SpecialOffersTest, ScriptsSeeTheClassesAndTables) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.mutable_special_offer_monetizer() = monetizer("partner", so::PROVIDER_1);
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    lua_State* L = luaKiv::getLuaState();
    // The script finds the slot under the global name "monetizer", so the name set here and the
    // one used in the file must agree.
    luaKiv::toLua(L, base->getSpecialOffers(SpecialOffers::SOT_MONETIZER));
    lua_setglobal(L, "monetizer");
    const std::string script =
        test::luaScriptFile("tests/sources/gameapi/logic/specialoffers/lua/special_offers.lua");
    // Stops the test if the file yields no text, since an empty script would pass unnoticed.
    ASSERT_FALSE(script.empty());
    EXPECT_TRUE(run(script)) << mLastError;
    ASSERT_TRUE(pumpOffers(1));
    // The request comes from the script, which marks the offer as seen through the exported class,
    // so the call is shown to reach the server and not just the local slot.
    EXPECT_EQ(offerRequests(), Texts{"/proto_gs_api/special_offer_monetizer/set_current_player_see"});
    takeAsserts();
}

} // namespace special_offers_test
