#include "sources/gameapi/logic/decoration/decoration_lua.h"

using gameAPI::Decoration;

// clang-format off
KIV_LUA_METHOD(Decoration, getUID, &Decoration::getUID);
KIV_LUA_METHOD(Decoration, getDecorationType, &Decoration::getDecorationType);
KIV_LUA_METHOD(Decoration, setPosition, &Decoration::setPosition);
KIV_LUA_METHOD(Decoration, dev_setPosition, &Decoration::dev_setPosition);
// Both leave the value a script holds reading as gone.
KIV_LUA_METHOD(Decoration, sell, &Decoration::sell);
KIV_LUA_METHOD(Decoration, tutor_sell, &Decoration::tutor_sell);
KIV_LUA_CLASS_FUNCTION(Decoration, canSell, &Decoration::canSell);
KIV_LUA_CLASS_FUNCTION(Decoration, getTypeName, &Decoration::getTypeName);
KIV_LUA_CLASS_FUNCTION(Decoration, getTypeByName, &Decoration::getTypeByName);
KIV_LUA_CLASS_FUNCTION(Decoration, getInfo_costCrystalsCount, &Decoration::getInfo_costCrystalsCount);
KIV_LUA_CLASS_FUNCTION(Decoration, getInfo_maxCount, &Decoration::getInfo_maxCount);
// clang-format on
