// The shared base of the list kinds ("random", "sequence"): up to 16 entries, each the name of
// another template or, when no template has that name, a sound file played as a single sound.
#pragma once

#include "native/game/gamesound/gamesoundtemplate.h"

class GameSoundContainerTemplate : public GameSoundTemplate {
public:
    static constexpr uint32_t kMaxEntries = 16;

    bool preload(bool unload) override;
    bool load(plist::Elem description) override;
    GameSound* createEntry(uint32_t index, const math::Vec2* position);
    uint32_t getNumEntries() const { return mNames.size(); }

protected:
    explicit GameSoundContainerTemplate(const char* name) : GameSoundTemplate(name) {}
    void resolveEntries();
    // A list that reaches itself through its entries is refused instead of recursing.
    bool enter();
    void leave() { mBusy = false; }

    SimpleArray<SimpleString<64>, kMaxEntries> mNames;
    SimpleArray<GameSoundTemplate*, kMaxEntries> mTemplates;
    bool mResolved = false;
    bool mBusy = false;
};
