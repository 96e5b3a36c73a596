/*
 * Makes WarGames and its attack records usable from Lua. Plain getters are bound straight to the
 * class, while row and prize fields go through small adapters that take an index and return a
 * simple value. A script asks for the state, waits for onWarGamesLoaded, and then reads rows and
 * prizes by index up to the matching count. Attack records are a second registered class, reached
 * through a row.
 */
#include "sources/gameapi/logic/wargames/war_games_lua.h"

namespace {

using WarGames = gameAPI::WarGames;
using WarGames_AttackInfo = gameAPI::WarGames::AttackInfo;
using luaKiv::EnumEntry;

// Row and prize readers: an index outside the list is reported and gives the empty value.
const char* playerId(WarGames& games, int index) {
    // The returned text lies inside the row, which lives until the next parsed state answer or the
    // end of the WarGames object.
    const WarGames::PlayerInfo* row = games.getPlayer(index);
    return row ? row->id.c_str() : "";
}
const char* playerName(WarGames& games, int index) {
    const WarGames::PlayerInfo* row = games.getPlayer(index);
    return row ? row->name.c_str() : "";
}
const char* playerCorporationName(WarGames& games, int index) {
    const WarGames::PlayerInfo* row = games.getPlayer(index);
    return row ? row->corporationName.c_str() : "";
}
int playerRewardType(WarGames& games, int index) {
    const WarGames::PlayerInfo* row = games.getPlayer(index);
    // A bad index gives 0, which a real row can hold as well, so scripts should bound the index by
    // getScoreboardSize.
    return row ? row->rewardType : 0;
}
bool playerIsAttacking(WarGames& games, int index) {
    const WarGames::PlayerInfo* row = games.getPlayer(index);
    return row && row->isAttacking;
}
bool playerGoldNick(WarGames& games, int index) {
    const WarGames::PlayerInfo* row = games.getPlayer(index);
    return row && row->goldNick;
}
const char* rewardName(WarGames& games, int index) {
    // The index counts prize lines, not players, and runs below getRewardsCount.
    const WarGames::Reward* line = games.getReward(index);
    return line ? line->name.c_str() : "";
}
int rewardCount(WarGames& games, int index) {
    const WarGames::Reward* line = games.getReward(index);
    return line ? line->count : 0;
}
int rewardTier(WarGames& games, int index) {
    const WarGames::Reward* line = games.getReward(index);
    // Only module prizes set a tier; titan, energy and medals lines also read as 0.
    return line ? line->tier : 0;
}
// The flag belongs to the class, so the instance is ignored. It is there only to let scripts call
// this as a method.
void setNeedShowInHUD(WarGames&, bool need) {
    WarGames::setNeedShowInHUD(need);
}
bool isNeedShowInHUD(WarGames&) {
    return WarGames::isNeedShowInHUD();
}
uint32_t attackPercent(WarGames_AttackInfo& attack) {
    return attack.percent;
}
uint32_t attackDuration(WarGames_AttackInfo& attack) {
    return attack.duration;
}
const char* attackMatchId(WarGames_AttackInfo& attack) {
    return attack.matchId.c_str();
}

// The values run from 0 to 6. The last one, numWarGameStatus, is also what getStatus returns
// before any state answer has been taken in.
constexpr EnumEntry kWarGameStatus[] = {
    {"WarGames", "wgsInactive", WarGames::wgsInactive},
    {"WarGames", "wgsStarted", WarGames::wgsStarted},
    {"WarGames", "wgsActive", WarGames::wgsActive},
    {"WarGames", "wgsCountdown", WarGames::wgsCountdown},
    {"WarGames", "wgsBuffering", WarGames::wgsBuffering},
    {"WarGames", "wgsFinished", WarGames::wgsFinished},
    {"WarGames", "numWarGameStatus", WarGames::numWarGameStatus},
};

} // namespace

