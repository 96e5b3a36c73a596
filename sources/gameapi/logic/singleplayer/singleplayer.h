// The single-player missions of the base; they come with the missions' module.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class SinglePlayer : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }
};

} // namespace gameAPI
