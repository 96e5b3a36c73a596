// Numbers of the game configs made ints: a value that is not a finite number within the int range
// (NaN, infinities, out of range) gives the caller's fallback instead of a saturated value.
#pragma once

#include "native/core/plist/elem.h"

#include <cstdint>

namespace gameAPI {

// An Int as it is; a Float truncated toward zero when finite and within the int range; the
// fallback otherwise (missing key, other type, NaN, out of range).
int32_t configInt(plist::Elem elem, int32_t fallback);
// A computed price or time truncated toward zero; NaN or out of the int range gives the fallback.
int32_t truncatedIntOr(double value, int32_t fallback);

} // namespace gameAPI
