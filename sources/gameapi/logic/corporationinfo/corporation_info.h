// The player's corporation as the base sees it: identity, level and experience, trophies, war
// state, the corporation's crystals, the bonuses of its level, the war rewards and the shop of
// corporation crystal packs.
#pragma once

#include "native/core/object_handles.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>

namespace game_logic::profile_data {
class CorporationInfo;
}

namespace gameAPI {

class CorporationInfo : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;

    bool load(const game_logic::profile_data::CorporationInfo& record);
    bool isValid() const { return mValid; }
    const char* getId() const { return mId.c_str(); }
    const char* getName() const { return mName.c_str(); }
    const char* getPlayerPosition() const { return mPlayerPosition.c_str(); }
    int getLevel() const { return mLevel; }
    int getExp() const { return mExp; }
    int getTrophies() const { return mTrophies; }
    int getCorporationCrystals() const { return mCorporationCrystals; }
    int getCorporationWarpoints() const { return mWarpoints; }
    bool isInWar() const { return mIsInWar; }
    int getOptionalValue7() const { return mOptionalValue7; }
    int getOptionalValue8() const { return mOptionalValue8; }
    void setOptionalValue7(int value) { mOptionalValue7 = value; }
    void setOptionalValue8(int value) { mOptionalValue8 = value; }
    float getTimeToNextRequestTroopsAvailable() const;

    void setId(const char* corporationId);
    void setName(const char* name);
    void setPlayerPosition(const char* playerPosition);
    void setLevel(int level); // 0 read as 1; the bonus level stays
    void setExp(int exp);
    void setTrophies(int trophies) { mTrophies = trophies; }
    void setCorporationWarpoints(int warpoints) { mWarpoints = warpoints; }
    void setIsInWar(bool inWar) { mIsInWar = inWar; }
    void setCorporationCrystals(int crystals);
    void addCorporationCrystals(int amount); // refused when the balance would go below 0
    void updateTimeToNextRequestTroopsFromString(const char* text);

    // N1 + (level - 2) * N2 from level 2 on, 0 below; within the int range.
    int getExpForLevel(int level) const;
    // Raises the level while the experience covers the next one; stops at a level that costs 0,
    // and after kMaxLevelsPerGain levels (logged): the rest stays experience.
    void addExp(int exp);
    // Levels one gain climbs at most: with costs rising by N2 >= 1 a gain of below 2^32 climbs
    // fewer than 92,682 levels; only a flat or falling formula (N2 <= 0) reaches the cap.
    static constexpr int kMaxLevelsPerGain = 1 << 17;
    static int getInfo_expForDonateTroops();

    // Level bonuses ("corporation_bonuces"): capacity of the current level, the rest of the level
    // received at load.
    int getPlayerCapacityBonus() const;
    float getBuildingsDamageCoef() const;
    float getBuildingsDefenseCoef() const;
    float getEnergyMiningCoef() const;
    float getTitanMiningCoef() const;
    float getTitanBonus() const { return getTitanMiningCoef(); }
    // Fixes the defence coefficient and the capacity bonus, as a level's entry would give them
    // (tests of the buildings that read them).
    void setBonuses(float buildingsDefenseCoef, int playerCapacityBonus);
    float getEnergyBonus() const { return getEnergyMiningCoef(); }

    // War rewards ("corporations").
    static const char* getInfo_warRewardType();
    static int getInfo_warGroupReward(int warGroupIndex, const char* forPlace);
    static int getInfo_warGroupSize(const char* forPlace);

    // Corporation crystal packs, named by their key in "corp_crystals_pack".
    static int getPacksCount();
    static const char* getPackName(int index);
    static int getPackAmount(const char* name);
    static int getPackCost(const char* name);
    static int getPackFreeAmount(const char* name);
    bool canBuyPack(const char* name) const;
    // Pays the player's crystals, adds the pack and sends the purchase; nothing when the
    // payment is refused.
    bool buyPack(const char* name);

private:
    bool ownMode() const;

    luaKiv::ScopedScriptObject mScriptObject{this}; // reachable from scripts while the base lives
    int levelBonus(int level, const char* key) const;

    bool mValid = false;
    SimpleString<128> mId;
    SimpleString<128> mName;
    int mLevel = 0;
    int mBonusLevel = 0;
    int mTrophies = 0;
    SimpleString<16> mPlayerPosition;
    int mOptionalValue7 = 0;
    int mOptionalValue8 = 0;
    int64_t mNextRequestTroopsTime = 0;
    int mExp = 0;
    int mExpN1 = 0;
    int mExpN2 = 0;
    bool mIsInWar = false;
    int mWarpoints = 0;
    int mCorporationCrystals = 0;
    bool mBonusesFixed = false;
    float mFixedDefenseCoef = 1.0f;
    int mFixedCapacityBonus = 0;
};

} // namespace gameAPI
