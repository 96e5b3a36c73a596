// Quests of an own base: loading from the profile and the quests config, the groups and their
// active quest, progress by kind, the script setters with their actions, claims, skips and fails.
#include "native/network/chat/chat.h"
#include "proto/quests.pb.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <utility>
#include <vector>

namespace quest_list_test {

using gameAPI::Building;
using gameAPI::Quest;
using gameAPI::QuestList;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

// One quest as the profile stores it. The defaults describe an untouched quest of the main group,
// and the tests fill the fields by position, so their order matters: {"first", "main", true, 1} is
// completed with progress 1 and not yet claimed.
struct Record {
    std::string name;
    std::string group = "main";
    bool completed = false;
    int progress = 0;
    bool claimed = false;
    bool failed = false;
};

// One quest as the config describes it, also filled by position. {"second", "client_manual", "",
// 1, 0, 0, "first"} needs an amount of 1, has no level and no crystals, and waits for the quest
// called first.
struct Entry {
    Entry(std::string name, std::string action, std::string target = "", int amount = 1, int level = 0,
          int crystals = 0, std::string startCondition = "")
        : name(std::move(name)), action(std::move(action)), target(std::move(target)), amount(amount),
          level(level), crystals(crystals), startCondition(std::move(startCondition)) {}
    std::string name;
    std::string action;
    std::string target;
    int amount;
    int level;
    int crystals;
    std::string startCondition;
};

// Both sides of a quest must be in place before the base is built: a test first writes the config
// with entries, then calls own with the matching records. A record without a config entry does not
// become a quest.
class QuestListTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        mQuests = install(config::getIndexByName("quests"));
    }
    // Adds one array for the group, and the order of the list is the order in which the group
    // picks its quests. Target and start condition are written only when given, so a quest without
    // them has no such key at all.
    void entries(const std::string& group, const std::vector<Entry>& list) {
        plist::Elem array = mQuests.addArray(group.c_str());
        for (const Entry& e : list) {
            plist::Elem entry = array.addDict(nullptr);
            entry.addString("name", e.name.c_str());
            entry.addString("action", e.action.c_str());
            if (!e.target.empty()) entry.addString("target", e.target.c_str());
            entry.addInt("amount", e.amount);
            entry.addInt("level", e.level);
            entry.addInt("reward_crystals", e.crystals);
            entry.addString("title", ("title of " + e.name).c_str());
            if (!e.startCondition.empty())
                entry.addDict("start_condition").addString("quest_name", e.startCondition.c_str());
        }
    }
    // Builds a new base from the records and returns its quest list, which is good only while that
    // base lives: another call or a release ends it. Crystals start at zero, so a later balance is
    // exactly what was paid. Callbacks from loading are dropped, but asserts are kept, which lets
    // a test check what loading refused.
    QuestList* own(const std::vector<Record>& records, pd::ModeType mode = pd::MODE_OWN,
                   std::function<void(ProfileBuilder&)> more = nullptr) {
        ProfileBuilder builder(mode);
        builder.unlock(game_logic::unlocks::QUESTS, game_logic::unlocks::OPENED).crystals(0);
        // Runs before the records are added and may put buildings or other things into the same
        // profile.
        if (more) more(builder);
        for (const Record& r : records) {
            game_logic::quests::Quest* q = builder.edit().add_quests();
            q->set_name(r.name);
            q->set_group(r.group);
            q->set_action_completed(r.completed);
            q->set_progress(r.progress);
            q->set_reward_claimed(r.claimed);
            q->set_action_failed(r.failed);
        }
        make(builder.build());
        clearCalls();
        return mBase->getQuests();
    }
    // Gives a dash when the group has no active quest, so the name is read only from a quest that
    // exists.
    std::string active(QuestList* quests, const char* group) {
        return quests->hasActiveQuest(group) ? quests->getActiveQuest(group)->getName() : "-";
    }
    plist::Elem mQuests;
};

