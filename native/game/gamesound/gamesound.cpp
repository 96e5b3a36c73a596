/*
 * Keeps the list of playing sounds, drives them once per frame and takes them down. A sound made
 * from a template enters the list, with a reference, when setState moves it to playing. updateAll
 * then runs the groups, followed by the affectors, volume and speed of the listed sounds, and
 * drops a sound whose update returns false. The setters here store a value and raise a flag; for
 * volume and speed the next update passes the result to the concrete kind. fInPlayList must match
 * membership in the list, because the removal paths decide by it which references to release.
 */
#include "native/game/gamesound/gamesound.h"

#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/vary.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/game/gamesound/gamesoundtemplate.h"

namespace {

constexpr int kAppQueue = 0;

SimpleArray<GameSound*, GameSound::kMaxPlaying> msPlaying;
bool msMute = false;
seams::Slot<GameSound::DestroyObserver>
    gDestroyObserver({"GameSound::setDestroyObserver", seams::kProgram, seams::kStart,
                      "the scripts' sound class (script_sound.cpp, from a static initialiser)"});
seams::Slot<GameSound::EndObserver>
    gEndObserver({"GameSound::setAffectorEndObserver", seams::kNone, seams::kStart,
                  "the scripts' sound effects fill it when a script makes the first"});

// Takes out the entry only; releasing the list's reference is left to the caller.
void removeFromPlaying(GameSound* sound) {
    msPlaying.removeValue(sound, false);
}

} // namespace

GameSound::Affector::~Affector() {
    // Keeps the shared loose count right when an effect is destroyed while still counted.
    setLoose(false);
    if (gDestroyObserver) gDestroyObserver(this);
}

void GameSound::setDestroyObserver(DestroyObserver observer) {
    gDestroyObserver = observer;
}

void GameSound::setAffectorEndObserver(EndObserver observer) {
    gEndObserver = observer;
}

void GameSound::init() {
    vary::addVaryHandler(&updateAll, kAppQueue);
    GameSoundTemplate::registerKinds();
}

void GameSound::shutdown() {
    vary::removeVaryHandler(&updateAll);
    // The loop works on a copy with the list already empty, because a release may destroy a sound.
    // Clearing the flag first keeps the destructor from searching the list.
    SimpleArray<GameSound*, kMaxPlaying> copy = msPlaying;
    msPlaying.clear();
    for (GameSound* sound : copy) {
        sound->removeFlag(fInPlayList);
        sound->release();
    }
    GameSoundGroup::removeAll();
    GameSoundTemplate::removeAll();
}

GameSound* GameSound::create(const char* templateName, const math::Vec2* position) {
    GameSoundTemplate* templ = GameSoundTemplate::get(templateName);
    return templ ? templ->create(position) : nullptr;
}

bool GameSound::play(const char* templateName, const math::Vec2* position) {
    GameSound* sound = create(templateName, position);
    if (!sound) return false;
    const bool result = sound->play();
    // A started sound lives on through the list's reference; one refused by a full list has no
    // such holder.
    sound->release();
    return result;
}

// The sound stops and the list's and the caller's references go; other holders keep it alive.
void GameSound::remove(GameSound* sound) {
    if (!sound) return;
    sound->retain();
    sound->stop();
    if (sound->hasFlag(fInPlayList)) {
        removeFromPlaying(sound);
        sound->removeFlag(fInPlayList);
        sound->release();
    }
    sound->release(); // the caller's
    sound->release(); // the hold of this call
}

void GameSound::removeAll() {
    SimpleArray<GameSound*, kMaxPlaying> copy = msPlaying;
    msPlaying.clear();
    for (GameSound* sound : copy) {
        sound->removeFlag(fInPlayList);
        sound->stop();
        sound->release();
    }
}

void GameSound::mute() {
    msMute = true;
}

void GameSound::unmute() {
    msMute = false;
}

bool GameSound::isMute() {
    return msMute;
}

uint32_t GameSound::getNumPlaying() {
    return msPlaying.size();
}

void GameSound::updateAll(float dt) {
    // Groups go first: when the listener has moved they mark their members' volume dirty, and the
    // loop below applies it in the same frame.
    GameSoundGroup::updateAll(dt);
    for (uint32_t i = 0; i < msPlaying.size();) {
        GameSound* sound = msPlaying[i];
        if (sound->update(dt)) {
            ++i;
            continue;
        }
        // Held across the event: a listener may drop its own references.
        sound->retain();
        // The index is not advanced, since another sound may now stand at it. The two releases
        // below give back the hold taken above and the list's own reference.
        msPlaying.remove(i, false);
        sound->removeFlag(fInPlayList);
        event::send(EVENT_GAME_SOUND_FINISHED, sound);
        sound->release();
        sound->release();
    }
}

