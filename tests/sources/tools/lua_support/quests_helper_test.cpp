// QuestsHelper and the rows of Quest in every star-base mode: the own base's quest groups, the
// active quest of each, claims with their rewards, action and handler call, manual progress, skips,
// corporation wins, and a quest a script keeps past its base.
#include "native/common/config.h"
#include "proto/quests.pb.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"
#include "tests/sources/tools/lua_support/helper_modes_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quests_helper_test {

using gameAPI::Building;
using test::always;
using test::HelperRow;
using test::ownOnly;
namespace gu = game_logic::unlocks;

// Adds one row to the profile's quest list. The row holds only the state of a quest; its action,
// target count and rewards come from the config table that SetUp installs, so a name and group
// used here need an entry there.
void quest(test::ProfileBuilder& builder, const char* group, const char* name, bool completed, int progress) {
    game_logic::quests::Quest* record = builder.edit().add_quests();
    record->set_name(name);
    record->set_group(group);
    record->set_action_completed(completed);
    record->set_progress(progress);
}

// Every base: "main" with q1 (complete) and q2 (after q1), "side" with s1 (not complete); only the
// own base loads quests.
void withQuests(test::ProfileBuilder& builder) {
    // The claims test counts from this: 100 plus q1's reward of 5 gives 105 on the own base, and
    // 100 stays 100 elsewhere.
    builder.crystals(100);
    // Far more room than the 50 titan that q1 gives, so the claims test can expect the whole
    // reward to arrive.
    builder.storage(1, Building::btTitanStorage, {.capacity = 1000});
    builder.unlock(gu::QUESTS, gu::OPENED);
    // Progress 2 equals q1's config amount, so the flag and the count agree and the reward can be
    // claimed at once.
    quest(builder, "main", "q1", true, 2);
    // Listed but waiting behind q1: a search by name finds it, while isActive() stays false until
    // q1's reward is claimed.
    quest(builder, "main", "q2", false, 0);
    // Progress 1 of 4 is neither 0 nor the target, so a clamp to either end, or a call that
    // changes nothing, can be told from the starting state.
    quest(builder, "side", "s1", false, 1);
}

// Installs the quest config before each test; the tests then enter a mode with a profile whose
// rows refer to that config by name and group.
class QuestsHelperTest : public test::HelperModesFixture {
protected:
    void SetUp() override {
        HelperModesFixture::SetUp();
        // The table is keyed by group: each array is one group and each dictionary in it one
        // quest.
        plist::Elem quests = install(config::getIndexByName("quests"));
        plist::Elem main = quests.addArray("main");
        plist::Elem q1 = main.addDict(nullptr);
        q1.addString("name", "q1");
        q1.addString("action", "build");
        q1.addString("target", "titan_mine");
        q1.addInt("amount", 2);
        q1.addInt("reward_titan", 50);
        q1.addInt("reward_crystals", 5);
        // Type and tier are written by name but read back as numbers: the query rows expect 3, 1
        // and level 2 from the getters of q1.
        plist::Elem module = q1.addArray("reward_modules").addDict(nullptr);
        module.addString("module_type", gameAPI::modules::moduleTypeName(3));
        module.addString("module_tier", gameAPI::modules::tierName(1));
        module.addInt("module_level", 2);
        plist::Elem q2 = main.addDict(nullptr);
        q2.addString("name", "q2");
        q2.addString("action", "client_manual");
        // Target counts tell the quests apart in the tests: 2 is q1, 1 is q2 and 4 is s1. Changing
        // an amount means changing the expected results as well.
        q2.addInt("amount", 1);
        // Holds q2 back: the active quest of "main" moves from q1 to q2 once q1 has been claimed.
        q2.addDict("start_condition").addString("quest_name", "q1");
        plist::Elem s1 = quests.addArray("side").addDict(nullptr);
        s1.addString("name", "s1");
        s1.addString("action", "client_manual");
        s1.addInt("amount", 4);
        s1.addInt("reward_energy", 30);
        // This group has config but no row in withQuests, so it has no quest on the base until the
        // corporation test adds c1 itself.
        plist::Elem c1 = quests.addArray("corp").addDict(nullptr);
        c1.addString("name", "c1");
        c1.addString("action", "corp_win");
        c1.addInt("amount", 2);
    }
};

