// Helpers that make sprites anchored at a point: from a material name, a frame storage or a
// rendered text. The caller owns the sprite. Main thread only.
#pragma once

#include "native/math/vec.h"

#include <cstdint>

class Sprite;

namespace tools {

// Anchor flags: the position moves by the sprite's size.
enum AnchorFlags : uint8_t {
    afRight = 2,    // x - width
    afBottom = 8,   // y - height
    afCentreX = 16, // x - width / 2, unless afRight
    afCentreY = 32, // y - height / 2, unless afBottom
};

Sprite* createSprite(const char* materialName, int layer, const math::Vec2& position, uint16_t spriteFlags,
                     uint8_t anchorFlags, bool ignoreAssert);
Sprite* createAnimSprite(int storageId, int layer, const math::Vec2& position, uint16_t spriteFlags,
                         uint8_t anchorFlags, bool ignoreAssert);
Sprite* createText(const char* text, int maxWidth, int layer, const math::Vec2& position,
                   uint16_t spriteFlags, const char* fontName, int fontSize, uint32_t color,
                   uint8_t anchorFlags, int maxHeight, bool alignCenter);
Sprite* createText(const char16_t* text, int maxWidth, int layer, const math::Vec2& position,
                   uint16_t spriteFlags, const char* fontName, int fontSize, uint32_t color,
                   uint8_t anchorFlags, int maxHeight, bool alignCenter);
void placeSprite(Sprite* sprite, const math::Vec2& position, uint8_t anchorFlags);
// The sprite's rectangle inflated by the margin contains the point; false (logged) when the
// margin leaves a negative rectangle.
bool isPointInSprite(const Sprite* sprite, const math::Vec2& point, const math::Vec2& margin);

} // namespace tools
