// The script class StarBase: the loaded star base. It is attached when scripts first get it and
// detached when it is destroyed, so a script that keeps it past its base gets nothing from it.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"

KIV_LUA_CLASS(gameAPI::StarBase, "StarBase");

namespace gameAPI {
luaKiv::ObjectHandle attachForScripts(StarBase* base);
} // namespace gameAPI

// The star base is a battle's: each of its rows says what it does in a battle.
template <> struct luaKiv::BattleRows<gameAPI::StarBase> {
    static BattleMoment moment(const gameAPI::StarBase& base) { return gameAPI::battleMoment(&base); }
};
