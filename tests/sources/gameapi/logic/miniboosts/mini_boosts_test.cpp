/*
 * Drives a star base's mini boosts through purchase, loading, lookup and expiry, using a two-boost
 * config written in SetUp. Most tests build a profile, pass it to own() to get a StarBase and call
 * its MiniBoosts, while the two loading tests fill a MiniBoosts that has no base. Results are read
 * from the boosts themselves, from calls(), which gives the script events as one text, from
 * sentActions() and from takeAsserts(). Time is moved by advance(), so expected end times are
 * exact offsets from kServerNow. Several tests let a script handler buy again or release the base
 * in the middle of an operation, so a StarBase pointer may be dead after buy() or update().
 */
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"

#include "native/common/config.h"
#include "proto/mini_boosts.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/logic/specialoffers/offers_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace mini_boosts_test {

using gameAPI::MiniBoostInfo;
using gameAPI::MiniBoosts;
using gameAPI::StarBase;
namespace mb = game_logic::mini_boosts;
namespace pd = game_logic::profile_data;
namespace rules = gameAPI::mini_boosts;
using Texts = std::vector<std::string>;

// The pair is param and target, and scripts get the same two numbers: this key shows up as "2 0"
// in the events, while the server action names it by its proto type, 3. A target of -1 goes with
// params that have no target.
const MiniBoostInfo kGrabTitan{rules::mbpResourceSteal, 0};
const MiniBoostInfo kHelicopters{rules::mbpHelicopters, -1};
const MiniBoostInfo kCapacity{rules::mbpCapacity, -1};

// Builds a loaded boost at level 0. The end is an absolute time in seconds, not a duration.
mb::MiniBoost record(mb::MiniBoostType kind, uint32_t end, uint32_t value = 10) {
    mb::MiniBoost boost;
    boost.set_type(kind);
    boost.set_level(0);
    boost.set_value(value);
    boost.set_end_timestamp(end);
    return boost;
}

// Adds the boost config on top of the offers fixture, whose SetUp has to run first.
class MiniBoostsTest : public test::OffersFixture {
protected:
    void SetUp() override {
        OffersFixture::SetUp();
        plist::Elem boosts = install(config::getIndexByName("mini_boosts")).addDict("boosts");
        plist::Elem grab = boosts.addDict("grab_titan");
        // Two hours, so one purchase is worth 7200 seconds in the end times below.
        grab.addString("duration", "2h");
        plist::Elem levels = grab.addArray("level_info");
        plist::Elem first = levels.addDict(nullptr);
        first.addInt("crystals_price", 30);
        first.addInt("value", 15);
        // The second level has a price but no value. A boost of level 1 that still gives 15
        // therefore has it from the first level.
        levels.addDict(nullptr).addInt("crystals_price", 45);
        plist::Elem heli = boosts.addDict("units_helicopter");
        heli.addString("duration", "30m");
        plist::Elem heliLevel = heli.addArray("level_info").addDict(nullptr);
        heliLevel.addInt("crystals_price", 20);
        heliLevel.addInt("value", 1);
    }
};

// No time passes between the purchases, so an end of now + 14400 proves that the second one adds
// its 7200 seconds to the old end; counting from now again would give only now + 7200. The first
// purchase pays 30 and leaves level 0, the second pays 45 and raises the level to 1, which leaves
// 25 crystals.
TEST_F(MiniBoostsTest, BuyingTwiceProlongsFromTheEndAndPaysTheNextLevelsPrice) {
    StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).crystals(100).build());
    ASSERT_NE(base, nullptr);
    MiniBoosts* boosts = base->getMiniBoosts();
    EXPECT_EQ(MiniBoosts::getBoostDuration(kGrabTitan), 7200);
    boosts->buy(kGrabTitan, true);
    boosts->buy(kGrabTitan, true);
    const gameAPI::MiniBoost* boost = boosts->findBoost(kGrabTitan);
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->getEndTimestamp(), uint32_t(kServerNow + 2 * 7200));
    EXPECT_EQ(boost->getLevel(), 1);
    EXPECT_EQ(boost->getValue(), 15);
    EXPECT_EQ(base->getMiniBoostValue(kGrabTitan), 15);
    EXPECT_EQ(base->getCrystals(), 100 - 30 - 45);
    EXPECT_EQ(calls(), "onCrystalsChange -30 buy mini boost;onChangeResourcesCount;onBuyMiniboost 2 0;"
                       "onCrystalsChange -45 buy mini boost;onChangeResourcesCount;onBuyMiniboost 2 0");
    EXPECT_EQ(sentActions(),
              (Texts{"mini_boost_buy(mini_boost_type=3)", "mini_boost_buy(mini_boost_type=3)"}));
    takeAsserts();
}

