// The revenge offer: loading from the profile behind its unlock, trophies, results, bonus time,
// abort, and the script class.
#include "proto/profile_data.pb.h"
#include "proto/ratings.pb.h"
#include "sources/gameapi/logic/matchlogs/match_log.h"
#include "sources/gameapi/logic/revenge/revenge.h"
#include "tests/sources/gameapi/logic/matchlogs/match_records.h"
#include "tests/support/star_base_support.h"

namespace revenge_test {

using gameAPI::Revenge;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace ul = game_logic::unlocks;
using Asserts = std::vector<std::string>;

// The running offer (active flag, finish time, result, match id) is class-wide state that outlives
// a single Revenge object, while the attacker's data and match logs are read from the object.
// Tests would leak into each other without the resets.
class RevengeTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // Clears what an earlier test may have left before this one loads anything. The durations
        // written below are read later, when a profile is loaded.
        Revenge::resetClassState();
        plist::Elem config = install(config::getIndexByName("revenge"));
        config.addString("revenge_duration", "1h");
        config.addString("revenge_duration_bonus", "10m");
    }
    void TearDown() override {
        Revenge::resetClassState();
        StarBaseFixture::TearDown();
    }
    // Builds an own profile, makes a star base from it and returns that base's revenge. The
    // pointer belongs to the base, so it is good only until the next own() or a reset of mBase.
    Revenge* own(ul::UnlockState state, const std::function<void(pd::Revenge&)>& fill) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(ul::REVENGE, state);
        builder.unlock(ul::RATING, ul::OPENED);
        // mutable_revenge() creates the record just by being called. An empty fill therefore has
        // to skip it, or the profile would hold an empty record instead of none.
        if (fill) fill(*builder.edit().mutable_revenge());
        make(builder.build());
        // Registers the base without handing over ownership: mBase still owns it. A test that
        // resets mBase has to clear this pointer too, or it would dangle.
        gameAPI::profile::setStarBase(mBase.get());
        return mBase->getRevenge();
    }
};

constexpr int64_t kNow = 1700000000; // the fixture's server clock

// A record with every value the first test reads back. Some are chosen for their edge: the name is
// longer than the 60 characters that are kept, and only two trophy values are given, so the third
// result has to fall back.
void fullRecord(pd::Revenge& revenge) {
    revenge.set_is_active(true);
    revenge.set_finish_time(uint32_t(kNow + 300));
    revenge.add_available_trophies(7);
    revenge.add_available_trophies(8);
    revenge.set_current_result(2);
    revenge.set_attack_player_name(std::string(70, 'x'));
    revenge.set_attack_player_level(12);
    revenge.mutable_attack_player_rating_info()->set_grade(game_logic::ratings::Grade(50));
    revenge.mutable_attack_player_rating_info()->set_medals(3);
    revenge.set_attack_match_value(4); // ignored without the attack's match
}

TEST_F(RevengeTest, TheProfileRecordLoadsBehindItsUnlock) {
    // The tutorial state is enough for the record to load, and it is also what isTutorial()
    // reports.
    Revenge* revenge = own(ul::TUTORIAL, &fullRecord);
    EXPECT_TRUE(revenge->isLoaded());
    EXPECT_TRUE(Revenge::isActive());
    EXPECT_TRUE(Revenge::isTutorial());
    // The record counts from kNow and this check from kServerNow, so the two have to stay equal.
    EXPECT_EQ(Revenge::getFinishTime(), kServerNow + 300);
    EXPECT_EQ(Revenge::getDurationTime(), 3600);
    EXPECT_EQ(Revenge::getDurationBonus(), 600);
    EXPECT_EQ(Revenge::getCurrentResult(), 2);
    // 70 characters are cut to 60 and three dots are added, which makes the 63 that the script
    // test counts.
    EXPECT_EQ(revenge->getAttackPlayerName(), std::string(60, 'x') + "...");
    EXPECT_EQ(revenge->getAttackPlayerLevel(), 12);
    EXPECT_EQ(revenge->getAttackPlayerRating()->getRank(), 4);
    EXPECT_EQ(revenge->getAttackPlayerRating()->getMedals(), 3);
    // The record sets a match value of 4, but without the attack's match it does not count as new
    // logs.
    EXPECT_EQ(revenge->getNumNewLogs(), 0);
    EXPECT_EQ(revenge->getBestMatchLog(), nullptr);
    // Two trophies given: the third keeps its value.
    const int trophies[] = {0, 7, 8, 30, 0, 0};
    // Results 1 to 3 have trophies: 7 and 8 from the record, and 30 as the value the third had
    // before. 0 and 4 give none, and the last round asks for -1 in place of 5 to cover the lower
    // side.
    for (int result = 0; result <= 5; ++result)
        EXPECT_EQ(Revenge::getAvaibleTrophies(result == 5 ? -1 : result), trophies[result]) << result;
}

