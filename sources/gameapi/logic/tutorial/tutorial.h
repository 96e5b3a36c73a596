// The tutorial object of the star base: whether the tutorial runs. Its themes come with the
// tutorial's own module.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Tutorial : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::profile_data::ProfileData* profile);
    bool isActive() const { return mActive; }

private:
    bool mActive = false;
};

} // namespace gameAPI