// The payment's handler buys the same boost again: both purchases count on one boost.
TEST_F(MiniBoostsTest, APurchaseMadeAgainByThePaymentsHandlerExtendsTheSameBoost) {
    StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).crystals(100).build());
    ASSERT_NE(base, nullptr);
    // Static because lua_register takes a plain function pointer, so the lambda cannot capture.
    // Both are assigned separately below, so that every run of the test starts with fresh values.
    static MiniBoosts* boosts;
    static bool armed;
    boosts = base->getMiniBoosts();
    armed = true;
    lua_register(luaKiv::getLuaState(), "buyAgain", [](lua_State*) {
        // Disarms before buying: the inner purchase raises onCrystalsChange too and would
        // otherwise start yet another one from inside itself.
        if (std::exchange(armed, false)) boosts->buy(kGrabTitan, true);
        return 0;
    });
    ASSERT_TRUE(run("handler.onCrystalsChange = function() buyAgain() end"));
    boosts->buy(kGrabTitan, true);
    // Shows that the handler really ran; without this check a handler that was never called would
    // be noticed only through the later counts.
    EXPECT_FALSE(armed);
    // The inner purchase runs while the outer one is still paying, when the outer one has not yet
    // added its boost. One boost with twice the duration means that neither purchase overwrote or
    // duplicated the other.
    ASSERT_EQ(boosts->getNumBoosts(), 1);
    const gameAPI::MiniBoost* boost = boosts->findBoost(kGrabTitan);
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->getEndTimestamp(), uint32_t(kServerNow + 2 * 7200));
    EXPECT_EQ(boost->getLevel(), 1);
    EXPECT_EQ(sentActions(),
              (Texts{"mini_boost_buy(mini_boost_type=3)", "mini_boost_buy(mini_boost_type=3)"}));
    takeAsserts();
}

// A handler of the purchase that releases the base ends it there: nothing more is told or sent.
TEST_F(MiniBoostsTest, APurchaseStopsWhereAHandlerReleasedTheBase) {
    // The two cases also pin the order of a purchase: the action is not yet queued when
    // onCrystalsChange is told, but it is queued by the time of onChangeResourcesCount.
    const struct {
        const char* event;
        std::string calls;
        Texts actions; // what was queued before the release
    } cases[] = {
        {"onCrystalsChange", "onCrystalsChange -30 buy mini boost", {}},
        {"onChangeResourcesCount",
         "onCrystalsChange -30 buy mini boost;onChangeResourcesCount",
         {"mini_boost_buy(mini_boost_type=3)"}},
    };
    lua_register(luaKiv::getLuaState(), "releaseTheBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // A new base for each round, as the previous round released its own. The second case
        // expects to get past onCrystalsChange, so it relies on the first round's handler being
        // gone by now.
        StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).crystals(100).build());
        ASSERT_NE(base, nullptr);
        // The replaced handler has to record its own call, and does so before the release, so that
        // calls() still shows the event at which the purchase stopped.
        ASSERT_TRUE(run(std::string("handler.") + c.event +
                        " = function(self, ...) table.insert(calls, table.concat({'" + c.event +
                        "', ...}, ' ')) releaseTheBase() end"));
        base->getMiniBoosts()->buy(kGrabTitan, true);
        // Asks the profile instead of using the local pointer, which is dangling once the handler
        // has released the base.
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(sentActions(), c.actions);
        takeAsserts();
    }
}