// Five groups are offered and four fit: main, g2, g3 and g4. The fifth is refused with one assert
// and its quest cannot be found by name. The titan_miner quest is left out although both config
// and profile have it.
TEST_F(QuestListTest, GroupsKeepFourAndTheSkippedNamesStayOut) {
    entries("main", {{"a", "client_manual"}, {"titan_miner", "client_manual"}});
    for (const char* group : {"g2", "g3", "g4", "g5"})
        entries(group, {{std::string("q_") + group, "client_manual"}});
    QuestList* quests =
        own({{"a"}, {"titan_miner"}, {"q_g2", "g2"}, {"q_g3", "g3"}, {"q_g4", "g4"}, {"q_g5", "g5"}});
    EXPECT_EQ(quests->getGroupsCount(), 4);
    EXPECT_EQ(quests->getQuestByName("titan_miner"), nullptr);
    EXPECT_EQ(quests->getQuestByName("q_g5"), nullptr);
    EXPECT_NE(quests->getQuestByName("q_g4"), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"mQuestGroups.canAdd()"});
    EXPECT_TRUE(quests->hasActiveQuest(""));
    EXPECT_EQ(active(quests, ""), "a");
    EXPECT_STREQ(Quest::getQuestTitle("a", "main"), "title of a");
}

// Each of the first four records fails for its own reason: a building that does not exist, an
// action that is not known, no config entry, and a name of 40 characters. One bad record must not
// stop the rest, so the last one still loads.
TEST_F(QuestListTest, QuestsThatDoNotLoadAreDropped) {
    const std::string longName(40, 'n');
    entries("main", {{"unknown_target", "build", "no_such_building"},
                     {"bad_action", "dance"},
                     {longName, "client_manual"},
                     {"ok", "client_manual"}});
    QuestList* quests = own({{"unknown_target"}, {"bad_action"}, {"missing"}, {longName}, {"ok"}});
    const QuestList::QuestGroup* group = quests->getGroup(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->quests.size(), 1u);
    EXPECT_STREQ(group->quests[0]->getName(), "ok");
    // No quest under a cut name either.
    EXPECT_EQ(quests->getQuestByName(longName.substr(0, 31).c_str()), nullptr);
    takeAsserts();
}

TEST_F(QuestListTest, AChainPicksItsNextQuestAfterAClaim) {
    entries("main", {{"first", "client_manual", "", 1, 0, 30},
                     {"second", "client_manual", "", 1, 0, 0, "first"},
                     {"third", "client_manual"}});
    // The first quest is completed but not claimed, so it stays active until its reward is taken.
    QuestList* quests = own({{"first", "main", true, 1}, {"second"}, {"third"}});
    EXPECT_EQ(active(quests, "main"), "first");
    EXPECT_TRUE(quests->claimRewardForActiveQuest("main"));
    EXPECT_EQ(mBase->getCrystals(), 30);
    EXPECT_EQ(actions(), "quest_claim_reward(quest_id=first)");
    // The order is part of the check: the crystals are paid before the claim is reported, so a
    // handler of the second call already sees the new balance.
    EXPECT_EQ(calls(), "onCrystalsChange 30 quest;onQuestRewardClaimed first");
    EXPECT_EQ(active(quests, "main"), "second"); // its condition names the claimed quest
    // Skipping the first eligible quest picks it again.
    EXPECT_TRUE(quests->skipActiveQuest("main"));
    EXPECT_EQ(active(quests, "main"), "second");
    EXPECT_FALSE(quests->claimRewardForActiveQuest("main")); // not completed
    EXPECT_FALSE(quests->skipQuest("main", "nothing"));
    EXPECT_FALSE(quests->skipActiveQuest("other"));
    // Three calls were refused but only two asserts were logged, so at least one refusal is
    // silent.
    EXPECT_EQ(takeAsserts(), (Asserts{"canClaimReward", "has && mStarBase"}));
}

// The quest called later has no condition of its own, yet it is not picked: a group waits at its
// first unclaimed quest whose condition is open and does not look past it. In the side group, gone
// is already claimed, so its condition on a quest that was never loaded does no harm.
TEST_F(QuestListTest, AWaitingStartConditionBlocksTheGroup) {
    entries("main", {{"blocked", "client_manual", "", 1, 0, 0, "elsewhere"}, {"later", "client_manual"}});
    entries("side", {{"elsewhere", "client_manual"}, {"gone", "client_manual", "", 1, 0, 0, "not_loaded"}});
    QuestList* quests =
        own({{"blocked"}, {"later"}, {"elsewhere", "side"}, {"gone", "side", false, 0, true}});
    EXPECT_FALSE(quests->hasActiveQuest("main"));
    EXPECT_EQ(active(quests, "side"), "elsewhere");
    // A completed quest out of turn is paid and the chains re-pick.
    Quest* elsewhere = quests->getQuestByName("elsewhere");
    elsewhere->setCompleteManual();
    EXPECT_TRUE(quests->claimRewardForQuest("side", "elsewhere"));
    // Both quests of the side group are claimed now, so nothing is left to pick.
    EXPECT_EQ(active(quests, "side"), "-");
    // The claim happened in the side group, while the quest it frees is in main; the groups are
    // picked anew before main is read.
    quests->updateActiveQuests();
    EXPECT_EQ(active(quests, "main"), "blocked");
}

