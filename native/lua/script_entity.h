// The script class Entity: the 3-D entities the game places (handles: a removed entity's
// userdata resolves to nothing and its calls are refused).
#pragma once

#include "native/graphics/3d/entity.h"
#include "native/lua/binding.h"

KIV_LUA_CLASS(Entity, "Entity");
