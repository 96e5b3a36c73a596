// The star base's shield: the running shield and its length, how long each shield type must
// still reload, buying a shield for crystals and cancelling the running one. Times in seconds.
#pragma once

#include "native/core/plist/elem.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/rules/shield_rules.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Shield : public StarBaseModule {
public:
    enum ShieldType {
        stOneDay = shield::stOneDay,
        stTwoDays = shield::stTwoDays,
        stWeek = shield::stWeek,
        stAfterBattle = shield::stAfterBattle,
        numShieldTypes = shield::numShieldTypes,
    };

    explicit Shield(StarBase* starBase);
    // Rebuilds the counters from the profile's shield records; times are kept within 0 and INT32_MAX.
    bool load(const game_logic::profile_data::ProfileData* info);
    // Counts every whole second of dt and keeps the fraction for later calls.
    void update(float dt);
    bool canPurchase(int shieldType);
    bool purchase(int shieldType);
    bool cancel();

    bool isShieldActive() const { return mRemainedTime > 0; }
    int getShieldRemainedTime() const { return mRemainedTime; }
    int getShieldFullTime() const { return mFullTime; }
    int getReloadTime(int shieldType) const;               // -1 for a bad type
    int getShieldRemainedTimeByType(int shieldType) const; // -1 for a bad type

    // The configuration "shield", read on every call.
    static plist::Elem getInfo(int shieldType);
    static int getInfo_shieldCrystalCost(int shieldType);
    static int getInfo_shieldDurationDays(int shieldType); // seconds
    static int getInfo_shieldReloadDays(int shieldType);   // seconds
    static const char* getTypeName(int shieldType);        // "" for a bad type
    static int getTypeByName(const char* name);            // numShieldTypes when unknown
    static int typeToProto(int shieldType);
    static int typeFromProto(int protoValue);

private:
    void _activate(int shieldType);
    void countDown(int seconds); // reloads and per-type times, never below 0
    void _reset();

    int mRemainedTime = 0;
    int mFullTime = 0;
    int mReloadTime[numShieldTypes] = {};
    int mRemainedTimeByType[numShieldTypes] = {};
    float mSecondFraction = 0.0f;
};

} // namespace gameAPI
