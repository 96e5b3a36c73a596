/*
 * Binds the interface element tree to Lua. Each wrapper forwards one script call to UIElement, and
 * an element or property it returns passes through lend, which attaches it to scripts or turns it
 * into null. Elements that scripts create are also entered in gScriptElements, through which they
 * are counted, swept after a failed call and ended after the state closes; elements made by native
 * code are lent the same way but do not enter that record. The registrations at the end tie the
 * script names to the wrappers.
 */
#include "native/core/object_handles.h"
#include "native/lua/state_objects.h"
#include "native/ui/script/script_ui.h"

namespace {

// After the state's close: what was not removed goes, with its subtree (an element captured for
// input lets the input go).
void endScriptElement(void* object) {
    UIElement::remove(static_cast<UIElement*>(object));
}

// Removes an element made since the mark that sits in no tree: its subtree goes with it.
void removeIfUnheld(void* object) {
    auto* element = static_cast<UIElement*>(object);
    // The root has no parent either, so the second test keeps it out of the sweep. An element that
    // has a parent stays here even when that parent is itself loose: it goes only if the parent is
    // removed, as part of its subtree.
    if (!element->getParent() && element != UIElement::getRoot()) UIElement::remove(element);
}

// Creation, the live count and the sweep must all name this same object. An element that reaches
// scripts through a getter alone is not entered here, so neither the count nor the sweep sees it.
luaKiv::StateClass gScriptElements("interface elements", 8192,
                                   "twice the children one element holds: a full list beside a page's tree",
                                   "UIElement:remove", &endScriptElement);

// UIElement_create and UIElement.create.
UIElement* createElement(const char* name, bool inScreenSpace) {
    // The lambda creates and attaches in one step, so makeForState receives an element that
    // scripts can already resolve, or null when lend gives null. The label is the same for both
    // script names, so it does not tell which of the two was called.
    return luaKiv::makeForState(gScriptElements, "UIElement_create",
                                [&] { return ui_script::lend(UIElement::create(name, inScreenSpace)); });
}

} // namespace

namespace ui_script {

UIElement* lend(UIElement* element) {
    // Null is tested first because isRemoved needs an object. Refusing a removed element matters
    // as well: attaching it again would give scripts a live handle to something whose removal had
    // already detached it.
    if (!element || element->isRemoved()) return nullptr;
    // Runs on each lend, not just at creation, so an element built by native code becomes known to
    // scripts the first time a getter returns it.
    luaKiv::attachObject(element);
    return element;
}

int getScriptElementCount() {
    return int(gScriptElements.liveCount());
}

void removeUnheldElementsSince(uint64_t mark) {
    // The mark bounds the sweep: elements handed out before it are left alone even if they sit in
    // no tree, since an earlier script call may still hold them.
    luaKiv::forEachHandedSince(mark, gScriptElements, &removeIfUnheld);
}

} // namespace ui_script

