// The script class OfferForAdvisor (metatable "luaL_OfferForAdvisor", also the global
// OfferForAdvisor with the offer kinds as fields). The program owns the object.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor.h"

KIV_LUA_CLASS(gameAPI::OfferForAdvisor, "OfferForAdvisor");
