/*
 * Gives Lua scripts their access to the hero and hero-pad logics. Small adapter functions come
 * first, and the registration macros below them tie either an adapter or a C++ member to the name
 * a script calls. A script call thus passes through the binding to the adapter and on to one
 * member of the same object. The adapters hold no state, so battle rules belong in the logics and
 * only argument handling belongs here.
 */
#include "sources/gameplay/update_logic/hero_update_logic_lua.h"

#include "sources/gameplay/map/map_lua.h"

namespace {

// The second argument names the ability for the script's own reading; the type decides.
bool heroAddAbility(HeroUpdateLogic& hero, int type, const char*, unsigned level) {
    return hero.addAbility(type, int(level));
}

Entity* heroAddEntity(HeroUpdateLogic& hero, math::Vec2 offset, float scale) {
    return hero.addHeroEntity(offset, scale);
}

UnitUpdateLogic* heroAsUnit(HeroUpdateLogic& hero) {
    // The upcast copies nothing: the script gets the unit side of this same hero, so changes made
    // through either view reach one object.
    return &hero;
}

// The attacker's share of the registry reference goes back once the hit is through.
bool padReceiveDamage(HeropadUpdateLogic& pad, float damage, luaKiv::LuaRef attacker) {
    // The answer waits in a local because the reference must be released after the hit and before
    // the return. Released earlier, it could stop naming the attacker while receiveDamage still
    // uses it.
    const bool result = pad.receiveDamage(damage, attacker);
    luaKiv::unref(attacker);
    return result;
}

void padSetUID(HeropadUpdateLogic& pad, unsigned uid) {
    // The spawn pass and the lookup by hero type find the pad's record in the battle model by its
    // building UID.
    pad.setBuildingUID(uid);
}

bool padCanUseDurability(HeropadUpdateLogic& pad) {
    return pad.canUseDurabilityArtifact();
}

int padDurabilityDuration(HeropadUpdateLogic& pad) {
    return pad.getDurabilityDuration();
}

bool padIsUsingArtifact(HeropadUpdateLogic& pad, int type) {
    // HeropadUpdateLogic overrides this to answer false whatever the type; likewise its durability
    // answers are false and a duration of 0.
    return pad.isUsingArtifact(type);
}

bool padMakeDamage(HeropadUpdateLogic& pad, double damage) {
    return pad.makeDamage(damage);
}

bool padIsEmpBlocking(HeropadUpdateLogic& pad) {
    return pad.isEmpBlocking();
}

bool padIsHacking(HeropadUpdateLogic& pad) {
    return pad.isHacking();
}

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(HeroUpdateLogic, reportsAndDefers);
KIV_LUA_METHOD(HeroUpdateLogic, addAbility, &heroAddAbility);
KIV_LUA_METHOD(HeroUpdateLogic, addHeroEntity, &heroAddEntity);
KIV_LUA_METHOD(HeroUpdateLogic, getHackingPerformance, &HeroUpdateLogic::getHackingPerformance);
KIV_LUA_METHOD(HeroUpdateLogic, isHacked, &HeroUpdateLogic::isHacked);
KIV_LUA_METHOD(HeroUpdateLogic, getUnitUpdateLogic, &heroAsUnit);
KIV_LUA_METHOD(HeroUpdateLogic, setHeroScale, &HeroUpdateLogic::setHeroScale);
KIV_LUA_METHOD(HeroUpdateLogic, setHeroType, &HeroUpdateLogic::setHeroType);
KIV_LUA_METHOD(HeroUpdateLogic, setMainAnimationsSpeed, &HeroUpdateLogic::setMainAnimationsSpeed);
KIV_LUA_METHOD(HeroUpdateLogic, setMoving, &HeroUpdateLogic::setMoving);
KIV_LUA_METHOD(HeroUpdateLogic, setMovingZ, &HeroUpdateLogic::setMovingZ);
KIV_LUA_METHOD(HeroUpdateLogic, startFireAnimation, &HeroUpdateLogic::startFireAnimation);
KIV_LUA_METHOD(HeroUpdateLogic, startIdleAnimation, &HeroUpdateLogic::startIdleAnimation);
KIV_LUA_METHOD(HeroUpdateLogic, startWalkAnimation, &HeroUpdateLogic::startWalkAnimation);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(HeropadUpdateLogic, reportsAndDefers);
KIV_LUA_METHOD(HeropadUpdateLogic, canUseDurabilityArtifact, &padCanUseDurability);
KIV_LUA_METHOD(HeropadUpdateLogic, getDurabilityDuration, &padDurabilityDuration);
KIV_LUA_METHOD(HeropadUpdateLogic, isEmpBlocking, &padIsEmpBlocking);
KIV_LUA_METHOD(HeropadUpdateLogic, isHacking, &padIsHacking);
// This entry and the two further down that name BuildingUpdateLogic need no adapter, since a
// pointer to a base class member also works on a pad.
KIV_LUA_METHOD(HeropadUpdateLogic, isStateDestroyed, &BuildingUpdateLogic::isStateDestroyed);
KIV_LUA_METHOD(HeropadUpdateLogic, isUsingArtifact, &padIsUsingArtifact);
KIV_LUA_METHOD(HeropadUpdateLogic, makeDamage, &padMakeDamage);
KIV_LUA_METHOD(HeropadUpdateLogic, receiveDamage, &padReceiveDamage);
KIV_LUA_METHOD(HeropadUpdateLogic, setBuildingUID, &padSetUID);
KIV_LUA_METHOD(HeropadUpdateLogic, setEnabledArtifacts, &BuildingUpdateLogic::setEnabledArtifacts);
KIV_LUA_METHOD(HeropadUpdateLogic, setNeedExternalUpdate, &BuildingUpdateLogic::setNeedExternalUpdate);
