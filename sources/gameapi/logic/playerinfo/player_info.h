// One player's description: name, experience, rank, trophies, crystals, resources, league, duel
// counters, country codes, rank record, unlocks, event points and the corporation-join reward.
// The own player's instance (made with its star base) also renames the player, selects the
// country, collects the reward and keeps the force-unit counter; the others are only read.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/logic/playerleague/player_league.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"

#include <cstdint>

namespace game_logic::player_info {
class PlayerInfo;
}

namespace gameAPI {

class StarBase;
typedef SimpleString<64> PlayerName;
typedef SimpleString<4> CountryCode;

// Stores a name into a PlayerName: over 63 bytes it becomes its first 60 bytes (fewer to end on a
// UTF-8 boundary) and "..."; returns false when it was cut.
bool assignPlayerName(PlayerName& target, const char* name, uint32_t length);

class PlayerInfo : public event::Listener {
public:
    static constexpr int numResourceTypes = 3; // titan, energy, antimatter

    explicit PlayerInfo(StarBase* starBase = nullptr);
    ~PlayerInfo() override;
    PlayerInfo(const PlayerInfo&) = delete;
    PlayerInfo& operator=(const PlayerInfo&) = delete;

    // False for a null record, an unknown resource kind or a negative capacity: the instance then
    // keeps what it held.
    bool load(const game_logic::player_info::PlayerInfo* info);
    bool load(const game_logic::player_info::PlayerInfo& info) { return load(&info); }
    void onEvent(uint8_t eventId, void* data) override; // the player-name result

    const char* getName() const { return mName.c_str(); }
    int getExp() const { return mExp; }
    int getRank() const { return mRank; }
    int getTrophies() const { return mTrophies; }
    int getCrystals() const { return mCrystals; }
    bool isTutorial() const { return mIsTutorial; }
    bool isValid() const { return mIsValid; }
    bool isLoaded() const { return mIsValid; }
    int countNameSelected() const { return mCountNameSelected; }
    int getForceUnitCounter() const { return mForceUnitCounter; }
    int getEventPoints() const { return mEventPoints; }
    int getRemainingEventPoints() const { return mRemainingEventPoints; }
    const char* getDetectedCountryCode() const { return mDetectedCountryCode.c_str(); }
    const char* getSelectedCountryCode() const { return mSelectedCountryCode.c_str(); }
    bool hasReceivedCrystalsForCorporationJoin() const { return mHasReceivedCrystalsForCorporationJoin; }
    int getAmountCrystalsForCorporationJoin() const { return mAmountCrystalsForCorporationJoin; }
    PlayerLeague* getLeague() { return &mLeague; }
    DuelInfo* getDuelInfo() { return &mDuelInfo; }
    PlayerRank* getPlayerRank() { return &mPlayerRank; }
    Unlocks* getUnlocks() { return &mUnlocks; }
    bool getGoldNick() const { return mGoldNick; }
    // Amount and capacity of a resource type (0 to 2); -1 (reported) for any other.
    int getResource(int resourceType) const;
    int getResourceCapacity(int resourceType) const;
    int getAntimatter() const { return mResources[2]; }

    // Own player: true when the rename request was sent.
    bool setPlayerName(const char* name, bool setToZero);
    bool selectCountry(const char* countryCode); // two bytes; queues "set_country_code"
    int receiveCrystalsForCorporationJoin();     // the crystals credited, 0 when none
    void setForceUnitCounter(int v);

    // Setters of the star base and its developer actions.
    void setCrystals(int crystals) { mCrystals = crystals; }
    void setExp(int exp) { mExp = exp; }
    void setRank(int rank) { mRank = rank; }
    void setAntimatter(int antimatter) { mResources[2] = antimatter; }
    void _applyPlayerName(const PlayerName& name);
    // A code of exactly two bytes is stored in upper case; any other is reported and ignored.
    void setDetectedCountryCode(const char* code);
    void setSelectedCountryCode(const char* code);

private:
    StarBase* mStarBase;
    bool mIsValid = false;
    PlayerName mName;
    int mExp = 0;
    int mRank = 0;
    int mTrophies = 0;
    int mCrystals = 0;
    bool mIsTutorial = false;
    int mCountNameSelected = 0;
    bool mGoldNick = false;
    int mResources[numResourceTypes] = {};
    int mResourcesCapacity[numResourceTypes] = {};
    PlayerLeague mLeague;
    DuelInfo mDuelInfo;
    CountryCode mDetectedCountryCode;
    CountryCode mSelectedCountryCode;
    bool mHasReceivedCrystalsForCorporationJoin = false;
    int mAmountCrystalsForCorporationJoin = 0;
    int mForceUnitCounter = 0;
    bool mSetNameToZero = false;
    PlayerRank mPlayerRank;
    Unlocks mUnlocks;
    int mEventPoints = 0;
    int mRemainingEventPoints = 0;
    bool mNamePending = false; // registered for the player-name result
};

} // namespace gameAPI
