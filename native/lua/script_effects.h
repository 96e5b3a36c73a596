// Effects a script made (by a factory or a clone). An effect no owner took is the script's alone:
// when the Lua state closes nothing can reach it any more, so it ends with the state (a sprite
// effect is destroyed, a sound effect loses the script's reference). A sound effect also loses the
// script's reference as soon as it has ended on a sound.
#pragma once

#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesprite/gamesprite.h"

namespace luaKiv {

// Makes the effect reachable from scripts and keeps it until the state closes; null passes.
GameSprite::Affector* scriptSpriteEffect(GameSprite::Affector* affector);
GameSound::Affector* scriptSoundEffect(GameSound::Affector* affector);
// The sprite effects scripts made that are still alive; the handles of those gone are dropped.
size_t liveScriptSpriteEffects();

} // namespace luaKiv
