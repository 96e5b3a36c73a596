// The shared base of the list kinds ("random", "sequence"): up to 16 entries, each the name of
// another template or, when no template has that name, a sound file played as a single sound.
#pragma once

#include "native/game/gamesound/gamesoundtemplate.h"

class GameSoundContainerTemplate : public GameSoundTemplate {
public:
    static constexpr uint32_t kMaxEntries = 16;
    // Sounds one outermost create may make through nested lists, the lists' own included.
    static constexpr uint32_t kMaxSounds = 64;

    bool preload(bool unload) override;
    bool load(plist::Elem description) override;
    // The entry's sound, counted against kMaxSounds of the create in progress.
    GameSound* createEntry(uint32_t index, const math::Vec2* position);
    uint32_t getNumEntries() const { return mNames.size(); }

protected:
    explicit GameSoundContainerTemplate(const char* name) : GameSoundTemplate(name) {}
    void resolveEntries();
    // A walk (a create or a preload) holds each list it passes through; a list met again inside
    // its own walk names itself through its entries, at any depth, and is refused. The outermost
    // list starts a new walk.
    bool enter();
    void leave();

    SimpleArray<SimpleString<64>, kMaxEntries> mNames;
    SimpleArray<GameSoundTemplate*, kMaxEntries> mTemplates;
    bool mResolved = false;
    bool mBusy = false;
    uint32_t mPreloadWalk = 0; // the preload walk that reached this list last, and its result
    bool mPreloadResult = false;
};
