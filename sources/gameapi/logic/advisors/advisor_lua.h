// The script class PremiumAdvisor: the star base's premium advisor, attached when scripts first
// get it; its handles go dead with the star base.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/advisors/advisor.h"

KIV_LUA_CLASS(gameAPI::PremiumAdvisor, "PremiumAdvisor");

namespace gameAPI {
luaKiv::ObjectHandle attachForScripts(PremiumAdvisor* advisor);
} // namespace gameAPI
