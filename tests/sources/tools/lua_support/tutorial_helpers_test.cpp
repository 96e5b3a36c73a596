// The tutorial's state and themes, the buildings' damage switch, the unlocks, the editor's build
// groups and the player's sign-in offer, advisor and corporation, in every star-base mode: each
// row answered in every mode, and without a base its neutral answer after the report, never a stop.
#include "native/common/account_new_internal.h"
#include "sources/gameapi/logic/authorization/authorization_lua.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/tools/lua_support/progress_helpers.h"
#include "tests/sources/tools/lua_support/facade_modes_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tutorial_helpers_test {

using gameAPI::Building;
using Base = test::FacadeModesFixture::Base;
namespace gu = game_logic::unlocks;
namespace pd = game_logic::profile_data;

class TutorialHelpersTest : public test::FacadeModesFixture {
protected:
    void TearDown() override {
        Building::setIgnoreDamageRestrictions(false);
        account_new::detail::state().accountId = "";
        FacadeModesFixture::TearDown();
    }
    // The facades' profile with a running tutorial, the rating opened, and corporations: the
    // player's own and the attacker's that the attack data carries.
    test::ProfileBuilder profile(Mode mode) override {
        test::ProfileBuilder builder = FacadeModesFixture::profile(mode);
        builder.tutorial(true).unlock(gu::RATING, gu::OPENED);
        pd::ProfileData& data = builder.edit();
        data.mutable_corporation_info()->set_id("own-corp");
        data.mutable_attack_mode_data()->mutable_corporation_info()->set_id("attacker-corp");
        return builder;
    }
    // The tutorial's theme "intro" (index 0) on the current base, unreported.
    void addIntro() {
        ASSERT_NE(mBase, nullptr);
        ASSERT_NE(mBase->getTutorial()->addTheme("intro"), nullptr);
    }
};

// The special rows and what each answers without a base: the strict ones report the missing
// base, the unlocks report the temporary set they fall back to; none stops or sends anything.
TEST_F(TutorialHelpersTest, ReadsInEveryMode) {
    // clang-format off
    const Row rows[] = {
        // an attack reads the attacker's tutorial, which the attack data here does not carry
        {"TutorialHelper:isActive()", Base::strict, {"true", "true", "false", "true", "false"}},
        {"TutorialManagerHelper:isCanSkip()", Base::strict, {"true", "false", "false", "false", "false"}},
        {"TutorialManagerHelper:isThemeComplete(0)", Base::strict, {"false", "false", "false", "false", "false"}},
        {"TutorialManagerHelper:isThemeComplete(-1)", Base::strict, {"false", "false", "false", "false", "false"}},
        // the own base's player may see the rating; a type out of range counts as not locked
        {"UnlocksHelper:isUnlockedState(6)", Base::free, {"true", "false", "false", "true", "false"}},
        {"UnlocksHelper:isUnlockedState(0)", Base::free, {"true", "true", "true", "true", "true"}},
        {"UnlocksHelper:isUnlockedState(17)", Base::free, {"true", "true", "true", "true", "true"}},
        {"UnlocksHelper:isUnlockedState(-1)", Base::free, {"true", "true", "true", "true", "true"}},
        // another player's base answers from the attacker's corporation
        {"StarBaseHelper:isInCorporation()", Base::strict, {"false", "false", "true", "false", "false"}},
        {"type(StarBaseHelper:getAuthorization())", Base::strict, {"userdata", "userdata", "userdata", "userdata", "nil"}},
        {"type(StarBaseHelper:getPremiumAdvisor())", Base::strict, {"userdata", "userdata", "userdata", "userdata", "nil"}},
        {"StarBaseHelper:getPremiumAdvisor():isActive()", Base::strict, {"false", "false", "false", "false", "<error>"}},
        // without a provider the offer is not valid: used, expired, one second left
        {"StarBaseHelper:getAuthorization():isValid()", Base::strict, {"false", "false", "false", "false", "<error>"}},
        {"StarBaseHelper:getAuthorization():getType()", Base::strict, {"3", "3", "3", "3", "<error>"}},
        {"StarBaseHelper:getAuthorization():isOfferUsed()", Base::strict, {"true", "true", "true", "true", "<error>"}},
        {"StarBaseHelper:getAuthorization():getOfferRemainTime()", Base::strict, {"1", "1", "1", "1", "<error>"}},
        // the editor's groups: a space tower and every value out of range are buildings
        {"StarBaseEditor:getBuildGroup(16)", Base::free, {"0", "0", "0", "0", "0"}},
        {"StarBaseEditor:getBuildGroup(43)", Base::free, {"3", "3", "3", "3", "3"}},
        {"StarBaseEditor:getBuildGroup(22)", Base::free, {"1", "1", "1", "1", "1"}},
        {"StarBaseEditor:getBuildGroup(25)", Base::free, {"2", "2", "2", "2", "2"}},
        {"StarBaseEditor:getBuildGroup(-1)", Base::free, {"3", "3", "3", "3", "3"}},
        {"StarBaseEditor:getBuildGroup(57)", Base::free, {"3", "3", "3", "3", "3"}},
    };
    // clang-format on
    checkRows(rows, std::size(rows));
}

