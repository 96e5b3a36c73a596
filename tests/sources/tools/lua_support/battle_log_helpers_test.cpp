// The battle-log and revenge facades in every star-base mode: the base's match logs by type and
// index, its revenge target, the process-wide revenge values; between scenes a report and the
// empty value, never a stop.
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/revenge/revenge.h"
#include "tests/sources/gameapi/logic/matchlogs/match_records.h"
#include "tests/sources/tools/lua_support/facade_modes_fixture.h"

namespace battle_log_helpers_test {

using test::FacadeModesFixture;
using Base = FacadeModesFixture::Base;
namespace pm = game_logic::pvp_match;

// Gives each base the same known match logs and keeps the process-wide revenge values at their
// starting state, so that one table of answers can serve every mode.
class BattleLogHelpersTest : public FacadeModesFixture {
protected:
    void SetUp() override {
        FacadeModesFixture::SetUp();
        // These values belong to the class and not to a base, so a new base alone wouldn't clear
        // what an earlier test left.
        gameAPI::Revenge::resetClassState();
    }
    void TearDown() override {
        // Reset again on the way out, so that tests outside this class also find the starting
        // state.
        gameAPI::Revenge::resetClassState();
        FacadeModesFixture::TearDown();
    }
    // Four attacks at times 5, 9, 9 and 2, the second one new; one defence at time 0.
    void afterEnter(Mode) override {
        pm::PVPMatchLog attacks;
        // The two 9s are a tie for the newest, and the earlier one must win, so getLastLogIndex(0)
        // is 1 and not 2 or 3.
        const uint32_t times[] = {5, 9, 9, 2};
        for (uint32_t i = 0; i < std::size(times); ++i) {
            pm::PVPMatch* match = attacks.add_matches();
            *match = test::matchRecord("m" + std::to_string(i), "p1", "enemy" + std::to_string(i), times[i]);
            // Only index 1 is new, which gives the 1 expected from getNumNewLogs(0).
            match->set_is_new(i == 1);
        }
        pm::PVPMatchLog defences;
        *defences.add_matches() = test::matchRecord("d0", "raider", "p1", 0);
        // Used without a null check, so this step needs a base to have been entered.
        gameAPI::MatchLogList* list = mBase->getMatchLogList();
        // The flag picks the list: true fills the attacks, which scripts read as type 0, and false
        // the defences, type 1.
        ASSERT_TRUE(list->load(attacks, true));
        ASSERT_TRUE(list->load(defences, false));
    }
};

// The answers stand in the order own, guest, attack, developer, no base. Strict rows read from the
// base and free ones don't need it, so the latter answer the same in all five columns. Where
// getLog gives nil, a method called on it is a script error, shown as <error>. Types and indices
// out of range give 0, -1 or nil.
const FacadeModesFixture::Row kRows[] = {
    {"MatchLogsHelper:getNum(0)", Base::strict, {"4", "4", "4", "4", "0"}},
    {"MatchLogsHelper:getNum(1)", Base::strict, {"1", "1", "1", "1", "0"}},
    {"MatchLogsHelper:getNum(2)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"MatchLogsHelper:getNum(-1)", Base::strict, {"0", "0", "0", "0", "0"}},
    // Ties keep the earlier log; a time of 0 is never the newest.
    {"MatchLogsHelper:getLastLogIndex(0)", Base::strict, {"1", "1", "1", "1", "-1"}},
    {"MatchLogsHelper:getLastLogIndex(1)", Base::strict, {"-1", "-1", "-1", "-1", "-1"}},
    {"MatchLogsHelper:getLastLogIndex(7)", Base::strict, {"-1", "-1", "-1", "-1", "-1"}},
    {"MatchLogsHelper:getNumNewLogs(0)", Base::strict, {"1", "1", "1", "1", "0"}},
    {"MatchLogsHelper:getNumNewLogs(-3)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"MatchLogsHelper:getLog(0, 3):getMatchId()", Base::strict, {"m3", "m3", "m3", "m3", "<error>"}},
    {"MatchLogsHelper:getLog(1, 0):getAttackerPlayerID()",
     Base::strict,
     {"raider", "raider", "raider", "raider", "<error>"}},
    {"MatchLogsHelper:getLog(0, 4)", Base::strict, {"nil", "nil", "nil", "nil", "nil"}},
    {"MatchLogsHelper:getLog(0, -1)", Base::strict, {"nil", "nil", "nil", "nil", "nil"}},
    {"MatchLogsHelper:getLog(2, 0)", Base::strict, {"nil", "nil", "nil", "nil", "nil"}},
    {"RevengeHelper:getAttackPlayerName()", Base::strict, {"", "", "", "", ""}},
    {"RevengeHelper:getAttackPlayerLevel()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"type(RevengeHelper:getAttackPlayerRating())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"RevengeHelper:getBestMatchLog()", Base::strict, {"nil", "nil", "nil", "nil", "nil"}},
    {"RevengeHelper:getHasBeenAttackedMatchLog()", Base::strict, {"nil", "nil", "nil", "nil", "nil"}},
    {"RevengeHelper:getNumNewLogs()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"RevengeHelper:isLoaded()", Base::strict, {"false", "false", "false", "false", "false"}},
    // The running revenge is the program's, not the base's.
    {"RevengeHelper:getCurrentResult()", Base::free, {"0", "0", "0", "0", "0"}},
    {"RevengeHelper:getFinishTime()", Base::free, {"0", "0", "0", "0", "0"}},
    {"RevengeHelper:getAvaibleTrophies(2)", Base::free, {"10", "10", "10", "10", "10"}},
    {"RevengeHelper:getAvaibleTrophies(0)", Base::free, {"0", "0", "0", "0", "0"}},
    {"RevengeHelper:getAvaibleTrophies(4)", Base::free, {"0", "0", "0", "0", "0"}},
};

TEST_F(BattleLogHelpersTest, EveryReadInEveryMode) {
    checkRows(kRows, std::size(kRows));
}

// Clearing the callback names needs no base and sends nothing.
TEST_F(BattleLogHelpersTest, AbortingTheCallbackNeedsNoBase) {
    // The range includes the mode without a base, where this call must still raise no report.
    for (int mode = 0; mode < numModes; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        enter(Mode(mode));
        EXPECT_TRUE(run("MatchLogsHelper:abortCallBack()")) << mLastError;
        EXPECT_EQ(takeAsserts(), Asserts{});
        EXPECT_EQ(actions(), "");
    }
}

} // namespace battle_log_helpers_test
