// "random": each creation picks one of the template's entries at random.
#pragma once

#include "native/game/gamesound/gamesoundcontainer.h"

// Adds only the random choice to the container template, which supplies the entry list and
// createEntry.
class GameSoundRandomTemplate : public GameSoundContainerTemplate {
public:
    static GameSoundTemplate* creator(const char* name) { return new GameSoundRandomTemplate(name); }
    static void destroyer(GameSoundTemplate* templ) {
        destroyKind<GameSoundRandomTemplate>(templ, "dynamic_cast<GameSoundRandomTemplate*>(templ) != 0");
    }

    explicit GameSoundRandomTemplate(const char* name) : GameSoundContainerTemplate(name) {}
    // Has to equal the name given to reg, because removal finds the destroyer by this string.
    const char* getType() const override { return "random"; }
    GameSound* create(const math::Vec2* position) override;
};