// Covers what a purchase charges, tells and sends for each kind and way of paying. onBuyMiniboost
// is told in all four cases, even when nothing was bought, so scripts cannot take it as proof of
// success; onChangeResourcesCount comes only when the boost was added.
TEST_F(MiniBoostsTest, PurchasesByKindAndPayment) {
    const struct {
        const char* name;
        MiniBoostInfo key;
        bool pay;
        uint32_t crystals;
        int crystalsAfter;
        const char* calls;
        Texts actions;
        bool added;
        bool full = false; // 32 boosts of other kinds held
    } cases[] = {
        {"helicopters: charged, never reported",
         kHelicopters,
         true,
         50,
         30,
         "onCrystalsChange -20 buy mini boost;onChangeResourcesCount;onBuyMiniboost 1 -1",
         {},
         true},
        {"granted: free, not reported",
         kGrabTitan,
         false,
         50,
         50,
         "onChangeResourcesCount;onBuyMiniboost 2 0",
         {},
         true},
        {"refused payment still tells the scripts",
         kGrabTitan,
         true,
         10,
         10,
         "onBuyMiniboost 2 0",
         {},
         false},
        {"no room: refused before payment", kGrabTitan, true, 50, 50, "onBuyMiniboost 2 0", {}, false, true},
    };
    for (const auto& c : cases) {
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).crystals(c.crystals).build();
        for (int i = 0; c.full && i < MiniBoosts::kMaxBoosts; ++i) {
            // Gives kinds 4 to 23 and then starts over, so i = 20 is kind 4 again. Repeated kinds
            // are fine here, because loaded records each take a place of their own.
            const int kind = 4 + i % 20; // every kind but 1 to 3: not the titan grab
            *profile.add_mini_boosts() = record(mb::MiniBoostType(kind), uint32_t(kServerNow + 100));
        }
        StarBase* base = own(profile);
        ASSERT_NE(base, nullptr) << c.name;
        base->getMiniBoosts()->buy(c.key, c.pay);
        EXPECT_EQ(base->getCrystals(), c.crystalsAfter) << c.name;
        EXPECT_EQ(calls(), c.calls) << c.name;
        EXPECT_EQ(sentActions(), c.actions) << c.name;
        EXPECT_EQ(base->getMiniBoosts()->findBoost(c.key) != nullptr, c.added) << c.name;
        takeAsserts();
    }
}