// The target count of a quest a call gives, or nil.
std::string target(const char* call) {
    // The inline function evaluates the call once and passes a nil quest through as nil. Without
    // that guard, a method call on nil would raise an error, and "no quest" would read as
    // "<error>".
    return std::string("(function(q) return q and q:getTargetCount() end)(QuestsHelper:") + call + ")";
}

// Runs each row in every mode. Rows that chain a method onto getQuestByName expect "<error>" off
// the own base, because the search gives nil there and nil has no methods.
TEST_F(QuestsHelperTest, QueriesInEveryMode) {
    // The rows take c_str() pointers, so these strings are named locals that stay alive until the
    // check has run.
    const std::string active = target("getActiveQuest('main')");
    // An empty group name is accepted here and finds q1: the row expects its target 2, not the 4
    // of s1.
    const std::string activeAny = target("getActiveQuest('')");
    const std::string activeSide = target("getActiveQuest('side')");
    const std::string none = target("getActiveQuest('other')");
    // A search by name does not ask for an active quest: q2 is found with its target 1 although q1
    // still blocks it.
    const std::string q2 = target("getQuestByName('q2')");
    const std::string missing = target("getQuestByName('zz')");
    // clang-format off
    const HelperRow rows[] = {
        ownOnly("QuestsHelper:hasActiveQuest('main')", "true", "false"),
        ownOnly("QuestsHelper:hasActiveQuest('side')", "true", "false"),
        ownOnly("QuestsHelper:hasActiveQuest('')", "true", "false"),
        always("QuestsHelper:hasActiveQuest('other')", "false"),
        always("QuestsHelper:hasActiveQuest(nil)", "false"),
        ownOnly(active.c_str(), "2", "nil"),
        ownOnly(activeAny.c_str(), "2", "nil"),
        ownOnly(activeSide.c_str(), "4", "nil"),
        always(none.c_str(), "nil"),
        ownOnly(q2.c_str(), "1", "nil"),
        always(missing.c_str(), "nil"),
        ownOnly("getmetatable(QuestsHelper:getActiveQuest('main')) == Quest", "true", "false"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getProgress()", "2", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getTargetBuildingType() == Building.btTitanMine", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getRewardTitanCount()", "50", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getRewardEnergyCount()", "0", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('s1'):getRewardEnergyCount()", "30", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getRewardCrystalsCount()", "5", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getRewardIsModule()", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('s1'):getRewardIsModule()", "false", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getRewardModuleType()", "3", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getRewardModuleTier()", "1", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getRewardModuleLevel()", "2", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):canClaimReward()", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q2'):canClaimReward()", "false", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):getActionType() == Quest.atBuildingBuild", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('s1'):getActionType() == Quest.atManual", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('s1'):getGroup()", "side", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):isActive()", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q2'):isActive()", "false", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('s1'):isActive()", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):isActionCompleted()", "true", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('s1'):isActionCompleted()", "false", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):isActionFailed()", "false", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):isRewardClaimed()", "false", "<error>"),
        ownOnly("QuestsHelper:getQuestByName('q1'):isResourcesLoaded()", "true", "<error>"),
    };
    // clang-format on
    EXPECT_EQ(checkEveryMode(rows, &withQuests, true), "");
}

