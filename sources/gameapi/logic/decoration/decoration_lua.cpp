/*
 * Binds the star base's decorations to scripts as the class Decoration, straight to the C++
 * methods. The methods that move or sell a decoration carry the battle mode refused, the remaining
 * bindings carry outside, so a new binding has to pick its mode by whether it changes the base.
 */
#include "sources/gameapi/logic/decoration/decoration_lua.h"

using gameAPI::Decoration;

// clang-format off
KIV_LUA_METHOD_IN_BATTLE(Decoration, getUID, &Decoration::getUID, outside);
KIV_LUA_METHOD_IN_BATTLE(Decoration, getDecorationType, &Decoration::getDecorationType, outside);
KIV_LUA_METHOD_IN_BATTLE(Decoration, setPosition, &Decoration::setPosition, refused);
KIV_LUA_METHOD_IN_BATTLE(Decoration, dev_setPosition, &Decoration::dev_setPosition, refused);
// Both leave the value a script holds reading as gone.
KIV_LUA_METHOD_IN_BATTLE(Decoration, sell, &Decoration::sell, refused);
KIV_LUA_METHOD_IN_BATTLE(Decoration, tutor_sell, &Decoration::tutor_sell, refused);
// From here on the bindings are static functions: they need no decoration value and take a type or
// a name where they need one.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Decoration, canSell, &Decoration::canSell, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Decoration, getTypeName, &Decoration::getTypeName, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Decoration, getTypeByName, &Decoration::getTypeByName, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Decoration, getInfo_costCrystalsCount, &Decoration::getInfo_costCrystalsCount, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Decoration, getInfo_maxCount, &Decoration::getInfo_maxCount, outside);
// clang-format on
