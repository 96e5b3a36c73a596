// 3-D models of heroes: a skinned robot with idle, walk and fire clips, two guns and two additive
// muzzle flashes on joints of its skeleton. init loads everything once after the renderer exists;
// until then, or when a resource is missing, createHero answers null and heroes run without models.
#pragma once

#include "native/math/vec.h"

class Entity;

namespace hero3d {

enum HeroAnim { animIdle = 0, animWalk, animFire, numAnims };

// Loads the textures, materials, models and clips and sets the renderer's 3-D camera; once.
// False (logged) when a resource is missing; the module then stays uninitialised.
bool init();
// Releases what init loaded; entities made before keep their own references.
void shutdown();
bool isInited();

// The root entity "hero" of a new tree ("gunLeft", "gunRigt", "fireLeft", "fireRigt" attached at
// the gun joints), placed at the current star base's headquarters; null when not initialised.
// The offset is the caller's to apply.
Entity* createHero(math::Vec2 offset);
// The hero model's clip index of animIdle, animWalk or animFire; -1 for another index.
int getAnimIndex(int anim);

} // namespace hero3d
