// Named classes of game sounds: a limit on how many exist at once, a delay between two new ones,
// and a distance model around the listener, which follows the camera.
#pragma once

#include "native/math/vec.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"

class GameSound;

namespace plist {
class Elem;
}

class GameSoundGroup {
public:
    static constexpr int kMaxSounds = 32; // the global limit of members per group
    static constexpr uint32_t kMaxGroups = 16;

    // The camera position in world coordinates; installed by the renderer. None gives (0, 0).
    using CameraQuery = math::Vec2 (*)();
    static void setCameraQuery(CameraQuery query);

    static GameSoundGroup* create(const char* name, int maxSounds, float maxDist, float delay,
                                  float minDist3D, float minVolume3D);
    static bool loadAll(plist::Elem groups);
    static GameSoundGroup* get(const char* name);
    static void remove(const char* name);
    static void removeAll();
    static void setScale(float scale);
    static float getScale();
    static const math::Vec2& getListenerPos();
    static void updateAll(float dt);
    static uint32_t getNumGroups();

    GameSoundGroup(const char* name, int maxSounds, float maxDist, float delay, float minDist3D,
                   float minVolume3D);
    virtual ~GameSoundGroup();

    bool canPlay(const math::Vec2* position) const;
    float getDistanceVolume(math::Vec2 position) const;
    float getVolume() const { return mVolume; }
    void setVolume(float volume);
    bool isPaused() const { return mPaused; }
    void setPaused(bool paused);
    bool addSound(GameSound* sound); // false when the member list is full
    void removeSound(GameSound* sound);
    uint32_t getNumSounds() const { return mSounds.size(); }
    int getMaxSounds() const { return mMaxSounds; }
    const char* getName() const { return mName.c_str(); }
    void update(float dt);

private:
    SimpleString<32> mName;
    int mMaxSounds;
    float mMaxDist;
    float mDelay;
    float mMinDist3D;
    float mMinVolume3D;
    float mVolume = 1.0f;
    bool mPaused = false;
    float mDelayTimer = 0.0f;
    SimpleArray<GameSound*, kMaxSounds> mSounds;
};
