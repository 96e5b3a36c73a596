// The unit and drone logics as the script classes "UnitUpdateLogic" and "DronUpdateLogic".
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/update_logic/dron_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"

KIV_LUA_CLASS(UnitUpdateLogic, "UnitUpdateLogic");
KIV_LUA_CLASS(DronUpdateLogic, "DronUpdateLogic", UnitUpdateLogic);
