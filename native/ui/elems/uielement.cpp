/*
 * Keeps a tree of elements in doubly linked sibling lists sorted by layer, and pushes each change
 * of place, size, layer or look down to the properties and children. Input goes down from the last
 * child to the first, while property events climb from their source through the parents. Handlers
 * may change the tree in the middle of such a walk, so removal only unlinks and queues;
 * flushRemoved deletes once the dispatch depth is back to zero. The root, the input capture, the
 * visibility lock and the retired queues are file-wide state without locking. initUI has to run
 * before the root is used.
 */
#include "native/ui/elems/uielement.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/core/vary.h"
#include "native/graphics/render.h"
#include "native/math/math.h"
#include "native/ui/elems/props/uipbar.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/props/uipscaledbg.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uipsimple.h"
#include "native/ui/elems/props/uipslider.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/props/uiptextedit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kUpdateQueue = 0;
// Room for 31 characters and the terminator: the limit for the segments before the last dot in
// getChildByPath.
constexpr size_t kMaxSegment = 32;

UIElement* gRoot = nullptr;
UIElement* gCapturedInputElem = nullptr;
// True while handleInput is inside the captured element's subtree, so that its descendants still
// receive the event.
bool gInsideCaptured = false;
bool gVisibleLock = false;
// Lifts the guard in retire that otherwise refuses to remove the root.
bool gShuttingDown = false;
// Dispatches (input, update, property events) on the stack: the flush waits until none runs.
int gDispatchDepth = 0;
// Both queues own their pointers from retire until flushRemoved deletes them.
std::vector<UIProp*> gRetiredProps;
std::vector<UIElement*> gRetiredElements;

