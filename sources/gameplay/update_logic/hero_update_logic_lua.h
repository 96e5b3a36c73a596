// The hero and hero-pad logics as the script classes "HeroUpdateLogic" and "HeropadUpdateLogic".
#pragma once

#include "native/lua/binding.h"
#include "native/lua/script_entity.h"
#include "sources/gameplay/update_logic/building_update_logic_lua.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic_lua.h"

KIV_LUA_CLASS(HeroUpdateLogic, "HeroUpdateLogic", UnitUpdateLogic);
KIV_LUA_CLASS(HeropadUpdateLogic, "HeropadUpdateLogic", BuildingUpdateLogic);