// Build quests count the buildings that stand in the base: one of the two storages gives progress
// 1, which is not enough. Upgrade quests look at the level reached, and war quests add one for
// each call.
TEST_F(QuestListTest, ProgressByKind) {
    entries("main", {{"two_storages", "build", "titan_storage", 2},
                     {"upgrade", "upgrade", "energy_storage", 1, 5},
                     {"corp", "join_corp"},
                     {"war", "corp_war", "", 2}});
    QuestList* quests =
        own({{"two_storages"}, {"upgrade"}, {"corp"}, {"war"}}, pd::MODE_OWN, [](ProfileBuilder& b) {
            b.building(1, Building::btTitanStorage, 1).building(2, Building::btEnergyStorage, 4);
        });
    Quest* build = quests->getQuestByName("two_storages");
    quests->checkQuests(Quest::atBuildingBuild);
    EXPECT_EQ(build->getProgress(), 1);
    EXPECT_FALSE(build->isActionCompleted());
    Quest* upgrade = quests->getQuestByName("upgrade");
    quests->checkQuests(Quest::atBuildingUpgrade);
    EXPECT_EQ(upgrade->getProgress(), 0); // level 4 is below 5
    Quest* war = quests->getQuestByName("war");
    quests->onCorpWar();
    quests->onCorpWar();
    EXPECT_TRUE(war->isActionCompleted());
    // The whole log holds only the war quest, so partial progress on the build quest was not
    // reported as a completion.
    EXPECT_EQ(calls(), "onQuestCompleted war");
    quests->checkQuests(Quest::atJoinCorp);
    EXPECT_FALSE(quests->getQuestByName("corp")->isActionCompleted()); // no corporation
}

// The corporation info reaches the quests when the own player joins; the wars' hooks stay free
// for their users.
TEST_F(QuestListTest, JoiningACorporationInTheModelCompletesTheJoinQuest) {
    entries("main", {{"corp", "join_corp"}, {"war", "corp_war"}});
    QuestList* quests = own({{"corp"}, {"war"}});
    Quest* corp = quests->getQuestByName("corp");
    gameAPI::CorporationInfo* info = mBase->getCorporationInfo();
    const struct {
        const char* id;
        bool completed;
        int progress;
        std::string calls;
    } steps[] = {
        {"", false, 0, ""}, // no corporation: nothing counts
        {"corp-9", true, 1, "onQuestCompleted corp"},
        {"corp-10", true, 1, ""}, // completed once only
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        info->setId(step.id);
        EXPECT_EQ(corp->isActionCompleted(), step.completed);
        EXPECT_EQ(corp->getProgress(), step.progress);
        EXPECT_EQ(calls(), step.calls);
        // Cleared after each step, so the next one is compared with its own callbacks only.
        clearCalls();
    }
    // Joining must not be counted as a war.
    EXPECT_EQ(quests->getQuestByName("war")->getProgress(), 0);
    EXPECT_TRUE(quests->claimRewardForActiveQuest("main"));
    EXPECT_EQ(actions(), "quest_claim_reward(quest_id=corp)");
    // This value is set through a free function and not on the base, so it is reset here instead
    // of relying on the base being rebuilt.
    chat::setCustomInfoValue("corpId", "");
}

