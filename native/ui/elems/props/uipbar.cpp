/*
 * Draws a progress bar from up to three sprites, a begin cap, a stretched main part and an end
 * cap, and shows progress by cutting each sprite and its texture range to the filled share. setup
 * creates the sprites and calls layout, which places them inside the owner and records each part's
 * full size, start and share of the bar's length. applyProgress then spreads the progress over the
 * parts in order, and applyFill cuts one part. Changes of the owner's size run layout again, which
 * ends by applying the stored progress.
 */
#include "native/ui/elems/props/uipbar.h"

#include "native/core/assert.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/material.h"
#include "native/tools/ref_count.h"
#include "native/ui/elems/uielement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The shares are float quotients: a fill that reaches a pixel's edge must not lose the pixel.
constexpr float kPixelTolerance = 1e-3f;

// Whole pixels toward zero, kept within int: sizes and positions come from scripts.
int pixels(float v) {
    // Converting a float outside int's range is undefined in C++, so both limits are tested first;
    // 2147483520 is the largest float below 2^31. The negated comparison is also true for NaN,
    // which gives 0.
    if (!(v > -2147483520.0f)) return std::isnan(v) ? 0 : INT32_MIN;
    if (!(v < 2147483520.0f)) return INT32_MAX;
    return int(v);
}

// A product of 28.9999 that stands for 29 becomes 29.0009 and truncates to 29, not 28.
int filled(float fraction, float length) {
    return pixels(fraction * length + kPixelTolerance);
}

// The start of the filled end of a part: its far edge less the filled pixels.
float filledStart(float layout, float full, float fraction) {
    // With layout 100, full 50 and fraction 0.4, 20 pixels are filled and the start is 130, so the
    // far edge stays at 150. The sum is 64-bit because pixels can return the limits of int.
    return float(int64_t(pixels(layout)) + pixels(full) - filled(fraction, full));
}

bool isHorizontal(int direction) {
    return direction == UIPBar::bdLeftToRight || direction == UIPBar::bdRightToLeft;
}

} // namespace

UIPBar::~UIPBar() {
    releaseResources();
}

// The size passed here, as in setSize and setScaledSize, is ignored: layout reads the owner's
// current one.
void UIPBar::rebuild(const math::Vec2&) {
    layout();
}

void UIPBar::setSize(const math::Vec2&) {
    layout();
}

void UIPBar::setScaledSize(const math::Vec2&) {
    layout();
}

void UIPBar::setVisible(bool visible) {
    for (Segment& part : mSegments)
        if (part.sprite) part.sprite->setVisible(visible);
}

void UIPBar::setLayer(int globalLayer) {
    for (Segment& part : mSegments)
        if (part.sprite) part.sprite->setLayer(globalLayer);
}

void UIPBar::setAlpha(float alpha) {
    for (Segment& part : mSegments)
        if (part.sprite) part.sprite->setAlpha(alpha);
}

void UIPBar::adjustColor(float hue, float saturation, float brightness) {
    for (Segment& part : mSegments)
        if (part.sprite)
            if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(part.sprite))
                item->adjustColor(hue, saturation, brightness);
}

void UIPBar::releaseResources() {
    for (Segment& part : mSegments)
        safeDestroy(part.sprite);
}

void UIPBar::setup(const char* mainName, const char* beginName, const char* endName, int direction,
                   float step, bool nearestFiltering) {
    setup(Material::get(mainName), Material::get(beginName), Material::get(endName), direction, step,
          nearestFiltering);
}

void UIPBar::setup(Material* main, Material* begin, Material* end, int direction, float step,
                   bool nearestFiltering) {
    // This is also the fill order: applyProgress walks mSegments from the first entry to the last.
    Material* const materials[kNumSegments] = {begin, main, end};
    for (int i = 0; i < kNumSegments; ++i) {
        Segment& part = mSegments[i];
        safeDestroy(part.sprite);
        // A part whose material is missing keeps this empty state, and the other methods skip it
        // by its null sprite.
        part = Segment();
        if (!materials[i] || !mOwner) continue;
        // applyFill rewrites texture coordinates, so each sprite gets its own copy; changing the
        // given material would alter everything else drawn with it.
        Material* copy = materials[i]->clone(nullptr);
        if (!copy) continue;
        part.sprite = createSprite(copy, 0);
        part.mTexRangeU = copy->getTexCoordX2() - copy->getTexCoordX1();
        part.mTexRangeV = copy->getTexCoordY2() - copy->getTexCoordY1();
        copy->release();
        if (!part.sprite) continue;
        // The sprite's initial size is the cap's full size. For the main part, layout replaces the
        // length along the bar.
        part.mFullWidth = part.sprite->getSize().x;
        part.mFullHeight = part.sprite->getSize().y;
        if (nearestFiltering) part.sprite->addFlag(sfNearestFiltering);
    }
    KIV_REPORT(step >= 0 && step <= 1.f);
    KIV_REPORT(main);
    // An invalid direction is reported and the previous one stays in use.
    if (KIV_REPORT_MSG(direction >= 0 && direction < numDirections, "direction < numDirections"))
        mDirection = direction;
    mStep = step;
    layout();
}

