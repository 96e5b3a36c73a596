/*
 * Checks how the offer's countdowns are set, saved, restored and cut short, with the server time
 * moved by hand. The fixture puts its own counter behind GSProtocol's clock, so whole days pass by
 * adding to one global. A test installs a config with configure and then calls loadConfig on its
 * offer; the order matters, because the offer takes its delays from what is installed at that
 * moment. Countdowns are absolute server times in seconds, so they are compared with now() plus
 * the delay. The last test drives the same class from a Lua script.
 */
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor.h"

#include "native/common/config.h"
#include "native/core/time.h"
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor_lua.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "tests/sources/gameapi/logic/config_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace offer_for_advisor_test {

using gameAPI::OfferForAdvisor;
using Texts = std::vector<std::string>;

// The time is cast to 32 bits when it is sent and when a countdown is written. kNow plus the five
// days used below still fits.
constexpr int64_t kNow = 1700000000;
constexpr int64_t kDay = 86400;
// The clock takes a plain function as its source, so the value it returns has to live outside the
// fixture object.
int64_t gCounter = 0;
int64_t counter() {
    return gCounter;
}

class OfferForAdvisorTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        GSProtocol::detail::resetServerTime();
        gCounter = 1000 * kiv_time::kCounterFrequency;
        // The source must be in place before initServerTime, so that the clock starts from this
        // counter and not from the real one. The response then sets the server time to kNow.
        GSProtocol::detail::setCounterSource(&counter);
        ASSERT_TRUE(GSProtocol::initServerTime());
        gs_protocol::Response time;
        time.set_server_time(int32_t(kNow));
        GSProtocol::updateFromResponse(time, 0.0);
    }
    void TearDown() override {
        GSProtocol::detail::resetServerTime();
        // Without this, later tests in the same program would still read gCounter.
        GSProtocol::detail::setCounterSource(nullptr);
        ConfigFixture::TearDown();
    }
    // The counter runs in ticks, so seconds are multiplied by its frequency.
    static void advance(int64_t seconds) { gCounter += seconds * kiv_time::kCounterFrequency; }
    static int64_t now() { return GSProtocol::getServerTimeCurrent(); }
    // The config with these delays (days) and the enabled value.
    void configure(const std::vector<double>& delays, int enabled = 1) {
        plist::Elem root = install(config::getIndexByName("offer_for_advisor"));
        root.addInt("is_enabled", enabled);
        plist::Elem list = root.addArray("delay");
        for (double delay : delays)
            list.addFloat(nullptr, float(delay));
        root.addInt("offer_mine_percent", 40);
        root.addInt("offer_resources_percent", 60);
        root.addInt("onscreen_time", 15);
    }
};

TEST_F(OfferForAdvisorTest, DelaysOneThreeSevenThenSevenAgain) {
    configure({1, 3, 7});
    // The delays are used in turn, and the last one repeats once the list is used up.
    const int64_t waits[] = {1, 3, 7, 7, 7};
    // The first save is empty, so the first run finds no record, keeps its countdowns at 0 and is
    // due at once.
    plist::Element* saved = plist::Element::create(plist::tDict, nullptr, nullptr);
    for (int64_t days : waits) {
        OfferForAdvisor offer; // one offer per run: a run is a new object with the saved countdowns
        offer.loadConfig();
        offer.loadCountdowns(plist::Elem(saved).getElement("offer_for_advisor"));
        ASSERT_TRUE(offer.isActive(OfferForAdvisor::oatMine)) << days;
        offer.setCountdown(OfferForAdvisor::oatMine);
        EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatMine)->mCountdown, now() + days * kDay) << days;
        EXPECT_FALSE(offer.isActive(OfferForAdvisor::oatUnits)); // once per run, whatever the kind
        // The old save is released only after the offer has read it, and a new one is made to hold
        // this run's state.
        plist::Element::release(saved);
        saved = plist::Element::create(plist::tDict, nullptr, nullptr);
        ASSERT_TRUE(offer.saveCountdowns(plist::Elem(saved).addDict("offer_for_advisor")));
        advance(days * kDay); // the countdown ends at this second: not yet due
        // This offer loads no config. A countdown in the future is enough to hold it back.
        OfferForAdvisor next;
        next.loadCountdowns(plist::Elem(saved).getElement("offer_for_advisor"));
        EXPECT_FALSE(next.isActive(OfferForAdvisor::oatMine)) << days;
        // One second past the countdown it is due, which the next pass asserts with its first
        // isActive.
        advance(1);
    }
    plist::Element::release(saved);
    EXPECT_EQ(takeAsserts(), Texts{});
}

