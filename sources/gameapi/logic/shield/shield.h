// The star base's shield; its timers come with the shield's module.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Shield : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }
    void update(float seconds) { mElapsed += seconds; }
    float getElapsed() const { return mElapsed; }

private:
    float mElapsed = 0.0f;
};

} // namespace gameAPI
