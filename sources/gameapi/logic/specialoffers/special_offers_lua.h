// The script classes of the offers: SpecialOffers (a slot; the star base owns it), the facades
// SpecialOffersShopHelper and MiniBoostsHelper acting on the current star base, and the tables
// SpecialOffers and MiniBoost.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"

namespace gameAPI {
struct SpecialOffersShopHelper {};
struct MiniBoostsHelper {};
} // namespace gameAPI

KIV_LUA_CLASS(gameAPI::SpecialOffers, "SpecialOffers");
KIV_LUA_CLASS(gameAPI::SpecialOffersShopHelper, "SpecialOffersShopHelper");
KIV_LUA_CLASS(gameAPI::MiniBoostsHelper, "MiniBoostsHelper");