TEST_F(OfferForAdvisorTest, ClearShortensToTheFirstDelay) {
    configure({2});
    OfferForAdvisor offer;
    offer.loadConfig();
    plist::Element* record = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem root(record);
    // Five days are left but the first delay is two, so clearing brings the countdown down to two
    // days.
    root.addDict("oatUnits").addInt("countdown", int(kNow + 5 * kDay));
    plist::Elem dron = root.addDict("oatDron");
    // One day is already less than two, so this countdown stays as it is. Its delay index still
    // goes back to 0.
    dron.addInt("countdown", int(kNow + kDay));
    dron.addInt("delayIndex", 3);
    ASSERT_TRUE(offer.loadCountdowns(root));
    offer.clearCountdowns();
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatUnits)->mCountdown, kNow + 2 * kDay);
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatDron)->mCountdown, kNow + kDay);
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatDron)->mDelayIndex, 0);
    // A countdown of 0 is not raised to the first delay, so a kind that is due stays due.
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatMine)->mCountdown, 0);
    // A record without a kind sets that kind to 0; no record changes nothing.
    plist::Elem partial = root.addDict("partial");
    partial.addDict("oatMine").addInt("countdown", 9);
    ASSERT_TRUE(offer.loadCountdowns(partial));
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatUnits)->mCountdown, 0);
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatMine)->mCountdown, 9);
    EXPECT_FALSE(offer.loadCountdowns(plist::Elem()));
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatMine)->mCountdown, 9);
    plist::Element::release(record);
}

TEST_F(OfferForAdvisorTest, ConfigValuesAndRefusals) {
    const struct {
        const char* name;
        std::vector<double> delays;
        int enabled;
        bool isEnabled;
        // 1.5 days are 129600 seconds, so fractions of a day count. The disabled case expects a
        // full day: setCountdown works whatever the enabled value is.
        int64_t countdownFromNow; // after setCountdown
    } cases[] = {
        {"enabled", {1.5}, 1, true, int64_t(1.5 * kDay)},
        {"2 is not enabled", {1}, 2, false, kDay},
        {"no delays: due again next run", {}, 1, true, 0},
        {"a delay beyond range counts as 0", {1e30}, 1, true, 0},
        {"a negative delay counts as 0", {-3}, 1, true, 0},
        {"not a number counts as 0", {std::numeric_limits<double>::quiet_NaN()}, 1, true, 0},
    };
    for (const auto& c : cases) {
        configure(c.delays, c.enabled);
        OfferForAdvisor offer;
        offer.loadConfig();
        EXPECT_EQ(offer.isEnabled(), c.isEnabled) << c.name;
        // 4 is one past the last kind, as isActive(4) below shows, so it means that no kind is
        // waiting to be shown.
        EXPECT_EQ(offer.getNeedShow(), 4) << c.name;
        offer.setCountdown(OfferForAdvisor::oatResouces);
        EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatResouces)->mCountdown, now() + c.countdownFromNow)
            << c.name;
    }
    OfferForAdvisor offer;
    EXPECT_FALSE(offer.isActive(4));
    // A negative kind fails the same index check as one that is too large.
    offer.setCountdown(-1);
    EXPECT_TRUE(offer.isActive(OfferForAdvisor::oatUnits)); // the refused kind set nothing
    EXPECT_EQ(takeAsserts(), (Texts{"index < mNumElems", "index < mNumElems"}));
    EXPECT_STREQ(OfferForAdvisor::getTypeName(2), "oatResouces");
    EXPECT_STREQ(OfferForAdvisor::getTypeName(4), "");
    // 21 delays: the first 20 are kept.
    configure(std::vector<double>(21, 1.0));
    offer.loadConfig();
    EXPECT_EQ(offer.getNumDelays(), 20);
    EXPECT_EQ(takeAsserts(), Texts{"canAdd()"});
}

TEST_F(OfferForAdvisorTest, ScriptsUseTheClass) {
    configure({1});
    OfferForAdvisor offer;
    offer.loadConfig();
    createState();
    lua_State* L = luaKiv::getLuaState();
    // The script works on this very object, as the countdown checked at the end shows, so the
    // offer has to outlive the run.
    luaKiv::toLua(L, &offer);
    lua_setglobal(L, "offer");
    const std::string script =
        test::luaScriptFile("tests/sources/gameapi/logic/offerforadvisor/lua/offer_for_advisor.lua");
    // An empty script would run without an error, so a file that gave no text must stop the test
    // here.
    ASSERT_FALSE(script.empty());
    EXPECT_TRUE(run(script)) << mLastError;
    EXPECT_EQ(offer.getCountdown(OfferForAdvisor::oatDron)->mCountdown, now() + kDay);
}

} // namespace offer_for_advisor_test
