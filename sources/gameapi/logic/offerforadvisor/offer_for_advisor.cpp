/*
 * Decides when each kind of advisor offer may be shown, by comparing a stored time with the
 * server's clock. loadConfig supplies the delays and loadCountdowns the saved times; isActive then
 * tests a kind, and setCountdown pushes its time forward by the next delay in the list.
 * saveCountdowns writes the state back under the same keys. The config has to be loaded before
 * setCountdown is used, since with an empty delay list the new countdown is simply the present
 * time.
 */
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor_lua.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"

#include <climits>
#include <cmath>

namespace gameAPI {

namespace {

constexpr int64_t kAdvisorSecondsPerDay = 86400;
// The longest delay taken: a century; beyond it (or not a number) a delay counts as 0.
constexpr double kAdvisorMaxDelayDays = 36525.0;

// Indexed by Type, so the order must follow the enum. The texts are also the keys of the saved
// record: changing a spelling would leave the countdowns already saved under it unread.
const char* const kOfferKindNames[] = {"oatUnits", "oatDron", "oatResouces", "oatMine"};

bool validAdvisorOfferType(int type) {
    return KIV_REPORT_MSG(type >= 0 && type < OfferForAdvisor::numOfferForAdvisorTypes, "index < mNumElems");
}

} // namespace

// The array is filled with one countdown per kind at once, so the other methods can index it by
// type without checking its size.
OfferForAdvisor::OfferForAdvisor() {
    for (int i = 0; i < numOfferForAdvisorTypes; ++i)
        mCountdowns.add(Countdown());
    luaKiv::attachObject(this);
}

OfferForAdvisor::~OfferForAdvisor() {
    luaKiv::detachObject(this);
}

const char* OfferForAdvisor::getTypeName(int type) {
    return type >= 0 && type < numOfferForAdvisorTypes ? kOfferKindNames[type] : "";
}

void OfferForAdvisor::loadConfig() {
    plist::Elem config = config::get(config::getIndexByName("offer_for_advisor"));
    // Only the value 1 switches the offer on; an absent key reads as 0 and leaves it off.
    mIsEnabled = config.getElement("is_enabled").getInt(0) == 1;
    // Cleared first, so that loading the config again replaces the delays instead of adding to
    // them.
    mDelays.clear();
    plist::Elem delays = config.getElement("delay");
    for (uint32_t i = 0; i < delays.getNumElems(); ++i)
        mDelays.add(delays.getElementAt(i).getFloat(0.0f));
    mMinePercent = config.getElement("offer_mine_percent").getInt(0);
    mResourcesPercent = config.getElement("offer_resources_percent").getInt(0);
    mOnScreenTime = config.getElement("onscreen_time").getInt(0);
}

// An invalid record leaves the countdowns as they were, while a valid record that lacks a kind
// sets that kind back to 0. The delay index is taken unchecked; setCountdown tests it before use.
bool OfferForAdvisor::loadCountdowns(plist::Elem record) {
    if (!record.isValid()) return false;
    for (int type = 0; type < numOfferForAdvisorTypes; ++type) {
        plist::Elem entry = record.getElement(kOfferKindNames[type]);
        mCountdowns[uint32_t(type)].mCountdown = entry.getElement("countdown").getInt(0);
        mCountdowns[uint32_t(type)].mDelayIndex = entry.getElement("delayIndex").getInt(0);
    }
    return true;
}

bool OfferForAdvisor::saveCountdowns(plist::Elem record) const {
    if (!record.isValid()) return false;
    // Stops at the first member that cannot be made: the record is then incomplete.
    for (int type = 0; type < numOfferForAdvisorTypes; ++type) {
        plist::Elem entry = record.addDict(kOfferKindNames[type]);
        const Countdown& countdown = mCountdowns[uint32_t(type)];
        // The time is held in 64 bits but saved as an int, so it is clamped: 3000000000 would be
        // saved as 2147483647 and not wrap to a negative number.
        if (!entry.isValid() ||
            !entry.addInt("countdown", int(std::clamp<int64_t>(countdown.mCountdown, INT_MIN, INT_MAX)))
                 .isValid() ||
            !entry.addInt("delayIndex", countdown.mDelayIndex).isValid())
            return false;
    }
    return true;
}

// Converts days to seconds and adds them to the server time: 1.5 days adds 129600.
int64_t OfferForAdvisor::countdownAfter(float days) const {
    const double value = double(days);
    // Tested before the cast below, because converting a number that is not finite or does not fit
    // into int64_t is undefined.
    const bool usable = std::isfinite(value) && value >= 0.0 && value <= kAdvisorMaxDelayDays;
    if (!usable) KIV_LOG_WARNING("setCountdown(): delay %f is out of range, it counts as 0.\n", value);
    return GSProtocol::getServerTimeCurrent() + (usable ? int64_t(value * double(kAdvisorSecondsPerDay)) : 0);
}

// The flag covers all kinds: after one setCountdown, whatever its type, every kind is inactive,
// and clearCountdowns does not lift that. Otherwise a kind is active with no countdown or with one
// strictly in the past: a countdown of 1000 still blocks at second 1000 and lets go at 1001.
bool OfferForAdvisor::isActive(int type) const {
    if (!validAdvisorOfferType(type) || mCountdownSet) return false;
    const int64_t countdown = mCountdowns[uint32_t(type)].mCountdown;
    return countdown == 0 || countdown < GSProtocol::getServerTimeCurrent();
}

// Steps through the delay list and then stays on its last entry. With delays of 1, 3 and 7 days
// and index 0, successive calls wait 1, 3, 7 and again 7 days, while the index goes 1, 2, 2, 2.
void OfferForAdvisor::setCountdown(int type) {
    if (!validAdvisorOfferType(type)) return;
    Countdown& countdown = mCountdowns[uint32_t(type)];
    const int numDelays = int(mDelays.size());
    // The index may come from a saved record and the list from a config that has since become
    // shorter, so it is checked against the present size.
    const bool inRange = countdown.mDelayIndex >= 0 && countdown.mDelayIndex < numDelays;
    countdown.mCountdown = countdownAfter(inRange ? mDelays[uint32_t(countdown.mDelayIndex)] : 0.0f);
    if (countdown.mDelayIndex + 1 < numDelays) ++countdown.mDelayIndex;
    mCountdownSet = true;
}

// Brings countdowns nearer but never pushes them back. With a first delay of 1 day, a countdown 5
// days away becomes 1 day, while one that is 0 or already past stays as it is. Each kind starts
// again at the first delay.
void OfferForAdvisor::clearCountdowns() {
    for (Countdown& countdown : mCountdowns) {
        if (mDelays.empty()) {
            countdown.mCountdown = 0;
        } else {
            const int64_t first = countdownAfter(mDelays[0]);
            if (first < countdown.mCountdown) countdown.mCountdown = first;
        }
        countdown.mDelayIndex = 0;
    }
}

// The pointer leads into this object, so it shows later changes and must not outlive it.
const OfferForAdvisor::Countdown* OfferForAdvisor::getCountdown(int type) const {
    return type >= 0 && type < numOfferForAdvisorTypes ? &mCountdowns[uint32_t(type)] : nullptr;
}

// The object is built on the first call and lives until the program ends, so callers must not
// delete it.
OfferForAdvisor* getOfferForAdvisor() {
    static OfferForAdvisor instance;
    return &instance;
}

} // namespace gameAPI

