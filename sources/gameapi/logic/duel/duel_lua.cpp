/*
 * Ties script method names to the getters and requests of DuelInfo and DuelState, mostly by a
 * direct member pointer. Where a member pointer does not fit, a free function above the
 * registrations takes the object as its first argument: it reads one field of a Player or Reward,
 * or hands a state out as a pointer. A script goes from a DuelInfo to its current or a history
 * DuelState and reads players, rewards and units from there. Loading and status changes are not
 * bound, so the script can read and make requests but not write a state directly.
 */
#include "sources/gameapi/logic/duel/duel_lua.h"

#include <type_traits>
#include <utility>

namespace {

using gameAPI::DuelInfo;
using gameAPI::DuelState;
using Player = DuelState::Player;
using Reward = DuelState::Reward;

// A field of the player at index; the neutral value outside the players (reported by getPlayer).
template <auto Field> auto duelPlayerField(DuelState& state, int index) {
    using Value = std::remove_cvref_t<decltype(std::declval<const Player&>().*Field)>;
    // The lookup is done once and its null checked in both branches, so an index outside the list
    // gives "" for id and 0 for wins.
    const Player* player = state.getPlayer(index);
    // Text fields are recognised by having c_str(). The choice must be made at compile time: with
    // a plain if, the two returns would deduce different types for a field such as id. A text
    // comes back as a pointer into the player, so it must be used before the state is reloaded or
    // destroyed; other fields are copied.
    if constexpr (requires(const Value& v) { v.c_str(); })
        return player ? (player->*Field).c_str() : "";
    else
        return player ? player->*Field : Value{};
}

// The field is a template argument, so each instantiation is a function of its own whose address a
// registration can take. The value returned is a copy.
template <auto Field> auto duelConfigReward(DuelState& state) {
    return state.getConfigReward().*Field;
}
// A Reward that nothing has filled reads as its member defaults, such as moduleType 35, moduleTier
// 3 and miniBoostTarget -1, so a plausible module type alone does not prove a module: isModule
// must be read too.
template <auto Field> auto duelRealReward(DuelState& state) {
    return state.getRealReward().*Field;
}

// The info offers its state as const, while the functions bound for DuelState take a non-const
// one. The cast is well defined because the state is a non-const member of a non-const info. The
// address stays the same for the info's lifetime, and a later answer changes the contents behind
// it.
DuelState* currentDuelState(DuelInfo& info) {
    return const_cast<DuelState*>(&info.getCurrentDuelState());
}
// The state belongs to the info's history, so a script should fetch it by index again once the
// history has been reloaded.
DuelState* duelHistory(DuelInfo& info, int index) {
    return const_cast<DuelState*>(info.getDuelHistory(index));
}

} // namespace

