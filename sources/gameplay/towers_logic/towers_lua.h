// The tower logics as script classes, one per kind; each has the towers' common methods and its
// kind's own.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/towers_logic/multi_rocket.h"
#include "sources/gameplay/towers_logic/tesla.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"

KIV_LUA_CLASS(towers_logic::GatlingUpdateLogic, "GatlingUpdateLogic");
KIV_LUA_CLASS(towers_logic::RocketLauncherUpdateLogic, "RocketLauncherUpdateLogic");
KIV_LUA_CLASS(towers_logic::MultiRocketUpdateLogic, "MultiRocketUpdateLogic");
KIV_LUA_CLASS(towers_logic::AntiAirUpdateLogic, "AntiAirUpdateLogic");
KIV_LUA_CLASS(towers_logic::TeslaUpdateLogic, "TeslaUpdateLogic");
KIV_LUA_CLASS(towers_logic::PlasmaUpdateLogic, "PlasmaUpdateLogic");
