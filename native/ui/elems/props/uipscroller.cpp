/*
 * Moves a container element under the owner to scroll its children, and keeps a clip rectangle on
 * the owner's area. Touch, wheel, fling and percent requests end in setScrollPosition(), which
 * limits the request, moves the container and reports the change or the overshoot; mScrollPos is
 * the negated container position. onTouch() leaves its last step in mVelocity, and update() goes
 * on scrolling with it once the touch is over. Events run listeners that may remove the element or
 * the container, so code that continues after send() has to check mOwner and fetch the container
 * again. setup() must come first, since it creates the container.
 */
#include "native/ui/elems/props/uipscroller.h"

#include "native/core/assert.h"
#include "native/graphics/render.h"
#include "native/math/math.h"
#include "native/ui/elems/uielement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kEpsilon = 0.001f;

// Less than one unit apart counts as the same point. onTouch() recognises the finger it follows
// this way, by comparing an event's previous points with mLastTouch.
bool near(const math::Vec2& a, const math::Vec2& b) {
    const math::Vec2 d = a - b;
    return d.x * d.x + d.y * d.y < 1.0f;
}

float length(const math::Vec2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The viewport grown by the margin; a margin that leaves nothing gives an empty rectangle.
math::TRect viewportRect(const UIElement* owner, const math::Vec2& margin) {
    math::TRect rect(owner->getGlobalPositionLT(), owner->getSize());
    // A negative margin shrinks the area: width 100 with margin -60 would leave -20, so the result
    // is empty instead.
    if (rect.w + 2 * margin.x < 0 || rect.h + 2 * margin.y < 0)
        return math::TRect(owner->getGlobalPositionLT(), math::Vec2(0.0f, 0.0f));
    rect.inflate(margin.x, margin.y);
    return rect;
}

// The part of rect inside view; disjoint rectangles give an empty one on view's border.
math::TRect intersect(const math::TRect& view, const math::TRect& rect) {
    // Both ends are clamped to the view: for a view from 0 to 100, a rectangle from 120 to 150
    // gives x 100 and width 0. The view's size must not be negative, as std::clamp needs ordered
    // bounds.
    const float x1 = std::clamp(rect.x, view.x, view.x + view.w);
    const float x2 = std::clamp(rect.x + rect.w, view.x, view.x + view.w);
    const float y1 = std::clamp(rect.y, view.y, view.y + view.h);
    const float y2 = std::clamp(rect.y + rect.h, view.y, view.y + view.h);
    return math::TRect(math::Vec2(x1, y1), math::Vec2(x2 - x1, y2 - y1));
}

int32_t truncated(float v) {
    // Converting a float outside the int32_t range is undefined, so the ends are cut off first;
    // 2147483520 is the largest float below 2^31. The negated comparison also catches NaN, which
    // becomes 0.
    if (!(v > -2147483520.0f)) return std::isnan(v) ? 0 : INT32_MIN;
    if (!(v < 2147483520.0f)) return INT32_MAX;
    return int32_t(v);
}

} // namespace

UIPScroller::~UIPScroller() {
    releaseResources();
}

void UIPScroller::rebuild(const math::Vec2&) {
    updateClipRect();
}

void UIPScroller::setSize(const math::Vec2&) {
    updateClipRect();
}

void UIPScroller::setScaledSize(const math::Vec2&) {
    updateClipRect();
}

void UIPScroller::setLayer(int) {
    updateClipRect();
}

void UIPScroller::setVisible(bool visible) {
    if (visible && mClipId < 0) updateClipRect();
    if (!visible && mClipId >= 0) {
        if (Render* render = Render::getInstance()) render->removeClipRect(mClipId);
        mClipId = -1;
    }
    // Hiding gives up the captured input without sending the "touch ended" event.
    if (!visible) setTouched(false);
}

// Disabling in the middle of a drag ends it with event 2. The touch state is cleared before the
// event, so a listener already sees the scroller as released.
void UIPScroller::setDisabled(bool disabled) {
    if (disabled && mTouched) {
        setTouched(false);
        send(2, 0);
    }
}

void UIPScroller::adjustColor(float hue, float saturation, float brightness) {
    if (UIElement* container = getContainer()) container->adjustColor(hue, saturation, brightness, true);
}

// Can run more than once, as the destructor calls it too: the clip id, the container handle and
// the touch flag are reset, so a repeated call finds nothing left to release.
void UIPScroller::releaseResources() {
    if (mClipId >= 0)
        if (Render* render = Render::getInstance()) render->removeClipRect(mClipId);
    mClipId = -1;
    if (UIElement* container = getContainer(); container && !container->isRemoved())
        UIElement::remove(container);
    mContainer = {};
    if (mTouched && mOwner) UIElement::resetCapturedInputFromElem(mOwner);
    mTouched = false;
}