TEST_F(QuestsHelperTest, ClaimsInEveryMode) {
    for (test::HelperMode mode : test::kHelperModes) {
        SCOPED_TRACE(test::kHelperModeNames[mode]);
        // Null in the mode without a base, so the calls that must merely be refused come first and
        // whatever reads the base follows the null check further down.
        gameAPI::StarBase* base = enter(mode, &withQuests);
        const bool own = mode == test::hmOwn;
        // a quest the group lacks: false without a report; an empty group name is reported
        mAsserts->clear();
        EXPECT_EQ(eval("QuestsHelper:claimRewardForQuest('main', 'zz')"), "false");
        if (own) {
            EXPECT_EQ(mAsserts->count(), 0u);
        }
        EXPECT_EQ(eval("QuestsHelper:claimRewardForQuest('', 'q1')"), "false");
        if (own) {
            EXPECT_TRUE(mAsserts->has("groupName && *groupName"));
        }
        // an incomplete quest is refused
        EXPECT_EQ(eval("QuestsHelper:claimRewardForActiveQuest('side')"), "false");
        // None of the three refused claims may have sent an action.
        EXPECT_EQ(actions(), "");
        // Drops what was recorded so far, so that the calls compared below come from the
        // successful claim alone.
        clearCalls();
        // The active quest of "main" is q1, complete and not yet claimed, so this claim goes
        // through on the own base.
        EXPECT_EQ(eval("QuestsHelper:claimRewardForActiveQuest('main')"), own ? "true" : "false");
        EXPECT_EQ(actions(), own ? "quest_claim_reward(quest_id=q1)" : "");
        if (!base) continue;
        EXPECT_EQ(base->getCrystals(), own ? 105 : 100);
        EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), own ? 50 : 0);
        // The order is part of the check: the resource change is announced first, then the
        // crystals with their amount and reason, and the claimed quest last.
        EXPECT_EQ(calls(),
                  own ? "onChangeResourcesCount;onCrystalsChange 5 quest;onQuestRewardClaimed q1" : "");
        // q2 follows q1; a claimed quest is not claimed again
        EXPECT_EQ(eval(target("getActiveQuest('main')")), own ? "1" : "nil");
        // Forgets the first claim's action, so the empty text expected below speaks for the second
        // claim.
        mRecorder.clear();
        EXPECT_EQ(eval("QuestsHelper:claimRewardForQuest('main', 'q1')"), "false");
        EXPECT_EQ(actions(), "");
        // Still 105 on the own base; a reward paid twice would show as 110.
        EXPECT_EQ(base->getCrystals(), own ? 105 : 100);
    }
}

// Failing a group's incomplete quests: only those not complete, each with its action and call;
// a group the list lacks is refused.
TEST_F(QuestsHelperTest, FailingIncompleteQuestsInEveryMode) {
    // The results are indexed by mode, so a new mode needs an entry in every row; an entry left
    // out would be a null pointer, not a compile error.
    const struct {
        const char* group;
        std::array<const char*, test::numHelperModes> results;
        const char* action; // on the own base
        const char* calls;
        // An empty text means that reports are not checked for the row, unlike in ManualProgress,
        // where it demands that there are none.
        const char* report;
    } cases[] = {
        {"main",
         {"true", "false", "false", "false", "false"},
         "quest_set_is_fail(quest_name=q2)",
         "onQuestCompleted q2",
         ""},
        {"other", {"false", "false", "false", "false", "false"}, "", "", "has && mStarBase"},
        {"", {"false", "false", "false", "false", "false"}, "", "", "groupName && *groupName"},
    };
    for (test::HelperMode mode : test::kHelperModes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(test::kHelperModeNames[mode]) + ": " + c.group);
            // Entered anew for each case, since failing quests changes the base that the next case
            // would start from.
            enter(mode, &withQuests);
            clearCalls();
            mAsserts->clear();
            const bool own = mode == test::hmOwn;
            EXPECT_EQ(eval(std::string("QuestsHelper:failedAllIncompleteQuests('") + c.group + "')"),
                      c.results[mode]);
            // For "main" the action names q2 alone: q1 is already complete and is passed over.
            EXPECT_EQ(actions(), own ? c.action : "");
            EXPECT_EQ(calls(), own ? c.calls : "");
            if (own && *c.report) {
                EXPECT_TRUE(mAsserts->has(c.report));
            }
            // The group is a plain C string; without the std::string, == would compare addresses
            // instead of text.
            if (own && std::string(c.group) == "main") {
                // the complete quest keeps its reward; the failed one has none to claim
                EXPECT_EQ(eval("QuestsHelper:getQuestByName('q1'):canClaimReward()"), "true");
                EXPECT_EQ(eval("QuestsHelper:getQuestByName('q2'):canClaimReward()"), "false");
                // Not touched by the call, as it belongs to "side"; at 1 of 4 it has nothing to
                // claim anyway.
                EXPECT_EQ(eval("QuestsHelper:getQuestByName('s1'):canClaimReward()"), "false");
            }
        }
    }
}

