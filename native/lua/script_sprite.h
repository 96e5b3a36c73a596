// The script classes Sprite and AnimSprite (handles of engine sprites: values do not own them; a
// value of a destroyed sprite resolves to nothing) and the global Sprite_adjustColor. AnimSprite
// answers every Sprite method but setSBatchingEnabled.
#pragma once

#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/lua/binding.h"

KIV_LUA_CLASS(Sprite, "Sprite");
KIV_LUA_CLASS(AnimSprite, "AnimSprite", Sprite);
