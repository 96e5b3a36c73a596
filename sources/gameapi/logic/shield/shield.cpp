/*
 * Counts down the running shield and the reload time of each shield type, and sells shields for
 * crystals. load fills the counters from the profile, update spends elapsed whole seconds on them,
 * and purchase goes through canPurchase and _activate before it tells the server and pays. When
 * the shield runs out or is cancelled, _reset restarts the reloads from the configuration, where
 * prices and times are looked up by type name.
 */
#include "sources/gameapi/logic/shield/shield.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gameAPI {

namespace {

bool validShieldType(int shieldType) {
    return shieldType >= 0 && shieldType < Shield::numShieldTypes;
}

// Times of the server's records: never negative, never beyond the int range.
int shieldRecordTime(int64_t seconds) {
    return int(std::clamp<int64_t>(seconds, 0, INT32_MAX));
}

} // namespace

Shield::Shield(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT(mStarBase);
}

bool Shield::load(const game_logic::profile_data::ProfileData* info) {
    if (!KIV_REPORT(info)) return false;
    std::fill(std::begin(mReloadTime), std::end(mReloadTime), 0);
    std::fill(std::begin(mRemainedTimeByType), std::end(mRemainedTimeByType), 0);
    mSecondFraction = 0.0f;
    mRemainedTime = 0;
    const shield::ShieldState state = shield::shieldStateFromRecords(info->shields());
    if (state.runningTimeLeft > 0) {
        mRemainedTime = shieldRecordTime(state.runningTimeLeft);
        mFullTime = shieldRecordTime(state.runningFullTime);
    }
    for (int type = 0; type < numShieldTypes; ++type) {
        mRemainedTimeByType[type] = shieldRecordTime(state.timeLeft[type]);
        mReloadTime[type] = shieldRecordTime(state.reloadTime[type]);
    }
    markLoaded();
    return true;
}

// A NaN, infinite, zero or negative dt is ignored. Example: with 2 seconds of shield left, a
// fraction of 0.5 and dt 4.0, the total is 4.5; 2 seconds end the shield, _reset restarts the
// reloads, the other 2 seconds shorten them, and 0.5 is left for the next call.
void Shield::update(float dt) {
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    const double total = double(mSecondFraction) + double(dt);
    if (total < 1.0) { // most ticks: no whole second yet
        mSecondFraction = float(total);
        return;
    }
    const double whole = std::floor(total);
    const float fraction = float(total - whole);
    // Capped before the conversion, because converting a double beyond the integer type's range is
    // undefined.
    int64_t seconds = int64_t(std::min(whole, double(INT32_MAX)));
    mSecondFraction = fraction;
    if (seconds == 0) return;
    if (mRemainedTime > 0) {
        // Only the part up to the shield's end is counted here; _reset then overwrites the
        // reloads, so later seconds must be taken off after it.
        const int running = int(std::min<int64_t>(seconds, mRemainedTime));
        countDown(running);
        seconds -= running;
        mRemainedTime -= running;
        if (mRemainedTime > 0) return;
        _reset();
        mSecondFraction = fraction; // the time after the end counts towards the reloads
    }
    countDown(int(seconds));
}

void Shield::countDown(int seconds) {
    for (int type = 0; type < numShieldTypes; ++type) {
        mReloadTime[type] = std::max(mReloadTime[type] - seconds, 0);
        mRemainedTimeByType[type] = std::max(mRemainedTimeByType[type] - seconds, 0);
    }
}

// Ends the shield: every type, bought or not, gets its full configured reload time. mFullTime is
// left as it was, so it describes a running shield only while isShieldActive is true.
void Shield::_reset() {
    for (int type = 0; type < numShieldTypes; ++type) {
        mReloadTime[type] = getInfo_shieldReloadDays(type);
        mRemainedTimeByType[type] = 0;
    }
    mRemainedTime = 0;
    mSecondFraction = 0.0f;
}

// Wrong use, such as a bad type or stAfterBattle, is reported; a running reload or too few
// crystals is an ordinary refusal and returns false silently. Crystals equal to the price are
// enough.
bool Shield::canPurchase(int shieldType) {
    if (!KIV_REPORT_MSG(validShieldType(shieldType) && mStarBase && shieldType != stAfterBattle,
                        "shieldType < numShieldTypes && mStarBase && shieldType != stAfterBattle"))
        return false;
    if (!KIV_REPORT(mStarBase->canChange())) return false;
    if (mReloadTime[shieldType] >= 1) return false;
    return mStarBase->getCrystals() >= getInfo_shieldCrystalCost(shieldType);
}

