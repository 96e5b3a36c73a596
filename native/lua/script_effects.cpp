#include "native/lua/script_effects.h"

#include "native/core/object_handles.h"
#include "native/lua/luakiv.h"

#include <algorithm>
#include <vector>

namespace luaKiv {
namespace {

std::vector<ObjectHandle> gSpriteEffects;
std::vector<ObjectHandle> gSoundEffects;

int endScriptEffects(lua_State*) {
    std::vector<ObjectHandle> sprites;
    sprites.swap(gSpriteEffects);
    for (ObjectHandle handle : sprites)
        if (auto* affector = static_cast<GameSprite::Affector*>(resolveHandle(handle)))
            if (!affector->isAdopted()) affector->destroy();
    std::vector<ObjectHandle> sounds;
    sounds.swap(gSoundEffects);
    for (ObjectHandle handle : sounds)
        if (auto* affector = static_cast<GameSound::Affector*>(resolveHandle(handle))) affector->release();
    return 0;
}

// A value in the state's registry whose collection (when the state closes) ends the effects; put
// there with the state's first effect.
void installEffectsSentinel() {
    lua_State* L = getLuaState();
    if (!L) return;
    lua_getfield(L, LUA_REGISTRYINDEX, "kiv.scriptEffects");
    const bool installed = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (installed) return;
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &endScriptEffects);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, "kiv.scriptEffects");
}

// A sound effect that ended on its sound can be used no more: the script's reference goes.
void onSoundEffectEnded(GameSound::Affector* affector) {
    auto it = std::find_if(gSoundEffects.begin(), gSoundEffects.end(),
                           [affector](ObjectHandle h) { return resolveHandle(h) == affector; });
    if (it == gSoundEffects.end()) return;
    gSoundEffects.erase(it);
    affector->release();
}

void keep(std::vector<ObjectHandle>& list, ObjectHandle handle) {
    if (!handle.isSet()) return;
    installEffectsSentinel();
    if (list.size() == list.capacity()) // drop the handles of effects that are gone
        std::erase_if(list, [](ObjectHandle h) { return !resolveHandle(h); });
    list.push_back(handle);
}

} // namespace

GameSprite::Affector* scriptSpriteEffect(GameSprite::Affector* affector) {
    if (affector) keep(gSpriteEffects, affector->attachToScripts());
    return affector;
}

GameSound::Affector* scriptSoundEffect(GameSound::Affector* affector) {
    if (!affector) return nullptr;
    GameSound::setAffectorEndObserver(&onSoundEffectEnded);
    keep(gSoundEffects, attachObject(affector));
    return affector;
}

size_t liveScriptSpriteEffects() {
    std::erase_if(gSpriteEffects, [](ObjectHandle h) { return !resolveHandle(h); });
    return gSpriteEffects.size();
}

} // namespace luaKiv
