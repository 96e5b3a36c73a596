// The shop side of a star base: the module inventory, the mini boosts and the special-offers shop.
#pragma once

#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/specialoffers/special_offers_shop.h"
