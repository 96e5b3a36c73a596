// The daily rewards of the own base; their calendar comes with the daily rewards' module.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class DailyRewards : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }
    void update(float dt) { mUpdatedTime += dt; }
    float getUpdatedTime() const { return mUpdatedTime; }
    // A building of the type was built (reached level 1).
    void onBuildBuilding(int buildingType) { recordCall("DailyRewards::onBuildBuilding", buildingType); }

private:
    float mUpdatedTime = 0.0f;
};

} // namespace gameAPI