namespace {

using ui_script::lend;
using Vec2 = glm::vec2;

// clang-format off
void removeElement(UIElement* e) { UIElement::remove(e); }
// Whether an element has a parent decides its fate in removeUnheldElementsSince. One made after
// the mark and added to a tree survives the sweep; one taken out again and left without a parent
// does not.
void addChild(UIElement& e, UIElement* child) { e.addChild(child); }
void removeChild(UIElement& e, UIElement* child) { e.removeChild(child); }
// The script chooses whether the children are destroyed, and the flag goes on unchanged.
void removeChildren(UIElement& e, bool destroy) { e.removeChildren(destroy); }
// The tree walkers lend their result because the neighbour may never have been shown to scripts.
// At the end of a walk a null passes through lend as null, so a loop over getNext needs no special
// case.
UIElement* getParent(UIElement& e) { return lend(e.getParent()); }
UIElement* getFirstChild(UIElement& e) { return lend(e.getFirstChild()); }
UIElement* getLastChild(UIElement& e) { return lend(e.getLastChild()); }
UIElement* getNext(UIElement& e) { return lend(e.getNext()); }
UIElement* getPrev(UIElement& e) { return lend(e.getPrev()); }
UIElement* getChild(UIElement& e, const char* name) { return lend(e.getChild(name)); }
UIElement* getChildByPath(UIElement& e, const char* path) { return lend(e.getChildByPath(path)); }
const char* getCharName(UIElement& e) { return e.getCharName(); }
int getLayer(UIElement& e) { return e.getLayer(); }
void setLayer(UIElement& e, int layer) { e.setLayer(layer); }
int getGlobalLayer(UIElement& e) { return e.getGlobalLayer(); }
Vec2 getPosition(UIElement& e) { return e.getPosition(); }
void setPosition(UIElement& e, Vec2 position, bool moveChildren) { e.setPosition(position, moveChildren); }
void setGlobalPosition(UIElement& e, Vec2 position, bool moveChildren) { e.setGlobalPosition(position, moveChildren); }
Vec2 getPositionLT(UIElement& e) { return e.getPositionLT(); }
Vec2 getPositionCenter(UIElement& e) { return e.getPositionCenter(); }
// Anchors and aligns cross as plain ints and are not range-checked in these wrappers, so whatever
// number a script passes reaches UIElement.
Vec2 getPositionByAnchor(UIElement& e, int anchorH, int anchorV) { return e.getPositionByAnchor(anchorH, anchorV); }
Vec2 getGlobalPositionLT(UIElement& e) { return e.getGlobalPositionLT(); }
Vec2 getGlobalPositionCenter(UIElement& e) { return e.getGlobalPositionCenter(); }
Vec2 getGlobalPositionByAnchor(UIElement& e, int anchorH, int anchorV) { return e.getGlobalPositionByAnchor(anchorH, anchorV); }
Vec2 getSize(UIElement& e) { return e.getSize(); }
void setSize(UIElement& e, Vec2 size) { e.setSize(size); }
void setScaledSize(UIElement& e, Vec2 size, bool keepCenter) { e.setScaledSize(size, keepCenter); }
// The argument is fixed at zero, so scripts call this with no parameters.
void adjustSizeToFit(UIElement& e) { e.adjustSizeToFit(Vec2(0.0f, 0.0f)); }
int getAlignH(UIElement& e) { return e.getAlignH(); }
int getAlignV(UIElement& e) { return e.getAlignV(); }
void setAlign(UIElement& e, int alignH, int alignV) { e.setAlign(alignH, alignV); }
int getAnchorH(UIElement& e) { return e.getAnchorH(); }
int getAnchorV(UIElement& e) { return e.getAnchorV(); }
void setAnchor(UIElement& e, int anchorH, int anchorV) { e.setAnchor(anchorH, anchorV); }
bool isVisible(UIElement& e) { return e.isVisible(); }
void setVisible(UIElement& e, bool visible) { e.setVisible(visible); }
// The lock is static in UIElement and the receiver goes unused: setting it through one element
// changes what isVisibleLock returns through another.
bool isVisibleLock(UIElement&) { return UIElement::isVisibleLock(); }
void setVisibleLock(UIElement&, bool locked) { UIElement::setVisibleLock(locked); }
bool isDisabled(UIElement& e) { return e.isDisabled(); }
void setDisabled(UIElement& e, bool disabled, bool recursive) { e.setDisabled(disabled, recursive); }
float getAlpha(UIElement& e) { return e.getAlpha(); }
void setAlpha(UIElement& e, float alpha, bool recursive) { e.setAlpha(alpha, recursive); }
void setAlphaRate(UIElement& e, float rate, bool recursive) { e.setAlphaRate(rate, recursive); }
float getHue(UIElement& e) { return e.getHue(); }
float getSaturation(UIElement& e) { return e.getSaturation(); }
float getBrightness(UIElement& e) { return e.getBrightness(); }
bool adjustColor(UIElement& e, float h, float s, float b, bool recursive) { return e.adjustColor(h, s, b, recursive); }
bool setHue(UIElement& e, float value, bool recursive) { return e.setHue(value, recursive); }
bool setSaturation(UIElement& e, float value, bool recursive) { return e.setSaturation(value, recursive); }
bool setBrightness(UIElement& e, float value, bool recursive) { return e.setBrightness(value, recursive); }
bool isForceHandleInput(UIElement& e) { return e.isForceHandleInput(); }
void setForceHandleInput(UIElement& e, bool force) { e.setForceHandleInput(force); }
void setIgnoreCaptureInputElement(UIElement& e, bool ignore) { e.setIgnoreCaptureInputElement(ignore); }
// The second argument is fixed at true and scripts cannot change it; native callers of
// setInputScale can pass their own.
void setInputScale(UIElement& e, Vec2 scale) { e.setInputScale(scale, true); }
bool inScreenSpace(UIElement& e) { return e.inScreenSpace(); }
int getTag(UIElement& e) { return e.getTag(); }
void setTag(UIElement& e, int tag) { e.setTag(tag); }
void addListener(UIElement& e, UIElement::Listener* listener) { e.addListener(listener); }
void removeListener(UIElement& e, UIElement::Listener* listener) { e.removeListener(listener); }
void captureInputForElem(UIElement* e) { UIElement::captureInputForElem(e); }
// Capture is one static slot for the whole interface, not a property of an element. A captured
// element that is already removed comes back as null, because lend refuses it.
UIElement* getCapturedInputElem() { return lend(UIElement::getCapturedInputElem()); }
void resetCapturedInputFromElem(UIElement* e) { UIElement::resetCapturedInputFromElem(e); }
// From here on lend resolves to the template in script_ui.h, not the UIElement overload above. It
// returns null for a property without an owner and attaches the rest as UIProp, so a new property
// kind must derive from UIProp and have getOwner.
UIPImage* image(UIElement& e) { return lend(e.image()); }
UIPButton* button(UIElement& e) { return lend(e.button()); }
UIPBar* bar(UIElement& e) { return lend(e.bar()); }
UIPScaledBg* scaledBg(UIElement& e) { return lend(e.scaledBg()); }
UIPScreenResizable* screenResizable(UIElement& e) { return lend(e.screenResizable()); }
UIPScroller* scroller(UIElement& e) { return lend(e.scroller()); }
UIPSlider* slider(UIElement& e) { return lend(e.slider()); }
UIPTouchWall* touchWall(UIElement& e) { return lend(e.touchWall()); }
UIPClipRect* clipRect(UIElement& e) { return lend(e.clipRect()); }
UIPText* text(UIElement& e) { return lend(e.text()); }
UIPTextEdit* textEdit(UIElement& e) { return lend(e.textEdit()); }
// clang-format on

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIElement, reportsAndDefers);
// Class functions have no receiver: their wrappers take the element, where there is one, as an
// ordinary pointer argument, while the wrappers registered as methods take it first and by
// reference.
KIV_LUA_CLASS_FUNCTION(UIElement, create, &createElement);
KIV_LUA_CLASS_FUNCTION(UIElement, remove, &removeElement);
KIV_LUA_CLASS_FUNCTION(UIElement, captureInputForElem, &captureInputForElem);
KIV_LUA_CLASS_FUNCTION(UIElement, getCapturedInputElem, &getCapturedInputElem);
KIV_LUA_CLASS_FUNCTION(UIElement, resetCapturedInputFromElem, &resetCapturedInputFromElem);
// The middle argument is the name scripts call and the last is the wrapper. A wrapper can be
// renamed freely as long as both its uses change, but a changed middle name breaks the scripts
// that call it.
KIV_LUA_METHOD(UIElement, addChild, &addChild);
KIV_LUA_METHOD(UIElement, removeChild, &removeChild);
KIV_LUA_METHOD(UIElement, removeChildren, &removeChildren);
KIV_LUA_METHOD(UIElement, getParent, &getParent);
KIV_LUA_METHOD(UIElement, getFirstChild, &getFirstChild);
KIV_LUA_METHOD(UIElement, getLastChild, &getLastChild);
KIV_LUA_METHOD(UIElement, getNext, &getNext);
KIV_LUA_METHOD(UIElement, getPrev, &getPrev);
KIV_LUA_METHOD(UIElement, getChild, &getChild);
KIV_LUA_METHOD(UIElement, getChildByPath, &getChildByPath);
KIV_LUA_METHOD(UIElement, getCharName, &getCharName);
KIV_LUA_METHOD(UIElement, getLayer, &getLayer);
KIV_LUA_METHOD(UIElement, setLayer, &setLayer);
KIV_LUA_METHOD(UIElement, getGlobalLayer, &getGlobalLayer);
KIV_LUA_METHOD(UIElement, getPosition, &getPosition);
KIV_LUA_METHOD(UIElement, setPosition, &setPosition);
KIV_LUA_METHOD(UIElement, setGlobalPosition, &setGlobalPosition);
KIV_LUA_METHOD(UIElement, getPositionLT, &getPositionLT);
KIV_LUA_METHOD(UIElement, getPositionCenter, &getPositionCenter);
KIV_LUA_METHOD(UIElement, getPositionByAnchor, &getPositionByAnchor);
KIV_LUA_METHOD(UIElement, getGlobalPositionLT, &getGlobalPositionLT);
KIV_LUA_METHOD(UIElement, getGlobalPositionCenter, &getGlobalPositionCenter);
KIV_LUA_METHOD(UIElement, getGlobalPositionByAnchor, &getGlobalPositionByAnchor);
KIV_LUA_METHOD(UIElement, getSize, &getSize);
KIV_LUA_METHOD(UIElement, setSize, &setSize);
KIV_LUA_METHOD(UIElement, setScaledSize, &setScaledSize);
KIV_LUA_METHOD(UIElement, adjustSizeToFit, &adjustSizeToFit);
KIV_LUA_METHOD(UIElement, getAlignH, &getAlignH);
KIV_LUA_METHOD(UIElement, getAlignV, &getAlignV);
KIV_LUA_METHOD(UIElement, setAlign, &setAlign);
KIV_LUA_METHOD(UIElement, getAnchorH, &getAnchorH);
KIV_LUA_METHOD(UIElement, getAnchorV, &getAnchorV);
KIV_LUA_METHOD(UIElement, setAnchor, &setAnchor);
KIV_LUA_METHOD(UIElement, isVisible, &isVisible);
KIV_LUA_METHOD(UIElement, setVisible, &setVisible);
// Registered as methods although the state behind them is shared, so a script needs some element
// at hand to read or set the lock.
KIV_LUA_METHOD(UIElement, isVisibleLock, &isVisibleLock);
KIV_LUA_METHOD(UIElement, setVisibleLock, &setVisibleLock);
KIV_LUA_METHOD(UIElement, isDisabled, &isDisabled);
KIV_LUA_METHOD(UIElement, setDisabled, &setDisabled);
KIV_LUA_METHOD(UIElement, getAlpha, &getAlpha);
KIV_LUA_METHOD(UIElement, setAlpha, &setAlpha);
KIV_LUA_METHOD(UIElement, setAlphaRate, &setAlphaRate);
KIV_LUA_METHOD(UIElement, getHue, &getHue);
KIV_LUA_METHOD(UIElement, getSaturation, &getSaturation);
KIV_LUA_METHOD(UIElement, getBrightness, &getBrightness);
KIV_LUA_METHOD(UIElement, adjustColor, &adjustColor);
KIV_LUA_METHOD(UIElement, setHue, &setHue);
KIV_LUA_METHOD(UIElement, setSaturation, &setSaturation);
KIV_LUA_METHOD(UIElement, setBrightness, &setBrightness);
KIV_LUA_METHOD(UIElement, isForceHandleInput, &isForceHandleInput);
KIV_LUA_METHOD(UIElement, setForceHandleInput, &setForceHandleInput);
KIV_LUA_METHOD(UIElement, setIgnoreCaptureInputElement, &setIgnoreCaptureInputElement);
KIV_LUA_METHOD(UIElement, setInputScale, &setInputScale);
KIV_LUA_METHOD(UIElement, inScreenSpace, &inScreenSpace);
KIV_LUA_METHOD(UIElement, getTag, &getTag);
KIV_LUA_METHOD(UIElement, setTag, &setTag);
KIV_LUA_METHOD(UIElement, addListener, &addListener);
KIV_LUA_METHOD(UIElement, removeListener, &removeListener);
// Accessors for the property handles. The methods of those handles are registered in
// script_uiprops.cpp, so a new property kind needs an accessor here, its registration there and a
// KIV_LUA_CLASS line in script_ui.h.
KIV_LUA_METHOD(UIElement, image, &image);
KIV_LUA_METHOD(UIElement, button, &button);
KIV_LUA_METHOD(UIElement, bar, &bar);
KIV_LUA_METHOD(UIElement, scaledBg, &scaledBg);
KIV_LUA_METHOD(UIElement, screenResizable, &screenResizable);
KIV_LUA_METHOD(UIElement, scroller, &scroller);
KIV_LUA_METHOD(UIElement, slider, &slider);
KIV_LUA_METHOD(UIElement, touchWall, &touchWall);
KIV_LUA_METHOD(UIElement, clipRect, &clipRect);
KIV_LUA_METHOD(UIElement, text, &text);
KIV_LUA_METHOD(UIElement, textEdit, &textEdit);
// The global and UIElement.create share one wrapper, so elements from either enter the same record
// and count towards the same total.
KIV_LUA_FUNCTION(UIElement_create, &createElement);

// Listeners are native objects (pages); scripts only hand them on.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIElement::Listener, endedByOwner);
