// The script class Authorization: the star base's sign-in offer, attached when scripts first get
// it; its handles go dead with the star base.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/authorization/authorization.h"

KIV_LUA_CLASS(gameAPI::Authorization, "Authorization");

namespace gameAPI {
luaKiv::ObjectHandle attachForScripts(Authorization* authorization);
} // namespace gameAPI
