#include "native/lua/script_effects.h"

#include "native/core/log.h"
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

// Drops the handles of sprite effects that are gone or adopted: what stays is the live effects no
// one took.
void dropTakenSpriteEffects() {
    std::erase_if(gSpriteEffects, [](ObjectHandle h) {
        const auto* affector = static_cast<GameSprite::Affector*>(resolveHandle(h));
        return !affector || affector->isAdopted();
    });
}

// The effects the cap counts, as their classes keep the count. A template's end lets go of its
// effects without telling anyone: the sound effects are recounted then, once.
size_t looseCount() {
    if (GameSound::Affector::isLooseCountStale()) {
        for (ObjectHandle h : gSoundEffects)
            if (auto* affector = static_cast<GameSound::Affector*>(resolveHandle(h)))
                affector->recountLoose(affector->getRefCount() == 1);
        GameSound::Affector::markLooseCountFresh();
    }
    return GameSprite::Affector::getLooseCount() + GameSound::Affector::getLooseCount();
}

bool gCapTold = false; // the refusal's line was written since the cap was last reached

void keep(std::vector<ObjectHandle>& list, ObjectHandle handle) {
    if (!handle.isSet()) return;
    installEffectsSentinel();
    if (&list == &gSpriteEffects && list.size() == list.capacity()) {
        // Effects end and are adopted all the time: their handles go before the list grows, and
        // a list still more than half full doubles, so that the next walk waits as long.
        dropTakenSpriteEffects();
        if (list.size() * 2 > list.capacity()) list.reserve(std::max<size_t>(16, list.capacity() * 2));
    }
    list.push_back(handle);
}

// Drops the entry of the object from the list, looked for from the newest.
void forget(std::vector<ObjectHandle>& list, const void* object) {
    for (size_t i = list.size(); i-- > 0;)
        if (resolveHandle(list[i]) == object) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            return;
        }
}

// Whether the current state's scripts may be given one more effect: false at the cap, with one
// line each time it is reached. It reads the count the effects keep and walks nothing.
bool roomForScriptEffect() {
    if (looseCount() < kMaxLooseScriptEffects) {
        gCapTold = false;
        return true;
    }
    if (!gCapTold)
        KIV_LOG_WARNING(
            "Affector: the script holds %zu effects no sprite, template or sound took; no more are made\n",
            kMaxLooseScriptEffects);
    gCapTold = true;
    return false;
}

} // namespace

GameSprite::Affector* makeScriptSpriteEffect(CallRef<GameSprite::Affector*> make) {
    if (!roomForScriptEffect()) return nullptr;
    GameSprite::Affector* affector = make();
    if (!affector) return nullptr;
    keep(gSpriteEffects, affector->attachToScripts());
    affector->countAsLoose();
    return affector;
}

GameSound::Affector* makeScriptSoundEffect(CallRef<GameSound::Affector*> make) {
    if (!roomForScriptEffect()) return nullptr;
    GameSound::Affector* affector = make();
    if (!affector) return nullptr;
    GameSound::setAffectorEndObserver(&onSoundEffectEnded);
    keep(gSoundEffects, attachObject(affector));
    if (affector->getRefCount() == 1) affector->countAsLoose();
    return affector;
}

void endRefusedSpriteEffect(GameSprite::Affector* affector) {
    if (!affector || affector->isAdopted()) return;
    forget(gSpriteEffects, affector);
    affector->destroy();
}

void endRefusedSoundEffect(GameSound::Affector* affector) {
    if (!affector || affector->getRefCount() != 1) return;
    const size_t before = gSoundEffects.size();
    forget(gSoundEffects, affector);
    if (gSoundEffects.size() != before) affector->release(); // the script's reference
}

size_t liveScriptSpriteEffects() {
    std::erase_if(gSpriteEffects, [](ObjectHandle h) { return !resolveHandle(h); });
    return gSpriteEffects.size();
}

size_t looseScriptEffects() {
    return looseCount();
}

void endLooseScriptSoundEffects(bool (*keep)(const GameSound::Affector* affector, void* context),
                                void* context) {
    std::vector<ObjectHandle> sounds;
    sounds.swap(gSoundEffects);
    for (ObjectHandle handle : sounds) {
        auto* affector = static_cast<GameSound::Affector*>(resolveHandle(handle));
        if (!affector) continue;
        if (affector->getRefCount() == 1 && !keep(affector, context))
            affector->release(); // the script's reference, the last
        else
            gSoundEffects.push_back(handle);
    }
}

} // namespace luaKiv
