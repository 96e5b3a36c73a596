// AchievementsHelper, QuestsHelper, TutorialHelper, TutorialManagerHelper, UnlocksHelper and the
// accessors of the base's missions, daily rewards and events on the current star base, with the
// methods of a quest, the missions, the daily rewards, the event missions and rewards and the
// periodical event. Without a base the queries answer 0, -1 for a
// theme index, false, nil or the caller's default, and nothing changes, after the report of the
// missing base (the event accessors answer nil without one).
#include "sources/tools/lua_support/progress_helpers.h"

#include "sources/gameapi/logic/achievements/achievements.h"
#include "sources/gameapi/logic/modules/module_lua.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/profile/profile.h"

// Gives the game's scripts access to the progress systems of the current star base. The helper
// functions look up the base on each call, take the wanted part from it and pass the call on, or
// answer with a fallback when there is no base; nothing is cached here, so a change of base is
// followed at the next call. The registrations at the end tie these functions to script names on
// the empty helper classes. Other helper functions return a live object, such as a quest or the
// missions, whose own methods are registered too. The attach functions supply the script handles
// for such objects.
luaKiv::ObjectHandle gameAPI::attachForScripts(Quest* quest) {
    return luaKiv::attachObject(quest);
}
luaKiv::ObjectHandle gameAPI::attachForScripts(Missions* missions) {
    return luaKiv::attachObject(missions);
}
luaKiv::ObjectHandle gameAPI::attachForScripts(EventMissions* missions) {
    return luaKiv::attachObject(missions);
}
luaKiv::ObjectHandle gameAPI::attachForScripts(EventRewards* rewards) {
    return luaKiv::attachObject(rewards);
}
luaKiv::ObjectHandle gameAPI::attachForScripts(PeriodicalEvent* event) {
    return luaKiv::attachObject(event);
}

namespace lua_support::progress_helpers {

using gameAPI::Achievements;
using gameAPI::Quest;
using gameAPI::Tutorial;

// The list belongs to the base, so callers use the pointer within one call and do not keep it. The
// checked lookup reports a missing base, which is why the callers below return their fallback
// without a message of their own.
Achievements* achievements() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getAchievements() : nullptr;
}
// Follows the same pattern as achievements(): a borrowed pointer, or null once the missing base
// has been reported.
Tutorial* tutorial() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getTutorial() : nullptr;
}

// An achievement's value by index; `None` without a base.
template <class R, R (Achievements::*Get)(int) const, R None> R achievement(int index) {
    // The getter and the fallback are fixed at compile time, so one body serves several script
    // functions. With getCompletePercent and 0, index 3 calls list->getCompletePercent(3), or
    // gives 0 without a base. The index is passed on unchecked, so its range is a matter for
    // Achievements.
    const Achievements* list = achievements();
    return list ? (list->*Get)(index) : None;
}
// Takes no index, so it does not fit the template above. A script looping up to this count does
// nothing when there is no base.
int achievementsCount() {
    const Achievements* list = achievements();
    return list ? list->getNum() : 0;
}
// Written out because a string literal cannot be a template argument. Without a base a script gets
// an empty text here, not nil, so it can join or show the result directly.
const char* achievementName(int index) {
    const Achievements* list = achievements();
    return list ? list->getName(index) : "";
}
// The template needs a getter whose return type is exactly R; here the value is converted to
// double, so the function is written by hand.
double achievementProgress(int index) {
    const Achievements* list = achievements();
    return list ? double(list->getProgress(index)) : 0.0;
}
// The list is not const because a claim goes through a non-const pointer. False has two meanings
// for a script: there is no base, or claimReward itself returned false.
bool claimAchievement(int index) {
    Achievements* list = achievements();
    return list && list->claimReward(index);
}

