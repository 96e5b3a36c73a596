// The engine's vector types.
#pragma once

#include <glm/vec2.hpp>

namespace math {

using Vec2 = glm::vec2;

} // namespace math
