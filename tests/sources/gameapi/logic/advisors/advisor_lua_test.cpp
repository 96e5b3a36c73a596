// The script class PremiumAdvisor on the own base's advisor: its level values, the exchange with
// its bounds and action, and an advisor a script keeps past its base.
#include "sources/gameapi/logic/advisors/advisor_lua.h"

#include "native/common/config.h"
#include "proto/advisers.pb.h"
#include "tests/sources/tools/lua_support/helper_modes_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace advisor_lua_test {

using gameAPI::Building;
using gameAPI::resources::rtEnergy;
using gameAPI::resources::rtTitan;

// Installs three advisor levels and then puts the advisor of a newly built own base into the
// scripts' global table, where eval() can call it. What a call sends or asserts is read back from
// mRecorder and mAsserts.
class AdvisorLuaTest : public test::HelperModesFixture {
protected:
    void SetUp() override {
        HelperModesFixture::SetUp();
        plist::Elem advisor = install(config::getIndexByName("advisor_premium"));
        // The source of getFullTime(): 2 * 86400 = 172800 seconds.
        advisor.addString("buy_extend_time", "2d");
        const struct {
            const char* name;
            float ratio; // the inverse of the advisor's exchange ratio
            // The first two values have five decimals because the info function rounds to four:
            // 1.23456 reads as 1.2346 and 0.33333 as 0.3333.
            float mining;
            int dailyCrystals;
        } levels[] = {{"level_1", 2.0f / 3.0f, 1.23456f, 10},
                      {"level_2", 3.0f, 0.33333f, 30},
                      {"level_3", 0.0f, 0.0f, 50}};
        for (const auto& l : levels) {
            plist::Elem level = advisor.addDict(l.name);
            // A ratio of 0 has no inverse, so level_3 is written without the exchange.
            level.addBool("exchange_resources", l.ratio > 0.0f);
            level.addFloat("exchange_ratio", l.ratio);
            level.addFloat("mining_ratio", l.mining);
            level.addFloat("decrease_upgrade_time_coeff", 0.25f);
            level.addInt("daily_crystals", l.dailyCrystals);
        }
    }

    // The own base: 1000 titan and 100 energy in a headquarters for 2000 of each, with the advisor
    // of level 1 hired for an hour, or none; the script global "advisor" is its advisor.
    gameAPI::StarBase* own(bool hired) {
        gameAPI::StarBase* base = enter(test::hmOwn, [hired](test::ProfileBuilder& builder) {
            builder.storage(1, Building::btHeadquarters, {2000, 1000, 100, 0, 0, 1});
            auto* record = builder.edit().mutable_profile_advisers()->mutable_premium_adviser();
            // Only this flag differs between the two variants. A record that is not active keeps
            // its end time and level 1, but the advisor then reports no time left and level 3,
            // which is one past the last index and means none.
            record->set_active(hired);
            record->set_end_time(uint32_t(kServerNow + 3600));
            // Records count levels from 1 and scripts from 0, so this hired advisor answers
            // getLevel() with 0.
            record->set_level(1);
        });
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, base->getPremiumAdvisor());
        // Takes the object off the stack and replaces the global of the previous base, so each row
        // talks to the advisor of its own base.
        lua_setglobal(L, "advisor");
        // Drops what building the base has recorded, so the expectations of a row cover nothing
        // but its own call.
        mRecorder.clear();
        mAsserts->clear();
        return base;
    }
};