void UIPBar::setProgress(float progress) {
    // std::clamp would let NaN through, and it would then stick in mProgress.
    if (std::isnan(progress)) return;
    progress = std::clamp(progress, 0.0f, 100.0f);
    // The comparison is with the last applied value, so slow growth is not lost: from 50, calls
    // with 50.0004 and 50.0008 do nothing, and 50.0012 is applied.
    if (std::fabs(mProgress - progress) < 0.001f) return;
    mProgress = progress;
    applyProgress(progress);
}

// Adds up the current, already cut sprite sizes along the bar, so the result follows the progress
// and is not the owner's size. The size across the bar is that of the last part present.
math::Vec2 UIPBar::getRealSize() const {
    if (mDirection >= numDirections) return math::Vec2(0.0f, 0.0f);
    math::Vec2 size(0.0f, 0.0f);
    for (const Segment& part : mSegments) {
        if (!part.sprite) continue;
        const math::Vec2 s = part.sprite->getSize();
        if (isHorizontal(mDirection)) {
            size.x += s.x;
            size.y = s.y;
        } else {
            size.y += s.y;
            size.x = s.x;
        }
    }
    return size;
}

void UIPBar::setAddEffect(bool on) {
    mAddEffect = on;
    for (Segment& part : mSegments)
        if (part.sprite) part.sprite->setFlag(sfAdditive, on);
}

void UIPBar::setColor(uint32_t argb) {
    if (!mOwner) return;
    for (Segment& part : mSegments) {
        if (!part.sprite) continue;
        part.sprite->setColorARGB(argb);
        // Comes after the color, so the part ends with the owner's alpha whatever argb carries.
        part.sprite->setAlpha(mOwner->getAlpha());
    }
}

void UIPBar::layout() {
    if (!mOwner) return;
    const math::Vec2 S = mOwner->getSize();
    // Along the bar, what is left for the main part once the caps have taken their lengths.
    math::Vec2 rem = S;
    for (Segment& part : mSegments) // every part back to its full size and texture range
        if (part.sprite) applyFill(part, 1.0f);
    Segment& begin = mSegments[kBegin];
    Segment& main = mSegments[kMain];
    Segment& end = mSegments[kEnd];
    switch (mDirection) {
    // For an owner 200 wide with caps of 10 and 20, the main part starts 10 from the left and gets
    // 170, which makes the shares 0.05, 0.85 and 0.1.
    case bdLeftToRight: {
        math::Vec2 p = mOwner->getGlobalPositionLT();
        if (begin.sprite) {
            begin.sprite->setPosition(p);
            p.x += begin.mFullWidth;
            rem.x -= begin.mFullWidth;
        }
        if (end.sprite) {
            const math::Vec2 q = mOwner->getGlobalPositionByAnchor(UIElement::anhRight, UIElement::anvTop);
            end.sprite->setPosition({q.x - end.mFullWidth, q.y});
            rem.x -= end.mFullWidth;
        }
        // Caps longer than the owner leave the main part no length rather than a negative one.
        rem.x = std::max(rem.x, 0.0f);
        if (main.sprite) {
            main.sprite->setPosition(p);
            main.sprite->setSizeX(rem.x);
            main.mFullWidth = rem.x;
        }
        break;
    }
    // The mirror case: q.x is the right edge still free and moves left past the begin cap. With
    // the owner from 100 to 300 and the same caps, the end cap covers 100 to 120, the main part
    // 120 to 290 and the begin cap 290 to 300.
    case bdRightToLeft: {
        math::Vec2 q = mOwner->getGlobalPositionByAnchor(UIElement::anhRight, UIElement::anvTop);
        if (begin.sprite) {
            begin.sprite->setPosition({q.x - begin.mFullWidth, q.y});
            q.x -= begin.mFullWidth;
            rem.x -= begin.mFullWidth;
        }
        if (end.sprite) {
            end.sprite->setPosition(mOwner->getGlobalPositionLT());
            rem.x -= end.mFullWidth;
        }
        rem.x = std::max(rem.x, 0.0f);
        if (main.sprite) {
            main.sprite->setPosition({q.x - rem.x, q.y});
            main.sprite->setSizeX(rem.x);
            main.mFullWidth = rem.x;
        }
        break;
    }
    case bdTopToBottom: {
        math::Vec2 p = mOwner->getGlobalPositionLT();
        if (begin.sprite) {
            begin.sprite->setPosition(p);
            p.y += begin.mFullHeight;
            rem.y -= begin.mFullHeight;
        }
        if (end.sprite) {
            const math::Vec2 q = mOwner->getGlobalPositionByAnchor(UIElement::anhLeft, UIElement::anvBottom);
            end.sprite->setPosition({q.x, q.y - end.mFullHeight});
            rem.y -= end.mFullHeight;
        }
        rem.y = std::max(rem.y, 0.0f);
        if (main.sprite) {
            main.sprite->setPosition(p);
            main.sprite->setSizeY(rem.y);
            main.mFullHeight = rem.y;
        }
        break;
    }
    // Here q.y is the lowest free edge, and the main part grows upward from it to the end cap at
    // the top.
    case bdBottomToTop: {
        math::Vec2 q = mOwner->getGlobalPositionByAnchor(UIElement::anhLeft, UIElement::anvBottom);
        if (begin.sprite) {
            begin.sprite->setPosition({q.x, q.y - begin.mFullHeight});
            q.y -= begin.mFullHeight;
            rem.y -= begin.mFullHeight;
        }
        if (end.sprite) {
            end.sprite->setPosition(mOwner->getGlobalPositionLT());
            rem.y -= end.mFullHeight;
        }
        rem.y = std::max(rem.y, 0.0f);
        if (main.sprite) {
            main.sprite->setPosition({q.x, q.y - rem.y});
            main.sprite->setSizeY(rem.y);
            main.mFullHeight = rem.y;
        }
        break;
    }
    // Without a known direction, shares and fill stay as they were.
    default:
        return;
    }
    const float length = isHorizontal(mDirection) ? S.x : S.y;
    // Without a length there is no share to compute: the bar shows empty.
    mZeroLength = !(length > 0.0f);
    for (Segment& part : mSegments) {
        if (!part.sprite) continue;
        if (isHorizontal(mDirection)) {
            // Recorded before any cut, because applyFill moves the sprite when filling from the
            // right or the bottom. Starting from the moved position would make the part drift with
            // each update.
            part.mLayoutX = part.sprite->getPosition().x;
            part.mShare = mZeroLength ? 0.0f : part.mFullWidth / length;
            part.sprite->setSizeY(S.y);
        } else {
            part.mLayoutY = part.sprite->getPosition().y;
            part.mShare = mZeroLength ? 0.0f : part.mFullHeight / length;
            part.sprite->setSizeX(S.x);
        }
    }
    // Called directly, since setProgress would return early on an unchanged value.
    applyProgress(mProgress);
}

