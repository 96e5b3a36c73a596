// Heroes and the hero inventory of a star base.
#pragma once

#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
