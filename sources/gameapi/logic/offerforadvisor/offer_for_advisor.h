// The advisor offer: the config's rules for proposing the premium advisor (enabled, thresholds,
// time on screen, delays between offers) and one countdown per offer kind, kept in the profile.
// One object for the whole program; scripts reach it as the class OfferForAdvisor.
#pragma once

#include "native/core/plist/elem.h"
#include "native/tools/simple_array.h"

#include <cstdint>

namespace gameAPI {

class OfferForAdvisor {
public:
    enum Type { oatUnits = 0, oatDron, oatResouces, oatMine, numOfferForAdvisorTypes };
    static constexpr int kMaxDelays = 20;

    struct Countdown {
        int64_t mCountdown = 0; // server seconds from which the kind may show again; 0: none
        int mDelayIndex = 0;    // the next delay to use
    };

    OfferForAdvisor();
    virtual ~OfferForAdvisor();

    void loadConfig();
    bool loadCountdowns(plist::Elem record);
    bool saveCountdowns(plist::Elem record) const;
    static const char* getTypeName(int type); // "" outside the kinds

    // Scripts.
    void clearCountdowns();
    int getMinePercent() const { return mMinePercent; }
    int getNeedShow() const { return mNeedShow; }
    int getOnScreenTime() const { return mOnScreenTime; }
    int getResoucesPercent() const { return mResourcesPercent; }
    bool isActive(int type) const;
    bool isEnabled() const { return mIsEnabled; }
    void setCountdown(int type);
    void setNeedShow(int type) { mNeedShow = type; }

    const Countdown* getCountdown(int type) const; // null outside the kinds
    int getNumDelays() const { return int(mDelays.size()); }

private:
    int64_t countdownAfter(float days) const;

    SimpleArray<Countdown, numOfferForAdvisorTypes> mCountdowns;
    int mNeedShow = numOfferForAdvisorTypes;
    bool mCountdownSet = false;
    SimpleArray<float, kMaxDelays> mDelays;
    bool mIsEnabled = false;
    int mMinePercent = 0;
    int mResourcesPercent = 0;
    int mOnScreenTime = 0;
};

OfferForAdvisor* getOfferForAdvisor(); // the program's one object

} // namespace gameAPI
