// The sound manager: the one owner of the sound device layer. It opens the device, keeps the
// registry of buffers by name, the live sources and the groups, turns a sound name into a playing
// source, drives every source once per frame, unloads buffers nobody uses, and pauses and resumes
// all sound with the application's activation. One back end: OpenAL.
#pragma once

#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/math/vec.h"
#include "native/tools/simple_array.h"

class SoundBuffer;
class SoundGroup;
class SoundLoader;
class SoundSource;

class SoundManager : public Vary, public event::Listener {
public:
    enum Api : unsigned { apiOpenAL = 0 };
    static constexpr uint32_t kMaxSources = 32;
    static constexpr uint32_t kMaxBuffers = 128;
    static constexpr uint32_t kMaxGroups = 16;
    static constexpr float kUnloadPeriod = 10.0f;
    static constexpr int kAppQueue = 0;

    static bool init(unsigned api);
    static void shutdown();
    static SoundManager* getInstance();
    static bool isAvailable();

    ~SoundManager() override;
    bool update(float dt) override;
    void destroy() override {} // deleted by shutdown, never by its queue
    virtual bool _init();
    virtual unsigned getAPI() const = 0;
    virtual bool isValid() const = 0;
    virtual SoundSource* _createSource(SoundBuffer* buffer) = 0;
    virtual SoundBuffer* _createBuffer(const char* name, SoundLoader* loader) = 0;
    virtual void setActive(bool active);
    void onEvent(uint8_t eventId, void* data) override;

    // The caller owns the returned source's reference. Group and position may be null.
    SoundSource* createSource(const char* name, SoundGroup* group, const math::Vec2* position,
                              const char* folder, bool autoplay, bool stream);
    bool playSound(const char* name, SoundGroup* group, const math::Vec2* position); // fire and forget
    bool preloadBuffer(const char* name, SoundLoader* loader, bool keep);
    SoundBuffer* createBufferImpl(const char* name, SoundLoader* loader,
                                  bool keep);  // lock held; no reference
    SoundBuffer* findBuffer(const char* name); // lock held; no reference
    float getBufferDuration(const char* name);
    void removeBuffer(const char* name);
    void removeUnusedBuffers(bool force);
    void removeSource(SoundSource* source); // by the source's destructor only
    SoundGroup* createGroup(int maxSources, float maxDistance, float delay);
    void destroyGroup(SoundGroup* group);
    void setVolume(float volume);
    float getVolume() const { return mVolume; }
    void setListenerPosition(const math::Vec2& position);
    const math::Vec2& getListenerPosition() const { return mListenerPosition; }

    task::CriticalSection* getLock() const { return mCriticalSection; } // guards the registries
    bool isActive() const { return mActive; }
    uint32_t getNumSources() const { return mSources.size(); }
    uint32_t getNumBuffers() const { return mSoundBuffers.size(); }
    SoundBuffer* getBufferAt(uint32_t index) { return mSoundBuffers[index]; }

protected:
    SoundManager();

    task::CriticalSection* mCriticalSection = nullptr;
    bool mActive = false;
    float mVolume = 1.0f;
    math::Vec2 mListenerPosition{0.0f, 0.0f};
    SimpleArray<SoundSource*, kMaxSources> mSources;
    SimpleArray<SoundBuffer*, kMaxBuffers> mSoundBuffers;
    SimpleArray<SoundGroup*, kMaxGroups> mGroups;
    float mUnloadTimer = 0.0f;
};
