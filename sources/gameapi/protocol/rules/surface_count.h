// The number of base surfaces (surfaceDefault 0 up to, not including, kNumSurfaces), shared by
// the profile, the offers' sync actions and the surfaces model.
#pragma once

#include <cstdint>

namespace gameAPI {

constexpr int32_t kNumSurfaces = 6;

} // namespace gameAPI
