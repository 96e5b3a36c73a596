/*
 * Supplies the do-nothing defaults of the property slots, so that a kind overrides only those it
 * needs, and builds sprites that already match the owner's current state.
 */
#include "native/ui/elems/props/uiprop.h"

#include "native/core/assert.h"
#include "native/core/object_handles.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/math/math.h"
#include "native/ui/elems/uielement.h"

UIProp::UIProp(UIElement* owner) : mOwner(owner) {
    KIV_ASSERT(owner);
}

// A property freed without the retirement of its element leaves no live script value either.
UIProp::~UIProp() {
    luaKiv::detachObject(this);
}

void UIProp::rebuild(const math::Vec2&) {}
void UIProp::setSize(const math::Vec2&) {}
void UIProp::setScaledSize(const math::Vec2&) {}
void UIProp::setVisible(bool) {}
void UIProp::setLayer(int) {}
void UIProp::setAlpha(float) {}
void UIProp::setDisabled(bool) {}
void UIProp::adjustColor(float, float, float) {}

bool UIProp::onTouch(const app::InputEvent&) {
    return false;
}

void UIProp::update(float) {}

// Resources go first, while releaseResources can still use the owner. The null owner then tells a
// property in the middle of sending an event that its element is gone.
void UIProp::detach() {
    releaseResources();
    mOwner = nullptr;
}

Sprite* UIProp::createSprite(Material* material, int layerOffset) {
    if (!KIV_REPORT(material) || !mOwner) return nullptr;
    Sprite* sprite = Sprite::create(material, math::addLayers(mOwner->getGlobalLayer(), layerOffset));
    if (!sprite) return nullptr;
    // Colour adjustments are forwarded only when they change, so a sprite made later has to catch
    // up with the current one here.
    if (mOwner->isColorAdjusted()) {
        if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(sprite))
            item->adjustColor(mOwner->getHue(), mOwner->getSaturation(), mOwner->getBrightness());
    }
    sprite->setPosition(mOwner->getGlobalPositionLT());
    sprite->setAlpha(mOwner->getAlpha());
    sprite->setVisible(mOwner->isVisible());
    if (mOwner->inScreenSpace()) sprite->addFlag(sfScreenSpace);
    return sprite;
}
