/*
 * Holds one player's unlock states, filled from the player message by load and then read or
 * changed one type at a time. Reads answer "not loaded" until a load has succeeded, and the
 * editor's locked state is worked out from the headquarters level instead of being taken as
 * stored. The static half picks whose unlocks count for the current star base and caches that
 * pointer, so setCurrentStarBase has to be called when the base changes. The table at the end
 * gives scripts the same numbers.
 */
#include "sources/gameapi/logic/unlocks/unlocks.h"

#include "native/lua/binding.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/player_info.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

namespace gameAPI {

namespace {

// Null means no base was set here, and the readers below fall back to getStarBase().
StarBase* gUnlocksStarBase = nullptr;
Unlocks* gCurrentUnlocks = nullptr;
// Handed out when there is no star base, so callers of getCurrentUnlocks can use the result
// without a null check.
Unlocks gTempUnlocks;

bool validType(int type) {
    return type >= kUnlockTypeFirst && type <= kUnlockTypeLast;
}

void logBadType(int type) {
    KIV_LOG_ERROR("Unlock type( %d ) incorrect! Valide range[ %d: %d ]\n", type, kUnlockTypeFirst,
                  kUnlockTypeLast);
}

} // namespace

// The result and mIsLoaded say different things. An empty list returns true but stays not loaded,
// and so does a list with a bad entry; false is kept for a null message or too many entries.
bool Unlocks::load(const game_logic::player_info::PlayerInfo* info) {
    mIsLoaded = false;
    if (!KIV_REPORT(info)) return false;
    mStates = emptyUnlockStates();
    const int count = info->unlocks_size();
    if (count == 0) return true;
    if (count > kUnlockTypeCount) {
        KIV_LOG_ERROR("Unlocks loaded states count( %d ) != states count in Enum( %d )\n", count,
                      kUnlockTypeCount);
        return false;
    }
    // Set before the loop so that a single bad entry can take it back. Entries stored ahead of the
    // bad one remain in mStates, but getState hides them while the flag is false.
    mIsLoaded = true;
    for (const auto& unlock : info->unlocks()) {
        const int type = unlock.type();
        const int state = unlock.state();
        if (!validType(type) || state < kUnlockStateLocked || state > kUnlockStateOpened) {
            KIV_LOG_ERROR(
                "Unlock type( %d ) with state( %d ) incorrect! Valid type range[ %d: %d ], state range "
                "[ %d: %d ]\n",
                type, state, kUnlockTypeFirst, kUnlockTypeLast, kUnlockStateLocked, kUnlockStateOpened);
            mIsLoaded = false;
            break;
        }
        mStates[type] = state;
    }
    return true;
}

int Unlocks::getState(int type) const {
    if (!validType(type)) {
        logBadType(type);
        return kUnlockStateNotLoaded;
    }
    if (!mIsLoaded) {
        KIV_LOG_WARNING("Unlocks isn't loaded, return state(%d) value: NOTLOADED!\n", type);
        return kUnlockStateNotLoaded;
    }
    const int state = unlockState(mStates, type);
    // Only an editor that is neither in tutorial nor opened goes on to the level check. With
    // headquarters at level 5 it reads as tutorial, at level 4 or with no base as locked; mStates
    // itself is not changed.
    if (state == kUnlockStateTutorial || state == kUnlockStateOpened || type != EDITOR) return state;
    // The editor opens for its tutorial once the headquarters is above level 4.
    StarBase* starBase = gUnlocksStarBase ? gUnlocksStarBase : getStarBase();
    return starBase && starBase->getHeadquartersLevel() > 4 ? kUnlockStateTutorial : kUnlockStateLocked;
}

// The type is checked here first so that an unknown one reads as not locked, whatever getState
// would answer for it.
bool Unlocks::isStateLocked(int type) const {
    if (!validType(type)) {
        logBadType(type);
        return false;
    }
    return isUnlockStateLocked(getState(type));
}

void Unlocks::openState(int type) {
    if (!mIsLoaded) {
        KIV_LOG_ERROR("Fail openUnlock state_type( %d ): Unlucks struct don't load!\n", type);
        return;
    }
    if (!validType(type)) {
        logBadType(type);
        return;
    }
    if (getState(type) == kUnlockStateNotLoaded) {
        KIV_LOG_WARNING("Fail open Unlock state_type( %d ) not loaded.\n", type);
        return;
    }
    // The local state opens before the server is told, and a failed send is only logged, so the
    // feature stays open in memory.
    mStates[type] = kUnlockStateOpened;
    if (!protocol::starBaseAction(
            protocol::sbaSetUnlockState,
            {{"unlock_type", int32_t(type)}, {"unlock_state", int32_t(kUnlockStateOpened)}}))
        KIV_LOG_ERROR("Failed send Action to open state_type( %d )!\n", type);
}

void Unlocks::setState(int type, int state) {
    // The casts let one comparison cover both ends: -1 becomes 4294967295 and is refused. Unlike
    // openState, this neither needs a finished load nor sends anything.
    if (!KIV_REPORT_MSG((unsigned)type < mStates.size(), "(uint)type < ARR_SZ(mStates)") ||
        !KIV_REPORT_MSG((unsigned)state < 4u, "(uint)state < (uint)Unlocks::UnlockState::NUM"))
        return;
    mStates[type] = state;
}

Unlocks* Unlocks::getCurrentUnlocks() {
    if (gCurrentUnlocks) return gCurrentUnlocks;
    StarBase* starBase = gUnlocksStarBase ? gUnlocksStarBase : getStarBase();
    if (!starBase) {
        KIV_LOG_ERROR("StarBase isn't exist! return temp Unlocks\n");
        KIV_REPORT_MSG(false, "starBase");
        return &gTempUnlocks;
    }
    PlayerInfo* info = starBase->getPlayerInfo();
    // Guest mode shows the visited player's unlocks, attack and replay modes the attacker's. The
    // mode is read only while the cache is empty, so a later mode change counts once
    // setCurrentStarBase has cleared it.
    if (starBase->getMode() == StarBase::modeGuest) info = starBase->getGuestInfo()->getPlayerInfo();
    if (starBase->getMode() == StarBase::modeAttack || starBase->getMode() == StarBase::modeReplay)
        info = starBase->getAttackInfo()->getAttackerPlayerInfo();
    gCurrentUnlocks = info->getUnlocks();
    return gCurrentUnlocks;
}

void Unlocks::setCurrentStarBase(StarBase* starBase) {
    gUnlocksStarBase = starBase;
    // The cached pointer came from the previous base's player, so it must go together with that
    // base.
    gCurrentUnlocks = nullptr;
}

} // namespace gameAPI