// The C++ constructor and destructor attach and detach each WarGames object, so its lifetime
// follows the star base module, not the script.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(WarGames, memberOwned);
KIV_LUA_METHOD(WarGames, getStatus, &WarGames::getStatus);
KIV_LUA_METHOD(WarGames, getCountdownTimestamp, &WarGames::getCountdownTimestamp);
KIV_LUA_METHOD(WarGames, getFinishTimestamp, &WarGames::getFinishTimestamp);
// Worked out anew at each call from the server time, so outside events with a fixed price it can
// fall while the countdown runs.
KIV_LUA_METHOD(WarGames, getCrystalsNumForFinishCountdown, &WarGames::getCrystalsNumForFinishCountdown);
KIV_LUA_METHOD(WarGames, getCrystalsReward, &WarGames::getCrystalsReward);
KIV_LUA_METHOD(WarGames, getIsEvent, &WarGames::getIsEvent);
KIV_LUA_METHOD(WarGames, getMaxPlayersNum, &WarGames::getMaxPlayersNum);
KIV_LUA_METHOD(WarGames, getCurrentPlayerId, &WarGames::getCurrentPlayerId);
KIV_LUA_METHOD(WarGames, getCurrentPlayerName, &WarGames::getCurrentPlayerName);
KIV_LUA_METHOD(WarGames, getCurrentPlayerCorporationName, &WarGames::getCurrentPlayerCorporationName);
KIV_LUA_METHOD(WarGames, getScoreboardSize, &WarGames::getScoreboardSize);
// Rows are numbered from 0, so the player in first place has index 0.
KIV_LUA_METHOD(WarGames, getPlayerId, &playerId);
KIV_LUA_METHOD(WarGames, getPlayerName, &playerName);
KIV_LUA_METHOD(WarGames, getPlayerCorporationName, &playerCorporationName);
KIV_LUA_METHOD(WarGames, getPlayerRewardType, &playerRewardType);
KIV_LUA_METHOD(WarGames, getPlayerIsAttacking, &playerIsAttacking);
KIV_LUA_METHOD(WarGames, getPlayerGoldNick, &playerGoldNick);
// Gives the record inside the row, not a copy, or null for a bad index. The next parsed state
// answer detaches and frees it, so scripts should fetch it again after onWarGamesLoaded.
KIV_LUA_METHOD(WarGames, getPlayerBestAttack, &WarGames::getPlayerBestAttack);
KIV_LUA_METHOD(WarGames, getPlayerLastAttack, &WarGames::getPlayerLastAttack);
// At most 3, even when the reward holds more items.
KIV_LUA_METHOD(WarGames, getRewardsCount, &WarGames::getRewardsCount);
KIV_LUA_METHOD(WarGames, getRewardName, &rewardName);
KIV_LUA_METHOD(WarGames, getRewardCount, &rewardCount);
KIV_LUA_METHOD(WarGames, getRewardTier, &rewardTier);
// Bound as class functions because they read the shared best attack and need no instance.
KIV_LUA_CLASS_FUNCTION(WarGames, getLastPercent, &WarGames::getLastPercent);
KIV_LUA_CLASS_FUNCTION(WarGames, getLastDuration, &WarGames::getLastDuration);
KIV_LUA_METHOD(WarGames, setNeedShowInHUD, &setNeedShowInHUD);
KIV_LUA_METHOD(WarGames, isNeedShowInHUD, &isNeedShowInHUD);
// Returns at once; the result arrives later through the onWarGamesLoaded callback, which is also
// called when the request fails.
KIV_LUA_METHOD(WarGames, requestCurrentState, &WarGames::requestCurrentState);
// Reports and sends nothing unless the status is countdown and the crystals suffice.
KIV_LUA_METHOD(WarGames, requestSkipCountdown, &WarGames::requestSkipCountdown);
KIV_LUA_METHOD(WarGames, requestClaimReward, &WarGames::requestClaimReward);
KIV_LUA_ENUMS(kWarGameStatus);

// Registered separately because onStateAnswer attaches the best and last attack of each row as
// objects of their own.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(WarGames_AttackInfo, memberOwned);
KIV_LUA_METHOD(WarGames_AttackInfo, getDestroyPercent, &attackPercent);
KIV_LUA_METHOD(WarGames_AttackInfo, getDestroyDuration, &attackDuration);
KIV_LUA_METHOD(WarGames_AttackInfo, getMatchId, &attackMatchId);
