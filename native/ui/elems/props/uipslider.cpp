#include "native/ui/elems/props/uipslider.h"

#include "native/core/assert.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/material.h"
#include "native/math/math.h"
#include "native/math/rect.h"
#include "native/tools/ref_count.h"
#include "native/ui/elems/uielement.h"

#include <algorithm>
#include <cmath>

namespace {

int toInt(float v) {
    if (!(v > -1e9f)) return std::isnan(v) ? 0 : -1000000000;
    if (!(v < 1e9f)) return 1000000000;
    return int(v);
}

bool validType(int type) {
    return KIV_REPORT_MSG(type >= 0 && type < UIPSlider::numSliderTypes, "mSliderType < numSliderTypes");
}

} // namespace

UIPSlider::~UIPSlider() {
    releaseResources();
}

void UIPSlider::rebuild(const math::Vec2&) {
    layout();
}

void UIPSlider::setSize(const math::Vec2&) {
    layout();
}

void UIPSlider::setScaledSize(const math::Vec2& scaleCoef) {
    for (Sprite* sprite : {mThumb, mFill.sprite, mRest.sprite})
        if (sprite) sprite->setSize(sprite->getSize() * scaleCoef);
    layout();
}

void UIPSlider::setVisible(bool visible) {
    for (Sprite* sprite : {mThumb, mFill.sprite, mRest.sprite})
        if (sprite) sprite->setVisible(visible);
}

void UIPSlider::setLayer(int globalLayer) {
    if (mThumb) mThumb->setLayer(math::addLayers(globalLayer, 2));
    if (mFill.sprite) mFill.sprite->setLayer(math::addLayers(globalLayer, 1));
    if (mRest.sprite) mRest.sprite->setLayer(math::addLayers(globalLayer, 1));
}

void UIPSlider::setAlpha(float alpha) {
    for (Sprite* sprite : {mThumb, mFill.sprite, mRest.sprite})
        if (sprite) sprite->setAlpha(alpha);
}

void UIPSlider::setDisabled(bool disabled) {
    if (!disabled || !mTouched) return;
    mTouched = false;
    if (mOwner) UIElement::resetCapturedInputFromElem(mOwner);
    restoreThumb();
    send(2, 0);
}

void UIPSlider::adjustColor(float hue, float saturation, float brightness) {
    for (Sprite* sprite : {mThumb, mFill.sprite, mRest.sprite})
        if (sprite)
            if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(sprite))
                item->adjustColor(hue, saturation, brightness);
}

void UIPSlider::releaseResources() {
    safeDestroy(mThumb);
    safeDestroy(mFill.sprite);
    safeDestroy(mRest.sprite);
    safeRelease(mThumbMaterial);
    safeRelease(mThumbPressedMaterial);
    if (mTouched && mOwner) UIElement::resetCapturedInputFromElem(mOwner);
    mTouched = false;
}

bool UIPSlider::send(int code, int value) {
    if (!mOwner) return true;
    mOwner->sendPropEvent(mOwner, kType, code, value);
    return mOwner == nullptr;
}

void UIPSlider::restoreThumb() {
    if (mThumb && mThumbMaterial) mThumb->setMaterial(mThumbMaterial, true);
}

void UIPSlider::setup(int sliderType, const char* thumbName, const char* thumbPressedName,
                      const char* fillName, const char* restName, float step, bool nearestFiltering) {
    setup(sliderType, Material::get(thumbName), Material::get(thumbPressedName), Material::get(fillName),
          Material::get(restName), step, nearestFiltering);
}

void UIPSlider::setup(int sliderType, Material* thumb, Material* thumbPressed, Material* fill, Material* rest,
                      float step, bool nearestFiltering) {
    if (!KIV_REPORT_MSG(sliderType >= 0 && sliderType < numSliderTypes, "sliderType < numSliderTypes"))
        return;
    if (!mOwner) return;
    mSliderType = sliderType;
    if (thumb) thumb->retain();
    if (thumbPressed) thumbPressed->retain();
    safeRelease(mThumbMaterial);
    safeRelease(mThumbPressedMaterial);
    mThumbMaterial = thumb;
    mThumbPressedMaterial = thumbPressed;
    safeDestroy(mThumb);
    if (mThumbMaterial) mThumb = createSprite(mThumbMaterial, 2);
    for (auto [part, material] : {std::pair{&mFill, fill}, std::pair{&mRest, rest}}) {
        safeDestroy(part->sprite);
        *part = TrackSegment();
        if (!material) continue;
        Material* copy = material->clone(nullptr);
        if (!copy) continue;
        part->sprite = createSprite(copy, 1);
        if (part->sprite && nearestFiltering) part->sprite->addFlag(sfNearestFiltering);
        part->mTexRangeU = copy->getTexCoordX2() - copy->getTexCoordX1();
        copy->release();
    }
    if (KIV_REPORT(step >= 0)) mStep = step;
    layout();
}

int UIPSlider::length() const {
    if (!mOwner) return 0;
    return toInt(mSliderType == sltVertical ? mOwner->getSize().y : mOwner->getSize().x);
}