TEST_F(TutorialHelpersTest, OwnCorporationOnThePlayersOwnBase) {
    account_new::detail::state().accountId = "p1";
    const Row rows[] = {
        {"StarBaseHelper:isInCorporation()", Base::strict, {"true", "true", "true", "true", "false"}},
    };
    checkRows(rows, std::size(rows));
}

// Each change in each mode: its answer, the action it queues and what it leaves in the tutorial.
// Without a base every change does nothing after the report of the missing base.
TEST_F(TutorialHelpersTest, ChangesInEveryMode) {
    const struct {
        const char* call;
        const char* answers[numModes]; // own, guest, attack, developer, no base
        const char* action;            // queued on the own base, dropped on the others
        bool attackAction;             // also queued as the tutorial attack's action in an attack
        Asserts reports;               // on a base
    } cases[] = {
        {"TutorialManagerHelper:setThemeComplete(0, true)",
         {"true", "true", "true", "true", "false"},
         "set_tutorial_info(tutorial_name=intro,is_complete=true,complete_steps=1)",
         true,
         {}},
        {"TutorialManagerHelper:setThemeComplete(1, true)",
         {"false", "false", "false", "false", "false"},
         "",
         false,
         {"Invalid tutorial theme index!"}},
        {"TutorialManagerHelper:setThemeCompleteSteps(0, 3)",
         {"true", "true", "true", "true", "false"},
         "set_tutorial_info(tutorial_name=intro,is_complete=false,complete_steps=3)",
         true,
         {}},
        {"TutorialManagerHelper:setThemeParamBool(0, 'seen', true)",
         {"true", "true", "true", "true", "false"},
         "set_tutorial_info(tutorial_name=intro,is_complete=false,complete_steps=1,seen=true)",
         true,
         {}},
        {"TutorialManagerHelper:setThemeParamInt(0, 'count', 7)",
         {"true", "true", "true", "true", "false"},
         "set_tutorial_info(tutorial_name=intro,is_complete=false,complete_steps=1,count=7)",
         true,
         {}},
        {"TutorialManagerHelper:setThemeParamString(0, 'text', 'hi')",
         {"true", "true", "true", "true", "false"},
         "set_tutorial_info(tutorial_name=intro,is_complete=false,complete_steps=1,text=hi)",
         true,
         {}},
        {"TutorialManagerHelper:setThemeParamString(0, 'text', nil)",
         {"false", "false", "false", "false", "false"},
         "",
         false,
         {"Invalid string value!"}},
        {"TutorialManagerHelper:setThemeParamInt(0, nil, 7)",
         {"false", "false", "false", "false", "false"},
         "",
         false,
         {"Invalid tutorial theme param name!"}},
        {"select('#', TutorialManagerHelper:setTutorialComplete())",
         {"0", "0", "0", "0", "0"},
         "set_tutorial_complete",
         false,
         {}},
        {"select('#', TutorialManagerHelper:resetBaseToDefault())",
         {"0", "0", "0", "0", "0"},
         "set_hq_level",
         false,
         {}},
        {"select('#', TutorialManagerHelper:tutorialRemoveBuilding(5))",
         {"0", "0", "0", "0", "0"},
         "remove_building(objUID=5)",
         false,
         {}},
        {"select('#', TutorialHelper:setVideoAdsDisabled(true))", {"0", "0", "0", "0", "0"}, "", false, {}},
        {"select('#', UnlocksHelper:openState(1))", {"0", "0", "0", "0", "0"}, "", false, {}},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode < numModes; ++mode) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + c.call);
            enter(Mode(mode));
            if (mode != none) addIntro();
            EXPECT_EQ(eval(c.call), c.answers[mode]) << mLastError;
            const Asserts raised = takeAsserts();
            if (mode == none) {
                EXPECT_EQ(actions(), "");
                if (std::string(c.call).find("UnlocksHelper") == std::string::npos) {
                    EXPECT_EQ(raised, Asserts{"gStarBase != nullptr"});
                }
                continue;
            }
            EXPECT_EQ(raised, c.reports);
            EXPECT_EQ(actions(), mode == own || (mode == attack && c.attackAction) ? c.action : "");
        }
    }
}

