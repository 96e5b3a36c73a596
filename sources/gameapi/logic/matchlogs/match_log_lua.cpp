// The script classes MatchLog and MatchLogsHelper. The helper's class functions work on the match
// log list of the current star base; without one they report it and give their empty values.
#include "sources/gameapi/logic/matchlogs/match_log_lua.h"

#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/modules/locked_box_lua.h"
#include "sources/gameapi/logic/modules/module_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

#include <functional>

namespace gameAPI {
// Holds no data: it is the C++ type under which the script class is registered, while the state
// stays in MatchLogList.
struct MatchLogsHelper {};
} // namespace gameAPI

KIV_LUA_CLASS(gameAPI::MatchLogsHelper, "MatchLogsHelper");

namespace {

using gameAPI::MatchLog;
using gameAPI::MatchLogList;
using gameAPI::MatchLogsHelper;
using gameAPI::PlayerInfo;

// One value of one side's player record.
template <PlayerInfo* (MatchLog::*Side)(), auto Read> auto sideValue(MatchLog& log) {
    // Side picks the player and Read picks the value. std::invoke lets Read be a member function
    // such as PlayerInfo::getName or a free function taking PlayerInfo&, such as rankMedals. The
    // auto return type drops references, so a getter that returns one gives the script a copy.
    return std::invoke(Read, *(log.*Side)());
}
// The side's rating: the rating part of its rank record, which the side's player record attaches
// for scripts (the rating is the rank's first member, so it shares the rank's handle).
template <PlayerInfo* (MatchLog::*Side)()> gameAPI::PlayerRating* sideRating(MatchLog& log) {
    return (log.*Side)()->getPlayerRank()->getRating();
}
// The medals of the player's rank record; 0 when the record carried none.
int rankMedals(PlayerInfo& player) {
    // Scripts reach this as getAttackerPlayerTrophies and getDefenserPlayerTrophies. It reads the
    // player's record, whereas getNumTrophies gives the number stored for the match.
    return player.getPlayerRank()->rating().getMedals();
}
// Converts the script's unsigned value to the int that the log stores; the getter is registered
// with the same unsigned type, so both directions match. The script receives 0 as the result,
// where the member function returns nothing.
int setSharingCountdown(MatchLog& log, luaKiv::Unsigned seconds) {
    log.setSharingCountdown(int(seconds));
    return 0;
}

// The current base's list; without a base the report says so and the readers give their empty values.
MatchLogList* currentList() {
    // Looked up on each call and not kept, because the list belongs to a star base and another
    // base brings another list.
    gameAPI::StarBase* starBase = gameAPI::getStarBaseChecked();
    return starBase ? starBase->getMatchLogList() : nullptr;
}
bool makeMatchLogsRequest(const char* logType, const char* table, const char* function) {
    MatchLogList* list = currentList();
    // False covers several cases: no star base, an unknown log type, a type already loaded or
    // still waiting, and a request that could not be made. While the type waits, the new callback
    // name is taken over all the same.
    return list && list->makeMatchLogsRequest(logType, table, function);
}
int getNum(int type) {
    MatchLogList* list = currentList();
    return list ? list->getNum(type) : 0;
}
// The index is passed on unchanged, so scripts count from 0: with three logs the valid indexes are
// 0 to 2. The log stays owned by the list's pool, and null means no base, a bad type or a bad
// index.
MatchLog* getLog(int type, int index) {
    MatchLogList* list = currentList();
    return list ? list->getLog(type, index) : nullptr;
}
int getLastLogIndex(int type) {
    MatchLogList* list = currentList();
    // Gives -1 rather than 0, since 0 is a valid index; scripts must test for it before calling
    // getLog.
    return list ? list->getLastLogIndex(type) : -1;
}
int getNumNewLogs(int type) {
    MatchLogList* list = currentList();
    return list ? list->getNumNewLogs(type) : 0;
}

} // namespace

