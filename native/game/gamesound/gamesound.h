// Game sounds: what game code and scripts play by template name. A reference-counted base with
// states, flags, affectors and a per-frame update; the kinds (single, sequence) play it. Playing
// sounds sit in one module-wide list that holds a reference to each.
#pragma once

#include "native/math/vec.h"
#include "native/tools/flag_set.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_array.h"

#include <cstddef>
#include <cstdint>

class GameSoundGroup;

namespace plist {
class Elem;
}

constexpr uint8_t EVENT_GAME_SOUND_FINISHED = 90; // data: the sound, alive for the call

class GameSound : public RefCount, public FlagSet<uint8_t> {
public:
    enum State { sPlaying = 1, sPaused = 2, sStopped = 3, sCreated = 4 };
    enum Flags : uint8_t {
        fLoop = 1,
        fPositioned = 2,
        fVolumeDirty = 4,
        fInPlayList = 8,
        fSpeedDirty = 16,
        fStopWithAffectors = 32,
    };
    static constexpr uint32_t kMaxAffectors = 4;
    static constexpr uint32_t kMaxPlaying = 128;

    // Animates a sound: retained by the sound, released when it ends or the sound goes.
    class Affector : public RefCount {
    public:
        Affector() = default;
        Affector(const Affector& other) : RefCount(other) {} // a copy is no script's yet
        ~Affector() override;
        virtual bool update(GameSound* sound, float dt) = 0; // false: ended
        virtual Affector* clone() const = 0;                 // an independent copy, count 1

        // Counted among the effects only a script holds, from its make for a script until a sound
        // or a template takes it or it ends: the scripts' cap reads the count without a walk.
        void countAsLoose() { setLoose(true); }
        // A sound or a template retained it, or let it go (a template's end tells no one: the
        // count is marked stale, and its reader recounts once).
        void onTaken() { setLoose(false); }
        void onLetGo() {
            if (mForScripts) msLooseStale = true;
        }
        bool isCountedLoose() const { return mLoose; }
        // After a recount: whether only the script holds it.
        void recountLoose(bool loose) { setLoose(loose); }
        static size_t getLooseCount() { return msLoose; }
        static bool isLooseCountStale() { return msLooseStale; }
        static void markLooseCountFresh() { msLooseStale = false; }

    private:
        void setLoose(bool loose) {
            if (loose) mForScripts = true;
            if (loose == mLoose) return;
            mLoose = loose;
            loose ? ++msLoose : --msLoose;
        }
        bool mLoose = false;
        bool mForScripts = false; // a script has held it
        static inline size_t msLoose = 0;
        static inline bool msLooseStale = false;
    };

    // Told when a sound or an affector goes away (scripts drop their handles to it).
    using DestroyObserver = void (*)(void* object);
    static void setDestroyObserver(DestroyObserver observer);
    // Told when an affector has ended on a sound or the sound goes, before the sound lets it go
    // (scripts drop their own reference to an effect that has ended).
    using EndObserver = void (*)(Affector* affector);
    static void setAffectorEndObserver(EndObserver observer);

    static void init();
    static void shutdown();
    static GameSound* create(const char* templateName, const math::Vec2* position); // caller owns it
    static bool play(const char* templateName, const math::Vec2* position);
    static void remove(GameSound* sound); // stops it and drops the list's and the caller's references
    static void removeAll();              // stops every playing sound and drops the list's references
    static void mute();
    static void unmute();
    static bool isMute();
    static void updateAll(float dt);
    static uint32_t getNumPlaying();
    static bool loadAll(plist::Elem templates, plist::Elem groups); // the "sounds" config

    virtual float getDuration() = 0;
    virtual bool setVolume(float volume);
    virtual bool setSpeed(float speed);
    virtual bool setLoop(bool loop);
    virtual bool setPosition(math::Vec2 position);
    ~GameSound() override;
    virtual bool update(float dt);

    int getState() const { return mState; }
    bool isPlaying() const { return mState == sPlaying; }
    bool isPaused() const { return mState == sPaused; }
    bool isLoop() const { return hasFlag(fLoop); }
    math::Vec2 getPosition() const { return mPosition; }
    GameSoundGroup* getGroup() const { return mGroup; }
    float getVolume() const { return mVolume; }
    float getSpeed() const { return mSpeed; }
    bool setState(int state);
    bool play() { return setState(sPlaying); }
    bool stop() { return setState(sStopped); }
    bool setPaused(bool paused) { return setState(paused ? sPaused : sPlaying); }
    void setGroup(GameSoundGroup* group);
    bool addAffector(Affector* affector);
    uint32_t getNumAffectors() const { return mAffectors.size(); }
    void setStopWithAffectors(bool on) { setFlag(fStopWithAffectors, on); }
    bool isStopWithAffectors() const { return hasFlag(fStopWithAffectors); }

protected:
    GameSound() = default;
    virtual void onStateChanged(int state) = 0;
    virtual void applyVolume(float volume) = 0;
    virtual void applySpeed(float speed) = 0;
    void updateVolume();

    int mState = sCreated;
    float mVolume = 1.0f;
    float mSpeed = 1.0f;
    math::Vec2 mPosition{0.0f, 0.0f};
    SimpleArray<Affector*, kMaxAffectors> mAffectors;
    GameSoundGroup* mGroup = nullptr;
};
