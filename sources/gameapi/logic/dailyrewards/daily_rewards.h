// The daily-reward calendar of the own base: up to 30 days claimed one after another, the
// countdown to the next day, the grants of a claimed day and the request of a new calendar.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/daily_rewards_rules.h"

#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::daily_rewards {
class DailyRewards;
}
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

class Module;

class DailyRewards : public StarBaseModule, public event::Listener {
public:
    using DayState = daily_rewards::DayState;
    using RewardType = daily_rewards::RewardType;
    struct Reward {
        RewardType type = RewardType(0);
        int value = 0;            // resource, unit, building or mini-boost kind; module tier
        Module* module = nullptr; // drModule: owned by the calendar; null without an applied module
        int count = 0;            // units or extra productions
        int percent = 0;
    };
    struct Day {
        SimpleArray<Reward, daily_rewards::kMaxDayItems> rewards;
        DayState state = daily_rewards::dsNotAvailable;
        int crystals = 0;
        int antimatter = 0;
        int advisorCrystals = 0;
        int advisorAntimatter = 0;
        bool isCurrentDay = false;
    };
    static constexpr const char* kUpdatePath = "/proto_gs_api/star_base/owner/update_daily_rewards";

    explicit DailyRewards(StarBase* starBase);
    ~DailyRewards() override;

    bool load(const game_logic::profile_data::ProfileData* profile);
    bool load(const game_logic::daily_rewards::DailyRewards* answer);
    // The countdown; fractions of a second are kept.
    void update(float dt);
    void requestDailyRewards();
    void onEvent(uint8_t eventId, void* data) override;
    bool isRequesting() const { return mRequest != nullptr; }

    bool isValid() const { return mValid; }
    int getDaysCount() const { return int(mDays.size()); }
    int getCurrentDay() const { return mCurrentDay; }
    double getUpdateTableRemainingTime() const { return mRemainingTime; }
    bool checkCanTakeCurrentDay() const;
    void claimReward(int day);
    void onBuildBuilding(int buildingType);

    int getDayState(int day) const;
    bool isCurrentDay(int day) const;
    int getCrystalsCount(int day) const;
    int getAntimatterCount(int day) const;
    int getAdvisorCrystalsCount(int day) const;
    int getAdvisorAntimatterCount(int day) const;
    int getRewardsCount(int day) const;
    int getRewardType(int day, int index) const;
    int getResourceType(int day, int index) const; // 2 when absent
    int getRewardItemPercent(int day, int index) const;
    Module* getModule(int day, int index) const; // null when absent
    int getModuleTier(int day, int index) const;
    int getUnitType(int day, int index) const;
    int getRewardItemCount(int day, int index) const;
    int getBuildingType(int day, int index) const;  // 57 when absent
    int getPowerUpType(int day, int index) const;   // 7 when absent
    int getPowerUpTarget(int day, int index) const; // -1 when absent
    int getPendingRewardsCount() const { return int(mPendingRewards.size()); }

private:
    template <class Record> bool loadCalendar(const Record& days, uint32_t currentDay, uint32_t resetTime);
    void clear();
    const Day* day(int index) const;
    int dayValue(int index, int Day::*field) const; // 0 for a day outside the calendar
    const Reward* reward(int day, int index) const;
    bool hasBuildingReward(const Day& day) const;
    void applyDay(int index);
    void advanceDay();
    void retryPendingRewards();
    bool requestPlayerModules(); // false while the inventory cannot start a request
    static double updateTime();

    SimpleArray<Day, daily_rewards::kMaxDays> mDays;
    int64_t mResetRewardsTime = 0;
    double mRemainingTime = 0.0;
    int mCurrentDay = 0;
    bool mValid = false;
    bool mDayReachedPending = false;
    protocol::HeldRequest mRequest;
    std::vector<Reward> mPendingRewards;
};

} // namespace gameAPI
