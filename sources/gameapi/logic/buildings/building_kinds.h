// Every building class, for the star base and the processes that talk to the families.
#pragma once

#include "sources/gameapi/logic/buildings/civil/civil_buildings.h"
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/buildings/civil/storages.h"
#include "sources/gameapi/logic/buildings/defensive/defensive_buildings.h"
#include "sources/gameapi/logic/buildings/military/military_buildings.h"
#include "sources/gameapi/logic/buildings/totems/totems.h"