bool UIPScroller::send(int code, int value) {
    if (!mOwner) return true;
    mOwner->sendPropEvent(mOwner, kType, code, value);
    // mOwner is read again because the listener may have caused the element's removal during the
    // event.
    return mOwner == nullptr;
}

UIElement* UIPScroller::getContainer() const {
    return mContainer.isSet() ? static_cast<UIElement*>(luaKiv::resolveHandle(mContainer)) : nullptr;
}

bool UIPScroller::hasContainer() const {
    return KIV_REPORT_MSG(getContainer(), "mContainer");
}

void UIPScroller::setup(int scrollType, uint32_t clipLayers) {
    if (!mOwner) return;
    mOwner->setForceHandleInput(true);
    if (KIV_REPORT_MSG(scrollType >= 0 && scrollType < numScrollTypes, "scrollType < numScrollTypes"))
        mScrollType = scrollType;
    // The unsigned count is capped before the cast, as a large one would turn into a negative int.
    mClipLayers = clipLayers > uint32_t(INT32_MAX / 2) ? INT32_MAX / 2 : int(clipLayers);
    updateClipRect();
    // A repeated setup() changes the scroll type and clip layers but keeps the existing container
    // and its children.
    if (!getContainer()) {
        UIElement* container = UIElement::create("_container", mOwner->inScreenSpace());
        mContainer = luaKiv::attachObject(container);
        mOwner->addChild(container);
    }
}

void UIPScroller::add(UIElement* element) {
    UIElement* container = getContainer();
    KIV_REPORT_MSG(element && container && element->getParent() != container,
                   "e && mContainer && e->getParent() != mContainer");
    if (element && container) container->addChild(element);
}

void UIPScroller::remove(UIElement* element) {
    UIElement* container = getContainer();
    KIV_REPORT_MSG(element && container && element->getParent() == container,
                   "e && mContainer && e->getParent() == mContainer");
    if (element && container && element->getParent() == container) container->removeChild(element);
}

void UIPScroller::removeAll(bool destroy) {
    if (hasContainer()) getContainer()->removeChildren(destroy);
}

UIElement* UIPScroller::getFirstChild() const {
    UIElement* container = getContainer();
    return container ? container->getFirstChild() : nullptr;
}

void UIPScroller::flush() {
    if (!hasContainer() || !mOwner) return;
    // Scrolling back runs before the content is measured and may send event 3, which is why the
    // owner and container are looked up again below.
    setScrollPosition(math::Vec2(0.0f, 0.0f));
    UIElement* container = getContainer();
    if (!mOwner || !container) return; // removed by a listener of the scroll event
    mVelocity = math::Vec2(0.0f, 0.0f);
    math::Vec2 lo(0.0f, 0.0f), hi(0.0f, 0.0f);
    for (UIElement* child = container->getFirstChild(); child; child = child->getNext()) {
        lo = glm::min(lo, child->getPosition());
        hi = glm::max(hi, child->getPosition() + child->getSize());
    }
    math::Vec2 size = hi + 2.0f * lo;
    // The cross axis takes the owner's size, so it has no overflow to scroll.
    if (mScrollType == stHorz) size.y = mOwner->getSize().y;
    if (mScrollType == stVert) size.x = mOwner->getSize().x;
    // setScrollPosition() leaves the locked axis where it was, so both axes are put back to the
    // start here.
    container->setPosition(math::Vec2(0.0f, 0.0f), true);
    container->setSize(size);
}

void UIPScroller::flushAndArrange(const math::Vec2& spacing, bool reverse) {
    if (!hasContainer() || !mOwner) return;
    KIV_REPORT_MSG(
        mScrollType != stBoth,
        "mScrollType != stBoth && \"I don't know how to rearrange items in area! Will use stHorz.\"");
    const bool vertical = mScrollType == stVert;
    const math::Vec2 size = mOwner->getSize();
    math::Vec2 p = vertical ? math::Vec2(size.x * 0.5f, 0.0f) : math::Vec2(0.0f, size.y * 0.5f);
    const int anchorH = vertical ? UIElement::anhCenter : UIElement::anhLeft;
    const int anchorV = vertical ? UIElement::anvTop : UIElement::anvCenter;
    // Half the spacing follows a child and the other half precedes the next, so there is no gap
    // before the first. In a column with spacing 10 and heights 40 and 30, the children start at 0
    // and 50.
    const float half = (vertical ? spacing.y : spacing.x) * 0.5f;
    bool first = true;
    UIElement* container = getContainer();
    for (UIElement* child = reverse ? container->getLastChild() : container->getFirstChild(); child;
         child = reverse ? child->getPrev() : child->getNext()) {
        if (!first) (vertical ? p.y : p.x) += half;
        first = false;
        child->setAnchor(anchorH, anchorV);
        child->setPosition(p, true);
        (vertical ? p.y : p.x) += (vertical ? child->getSize().y : child->getSize().x) + half;
    }
    flush();
}