// Manual quests take their progress from scripts: clamped to 0 and the target, which completes
// them; an unchanged value sends nothing. Other kinds, and completed quests, are refused.
TEST_F(QuestsHelperTest, ManualProgress) {
    // Each case starts with s1 at 1 of 4 and q1 complete at 2 of 2. Thus 9 is cut to 4 and
    // completes s1, -5 is raised to 0, nil counts as 0, and 1 is no change and sends nothing.
    const struct {
        const char* call;
        const char* action;
        // Completing by setCompleteManual sends progress=4 while getProgress() still gives 1;
        // failing a quest sets both the completed and the failed flag.
        const char* state; // progress, completed, failed after the call
        // The expression of the assert that the refusal raises; an empty text requires that no
        // assert is raised at all.
        const char* report;
    } cases[] = {
        {"s1:setProgressForManual(2)", "quest_set_progress(quest_name=s1,progress=2)", "2 false false", ""},
        {"s1:setProgressForManual(1)", "", "1 false false", ""},
        {"s1:setProgressForManual(9)", "quest_set_progress(quest_name=s1,progress=4)", "4 true false", ""},
        {"s1:setProgressForManual(-5)", "quest_set_progress(quest_name=s1,progress=0)", "0 false false", ""},
        {"s1:setProgressForManual(nil)", "quest_set_progress(quest_name=s1,progress=0)", "0 false false", ""},
        {"s1:setCompleteManual()", "quest_set_progress(quest_name=s1,progress=4)", "1 true false", ""},
        {"s1:setFailedManual()", "quest_set_is_fail(quest_name=s1)", "1 true true", ""},
        {"q1:setProgressForManual(1)", "", "2 true false", "mActionType == atManual"},
        {"q1:setCompleteManual()", "", "2 true false", "!mActionCompleted"},
        {"q1:setFailedManual()", "", "2 true false", "!mActionCompleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        enter(test::hmOwn, &withQuests);
        // Puts both quests into Lua globals, so the table can write its calls as "s1:..." and
        // "q1:...". They are fetched again after every enter, because a quest does not outlive its
        // base.
        ASSERT_TRUE(run("s1 = QuestsHelper:getQuestByName('s1')\nq1 = QuestsHelper:getQuestByName('q1')"));
        // Entering the mode and looking up the quests must not count towards the actions and
        // reports of the case.
        mRecorder.clear();
        mAsserts->clear();
        // select('#', ...) counts the returned values, so "0" means no value at all; a returned
        // nil would give "1".
        EXPECT_EQ(eval(std::string("select('#', ") + c.call + ")"), "0");
        EXPECT_EQ(actions(), c.action);
        // The first two characters name the global, "s1" or "q1", so every call in the table has
        // to begin with a name of that length.
        const std::string quest = std::string(c.call).substr(0, 2);
        // Joins the three getters into one text such as "2 false false", to be compared with the
        // state column in one go.
        EXPECT_EQ(eval("tostring(" + quest + ":getProgress()) .. ' ' .. tostring(" + quest +
                       ":isActionCompleted()) .. ' ' .. tostring(" + quest + ":isActionFailed())"),
                  c.state);
        if (*c.report) {
            EXPECT_TRUE(mAsserts->has(c.report));
        } else {
            EXPECT_EQ(mAsserts->count(), 0u);
        }
    }
}

// Skips: a group or quest the list lacks is false, a group that is not named reported; a skipped
// quest whose start condition holds is picked again as its group's active quest.
TEST_F(QuestsHelperTest, SkipsInEveryMode) {
    // An empty group is accepted by skipActiveQuest but refused with a report by skipQuest. An
    // unknown or nil quest name in a known group is merely false, with no report expected.
    const struct {
        const char* call;
        const char* own;
        const char* report; // on a base
    } cases[] = {
        {"QuestsHelper:skipActiveQuest('side')", "true", ""},
        {"QuestsHelper:skipActiveQuest('')", "true", ""},
        {"QuestsHelper:skipActiveQuest('other')", "false", "has && mStarBase"},
        {"QuestsHelper:skipActiveQuest(nil)", "false", "has && mStarBase"},
        {"QuestsHelper:skipQuest('main', 'q2')", "true", ""},
        {"QuestsHelper:skipQuest('main', 'zz')", "false", ""},
        {"QuestsHelper:skipQuest('main', nil)", "false", ""},
        {"QuestsHelper:skipQuest('', 'q1')", "false", "has && mStarBase"},
        {"QuestsHelper:skipQuest(nil, 'q1')", "false", "has && mStarBase"},
    };
    for (test::HelperMode mode : test::kHelperModes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(test::kHelperModeNames[mode]) + ": " + c.call);
            // A fresh base per case keeps one skip from influencing the next.
            gameAPI::StarBase* base = enter(mode, &withQuests);
            mAsserts->clear();
            const bool own = mode == test::hmOwn;
            EXPECT_EQ(eval(c.call), own ? c.own : "false");
            // With no base the arguments do not matter: each call gives false and reports the
            // missing base.
            if (!base) {
                EXPECT_TRUE(mAsserts->has("gStarBase != nullptr"));
                continue;
            }
            if (own && *c.report) {
                EXPECT_TRUE(mAsserts->has(c.report));
            }
            if (own) {
                // Holds after every case: q1 (target 2) and s1 (target 4) are the active quests
                // whether the call skipped one of them, skipped q2 or was refused.
                EXPECT_EQ(eval(target("getActiveQuest('main')")), "2");
                EXPECT_EQ(eval(target("getActiveQuest('side')")), "4");
            }
            // Not even a successful skip sends an action.
            EXPECT_EQ(actions(), "");
        }
    }
}

