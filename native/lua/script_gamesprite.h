// The script classes GameSprite, GameSpriteAffector and GameSpriteTemplate (handles: a value of a
// removed or deleted object resolves to nothing), their global functions, and the shaker's.
// Script input is checked before the engine sees it: refusals are logged and answered with nil or
// false. Listeners are userdata of the classes registered as listener classes.
#pragma once

#include "native/game/gamesprite/gamesprite.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/lua/binding.h"

KIV_LUA_CLASS(GameSprite, "GameSprite");
KIV_LUA_CLASS(GameSprite::Affector, "GameSpriteAffector");
KIV_LUA_CLASS(GameSpriteTemplate, "GameSpriteTemplate");

namespace luaKiv {

// A script class whose objects may listen to game sprites: its metatable name and the routine
// that makes its userdata's live object the sprite's listener (false: refused). The layer that
// knows the class registers it; a second registration of a name replaces its routine.
using GameSpriteListenerAttach = bool (*)(void* object, GameSprite* sprite);
bool registerGameSpriteListenerClass(const char* metatable, GameSpriteListenerAttach attach);
bool isGameSpriteListenerClass(const char* metatable);
void _clearGameSpriteListenerClasses(); // tests

} // namespace luaKiv
