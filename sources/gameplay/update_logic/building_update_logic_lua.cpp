/*
 * Exposes the building logic to scripts under the method names they call. Small wrappers stand in
 * where a script's arguments or result differ from the C++ method's, or where a reference must be
 * released; the other entries bind the member directly. Pointers to virtual methods keep virtual
 * dispatch, so an override in a derived class answers the script.
 */
#include "sources/gameplay/update_logic/building_update_logic_lua.h"

#include "native/lua/script_sprite.h"
#include "sources/gameplay/map/map_lua.h"

namespace {

// The result of heal is dropped, so a script cannot tell from this call whether the heal was
// refused.
void buildingHeal(BuildingUpdateLogic& logic, float amount) {
    logic.heal(amount);
}

// The attacker's share of the registry reference goes back once the hit is through.
bool buildingReceiveDamage(BuildingUpdateLogic& logic, float damage, luaKiv::LuaRef attacker) {
    // The result is held in a local so that the reference stays valid for the whole hit and is
    // released before returning.
    const bool result = logic.receiveDamage(damage, attacker);
    luaKiv::unref(attacker);
    return result;
}

bool buildingMakeDamage(BuildingUpdateLogic& logic, double damage) {
    return logic.makeDamage(damage);
}

// Read as unsigned: every UID of 32 bits reaches the logic as those bits.
void buildingSetUID(BuildingUpdateLogic& logic, unsigned uid) {
    // The logic stores the UID as a signed int, so 4294967295 is kept as -1.
    logic.setBuildingUID(uid);
}

void buildingAddSprite(BuildingUpdateLogic& logic, Sprite* sprite, glm::vec2 offset, short layerOffset,
                       bool keepLayer, bool animate) {
    logic.addSpriteToUpdateList(sprite, offset, int16_t(layerOffset), keepLayer, animate);
}

void buildingRemoveSprite(BuildingUpdateLogic& logic, Sprite* sprite) {
    logic.removeSpriteFromUpdateList(sprite);
}

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(BuildingUpdateLogic, reportsAndDefers);
// The script name starts with a capital, unlike the C++ method; scripts must use this spelling.
KIV_LUA_METHOD(BuildingUpdateLogic, IsAttackShieldDeactivate, &BuildingUpdateLogic::isAttackShieldDeactivate);
KIV_LUA_METHOD(BuildingUpdateLogic, addSpriteToUpdateList, &buildingAddSprite);
KIV_LUA_METHOD(BuildingUpdateLogic, canSpacePlatformMove, &BuildingUpdateLogic::canSpacePlatformMove);
// Not a plain query: where a derived class rolls the artifact here, each call from a script is
// another roll.
KIV_LUA_METHOD(BuildingUpdateLogic, canUseDurabilityArtifact, &BuildingUpdateLogic::canUseDurabilityArtifact);
KIV_LUA_METHOD(BuildingUpdateLogic, getDurabilityDuration, &BuildingUpdateLogic::getDurabilityDuration);
KIV_LUA_METHOD(BuildingUpdateLogic, hasAppeared, &BuildingUpdateLogic::hasAppeared);
KIV_LUA_METHOD(BuildingUpdateLogic, heal, &buildingHeal);
KIV_LUA_METHOD(BuildingUpdateLogic, isEmpBlocking, &BuildingUpdateLogic::isEmpBlocking);
KIV_LUA_METHOD(BuildingUpdateLogic, isHacking, &BuildingUpdateLogic::isHacking);
KIV_LUA_METHOD(BuildingUpdateLogic, isStateDestroyed, &BuildingUpdateLogic::isStateDestroyed);
KIV_LUA_METHOD(BuildingUpdateLogic, isUsingArtifact, &BuildingUpdateLogic::isUsingArtifact);
KIV_LUA_METHOD(BuildingUpdateLogic, makeDamage, &buildingMakeDamage);
KIV_LUA_METHOD(BuildingUpdateLogic, receiveDamage, &buildingReceiveDamage);
KIV_LUA_METHOD(BuildingUpdateLogic, removeAllSpritesFromUpdateList,
               &BuildingUpdateLogic::removeAllSpritesFromUpdateList);
KIV_LUA_METHOD(BuildingUpdateLogic, removeSpriteFromUpdateList, &buildingRemoveSprite);
KIV_LUA_METHOD(BuildingUpdateLogic, setBuildingUID, &buildingSetUID);
KIV_LUA_METHOD(BuildingUpdateLogic, setEnabledArtifacts, &BuildingUpdateLogic::setEnabledArtifacts);
KIV_LUA_METHOD(BuildingUpdateLogic, setNeedExternalUpdate, &BuildingUpdateLogic::setNeedExternalUpdate);