void UIPScroller::setScrollPosition(const math::Vec2& requested) {
    if (!hasContainer() || !mOwner) return;
    UIElement* container = getContainer();
    const math::Vec2 current = container->getPosition();
    const math::Vec2 content = container->getSize();
    const math::Vec2 view = mOwner->getSize();
    // A view or content without size has nothing to scroll: that axis stays at the start.
    math::Vec2 target(0.0f, 0.0f);
    // The container moves against the scroll position, hence the minus. With content 500 and view
    // 200, a request of 350 is limited to 300 and gives -300. Testing for overflow first also
    // keeps the clamp's bounds in order.
    if (view.x > 0.0f && content.x > view.x) target.x = -std::clamp(requested.x, 0.0f, content.x - view.x);
    if (view.y > 0.0f && content.y > view.y) target.y = -std::clamp(requested.y, 0.0f, content.y - view.y);
    math::Vec2 next = target;
    // A one-axis scroller keeps the container's current coordinate on the other axis, whatever was
    // requested.
    if (mScrollType == stVert) next.x = current.x;
    if (mScrollType == stHorz) next.y = current.y;
    if (std::fabs(-next.x - mScrollPos.x) >= kEpsilon || std::fabs(-next.y - mScrollPos.y) >= kEpsilon) {
        mScrollPos = -next;
        container->setPosition(next, true);
        // If the listener removed the element, no overshoot is reported for it.
        if (send(3, getScrollPercent())) return;
    }
    // next is the negated position, so the sum is what the request had left over: 350 against a
    // limit of 300 gives 50, and -15 at the start gives -15.
    const math::Vec2 overshoot = requested + next;
    const bool overX = std::fabs(overshoot.x) >= kEpsilon, overY = std::fabs(overshoot.y) >= kEpsilon;
    // For stBoth the two overshoots share one value, x in the upper 16 bits and y in the lower 16
    // as two's complement: (3, -2) becomes 0x0003FFFE. Bits beyond 16 are lost.
    if (mScrollType == stVert && overY)
        send(4, truncated(overshoot.y));
    else if (mScrollType == stHorz && overX)
        send(4, truncated(overshoot.x));
    else if (mScrollType == stBoth && (overX || overY))
        send(4,
             int32_t(uint32_t(truncated(overshoot.x)) << 16 | (uint32_t(truncated(overshoot.y)) & 0xFFFFu)));
}

int UIPScroller::getScrollPercent() const {
    if (!hasContainer() || !mOwner) return 0;
    float f = 0.0f;
    if (mScrollType == stHorz) {
        const float overflow = getContainer()->getSize().x - mOwner->getSize().x;
        if (overflow > 0.0f) f = mScrollPos.x / overflow;
    } else if (mScrollType == stVert) {
        const float overflow = getContainer()->getSize().y - mOwner->getSize().y;
        if (overflow > 0.0f) f = mScrollPos.y / overflow;
    }
    // The factor is slightly above 100 so that a quotient just under a whole percent is not cut to
    // the one below: 87 of 300 gives about 29.0003 and thus 29. stBoth, or content that fits,
    // gives 0.
    return std::clamp(truncated(100.001f * f), 0, 100);
}

void UIPScroller::setScrollPercent(int percent) {
    if (!hasContainer() || !mOwner) return;
    const float f = std::clamp(0.01f * float(percent), 0.0f, 1.0f);
    if (mScrollType == stHorz) {
        const float overflow = getContainer()->getSize().x - mOwner->getSize().x;
        if (overflow > 0.0f) setScrollPosition(math::Vec2(f * overflow, 0.0f));
    } else if (mScrollType == stVert) {
        const float overflow = getContainer()->getSize().y - mOwner->getSize().y;
        if (overflow > 0.0f) setScrollPosition(math::Vec2(0.0f, f * overflow));
    }
}

void UIPScroller::setTouched(bool touched) {
    if (touched == mTouched) return;
    mTouched = touched;
    if (!mOwner) return;
    if (touched)
        UIElement::captureInputForElem(mOwner);
    else
        UIElement::resetCapturedInputFromElem(mOwner);
}

void UIPScroller::setNeedClipRect(bool need) {
    if (need == mNeedClipRect) return;
    mNeedClipRect = need;
    updateClipRect();
}