int UIPSlider::thumbLength() const {
    if (!mThumb) return 0;
    return toInt(mSliderType == sltVertical ? mThumb->getSize().y : mThumb->getSize().x);
}

int UIPSlider::getSliderPosition() const {
    if (!validType(mSliderType) || !mOwner) return 0;
    const math::Vec2 size = mOwner->getSize();
    const math::Vec2 t = mThumb ? mThumb->getSize() : math::Vec2(0.0f, 0.0f);
    if (mSliderType == sltVertical) return toInt(0.01f * float(mValue) * (size.y - t.y) + t.y / 2.0f);
    return toInt(0.01f * float(mValue) * (size.x - t.x) + t.x / 2.0f);
}

void UIPSlider::layout() {
    if (!mOwner || mSliderType < 0 || mSliderType >= numSliderTypes) return;
    const math::Vec2 p = mOwner->getGlobalPositionLT();
    const math::Vec2 size = mOwner->getSize();
    const int offset = getSliderPosition();
    if (mThumb) {
        const math::Vec2 centre = mSliderType == sltVertical ? p + math::Vec2(size.x / 2.0f, float(offset))
                                                             : p + math::Vec2(float(offset), size.y / 2.0f);
        mThumb->setCenterPosition(centre);
    }
    if (Sprite* fill = mFill.sprite) {
        fill->setPosition({p.x, p.y + size.y / 2.0f - fill->getSize().y / 2.0f});
        fill->setSizeX(float(offset));
        if (Material* m = fill->getMaterial())
            m->setTexCoordX2(m->getTexCoordX1() + 0.01f * float(mValue) * mFill.mTexRangeU);
    }
    if (Sprite* rest = mRest.sprite) {
        rest->setPosition({p.x + float(offset), p.y + size.y / 2.0f - rest->getSize().y / 2.0f});
        rest->setSizeX(size.x - float(offset));
        if (Material* m = rest->getMaterial())
            m->setTexCoordX1(m->getTexCoordX2() - 0.01f * float(100 - mValue) * mRest.mTexRangeU);
    }
}

bool UIPSlider::setSliderPosition(int position) {
    if (!validType(mSliderType)) return false;
    const int len = length();
    const int th = thumbLength();
    const int half = th / 2;
    const int hi = toInt(float(len) - float(th) / 2.0f);
    const int c = std::min(std::max(position, half), hi);
    // No travel (the element no longer than the thumb): the value stays at the start.
    int value = 0;
    if (len >= 1 && len - th > 0)
        value = std::clamp(toInt(float(c - half) / float(len - th) * 100.0f), 0, 100);
    if (value == mValue) return false;
    mValue = value;
    layout();
    return true;
}

bool UIPSlider::setSliderPositionByPoint(const math::Vec2& local) {
    return setSliderPosition(toInt(mSliderType == sltVertical ? local.y : local.x));
}

void UIPSlider::setSliderPercent(int percent) {
    if (!validType(mSliderType)) return;
    // The value itself, not a thumb position derived from it: a position measured without the
    // thumb's length would give back a smaller value.
    percent = std::clamp(percent, 0, 100);
    if (percent == mValue) return;
    mValue = percent;
    layout();
}

bool UIPSlider::onTouch(const app::InputEvent& event) {
    if (event.numTouches < 1 || !mOwner) return false;
    const int count = std::min(event.numTouches, app::kMaxTouches);
    const math::TRect r(mOwner->getGlobalPositionLT(), mOwner->getSize());
    auto matches = [&](int i) {
        const math::Vec2 d = event.prevTouches[i] - mLastTouch;
        return d.x * d.x + d.y * d.y <= 1.0f || r.contains(event.touches[i]);
    };
    switch (event.type) {
    case app::ieTouchBegan:
        if (mTouched) return false;
        for (int i = 0; i < count; ++i) {
            if (!r.contains(event.touches[i])) continue;
            mTouched = true;
            UIElement::captureInputForElem(mOwner);
            mLastTouch = event.touches[i];
            if (mThumb && mThumbPressedMaterial) mThumb->setMaterial(mThumbPressedMaterial, true);
            setSliderPositionByPoint(event.touches[i] - mOwner->getGlobalPositionLT());
            send(1, 0);
            return true;
        }
        return false;
    case app::ieTouchMoved:
        if (!mTouched) return false;
        for (int i = 0; i < count; ++i) {
            if (!matches(i)) continue;
            mLastTouch = event.touches[i];
            if (setSliderPositionByPoint(event.touches[i] - mOwner->getGlobalPositionLT())) send(3, mValue);
            return true;
        }
        return false;
    case app::ieTouchEnded:
        if (!mTouched) return false;
        for (int i = 0; i < count; ++i) {
            if (!matches(i)) continue;
            mLastTouch = event.touches[i];
            mTouched = false;
            UIElement::resetCapturedInputFromElem(mOwner);
            restoreThumb();
            setSliderPositionByPoint(event.touches[i] - mOwner->getGlobalPositionLT());
            send(2, 0);
            return false;
        }
        return false;
    default:
        return false;
    }
}
