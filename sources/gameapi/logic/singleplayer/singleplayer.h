// The single-player missions: the player's progress in the reference bases, copied from the
// profile's company-mission records when the base is built, and the names of the reference
// missions that a mission attack asks for.
#pragma once

#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class SinglePlayer : public StarBaseModule {
public:
    static constexpr int kMaxMissions = profile::kMaxCompanyMissions;
    static constexpr int kNumReferenceMissions = 50;

    struct Mission {
        SimpleString<32> name;
        bool played = false;
        int numStars = 0;
        int resources[resources::numResourceTypes] = {};
        int secondResources[resources::numResourceTypes] = {};
        int extraValue = 0;
        int extraValueWhenFlagged = 0;
    };

    using StarBaseModule::StarBaseModule;
    // Appends the profile's records, at most kMaxMissions; false without profile or owner.
    bool load(const game_logic::profile_data::ProfileData* info);

    int getNumMissions() const { return int(mMissions.size()); }
    const Mission* getMission(int index) const; // null for a bad index
    bool isMissionPlayed(int index) const;
    int getMissionNumStars(int index) const; // -1 for a bad index
    const char* getMissionName(int index) const;
    int getMissionResource(int index, int resourceType) const;       // -1 for a bad index or type
    int getMissionSecondResource(int index, int resourceType) const; // -1 for a bad index or type
    int getMissionExtraValue(int index) const;
    int getMissionExtraValueWhenFlagged(int index) const;
    int getTotalExtraValue() const;
    int getTotalExtraValueWhenFlagged() const;

    static int getInfo_getReferenceNumMissions() { return kNumReferenceMissions; }
    // "singleplayer01" .. "singleplayer50" in one buffer that the next call overwrites.
    static const char* getInfo_getReferenceMissionName(int index);

private:
    int resourceOf(int index, int resourceType, bool second) const;

    SimpleArray<Mission, kMaxMissions> mMissions;
};

} // namespace gameAPI
