// "sequence": the template's entries played one after another as one sound.
#pragma once

#include "native/game/gamesound/gamesoundcontainer.h"

// Reference-counted like its members: destroy deletes it, so it has to live on the heap.
class GameSoundSequence : public GameSound {
public:
    // Sizes both mSounds and the array in the template's create, so the constructor has room for
    // whatever create passes.
    static constexpr uint32_t kMaxMembers = 4;

    GameSoundSequence(GameSound** sounds, uint32_t count); // retains each member
    void destroy() override { delete this; }
    float getDuration() override { return mDuration; }
    bool setVolume(float volume) override;
    bool setSpeed(float speed) override;
    bool setPosition(math::Vec2 position) override;
    ~GameSoundSequence() override;
    bool update(float dt) override;
    uint32_t getNumMembers() const { return mSounds.size(); }
    GameSound* getMember(uint32_t index) const { return mSounds.get(index); }
    int getCurrent() const { return mCurrent; }

protected:
    void onStateChanged(int state) override;
    // The sequence has no source of its own. setVolume and setSpeed hand the value to the members,
    // which apply it themselves.
    void applyVolume(float) override {}
    void applySpeed(float) override {}

private:
    SimpleArray<GameSound*, kMaxMembers> mSounds;
    // Index of the member being played; below the member count, or 0 when there are none.
    int mCurrent = 0;
    float mDuration = 0.0f;
};

// Takes its entries from the container template and adds the cap on members.
class GameSoundSequenceTemplate : public GameSoundContainerTemplate {
public:
    static GameSoundTemplate* creator(const char* name) { return new GameSoundSequenceTemplate(name); }
    static void destroyer(GameSoundTemplate* templ) {
        destroyKind<GameSoundSequenceTemplate>(templ, "dynamic_cast<GameSoundSequenceTemplate*>(templ) != 0");
    }

    explicit GameSoundSequenceTemplate(const char* name) : GameSoundContainerTemplate(name) {}
    const char* getType() const override { return "sequence"; }
    GameSound* create(const math::Vec2* position) override;
};