// Scripts find a method by the name in the second argument: renaming one here still compiles but
// breaks the scripts that use it.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(DuelInfo, memberOwned);
KIV_LUA_METHOD(DuelInfo, getCurrentDuelState, &currentDuelState);
KIV_LUA_METHOD(DuelInfo, getCurrentDuelStatus, &DuelInfo::getCurrentDuelStatus);
KIV_LUA_METHOD(DuelInfo, getCurrentWins, &DuelInfo::getCurrentWins);
KIV_LUA_METHOD(DuelInfo, getDuelHistory, &duelHistory);
KIV_LUA_METHOD(DuelInfo, getDuelHistoryNum, &DuelInfo::getDuelHistoryNum);
KIV_LUA_METHOD(DuelInfo, getLoses, &DuelInfo::getLoses);
KIV_LUA_METHOD(DuelInfo, getRank, &DuelInfo::getRank);
KIV_LUA_METHOD(DuelInfo, getTotalWins, &DuelInfo::getTotalWins);
KIV_LUA_METHOD(DuelInfo, getWinsStreak, &DuelInfo::getWinsStreak);
// Needed beside getDuelHistoryNum, which gives 0 both before the history loads and for a loaded
// history without duels.
KIV_LUA_METHOD(DuelInfo, isHistoryLoaded, &DuelInfo::isHistoryLoaded);
KIV_LUA_METHOD(DuelInfo, isValid, &DuelInfo::isValid);
KIV_LUA_METHOD(DuelInfo, requestClaimReward, &DuelInfo::requestClaimReward);
KIV_LUA_METHOD(DuelInfo, requestClear, &DuelInfo::requestClear);
KIV_LUA_METHOD(DuelInfo, requestCurrentDuelState, &DuelInfo::requestCurrentDuelState);
KIV_LUA_METHOD(DuelInfo, requestDuelHistory, &DuelInfo::requestDuelHistory);
KIV_LUA_METHOD(DuelInfo, requestSearch, &DuelInfo::requestSearch);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(DuelState, memberOwned);
// The configured reward shows five fields, with a module's tier but not its type or level; the
// real reward below shows all ten.
KIV_LUA_METHOD(DuelState, getConfigReward_Antimatter, &duelConfigReward<&Reward::antimatter>);
KIV_LUA_METHOD(DuelState, getConfigReward_Crystals, &duelConfigReward<&Reward::crystals>);
KIV_LUA_METHOD(DuelState, getConfigReward_IsModule, &duelConfigReward<&Reward::isModule>);
KIV_LUA_METHOD(DuelState, getConfigReward_Medals, &duelConfigReward<&Reward::medals>);
KIV_LUA_METHOD(DuelState, getConfigReward_ModuleTier, &duelConfigReward<&Reward::moduleTier>);
KIV_LUA_METHOD(DuelState, getRealReward_Antimatter, &duelRealReward<&Reward::antimatter>);
KIV_LUA_METHOD(DuelState, getRealReward_Crystals, &duelRealReward<&Reward::crystals>);
KIV_LUA_METHOD(DuelState, getRealReward_IsModule, &duelRealReward<&Reward::isModule>);
KIV_LUA_METHOD(DuelState, getRealReward_Medals, &duelRealReward<&Reward::medals>);
KIV_LUA_METHOD(DuelState, getRealReward_MiniBoostTarget, &duelRealReward<&Reward::miniBoostTarget>);
KIV_LUA_METHOD(DuelState, getRealReward_MiniBoostType, &duelRealReward<&Reward::miniBoostType>);
KIV_LUA_METHOD(DuelState, getRealReward_ModuleLevel, &duelRealReward<&Reward::moduleLevel>);
KIV_LUA_METHOD(DuelState, getRealReward_ModuleTier, &duelRealReward<&Reward::moduleTier>);
KIV_LUA_METHOD(DuelState, getRealReward_ModuleType, &duelRealReward<&Reward::moduleType>);
KIV_LUA_METHOD(DuelState, getRealReward_Speedup, &duelRealReward<&Reward::speedup>);
KIV_LUA_METHOD(DuelState, getFinishTimestamp, &DuelState::getFinishTimestamp);
KIV_LUA_METHOD(DuelState, getWinToNextLevel, &DuelState::getWinToNextLevel);
KIV_LUA_METHOD(DuelState, isFake, &DuelState::isFake);
KIV_LUA_METHOD(DuelState, isValid, &DuelState::isValid);
// The index reaches getPlayer unchanged. As "", 0 and false are also possible real values, a
// script should stay below getPlayersNum rather than look for them as an end mark.
KIV_LUA_METHOD(DuelState, getPlayerCorporationId, &duelPlayerField<&Player::corporationId>);
KIV_LUA_METHOD(DuelState, getPlayerCorporationName, &duelPlayerField<&Player::corporationName>);
KIV_LUA_METHOD(DuelState, getPlayerCountry, &duelPlayerField<&Player::country>);
KIV_LUA_METHOD(DuelState, getPlayerDestroyPercent, &duelPlayerField<&Player::destroyPercent>);
KIV_LUA_METHOD(DuelState, getPlayerFinishTimestamp, &duelPlayerField<&Player::finishTimestamp>);
KIV_LUA_METHOD(DuelState, getPlayerGoldNick, &duelPlayerField<&Player::goldNick>);
KIV_LUA_METHOD(DuelState, getPlayerId, &duelPlayerField<&Player::id>);
KIV_LUA_METHOD(DuelState, getPlayerIsLooser, &duelPlayerField<&Player::isLooser>);
KIV_LUA_METHOD(DuelState, getPlayerIsWinner, &duelPlayerField<&Player::isWinner>);
KIV_LUA_METHOD(DuelState, getPlayerLoses, &duelPlayerField<&Player::loses>);
KIV_LUA_METHOD(DuelState, getPlayerMatchId, &duelPlayerField<&Player::matchId>);
KIV_LUA_METHOD(DuelState, getPlayerName, &DuelState::getPlayerName);
KIV_LUA_METHOD(DuelState, getPlayerOpponentWins, &duelPlayerField<&Player::opponentWins>);
KIV_LUA_METHOD(DuelState, getPlayerStreak, &DuelState::getPlayerStreak);
KIV_LUA_METHOD(DuelState, getPlayerWins, &DuelState::getPlayerWins);
KIV_LUA_METHOD(DuelState, getPlayersNum, &DuelState::getPlayersNum);
KIV_LUA_METHOD(DuelState, getPriceCrystal, &DuelState::getPriceCrystal);
KIV_LUA_METHOD(DuelState, getRank, &DuelState::getRank);
KIV_LUA_METHOD(DuelState, getRequiredUnitLevel, &DuelState::getRequiredUnitLevel);
KIV_LUA_METHOD(DuelState, getRequiredUnitType, &DuelState::getRequiredUnitType);
KIV_LUA_METHOD(DuelState, getRequiredUnitsNum, &DuelState::getRequiredUnitsNum);
KIV_LUA_METHOD(DuelState, getStatus, &DuelState::getStatus);
KIV_LUA_METHOD(DuelState, getUpdatePeriodState, &DuelState::getUpdatePeriodState);