// The values scripts name as fields of UnlockType, UnlockState.
namespace {
// UnlockType counts from MAIN = 1, which makes HEROES 16 and NUM 17, one past the last type.
constexpr luaKiv::EnumEntry kUnlockScriptConstants[] = {
    {"UnlockType", "MAIN", gameAPI::Unlocks::MAIN},
    {"UnlockType", "QUESTS", gameAPI::Unlocks::QUESTS},
    {"UnlockType", "MISSIONS", gameAPI::Unlocks::MISSIONS},
    {"UnlockType", "DAILY_REWARDS", gameAPI::Unlocks::DAILY_REWARDS},
    {"UnlockType", "MODULES", gameAPI::Unlocks::MODULES},
    {"UnlockType", "RATING", gameAPI::Unlocks::RATING},
    {"UnlockType", "LEAGUE_ROUND", gameAPI::Unlocks::LEAGUE_ROUND},
    {"UnlockType", "ANTIMATTER", gameAPI::Unlocks::ANTIMATTER},
    {"UnlockType", "REVENGE", gameAPI::Unlocks::REVENGE},
    {"UnlockType", "CORPORATION", gameAPI::Unlocks::CORPORATION},
    {"UnlockType", "CORPORATION_PART2", gameAPI::Unlocks::CORPORATION_PART2},
    {"UnlockType", "CORPORATION_WAR", gameAPI::Unlocks::CORPORATION_WAR},
    {"UnlockType", "RAID", gameAPI::Unlocks::RAID},
    {"UnlockType", "DUEL", gameAPI::Unlocks::DUEL},
    {"UnlockType", "EDITOR", gameAPI::Unlocks::EDITOR},
    {"UnlockType", "HEROES", gameAPI::Unlocks::HEROES},
    {"UnlockType", "NUM", gameAPI::Unlocks::NUM},
    {"UnlockState", "LOCKED", gameAPI::kUnlockStateLocked},
    {"UnlockState", "TUTORIAL", gameAPI::kUnlockStateTutorial},
    {"UnlockState", "OPENED", gameAPI::kUnlockStateOpened},
    {"UnlockState", "NOTLOADED", gameAPI::kUnlockStateNotLoaded},
};
} // namespace
KIV_LUA_ENUMS(kUnlockScriptConstants);