// The target matters only for some params: mbpCapacity maps to 1 with target -1 as well as 5,
// while mbpDamageBuild maps to 17 for target 16 and to -1 for target 3.
TEST_F(MiniBoostsTest, KindsAndKeys) {
    const struct {
        MiniBoostInfo key;
        int kind;
    } cases[] = {{{rules::mbpCapacity, -1}, 1},       {{rules::mbpCapacity, 5}, 1},
                 {{rules::mbpResourceProduce, 1}, 6}, {{rules::mbpDamageUnit, 9}, 16},
                 {{rules::mbpDamageBuild, 16}, 17},   {{rules::mbpUnitRecreation, 3}, 23},
                 {{rules::mbpDamageBuild, 3}, -1},    {{rules::numMiniBoostParams, -1}, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(MiniBoosts::getProtoFromKey(c.key), c.kind) << c.key.param << " " << c.key.target;
    // The two keys without a kind raise one assert each. Taking the asserts also empties the list,
    // so the check at the end of the test sees only later ones.
    EXPECT_EQ(takeAsserts(), (Texts{"false", "false"}));
    EXPECT_STREQ(MiniBoosts::getConfigName(14).c_str(), "DEFENCE_PROTOPLASM_EMITTER");
    // Starts with another param and an odd target, to show which of the two getKeyFromProto
    // writes.
    MiniBoostInfo key{rules::mbpResourceSteal, 7};
    EXPECT_TRUE(MiniBoosts::getKeyFromProto(1, key));
    EXPECT_EQ(key.param, rules::mbpCapacity);
    EXPECT_EQ(key.target, 7); // kinds without a target keep it
    // Kinds end at 23, so 24 is the first number past the range.
    EXPECT_FALSE(MiniBoosts::getKeyFromProto(24, key));
    EXPECT_TRUE(MiniBoosts::isAttackerBoost(record(mb::DAMAGE_HEAVY_ROBOT, 0)));
    EXPECT_FALSE(MiniBoosts::isAttackerBoost(record(mb::PROD_ENERGY, 0)));
    // The config has levels 0 and 1 only; a level past them gives 0 for price and value alike.
    EXPECT_EQ(MiniBoosts::getLevelPrice(kGrabTitan, 5), 0);
    EXPECT_EQ(MiniBoosts::getLevelValue(kGrabTitan, 2), 0);
    EXPECT_EQ(MiniBoosts::getMinHQLevel(), 1);
    EXPECT_EQ(takeAsserts(), (Texts{"false", "attr.isValid()"}));
}

TEST_F(MiniBoostsTest, ExpiryAtTheExactSecondByMode) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.add_mini_boosts() = record(mb::ADDITIONAL_UNIT_PLACES, uint32_t(kServerNow + 10));
    *profile.add_mini_boosts() = record(mb::DAMAGE_GATTLING_TOWER, uint32_t(kServerNow + 100));
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    EXPECT_NE(base->getMiniBoosts()->findBoost(kCapacity), nullptr);
    // Lookup compares the target too, although getProtoFromKey gives kind 1 for this key as well.
    EXPECT_EQ(base->getMiniBoosts()->findBoost({rules::mbpCapacity, 5}), nullptr);
    advance(10);
    base->getMiniBoosts()->update(0.0f);
    EXPECT_NE(base->getMiniBoosts()->findBoost(kCapacity), nullptr); // ends at this second: still active
    advance(1);
    base->getMiniBoosts()->update(0.0f);
    // The second update must not report the ended boost again: a single onMiniBoostFinished is
    // expected below.
    base->getMiniBoosts()->update(0.0f);
    EXPECT_EQ(base->getMiniBoosts()->findBoost(kCapacity), nullptr);
    EXPECT_EQ(base->getMiniBoosts()->getNumBoosts(), 1);
    EXPECT_EQ(calls(), "onMiniBoostFinished 0 -1");
    // The star base's tick removes them as well, at the same second.
    advance(89);
    // 10 + 1 + 89 = 100 seconds have passed, exactly the end of the second boost, so it still
    // counts. One second later it is gone.
    base->update(0.0f);
    EXPECT_EQ(base->getMiniBoosts()->getNumBoosts(), 1);
    advance(1);
    base->update(0.0f);
    EXPECT_EQ(base->getMiniBoosts()->getNumBoosts(), 0);
    takeAsserts();
}

// A handler told that a boost ended releases the base: no other ended boost is looked at or told.
TEST_F(MiniBoostsTest, TheExpiryStopsWhereAHandlerReleasedTheBase) {
    // Both boosts end at the same second, so both are due in the one update below, and a single
    // reported end shows that the loop stopped.
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.add_mini_boosts() = record(mb::ADDITIONAL_UNIT_PLACES, uint32_t(kServerNow + 10));
    *profile.add_mini_boosts() = record(mb::DAMAGE_GATTLING_TOWER, uint32_t(kServerNow + 10));
    StarBase* base = own(profile);
    ASSERT_NE(base, nullptr);
    lua_register(luaKiv::getLuaState(), "releaseTheBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    ASSERT_TRUE(
        run("handler.onMiniBoostFinished = function(self, ...) "
            "table.insert(calls, table.concat({'onMiniBoostFinished', ...}, ' ')) releaseTheBase() end"));
    advance(11);
    base->getMiniBoosts()->update(0.0f);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(calls(), "onMiniBoostFinished 0 -1");
    takeAsserts();
}

// In the own and guest modes the base's list is taken whole, attacker kinds included. In the
// attack and replay modes the base's list gives only its non-attacker kinds and the attack data
// only its attacker kinds, so DAMAGE_SPACE_MARINE and DAMAGE_TESLA_TOWER both drop out.
TEST_F(MiniBoostsTest, LoadingTakesEachSideFromItsList) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    const uint32_t end = uint32_t(kServerNow + 100);
    *profile.add_mini_boosts() = record(mb::DAMAGE_SPACE_MARINE, end); // attacker kind in the base's list
    *profile.add_mini_boosts() = record(mb::PROD_TITAN, end);
    *profile.mutable_attack_mode_data()->add_mini_boosts() = record(mb::DAMAGE_TESLA_TOWER, end);
    *profile.mutable_attack_mode_data()->add_mini_boosts() = record(mb::GRAB_ENERGY, end);
    const struct {
        int mode;
        Texts kinds;
    } cases[] = {
        {StarBase::modeOwn, {"7", "5"}},
        {StarBase::modeGuest, {"7", "5"}},
        {StarBase::modeAttack, {"5", "4"}},
        {StarBase::modeReplay, {"5", "4"}},
    };
    for (const auto& c : cases) {
        MiniBoosts boosts(nullptr);
        boosts.load(c.mode, &profile, &profile.attack_mode_data());
        Texts kinds;
        for (int kind = 1; kind <= 23; ++kind) {
            MiniBoostInfo key;
            MiniBoosts::getKeyFromProto(kind, key);
            if (boosts.findBoost(key)) kinds.push_back(std::to_string(kind));
        }
        // Compares as numbers, highest first, to match the expected lists; as text "10" would sort
        // below "9".
        std::sort(kinds.begin(), kinds.end(),
                  [](const std::string& a, const std::string& b) { return std::stoi(a) > std::stoi(b); });
        EXPECT_EQ(kinds, c.kinds) << c.mode;
    }
    takeAsserts();
}