// Shared entry of the quest functions below. They all test its result before use, and the && forms
// skip the call on the list when it is null.
gameAPI::QuestList* quests() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getQuests() : nullptr;
}
bool hasActiveQuest(const char* group) {
    const gameAPI::QuestList* list = quests();
    return list && list->hasActiveQuest(group);
}
// Null stands both for a missing base and for a null answer of the list, so a script has to test
// the result before calling a method on it. A quest that is found reaches the script as an object
// with the Quest methods registered below.
gameAPI::Quest* activeQuest(const char* group) {
    const gameAPI::QuestList* list = quests();
    return list ? list->getActiveQuest(group) : nullptr;
}
// Looks the quest up by name alone, while claimQuest and skipQuest need the group as well.
gameAPI::Quest* questByName(const char* name) {
    const gameAPI::QuestList* list = quests();
    return list ? list->getQuestByName(name) : nullptr;
}
// The script names the group and the list picks the quest; claimQuest is the form for a particular
// quest.
bool claimActiveQuest(const char* group) {
    gameAPI::QuestList* list = quests();
    return list && list->claimRewardForActiveQuest(group);
}
bool claimQuest(const char* group, const char* quest) {
    gameAPI::QuestList* list = quests();
    return list && list->claimRewardForQuest(group, quest);
}
bool failQuests(const char* group) {
    gameAPI::QuestList* list = quests();
    return list && list->failedAllIncompleteQuests(group);
}
bool skipActiveQuest(const char* group) {
    gameAPI::QuestList* list = quests();
    return list && list->skipActiveQuest(group);
}
bool skipQuest(const char* group, const char* quest) {
    gameAPI::QuestList* list = quests();
    return list && list->skipQuest(group, quest);
}
// Returns nothing, so a script cannot tell whether a base was there; without one the notification
// is dropped after the report.
void questsOnCorpWin() {
    if (gameAPI::QuestList* list = quests()) list->onCorpWin();
}

// The three amounts go on in the order crystals, titan, energy. They are all plain numbers to a
// script, so a swapped order here would go unnoticed by the binding.
bool addNecessaryResources(int crystals, int titan, int energy) {
    Tutorial* found = tutorial();
    return found && found->addNecessaryResources(crystals, titan, energy);
}

// With 0 as the fallback, a script that walks the themes makes no further calls when the base is
// missing.
int themesCount() {
    const Tutorial* found = tutorial();
    return found ? found->getNumThemes() : 0;
}
// The fallback is -1 and not 0, so that a missing base cannot be taken for the theme at index 0.
int themeIndex(const char* name) {
    const Tutorial* found = tutorial();
    return found ? found->getThemeIndex(name) : -1;
}
// Changes the tutorial, hence the non-const pointer. It shares the -1 of themeIndex, so scripts
// can test both results in the same way.
int addNewTheme(const char* name) {
    Tutorial* found = tutorial();
    return found ? found->addNewTheme(name) : -1;
}
// A result of 0 does not prove that the theme exists or that a base is loaded; it is also the
// fallback.
int themeCompleteSteps(int index) {
    const Tutorial* found = tutorial();
    return found ? found->getThemeCompleteSteps(index) : 0;
}
// The caller's default is used twice: handed to the tutorial for its own use, and returned here
// when there is no tutorial. With def true and no base the answer is true, so a script chooses
// what a missing base means.
bool themeParamBool(int index, const char* name, bool def) {
    const Tutorial* found = tutorial();
    return found ? found->getThemeParamBool(index, name, def) : def;
}
// The default works as in themeParamBool: a call with def 5 and no base gives 5.
int themeParamInt(int index, const char* name, int def) {
    const Tutorial* found = tutorial();
    return found ? found->getThemeParamInt(index, name, def) : def;
}
// The default stays the script's text for the call; a nil default reads as "".
const char* themeParamString(int index, const char* name, const char* def) {
    // The null check comes after both paths, so it covers a null from the tutorial as well as a
    // nil default. Without a base, def "x" gives "x" and a nil def gives "". The returned pointer
    // may be def itself, so it must not be kept beyond the call.
    const Tutorial* found = tutorial();
    const char* value = found ? found->getThemeParamString(index, name, def) : def;
    return value ? value : "";
}

