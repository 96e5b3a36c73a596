// The script class chat_AbstractMessageResponse: a received chat message, lent to the script
// callback that receives it (attach it with luaKiv::ScopedScriptObject for that call).
#pragma once

#include "native/lua/binding.h"
#include "native/network/chat/chat_message.h"

KIV_LUA_CLASS(chat::AbstractMessageResponse, "chat_AbstractMessageResponse");