// The first own() starts a revenge; each case then makes a new star base whose revenge does not
// load. The class-wide state has to survive that.
TEST_F(RevengeTest, ALockedOrMissingRevengeLeavesTheRunningOneAlone) {
    own(ul::OPENED, &fullRecord);
    ASSERT_TRUE(Revenge::isActive());
    const struct {
        const char* name;
        ul::UnlockState state;
        bool record;
    } cases[] = {{"locked", ul::LOCKED, true}, {"no record", ul::OPENED, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the locked case the record says inactive. If it were read despite the lock,
        // isActive() below would turn false.
        Revenge* revenge = own(c.state, c.record ? [](pd::Revenge& r) { r.set_is_active(false); }
                                                 : std::function<void(pd::Revenge&)>());
        EXPECT_FALSE(revenge->isLoaded());
        EXPECT_TRUE(Revenge::isActive());
        EXPECT_EQ(Revenge::getCurrentResult(), 2);
    }
}

// The best match and the suffered attack: each loaded from its record when the profile has it; the
// count of new logs comes with the attack only. A record that does not load is kept, invalid.
TEST_F(RevengeTest, MatchRecordsLoadWhenTheProfileHasThem) {
    const struct {
        const char* name;
        bool best, attacked;
        bool badBest; // the best match holds a unit of count 0
        const char* bestId;
        const char* attackedId;
        int newLogs;
        Asserts asserts;
    } cases[] = {
        {"none", false, false, false, nullptr, nullptr, 0, {}},
        {"best only", true, false, false, "best", nullptr, 0, {}},
        {"attacked only", false, true, false, nullptr, "hit", 4, {}},
        {"both", true, true, false, "best", "hit", 4, {}},
        {"best does not load",
         true,
         false,
         true,
         "best",
         nullptr,
         0,
         {"unitInfo.type < units::numUnitTypes && unitInfo.count > 0 && unitInfo.level > 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Revenge* revenge = own(ul::OPENED, [&](pd::Revenge& r) {
            r.set_is_active(true);
            // Set in all cases, also those without an attack, which is how the table shows that
            // the value alone gives no new logs.
            r.set_attack_match_value(4);
            if (c.best) {
                *r.mutable_best_match() = test::matchRecord("best", "me", "them", 100);
                // The unit gets a level but no count, so its count stays at the protobuf default 0
                // and fails the check named in the table.
                if (c.badBest) r.mutable_best_match()->add_spawned_units()->set_level(1);
            }
            if (c.attacked) *r.mutable_attack_match() = test::matchRecord("hit", "them", "me", 200);
        });
        // Taken in each round, so that the failure expected in the last case is not mixed up with
        // those of the others.
        EXPECT_EQ(takeAsserts(), c.asserts);
        // The revenge as a whole still loads when its best match does not.
        ASSERT_TRUE(revenge->isLoaded());
        const gameAPI::MatchLog* logs[] = {revenge->getBestMatchLog(), revenge->getHasBeenAttackedMatchLog()};
        const char* ids[] = {c.bestId, c.attackedId};
        for (int i = 0; i < 2; ++i) {
            if (!ids[i]) {
                // An absent record gives a null log, unlike a record that fails to load, which
                // gives a log that is there but not valid. Callers have to check for both.
                EXPECT_EQ(logs[i], nullptr) << i;
                continue;
            }
            ASSERT_NE(logs[i], nullptr) << i;
            EXPECT_STREQ(logs[i]->getMatchId(), ids[i]);
            // Only the best match (index 0) of the failing case is invalid. Its match id can still
            // be read.
            EXPECT_EQ(logs[i]->isValid(), !(i == 0 && c.badBest)) << i;
        }
        if (c.attacked) {
            EXPECT_EQ(revenge->getHasBeenAttackedMatchLog()->getTime(), 200);
        }
        EXPECT_EQ(revenge->getNumNewLogs(), c.newLogs);
    }
}

TEST_F(RevengeTest, MissingDurationsKeepTheirValues) {
    // Installing again gives an empty config in place of the one from SetUp, so both duration keys
    // are missing when the profile loads.
    install(config::getIndexByName("revenge"));
    own(ul::OPENED, [](pd::Revenge& r) { r.set_is_active(true); });
    // 1 and 0 are what the class holds before a config has set them. The durations from SetUp
    // never took effect, because no profile was loaded while that config was in place.
    EXPECT_EQ(Revenge::getDurationTime(), 1);
    EXPECT_EQ(Revenge::getDurationBonus(), 0);
}

// The rows build on each other. 0 to 3 are stored, while 4 and -1 leave the 0 from the row before.
// The calls are class-wide and need no star base.
TEST_F(RevengeTest, ResultsOutsideTheTableAreIgnored) {
    const struct {
        int result;
        int stored;
    } cases[] = {{3, 3}, {0, 0}, {4, 0}, {-1, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        Revenge::updateCurrentResult(c.result);
        EXPECT_EQ(Revenge::getCurrentResult(), c.stored);
    }
}

// A bonus is added when less than one bonus is left, counted from the finish time if that is still
// ahead and from now if it has passed. With 300 s left, 600 more makes 900; ended 100 s ago, it
// makes 600 and not 500.
TEST_F(RevengeTest, BonusTimeIsAddedOnlyWhenLessThanABonusIsLeft) {
    const struct {
        const char* name;
        int bonus;    // config minutes
        int64_t left; // seconds before the finish (negative: after)
        int added;
        int64_t finishAfter; // from now
        int secondAdded;
    } cases[] = {
        {"300 s left", 10, 300, 600, 900, 0},           {"ended 100 s ago", 10, -100, 600, 600, 0},
        {"more than a bonus left", 10, 700, 0, 700, 0}, {"no bonus, running", 0, 50, 0, 50, 0},
        {"no bonus, ended", 0, -50, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plist::Elem config = install(config::getIndexByName("revenge"));
        config.addString("revenge_duration", "1h");
        config.addString("revenge_duration_bonus", (std::to_string(c.bonus) + "m").c_str());
        // The record does not set the active flag, so the bonus depends on the finish time alone.
        own(ul::OPENED, [&](pd::Revenge& r) { r.set_finish_time(uint32_t(kServerNow + c.left)); });
        EXPECT_EQ(Revenge::addBonusTime(), c.added);
        // In the last case nothing is added, yet a finish that lay 50 s in the past has moved up
        // to now.
        EXPECT_EQ(Revenge::getFinishTime() - kServerNow, c.finishAfter);
        // A second call at once adds nothing. After a late bonus exactly 600 s are left, which is
        // not less than a bonus.
        EXPECT_EQ(Revenge::addBonusTime(), c.secondAdded);
    }
}

TEST_F(RevengeTest, AbortKeepsTheMatchIdOfAFinishedRevenge) {
    const struct {
        int result;
        std::string kept;
    } cases[] = {{2, "match-1"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Loaded anew for each case, because the abort has cleared the active flag and the finish
        // time.
        own(ul::OPENED, &fullRecord);
        Revenge::saveCurrentMatchLogID("match-1");
        // The result at the moment of the abort decides: with 2 the saved match id stays, with 0
        // it is cleared. It has to be set after loading, since the record brings its own result.
        Revenge::updateCurrentResult(c.result);
        Revenge::abortRevenge();
        EXPECT_FALSE(Revenge::isActive());
        EXPECT_FALSE(Revenge::isTutorial());
        EXPECT_EQ(Revenge::getFinishTime(), 0);
        EXPECT_EQ(Revenge::getCurrentMatchLogID(), c.kept);
    }
    Revenge::saveCurrentMatchLogID("");
    Revenge::saveCurrentMatchLogID(nullptr);
    // The last case left the id empty. A refused empty or null id keeps it that way, and the
    // getter gives an empty string, not null.
    EXPECT_STREQ(Revenge::getCurrentMatchLogID(), "");
    // Round brackets make a list of two equal texts, one report for each refused id.
    EXPECT_EQ(takeAsserts(), Asserts(2, "id && *id"));
}

TEST_F(RevengeTest, ScriptsReachTheRevengeThroughItsHelper) {
    own(ul::OPENED, &fullRecord);
    // The script walks through the same record as the first test. 300 s left plus the 600 s bonus
    // gives the finish time of 900 s from now, and rating stays a global for the check after the
    // base is gone.
    ASSERT_TRUE(run(
        "assert(RevengeHelper:isLoaded() and RevengeHelper:isActive() and not RevengeHelper:isTutorial())\n"
        "assert(RevengeHelper:getAvaibleTrophies(3) == 30)\n"
        "RevengeHelper:updateCurrentResult(1)\n"
        "assert(RevengeHelper:getCurrentResult() == 1)\n"
        "assert(RevengeHelper:getDurationTime() == 3600)\n"
        "assert(RevengeHelper:getAttackPlayerLevel() == 12 and RevengeHelper:getNumNewLogs() == 0)\n"
        "assert(#RevengeHelper:getAttackPlayerName() == 63)\n"
        "rating = RevengeHelper:getAttackPlayerRating()\n"
        "assert(rating:getRank() == 4)\n"
        "assert(RevengeHelper:addBonusTime() == 600)\n"
        "assert(RevengeHelper:getFinishTime() == " +
        std::to_string(kServerNow + 900) +
        ")\n"
        "RevengeHelper:saveCurrentMatchLogID('m')\n"
        "RevengeHelper:abortRevenge()\n"
        "assert(not RevengeHelper:isActive())"))
        << mLastError;
    // Destroys the star base and its revenge while the script still holds the rating. The helper
    // itself stays usable and reports that nothing is loaded.
    mBase.reset();
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_EQ(eval("RevengeHelper:isLoaded()"), "false");
    // Counts the returned values: a call on a destroyed object returns nothing at all, which
    // differs from returning nil.
    EXPECT_EQ(eval("select('#', rating:getRank())"), "0");
}

// The match records reach scripts as MatchLog handles that die with the revenge.
TEST_F(RevengeTest, ScriptsReadTheMatchRecords) {
    // Only the attack is in the record, so the script sees nil for the best match.
    own(ul::OPENED,
        [](pd::Revenge& r) { *r.mutable_attack_match() = test::matchRecord("hit", "them", "me", 200); });
    ASSERT_TRUE(
        run("assert(RevengeHelper:getBestMatchLog() == nil)\n"
            "hit = RevengeHelper:getHasBeenAttackedMatchLog()\n"
            "assert(hit:isValid() and hit:getMatchId() == 'hit' and hit:getTime() == 200)\n"
            "assert(hit:getAttackerPlayerID() == 'them' and hit:getAttackerPlayerName() == 'a them')"))
        << mLastError;
    mBase.reset();
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_EQ(eval("select('#', hit:getMatchId())"), "0");
    // Without a star base the helper gives nil, the same as for a match the profile does not have.
    EXPECT_EQ(eval("RevengeHelper:getHasBeenAttackedMatchLog() == nil"), "true");
}

// A rating read from a revenge's log is owned by that log: once a new profile record replaces the
// log, the rating read from the old one reads as destroyed, and the new log gives its own.
TEST_F(RevengeTest, ARatingOfAReplacedLogReadsAsDestroyed) {
    // Both matches share players, time and grade, so the medals tell which log a rating came from.
    const auto ratedMatch = [](const char* id, uint32_t medals) {
        game_logic::pvp_match::PVPMatch match = test::matchRecord(id, "them", "me", 200);
        auto* rating = match.mutable_attacker_player_info()->mutable_player_ratings();
        rating->set_grade(game_logic::ratings::Grade(50));
        rating->set_medals(medals);
        return match;
    };
    Revenge* revenge =
        own(ul::OPENED, [&](pd::Revenge& r) { *r.mutable_attack_match() = ratedMatch("hit", 900); });
    ASSERT_TRUE(run("rating = RevengeHelper:getHasBeenAttackedMatchLog():getAttackerPlayerRating()\n"
                    "assert(rating:getRank() == 4 and rating:getMedals() == 900)"))
        << mLastError;
    pd::ProfileData next;
    *next.mutable_revenge()->mutable_attack_match() = ratedMatch("again", 40);
    // Loads into the same Revenge object, not through own(), which would make a new star base.
    // This way only the log is replaced, and the rating has to end with it.
    ASSERT_TRUE(revenge->load(&next));
    // The script's global still refers to the rating of the old log, so the call returns no
    // values, not the old 900 and not the new 40.
    EXPECT_EQ(eval("select('#', rating:getMedals())"), "0");
    EXPECT_EQ(eval("RevengeHelper:getHasBeenAttackedMatchLog():getAttackerPlayerRating():getMedals()"), "40");
}

} // namespace revenge_test
