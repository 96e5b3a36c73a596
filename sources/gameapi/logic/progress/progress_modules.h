// The player's progress modules a star base holds: achievements, quests, missions, rewards,
// events, authorization and artifacts. Each loads its part of the profile; their behaviour comes
// with the progress modules.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/missions/missions.h"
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

class EventMissions : public StarBaseModule {
public:
    // What advanced a mission: a building type (numBuildingTypes for none), an amount, a level.
    struct Event {
        int buildingType = 57;
        int amount = 0;
        int level = 0;
    };
    using StarBaseModule::StarBaseModule;
    void load(const ProfileRecord*) { markLoaded(); }
    // Missions of kinds 5 and 6 advance by the amount.
    bool updateProgress(int missionKind, const Event& event);
    // The amount missions of the kind (5 or 6) have advanced by since the load.
    int getProgress(int missionKind) const;

private:
    int mProgress[2] = {};
};

class PeriodicalEvent : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const ProfileRecord*);
    bool wasFirstAfterStart() const { return mFirstAfterStart; }

private:
    bool mFirstAfterStart = false;
};

class ArtifactList : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::modules::PlayerModules&) { markLoaded(); }
};

} // namespace gameAPI
