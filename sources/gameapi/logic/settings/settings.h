// The player's settings (language); they come with the settings' module.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Settings : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }
};

} // namespace gameAPI
