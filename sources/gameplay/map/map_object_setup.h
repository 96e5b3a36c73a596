// Placing the map object of a star-base object (building, decoration, garbage) when the scene is
// built: the placement check, then the script object's set-up, or the object's removal.
#pragma once

#include "native/math/vec.h"

class GameLuaObject;

namespace map {

constexpr const char* kSpacePlatformTypeName = "space_platform";

// Checks that the object's footprint fits with its corner at the cell (a space platform by the
// platforms' own check, which needs a neighbouring platform once the star base has started). When
// it fits, calls the script object's "setupWithAPI" and then "establishHere" and answers true;
// otherwise logs, destroys the map object and answers false (the caller drops its star-base
// object). False for a null object or type name.
bool setupLuaMapObject(GameLuaObject* object, const char* typeName, math::Vec2 cell);

} // namespace map