// The 40 records hold only 23 different kinds, so a count of 32 shows that loading keeps repeated
// kinds apart and drops the last 8 without an assert.
TEST_F(MiniBoostsTest, ThirtyTwoPlacesAndTheRestDropped) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    for (int i = 0; i < 40; ++i)
        *profile.add_mini_boosts() = record(mb::MiniBoostType(1 + i % 23), uint32_t(kServerNow + 100));
    MiniBoosts boosts(nullptr);
    boosts.load(StarBase::modeOwn, &profile, nullptr);
    EXPECT_EQ(boosts.getNumBoosts(), 32);
    EXPECT_EQ(takeAsserts(), Texts{});
}

TEST_F(MiniBoostsTest, ScriptsBuyThroughTheHelper) {
    StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).crystals(100).build());
    ASSERT_NE(base, nullptr);
    const std::string script =
        test::luaScriptFile("tests/sources/gameapi/logic/miniboosts/lua/mini_boosts.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script)) << mLastError;
    // Hands the script the server time, so that it can work out end times itself.
    EXPECT_TRUE(run("beforeAndAfterBuying(" + std::to_string(kServerNow) + ")")) << mLastError;
    EXPECT_EQ(base->getCrystals(), 70);
    EXPECT_EQ(sentActions(), Texts{"mini_boost_buy(mini_boost_type=3)"});
    // One second past the 7200 of the single purchase, since a boost is still active at its end
    // second.
    advance(7201);
    base->getMiniBoosts()->update(0.0f);
    EXPECT_TRUE(run("afterTheEnd()")) << mLastError;
    const std::string seen = calls();
    EXPECT_NE(seen.find("onMiniBoostFinished 2 0"), std::string::npos) << seen;
    takeAsserts();
}

// 3000000000 fits in uint32_t but is above 2147483647, the largest 32-bit int. Passed through a
// signed int on the way to Lua, it would arrive as -1294967296.
TEST_F(MiniBoostsTest, ScriptsReadEndTimesBeyondTheIntRange) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).build();
    *profile.add_mini_boosts() = record(mb::MiniBoostType(3), 3000000000u);
    ASSERT_NE(own(profile), nullptr);
    EXPECT_TRUE(
        run("assert(MiniBoostsHelper:getBoostEndTimestamp(MiniBoost.mbpResourceSteal, 0) == 3000000000)"))
        << mLastError;
    takeAsserts();
}

} // namespace mini_boosts_test
