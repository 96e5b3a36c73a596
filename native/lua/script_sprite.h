// The script classes Sprite and AnimSprite (handles of engine sprites: values do not own them; a
// value of a destroyed sprite resolves to nothing) and the global Sprite_adjustColor. AnimSprite
// answers every Sprite method but setSBatchingEnabled.
#pragma once

#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/lua/binding.h"
#include "native/lua/state_objects.h"

KIV_LUA_CLASS(Sprite, "Sprite");
KIV_LUA_CLASS(AnimSprite, "AnimSprite", Sprite);

namespace luaKiv {

// The sprites the scripts made: a state holds at most the cap; at its close each one no owner
// holds is destroyed, and one a game sprite holds is left to it (Sprite::leaveToOwner).
extern StateClass gScriptSprites;

// A sprite the script function `factory` made, marked as the scripts' own (Sprite::handToScripts)
// and listed with its state; null stays null, and past the state's cap the sprite is destroyed and
// the answer is null.
template <class T> T* scriptSprite(T* sprite, const char* factory) {
    if (!sprite) return nullptr;
    sprite->handToScripts();
    return handToState(gScriptSprites, sprite, factory);
}

// Whether the sprite is the scripts' own, which a script may give to a game sprite. A refusal is
// logged with the script function's name; null is refused quietly.
bool isScriptSprite(Sprite* sprite, const char* function);
// Whether a script may destroy the sprite: the scripts' own, and no owner holds it now.
bool scriptMayDestroy(Sprite* sprite, const char* function);

} // namespace luaKiv
