// Integer and float clamping and random integers.
#pragma once

namespace math {

// The value raised to min, then lowered to max (so max wins when min > max).
int clamp(int value, int min, int max);
float clamp(float value, float min, float max);
// A value in [min, max] drawn from the engine's random source (random15).
int randomInt(int min, int max);

} // namespace math
