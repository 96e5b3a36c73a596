/*
 * Builds the quests of a profile into their groups and keeps one quest per group active. load()
 * filters the records, files each quest under its group in record order, and only then lets
 * updateActiveQuests() choose. A claim or skip clears the group's activeIndex and runs that same
 * choice again from the front of the chain. Lookups give an index into mQuestGroups, or -1 when
 * nothing matches. Events run through forEachQuest(), which visits quests whether active or not
 * and stops once the base is gone.
 */
#include "sources/gameapi/logic/quests/quest_list.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/profile_data.pb.h"
#include "proto/quests.pb.h"
#include "sources/gameapi/logic/baseobject/base_object.h"

#include <cstring>

namespace gameAPI {

namespace {

// Records with these names are passed over by load() before its other tests, so they show up in
// none of the refusal counts.
constexpr const char* kSkippedQuests[] = {"energy_miner", "titan_miner", "extend_starport", "win_wood_league",
                                          "base_protector"};

bool isSkipped(const std::string& name) {
    for (const char* skipped : kSkippedQuests)
        if (name == skipped) return true;
    return false;
}

// Null and "" both count as no name.
bool named(const char* name) {
    return name && *name;
}

} // namespace

QuestList::QuestList(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT(mStarBase);
}

// Gives null for an index outside the list. The sign is tested before the cast, since -1 as
// uint32_t would be 4294967295.
const QuestList::QuestGroup* QuestList::getGroup(int index) const {
    return index >= 0 && index < getGroupsCount() ? &mQuestGroups[uint32_t(index)] : nullptr;
}

// Fails only without a profile or a base. A refused record costs just that quest, and the rest of
// the list still loads.
bool QuestList::load(const game_logic::profile_data::ProfileData* profile) {
    if (!KIV_REPORT_MSG(profile && mStarBase, "profileData && mStarBase")) return false;
    // Records refused for their names are told of once for the list, with their count.
    int unfit = 0;
    int unnamed = 0;
    int ungrouped = 0;
    int overGroups = 0; // quests of groups past kMaxGroups
    const game_logic::quests::Quest* firstUnfit = nullptr;
    // One index serves the whole loop, so the Quest::load() calls of this list all get the same
    // object.
    QuestInfoIndex index;
    for (const game_logic::quests::Quest& record : profile->quests()) {
        if (isSkipped(record.name())) continue;
        // A name or group that does not fit is dropped, never kept under a cut name.
        if (!Quest::fitsName(record.name().c_str()) || !Quest::fitsName(record.group().c_str())) {
            // The old value of unfit is 0 only for the first such record. The pointer leads into
            // the profile, which stays unchanged until the warning below reads it.
            if (unfit++ == 0) firstUnfit = &record;
            continue;
        }
        if (!named(record.name().c_str()) || !named(record.group().c_str())) {
            ++unnamed;
            continue;
        }
        if (!Quest::hasQuestGroup(record.group().c_str())) {
            ++ungrouped;
            continue;
        }
        auto quest = std::make_unique<Quest>();
        // A quest that refuses its record is dropped here without entering any of the counts.
        if (!quest->load(&record, mStarBase, &index)) continue;
        // The group is made after the quest has loaded, so a refused record uses up none of the
        // kMaxGroups places. With quests of groups A, B, C, D and E in that order, those of E find
        // no place and are counted in overGroups.
        QuestGroup* group = getOrCreateGroup(quest->getGroup());
        if (!group) {
            ++overGroups;
            continue;
        }
        group->quests.push_back(std::move(quest));
    }
    KIV_REPORT_MSG(overGroups == 0, "mQuestGroups.canAdd()");
    if (firstUnfit)
        KIV_LOG_WARNING("load(): quest \"%.64s\" of group \"%.64s\" dropped: its name does not fit (%d such "
                        "quests).\n",
                        firstUnfit->name().c_str(), firstUnfit->group().c_str(), unfit);
    KIV_REPORT_MSG(unnamed == 0, "name && *name && group && *group");
    if (!KIV_REPORT_MSG(ungrouped == 0, "allQuests.isValid()"))
        KIV_LOG_WARNING("load(): %d quests of groups the config does not list are refused.\n", ungrouped);
    // Waits until all quests are filed, because the choice depends on the whole chain and its
    // order.
    updateActiveQuests();
    markLoaded();
    return true;
}

// Null gives -1. An empty name is reported and then matches nothing, since getOrCreateGroup()
// makes no group without a name.
int QuestList::findGroup(const char* groupName) const {
    KIV_REPORT(groupName && *groupName);
    if (!groupName) return -1;
    for (int i = 0; i < getGroupsCount(); ++i)
        if (std::strcmp(mQuestGroups[uint32_t(i)].name.c_str(), groupName) == 0) return i;
    return -1;
}

// Considers only groups whose activeIndex is valid, so callers may index quests with it at once.
// Say "a" has activeIndex -1 and "b" has 2: "" gives 1, the index of "b", while "a" gives -1
// although the group exists.
int QuestList::findActiveGroup(const char* groupName) const {
    if (!groupName) return -1;
    for (int i = 0; i < getGroupsCount(); ++i) {
        const QuestGroup& group = mQuestGroups[uint32_t(i)];
        if (group.hasValidActive() && (!*groupName || std::strcmp(group.name.c_str(), groupName) == 0))
            return i;
    }
    return -1;
}

// Null means either no name or no room for another group, so the caller must test the result.
QuestList::QuestGroup* QuestList::getOrCreateGroup(const char* groupName) {
    const int found = named(groupName) ? findGroup(groupName) : -1;
    if (found >= 0) return &mQuestGroups[uint32_t(found)];
    if (!named(groupName)) return nullptr;
    if (!mQuestGroups.canAdd()) return nullptr;
    QuestGroup* group = mQuestGroups.add();
    group->name.assignTruncated(groupName);
    group->quests.clear();
    group->activeIndex = -1;
    return group;
}

// Searches the groups in order, so of two quests with the same name the first one found is
// returned. The list keeps ownership of it.
Quest* QuestList::getQuestByName(const char* name) const {
    if (!name) return nullptr;
    for (const QuestGroup& group : mQuestGroups)
        for (const auto& quest : group.quests)
            if (std::strcmp(quest->getName(), name) == 0) return quest.get();
    return nullptr;
}

bool QuestList::hasActiveQuest(const char* groupName) const {
    return findActiveGroup(groupName) >= 0;
}

// A missing active quest is reported, not just answered with null, so callers that are unsure ask
// hasActiveQuest() first.
Quest* QuestList::getActiveQuest(const char* groupName) const {
    const int found = findActiveGroup(groupName);
    if (!KIV_REPORT_MSG(found >= 0, "has")) return nullptr;
    const QuestGroup& group = mQuestGroups[uint32_t(found)];
    return group.quests[size_t(group.activeIndex)].get();
}

// Leaves a group with a valid active quest alone. To force a new choice, set activeIndex to -1
// before the call, as claim() and the skip methods do.
void QuestList::updateActiveQuests() {
    for (QuestGroup& group : mQuestGroups) {
        if (group.hasValidActive()) continue;
        group.activeIndex = -1;
        for (size_t i = 0; i < group.quests.size(); ++i) {
            Quest& quest = *group.quests[i];
            if (quest.isRewardClaimed() || quest.isActionFailed()) continue;
            // A quest still waiting for its start condition holds back those after it. In a chain
            // of claimed, failed, waiting and ready quests the scan passes 0 and 1, stops at 2 and
            // leaves activeIndex at -1.
            if (!quest.isStartConditionCompleted()) break;
            // If activation is refused, the scan goes on to the next quest.
            if (quest.activate()) {
                group.activeIndex = int(i);
                break;
            }
        }
    }
}

// Shared end of both claim methods. The quest must belong to group, but need not be its active
// one.
bool QuestList::claim(QuestGroup& group, Quest* quest) {
    if (!KIV_REPORT_MSG(quest->canClaimReward(), "canClaimReward")) return false;
    // The claim's handlers may release the base, and the list with it.
    const BaseObject::Watch watch(nullptr);
    // Tested before group is touched again, as group lives inside the list. After a release the
    // caller gets false even though claimReward() succeeded.
    if (!quest->claimReward() || !watch.holds()) return false;
    group.activeIndex = -1;
    updateActiveQuests();
    return true;
}

bool QuestList::claimRewardForActiveQuest(const char* groupName) {
    const int found = findActiveGroup(groupName);
    if (!KIV_REPORT_MSG(found >= 0 && mStarBase, "has && mStarBase")) return false;
    QuestGroup& group = mQuestGroups[uint32_t(found)];
    return claim(group, group.quests[size_t(group.activeIndex)].get());
}

// Needs the exact group name, unlike claimRewardForActiveQuest(), where "" picks the first group
// with an active quest. A null or unknown questName gives false.
bool QuestList::claimRewardForQuest(const char* groupName, const char* questName) {
    const int found = findGroup(groupName);
    if (!KIV_REPORT_MSG(found >= 0 && mStarBase, "has && mStarBase")) return false;
    QuestGroup& group = mQuestGroups[uint32_t(found)];
    for (const auto& quest : group.quests)
        if (questName && std::strcmp(quest->getName(), questName) == 0) return claim(group, quest.get());
    return false;
}

bool QuestList::skipActiveQuest(const char* groupName) {
    const int found = findActiveGroup(groupName);
    if (!KIV_REPORT_MSG(found >= 0 && mStarBase, "has && mStarBase")) return false;
    QuestGroup& group = mQuestGroups[uint32_t(found)];
    // The quest is reached through activeIndex, so it is deactivated before the index is cleared.
    group.quests[size_t(group.activeIndex)]->deactivate();
    group.activeIndex = -1;
    updateActiveQuests();
    return true;
}

bool QuestList::skipQuest(const char* groupName, const char* questName) {
    const int found = findGroup(groupName);
    if (!KIV_REPORT_MSG(found >= 0 && mStarBase, "has && mStarBase")) return false;
    QuestGroup& group = mQuestGroups[uint32_t(found)];
    for (const auto& quest : group.quests) {
        if (!questName || std::strcmp(quest->getName(), questName) != 0) continue;
        quest->deactivate();
        // Cleared whether or not the named quest was the active one, so the group's choice is made
        // afresh.
        group.activeIndex = -1;
        updateActiveQuests();
        return true;
    }
    return false;
}

// True means that the group was found, even if all its quests were complete and none was failed.
bool QuestList::failedAllIncompleteQuests(const char* groupName) {
    const int found = findGroup(groupName);
    if (!KIV_REPORT_MSG(found >= 0 && mStarBase, "has && mStarBase")) return false;
    // A quest's completion handler may release the base, and the list with it.
    const BaseObject::Watch watch(nullptr);
    for (const auto& quest : mQuestGroups[uint32_t(found)].quests) {
        if (quest->isActionCompleted()) continue;
        quest->deactivate();
        quest->setFailedManual();
        // Leaves before the loop advances, as its iterators point into the freed list. The quest
        // was already failed, hence true.
        if (!watch.holds()) return true;
    }
    return true;
}

// The loops hold iterators into the groups, so fn must not add quests or groups.
template <class Fn> void QuestList::forEachQuest(Fn fn) {
    if (!mStarBase) return;
    // A quest's completion handler may release the base, and the list with it.
    const BaseObject::Watch watch(nullptr);
    for (QuestGroup& group : mQuestGroups)
        for (const auto& quest : group.quests) {
            fn(*quest);
            if (!watch.holds()) return;
        }
}

// Completed quests are not checked again. The other events below have no such filter and hand the
// call to every quest.
void QuestList::checkQuests(int actionType) {
    forEachQuest([actionType](Quest& quest) {
        if (!quest.isActionCompleted() && quest.getActionType() == actionType) quest.checkProgress();
    });
}

void QuestList::onUnitProduced(int unitType) {
    forEachQuest([unitType](Quest& quest) { quest.onUnitProduced(unitType); });
}

void QuestList::onJoinCorp() {
    forEachQuest([](Quest& quest) { quest.onJoinCorp(); });
}

void QuestList::onCorpWar() {
    forEachQuest([](Quest& quest) { quest.onCorpWar(); });
}

void QuestList::onCorpWin() {
    forEachQuest([](Quest& quest) { quest.onCorpWin(); });
}

} // namespace gameAPI
