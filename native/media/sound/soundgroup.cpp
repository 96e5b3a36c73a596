/*
 * Keeps a list of member sources and answers whether another may start, given the delay left, the
 * member count and the distance to the listener. Joining restarts the delay, and update counts it
 * down. addSource does not apply these limits itself, so canAddSource has to be asked first.
 */
#include "native/media/sound/soundgroup.h"

#include "native/media/sound/soundmanager.h"
#include "native/media/sound/soundsource.h"

#include <cmath>

namespace {

math::Vec2 listener() {
    SoundManager* manager = SoundManager::getInstance();
    return manager ? manager->getListenerPosition() : math::Vec2(0.0f, 0.0f);
}

} // namespace

SoundGroup::SoundGroup(int maxSources, float maxDistance, float delay)
    : mMaxSources(maxSources), mMaxDistance(maxDistance), mDelay(delay) {}

SoundGroup::~SoundGroup() {
    // The list holds plain pointers, so the sources have to leave the group before it goes.
    KIV_ASSERT(mSources.empty());
}

void SoundGroup::addSource(SoundSource* source) {
    if (!source) return;
    if (!KIV_ASSERT(mSources.find(source) < 0)) return;
    mSources.add(source);
    source->updateGain();
    mDelayLeft = mDelay;
}

void SoundGroup::removeSource(SoundSource* source) {
    if (!source) return;
    const int32_t index = mSources.find(source);
    if (!KIV_ASSERT(index >= 0)) return;
    mSources.remove(uint32_t(index), false);
    source->updateGain();
}

bool SoundGroup::canAddSource(const math::Vec2* position) const {
    if (mDelayLeft > 0.0f) return false;
    if (int(mSources.size()) >= mMaxSources) return false;
    if (!position) return true;
    const math::Vec2 d = *position - listener();
    // Squares are compared to avoid a root. With a maximum of 100, an offset of (60, 80) gives
    // 10000 on both sides and is still allowed.
    if (d.x * d.x + d.y * d.y > mMaxDistance * mMaxDistance) return false;
    // A maximum distance of 0 refuses any positioned source, even one at the listener.
    return mMaxDistance != 0.0f;
}

float SoundGroup::getDistanceFactor(const math::Vec2& position) const {
    if (mMaxDistance <= 0.0f) return 0.0f;
    const math::Vec2 d = position - listener();
    // At distance 50 of 100 this gives 1 - 0.5 + 0.3 = 0.8.
    return 1.0f - std::sqrt(d.x * d.x + d.y * d.y) / mMaxDistance + 0.3f;
}

void SoundGroup::update(float dt) {
    if (mDelayLeft > 0.0f) mDelayLeft -= dt;
}

void SoundGroup::setPaused(bool paused) {
    if (paused == mPaused) return;
    mPaused = paused;
    for (uint32_t i = 0; i < mSources.size(); ++i)
        mSources[i]->setPaused(paused);
}

void SoundGroup::setVolume(float volume) {
    if (volume == mVolume) return;
    mVolume = volume;
    // Marks the gain as out of date instead of computing it here.
    for (SoundSource* source : mSources)
        source->addFlag(SoundSource::fGainDirty);
}
