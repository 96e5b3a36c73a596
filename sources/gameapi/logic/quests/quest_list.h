// The quests of the own base in up to four named groups. Each group is a chain with at most one
// active quest; claiming or skipping it picks the next one whose start condition is met. Game
// events reach the quests that track them.
#pragma once

#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/quests/quest.h"

#include <memory>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class QuestList : public StarBaseModule {
public:
    static constexpr int kMaxGroups = 4;
    struct QuestGroup {
        SimpleString<64> name;
        std::vector<std::unique_ptr<Quest>> quests; // owned; a quest never moves
        int activeIndex = -1;
        bool hasValidActive() const { return activeIndex >= 0 && activeIndex < int(quests.size()); }
    };

    explicit QuestList(StarBase* starBase);

    bool load(const game_logic::profile_data::ProfileData* profile);
    int findGroup(const char* groupName) const;
    int findActiveGroup(const char* groupName) const; // an empty name: the first with an active quest
    QuestGroup* getOrCreateGroup(const char* groupName);
    int getGroupsCount() const { return int(mQuestGroups.size()); }
    const QuestGroup* getGroup(int index) const;
    Quest* getQuestByName(const char* name) const;
    bool hasActiveQuest(const char* groupName) const;
    Quest* getActiveQuest(const char* groupName) const;
    bool claimRewardForActiveQuest(const char* groupName);
    bool claimRewardForQuest(const char* groupName, const char* questName);
    bool skipActiveQuest(const char* groupName);
    bool skipQuest(const char* groupName, const char* questName);
    bool failedAllIncompleteQuests(const char* groupName);
    void updateActiveQuests();

    // Game events.
    void checkQuests(int actionType);
    void updateActions(int actionType) { checkQuests(actionType); }
    void onUnitProduced(int unitType);
    void onJoinCorp();
    void onCorpWar();
    void onCorpWin();

private:
    bool claim(QuestGroup& group, Quest* quest);
    template <class Fn> void forEachQuest(Fn fn);

    SimpleArray<QuestGroup, kMaxGroups> mQuestGroups;
};

} // namespace gameAPI
