// The player's progress modules a star base holds: achievements, quests, missions, rewards,
// events, authorization and artifacts. Each loads its part of the profile; their behaviour comes
// with the progress modules.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/missions/event_missions.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/periodicalevent/periodical_event.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "sources/gameapi/logic/playerrewards/event_rewards.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::modules {
class PlayerModules;
}

namespace gameAPI {

using ProfileRecord = game_logic::profile_data::ProfileData;

#define KIV_PROFILE_MODULE(Name)                                                                             \
    class Name : public StarBaseModule {                                                                     \
    public:                                                                                                  \
        using StarBaseModule::StarBaseModule;                                                                \
        void load(const ProfileRecord*) { markLoaded(); }                                                    \
    };

KIV_PROFILE_MODULE(Achievements)
KIV_PROFILE_MODULE(Authorization)
#undef KIV_PROFILE_MODULE

class ArtifactList : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::modules::PlayerModules&) { markLoaded(); }
};

} // namespace gameAPI