// A corporation win counts once for each quest that waits for one; the target completes it.
TEST_F(QuestsHelperTest, CorporationWinsCountForTheirQuests) {
    for (test::HelperMode mode : test::kHelperModes) {
        SCOPED_TRACE(test::kHelperModeNames[mode]);
        // Adds c1 at 0 of 2 to the usual quests, the one quest here whose action is a corporation
        // win.
        gameAPI::StarBase* base = enter(mode, [](test::ProfileBuilder& builder) {
            withQuests(builder);
            quest(builder, "corp", "c1", false, 0);
        });
        mAsserts->clear();
        EXPECT_EQ(eval("select('#', QuestsHelper:onCorpWin())"), "0");
        if (!base) {
            EXPECT_TRUE(mAsserts->has("gStarBase != nullptr"));
            continue;
        }
        // On the other bases the call merely has to return nothing; their quests are not loaded,
        // so there is no progress to read.
        if (mode != test::hmOwn) continue;
        EXPECT_EQ(eval("QuestsHelper:getQuestByName('c1'):getProgress()"), "1");
        EXPECT_EQ(eval("QuestsHelper:getQuestByName('s1'):getProgress()"), "1"); // another kind
        // Makes three wins in all against a target of 2: the progress goes 0, 1, 2 and stays at 2,
        // because the completed quest no longer counts.
        ASSERT_TRUE(run("QuestsHelper:onCorpWin()\nQuestsHelper:onCorpWin()"));
        EXPECT_EQ(eval("QuestsHelper:getQuestByName('c1'):getProgress()"), "2");
        EXPECT_EQ(eval("QuestsHelper:getQuestByName('c1'):isActionCompleted()"), "true");
    }
}

// A quest a script keeps past its base reads as gone.
TEST_F(QuestsHelperTest, AQuestKeptPastItsBaseIsGone) {
    enter(test::hmOwn, &withQuests);
    // A Lua global, so the script still holds the quest after the base behind it has been
    // replaced.
    ASSERT_TRUE(run("kept = QuestsHelper:getActiveQuest('main')"));
    EXPECT_EQ(eval("kept:getTargetCount()"), "2");
    enter(test::hmNoBase);
    // Counting the results tells a refused call, which gives none, from one that returns nil.
    EXPECT_EQ(eval("select('#', kept:getTargetCount())"), "0"); // refused: no result
}

} // namespace quests_helper_test
