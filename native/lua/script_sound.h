// The script classes GameSound and GameSoundAffector and the game-sound globals. A sound reaches
// scripts attached to the object handles and is detached when it is destroyed.
#pragma once

#include "native/game/gamesound/gamesound.h"
#include "native/lua/binding.h"

KIV_LUA_CLASS(GameSound, "GameSound");
KIV_LUA_CLASS(GameSound::Affector, "GameSoundAffector");