void Shield::_activate(int shieldType) {
    if (!KIV_REPORT_MSG(validShieldType(shieldType), "shieldType < numShieldTypes")) return;
    // The type check must come first: getReloadTime returns -1 for a bad type, which would pass
    // this test and lead to an array write out of bounds.
    if (!KIV_REPORT(getReloadTime(shieldType) <= 0)) return;
    // The new duration is added to the time left, in 64 bits so that the sum cannot overflow
    // before it is capped: 3600 left plus 86400 gives 90000, which also becomes the full length.
    mRemainedTime = shieldRecordTime(int64_t(mRemainedTime) + getInfo_shieldDurationDays(shieldType));
    mFullTime = mRemainedTime;
    mReloadTime[shieldType] = getInfo_shieldReloadDays(shieldType);
    mRemainedTimeByType[shieldType] = mRemainedTime;
    mSecondFraction = 0.0f;
}

bool Shield::purchase(int shieldType) {
    const bool can = canPurchase(shieldType);
    if (!KIV_REPORT(can)) return false;
    _activate(shieldType);
    protocol::starBaseAction(protocol::sbaShieldPurchase,
                             {{"shield_type", int32_t(typeToProto(shieldType))}});
    // canPurchase checked the crystals and nothing spent since under the hold: a refusal is a fault.
    const bool paid = mStarBase->spendCrystals(getInfo_shieldCrystalCost(shieldType), "purchase shield");
    KIV_REPORT_MSG(paid, "the checked shield price is paid");
    return true;
}

bool Shield::cancel() {
    const bool can = isShieldActive();
    if (!KIV_REPORT(can)) return false;
    _reset();
    return true;
}

int Shield::getReloadTime(int shieldType) const {
    if (!KIV_REPORT_MSG(validShieldType(shieldType), "shieldType < numShieldTypes")) return -1;
    return mReloadTime[shieldType];
}

int Shield::getShieldRemainedTimeByType(int shieldType) const {
    if (!KIV_REPORT_MSG(validShieldType(shieldType), "shieldType < numShieldTypes")) return -1;
    return mRemainedTimeByType[shieldType];
}

plist::Elem Shield::getInfo(int shieldType) {
    const plist::Elem attr =
        config::get(config::getIndexByName("shield")).getElement(getTypeName(shieldType));
    KIV_REPORT(attr.isValid());
    return attr;
}

int Shield::getInfo_shieldCrystalCost(int shieldType) {
    return configInt(getInfo(shieldType).getElement("crystal_cost"), 0);
}

int Shield::getInfo_shieldDurationDays(int shieldType) {
    return game_tools::parseConfigTimeStr(getInfo(shieldType).getElement("duration_days").getString(""));
}

int Shield::getInfo_shieldReloadDays(int shieldType) {
    return game_tools::parseConfigTimeStr(getInfo(shieldType).getElement("reload_days").getString(""));
}

const char* Shield::getTypeName(int shieldType) {
    if (!KIV_REPORT_MSG(validShieldType(shieldType), "shieldType < numShieldTypes")) return "";
    return shield::shieldTypeKey(shieldType);
}

// Null is treated like an unknown name. The result numShieldTypes is one past the last index, so
// check it before using it on the arrays.
int Shield::getTypeByName(const char* name) {
    if (name)
        for (int type = 0; type < numShieldTypes; ++type)
            if (std::strcmp(shield::shieldTypeKey(type), name) == 0) return type;
    KIV_REPORT_MSG(false, "!\"Unknown shield type name!\"");
    return numShieldTypes;
}

// Protocol types start at 1, so 0 becomes 1; INT32_MAX stays, as adding would overflow. A bad type
// is reported and still converted.
int Shield::typeToProto(int shieldType) {
    KIV_REPORT_MSG(validShieldType(shieldType), "shieldType < numShieldTypes");
    return shieldType < INT32_MAX ? shieldType + 1 : shieldType;
}

// 1 becomes 0; 0 becomes -1, which is reported but returned, so callers must check the range.
int Shield::typeFromProto(int protoValue) {
    const int shieldType = protoValue > INT32_MIN ? protoValue - 1 : protoValue;
    KIV_REPORT_MSG(validShieldType(shieldType), "shieldType < numShieldTypes");
    return shieldType;
}

} // namespace gameAPI

// The values scripts name as fields of Shield.
namespace {
// The values come from the shared shield rules, the same source as Shield::ShieldType, so scripts
// and C++ agree.
constexpr luaKiv::EnumEntry kShieldScriptConstants[] = {
    {"Shield", "stOneDay", gameAPI::shield::stOneDay},
    {"Shield", "stTwoDays", gameAPI::shield::stTwoDays},
    {"Shield", "stWeek", gameAPI::shield::stWeek},
    {"Shield", "stAfterBattle", gameAPI::shield::stAfterBattle},
};
} // namespace
KIV_LUA_ENUMS(kShieldScriptConstants);
