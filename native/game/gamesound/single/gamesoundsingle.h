// "single": a template naming one sound file, and the sound that plays it through one source.
#pragma once

#include "native/game/gamesound/gamesoundtemplate.h"

class SoundSource;

// Owns one reference to its source, given up in the destructor. The source is null when there is
// no manager or none could be made, so each use checks it first.
class GameSoundSingle : public GameSound {
public:
    explicit GameSoundSingle(const char* fileName);
    void destroy() override { delete this; }
    float getDuration() override;
    bool setLoop(bool loop) override;
    bool setPosition(math::Vec2 position) override;
    ~GameSoundSingle() override;
    bool update(float dt) override;
    // May be null, and passes no reference on: the source is held only as long as this sound holds
    // it.
    SoundSource* getSource() const { return mSource; }

protected:
    void onStateChanged(int state) override;
    void applyVolume(float volume) override;
    void applySpeed(float speed) override;

private:
    SoundSource* mSource = nullptr;
};

// Stands for one file name and makes a new sound, with its own source, for each successful create.
class GameSoundSingleTemplate : public GameSoundTemplate {
public:
    static GameSoundTemplate* creator(const char* name) { return new GameSoundSingleTemplate(name); }
    static void destroyer(GameSoundTemplate* templ) {
        destroyKind<GameSoundSingleTemplate>(templ, "dynamic_cast<GameSoundSingleTemplate*>(templ) != 0");
    }

    explicit GameSoundSingleTemplate(const char* name) : GameSoundTemplate(name) {}
    const char* getType() const override { return "single"; }
    GameSound* create(const math::Vec2* position) override;
    bool preload(bool unload) override;
    bool load(plist::Elem description) override;
    const char* getFileName() const { return mFileName.c_str(); }

private:
    // Empty until load succeeds, and create returns null while it is.
    SimpleString<64> mFileName;
};
