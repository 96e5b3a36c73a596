/*
 * Keeps one sprite in step with its element, passing placement, size, layer, visibility and alpha
 * on to it. The sprite is created by the first setImageMaterial or handed over through setSprite,
 * and until then the slots do nothing. The additive and nearest-filtering settings are stored as
 * well as applied, so they can be chosen before there is a sprite.
 */
#include "native/ui/elems/props/uipimage.h"

#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/material.h"
#include "native/tools/ref_count.h"
#include "native/ui/elems/uielement.h"

UIPImage::~UIPImage() {
    releaseResources();
}

void UIPImage::rebuild(const math::Vec2& globalPosLT) {
    if (mSprite) mSprite->setPosition(globalPosLT);
}

void UIPImage::setSize(const math::Vec2& size) {
    if (mSprite) mSprite->setSize(size);
}

void UIPImage::setScaledSize(const math::Vec2&) {
    // The coefficient is not needed, as the element's size already is the scaled one.
    if (mSprite && mOwner) mSprite->setSize(mOwner->getSize());
}

void UIPImage::setVisible(bool visible) {
    if (mSprite) mSprite->setVisible(visible);
}

void UIPImage::setLayer(int globalLayer) {
    if (mSprite) mSprite->setLayer(globalLayer);
}

void UIPImage::setAlpha(float alpha) {
    if (mSprite) mSprite->setAlpha(alpha);
}

void UIPImage::adjustColor(float hue, float saturation, float brightness) {
    adjustSpriteColor(hue, saturation, brightness);
}

void UIPImage::releaseResources() {
    safeDestroy(mSprite);
}

void UIPImage::setMaterial(const char* name, bool takeMaterialSize) {
    Material* material = Material::get(name);
    if (!material) {
        UIElement::Path path;
        if (mOwner) mOwner->getPath(path);
        KIV_LOG_ERROR("Fail to set image of UI element with path '%s', material with name '%s' not found!\n",
                      path.c_str(), name ? name : "null");
        return;
    }
    setImageMaterial(material, takeMaterialSize);
}

// Only the first call creates a sprite; later ones swap the material and keep the flags set on it.
void UIPImage::setImageMaterial(Material* material, bool takeMaterialSize) {
    if (!material || !mOwner) return;
    if (!mSprite) {
        mSprite = createSprite(material, 0);
        if (!mSprite) return;
        if (mAddEffect) mSprite->addFlag(sfAdditive);
        if (mNearestFiltering) mSprite->addFlag(sfNearestFiltering);
        mSprite->setSize(mOwner->getSize());
    }
    mSprite->setMaterial(material, takeMaterialSize);
    mSprite->setPosition(mOwner->getGlobalPositionLT());
    // Here the size flows the other way, from the picture to the element.
    if (takeMaterialSize) mOwner->setSize(mSprite->getSize());
}

void UIPImage::setSprite(Sprite* sprite) {
    // The old sprite goes first, so null just clears the image, and the sprite passed in must not
    // be the one already held. Without an owner the new sprite is not adopted.
    safeDestroy(mSprite);
    if (!sprite || !mOwner) return;
    mSprite = sprite;
    if (mAddEffect) mSprite->addFlag(sfAdditive);
    if (mNearestFiltering) mSprite->addFlag(sfNearestFiltering);
    // A sprite made elsewhere has not been through createSprite, so it is matched to the element
    // here. Its alpha stays as it came.
    if (mOwner->inScreenSpace()) mSprite->addFlag(sfScreenSpace);
    mSprite->setSize(mOwner->getSize());
    mSprite->setPosition(mOwner->getGlobalPositionLT());
    mSprite->setLayer(mOwner->getGlobalLayer());
    mSprite->setVisible(mOwner->isVisible());
}

Material* UIPImage::getMaterial() const {
    return mSprite ? mSprite->getMaterial() : nullptr;
}

void UIPImage::setAddEffect(bool on) {
    mAddEffect = on;
    if (mSprite) mSprite->setFlag(sfAdditive, on);
}

void UIPImage::setNearestFiltering(bool on) {
    mNearestFiltering = on;
    if (mSprite) mSprite->setFlag(sfNearestFiltering, on);
}

void UIPImage::setFlipX(bool on) {
    mFlipX = on;
    if (mSprite) mSprite->setFlag(sfFlipX, on);
}

void UIPImage::setFlipY(bool on) {
    mFlipY = on;
    if (mSprite) mSprite->setFlag(sfFlipY, on);
}

void UIPImage::setAngle(float angle) {
    mAngle = angle;
    if (mSprite) mSprite->setAngle(angle);
}

void UIPImage::setColor(uint32_t argb) {
    if (!mSprite || !mOwner) return;
    mSprite->setColorARGB(argb);
    // Must come after the colour, whose alpha byte it overrides.
    mSprite->setAlpha(mOwner->getAlpha());
}

bool UIPImage::adjustSpriteColor(float hue, float saturation, float brightness) {
    if (!mSprite || mSprite->isMeshSprite()) return false;
    // The result is true even when no item could be obtained.
    if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(mSprite))
        item->adjustColor(hue, saturation, brightness);
    return true;
}