// Returns the object itself and not a single value: scripts fetch it once through MissionsHelper
// and then call its methods, which no longer pass through this lookup.
gameAPI::Missions* missions() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getMissions() : nullptr;
}
// Works like missions(), with the report of a missing base.
gameAPI::DailyRewards* dailyRewards() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getDailyRewards() : nullptr;
}
// These three are nil between scenes, without a report.
gameAPI::EventMissions* eventMissions() {
    // Uses the unchecked lookup, since a script may ask between scenes, when having no base is
    // normal and a report would be noise.
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base ? base->getEventMissions() : nullptr;
}
// Unchecked for the same reason as eventMissions(); the script has to test for nil.
gameAPI::EventRewards* eventRewards() {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base ? base->getEventRewards() : nullptr;
}
// A null can come from the base itself as well as from a missing base; both look the same to a
// script.
gameAPI::PeriodicalEvent* periodicalEvent() {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base ? base->getPeriodicalEvent() : nullptr;
}

// Whole seconds, saturated at the int range.
int updateTableRemainingTime(const gameAPI::DailyRewards& rewards) {
    // A free function that takes the object as its first parameter can be registered like a
    // method, which is how it stands in for the member of the same script name. A remaining time
    // of 3000000000 seconds would come out as 2147483647.
    return luaKiv::truncateToInt32(rewards.getUpdateTableRemainingTime());
}

// The unlocks are fetched directly and not through the star base lookup, so this function has no
// fallback of its own.
int unlockState(int type) {
    return gameAPI::Unlocks::getCurrentUnlocks()->getState(type);
}

using A = AchievementsHelper;
using T = TutorialHelper;
using M = TutorialManagerHelper;

// clang-format off
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(AchievementsHelper, classFunctions);
// The class functions below are plain functions without an object. The second macro argument is
// the name scripts use, which often differs from the C++ name, so the C++ functions can be renamed
// without touching scripts.
KIV_LUA_CLASS_FUNCTION(A, getNum, &achievementsCount);
KIV_LUA_CLASS_FUNCTION(A, getName, &achievementName);
// The extra parentheses are needed: the preprocessor would otherwise split the template's argument
// list at its commas and see too many macro arguments.
KIV_LUA_CLASS_FUNCTION(A, getNumStars, (&achievement<int, &Achievements::getNumStars, 0>));
KIV_LUA_CLASS_FUNCTION(A, getProgress, &achievementProgress);
KIV_LUA_CLASS_FUNCTION(A, getCompletePercent, (&achievement<int, &Achievements::getCompletePercent, 0>));
// The fallback is of the getter's own type, so a script gets false here and not 0; in Lua 0 counts
// as true in a condition.
KIV_LUA_CLASS_FUNCTION(A, canClaimReward, (&achievement<bool, &Achievements::canClaimReward, false>));
KIV_LUA_CLASS_FUNCTION(A, claimReward, &claimAchievement);
// The getInfo functions are registered straight from Achievements, so they do not pass through
// achievements() and its test for a base.
KIV_LUA_CLASS_FUNCTION(A, getInfo_crystals, &Achievements::getInfo_crystals);
KIV_LUA_CLASS_FUNCTION(A, getInfo_exp, &Achievements::getInfo_exp);
KIV_LUA_CLASS_FUNCTION(A, getInfo_target, &Achievements::getInfo_target);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(QuestsHelper, classFunctions);
// These work on a quest group or a name and find the quest anew on each call. The Quest methods
// further down act on an object the script already holds.
KIV_LUA_CLASS_FUNCTION(QuestsHelper, hasActiveQuest, &hasActiveQuest);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, getActiveQuest, &activeQuest);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, getQuestByName, &questByName);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, claimRewardForActiveQuest, &claimActiveQuest);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, claimRewardForQuest, &claimQuest);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, failedAllIncompleteQuests, &failQuests);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, skipActiveQuest, &skipActiveQuest);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, skipQuest, &skipQuest);
KIV_LUA_CLASS_FUNCTION(QuestsHelper, onCorpWin, &questsOnCorpWin);

