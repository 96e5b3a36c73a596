/*
 * Makes one sound from a randomly chosen entry, picking only after the checks and enter have
 * passed.
 */
#include "native/game/gamesound/random/gamesoundrandom.h"

#include "native/math/math.h"

GameSound* GameSoundRandomTemplate::create(const math::Vec2* position) {
    if (mNames.empty() || !canPlay(position)) return nullptr;
    if (!enter()) return nullptr;
    GameSound* sound = createEntry(uint32_t(math::randomInt(0, int(mNames.size()) - 1)), position);
    leave();
    return sound;
}