// The tutorial's own state after its changes: completing it ends it on the own base only (an
// attack's never ran), and the video-ads flag is kept on every base.
TEST_F(TutorialHelpersTest, CompletingTheTutorialAndItsAdsFlag) {
    const struct {
        Mode mode;
        const char* active;
    } cases[] = {{own, "false"}, {guest, "true"}, {attack, "false"}, {developer, "true"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(kModeNames[c.mode]);
        enter(c.mode);
        EXPECT_FALSE(mBase->getTutorial()->isVideoAdsDisabled());
        ASSERT_TRUE(
            run("TutorialHelper:setVideoAdsDisabled(true) TutorialManagerHelper:setTutorialComplete()"))
            << mLastError;
        EXPECT_TRUE(mBase->getTutorial()->isVideoAdsDisabled());
        EXPECT_EQ(eval("TutorialHelper:isActive()"), c.active);
    }
}

// The buildings' damage switch is global: it needs no base, and self, the class table or an
// object of the helper, is checked and not used; another self is refused before anything changes.
TEST_F(TutorialHelpersTest, TheDamageSwitchChecksSelfAndIgnoresIt) {
    const struct {
        const char* call;
        const char* answer; // the count of results, or the error
        bool on;            // the switch afterwards
    } cases[] = {
        {"select('#', TutorialHelper:setBuildingIgnoreDamageRestrictions(true))", "0", true},
        {"select('#', helper:setBuildingIgnoreDamageRestrictions(true))", "0", true},
        {"select('#', TutorialHelper.setBuildingIgnoreDamageRestrictions(true))", "<error>", false},
        {"select('#', TutorialHelper.setBuildingIgnoreDamageRestrictions(createProtocolAction('x'), true))",
         "<error>", false},
        {"select('#', TutorialHelper:setBuildingIgnoreDamageRestrictions(false))", "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        enter(none);
        Building::setIgnoreDamageRestrictions(false);
        luaKiv::toLua(luaKiv::getLuaState(), lua_support::TutorialHelper{});
        lua_setglobal(luaKiv::getLuaState(), "helper");
        EXPECT_EQ(eval(c.call), c.answer);
        EXPECT_EQ(takeAsserts(), Asserts{});
        // An own base's building takes damage outside a battle only while the switch is on.
        enter(own);
        Building* headquarters = mBase->getBuildingOfTypeOrNull(Building::btHeadquarters);
        ASSERT_NE(headquarters, nullptr);
        EXPECT_EQ(headquarters->makeDamage(1.0), c.on);
        takeAsserts();
    }
}

// The offer a script keeps reads as gone once its base is.
TEST_F(TutorialHelpersTest, AnOfferKeptPastItsBaseIsGone) {
    enter(own);
    ASSERT_TRUE(run("kept = StarBaseHelper:getAuthorization()")) << mLastError;
    EXPECT_EQ(eval("kept:getType()"), "3");
    enter(none);
    test::LogCapture log;
    EXPECT_EQ(eval("select('#', kept:getType())"), "0");
    EXPECT_TRUE(log.contains("without a live object")) << log.text();
}

// A provider that is signed in; the offer it makes valid.
class SignedInProvider : public gameAPI::Authorization::Provider {
public:
    int getType() const override { return gameAPI::Authorization::GOOGLE_PLAY; }
    bool isLoggedIn() const override { return true; }
    void login() override {}
    void logout() override {}
};

// The time left of the offer: its duration until it is seen, then its end less the server's time,
// never below 0 for a script, which reads it unsigned.
TEST_F(TutorialHelpersTest, TheOffersTimeLeftIsNeverNegative) {
    const struct {
        int64_t end; // 0: not seen yet
        const char* left;
        const char* expired;
    } cases[] = {
        {0, "600", "false"},
        {kServerNow + 30, "30", "false"},
        {kServerNow, "0", "false"},
        {kServerNow - 30, "0", "true"},
    };
    enter(own);
    SignedInProvider provider;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        auto offer = std::make_unique<gameAPI::Authorization>(mBase.get(), &provider);
        pd::ProfileData data;
        data.mutable_authorization_special_offer()->set_duration(600);
        data.mutable_authorization_special_offer()->set_end_time(uint32_t(c.end));
        offer->load(&data);
        luaKiv::toLua(luaKiv::getLuaState(), offer.get());
        lua_setglobal(luaKiv::getLuaState(), "offer");
        EXPECT_EQ(eval("offer:getOfferRemainTime()"), c.left);
        EXPECT_EQ(eval("offer:isOfferExpired()"), c.expired);
        EXPECT_EQ(eval("offer:isValid()"), "true");
        EXPECT_EQ(takeAsserts(), Asserts{});
        offer.reset();
        EXPECT_EQ(eval("select('#', offer:isValid())"), "0");
    }
}

} // namespace tutorial_helpers_test