void UIPScroller::updateClipRect() {
    Render* render = Render::getInstance();
    if (mClipId >= 0 && render) render->removeClipRect(mClipId);
    // Reset before the checks, so that an early return leaves no id of a removed rectangle.
    // Turning clipping off through setNeedClipRect() depends on this.
    mClipId = -1;
    if (!mNeedClipRect || !render || !mOwner) return;
    const int layer = mOwner->getGlobalLayer();
    mClipId = render->addClipRect(layer, math::addLayers(layer, mClipLayers),
                                  math::TRect(mOwner->getGlobalPositionLT(), mOwner->getSize()),
                                  mOwner->inScreenSpace());
}

bool UIPScroller::onTouch(const app::InputEvent& event) {
    // Events without touches pass only for types ordered after ieTouchEnded.
    if (!(event.numTouches > 0 || event.type > app::ieTouchEnded) || !getContainer() || !mOwner) return false;
    const math::TRect r = viewportRect(mOwner, mAdditionalSpace);
    const int count = std::clamp(event.numTouches, 0, app::kMaxTouches);
    switch (event.type) {
    case app::ieTouchBegan: {
        if (mTouched) return false;
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (r.contains(event.touches[i])) found = i;
        setTouched(found >= 0);
        if (found < 0) return false;
        // Stored before the event, because the listener may remove the element.
        mLastTouch = event.touches[found];
        send(1, 0);
        return true;
    }
    case app::ieTouchMoved: {
        if (!mTouched) return false;
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (near(event.prevTouches[i], mLastTouch)) found = i;
        // The followed finger is no longer in the event: the drag is dropped without event 2, and
        // the input is left to others.
        if (found < 0) {
            setTouched(false);
            return false;
        }
        const math::Vec2 point = event.touches[found];
        // The step is the old point minus the new one: a finger moving left from 200 to 190 gives
        // +10, so the scroll position grows and the content follows the finger.
        mVelocity = mLastTouch - point;
        mLastTouch = point;
        scrollBy(mVelocity);
        return true;
    }
    case app::ieTouchEnded: {
        if (!mTouched) return false;
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (near(event.prevTouches[i], mLastTouch) || near(event.touches[i], mLastTouch)) found = i;
        if (found < 0) {
            setTouched(false);
            return false;
        }
        mLastTouch = event.touches[found];
        setTouched(false);
        send(2, 0);
        return true;
    }
    case app::ieWheel: {
        if (mTouched || !r.contains(event.scrollPos)) return false;
        math::Vec2 v = event.scrollDelta;
        // A plain vertical wheel also scrolls a row: a delta of (0, 30) becomes (30, 30), and
        // setScrollPosition() ignores the y part.
        if (mScrollType == stHorz && v.x == 0.0f) v.x = v.y;
        if (std::isnan(v.x) || std::isnan(v.y)) return true;
        mVelocity = v;
        scrollBy(v);
        return true;
    }
    default:
        return false;
    }
}

void UIPScroller::update(float) {
    // The fling ends once the step is shorter than 1, and the negated test also stops a NaN
    // velocity. At a decay of 0.95 per call, a step of 10 scrolls for 45 updates if nothing
    // interferes.
    if (mTouched || !(length(mVelocity) >= 1.0f)) return;
    const math::Vec2 before = mScrollPos;
    scrollBy(mVelocity);
    // scrollBy() sends events, so the owner may be gone by now.
    if (!mOwner) return;
    mVelocity *= 0.95f;
    // Nothing can move (no size to scroll): the fling ends instead of reporting the end each frame.
    const UIElement* container = getContainer();
    if (container &&
        (container->getSize().x <= 0.0f || container->getSize().y <= 0.0f || mOwner->getSize().x <= 0.0f ||
         mOwner->getSize().y <= 0.0f) &&
        before == mScrollPos)
        forceStop();
}

// Walks up the parents to the nearest "_container" whose parent has a scroller and whose layer
// range, from the container's layer up by the clip layer count, includes the element's layer. A
// container that fails a test is passed over for one further out; after the first match the search
// ends, so outer scrollers don't cut the rectangle further.
void UIPScroller::clipRectToScroller(const UIElement* element, math::TRect& rect) {
    if (!element) return;
    const int layer = element->getGlobalLayer();
    for (const UIElement* e = element->getParent(); e; e = e->getParent()) {
        if (std::strcmp(e->getName(), "_container") != 0 || !e->getParent()) continue;
        UIElement* viewport = e->getParent();
        if (!viewport->hasProp<UIPScroller>()) continue;
        const int g = e->getGlobalLayer();
        if (layer < g || layer > g + viewport->obtainProp<UIPScroller>()->getClipLayers()) continue;
        rect = intersect(math::TRect(viewport->getGlobalPositionLT(), viewport->getSize()), rect);
        return;
    }
}
