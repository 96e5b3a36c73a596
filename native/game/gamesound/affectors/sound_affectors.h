// Effects on a playing game sound: linear ramps of its playback speed and of its volume over a
// time window. They are reference-counted: a sound holds one reference to each of its effects.
#pragma once

#include "native/game/gamesound/gamesound.h"
#include "native/tools/time_range.h"

// The common ramp: nothing before the start, from + (to - from) x progress while active, the end
// value on the update that finishes the window.
class SoundRampAffector : public GameSound::Affector {
public:
    SoundRampAffector(float timeStart, float timeEnd, float from, float to)
        : mTimeRange(timeStart, timeEnd), mFrom(from), mTo(to) {}
    void destroy() override { delete this; }
    bool update(GameSound* sound, float dt) override;
    const TimeRange& getTimeRange() const { return mTimeRange; }

protected:
    virtual void set(GameSound* sound, float value) = 0;

private:
    TimeRange mTimeRange;
    float mFrom;
    float mTo;
};

class SpeedAffector : public SoundRampAffector {
public:
    using SoundRampAffector::SoundRampAffector;
    Affector* clone() const override { return new SpeedAffector(*this); }

protected:
    void set(GameSound* sound, float value) override { sound->setSpeed(value); }
};

class VolumeAffector : public SoundRampAffector {
public:
    using SoundRampAffector::SoundRampAffector;
    Affector* clone() const override { return new VolumeAffector(*this); }

protected:
    void set(GameSound* sound, float value) override { sound->setVolume(value); }
};

namespace sound_affectors {

// Hands a newly made effect to a sound together with its maker's reference: the sound's becomes
// the only one, so the effect ends with the sound or when it finishes. False (the effect
// destroyed) for a null sound or a full effect list.
bool handOver(GameSound* sound, GameSound::Affector* affector);

} // namespace sound_affectors
