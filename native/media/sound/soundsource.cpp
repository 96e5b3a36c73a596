/*
 * Keeps the state, speed and effective gain of one playing sound, whatever the back end. Changing
 * the volume or position only marks the gain dirty; the next update works it out once, however
 * many changes came before, and reports whether the source is still alive. The buffer reference is
 * taken in the constructor and dropped in the destructor, both under the manager's lock.
 */
#include "native/media/sound/soundsource.h"

#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/media/sound/soundbuffer.h"
#include "native/media/sound/soundgroup.h"
#include "native/media/sound/soundmanager.h"
#include "native/math/math.h"

namespace {

// Buffer counts change under the manager's lock: the resource loader's worker reads them there.
task::CriticalSection* bufferLock() {
    SoundManager* manager = SoundManager::getInstance();
    return manager ? manager->getLock() : nullptr;
}

} // namespace

SoundSource::SoundSource(SoundBuffer* buffer) : mBuffer(buffer) {
    task::ScopedLock lock(bufferLock());
    if (mBuffer) mBuffer->retain();
}

SoundSource::~SoundSource() {
    {
        // The lock covers the release alone: the block ends before the group and the manager are
        // called.
        task::ScopedLock lock(bufferLock());
        safeRelease(mBuffer);
    }
    setGroup(nullptr);
    if (SoundManager* manager = SoundManager::getInstance()) manager->removeSource(this);
}

bool SoundSource::setLoop(bool loop) {
    setFlag(fLoop, loop);
    return true;
}

bool SoundSource::setGain(float gain) {
    mGain = math::clamp(gain, 0.0f, 1.0f);
    return true;
}

bool SoundSource::setSpeed(float speed) {
    mSpeed = math::clamp(speed, 0.5f, 2.0f);
    return true;
}

bool SoundSource::update() {
    if (hasFlag(fGainDirty)) updateGain();
    // ssNone and ssPaused count as alive, so a source that has not started yet also returns true.
    return mState != ssFinished && mState != ssStopped;
}

bool SoundSource::setState(int state) {
    if (state == mState) return true;
    mState = state;
    // Sent on entering ssFinished only; setting the same state again has already returned above.
    if (state == ssFinished) event::send(EVENT_SOUND_SOURCE_FINISHED, this);
    return true;
}

float SoundSource::getDuration() const {
    return mBuffer ? mBuffer->getDuration() : 0.0f;
}

bool SoundSource::setVolume(float volume) {
    if (volume == mVolume) return true;
    mVolume = volume;
    addFlag(fGainDirty);
    return true;
}

void SoundSource::setPosition(const math::Vec2& position) {
    if (position.x == mPosition.x && position.y == mPosition.y) return;
    mPosition = position;
    addFlag(fPositioned | fGainDirty);
}

void SoundSource::setGroup(SoundGroup* group) {
    if (group == mGroup) return;
    if (mGroup) mGroup->removeSource(this);
    mGroup = group;
    if (mGroup) mGroup->addSource(this);
}

void SoundSource::updateGain() {
    removeFlag(fGainDirty);
    SoundManager* manager = SoundManager::getInstance();
    // Manager volume 0.5, own volume 0.8 and group volume 0.5 give 0.2. Distance counts only for a
    // positioned source that has a group.
    float gain = (manager ? manager->getVolume() : 1.0f) * mVolume;
    if (mGroup) {
        gain *= mGroup->getVolume();
        if (hasFlag(fPositioned)) gain *= mGroup->getDistanceFactor(mPosition);
    }
    setGain(gain);
}