// Logs that getLog gives to scripts are elements of one array in MatchLogList, which is freed as a
// whole; a single log cannot be deleted by itself.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(MatchLog, memberOwned);
KIV_LUA_METHOD(MatchLog, getMatchId, &MatchLog::getMatchId);
KIV_LUA_METHOD(MatchLog, getTime, &MatchLog::getTime);
KIV_LUA_METHOD(MatchLog, getStartTime, &MatchLog::getStartTime);
KIV_LUA_METHOD(MatchLog, isValid, &MatchLog::isValid);
KIV_LUA_METHOD(MatchLog, isDeleted, &MatchLog::isDeleted);
KIV_LUA_METHOD(MatchLog, isRevenge, &MatchLog::isRevenge);
KIV_LUA_METHOD(MatchLog, isAttackerWin, &MatchLog::isAttackerWin);
KIV_LUA_METHOD(MatchLog, isNew, &MatchLog::isNew);
KIV_LUA_METHOD(MatchLog, resetIsNew, &MatchLog::resetIsNew);
KIV_LUA_METHOD_AS(MatchLog, sharingCountdown, &MatchLog::sharingCountdown, luaKiv::Unsigned());
KIV_LUA_METHOD(MatchLog, setSharingCountdown, &setSharingCountdown);
KIV_LUA_METHOD(MatchLog, getNumStars, &MatchLog::getNumStars);
KIV_LUA_METHOD(MatchLog, getNumTrophies, &MatchLog::getNumTrophies);
// The second argument is the name scripts call, so spellings such as Persent and Defenser are part
// of the script interface and cannot be changed here alone.
KIV_LUA_METHOD(MatchLog, getDestroyedPersent, &MatchLog::getDestroyedPersent);
KIV_LUA_METHOD(MatchLog, getAttackerPlayerID, &MatchLog::getAttackerPlayerID);
KIV_LUA_METHOD(MatchLog, getDefenserPlayerID, &MatchLog::getDefenserPlayerID);
KIV_LUA_METHOD(MatchLog, getAttackerInfoPtr, &MatchLog::getAttackerInfoPtr);
// Token pasting builds both names: with Attacker, the script name becomes getAttackerPlayerName
// and the C++ getter becomes getAttackerInfoPtr. The sideValue arguments stand in extra
// parentheses because the comma between their template arguments would otherwise split the macro
// argument; sideRating has one template argument and needs none.
#define KIV_MATCH_PLAYER_READERS(side, Side)                                                                 \
    KIV_LUA_METHOD(MatchLog, get##side##PlayerName,                                                          \
                   (&sideValue<&MatchLog::get##Side##InfoPtr, &PlayerInfo::getName>));                       \
    KIV_LUA_METHOD(MatchLog, get##side##PlayerGoldNick,                                                      \
                   (&sideValue<&MatchLog::get##Side##InfoPtr, &PlayerInfo::getGoldNick>));                   \
    KIV_LUA_METHOD(MatchLog, get##side##PlayerRank,                                                          \
                   (&sideValue<&MatchLog::get##Side##InfoPtr, &PlayerInfo::getRank>));                       \
    KIV_LUA_METHOD(MatchLog, get##side##PlayerRating, &sideRating<&MatchLog::get##Side##InfoPtr>);           \
    KIV_LUA_METHOD(MatchLog, get##side##PlayerTrophies,                                                      \
                   (&sideValue<&MatchLog::get##Side##InfoPtr, &rankMedals>))
KIV_MATCH_PLAYER_READERS(Attacker, Attacker);
// Gives the defender the same five readers, from getDefenserPlayerName to
// getDefenserPlayerTrophies, so a reader added to the macro appears for both sides.
KIV_MATCH_PLAYER_READERS(Defenser, Defenser);
#undef KIV_MATCH_PLAYER_READERS
KIV_LUA_METHOD(MatchLog, getAttackerCorpID, &MatchLog::getAttackerCorpID);
KIV_LUA_METHOD(MatchLog, getAttackerCorpName, &MatchLog::getAttackerCorpName);
KIV_LUA_METHOD(MatchLog, getDefenserCorpID, &MatchLog::getDefenserCorpID);
KIV_LUA_METHOD(MatchLog, getDefenserCorpName, &MatchLog::getDefenserCorpName);
KIV_LUA_METHOD(MatchLog, getAttackerCorpCrystals, &MatchLog::getAttackerCorpCrystals);
// Scripts walk the groups with indexes from 0 to this number minus 1; the saved units and
// technologies follow the same pattern, and heroes have a timestamp in place of a count.
KIV_LUA_METHOD(MatchLog, getNumSpawnedUnitGroups, &MatchLog::getNumSpawnedUnitGroups);
KIV_LUA_METHOD(MatchLog, getSpawnedUnitType, &MatchLog::getSpawnedUnitType);
KIV_LUA_METHOD(MatchLog, getSpawnedUnitCount, &MatchLog::getSpawnedUnitCount);
KIV_LUA_METHOD(MatchLog, getSpawnedUnitLevel, &MatchLog::getSpawnedUnitLevel);
KIV_LUA_METHOD(MatchLog, getNumSavedUnitGroups, &MatchLog::getNumSavedUnitGroups);
KIV_LUA_METHOD(MatchLog, getSavedUnitType, &MatchLog::getSavedUnitType);
KIV_LUA_METHOD(MatchLog, getSavedUnitCount, &MatchLog::getSavedUnitCount);
KIV_LUA_METHOD(MatchLog, getSavedUnitLevel, &MatchLog::getSavedUnitLevel);
KIV_LUA_METHOD(MatchLog, getNumUsedTechGroups, &MatchLog::getNumUsedTechGroups);
KIV_LUA_METHOD(MatchLog, getUsedTechType, &MatchLog::getUsedTechType);
KIV_LUA_METHOD(MatchLog, getUsedTechCount, &MatchLog::getUsedTechCount);
KIV_LUA_METHOD(MatchLog, getUsedTechLevel, &MatchLog::getUsedTechLevel);
KIV_LUA_METHOD(MatchLog, getNumUsedHeroes, &MatchLog::getNumUsedHeroes);
KIV_LUA_METHOD(MatchLog, getUsedHeroType, &MatchLog::getUsedHeroType);
KIV_LUA_METHOD(MatchLog, getUsedHeroLevel, &MatchLog::getUsedHeroLevel);
KIV_LUA_METHOD(MatchLog, getUsedHeroTimestamp, &MatchLog::getUsedHeroTimestamp);
KIV_LUA_METHOD(MatchLog, getGrabResources, &MatchLog::getGrabResources);
KIV_LUA_METHOD(MatchLog, getTechsRecreationCostByResource, &MatchLog::getTechsRecreationCostByResource);
KIV_LUA_METHOD(MatchLog, getNumRewardModules, &MatchLog::getNumRewardModules);
KIV_LUA_METHOD(MatchLog, getRewardModule, &MatchLog::getRewardModule);
KIV_LUA_METHOD(MatchLog, getNumRewardLockedBoxes, &MatchLog::getNumRewardLockedBoxes);
KIV_LUA_METHOD(MatchLog, getRewardLockedBox, &MatchLog::getRewardLockedBox);
KIV_LUA_METHOD(MatchLog, getUnitsRecreationCostCrystals, &MatchLog::getUnitsRecreationCostCrystals);
KIV_LUA_METHOD(MatchLog, getUnitsRecreationCostCrystalsWithoutDiscount,
               &MatchLog::getUnitsRecreationCostCrystalsWithoutDiscount);
KIV_LUA_METHOD(MatchLog, getUnitsRecreationCostResourceCount, &MatchLog::getUnitsRecreationCostResourceCount);
KIV_LUA_METHOD(MatchLog, getUnitsRecreationTime, &MatchLog::getUnitsRecreationTime);
KIV_LUA_METHOD(MatchLog, isCanRecreateUnits, &MatchLog::isCanRecreateUnits);
KIV_LUA_METHOD(MatchLog, isSpaceBaseDetected, &MatchLog::isSpaceBaseDetected);
KIV_LUA_METHOD(MatchLog, getNeedShowAds, &MatchLog::getNeedShowAds);
// A class function, as the C++ function is static: scripts call it on MatchLog itself, with no log
// at hand.
KIV_LUA_CLASS_FUNCTION(MatchLog, getInfo_unitsRecreationCrystalsDiscountPercent,
                       &MatchLog::getInfo_unitsRecreationCrystalsDiscountPercent);
KIV_LUA_METHOD(MatchLog, canRecreateUnitsForCorporationCrystals,
               &MatchLog::canRecreateUnitsForCorporationCrystals);
KIV_LUA_METHOD(MatchLog, canRecreateUnitsForCrystals, &MatchLog::canRecreateUnitsForCrystals);
KIV_LUA_METHOD(MatchLog, canRecreateUnitsForResource, &MatchLog::canRecreateUnitsForResource);
KIV_LUA_METHOD(MatchLog, recreateUnitsForCorporationCrystals, &MatchLog::recreateUnitsForCorporationCrystals);
KIV_LUA_METHOD(MatchLog, recreateUnitsForCrystals, &MatchLog::recreateUnitsForCrystals);
KIV_LUA_METHOD(MatchLog, recreateUnitsForResource, &MatchLog::recreateUnitsForResource);

// Has class functions and no methods, so scripts need no instance of it.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(MatchLogsHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(MatchLogsHelper, makeMatchLogsRequest, &makeMatchLogsRequest);
// Bound straight to the static function, without currentList(), so it also works when there is no
// star base.
KIV_LUA_CLASS_FUNCTION(MatchLogsHelper, abortCallBack, &MatchLogList::abortCallBack);
KIV_LUA_CLASS_FUNCTION(MatchLogsHelper, getNum, &getNum);
KIV_LUA_CLASS_FUNCTION(MatchLogsHelper, getLog, &getLog);
KIV_LUA_CLASS_FUNCTION(MatchLogsHelper, getLastLogIndex, &getLastLogIndex);
KIV_LUA_CLASS_FUNCTION(MatchLogsHelper, getNumNewLogs, &getNumNewLogs);
