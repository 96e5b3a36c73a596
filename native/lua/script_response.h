// The script class Response: a finished game-server request, lent to the script callback that
// receives it (attach it with luaKiv::ScopedScriptObject for that call).
#pragma once

#include "native/lua/binding.h"
#include "native/network/gsprotocol/gsprotocol.h"

KIV_LUA_CLASS(GSProtocol::Response, "Response");
