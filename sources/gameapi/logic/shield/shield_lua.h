// The script class Shield: the shield types' configured prices and durations, and their names.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/shield/shield.h"

KIV_LUA_CLASS(gameAPI::Shield, "Shield");
