// What the script rows of a star base's objects (its buildings, garbage and decorations) do in a
// battle: each of their rows says it, or it does not compile.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/baseobject/base_object.h"

#include <type_traits>

namespace gameAPI {
// Where the object's base stands in its battle (gameAPI::battleMoment of the attack state).
luaKiv::BattleMoment battleMoment(const BaseObject& object);
} // namespace gameAPI

template <class T> struct luaKiv::BattleRows<T, std::enable_if_t<std::is_base_of_v<gameAPI::BaseObject, T>>> {
    static BattleMoment moment(const T& object) { return gameAPI::battleMoment(object); }
};
