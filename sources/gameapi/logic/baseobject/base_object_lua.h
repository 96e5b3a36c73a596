// What the script rows of a star base's objects (its buildings, garbage and decorations) do in a
// battle: each of their rows says it, or it does not compile.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/baseobject/base_object.h"

#include <type_traits>

namespace gameAPI {
// Whether the object's base is in a battle (the attack, or its replay, fighting or finishing):
// then the object's rows refused in a battle are refused.
bool isInBattle(const BaseObject& object);
} // namespace gameAPI

template <class T> struct luaKiv::BattleRows<T, std::enable_if_t<std::is_base_of_v<gameAPI::BaseObject, T>>> {
    static bool refuses(const T& object) { return gameAPI::isInBattle(object); }
};