// Counts by scope, so the early returns in update and sendPropEvent also give the depth back.
// Dispatches nest: an event sent from a touch handler makes the depth at least 2, and the flush
// stays deferred until the outermost one ends.
struct DispatchScope {
    DispatchScope() { ++gDispatchDepth; }
    ~DispatchScope() { --gDispatchDepth; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

// Stands in for the parent's size when an element has no parent; zero while there is no renderer.
math::Vec2 screenSize() {
    const Render* render = Render::getInstance();
    return render ? render->getScreenSize() : math::Vec2(0.0f, 0.0f);
}

// Share of the size from the left-top corner to the point the anchor names.
float anchorFactor(int anchor) {
    // The horizontal and the vertical enums use the same numbers, so one function serves both;
    // values other than 1 and 2 count as left or top.
    return anchor == 1 ? 0.5f : anchor == 2 ? 1.0f : 0.0f;
}

math::Vec2 anchorFactors(int anchorH, int anchorV) {
    return math::Vec2(anchorFactor(anchorH), anchorFactor(anchorV));
}

bool nearlyEqual(float a, float b) {
    return std::fabs(a - b) < 0.001f;
}

void flushHandler(float) {
    UIElement::flushRemoved();
}

} // namespace

// Uses dropListener, which changes only the element's list. removeListener would erase from
// mElements while this loop walks it.
UIElement::Listener::~Listener() {
    for (UIElement* element : mElements)
        element->dropListener(this);
}

// The default answers "not handled", so the event goes on to the next listener or the parent.
bool UIElement::Listener::onButtonClicked(UIElement*, const char*) {
    return false;
}

bool UIElement::Listener::onCustomPropEvent(UIElement*, const char*, int, int, int) {
    return false;
}

// ---- module ----

void UIElement::initUI() {
    gCapturedInputElem = nullptr;
    gInsideCaptured = false;
    gVisibleLock = false;
    event::registerCallback(EVENT_SCREEN_SIZE_CHANGED, &UIElement::onScreenSizeChanged);
    // A root that already exists is kept. A new one has zero size until setSize is called on it,
    // which onScreenSizeChanged does.
    if (!gRoot) gRoot = create("screen", false);
    vary::addVaryHandler(&flushHandler, kUpdateQueue);
}

// Call it outside any dispatch: the per-frame handler is unregistered first, so the flushRemoved
// at the end is the last one, and it returns without deleting while a dispatch runs.
void UIElement::shutdownUI() {
    vary::removeVaryHandler(&flushHandler);
    event::unregisterCallback(EVENT_SCREEN_SIZE_CHANGED, &UIElement::onScreenSizeChanged);
    gShuttingDown = true;
    remove(gRoot);
    gShuttingDown = false;
    gRoot = nullptr;
    gCapturedInputElem = nullptr;
    flushRemoved();
}

void UIElement::onScreenSizeChanged(uint8_t eventId, void*) {
    if (gRoot && eventId == EVENT_SCREEN_SIZE_CHANGED) gRoot->setSize(screenSize());
}

UIElement* UIElement::getRoot() {
    return gRoot;
}

// Leaves the queues as they are while a dispatch runs, since the walks on the stack still hold
// pointers to retired elements and properties.
void UIElement::flushRemoved() {
    if (gDispatchDepth > 0) return;
    // A destructor may retire more (a property releasing an element it made): loop until empty.
    while (!gRetiredProps.empty() || !gRetiredElements.empty()) {
        // The queue is swapped into a local vector first: a destructor that retires more then
        // pushes into the emptied queue and can not invalidate the vector being walked.
        std::vector<UIProp*> props;
        props.swap(gRetiredProps);
        for (UIProp* prop : props)
            delete prop;
        std::vector<UIElement*> elements;
        elements.swap(gRetiredElements);
        for (UIElement* element : elements)
            delete element;
    }
}

int UIElement::getNumRetired() {
    return int(gRetiredProps.size() + gRetiredElements.size());
}

// ---- creation and tree ----

UIElement::UIElement(const char* name, bool inScreenSpace) : mInScreenSpace(inScreenSpace) {
    if (name) mName.assignTruncated(name);
}

// Marks the element as removed before the rest, so that the checked methods refuse calls from here
// on. An element that came through retire has no listeners left; one deleted directly still has to
// be taken out of its listeners' mElements.
UIElement::~UIElement() {
    mAlreadyRemoved = true;
    dropListeners();
    luaKiv::detachObject(this);
}

UIElement* UIElement::create(const char* name, bool inScreenSpace) {
    // mName has 64 places with the terminator, so a name of 63 characters fits whole and one of 64
    // loses its last.
    if (name && std::strlen(name) >= 64) KIV_LOG_WARNING("UI element name '%s' cut to 63 characters\n", name);
    return new UIElement(name, inScreenSpace);
}

UIElement* UIElement::createChild(const char* name, UIElement* parent, int layer, bool inScreenSpace) {
    UIElement* element = create(name, inScreenSpace);
    // The layer is set while the element has no parent, so addChild puts it in its final place at
    // once. If addChild refuses, the element is still returned, without a parent, and the caller
    // has to remove it.
    element->setLayer(layer);
    if (parent) parent->addChild(element);
    return element;
}

bool UIElement::assertNotRemoved() const {
    return KIV_REPORT(!mAlreadyRemoved);
}

void UIElement::remove(UIElement* element) {
    if (!element || !element->assertNotRemoved()) return;
    element->retire();
}

// Releasing a property may call listeners (an open text field reports its close), which may
// remove this element or an ancestor again: the element counts as removed, and is gone for
// scripts, from the first step on, so every element is retired and queued once.
void UIElement::retire() {
    if (mAlreadyRemoved) return;
    if (this == gRoot && !gShuttingDown) {
        KIV_LOG_ERROR("The root UI element can not be removed\n");
        return;
    }
    mAlreadyRemoved = true;
    luaKiv::endObject(this);
    if (gCapturedInputElem == this) gCapturedInputElem = nullptr;
    // The head moves on before detach runs, so code called from detach no longer finds this
    // property in the list. Parent and listeners are still linked at this point, which lets an
    // event sent from detach reach them; that is why both are dropped only further down.
    while (UIProp* prop = mProps) {
        mProps = prop->getNext();
        luaKiv::endObject(prop);
        prop->detach();
        gRetiredProps.push_back(prop);
    }
    // A child whose own retirement is under way (it called the listener that got here) only
    // leaves the tree; it finishes by itself.
    while (UIElement* child = mFirstChild) {
        // Either branch unlinks the child, as retire ends in the parent's removeChild, so the loop
        // always gets a new first child.
        if (child->mAlreadyRemoved)
            removeChild(child);
        else
            child->retire();
    }
    // An ancestor retired by a listener in the meantime may have unlinked this element already;
    // mParent is then null.
    if (mParent) mParent->removeChild(this);
    dropListeners();
    mName.appendTruncated("__deleted");
    gRetiredElements.push_back(this);
}

namespace {

// The levels of an element's subtree, itself included. Every tree was built through addChild, so
// the recursion stays within kMaxTreeDepth levels.
int subtreeHeight(const UIElement* element) {
    // An element without children has height 1, one with only such children has height 2.
    int height = 0;
    for (const UIElement* child = element->getFirstChild(); child; child = child->getNext())
        height = std::max(height, subtreeHeight(child));
    return height + 1;
}

int levelsAbove(const UIElement* element) {
    // The top of a tree has 0 levels above it.
    int levels = 0;
    for (const UIElement* e = element->getParent(); e; e = e->getParent())
        ++levels;
    return levels;
}

} // namespace

// Links the child behind the siblings of lower or equal layer, then recomputes places and layers
// of its whole subtree. A child with another parent moves over. The depth and count refusals come
// before any unlinking, so they leave the child where it was.
void UIElement::addChild(UIElement* child) {
    if (!assertNotRemoved()) return;
    if (!KIV_REPORT(child)) return;
    if (!KIV_REPORT_MSG(!child->mAlreadyRemoved, "!mAlreadyRemoved")) return;
    // With 250 levels above this element, a child of height 6 gives 256 and is accepted, while one
    // of height 7 gives 257 and is refused.
    if (levelsAbove(this) + subtreeHeight(child) > kMaxTreeDepth) {
        KIV_LOG_WARNING("UI element '%s' not added to '%s': a tree is %d levels deep at most\n",
                        child->getName(), getName(), kMaxTreeDepth);
        return;
    }
    // A child that is already here is exempt, because it leaves before it is linked again and the
    // count does not grow. The flag limits the log to one line for a run of refusals; taking or
    // losing a child clears it.
    if (child->mParent != this && mNumChildren >= kMaxChildren) {
        if (!mChildrenCapTold)
            KIV_LOG_WARNING("UI element '%s' not added to '%s': an element holds %d children at most\n",
                            child->getName(), getName(), kMaxChildren);
        mChildrenCapTold = true;
        return;
    }
    mChildrenCapTold = false;
    if (child->mParent) child->mParent->removeChild(child);
    for (const UIElement* e = this; e; e = e->mParent)
        if (!KIV_REPORT_MSG(e != child, "parent != child")) return;
    // Walks back from the highest layer. Among layers 0, 5, 5, 9 a new 5 lands behind the second
    // 5, so of equal layers the latest added is asked first for input. Null means that no sibling
    // has a lower or equal layer, and the child becomes the first.
    UIElement* after = mLastChild;
    while (after && after->mLayer > child->mLayer)
        after = after->mPrev;
    child->mParent = this;
    child->mPrev = after;
    child->mNext = after ? after->mNext : mFirstChild;
    if (child->mNext)
        child->mNext->mPrev = child;
    else
        mLastChild = child;
    if (after)
        after->mNext = child;
    else
        mFirstChild = child;
    ++mNumChildren;
    child->updateGlobalPosition(true);
    child->updateLayers();
}

// Only unlinks: the child stays alive with its subtree, and the caller has to add it elsewhere or
// remove it. Without a parent it is placed against the screen and its global layer is its own.
void UIElement::removeChild(UIElement* child) {
    if (!KIV_REPORT(child && child->mParent == this)) return;
    if (child->mPrev)
        child->mPrev->mNext = child->mNext;
    else
        mFirstChild = child->mNext;
    if (child->mNext)
        child->mNext->mPrev = child->mPrev;
    else
        mLastChild = child->mPrev;
    --mNumChildren;
    mChildrenCapTold = false;
    child->mParent = nullptr;
    child->mNext = nullptr;
    child->mPrev = nullptr;
    child->updateGlobalPosition(true);
    child->updateLayers();
}

// Without destroy the children live on without a parent, and whoever holds them is responsible for
// them.
void UIElement::removeChildren(bool destroy) {
    if (!assertNotRemoved()) return;
    // A child whose removal is under way (its listener got here) only leaves the tree.
    while (UIElement* child = mFirstChild) {
        if (destroy && !child->mAlreadyRemoved)
            child->retire();
        else
            removeChild(child);
    }
}

// Looks at direct children only. Of several with the same name the first in the list wins, which
// is the one on the lowest layer.
UIElement* UIElement::getChild(const char* name) const {
    assertNotRemoved();
    if (!name || !*name) return nullptr;
    for (UIElement* child = mFirstChild; child; child = child->mNext)
        if (std::strcmp(child->mName.c_str(), name) == 0) return child;
    return nullptr;
}

// For "page.list.ok" it copies out "page", then "list", and looks up "ok" straight from the path.
// The 31-character limit therefore applies only to segments followed by a dot. An empty segment,
// as in "page..ok", finds nothing and gives null.
UIElement* UIElement::getChildByPath(const char* path) const {
    assertNotRemoved();
    if (!path) return nullptr;
    const UIElement* current = this;
    const char* segment = path;
    for (;;) {
        const char* dot = std::strchr(segment, '.');
        if (!dot) return current->getChild(segment);
        const size_t length = size_t(dot - segment);
        if (!KIV_REPORT_MSG(length < kMaxSegment, "dotPos-parsePos < (sizeof(elemName)/sizeof(elemName[0]))"))
            return nullptr;
        char name[kMaxSegment];
        std::memcpy(name, segment, length);
        name[length] = 0;
        current = current->getChild(name);
        if (!current) return nullptr;
        segment = dot + 1;
    }
}

// The parents are written first by recursion, stopping below relativeTo. For screen, page, ok the
// result is "screen.page.ok", or "ok" relative to page. It appends, so the caller passes an empty
// path; what does not fit is cut.
void UIElement::getPath(Path& path, const UIElement* relativeTo) const {
    if (mParent && mParent != relativeTo) mParent->getPath(path, relativeTo);
    if (!path.empty()) path.appendTruncated(".");
    path.appendTruncated(mName.c_str());
}

// ---- placement ----

void UIElement::updateGlobalPosition(bool withChildren) {
    const math::Vec2 parentLT = mParent ? mParent->mGlobalPosLT : math::Vec2(0.0f, 0.0f);
    const math::Vec2 parentSize = mParent ? mParent->mSize : screenSize();
    math::Vec2 aligned = mPosition;
    if (mAlignH == ahCenter) aligned.x = mPosition.x + parentSize.x * 0.5f;
    if (mAlignH == ahRight) aligned.x = parentSize.x - mPosition.x;
    if (mAlignV == avCenter) aligned.y = mPosition.y + parentSize.y * 0.5f;
    if (mAlignV == avBottom) aligned.y = parentSize.y - mPosition.y;
    mGlobalPosLT = parentLT + aligned - anchorFactors(mAnchorH, mAnchorV) * mSize;
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->rebuild(mGlobalPosLT);
    if (withChildren)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->updateGlobalPosition(true);
}

// Properties get the global layer, so a changed layer has to be passed through the whole subtree.
void UIElement::updateLayers() {
    const int layer = math::addLayers(mParent ? mParent->getGlobalLayer() : 0, mLayer);
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->setLayer(layer);
    for (UIElement* child = mFirstChild; child; child = child->mNext)
        child->updateLayers();
}

void UIElement::setPosition(const math::Vec2& position, bool moveChildren) {
    if (!assertNotRemoved() || position == mPosition) return;
    if (!moveChildren) {
        const math::Vec2 shift = position - mPosition;
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setPosition(child->mPosition - shift, true);
    }
    mPosition = position;
    // The children were shifted against the old corner: place them again against the new one, so
    // that they keep their screen places.
    updateGlobalPosition(true);
}

// The distance is measured on the screen, but a right or bottom aligned position grows the other
// way, hence the flipped sign. Moving a right-aligned element at position 10 by 30 to the right
// gives position -20.
void UIElement::setGlobalPosition(const math::Vec2& positionLT, bool moveChildren) {
    if (!assertNotRemoved()) return;
    math::Vec2 d = positionLT - mGlobalPosLT;
    if (mAlignH == ahRight) d.x = -d.x;
    if (mAlignV == avBottom) d.y = -d.y;
    setPosition(mPosition + d, moveChildren);
}

// The position stays, so the anchor point keeps its place and the left-top corner moves. Children
// are placed again because center, right and bottom alignment depend on this size.
void UIElement::setSize(const math::Vec2& size) {
    if (!assertNotRemoved() || size == mSize) return;
    mSize = size;
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->setSize(mSize);
    updateGlobalPosition(true);
}

void UIElement::setScaledSize(const math::Vec2& newSize, bool keepCenter) {
    if (!assertNotRemoved() || newSize == mSize) return;
    // Taken before mSize is overwritten. A side of zero can not be divided by; there the new
    // length itself serves as the factor.
    const math::Vec2 coef(mSize.x > 0.0f ? newSize.x / mSize.x : newSize.x,
                          mSize.y > 0.0f ? newSize.y / mSize.y : newSize.y);
    if (keepCenter) {
        // For a left-aligned, left-anchored element at 0 growing from 100 to 200 wide, lt is 0 +
        // (100 - 200) / 2 = -50, and the center stays at 50. getPositionLT needs the old size, so
        // this comes before mSize changes.
        const math::Vec2 lt = getPositionLT() + (mSize - newSize) * 0.5f;
        setPosition(lt + anchorFactors(mAnchorH, mAnchorV) * newSize, true);
    }
    mSize = newSize;
    updateGlobalPosition(true);
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->setScaledSize(coef);
    for (UIElement* child = mFirstChild; child; child = child->mNext) {
        // Size and corner are scaled by the same factors. The child then scales without
        // keepCenter, which would move it away from the position just set.
        const math::Vec2 childSize = child->mSize * coef;
        const math::Vec2 childPos =
            child->getPositionLT() * coef + anchorFactors(child->mAnchorH, child->mAnchorV) * childSize;
        child->setPosition(childPos, true);
        child->setScaledSize(childSize, false);
    }
}

// The position keeps its numbers and is read from the new edge, so the element usually jumps on
// the screen.
void UIElement::setAlign(int alignH, int alignV) {
    if (!assertNotRemoved()) return;
    KIV_REPORT(alignH < numAlignesH);
    KIV_REPORT(alignV < numAlignesV);
    if (alignH == mAlignH && alignV == mAlignV) return;
    mAlignH = uint8_t(alignH);
    mAlignV = uint8_t(alignV);
    updateGlobalPosition(true);
}

// The position now names another point of the rectangle: going from left to center moves an
// element 100 wide by 50 to the left.
void UIElement::setAnchor(int anchorH, int anchorV) {
    if (!assertNotRemoved()) return;
    KIV_REPORT(anchorH < numAnchorsH);
    KIV_REPORT(anchorV < numAnchorsV);
    if (anchorH == mAnchorH && anchorV == mAnchorV) return;
    mAnchorH = uint8_t(anchorH);
    mAnchorV = uint8_t(anchorV);
    updateGlobalPosition(true);
}

// Goes back to the left-top corner, then out to the asked point. With position 100, a center
// anchor and width 40, the right side is 100 - 20 + 40 = 120.
math::Vec2 UIElement::getPositionByAnchor(int anchorH, int anchorV) const {
    assertNotRemoved();
    return mPosition - anchorFactors(mAnchorH, mAnchorV) * mSize + anchorFactors(anchorH, anchorV) * mSize;
}

// Computes the corner anew instead of reading mGlobalPosLT, so an element without a parent is
// measured against the current screen size.
math::Vec2 UIElement::getGlobalPositionByAnchor(int anchorH, int anchorV) const {
    assertNotRemoved();
    const math::Vec2 parentLT = mParent ? mParent->mGlobalPosLT : math::Vec2(0.0f, 0.0f);
    const math::Vec2 parentSize = mParent ? mParent->mSize : screenSize();
    math::Vec2 aligned = mPosition;
    if (mAlignH == ahCenter) aligned.x = mPosition.x + parentSize.x * 0.5f;
    if (mAlignH == ahRight) aligned.x = parentSize.x - mPosition.x;
    if (mAlignV == avCenter) aligned.y = mPosition.y + parentSize.y * 0.5f;
    if (mAlignV == avBottom) aligned.y = parentSize.y - mPosition.y;
    const math::Vec2 lt = parentLT + aligned - anchorFactors(mAnchorH, mAnchorV) * mSize;
    return lt + anchorFactors(anchorH, anchorV) * mSize;
}

// The element leaves the list before its layer changes, because addChild relies on the siblings
// being sorted. It comes back behind those of equal layer. removeChild clears mParent, hence the
// local copy.
void UIElement::setLayer(int layer) {
    if (!assertNotRemoved() || layer == mLayer) return;
    UIElement* parent = mParent;
    if (parent) parent->removeChild(this);
    mLayer = layer;
    if (parent)
        parent->addChild(this);
    else
        updateLayers();
}

int UIElement::getGlobalLayer() const {
    int layer = 0;
    for (const UIElement* e = this; e; e = e->mParent)
        layer = math::addLayers(layer, e->mLayer);
    return layer;
}

// ---- appearance ----

void UIElement::setVisible(bool visible) {
    if (!assertNotRemoved() || gVisibleLock || visible == mVisible) return;
    mVisible = visible;
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->setVisible(visible);
    for (UIElement* child = mFirstChild; child; child = child->mNext)
        child->setVisible(visible);
}

bool UIElement::isVisibleLock() {
    return gVisibleLock;
}

void UIElement::setVisibleLock(bool locked) {
    gVisibleLock = locked;
}

// Properties get the product with the rate: alpha 0.8 at rate 0.5 draws with 0.4. An element that
// already has this alpha returns early, so a recursive call does not reach the children below it.
void UIElement::setAlpha(float alpha, bool recursive) {
    if (!assertNotRemoved() || alpha == mAlpha) return;
    mAlpha = alpha;
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->setAlpha(mAlpha * mAlphaRate);
    if (recursive)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setAlpha(alpha, true);
}

void UIElement::setAlphaRate(float rate, bool recursive) {
    if (!assertNotRemoved() || rate == mAlphaRate) return;
    mAlphaRate = rate;
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->setAlpha(mAlpha * mAlphaRate);
    if (recursive)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setAlphaRate(rate, true);
}

void UIElement::setDisabled(bool disabled, bool recursive) {
    if (!assertNotRemoved() || disabled == mDisabled) return;
    mDisabled = disabled;
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->setDisabled(disabled);
    if (recursive)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setDisabled(disabled, true);
}

// Values within 0.001 of the stored ones count as unchanged: the call answers true but reaches
// neither the properties nor the children. False means a retired element.
bool UIElement::adjustColor(float hue, float saturation, float brightness, bool recursive) {
    if (!assertNotRemoved()) return false;
    if (nearlyEqual(hue, mHue) && nearlyEqual(saturation, mSaturation) &&
        nearlyEqual(brightness, mBrightness))
        return true;
    mColorAdjusted = true;
    mHue = hue;
    mSaturation = saturation;
    mBrightness = brightness;
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        prop->adjustColor(hue, saturation, brightness);
    if (recursive)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->adjustColor(hue, saturation, brightness, true);
    return true;
}

// Recurses through setHue, not through adjustColor, which would overwrite the children's
// saturation and brightness with this element's. Children are visited even when this element's hue
// does not change.
bool UIElement::setHue(float hue, bool recursive) {
    const bool result = adjustColor(hue, mSaturation, mBrightness, false);
    if (recursive && !mAlreadyRemoved)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setHue(hue, true);
    return result;
}

bool UIElement::setSaturation(float saturation, bool recursive) {
    const bool result = adjustColor(mHue, saturation, mBrightness, false);
    if (recursive && !mAlreadyRemoved)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setSaturation(saturation, true);
    return result;
}

bool UIElement::setBrightness(float brightness, bool recursive) {
    const bool result = adjustColor(mHue, mSaturation, brightness, false);
    if (recursive && !mAlreadyRemoved)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setBrightness(brightness, true);
    return result;
}

void UIElement::setTag(int tag) {
    if (assertNotRemoved()) mTag = tag;
}

// ---- input ----

bool UIElement::handleInput(const app::InputEvent& event) {
    if (mAlreadyRemoved || !mVisible) return false;
    DispatchScope scope;
    // Saved here and restored at the end so that siblings of the captured element do not count as
    // inside it. A return added in between would leave the flag set.
    const bool wasInside = gInsideCaptured;
    if (gCapturedInputElem == this) gInsideCaptured = true;
    // With a capture in force, the properties of outside elements are passed over, but their
    // children are still walked, since the captured element may be among them.
    const bool skipProps =
        gCapturedInputElem && gCapturedInputElem != this && !gInsideCaptured && !mIgnoreCaptureInput;
    bool handled = false;
    // A handler may retire elements: retired ones stay allocated until the flush, which waits for
    // this dispatch; the walk stops where the tree it was walking changed under it.
    for (UIElement* child = mLastChild; child;) {
        // Read before the call, because a child that is removed loses its links.
        UIElement* prev = child->mPrev;
        if (child->handleInput(event)) {
            handled = true;
            break;
        }
        if (mAlreadyRemoved || (prev && prev->mParent != this)) break;
        child = prev;
    }
    // The force flag brings in the properties although a child took the event or the element is
    // disabled. It does not override the capture.
    if (!skipProps && !mAlreadyRemoved && ((!handled && !mDisabled) || mForceHandleInput)) {
        for (UIProp* prop = mProps; prop; prop = prop->getNext()) {
            if (prop->onTouch(event)) {
                handled = true;
                break;
            }
            if (mAlreadyRemoved) break;
        }
    }
    gInsideCaptured = wasInside;
    return handled;
}

void UIElement::setForceHandleInput(bool force) {
    if (assertNotRemoved()) mForceHandleInput = force;
}

void UIElement::setIgnoreCaptureInputElement(bool ignore) {
    if (assertNotRemoved()) mIgnoreCaptureInput = ignore;
}

// Null ends the capture. A retired element is refused because retire clears the capture only once;
// set afterwards, the pointer would outlive the element.
void UIElement::captureInputForElem(UIElement* element) {
    if (element && !KIV_REPORT_MSG(!element->mAlreadyRemoved, "!mAlreadyRemoved")) return;
    gCapturedInputElem = element;
}

UIElement* UIElement::getCapturedInputElem() {
    return gCapturedInputElem;
}

// Clears only the element's own capture, so a late release does not take it from another element
// that captured input since.
void UIElement::resetCapturedInputFromElem(UIElement* element) {
    if (gCapturedInputElem == element) gCapturedInputElem = nullptr;
}

void UIElement::setInputScale(const math::Vec2& scale, bool recursive) {
    if (!assertNotRemoved()) return;
    mInputScale = scale;
    if (recursive)
        for (UIElement* child = mFirstChild; child; child = child->mNext)
            child->setInputScale(scale, true);
}

// ---- events and properties ----

void UIElement::addListener(Listener* listener) {
    if (!assertNotRemoved() || !listener) return;
    if (!KIV_REPORT_MSG(!hasListener(listener), "index < 0")) return;
    if (!KIV_REPORT_MSG(mNumListeners < kMaxListeners, "canAdd()")) return;
    mListeners[mNumListeners++] = listener;
    listener->mElements.push_back(this);
}

void UIElement::removeListener(Listener* listener) {
    if (!assertNotRemoved() || !hasListener(listener)) return;
    dropListener(listener);
    std::erase(listener->mElements, this);
}

bool UIElement::hasListener(const Listener* listener) const {
    for (int i = 0; i < mNumListeners; ++i)
        if (mListeners[i] == listener) return true;
    return false;
}

// The order stays, so a dispatch running over the list neither skips nor repeats a listener.
void UIElement::dropListener(Listener* listener) {
    // If A in [A, B] drops itself during its call, B moves to index 0 and sendPropEvent stays at
    // 0, so B is next. If B at index 1 drops A, the count falls to 1 and the loop ends without
    // calling B again.
    for (int i = 0; i < mNumListeners; ++i) {
        if (mListeners[i] != listener) continue;
        for (int j = i + 1; j < mNumListeners; ++j)
            mListeners[j - 1] = mListeners[j];
        mListeners[--mNumListeners] = nullptr;
        return;
    }
}

void UIElement::dropListeners() {
    while (mNumListeners > 0) {
        Listener* listener = mListeners[0];
        dropListener(listener);
        std::erase(listener->mElements, this);
    }
}

// Tries the source's own callback, then this element's listeners, then the parent, until one
// answers true. It works on retired elements too, so that events sent while properties are being
// released still arrive.
bool UIElement::sendPropEvent(UIElement* source, int type, int code, int value) {
    if (!source) return false;
    DispatchScope scope;
    if (source == this && mPropEventCallback) {
        // A copy: the callback may replace itself while it runs.
        const PropEventCallback callback = mPropEventCallback;
        if (callback(type, code, value)) return true;
    }
    bool handled = false;
    if (mNumListeners > 0) {
        Path path;
        source->getPath(path, this);
        // A listener may remove itself, another listener or the element, or go away altogether:
        // each call goes only to a listener still on the list.
        for (int i = 0; i < mNumListeners && !handled;) {
            Listener* listener = mListeners[i];
            handled = listener->onCustomPropEvent(source, path.c_str(), type, code, value);
            // The first call may have removed or destroyed the listener; hasListener compares
            // pointers only and does not touch the object.
            if (type == UIProp::kButton && code == 1 && hasListener(listener))
                handled = listener->onButtonClicked(source, path.c_str());
            if (i < mNumListeners && mListeners[i] == listener) ++i; // else the next one moved up
        }
    }
    // mParent is read only now: if a handler took this element out of the tree it is null, and the
    // event ends here.
    if (!handled && mParent) handled = mParent->sendPropEvent(source, type, code, value);
    return handled;
}

void UIElement::setPropEventCallback(PropEventCallback callback) {
    if (assertNotRemoved()) mPropEventCallback = std::move(callback);
}

UIProp* UIElement::findProp(int type) const {
    for (UIProp* prop = mProps; prop; prop = prop->getNext())
        if (prop->getType() == type) return prop;
    return nullptr;
}

// Adds at the end, so properties are asked for touches, updated and released in the order they
// were created.
void UIElement::appendProp(UIProp* prop) {
    if (!mProps) {
        mProps = prop;
        return;
    }
    UIProp* last = mProps;
    while (last->getNext())
        last = last->getNext();
    last->setNext(prop);
}

// Like the accessors below, it creates the property on first use, so even a mere look adds one;
// hasProp checks without creating. A retired element gives null.
UIPImage* UIElement::image() {
    return obtainProp<UIPImage>();
}
UIPButton* UIElement::button() {
    return obtainProp<UIPButton>();
}
UIPBar* UIElement::bar() {
    return obtainProp<UIPBar>();
}
UIPScaledBg* UIElement::scaledBg() {
    return obtainProp<UIPScaledBg>();
}
UIPTouchWall* UIElement::touchWall() {
    return obtainProp<UIPTouchWall>();
}
UIPClipRect* UIElement::clipRect() {
    return obtainProp<UIPClipRect>();
}
UIPScreenResizable* UIElement::screenResizable() {
    return obtainProp<UIPScreenResizable>();
}
UIPScroller* UIElement::scroller() {
    return obtainProp<UIPScroller>();
}
UIPSlider* UIElement::slider() {
    return obtainProp<UIPSlider>();
}
UIPText* UIElement::text() {
    return obtainProp<UIPText>();
}
UIPTextEdit* UIElement::textEdit() {
    return obtainProp<UIPTextEdit>();
}

// Children are updated before the element's own properties. Unlike input, a disabled element stops
// its whole subtree here.
void UIElement::update(float dt) {
    if (mAlreadyRemoved || !mVisible || mDisabled) return;
    DispatchScope scope;
    for (UIElement* child = mFirstChild; child;) {
        UIElement* next = child->mNext;
        child->update(dt);
        if (mAlreadyRemoved) return;
        // The next child was moved or removed by the update, so its links no longer lead through
        // this list. The rest of the children wait for the next update; the own properties still
        // run.
        if (next && next->mParent != this) break;
        child = next;
    }
    for (UIProp* prop = mProps; prop; prop = prop->getNext()) {
        prop->update(dt);
        if (mAlreadyRemoved) return;
    }
}
