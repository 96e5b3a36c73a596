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

// The sprite factories' door: once the state has room for one more, the sprite make gives (null
// stays null), marked as the scripts' own (Sprite::handToScripts) and listed with its state. At
// the state's cap make is not called and the answer is null.
template <class Make> auto makeScriptSprite(const char* factory, Make&& make) -> decltype(make()) {
    return makeForState(gScriptSprites, factory, [&]() -> decltype(make()) {
        auto* sprite = make();
        if (sprite) sprite->handToScripts();
        return sprite;
    });
}

// Whether the sprite is the scripts' own, which a script may give to a game sprite. A refusal is
// logged with the script function's name; null is refused quietly.
bool isScriptSprite(Sprite* sprite, const char* function);
// Whether a script may destroy the sprite: the scripts' own, and no owner holds it now.
bool scriptMayDestroy(Sprite* sprite, const char* function);

} // namespace luaKiv
