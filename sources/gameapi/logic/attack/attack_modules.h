// The attack side of a star base: the live attack or replay state, match logs, revenge,
// corporation wars, war games and recruiting.
#pragma once

#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars.h"
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"
#include "sources/gameapi/logic/revenge/revenge.h"
#include "sources/gameapi/logic/wargames/war_games.h"