void UIPBar::applyProgress(float progress) {
    KIV_REPORT(progress >= 0 && progress <= 100);
    float f = 0.01f * progress;
    // Rounds down to whole steps: with a step of 0.25, progress 60 gives 0.601 / 0.25, cut to 2,
    // so 0.5. The added 0.001 keeps a value just on a step from falling to the one below through
    // float error. A step of 0 leaves the fill continuous.
    if (mStep > 0.0f) f = float(int((f + 0.001f) / mStep)) * mStep;
    float sum = 0.0f;
    for (Segment& part : mSegments) {
        if (!part.sprite) continue;
        // The part's own fill from 0 to 1, where sum is the share of the parts before it. With
        // shares 0.05, 0.85 and 0.1 and f 0.5, the begin cap is clamped to 1, the main part gets
        // 0.45 / 0.85, about 0.529 or 90 of 170 pixels, and the end cap is clamped to 0.
        float c;
        if (mZeroLength)
            c = 0.0f;
        else if (part.mShare > 0.0f)
            c = std::clamp((f - sum) / part.mShare, 0.0f, 1.0f);
        else
            c = f > sum ? 1.0f : 0.0f; // a part of no length is full once the fill passes it
        applyFill(part, c);
        sum += part.mShare;
    }
}

// The part must have a sprite; both callers check. Sizes are cut to whole pixels, while the
// texture range uses the exact c.
void UIPBar::applyFill(Segment& part, float c) {
    Material* material = part.sprite->getMaterial();
    switch (mDirection) {
    case bdLeftToRight:
        part.sprite->setSizeX(float(filled(c, part.mFullWidth)));
        // Computed from the edge that stays fixed in this direction, so repeated calls do not add
        // up errors.
        if (material) material->setTexCoordX2(material->getTexCoordX1() + c * part.mTexRangeU);
        break;
    case bdRightToLeft:
        // Start and size come from the same filled pixel count, so the right edge holds still
        // while the left one moves. The texture is cut at X1 to match, which keeps the image in
        // place instead of sliding or squeezing it.
        part.sprite->setPositionX(filledStart(part.mLayoutX, part.mFullWidth, c));
        part.sprite->setSizeX(float(filled(c, part.mFullWidth)));
        if (material) material->setTexCoordX1(material->getTexCoordX2() - c * part.mTexRangeU);
        break;
    case bdTopToBottom:
        part.sprite->setSizeY(float(filled(c, part.mFullHeight)));
        if (material) material->setTexCoordY2(material->getTexCoordY1() + c * part.mTexRangeV);
        break;
    case bdBottomToTop:
        // As from the right, but with the bottom edge and Y2 held fixed.
        part.sprite->setPositionY(filledStart(part.mLayoutY, part.mFullHeight, c));
        part.sprite->setSizeY(float(filled(c, part.mFullHeight)));
        if (material) material->setTexCoordY1(material->getTexCoordY2() - c * part.mTexRangeV);
        break;
    default:
        break;
    }
}