// Progress set by a script is held between zero and the amount, and it is the held value that is
// sent: -3 goes out as 0, and 9 goes out as 5 and completes the quest.
TEST_F(QuestListTest, ScriptSettersSendTheirActions) {
    entries("main",
            {{"manual", "client_manual", "", 5}, {"other", "corp_win", "", 1}, {"done", "client_manual"}});
    QuestList* quests = own({{"manual"}, {"other"}, {"done", "main", true, 1}});
    Quest* manual = quests->getQuestByName("manual");
    manual->setProgressForManual(0);
    EXPECT_EQ(actions(), ""); // unchanged: nothing sent
    manual->setProgressForManual(2);
    manual->setProgressForManual(-3);
    EXPECT_EQ(manual->getProgress(), 0);
    EXPECT_EQ(actions(), "quest_set_progress(quest_name=manual,progress=2);"
                         "quest_set_progress(quest_name=manual,progress=0)");
    mRecorder.clear();
    manual->setProgressForManual(9);
    EXPECT_EQ(manual->getProgress(), 5);
    EXPECT_TRUE(manual->isActionCompleted());
    EXPECT_EQ(actions(), "quest_set_progress(quest_name=manual,progress=5)");
    // This quest counts corporation wins, so the manual setter refuses it with an assert.
    quests->getQuestByName("other")->setProgressForManual(1);
    EXPECT_EQ(takeAsserts(), Asserts{"mActionType == atManual"});
    mRecorder.clear();
    // Only the quest called other is still open at this point. The manual quest reached its 5 and
    // done was loaded completed, so neither is failed and no action is sent for them.
    EXPECT_TRUE(quests->failedAllIncompleteQuests("main"));
    EXPECT_EQ(actions(), "quest_set_is_fail(quest_name=other)");
    Quest* other = quests->getQuestByName("other");
    EXPECT_TRUE(other->isActionFailed());
    // A failed quest counts as completed too, so being completed is not enough for a claim; the
    // failed mark has to be checked as well.
    EXPECT_TRUE(other->isActionCompleted());
    EXPECT_FALSE(other->canClaimReward());
    EXPECT_TRUE(quests->getQuestByName("done")->canClaimReward());
}

// The lost record is stored as not completed but failed, and loading turns that into completed
// without a reward to claim.
TEST_F(QuestListTest, AFailedRecordLoadsCompletedAndOnlyTheOwnBaseClaims) {
    entries("main", {{"lost", "client_manual"}, {"won", "client_manual"}});
    QuestList* quests = own({{"lost", "main", false, 0, false, true}, {"won", "main", true}});
    EXPECT_TRUE(quests->getQuestByName("lost")->isActionCompleted());
    EXPECT_FALSE(quests->getQuestByName("lost")->canClaimReward());
    EXPECT_EQ(active(quests, "main"), "won"); // the failed one is passed over
    // Loaded by hand with a completed, unclaimed record, so the guest base is the one thing left
    // that can refuse the claim.
    Quest guest;
    game_logic::quests::Quest record;
    record.set_name("won");
    record.set_group("main");
    record.set_action_completed(true);
    ProfileBuilder builder(pd::MODE_GUEST);
    // Replaces the own base, so the quest list taken from it above must not be used from here on.
    make(builder.modeRecords().build());
    ASSERT_TRUE(guest.load(&record, mBase.get()));
    EXPECT_FALSE(guest.canClaimReward());
    EXPECT_FALSE(guest.claimReward());
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
}

// A payout's handler claims the same quest again: it is paid and sent once.
TEST_F(QuestListTest, AClaimAskedAgainByAPayoutsHandlerPaysOnce) {
    entries("main", {{"paid", "client_manual", "", 1, 0, 30}});
    QuestList* quests = own({{"paid", "main", true, 1}});
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        // Disarmed before the inner claim, so a payout from that claim could not call the handler
        // into itself again.
        if (std::exchange(armed, false)) {
            EXPECT_FALSE(quests->claimRewardForActiveQuest("main"));
        }
    });
    EXPECT_TRUE(quests->claimRewardForActiveQuest("main"));
    // Shows that the handler really ran; without this the test would also pass if the event never
    // came.
    EXPECT_FALSE(armed);
    EXPECT_EQ(mBase->getCrystals(), 30);
    EXPECT_EQ(actions(), "quest_claim_reward(quest_id=paid)");
    takeAsserts();
}

