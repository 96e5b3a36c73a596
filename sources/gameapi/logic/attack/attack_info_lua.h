// The script class AttackInfo (metatable "luaL_AttackInfo"): the attack state's queries, its
// preview and battle steps, and the battle events scripts forward to the attack log. The statuses
// are fields of the global AttackInfo, the army types fields of the global units.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/attack/attack_info.h"

KIV_LUA_CLASS(gameAPI::AttackInfo, "AttackInfo");

// The attack state is a battle's: each of its rows says what it does in a battle. The army, the
// star port and the cooldowns are the attacker's choice until the battle starts.
template <> struct luaKiv::BattleRows<gameAPI::AttackInfo> {
    static bool refuses(const gameAPI::AttackInfo& attack) { return attack.isBattleHeld(); }
};
