#include "native/game/gamesound/random/gamesoundrandom.h"

#include "native/math/math.h"

void GameSoundRandomTemplate::destroyer(GameSoundTemplate* templ) {
    if (!KIV_ASSERT_MSG(dynamic_cast<GameSoundRandomTemplate*>(templ) != 0,
                        "dynamic_cast<GameSoundRandomTemplate*>(templ) != 0"))
        return;
    delete templ;
}

GameSound* GameSoundRandomTemplate::create(const math::Vec2* position) {
    if (mNames.empty() || !canPlay(position)) return nullptr;
    return createEntry(uint32_t(math::randomInt(0, int(mNames.size()) - 1)), position);
}