// A handler that releases the base ends the claim or the check there: nothing of the released
// base or its quests is read or told afterwards.
TEST_F(QuestListTest, AHandlerThatReleasesTheBaseEndsTheClaimOrTheCheck) {
    // A claim whose base is released on the way returns false, even where the crystals were paid
    // and the action was sent.
    const auto claim = [](gameAPI::StarBase* base) {
        EXPECT_FALSE(base->getQuests()->claimRewardForActiveQuest("main"));
    };
    const struct {
        const char* event;
        std::function<void(gameAPI::StarBase*)> call;
        std::string calls;
        std::string actions;
    } cases[] = {
        {"onCrystalsChange", claim, "onCrystalsChange 30 quest", ""},
        {"onQuestRewardClaimed", claim, "onCrystalsChange 30 quest;onQuestRewardClaimed paid",
         "quest_claim_reward(quest_id=paid)"},
        {"onQuestCompleted", [](gameAPI::StarBase* base) { base->getCorporationInfo()->setId("corp-9"); },
         "onQuestCompleted corp", ""},
    };
    entries("main", {{"paid", "client_manual", "", 1, 0, 30}, {"corp", "join_corp"}});
    // A second join quest in another group would complete right after the first. Its absence from
    // the log shows that the check stops across groups, not just within one.
    entries("side", {{"corp_too", "join_corp"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // The round before released its base, so each round builds its own.
        own({{"paid", "main", true, 1}, {"corp"}, {"corp_too", "side"}});
        // The pointer is good only up to the call below, which releases the base; afterwards the
        // profile is asked instead.
        gameAPI::StarBase* base = releaseOn(c.event);
        c.call(base);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(actions(), c.actions);
        // Takes the releasing handler off the event. Left in place, the one on onCrystalsChange
        // would also fire in the second case and end that claim before onQuestRewardClaimed.
        hookOn(c.event, [] {});
        mRecorder.clear();
        chat::setCustomInfoValue("corpId", "");
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// A quest's completion handler that releases the base ends the failing of its group: the next
// quest is neither failed, sent nor told.
TEST_F(QuestListTest, FailingAGroupStopsWhereAHandlerReleasedTheBase) {
    entries("main", {{"first", "client_manual"}, {"second", "client_manual"}});
    QuestList* quests = own({{"first"}, {"second"}});
    releaseOn("onQuestCompleted");
    mRecorder.clear();
    EXPECT_TRUE(quests->failedAllIncompleteQuests("main"));
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(calls(), "onQuestCompleted first");
    EXPECT_EQ(actions(), "quest_set_is_fail(quest_name=first)");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The handler told that a quest's pack arrived releases the base: the quest is not touched again.
TEST_F(QuestListTest, APacksArrivalStopsWhereItsHandlerReleasedTheBase) {
    entries("main", {{"packed", "client_manual"}});
    QuestList* quests = own({{"packed"}});
    Quest* quest = quests->getQuestByName("packed");
    // The pointer is used straight away below, so a quest that failed to load must end the test
    // here.
    ASSERT_NE(quest, nullptr);
    releaseOn("onQuestContentDownloadingComplete");
    int allArrived = 1;
    // The event is handed to the quest directly, with no download behind it. Its data is a pointer
    // to the flag, which has to live until the call returns.
    quest->onEvent(EVENT_CONTENT_DOWNLOADING_COMPLETE, &allArrived);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(calls(), "onQuestContentDownloadingComplete");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The entry is written by hand because the helper has no place for the download keys. With
// downloadable true and downloadable_new false the quest counts as having no pack, so its
// resources are loaded from the start with no event to wait for.
TEST_F(QuestListTest, AQuestWithoutAPackIsLoadedAtOnce) {
    plist::Elem array = mQuests.addArray("main");
    plist::Elem entry = array.addDict(nullptr);
    entry.addString("name", "plain");
    entry.addString("action", "client_manual");
    entry.addBool("downloadable", true);
    entry.addBool("downloadable_new", false);
    QuestList* quests = own({{"plain"}});
    Quest* plain = quests->getQuestByName("plain");
    EXPECT_FALSE(plain->isDownloadable());
    EXPECT_TRUE(plain->isResourcesLoaded());
    EXPECT_EQ(plain->getResourcesState(), Quest::rsLoaded);
    // The content name is built from the quest's name even when there is no pack to fetch.
    EXPECT_EQ(plain->getContentName(), "quest_plain");
}

} // namespace quest_list_test
