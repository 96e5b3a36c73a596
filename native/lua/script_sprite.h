// The script classes Sprite and AnimSprite (handles of engine sprites: values do not own them; a
// value of a destroyed sprite resolves to nothing) and the global Sprite_adjustColor. AnimSprite
// answers every Sprite method but setSBatchingEnabled.
#pragma once

#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/lua/binding.h"

KIV_LUA_CLASS(Sprite, "Sprite");
KIV_LUA_CLASS(AnimSprite, "AnimSprite", Sprite);

namespace luaKiv {

// A sprite a script function made, marked as the scripts' own (Sprite::handToScripts); null stays null.
template <class T> T* scriptSprite(T* sprite) {
    if (sprite) sprite->handToScripts();
    return sprite;
}

// Whether the sprite is the scripts' own, which a script may give to a game sprite. A refusal is
// logged with the script function's name; null is refused quietly.
bool isScriptSprite(Sprite* sprite, const char* function);
// Whether a script may destroy the sprite: the scripts' own, and no owner holds it now.
bool scriptMayDestroy(Sprite* sprite, const char* function);

} // namespace luaKiv
