// One playing instance of a sound buffer: state, loop, gain, speed, an optional 2-D position and
// an optional group. Made only by SoundManager::createSource; the caller holds one reference.
#pragma once

#include "native/math/vec.h"
#include "native/tools/flag_set.h"
#include "native/tools/ref_count.h"

#include <cstdint>

class SoundBuffer;
class SoundGroup;

constexpr uint8_t EVENT_SOUND_SOURCE_FINISHED = 70; // data: the source

class SoundSource : public RefCount, public FlagSet<uint8_t> {
public:
    enum State { ssNone = 0, ssStopped = 1, ssPlaying = 2, ssPaused = 3, ssFinished = 4 };
    enum Flags : uint8_t {
        fLoop = 1,
        fPositioned = 2,
        fGainDirty = 4,
        fAutoRelease = 8, // the manager owns the reference and releases it once not alive
        fPausedByManager = 128,
    };

    void destroy() override {}
    virtual bool setLoop(bool loop);
    virtual bool setGain(float gain);   // clamped to 0..1
    virtual bool setSpeed(float speed); // clamped to 0.5..2
    ~SoundSource() override;
    virtual bool update(); // alive: not stopped and not finished
    virtual bool setState(int state);

    bool play() { return setState(ssPlaying); }
    bool stop() { return setState(ssStopped); }
    bool setPaused(bool paused) { return setState(paused ? ssPaused : ssPlaying); }
    bool isPlaying() const { return mState == ssPlaying; }
    bool isPaused() const { return mState == ssPaused; }
    bool isLooping() const { return hasFlag(fLoop); }
    int getState() const { return mState; }
    SoundBuffer* getBuffer() const { return mBuffer; }
    SoundGroup* getGroup() const { return mGroup; }
    float getGain() const { return mGain; }
    float getSpeed() const { return mSpeed; }
    float getVolume() const { return mVolume; }
    const math::Vec2& getPosition() const { return mPosition; }
    float getDuration() const; // 0 for a streamed buffer

    bool setVolume(float volume);
    void setPosition(const math::Vec2& position);
    void setGroup(SoundGroup* group);
    void updateGain();

protected:
    explicit SoundSource(SoundBuffer* buffer);

    SoundBuffer* mBuffer;
    SoundGroup* mGroup = nullptr;
    int mState = ssNone;
    float mVolume = 1.0f;
    float mGain = 1.0f;
    float mSpeed = 1.0f;
    math::Vec2 mPosition{0.0f, 0.0f};
};