bool GameSound::setVolume(float volume) {
    if (volume == mVolume) return false;
    mVolume = volume;
    // Nothing reaches the kind yet, so several changes within a frame cost one applyVolume in the
    // next update.
    addFlag(fVolumeDirty);
    return true;
}

bool GameSound::setSpeed(float speed) {
    if (speed == mSpeed) return false;
    mSpeed = speed;
    addFlag(fSpeedDirty);
    return true;
}

bool GameSound::setLoop(bool loop) {
    if (loop == hasFlag(fLoop)) return false;
    setFlag(fLoop, loop);
    return true;
}

bool GameSound::setPosition(math::Vec2 position) {
    if (position.x == mPosition.x && position.y == mPosition.y) return false;
    mPosition = position;
    addFlag(fPositioned | fVolumeDirty);
    return true;
}

GameSound::~GameSound() {
    // Calls removeSound directly, not setGroup: that would end in applyVolume, which is pure
    // virtual once the derived part is gone.
    if (mGroup) mGroup->removeSound(this);
    mGroup = nullptr;
    // Affectors end with their sound: the observer lets go of the script's reference too.
    for (Affector* affector : mAffectors) {
        if (gEndObserver) gEndObserver(affector);
        affector->release();
    }
    mAffectors.clear();
    if (hasFlag(fInPlayList)) removeFromPlaying(this);
    if (gDestroyObserver) gDestroyObserver(this);
}

bool GameSound::update(float dt) {
    if (mState != sPaused) {
        // Noted before the loop so that only a sound that had effects can end with them. With the
        // flag set and one effect, the update that finishes it returns false; a sound that never
        // had an effect plays on.
        const bool bound = !mAffectors.empty() && hasFlag(fStopWithAffectors);
        for (uint32_t i = 0; i < mAffectors.size();) {
            Affector* affector = mAffectors[i];
            if (affector->update(this, dt)) {
                ++i;
                continue;
            }
            mAffectors.remove(i, false);
            if (gEndObserver) gEndObserver(affector);
            affector->release();
        }
        if (bound && mAffectors.empty()) return false;
    }
    // Paused sounds get here too: their effects stand still, but changes of volume and speed still
    // go through.
    if (hasFlag(fVolumeDirty)) updateVolume();
    if (hasFlag(fSpeedDirty)) {
        applySpeed(mSpeed);
        removeFlag(fSpeedDirty);
    }
    return mState != sStopped;
}

// False when the state is unchanged or when a start finds the list full; the kind is not told
// then. A paused or stopped sound stays listed, so resuming does not add it or retain it twice,
// and a stopped one leaves in the next updateAll.
bool GameSound::setState(int state) {
    if (state == mState) return false;
    if (state == sPlaying && !hasFlag(fInPlayList)) {
        if (!msPlaying.canAdd()) return false;
        msPlaying.add(this);
        retain();
        addFlag(fInPlayList);
    }
    mState = state;
    onStateChanged(state);
    return true;
}

// Multiplies the sound's own volume by the group's and, once a position was set, by the distance
// factor: 0.5 x 0.8 x 0.65 gives 0.26. mVolume itself stays as it was set.
void GameSound::updateVolume() {
    float volume = mVolume;
    if (mGroup) {
        volume *= mGroup->getVolume();
        if (hasFlag(fPositioned)) volume *= mGroup->getDistanceVolume(mPosition);
    }
    applyVolume(volume);
    removeFlag(fVolumeDirty);
}

void GameSound::setGroup(GameSoundGroup* group) {
    if (group == mGroup) return;
    if (mGroup) mGroup->removeSound(this);
    mGroup = nullptr;
    // A full group refuses the sound, which then stays without a group and uses its own volume
    // alone.
    if (group && group->addSound(this)) mGroup = group;
    updateVolume();
}

// The sound takes a reference of its own, so the caller still has to release the one it holds. On
// false nothing was retained.
bool GameSound::addAffector(Affector* affector) {
    if (!affector || !mAffectors.canAdd()) return false;
    mAffectors.add(affector);
    affector->retain();
    affector->onTaken();
    return true;
}
