// Axis-aligned rectangle: the first corner (x, y) and the size (w, h).
#pragma once

#include "native/math/vec.h"

namespace math {

struct TRect {
    float x;
    float y;
    float w;
    float h;

    // Takes the values as given: a negative size stays negative.
    TRect(const Vec2& position, const Vec2& size);
    // The far edges are outside: x <= p.x < x + w and y <= p.y < y + h.
    bool contains(const Vec2& point) const;
    // Grows by dx on the left and right and by dy at the top and bottom; a resulting negative
    // size is reported.
    void inflate(float dx, float dy);
};

} // namespace math
