// The building logic as the script class "BuildingUpdateLogic".
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/update_logic/building_update_logic.h"

KIV_LUA_CLASS(BuildingUpdateLogic, "BuildingUpdateLogic");
