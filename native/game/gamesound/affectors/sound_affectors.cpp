/*
 * Steps a ramp through its time window, writing the current value to the sound, and hands new
 * effects over to their sound.
 */
#include "native/game/gamesound/affectors/sound_affectors.h"

bool SoundRampAffector::update(GameSound* sound, float dt) {
    mTimeRange.update(dt);
    if (mTimeRange.isActive()) {
        set(sound, mFrom + (mTo - mFrom) * mTimeRange.getProgress());
        return true;
    }
    // A long dt can skip past the last active step, so the end value is set explicitly.
    if (mTimeRange.isFinished()) {
        set(sound, mTo);
        return false;
    }
    return true;
}

namespace sound_affectors {

bool handOver(GameSound* sound, GameSound::Affector* affector) {
    if (!affector) return false;
    const bool added = sound && sound->addAffector(affector);
    affector->release();
    return added;
}

} // namespace sound_affectors
