// Compiled by the build's tests, never linked: each way a script row could reach a battle's class
// without its battle rule does not build. KIV_PROBE_FORM selects one form; with KIV_PROBE_MARKED
// every form carries its rule, and the file builds.
#include "native/lua/binding.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/tools/lua_support/star_base_helper.h"

namespace battle_guard_probe {

struct Plain {}; // a class that is not a battle's
int count() {
    return 0;
}
bool hit(gameAPI::Building& building) {
    return building.makeDamage(1.0);
}
bool hitGlobal(gameAPI::Building* building) {
    return building && building->makeDamage(1.0);
}
bool hitFrom(Plain&, gameAPI::Building* building) {
    return hitGlobal(building);
}
int raw(lua_State*) {
    return 0;
}

} // namespace battle_guard_probe

KIV_LUA_CLASS(battle_guard_probe::Plain, "BattleGuardProbePlain");

namespace probe = battle_guard_probe;
using gameAPI::Building;
using luaKiv::InBattle;
using luaKiv::NativeSignature;
using luaKiv::OnClassTable;
using luaKiv::RowName;

#ifdef KIV_PROBE_MARKED
// 1: a class function of a battle's class says outside.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, probeCount, &probe::count, outside);
// 2 and 3: a row reaches a battle's class table as a generated row, its rule in its type.
static const luaKiv::MethodRegistrar<Building>
    kGenerated(luaKiv::methodRow<Building, &probe::hit, NativeSignature, OnClassTable::error,
                                 RowName("probeHit"), InBattle::recorded>());
static const luaKiv::MethodRegistrar<probe::Plain>
    kHandWritten(luaKiv::handWrittenRow<probe::Plain>("raw", &probe::raw));
// 4: a global taking a battle's object says its rule.
KIV_LUA_FUNCTION_IN_BATTLE(probe_hit, &probe::hitGlobal, refused);
// 5: so does a method of another class taking one.
KIV_LUA_METHOD_IN_BATTLE(probe::Plain, hitFrom, &probe::hitFrom, refused);
// 6: the class table is read through its view.
static const int kRows = luaKiv::LuaClass<Building>::table().numRegs;
// 7: a method of a battle's class says its rule.
KIV_LUA_METHOD_IN_BATTLE(Building, probeMethod, &probe::hit, recorded);
// 8: a class function of a battle's facade says its rule.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(gameAPI::StarBaseHelper, probeFacade, &probe::count, outside);
#elif KIV_PROBE_FORM == 1
KIV_LUA_CLASS_FUNCTION(Building, probeCount, &probe::count);
#elif KIV_PROBE_FORM == 2
static const luaKiv::MethodRegistrar<Building>
    kBare("probeHit",
          &luaKiv::method<Building, &probe::hit, NativeSignature, OnClassTable::error, RowName("probeHit"),
                          InBattle::refused>,
          nullptr, InBattle::refused);
#elif KIV_PROBE_FORM == 3
static const luaKiv::MethodRegistrar<Building> kHandWritten(luaKiv::handWrittenRow<Building>("raw",
                                                                                             &probe::raw));
#elif KIV_PROBE_FORM == 4
KIV_LUA_FUNCTION(probe_hit, &probe::hitGlobal);
#elif KIV_PROBE_FORM == 5
KIV_LUA_METHOD(probe::Plain, hitFrom, &probe::hitFrom);
#elif KIV_PROBE_FORM == 6
static const bool kAdded = (luaKiv::LuaClass<Building>::regs.add(luaL_Reg{"raw", &probe::raw}), true);
#elif KIV_PROBE_FORM == 7
KIV_LUA_METHOD(Building, probeMethod, &probe::hit);
#elif KIV_PROBE_FORM == 8
KIV_LUA_CLASS_FUNCTION(gameAPI::StarBaseHelper, probeFacade, &probe::count);
#endif