namespace {

using gameAPI::OfferForAdvisor;

// The rows repeat the enum for scripts, including its count, so a new kind has to be added here as
// well as to kOfferKindNames.
constexpr luaKiv::EnumEntry kOfferKinds[] = {
    {"OfferForAdvisor", "oatUnits", OfferForAdvisor::oatUnits},
    {"OfferForAdvisor", "oatDron", OfferForAdvisor::oatDron},
    {"OfferForAdvisor", "oatResouces", OfferForAdvisor::oatResouces},
    {"OfferForAdvisor", "oatMine", OfferForAdvisor::oatMine},
    {"OfferForAdvisor", "numOfferForAdvisorTypes", OfferForAdvisor::numOfferForAdvisorTypes},
};

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(OfferForAdvisor, memberOwned);
KIV_LUA_METHOD(OfferForAdvisor, clearCountdowns, &OfferForAdvisor::clearCountdowns);
KIV_LUA_METHOD(OfferForAdvisor, getMinePercent, &OfferForAdvisor::getMinePercent);
KIV_LUA_METHOD(OfferForAdvisor, getNeedShow, &OfferForAdvisor::getNeedShow);
KIV_LUA_METHOD(OfferForAdvisor, getOnScreenTime, &OfferForAdvisor::getOnScreenTime);
KIV_LUA_METHOD(OfferForAdvisor, getResoucesPercent, &OfferForAdvisor::getResoucesPercent);
KIV_LUA_METHOD(OfferForAdvisor, isActive, &OfferForAdvisor::isActive);
KIV_LUA_METHOD(OfferForAdvisor, isEnabled, &OfferForAdvisor::isEnabled);
KIV_LUA_METHOD(OfferForAdvisor, setCountdown, &OfferForAdvisor::setCountdown);
KIV_LUA_METHOD(OfferForAdvisor, setNeedShow, &OfferForAdvisor::setNeedShow);
KIV_LUA_ENUMS(kOfferKinds);
