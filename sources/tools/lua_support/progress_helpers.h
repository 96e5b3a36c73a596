// The script classes of the progress screens: AchievementsHelper (the current base's achievements
// and their rewards), QuestsHelper (its quests, and the class Quest of each), TutorialHelper and
// TutorialManagerHelper (the tutorial and its themes) and UnlocksHelper (the state of each
// unlock), and the accessors of the base's missions, daily rewards, event missions, event rewards
// and periodical event (MissionsHelper, DailyRewardsHelper, EventMissionsHelper,
// EventRewardsHelper, PeriodicalEventHelper). The helpers' methods ignore self.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/missions/event_missions.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/periodicalevent/periodical_event.h"
#include "sources/gameapi/logic/playerrewards/event_rewards.h"
#include "sources/gameapi/logic/quests/quest.h"

namespace lua_support {
struct AchievementsHelper {};
struct QuestsHelper {};
struct TutorialHelper {};
struct TutorialManagerHelper {};
struct UnlocksHelper {};
struct MissionsHelper {};
struct DailyRewardsHelper {};
struct EventMissionsHelper {};
struct EventRewardsHelper {};
struct PeriodicalEventHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::AchievementsHelper, "AchievementsHelper");
KIV_LUA_CLASS(lua_support::QuestsHelper, "QuestsHelper");
KIV_LUA_CLASS(gameAPI::Quest, "Quest");
KIV_LUA_CLASS(lua_support::TutorialHelper, "TutorialHelper");

namespace gameAPI {
// These reach scripts once they first get them; their handles go dead when they are destroyed.
luaKiv::ObjectHandle attachForScripts(Quest* quest);
luaKiv::ObjectHandle attachForScripts(Missions* missions);
luaKiv::ObjectHandle attachForScripts(EventMissions* missions);
luaKiv::ObjectHandle attachForScripts(EventRewards* rewards);
luaKiv::ObjectHandle attachForScripts(PeriodicalEvent* event);
} // namespace gameAPI
KIV_LUA_CLASS(lua_support::TutorialManagerHelper, "TutorialManagerHelper");
KIV_LUA_CLASS(lua_support::UnlocksHelper, "UnlocksHelper");
KIV_LUA_CLASS(lua_support::MissionsHelper, "MissionsHelper");
KIV_LUA_CLASS(lua_support::DailyRewardsHelper, "DailyRewardsHelper");
KIV_LUA_CLASS(lua_support::EventMissionsHelper, "EventMissionsHelper");
KIV_LUA_CLASS(lua_support::EventRewardsHelper, "EventRewardsHelper");
KIV_LUA_CLASS(lua_support::PeriodicalEventHelper, "PeriodicalEventHelper");
KIV_LUA_CLASS(gameAPI::Missions, "Missions");
KIV_LUA_CLASS(gameAPI::DailyRewards, "DailyRewards");
KIV_LUA_CLASS(gameAPI::EventMissions, "EventMissions");
KIV_LUA_CLASS(gameAPI::EventRewards, "EventRewards");
KIV_LUA_CLASS(gameAPI::PeriodicalEvent, "PeriodicalEvent");