// Unlike the helpers, this class stands for real objects that belong to the game. A script holds a
// handle that goes dead with the quest, so it should fetch the quest again and not store it for
// long.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Quest, memberOwned);
// The members are bound directly with their own signatures; changing a parameter or return type in
// Quest changes what scripts pass or receive.
KIV_LUA_METHOD(Quest, canClaimReward, &Quest::canClaimReward);
KIV_LUA_METHOD(Quest, getActionType, &Quest::getActionType);
KIV_LUA_METHOD(Quest, getGroup, &Quest::getGroup);
KIV_LUA_METHOD(Quest, getName, &Quest::getName);
KIV_LUA_METHOD(Quest, getProgress, &Quest::getProgress);
KIV_LUA_METHOD(Quest, getTargetCount, &Quest::getTargetCount);
KIV_LUA_METHOD(Quest, getTargetBuildingType, &Quest::getTargetBuildingType);
KIV_LUA_METHOD(Quest, getRewardTitanCount, &Quest::getRewardTitanCount);
KIV_LUA_METHOD(Quest, getRewardEnergyCount, &Quest::getRewardEnergyCount);
KIV_LUA_METHOD(Quest, getRewardCrystalsCount, &Quest::getRewardCrystalsCount);
KIV_LUA_METHOD(Quest, getRewardIsModule, &Quest::getRewardIsModule);
KIV_LUA_METHOD(Quest, getRewardModuleType, &Quest::getRewardModuleType);
KIV_LUA_METHOD(Quest, getRewardModuleTier, &Quest::getRewardModuleTier);
KIV_LUA_METHOD(Quest, getRewardModuleLevel, &Quest::getRewardModuleLevel);
KIV_LUA_METHOD(Quest, isActive, &Quest::isActive);
KIV_LUA_METHOD(Quest, isActionCompleted, &Quest::isActionCompleted);
KIV_LUA_METHOD(Quest, isActionFailed, &Quest::isActionFailed);
KIV_LUA_METHOD(Quest, isRewardClaimed, &Quest::isRewardClaimed);
KIV_LUA_METHOD(Quest, isResourcesLoaded, &Quest::isResourcesLoaded);
// From here on the methods change the quest, while the ones above are queries by name and take
// effect on the same live object, so a later query sees the change.
KIV_LUA_METHOD(Quest, setProgressForManual, &Quest::setProgressForManual);
KIV_LUA_METHOD(Quest, setCompleteManual, &Quest::setCompleteManual);
KIV_LUA_METHOD(Quest, setFailedManual, &Quest::setFailedManual);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(TutorialHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(T, addNecessaryResources, &addNecessaryResources);
// Bound straight to Tutorial, without the lookup that addNecessaryResources goes through, so no
// fallback applies to these two.
KIV_LUA_CLASS_FUNCTION(T, getInfo_getReferenceNumMissions, &Tutorial::getInfo_getReferenceNumMissions);
KIV_LUA_CLASS_FUNCTION(T, getInfo_getReferenceMissionName, &Tutorial::getInfo_getReferenceMissionName);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(TutorialManagerHelper, classFunctions);
// Themes are addressed by index: a script gets one from getThemeIndex or addNewTheme and hands it
// to the other functions, and should test for -1 in between.
KIV_LUA_CLASS_FUNCTION(M, getNumThemes, &themesCount);
KIV_LUA_CLASS_FUNCTION(M, getThemeIndex, &themeIndex);
KIV_LUA_CLASS_FUNCTION(M, addNewTheme, &addNewTheme);
KIV_LUA_CLASS_FUNCTION(M, getThemeCompleteSteps, &themeCompleteSteps);
KIV_LUA_CLASS_FUNCTION(M, getThemeParamBool, &themeParamBool);
KIV_LUA_CLASS_FUNCTION(M, getThemeParamInt, &themeParamInt);
KIV_LUA_CLASS_FUNCTION(M, getThemeParamString, &themeParamString);

using U = luaKiv::Unsigned;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UnlocksHelper, classFunctions);
// The last argument states the signature for the script side: the value is read as
// luaKiv::Unsigned although unlockState takes an int. The plain macro would use the function's own
// types.
KIV_LUA_CLASS_FUNCTION_AS(UnlocksHelper, getState, &unlockState, int(U));

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(MissionsHelper, classFunctions);
// A script calls this first and then the methods of the object it returns; without a base it gets
// nil and must stop there.
KIV_LUA_CLASS_FUNCTION(MissionsHelper, getMissionsHelper, &missions);
using Mi = gameAPI::Missions;
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Mi, memberOwned);
// Mission arguments are read as luaKiv::Unsigned throughout this class, so all its methods treat a
// script's number alike. A new method that takes a mission should state its signature in the same
// way.
KIV_LUA_METHOD_AS(Mi, abortMission, &Mi::abortMission, void(U));
KIV_LUA_METHOD_AS(Mi, claimReward, &Mi::claimReward, void(U));
KIV_LUA_METHOD_AS(Mi, getMissionCounter, &Mi::getMissionCounter, int(U));
KIV_LUA_METHOD_AS(Mi, getMissionOldCounter, &Mi::getMissionOldCounter, int(U));
KIV_LUA_METHOD_AS(Mi, getMissionOptionalTarget, &Mi::getMissionOptionalTarget, int(U));
KIV_LUA_METHOD_AS(Mi, getMissionRequired, &Mi::getMissionRequired, int(U));
// Here the result is stated as U as well, so it passes through the same unsigned conversion as the
// argument.
KIV_LUA_METHOD_AS(Mi, getMissionRewardCrystals, &Mi::getMissionRewardCrystals, U(U));
KIV_LUA_METHOD_AS(Mi, getMissionRewardHeroCardsCount, &Mi::getMissionRewardHeroCardsCount, U(U));
KIV_LUA_METHOD_AS(Mi, getMissionRewardHeroCardsType, &Mi::getMissionRewardHeroCardsType, int(U));
KIV_LUA_METHOD_AS(Mi, getMissionState, &Mi::getMissionState, int(U));
KIV_LUA_METHOD_AS(Mi, getMissionType, &Mi::getMissionType, int(U));
KIV_LUA_METHOD_AS(Mi, getMissionUpdateCounter, &Mi::getMissionUpdateCounter, int(U));
KIV_LUA_METHOD_AS(Mi, isNewMission, &Mi::isNewMission, bool(U));
KIV_LUA_METHOD(Mi, isValid, &Mi::isValid);
KIV_LUA_METHOD_AS(Mi, missionsCount, &Mi::missionsCount, unsigned());
KIV_LUA_METHOD(Mi, setMissionsSeen, &Mi::setMissionsSeen);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(DailyRewardsHelper, classFunctions);
// The second object that is fetched through the checked lookup; the event accessors below leave
// out the report.
KIV_LUA_CLASS_FUNCTION(DailyRewardsHelper, getDailyRewardsHelper, &dailyRewards);
using D = gameAPI::DailyRewards;
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(D, memberOwned);
KIV_LUA_METHOD(D, getCurrentDay, &D::getCurrentDay);
KIV_LUA_METHOD(D, checkCanTakeCurrentDay, &D::checkCanTakeCurrentDay);
KIV_LUA_METHOD_AS(D, claimReward, &D::claimReward, void(U));
KIV_LUA_METHOD_AS(D, getAdvisorAntimatterCount, &D::getAdvisorAntimatterCount, int(U));
KIV_LUA_METHOD_AS(D, getAdvisorCrystalsCount, &D::getAdvisorCrystalsCount, int(U));
KIV_LUA_METHOD_AS(D, getAntimatterCount, &D::getAntimatterCount, int(U));
// Methods with two U parameters read both numbers as unsigned. Those with one, such as
// getDayState, follow the same rule, so the number of U entries has to match the member's
// parameters.
KIV_LUA_METHOD_AS(D, getBuildingType, &D::getBuildingType, int(U, U));
KIV_LUA_METHOD_AS(D, getCrystalsCount, &D::getCrystalsCount, int(U));
KIV_LUA_METHOD_AS(D, getDayState, &D::getDayState, int(U));
KIV_LUA_METHOD_AS(D, getDaysCount, &D::getDaysCount, unsigned());
// Returns a module object where its neighbours return numbers, so the signature names the pointer
// type in full.
KIV_LUA_METHOD_AS(D, getModule, &D::getModule, gameAPI::Module*(U, U));
KIV_LUA_METHOD_AS(D, getModuleTier, &D::getModuleTier, int(U, U));
KIV_LUA_METHOD_AS(D, getPowerUpTarget, &D::getPowerUpTarget, int(U, U));
KIV_LUA_METHOD_AS(D, getPowerUpType, &D::getPowerUpType, int(U, U));
KIV_LUA_METHOD_AS(D, getResourceType, &D::getResourceType, int(U, U));
KIV_LUA_METHOD_AS(D, getRewardItemCount, &D::getRewardItemCount, int(U, U));
KIV_LUA_METHOD_AS(D, getRewardItemPercent, &D::getRewardItemPercent, int(U, U));
KIV_LUA_METHOD_AS(D, getRewardType, &D::getRewardType, int(U, U));
KIV_LUA_METHOD_AS(D, getRewardsCount, &D::getRewardsCount, U(U));
KIV_LUA_METHOD_AS(D, getUnitType, &D::getUnitType, int(U, U));
// Bound to the function above and not to the member, so scripts get a whole number within the int
// range.
KIV_LUA_METHOD(D, getUpdateTableRemainingTime, &updateTableRemainingTime);
KIV_LUA_METHOD_AS(D, isCurrentDay, &D::isCurrentDay, bool(U));
KIV_LUA_METHOD(D, isValid, &D::isValid);
KIV_LUA_METHOD(D, onBuildBuilding, &D::onBuildBuilding);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(EventMissionsHelper, classFunctions);
// Gives nil between scenes without any message, so the script's own test is the only sign that the
// object is not there.
KIV_LUA_CLASS_FUNCTION(EventMissionsHelper, getEventMissionsHelper, &eventMissions);
using EM = gameAPI::EventMissions;
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(EM, memberOwned);
KIV_LUA_METHOD(EM, clearNotifications, &EM::clearNotifications);
KIV_LUA_METHOD_AS(EM, getBuildingLevel, &EM::getBuildingLevel, int(U));
KIV_LUA_METHOD_AS(EM, getBuildingType, &EM::getBuildingType, int(U));
KIV_LUA_METHOD_AS(EM, getMissionCounter, &EM::getMissionCounter, int(U));
KIV_LUA_METHOD_AS(EM, getMissionOldCounter, &EM::getMissionOldCounter, int(U));
KIV_LUA_METHOD_AS(EM, getMissionRequired, &EM::getMissionRequired, int(U));
KIV_LUA_METHOD_AS(EM, getMissionReward, &EM::getMissionReward, int(U));
KIV_LUA_METHOD_AS(EM, getMissionState, &EM::getMissionState, int(U));
KIV_LUA_METHOD_AS(EM, getMissionType, &EM::getMissionType, int(U));
KIV_LUA_METHOD_AS(EM, getNotificationMissionId, &EM::getNotificationMissionId, int(U));
KIV_LUA_METHOD_AS(EM, getNotificationType, &EM::getNotificationType, int(U));
// The points are stated as U results with no argument, while the counters above are plain int
// results.
KIV_LUA_METHOD_AS(EM, getPoints, &EM::getPoints, U());
KIV_LUA_METHOD_AS(EM, getSavedPoints, &EM::getSavedPoints, U());
KIV_LUA_METHOD_AS(EM, isNewMission, &EM::isNewMission, bool(U));
KIV_LUA_METHOD_AS(EM, missionsCount, &EM::missionsCount, unsigned());
KIV_LUA_METHOD_AS(EM, notificationsCount, &EM::notificationsCount, unsigned());
KIV_LUA_METHOD(EM, setMissionsSeen, &EM::setMissionsSeen);
KIV_LUA_METHOD(EM, useSavedPoints, &EM::useSavedPoints);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(EventRewardsHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(EventRewardsHelper, getEventRewardsHelper, &eventRewards);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(gameAPI::EventRewards, memberOwned);
using ER = gameAPI::EventRewards;
// These use the members' own types, without the stated unsigned signatures of the mission classes.
KIV_LUA_METHOD(ER, getCurrentRewardIndex, &ER::getCurrentRewardIndex);
KIV_LUA_METHOD(ER, isCollected, &ER::isCollected);
KIV_LUA_METHOD(ER, isHighlighted, &ER::isHighlighted);
KIV_LUA_METHOD(ER, getNum, &ER::getNum);
KIV_LUA_METHOD(ER, getNumCollected, &ER::getNumCollected);
KIV_LUA_METHOD(ER, getPoints, &ER::getPoints);

using E = gameAPI::PeriodicalEvent;
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PeriodicalEventHelper, classFunctions);
// The event object comes from here; the methods below need it, with the exception of the class
// function getIsFirstLaunchBySession.
KIV_LUA_CLASS_FUNCTION(PeriodicalEventHelper, getPeriodicalEvent, &periodicalEvent);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(E, memberOwned);
KIV_LUA_METHOD(E, getEventName, &E::getEventName);
KIV_LUA_METHOD(E, getEventDesc, &E::getEventDesc);
// The spelling of these names is what scripts call, so altering it here alone would break those
// calls.
KIV_LUA_METHOD(E, getEventPreviewTimetamp, &E::getEventPreviewTimetamp);
KIV_LUA_METHOD(E, getEventStartTimetamp, &E::getEventStartTimetamp);
KIV_LUA_METHOD(E, getEventFinishTimetamp, &E::getEventFinishTimetamp);
KIV_LUA_METHOD(E, getEventHQLevel, &E::getEventHQLevel);
KIV_LUA_METHOD(E, getConversionRate, &E::getConversionRate);
KIV_LUA_METHOD(E, getRewardType, &E::getRewardType);
KIV_LUA_METHOD(E, getArtifactType, &E::getArtifactType);
KIV_LUA_METHOD(E, getArtifactLevel, &E::getArtifactLevel);
KIV_LUA_METHOD(E, getHeroCloneType, &E::getHeroCloneType);
KIV_LUA_METHOD(E, getModuleType, &E::getModuleType);
KIV_LUA_METHOD(E, getModuleTier, &E::getModuleTier);
KIV_LUA_METHOD(E, getModuleLevel, &E::getModuleLevel);
KIV_LUA_METHOD(E, clearEventAutoAttackInfo, &E::clearEventAutoAttackInfo);
KIV_LUA_METHOD(E, doManualAutoAttack, &E::doManualAutoAttack);
KIV_LUA_METHOD(E, getEventAutoAttackAttackerName, &E::getEventAutoAttackAttackerName);
KIV_LUA_METHOD(E, getEventAutoAttackNextAttackBonus, &E::getEventAutoAttackNextAttackBonus);
KIV_LUA_METHOD(E, getEventAutoAttackNextAttackTimastamp, &E::getEventAutoAttackNextAttackTimastamp);
KIV_LUA_METHOD(E, getEventAutoAttackNextAttackerName, &E::getEventAutoAttackNextAttackerName);
KIV_LUA_METHOD(E, getEventAutoAttackResource, &E::getEventAutoAttackResource);
// Registered as a class function among methods: it runs without an event object, so it can be
// asked even when getPeriodicalEvent gives nil.
KIV_LUA_CLASS_FUNCTION(E, getIsFirstLaunchBySession, &E::getIsFirstLaunchBySession);
KIV_LUA_METHOD(E, hasEventAutoAttackInfo, &E::hasEventAutoAttackInfo);
KIV_LUA_METHOD(E, hasEventAutoNextAttackInfo, &E::hasEventAutoNextAttackInfo);
KIV_LUA_METHOD(E, isNeedShowEvent, &E::isNeedShowEvent);
KIV_LUA_METHOD(E, isNeedShowEventFinished, &E::isNeedShowEventFinished);
KIV_LUA_METHOD(E, isNeedSignAboutEvent, &E::isNeedSignAboutEvent);
KIV_LUA_METHOD(E, onShowFinishWindow, &E::onShowFinishWindow);
KIV_LUA_METHOD(E, setNeedShowEventFinished, &E::setNeedShowEventFinished);
// clang-format on

} // namespace lua_support::progress_helpers
