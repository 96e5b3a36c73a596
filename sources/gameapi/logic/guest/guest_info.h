// The owner of a base visited as a guest: name, crystals, resources and capacities, kept for the
// life of the visited base.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"

namespace game_logic::profile_data {
class GuestModeData;
}

namespace gameAPI {

class GuestInfo : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    // Only on a guest base; false without data or when the owner's record is refused.
    bool load(const game_logic::profile_data::GuestModeData* data);
    PlayerInfo* getPlayerInfo() { return &mPlayerInfo; }
    // The script readers: the owner's crystals, resources and capacities (-1 for no resource).
    int getGuestCrystals() const { return mPlayerInfo.getCrystals(); }
    int getGuestResources(int resourceType) const { return mPlayerInfo.getResource(resourceType); }
    int getGuestResourcesCapacity(int resourceType) const {
        return mPlayerInfo.getResourceCapacity(resourceType);
    }

private:
    PlayerInfo mPlayerInfo;
};

} // namespace gameAPI
