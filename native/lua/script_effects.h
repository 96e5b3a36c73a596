// Effects a script made (by a factory or a clone). An effect no owner took is the script's alone:
// when the Lua state closes nothing can reach it any more, so it ends with the state (a sprite
// effect is destroyed, a sound effect loses the script's reference). A sound effect also loses the
// script's reference as soon as it has ended on a sound.
#pragma once

#include "native/game/gamesound/gamesound.h"
#include "native/core/call_ref.h"
#include "native/game/gamesprite/gamesprite.h"

#include <cstddef>

namespace luaKiv {

// The most effects a state's scripts hold that no sprite, template, sound or composite took: a
// script hands an effect over soon after making it, and the largest builds of the tests hold
// 2,000 at once. Past it the factories and clones answer nil, with one line each time it is
// reached; what counts changes as effects are made, taken and ended, so a refusal walks nothing.
constexpr size_t kMaxLooseScriptEffects = 8192;

// The one door of every factory and clone (nothing else keeps an effect for the scripts): asks for
// room first, then calls make (the new effect, or null) and keeps what it gives until the state
// closes. Past the cap nothing is made and null comes back.
GameSprite::Affector* makeScriptSpriteEffect(CallRef<GameSprite::Affector*> make);
GameSound::Affector* makeScriptSoundEffect(CallRef<GameSound::Affector*> make);

// Ends an effect a script handed over and the taker refused (a full sprite, a full template, a
// full sound): the script's effect no one took, never one another owner holds.
void endRefusedSpriteEffect(GameSprite::Affector* affector);
void endRefusedSoundEffect(GameSound::Affector* affector);
// The sprite effects scripts made that are still alive; the handles of those gone are dropped.
size_t liveScriptSpriteEffects();
// The effects the cap counts: alive, made by scripts, and taken by no one.
size_t looseScriptEffects();
// Ends the sound effects only the scripts hold, as the state's close does, but those keep answers
// true for: a test probe for suites that run many factories in one state.
void endLooseScriptSoundEffects(bool (*keep)(const GameSound::Affector* affector, void* context),
                                void* context);

} // namespace luaKiv
