// The attack side of a star base: the live attack or replay state, match logs, revenge,
// corporation wars, war games and recruiting.
#pragma once

#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"
#include "sources/gameapi/logic/revenge/revenge.h"
#include "sources/gameapi/logic/wargames/war_games.h"

#include <cstdint>

namespace game_logic::profile_data {
class ProfileData;
class AttackModeData;
} // namespace game_logic::profile_data

namespace gameAPI {

class Building;

class AttackInfo : public StarBaseModule {
public:
    enum Status { sInvalid = 0, sInited, sPreview, sGoingToBattle, sBattle, sFinishing, sFinished };
    using StarBaseModule::StarBaseModule;
    void loadAttack(const game_logic::profile_data::AttackModeData& data);
    void loadReplay(const game_logic::profile_data::AttackModeData& data, const char* replay, int length);
    bool isValid() const { return mStatus >= sInited && mStatus <= sFinished; }
    int getStatus() const { return mStatus; }
    void setStatus(int status) { mStatus = status; }
    float getRemainingBattleTime() const { return mRemainingBattleTime; }
    void setRemainingBattleTime(float seconds) { mRemainingBattleTime = seconds; }
    void setBuildingDestroyed(int uid);
    bool inBattle() const { return mStatus == sBattle; }
    // A building took damage in the battle: the hit is reported, and a building that fell and
    // counts for the destroyed percentage advances it (sending "attack_progress" when it or the
    // headquarters flag changed). False outside the battle.
    bool buildingHit(Building* building, float damage, int percentDelta);
    void setCountedBuildings(int count) { mCountedCount = count; } // set as the battle starts
    int getDestroyedPercent() const;                               // 0 .. 100
    bool isHQDestroyed() const { return mHQDestroyed; }
    // What the attack loots: the percentages it applies to mines and storages (0 or less: the
    // configured default of the kind), and the amounts per resource type.
    struct Loot {
        bool ignoreCoefficients = false;
        int minePercent = 0;
        int storagePercent = 0;
        int64_t lootable[3] = {};
        int64_t released[3] = {};
    };
    Loot* getLoot() { return &mLoot; }
    // "resource_loot_percent" of the attack config for a building kind's name; 0 when missing.
    static int getInfo_resourceLootPercent(const char* typeName);
    int getDestroyedCount() const { return mDestroyedCount; }
    void update(float dt) { mUpdatedTime += dt; }
    float getUpdatedTime() const { return mUpdatedTime; }
    PlayerInfo* getAttackerPlayerInfo() { return &mAttackerInfo; }
    int getReplayLength() const { return mReplayLength; }
    // The mercenaries cooldown in seconds ("mercenaries_cooldown" of the attack config).
    static int getInfo_MercenrariesCooldownTime();
    // The search session the server gave the attack ("" when none); the next search sends it.
    const char* getQuerySession() const { return mQuerySession.c_str(); }
    bool getTimerEnabled() const { return mTimerEnabled; } // false: the battle has no timer

private:
    int mStatus = sInvalid;
    float mRemainingBattleTime = 0.0f;
    int mDestroyedCount = 0;
    int mCountedCount = 0;
    bool mHQDestroyed = false;
    float mUpdatedTime = 0.0f;
    int mReplayLength = 0;
    SimpleString<128> mQuerySession;
    bool mTimerEnabled = true;
    PlayerInfo mAttackerInfo;
    Loot mLoot;
};

#define KIV_ATTACK_MODULE(Name)                                                                              \
    class Name : public StarBaseModule {                                                                     \
    public:                                                                                                  \
        using StarBaseModule::StarBaseModule;                                                                \
        void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }                            \
    };
KIV_ATTACK_MODULE(MatchLogList)
#undef KIV_ATTACK_MODULE

} // namespace gameAPI