// Each row runs one script call on a fresh base. In the successful exchange, 3 titan at 1.5 make
// 4.5 energy, cut to 4: titan goes from 1000 to 997 and energy from 100 to 104. The scripts number
// the resources 0 and 1, while the action names them 1 and 2. Buying has no configured end here,
// so canBuyTimeLeft() is 0 minus the server time, hence the large negative number.
TEST_F(AdvisorLuaTest, RowsOnTheOwnBase) {
    const struct {
        const char* call;
        bool hired;
        // The result as the text that eval() returns, so numbers and booleans are compared as
        // strings.
        const char* result;
        // Empty when the call must not send anything.
        const char* action;
        // The amounts after the call. They stay at 1000 and 100 in every row but the successful
        // exchange, which shows that refused calls take nothing.
        int titan, energy;
        // The expressions expected in the order they are raised. Bad arguments differ here: level
        // 3 or type 7 is reported, while a negative level or type gives 0 or false without a
        // report.
        std::vector<std::string> asserts;
    } cases[] = {
        {"advisor:getLevel()", false, "3", "", 1000, 100, {}},
        {"advisor:getAdvisorTimeLeft()", false, "0", "", 1000, 100, {}},
        {"advisor:getLevel()", true, "0", "", 1000, 100, {}},
        {"advisor:getAdvisorTimeLeft()", true, "3600", "", 1000, 100, {}},
        {"advisor:getExchangeRatio()", true, "1.5", "", 1000, 100, {}},
        {"advisor:canBuyTimeLeft()", false, "-1700000000", "", 1000, 100, {}},
        {"PremiumAdvisor:debugBuy(0)", true, "false", "", 1000, 100, {}},
        {"PremiumAdvisor:getFullTime()", false, "172800", "", 1000, 100, {}},
        {"math.abs(PremiumAdvisor:getInfo_MiningRation(0) - 1.2346) < 1e-6",
         false,
         "true",
         "",
         1000,
         100,
         {}},
        {"math.abs(PremiumAdvisor:getInfo_MiningRation(1) - 0.3333) < 1e-6",
         false,
         "true",
         "",
         1000,
         100,
         {}},
        {"PremiumAdvisor:getInfo_UpgradeTimeDecreaseCoeff(2)", false, "0.25", "", 1000, 100, {}},
        {"PremiumAdvisor:getInfo_MiningRation(3)", false, "0", "", 1000, 100, {"level < numAdvisorLevels"}},
        {"PremiumAdvisor:getInfo_LootIncreaseCoeff(-1)", false, "0", "", 1000, 100, {}},
        {"advisor:getDailyResourceCount(true, 1)", false, "30", "", 1000, 100, {}},
        {"advisor:getDailyResourceCount(true, -1)", false, "0", "", 1000, 100, {}},
        // an exchange needs the hired advisor, an amount above 0 and types 0 to 2
        {"advisor:canExchangeResource(0, 3, 1)", false, "false", "", 1000, 100, {}},
        {"advisor:canExchangeResource(0, 0, 1)", true, "false", "", 1000, 100, {}},
        {"advisor:canExchangeResource(-1, 3, 1)", true, "false", "", 1000, 100, {}},
        {"advisor:canExchangeResource(0, 3, 3)",
         true,
         "false",
         "",
         1000,
         100,
         {"resourceTypeSrc < gameAPI::resources::numResourceTypes && resourceTypeDest < "
          "gameAPI::resources::numResourceTypes && count >= 0"}},
        {"advisor:canExchangeResource(0, 1001, 1)", true, "false", "", 1000, 100, {}},
        {"advisor:canExchangeResource(0, 3, 1)", true, "true", "", 1000, 100, {}},
        {"advisor:exchangeResource(0, 3, 1)", false, "false", "", 1000, 100, {"can"}},
        {"advisor:exchangeResource(0, 3, 1)",
         true,
         "true",
         "financial_adviser_resource_exchange(from_resource_type=1,from_resource_count=3,to_resource_type=2)",
         997,
         104,
         {}},
        {"advisor:getNumDestResourceAfterExchange(0, 1, 3)", true, "4", "", 1000, 100, {}},
        {"advisor:getNumDestResourceAfterExchange(0, 7, 3)",
         true,
         "0",
         "",
         1000,
         100,
         {"resourceTypeSrc < gameAPI::resources::numResourceTypes && resourceTypeDest < "
          "gameAPI::resources::numResourceTypes"}},
        {"advisor:getMaxNumResourceForExchange(-2, 1)", true, "0", "", 1000, 100, {}},
        // the flags: every bonus needs the hired advisor; level 1 mines more, exchanges and
        // shortens upgrades, but neither loots more nor builds units faster
        {"advisor:isActive()", false, "false", "", 1000, 100, {}},
        {"advisor:isActive()", true, "true", "", 1000, 100, {}},
        {"advisor:isActiveBonus(1)", false, "false", "", 1000, 100, {}},
        {"advisor:isActiveBonus(1)", true, "true", "", 1000, 100, {}},
        {"advisor:isActiveBonus(2)", true, "true", "", 1000, 100, {}},
        {"advisor:isActiveBonus(3)", true, "false", "", 1000, 100, {}},
        {"advisor:isActiveBonus(4)", true, "true", "", 1000, 100, {}},
        {"advisor:isActiveBonus(5)", true, "false", "", 1000, 100, {}},
        {"advisor:isActiveBonus(6)", true, "true", "", 1000, 100, {}},
        {"advisor:isActiveBonus(7)", true, "false", "", 1000, 100, {}},
        {"advisor:isActiveBonus(-1)", true, "false", "", 1000, 100, {}},
        {"advisor:isCanBuy()", false, "false", "", 1000, 100, {}},
        {"advisor:isHasFinishTime()", false, "false", "", 1000, 100, {}},
        {"advisor:isHasFinishTime()", true, "true", "", 1000, 100, {}},
    };
    for (const auto& c : cases) {
        // The same call appears both with and without the hired advisor, so the trace has to name
        // the variant.
        SCOPED_TRACE(std::string(c.call) + (c.hired ? " (hired)" : ""));
        gameAPI::StarBase* base = own(c.hired);
        EXPECT_EQ(eval(c.call), c.result);
        EXPECT_EQ(actions(), c.action);
        EXPECT_EQ(base->getResource(rtTitan), c.titan);
        EXPECT_EQ(base->getResource(rtEnergy), c.energy);
        std::vector<std::string> raised;
        for (const test::RaisedAssert& a : mAsserts->raised()) {
            // A script's bad argument may be reported but must not be fatal; the call still has to
            // return its default.
            EXPECT_FALSE(a.fatal) << a.expression;
            raised.push_back(a.expression);
        }
        EXPECT_EQ(raised, c.asserts);
    }
}

// The class table stands for self only in the class-level rows.
TEST_F(AdvisorLuaTest, InstanceRowsRefuseTheClassTable) {
    own(true);
    // The class table has no advisor behind it, so an instance method called on it raises a script
    // error, which eval() turns into "<error>". getFullTime() reads only the config and works
    // without an instance.
    EXPECT_EQ(eval("select('#', PremiumAdvisor:getLevel())"), "<error>");
    EXPECT_EQ(eval("PremiumAdvisor:getFullTime()"), "172800");
}

TEST_F(AdvisorLuaTest, AnAdvisorKeptPastItsBaseIsGone) {
    own(true);
    EXPECT_EQ(eval("advisor:getLevel()"), "0");
    // The own base goes away here, but the script global still holds its advisor object.
    enter(test::hmNoBase);
    // select('#') counts the results and so tells a call that returns nothing from one that
    // returns nil. Unlike the class table above, a stale advisor raises no script error.
    EXPECT_EQ(eval("select('#', advisor:getLevel())"), "0"); // refused: no result
}

} // namespace advisor_lua_test
