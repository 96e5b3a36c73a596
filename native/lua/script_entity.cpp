/*
 * Makes the game's entities callable from scripts by registering methods on the Entity class
 * during static initialisation. Engine methods that fit as they are get bound directly, while
 * small adapters narrow an animation index to int or turn the static name lookup into a method of
 * the entity passed to it.
 */
#include "native/lua/script_entity.h"

namespace {

// clang-format off
void play(Entity& e, luaKiv::Unsigned animIndex, unsigned channel, float blendTime) { e.play(int(animIndex), channel, blendTime); }
void stop(Entity& e, luaKiv::Unsigned animIndex, unsigned channel) { e.stop(int(animIndex), channel); }
void setParent(Entity& e, Entity* parent, int joint) { e.setParent(parent, joint); }
Entity* getEntityByName(Entity& e, const char* name) { return Entity::getEntityByName(&e, name); }
// clang-format on

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Entity, memberOwned);
KIV_LUA_METHOD(Entity, play, &play);
KIV_LUA_METHOD(Entity, stop, &stop);
// The script-side signature is spelled out here, so the index arrives as luaKiv::Unsigned without
// needing an adapter.
KIV_LUA_METHOD_AS(Entity, setAnimLoop, &Entity::setAnimLoop, void(luaKiv::Unsigned, bool));
KIV_LUA_METHOD_AS(Entity, setAnimSpeedCoef, &Entity::setAnimSpeedCoef, void(luaKiv::Unsigned, float));
KIV_LUA_METHOD(Entity, setColor, &Entity::setColor);
KIV_LUA_METHOD(Entity, setHidden, &Entity::setHidden);
KIV_LUA_METHOD(Entity, isHidden, &Entity::isHidden);
KIV_LUA_METHOD(Entity, setParent, &setParent);
KIV_LUA_METHOD_OR(Entity, GetEntityByName, &getEntityByName, nil);
