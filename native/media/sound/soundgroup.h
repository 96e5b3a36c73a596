// A group of sound sources: caps their number, spaces their starts in time, scales their volume
// and attenuates positioned members by distance from the listener. Made by the sound manager.
#pragma once

#include "native/math/vec.h"
#include "native/tools/simple_array.h"

class SoundSource;

class SoundGroup {
public:
    static constexpr uint32_t kMaxSources = 32;

    SoundGroup(int maxSources, float maxDistance, float delay);
    virtual ~SoundGroup();

    void addSource(SoundSource* source);    // by SoundSource::setGroup only
    void removeSource(SoundSource* source); // by SoundSource::setGroup and its destructor only
    bool canAddSource(const math::Vec2* position) const;
    // 1.3 at the listener, 0.3 at the maximum distance, negative beyond; 0 without a distance.
    float getDistanceFactor(const math::Vec2& position) const;
    void update(float dt);
    void setPaused(bool paused);
    bool isPaused() const { return mPaused; }
    void setVolume(float volume);
    float getVolume() const { return mVolume; }
    uint32_t getNumSources() const { return mSources.size(); }

private:
    int mMaxSources;
    float mMaxDistance;
    float mDelay;
    float mVolume = 1.0f;
    bool mPaused = false;
    float mDelayLeft = 0.0f;
    SimpleArray<SoundSource*, kMaxSources> mSources;
};
