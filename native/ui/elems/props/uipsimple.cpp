/*
 * Implements three small properties that act through their owner element. The touch wall tests
 * touches against the rectangle from inputRectOf(), the clip rectangle is registered with the
 * renderer again whenever the owner's geometry or layer callback arrives, and the resizable one
 * listens for screen size changes and runs apply().
 */
#include "native/ui/elems/props/uipsimple.h"

#include "native/graphics/render.h"
#include "native/math/math.h"
#include "native/ui/elems/uielement.h"

math::TRect inputRectOf(const UIElement* element) {
    math::TRect rect(element->getGlobalPositionLT(), element->getSize());
    if (element->inScreenSpace()) return rect;
    const Render* render = Render::getInstance();
    if (!render) return rect;
    const math::Vec2 s = element->getInputScale();
    const math::Vec2 half = render->getScreenSize() * 0.5f;
    const math::Vec2 cam = render->getCamera() ? render->getCamera()->getPosition() : math::Vec2(0.0f);
    // Multiplied out, the result is x * s - cam + half. With a screen 800 wide, camera x 100,
    // scale 2 and element x 60, c is -150 and x becomes 420. The scale must not be 0.
    const math::Vec2 c = (cam - half) / s;
    rect.x = (rect.x - c.x) * s.x;
    rect.y = (rect.y - c.y) * s.y;
    rect.w *= s.x;
    rect.h *= s.y;
    return rect;
}

bool UIPTouchWall::onTouch(const app::InputEvent& event) {
    if (event.numTouches <= 0 || mDisabled || !mOwner) return false;
    const math::TRect rect = inputRectOf(mOwner);
    // The count is limited to the size of the touches array.
    const int count = event.numTouches < app::kMaxTouches ? event.numTouches : app::kMaxTouches;
    for (int i = 0; i < count; ++i)
        if (rect.contains(event.touches[i])) return true;
    return false;
}

UIPClipRect::~UIPClipRect() {
    releaseResources();
}

void UIPClipRect::rebuild(const math::Vec2&) {
    updateClipRect();
}

void UIPClipRect::setSize(const math::Vec2&) {
    updateClipRect();
}

void UIPClipRect::setScaledSize(const math::Vec2&) {
    updateClipRect();
}

void UIPClipRect::setLayer(int) {
    updateClipRect();
}

void UIPClipRect::releaseResources() {
    if (mClipId >= 0)
        if (Render* render = Render::getInstance()) render->removeClipRect(mClipId);
    mClipId = -1;
}

void UIPClipRect::setup(uint32_t clipLayers) {
    mClipLayers = clipLayers > uint32_t(INT32_MAX / 2) ? INT32_MAX / 2 : int(clipLayers);
    updateClipRect();
}

void UIPClipRect::updateClipRect() {
    // Released before the checks, so a missing renderer or owner leaves no old id behind.
    releaseResources();
    Render* render = Render::getInstance();
    if (!render || !mOwner) return;
    const int layer = mOwner->getGlobalLayer();
    mClipId = render->addClipRect(layer, math::addLayers(layer, mClipLayers),
                                  math::TRect(mOwner->getGlobalPositionLT(), mOwner->getSize()),
                                  mOwner->inScreenSpace());
}

UIPScreenResizable::UIPScreenResizable(UIElement* owner) : UIProp(owner) {
    event::registerListener(EVENT_SCREEN_SIZE_CHANGED, this);
}

UIPScreenResizable::~UIPScreenResizable() {
    event::unregisterListener(EVENT_SCREEN_SIZE_CHANGED, this);
}

void UIPScreenResizable::releaseResources() {
    // The destructor unregisters again, so unregistering must tolerate a listener that is already
    // gone.
    event::unregisterListener(EVENT_SCREEN_SIZE_CHANGED, this);
}

void UIPScreenResizable::onEvent(uint8_t eventId, void*) {
    if (eventId == EVENT_SCREEN_SIZE_CHANGED && mOwner) apply();
}

void UIPScreenResizable::setFillMethod(int method, bool applyNow) {
    mFillMethod = method;
    if (applyNow) apply();
}

void UIPScreenResizable::apply() {
    if (!mOwner) return;
    const Render* render = Render::getInstance();
    const math::Vec2 screen = render ? render->getScreenSize() : math::Vec2(0.0f);
    const math::Vec2 size = mOwner->getSize();
    switch (mFillMethod) {
    case fmBoth:
        mOwner->setSize(screen);
        break;
    case fmWidth:
        mOwner->setSize({screen.x, size.y});
        break;
    case fmHeight:
        mOwner->setSize({size.x, screen.y});
        break;
    // Keeps the proportions: a 300 by 100 element on a screen 1200 wide becomes 1200 by 400.
    case fmScaleByWidth:
        // A width of 0 has no scale to follow: the element keeps its size.
        if (size.x > 0.0f) mOwner->setSize(size * (screen.x / size.x));
        break;
    // The initial numFillMethods lands here: no resizing, but the callback still runs.
    default:
        break;
    }
    if (mOwner && mOwner->isRemoved()) return;
    if (mOnResized) {
        // A copy is called because the callback may replace mOnResized or destroy this property
        // while it is running.
        const OnResized callback = mOnResized;
        callback(mOwner);
    }
}
