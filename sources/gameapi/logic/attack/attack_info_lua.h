// The script class AttackInfo (metatable "luaL_AttackInfo"): the attack state's queries, its
// preview and battle steps, and the battle events scripts forward to the attack log. The statuses
// are fields of the global AttackInfo, the army types fields of the global units.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/attack/attack_info.h"

KIV_LUA_CLASS(gameAPI::AttackInfo, "AttackInfo");

namespace gameAPI {
class StarBase;
// Where a base stands in its battle: held for the record from an attack's or replay's load
// (before the fight), the fight while it is fought or finishing, else none (no base, the own
// base, an attack whose battle does not record, a finished one).
luaKiv::BattleMoment battleMoment(const AttackInfo& attack);
luaKiv::BattleMoment battleMoment(const StarBase* base);
} // namespace gameAPI

// The attack state is a battle's: each of its rows says what it does in a battle. The army, the
// star port and the cooldowns are the attacker's choice until the battle starts (untilStart).
template <> struct luaKiv::BattleRows<gameAPI::AttackInfo> {
    static BattleMoment moment(const gameAPI::AttackInfo& attack) { return gameAPI::battleMoment(attack); }
};
