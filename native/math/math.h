// Integer and float clamping and random integers.
#pragma once

#include "native/math/vec.h"

#include <cstdint>

namespace math {

// The value raised to min, then lowered to max (so max wins when min > max).
int clamp(int value, int min, int max);
float clamp(float value, float min, float max);
// A layer plus an offset, stopped at the ends of the draw order's range instead of wrapping: every
// sum that makes a sprite's layer goes through here.
int addLayers(int64_t layer, int64_t offset);
// A value in [min, max] drawn from the engine's random source (random15).
int randomInt(int min, int max);
// The distance of point from the line through a and b, positive on the side that
// (b.y - a.y, a.x - b.x) points to; a and b must differ.
float signedDistanceToLine(const Vec2& point, const Vec2& a, const Vec2& b);

} // namespace math
