#include "native/lua/script_sound.h"

#include "native/lua/script_effects.h"
#include "native/lua/state_objects.h"

#include "native/game/gamesound/gamesoundtemplate.h"

namespace {

// Scripts' values of a destroyed sound or affector go dead.
struct DetachOnDestroy {
    DetachOnDestroy() { GameSound::setDestroyObserver(&luaKiv::detachObject); }
} gDetachOnDestroy;

using Affector = GameSound::Affector;

// clang-format off
bool play(GameSound& s) { return s.play(); }
bool stop(GameSound& s) { return s.stop(); }
bool isPlaying(GameSound& s) { return s.isPlaying(); }
bool isLoop(GameSound& s) { return s.isLoop(); }
bool setLoop(GameSound& s, bool loop) { return s.setLoop(loop); }
bool setVolume(GameSound& s, float volume) { return s.setVolume(volume); }
bool setSpeed(GameSound& s, float speed) { return s.setSpeed(speed); }
bool setPosition(GameSound& s, math::Vec2 position) { return s.setPosition(position); }
math::Vec2 getPosition(GameSound& s) { return s.getPosition(); }
// clang-format on

// An effect a full sound refuses ends, when only the script holds it.
bool addAffector(GameSound& s, Affector* affector) {
    if (s.addAffector(affector)) return true;
    luaKiv::endRefusedSoundEffect(affector);
    return false;
}

Affector* cloneAffector(Affector& affector) {
    return luaKiv::makeScriptSoundEffect([&] { return affector.clone(); });
}

// After the state's close the script's reference is given back: a one-shot that plays plays on
// and goes when it ends; any other stops and leaves the playing sounds.
void endScriptSound(void* object) {
    auto* sound = static_cast<GameSound*>(object);
    if (sound->isPlaying() && !sound->isLoop())
        sound->release();
    else
        GameSound::remove(sound);
}

luaKiv::StateClass gScriptSounds("sounds", 8192, "far above what a battle's walkers and effects hold at once",
                                 "GameSound_remove", &endScriptSound);

// The new sound's reference belongs to the script.
GameSound* create(const char* name) {
    return luaKiv::makeForState(gScriptSounds, "GameSound_create",
                                [&] { return GameSound::create(name, nullptr); });
}

// The script gives its reference back: its values of the sound read as gone from then on, so
// neither a second call nor the state's close gives it back again.
void removeSound(GameSound* sound) {
    if (!sound) return;
    luaKiv::detachObject(sound);
    GameSound::remove(sound);
}

bool playByName(const char* name) {
    return GameSound::play(name, nullptr);
}

bool preloadByName(const char* name, bool unload) {
    return GameSoundTemplate::preloadByName(name, unload);
}

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(GameSound, refCounted);
KIV_LUA_METHOD(GameSound, play, &play);
KIV_LUA_METHOD(GameSound, stop, &stop);
KIV_LUA_METHOD(GameSound, isPlaying, &isPlaying);
KIV_LUA_METHOD(GameSound, isLoop, &isLoop);
KIV_LUA_METHOD(GameSound, setLoop, &setLoop);
KIV_LUA_METHOD(GameSound, setVolume, &setVolume);
KIV_LUA_METHOD(GameSound, setSpeed, &setSpeed);
KIV_LUA_METHOD(GameSound, setPosition, &setPosition);
KIV_LUA_METHOD(GameSound, getPosition, &getPosition);
KIV_LUA_METHOD(GameSound, addAffector, &addAffector);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Affector, memberOwned);
KIV_LUA_METHOD(Affector, clone, &cloneAffector);

} // namespace

KIV_LUA_FUNCTION(GameSound_create, &create);
KIV_LUA_FUNCTION(GameSound_play, &playByName);
KIV_LUA_FUNCTION(GameSound_remove, &removeSound);
KIV_LUA_FUNCTION(GameSound_removeAll, &GameSound::removeAll);
KIV_LUA_FUNCTION(GameSoundTemplate_preloadByName, &preloadByName);
