/*
 * Binds unit and drone logics to Lua by tying script method names to C++ calls. A script call
 * lands either directly on a member of UnitUpdateLogic or on one of the small adapters below,
 * which fix the argument types, drop an argument or release a reference. The adapters keep no
 * state; whatever they change lives in the logic they are handed. Both classes register first and
 * then add their methods, and the drone bindings point at the same functions as the unit ones.
 */
#include "sources/gameplay/update_logic/unit_update_logic_lua.h"

#include "native/lua/script_sprite.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/update_logic/building_update_logic_lua.h"

namespace {

void unitAddSprite(UnitUpdateLogic& unit, Sprite* sprite, math::Vec2 offset, int layerOffset, bool keepLayer,
                   bool animate) {
    // Scripts hand over an int, but the list takes 16 bits, so the offset has to lie within
    // -32768..32767; 40000 would arrive as -25536.
    unit.addSpriteToUpdateList(sprite, offset, int16_t(layerOffset), keepLayer, animate);
}

void unitRemoveSprite(UnitUpdateLogic& unit, Sprite* sprite) {
    unit.removeSpriteFromUpdateList(sprite);
}

// The attacker's share of the registry reference goes back once the hit is through.
bool unitReceiveDamage(UnitUpdateLogic& unit, float damage, luaKiv::LuaRef attacker) {
    // The result waits in a local so that the reference stays held during the whole call and is
    // released before returning.
    const bool result = unit.receiveDamage(damage, attacker);
    luaKiv::unref(attacker);
    return result;
}

// Scripts pass a building here, but it has no effect: the parameter is unnamed and the query runs
// with null.
bool unitMayBeNeedAnotherPos(UnitUpdateLogic& unit, BuildingUpdateLogic*) {
    return unit.mayBeNeedAnotherPosNearTarget(nullptr);
}

void unitSetState(UnitUpdateLogic& unit, int state) {
    unit.setState(state);
}

// The target comes back as a LuaRef. Unlike unitReceiveDamage, this adapter releases nothing and
// passes the reference on as it got it.
luaKiv::LuaRef unitFindClosestTarget(UnitUpdateLogic& unit, float range) {
    return unit.findClosestTarget(range);
}

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UnitUpdateLogic, reportsAndDefers);
KIV_LUA_METHOD(UnitUpdateLogic, addSpriteToUpdateList, &unitAddSprite);
KIV_LUA_METHOD(UnitUpdateLogic, canBeAttackedBy, &UnitUpdateLogic::canBeAttackedBy);
KIV_LUA_METHOD(UnitUpdateLogic, findClosestTarget, &unitFindClosestTarget);
KIV_LUA_METHOD(UnitUpdateLogic, findClosestTargetOnAttackLines,
               &UnitUpdateLogic::findClosestTargetOnAttackLines);
KIV_LUA_METHOD(UnitUpdateLogic, findNearestHero, &UnitUpdateLogic::findNearestHero);
KIV_LUA_METHOD(UnitUpdateLogic, getFreePosNearInRange, &UnitUpdateLogic::getFreePosNearInRange);
KIV_LUA_METHOD_IN_BATTLE(UnitUpdateLogic, gotoAnotherPointNearTarget,
                         &UnitUpdateLogic::gotoAnotherPointNearTarget, outside);
KIV_LUA_METHOD(UnitUpdateLogic, isEnemy, &UnitUpdateLogic::isEnemy);
KIV_LUA_METHOD(UnitUpdateLogic, isFlying, &UnitUpdateLogic::isFlying);
KIV_LUA_METHOD(UnitUpdateLogic, getTargetType, &UnitUpdateLogic::getTargetType);
KIV_LUA_METHOD(UnitUpdateLogic, getUID, &UnitUpdateLogic::getUID);
KIV_LUA_METHOD(UnitUpdateLogic, mayBeNeedAnotherPosNearTarget, &unitMayBeNeedAnotherPos);
KIV_LUA_METHOD(UnitUpdateLogic, receiveDamage, &unitReceiveDamage);
KIV_LUA_METHOD(UnitUpdateLogic, removeAllSpritesFromUpdateList,
               &UnitUpdateLogic::removeAllSpritesFromUpdateList);
KIV_LUA_METHOD(UnitUpdateLogic, removeSpriteFromUpdateList, &unitRemoveSprite);
KIV_LUA_METHOD(UnitUpdateLogic, setHasQuantumArtifact, &UnitUpdateLogic::setHasQuantumArtifact);
KIV_LUA_METHOD(UnitUpdateLogic, setHasReflectionArtifact, &UnitUpdateLogic::setHasReflectionArtifact);
KIV_LUA_METHOD(UnitUpdateLogic, setIsEnemy, &UnitUpdateLogic::setIsEnemy);
KIV_LUA_METHOD(UnitUpdateLogic, setIsFlying, &UnitUpdateLogic::setIsFlying);
KIV_LUA_METHOD(UnitUpdateLogic, setState, &unitSetState);
KIV_LUA_METHOD(UnitUpdateLogic, setTargetType, &UnitUpdateLogic::setTargetType);
KIV_LUA_METHOD(UnitUpdateLogic, setupShield, &UnitUpdateLogic::setupShield);

// Drones reuse the unit adapters and members, so a change to unitAddSprite or unitSetState alters
// both script classes.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(DronUpdateLogic, reportsAndDefers);
KIV_LUA_METHOD(DronUpdateLogic, addSpriteToUpdateList, &unitAddSprite);
KIV_LUA_METHOD(DronUpdateLogic, setIsEnemy, &UnitUpdateLogic::setIsEnemy);
KIV_LUA_METHOD(DronUpdateLogic, setState, &unitSetState);
KIV_LUA_METHOD(DronUpdateLogic, setTargetType, &UnitUpdateLogic::setTargetType);
