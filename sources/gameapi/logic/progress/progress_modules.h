// The player's progress modules a star base holds: quests, missions, rewards and events.
#pragma once

#include "sources/gameapi/logic/missions/event_missions.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/periodicalevent/periodical_event.h"
#include "sources/gameapi/logic/playerrewards/event_rewards.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "sources/gameapi/logic/quests/quest_list.h"
