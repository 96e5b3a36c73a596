// The player's figures (name, rank, experience, crystals, trophies, country, duel state and
// unlock states), the visited player of a guest visit and the player's corporation.
#pragma once

#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/logic/progress/unlocks.h"

#include <cstdint>

namespace game_logic::player_info {
class PlayerInfo;
}

namespace gameAPI {

// The player's rank marks.
class PlayerRank {
public:
    void setGoldNick(bool goldNick) { mGoldNick = goldNick; }
    bool isGoldNick() const { return mGoldNick; }

private:
    bool mGoldNick = false;
};

// The player's league.
class PlayerLeague {
public:
    int getLeagueId() const { return mLeagueId; }
    void setLeagueId(int leagueId) { mLeagueId = leagueId; }
    void raiseLeague() { ++mLeagueId; } // one league up; the top league's bound comes with the league table

private:
    int mLeagueId = 0;
};

class PlayerInfo {
public:
    // False when a resource entry names no resource (the rest is loaded).
    bool load(const game_logic::player_info::PlayerInfo& info);

    const char* getName() const { return mName.c_str(); }
    int getCrystals() const { return mCrystals; }
    void setCrystals(int crystals) { mCrystals = crystals; }
    int getExp() const { return mExp; }
    void setExp(int exp) { mExp = exp; }
    int getRank() const { return mRank; }
    void setRank(int rank) { mRank = rank; }
    int getTrophies() const { return mTrophies; }
    int getAntimatter() const { return mAntimatter; }
    // The record's amount and storage capacity of a resource; -1 for a type that is none.
    int getResource(int resourceType) const;
    int getResourceCapacity(int resourceType) const;
    void setAntimatter(int antimatter) { mAntimatter = antimatter; }
    int getForceUnitCounter() const { return mForceUnitCounter; }
    void setForceUnitCounter(int counter) { mForceUnitCounter = counter; }
    const char* getDetectedCountryCode() const { return mDetectedCountryCode.c_str(); }
    void setDetectedCountryCode(const char* code) { mDetectedCountryCode.assignTruncated(code ? code : ""); }
    DuelInfo* getDuelInfo() { return &mDuelInfo; }
    Unlocks* getUnlocks() { return &mUnlocks; }
    int getEventPoints() const { return mEventPoints; }                   // 0 or more
    int getRemainingEventPoints() const { return mRemainingEventPoints; } // saved on the server
    PlayerRank* getPlayerRank() { return &mPlayerRank; }
    PlayerLeague* getLeague() { return &mLeague; }
    bool isLoaded() const { return mLoaded; }

private:
    SimpleString<64> mName;
    int mExp = 0;
    int mRank = 0;
    int mTrophies = 0;
    int mCrystals = 0;
    int mAntimatter = 0;
    int mResources[3] = {};
    int mCapacities[3] = {};
    int mForceUnitCounter = 0;
    SimpleString<3> mDetectedCountryCode;
    DuelInfo mDuelInfo;
    Unlocks mUnlocks;
    int mEventPoints = 0;
    int mRemainingEventPoints = 0;
    PlayerRank mPlayerRank;
    PlayerLeague mLeague;
    bool mLoaded = false;
};

} // namespace gameAPI
