#include "native/math/rect.h"

#include "native/core/assert.h"

namespace math {

TRect::TRect(const Vec2& position, const Vec2& size) : x(position.x), y(position.y), w(size.x), h(size.y) {}

bool TRect::contains(const Vec2& point) const {
    return x <= point.x && point.x < x + w && y <= point.y && point.y < y + h;
}

void TRect::inflate(float dx, float dy) {
    KIV_ASSERT_MSG(w + 2 * dx >= 0 && h + 2 * dy >= 0, "w + 2*dx >= 0 && h + 2*dy >= 0");
    x -= dx;
    y -= dy;
    w += 2 * dx;
    h += 2 * dy;
}

} // namespace math
