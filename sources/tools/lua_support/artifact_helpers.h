// The script classes ArtifactsHelper (the current base's artifacts and the attacker's) and
// DroneBonusesHelper (the drones' discounts). Their methods ignore self.
#pragma once

#include "native/lua/binding.h"

namespace lua_support {
struct ArtifactsHelper {};
struct DroneBonusesHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::ArtifactsHelper, "ArtifactsHelper");
KIV_LUA_CLASS(lua_support::DroneBonusesHelper, "DroneBonusesHelper");
