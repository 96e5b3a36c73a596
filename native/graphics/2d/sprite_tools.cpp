/*
 * Builds a sprite from a named material, a frame storage or a rendered text, then anchors it and
 * sets its flags. The creators share one ending, finish, which leaves the anchoring to
 * placeSprite. Each creator returns null when its sprite cannot be made, so callers must check the
 * result. A separate hit test works on the sprite's position and size alone.
 */
#include "native/graphics/2d/sprite_tools.h"

#include "native/core/log.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/math/rect.h"
#include "native/tools/tools.h"

namespace tools {
namespace {

// The sprite must not be null here, since setFlags is called on it without the check that
// placeSprite has; the creators return before this point when they have none.
Sprite* finish(Sprite* sprite, const math::Vec2& position, uint16_t spriteFlags, uint8_t anchorFlags) {
    placeSprite(sprite, position, anchorFlags);
    sprite->setFlags(spriteFlags);
    return sprite;
}

// The wide flag is the only record of what text points to: char16_t when true, char when false.
// The two createText overloads keep flag and pointer type in step.
Sprite* createTextImpl(const void* text, bool wide, int maxWidth, int layer, const math::Vec2& position,
                       uint16_t spriteFlags, const char* fontName, int fontSize, uint32_t color,
                       uint8_t anchorFlags, int maxHeight, bool alignCenter) {
    if (!Material::hasRoom(nullptr, true)) return nullptr; // the cap's line said it
    Material* material = Material::createWithText(text, wide, maxWidth, fontName, fontSize, color, 0,
                                                  maxHeight, alignCenter, true, false);
    if (!material) {
        // The log line takes a narrow string, so wide text is converted first, and a null text is
        // shown as an empty one.
        const char* shown = !text  ? ""
                            : wide ? wideToUtf8(static_cast<const char16_t*>(text))
                                   : static_cast<const char*>(text);
        KIV_LOG_ERROR("could not render text '%s' with fontName '%s'\n", shown, fontName ? fontName : "");
        return nullptr;
    }
    Sprite* sprite = Sprite::create(material, layer);
    // Gives up the reference held here before the sprite is checked, so the material is also
    // released when no sprite was made.
    material->release();
    if (!KIV_REPORT_MSG(sprite, "sprite")) return nullptr;
    return finish(sprite, position, spriteFlags, anchorFlags);
}

} // namespace

Sprite* createSprite(const char* materialName, int layer, const math::Vec2& position, uint16_t spriteFlags,
                     uint8_t anchorFlags, bool ignoreAssert) {
    Material* material = Material::get(materialName);
    if (!material) {
        KIV_LOG(elInfo, "could not get material %s from atlas\n", materialName ? materialName : "");
        // ignoreAssert silences only the report; the log line is written and null returned either
        // way.
        if (!ignoreAssert) KIV_REPORT_MSG(false, "mat || ignoreAssert");
        return nullptr;
    }
    Sprite* sprite = Sprite::create(material, layer);
    if (!sprite) {
        if (!ignoreAssert) KIV_REPORT_MSG(false, "sprite || ignoreAssert");
        return nullptr;
    }
    return finish(sprite, position, spriteFlags, anchorFlags);
}

Sprite* createAnimSprite(int storageId, int layer, const math::Vec2& position, uint16_t spriteFlags,
                         uint8_t anchorFlags, bool ignoreAssert) {
    AnimSprite* sprite = AnimSprite::create(storageId, layer);
    if (!sprite) {
        if (!ignoreAssert) KIV_REPORT_MSG(false, "sprite || ignoreAssert");
        return nullptr;
    }
    return finish(sprite, position, spriteFlags, anchorFlags);
}

Sprite* createText(const char* text, int maxWidth, int layer, const math::Vec2& position,
                   uint16_t spriteFlags, const char* fontName, int fontSize, uint32_t color,
                   uint8_t anchorFlags, int maxHeight, bool alignCenter) {
    return createTextImpl(text, false, maxWidth, layer, position, spriteFlags, fontName, fontSize, color,
                          anchorFlags, maxHeight, alignCenter);
}

Sprite* createText(const char16_t* text, int maxWidth, int layer, const math::Vec2& position,
                   uint16_t spriteFlags, const char* fontName, int fontSize, uint32_t color,
                   uint8_t anchorFlags, int maxHeight, bool alignCenter) {
    return createTextImpl(text, true, maxWidth, layer, position, spriteFlags, fontName, fontSize, color,
                          anchorFlags, maxHeight, alignCenter);
}

// For a size of (40, 20), position (100, 50) and afRight with afCentreY, the top-left corner
// becomes (60, 40). The size is taken as it is now and without the sprite's scale, so a later
// change of size does not keep the anchor.
void placeSprite(Sprite* sprite, const math::Vec2& position, uint8_t anchorFlags) {
    if (!sprite) return;
    const math::Vec2 size = sprite->getSize();
    math::Vec2 p = position;
    if (anchorFlags & afRight)
        p.x -= size.x;
    else if (anchorFlags & afCentreX)
        p.x -= size.x / 2;
    if (anchorFlags & afBottom)
        p.y -= size.y;
    else if (anchorFlags & afCentreY)
        p.y -= size.y / 2;
    sprite->setPosition(p);
}

// Angle and scale are ignored. A sprite at (10, 10) of size (20, 20) with margin (5, 5) is tested
// as the rectangle at (5, 5) of size (30, 30). A margin may be negative to shrink it: -10 still
// leaves a zero size that is tested, -12 gives -4 and is refused.
bool isPointInSprite(const Sprite* sprite, const math::Vec2& point, const math::Vec2& margin) {
    if (!sprite) return false;
    const math::Vec2 size = sprite->getSize() + 2.0f * margin;
    if (size.x < 0.0f || size.y < 0.0f) {
        KIV_LOG_WARNING("isPointInSprite: the margin (%g, %g) leaves no rectangle\n", double(margin.x),
                        double(margin.y));
        return false;
    }
    return math::TRect(sprite->getPosition() - margin, size).contains(point);
}

} // namespace tools
