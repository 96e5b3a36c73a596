/*
 * Binds the property kinds of interface elements to Lua. A script gets a property from an accessor
 * on its UIElement, then calls methods that land in the thin wrappers here, each of which forwards
 * to the native property. Elements that a scroller returns go through lend, as in the element
 * bindings, while sprites and materials are returned directly and rely on the two included script
 * headers. The wrappers keep no state and check no values, so ranges and modes are up to the
 * property classes.
 */
#include "native/lua/script_material.h"
#include "native/lua/script_sprite.h"
#include "native/ui/script/script_ui.h"

namespace {

using ui_script::lend;
using Vec2 = glm::vec2;

// clang-format off
// UIPImage
void imageSetMaterial(UIPImage& p, const char* name, bool resize) { p.setMaterial(name, resize); }
// Returned without lend, which handles only elements and properties.
Material* imageGetMaterial(UIPImage& p) { return p.getMaterial(); }
Sprite* imageGetSprite(UIPImage& p) { return p.getImageSprite(); }
// Colours cross as one unsigned number. With the top byte set they pass the range of a signed int:
// 0xFF000000 is 4278190080, above 2147483647, so the parameter must stay unsigned here and in the
// other colour wrappers.
void imageSetColor(UIPImage& p, unsigned argb) { p.setColor(argb); }
float imageGetAngle(UIPImage& p) { return p.getAngle(); }
void imageSetAngle(UIPImage& p, float angle) { p.setAngle(angle); }
void imageSetFlipX(UIPImage& p, bool on) { p.setFlipX(on); }
void imageSetFlipY(UIPImage& p, bool on) { p.setFlipY(on); }
void imageSetNearestFiltering(UIPImage& p, bool on) { p.setNearestFiltering(on); }
void imageSetAddEffect(UIPImage& p, bool on) { p.setAddEffect(on); }
// Changes the image's own sprite through adjustSpriteColor and has no recursive flag, unlike the
// adjustColor that scripts call on an element.
bool imageAdjustColor(UIPImage& p, float h, float s, float b) { return p.adjustSpriteColor(h, s, b); }

// UIPButton
void buttonSetStateInfo(UIPButton& p, int state, const char* material, Vec2 offset, Vec2 scale, unsigned argb) { p.setStateInfo(state, material, offset, scale, argb); }
// The mode is a bare int, passed on without a check that it names a known mode.
void buttonSetMode(UIPButton& p, int mode) { p.setMode(mode); }
int buttonGetMode(UIPButton& p) { return p.getMode(); }
void buttonSetChecked(UIPButton& p, bool checked) { p.setChecked(checked); }
bool buttonGetChecked(UIPButton& p) { return p.getChecked(); }
// The flags are 16 bits wide, so 65535 is the largest value that fits; a flag defined above that
// would need a wider type here too.
void buttonSetFlag(UIPButton& p, unsigned short flags, bool on) { p.setFlag(flags, on); }
void buttonWithAddImage(UIPButton& p, bool on) { p.withAddImage(on); }
void buttonHighlightVisibility(UIPButton& p, bool visible) { p.buttonHighlightVisibility(visible); }
void buttonStartBlink(UIPButton& p, float timeOn, float timeOff, int count) { p.startBlink(timeOn, timeOff, count); }
void buttonStopBlink(UIPButton& p) { p.stopBlink(); }
void buttonSetBlinkInterpolate(UIPButton& p, int easing) { p.setBlinkInterpolate(easing); }
void buttonSetSizeFromNormalState(UIPButton& p, bool on) { p.setSizeFromNormalState(on); }
void buttonSetAdditionalSpace(UIPButton& p, Vec2 space) { p.setAdditionalSpace(space); }
void buttonSetDragEnabled(UIPButton& p, bool on) { p.setDragEnabled(on); }
void buttonSetMouseMoveEventDisabled(UIPButton& p, bool on) { p.setMouseMoveEventDisabled(on); }
// Same script name as on UIPImage, getImageSprite, but a separate wrapper because the receiver
// type differs.
Sprite* buttonGetSprite(UIPButton& p) { return p.getImageSprite(); }

// UIPBar: parts made from the main, start and end materials, each filtered to the nearest texel.
void barSetup(UIPBar& p, const char* main, const char* start, const char* end, int direction, float step) { p.setup(main, start, end, direction, step, true); }
void barSetProgress(UIPBar& p, float progress) { p.setProgress(progress); }
float barGetProgress(UIPBar& p) { return p.getProgress(); }
Vec2 barGetRealSize(UIPBar& p) { return p.getRealSize(); }
void barSetColor(UIPBar& p, unsigned argb) { p.setColor(argb); }
void barSetAddEffect(UIPBar& p, bool on) { p.setAddEffect(on); }

// UIPScaledBg
void scaledBgSetup(UIPScaledBg& p, const char* nameFormat, bool nearest) { p.setup(nameFormat, nearest); }

// UIPScroller
void scrollerSetup(UIPScroller& p, int scrollType, unsigned clipLayers) { p.setup(scrollType, clipLayers); }
// The container is the scroller's own element, not one the script made. Lending it gives the
// script a handle without entering it in the record of script-made elements, so the sweep after a
// failed call does not touch it.
UIElement* scrollerGetContainer(UIPScroller& p) { return lend(p.getContainer()); }
// An element coming in from a script needs no lend: it was attached when the script first received
// it.
void scrollerAdd(UIPScroller& p, UIElement* e) { p.add(e); }
void scrollerRemove(UIPScroller& p, UIElement* e) { p.remove(e); }
// The flag decides whether the contents are destroyed. When they are kept, a script-made element
// left without a parent can still be taken by a later removeUnheldElementsSince, if it was made
// after that call's mark.
void scrollerRemoveAll(UIPScroller& p, bool destroy) { p.removeAll(destroy); }
UIElement* scrollerGetFirstChild(UIPScroller& p) { return lend(p.getFirstChild()); }
void scrollerFlush(UIPScroller& p) { p.flush(); }
void scrollerFlushAndArrange(UIPScroller& p, Vec2 spacing, bool reverse) { p.flushAndArrange(spacing, reverse); }
void scrollerForceStop(UIPScroller& p) { p.forceStop(); }
Vec2 scrollerGetScrollPosition(UIPScroller& p) { return p.getScrollPosition(); }
void scrollerSetScrollPosition(UIPScroller& p, Vec2 position) { p.setScrollPosition(position); }
// Percent is an int, so scripts can read and set whole steps only; getScrollPosition and
// setScrollPosition carry a pair of floats for finer placement.
int scrollerGetScrollPercent(UIPScroller& p) { return p.getScrollPercent(); }
void scrollerSetScrollPercent(UIPScroller& p, int percent) { p.setScrollPercent(percent); }
int scrollerGetScrollType(UIPScroller& p) { return p.getScrollType(); }
void scrollerSetTouched(UIPScroller& p, bool touched) { p.setTouched(touched); }
void scrollerSetNeedClipRect(UIPScroller& p, bool need) { p.setNeedClipRect(need); }
void scrollerSetAdditionalSpace(UIPScroller& p, Vec2 space) { p.setAdditionalSpace(space); }

// UIPSlider
void sliderSetup(UIPSlider& p, int type, const char* thumb, const char* thumbPressed, const char* fill, const char* rest, float step, bool nearest) { p.setup(type, thumb, thumbPressed, fill, rest, step, nearest); }
// Percent and position are two separate int measures of the slider, each with its own getter and
// setter. Neither is clamped here.
int sliderGetPercent(UIPSlider& p) { return p.getSliderPercent(); }
void sliderSetPercent(UIPSlider& p, int percent) { p.setSliderPercent(percent); }
int sliderGetPosition(UIPSlider& p) { return p.getSliderPosition(); }
void sliderSetPosition(UIPSlider& p, int position) { p.setSliderPosition(position); }

// UIPTouchWall, UIPClipRect, UIPScreenResizable
void touchWallSetDisabled(UIPTouchWall& p, bool disabled) { p.setDisabled(disabled); }
void clipRectSetup(UIPClipRect& p, unsigned layers) { p.setup(layers); }
// Needs no kind prefix because no other wrapper in this file has the name; being in an unnamed
// namespace, it cannot clash with other files either.
void setFillMethod(UIPScreenResizable& p, int method, bool applyNow) { p.setFillMethod(method, applyNow); }

// UIPText
bool textChange(UIPText& p, const char* text) { return p.change(text); }
bool textSetup(UIPText& p, const char* text, const char* font, int size, unsigned argb, Vec2 box, int mode, bool alignCenter, bool ellipsis) { return p.setup(text, font, size, argb, box, mode, alignCenter, ellipsis); }
// Changes the colour alone, so a script need not repeat the whole of setup for it.
void textSetFontColor(UIPText& p, unsigned argb) { p.setFontColor(argb); }
unsigned textGetFontColor(UIPText& p) { return p.getFontColor(); }
// The pointer is handed on without a copy, so the text must stay valid until the binding has read
// it. A getter that returned a pointer into a temporary string would break this.
const char* textGetFontName(UIPText& p) { return p.getFontName(); }
int textGetFontSize(UIPText& p) { return p.getFontSize(); }
float textGetAngle(UIPText& p) { return p.getAngle(); }
void textSetAngle(UIPText& p, float angle) { p.setAngle(angle); }
bool textIsAlignCenter(UIPText& p) { return p.isAlignCenter(); }
bool textIsRTLText(UIPText& p) { return p.isRTLText(); }
Sprite* textGetTextSprite(UIPText& p) { return p.getTextSprite(); }

// UIPTextEdit
void editSetup(UIPTextEdit& p, int keyboard, int maxLength, const char* text, const char* holder, Vec2 offset, bool showEmpty, bool option) { p.setup(keyboard, maxLength, text, holder, offset, showEmpty, option); }
// The bool goes back to the script and nothing is reported here, so a script that ignores it will
// not notice a false.
bool editStartEdit(UIPTextEdit& p) { return p.startEdit(); }
// The same lifetime rule holds as for textGetFontName: the text and the holder are passed on as
// pointers, not copies.
const char* editGetText(UIPTextEdit& p) { return p.getText(); }
const char* editGetHolder(UIPTextEdit& p) { return p.getHolder(); }
void editSetText(UIPTextEdit& p, const char* text) { p.setText(text); }
void editSetHolder(UIPTextEdit& p, const char* holder) { p.setHolder(holder); }
void editSetCapitalize(UIPTextEdit& p, bool on) { p.setCapitalize(on); }
void editSetCorrectOffset(UIPTextEdit& p, Vec2 offset) { p.setCorrectOffset(offset); }
void editSetShiftRoot(UIPTextEdit& p, Vec2 shift) { p.setShiftRootForEditState(shift); }
// clang-format on

} // namespace

// No property class registers a create or remove function: scripts reach a property through its
// element and can use it only while that element lives.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPImage, memberOwned);
KIV_LUA_METHOD(UIPImage, setMaterial, &imageSetMaterial);
KIV_LUA_METHOD(UIPImage, getMaterial, &imageGetMaterial);
KIV_LUA_METHOD(UIPImage, getImageSprite, &imageGetSprite);
// Image and bar both offer setColor to scripts. The wrappers carry prefixes because two functions
// called setColor would be overloads, and &setColor alone would not say which one is meant.
KIV_LUA_METHOD(UIPImage, setColor, &imageSetColor);
KIV_LUA_METHOD(UIPImage, getAngle, &imageGetAngle);
KIV_LUA_METHOD(UIPImage, setAngle, &imageSetAngle);
KIV_LUA_METHOD(UIPImage, setFlipX, &imageSetFlipX);
KIV_LUA_METHOD(UIPImage, setFlipY, &imageSetFlipY);
KIV_LUA_METHOD(UIPImage, setNearestFiltering, &imageSetNearestFiltering);
KIV_LUA_METHOD(UIPImage, setAddEffect, &imageSetAddEffect);
KIV_LUA_METHOD(UIPImage, adjustColor, &imageAdjustColor);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPButton, memberOwned);
// One call describes one state: its number comes first, then material, offset, scale and colour. A
// button with several states needs a call for each one it wants to set.
KIV_LUA_METHOD(UIPButton, setStateInfo, &buttonSetStateInfo);
KIV_LUA_METHOD(UIPButton, setMode, &buttonSetMode);
KIV_LUA_METHOD(UIPButton, getMode, &buttonGetMode);
KIV_LUA_METHOD(UIPButton, setChecked, &buttonSetChecked);
KIV_LUA_METHOD(UIPButton, getChecked, &buttonGetChecked);
KIV_LUA_METHOD(UIPButton, setFlag, &buttonSetFlag);
KIV_LUA_METHOD(UIPButton, withAddImage, &buttonWithAddImage);
// The script name keeps the button prefix, unlike its neighbours, because it matches the native
// method's name.
KIV_LUA_METHOD(UIPButton, buttonHighlightVisibility, &buttonHighlightVisibility);
KIV_LUA_METHOD(UIPButton, startBlink, &buttonStartBlink);
KIV_LUA_METHOD(UIPButton, stopBlink, &buttonStopBlink);
KIV_LUA_METHOD(UIPButton, setBlinkInterpolate, &buttonSetBlinkInterpolate);
KIV_LUA_METHOD(UIPButton, setSizeFromNormalState, &buttonSetSizeFromNormalState);
KIV_LUA_METHOD(UIPButton, setAdditionalSpace, &buttonSetAdditionalSpace);
KIV_LUA_METHOD(UIPButton, setDragEnabled, &buttonSetDragEnabled);
KIV_LUA_METHOD(UIPButton, setMouseMoveEventDisabled, &buttonSetMouseMoveEventDisabled);
KIV_LUA_METHOD(UIPButton, getImageSprite, &buttonGetSprite);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPBar, memberOwned);
// Takes five values from the script. The filtering flag is fixed in the wrapper, whereas the
// setups of UIPScaledBg and UIPSlider let the script choose it.
KIV_LUA_METHOD(UIPBar, setup, &barSetup);
KIV_LUA_METHOD(UIPBar, setProgress, &barSetProgress);
KIV_LUA_METHOD(UIPBar, getProgress, &barGetProgress);
KIV_LUA_METHOD(UIPBar, getRealSize, &barGetRealSize);
KIV_LUA_METHOD(UIPBar, setColor, &barSetColor);
KIV_LUA_METHOD(UIPBar, setAddEffect, &barSetAddEffect);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPScaledBg, memberOwned);
KIV_LUA_METHOD(UIPScaledBg, setup, &scaledBgSetup);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPScroller, memberOwned);
// The only call here that takes a scroll type; getScrollType reads it, but there is no separate
// setter, so a script that wants another type has to go through setup.
KIV_LUA_METHOD(UIPScroller, setup, &scrollerSetup);
KIV_LUA_METHOD(UIPScroller, getContainer, &scrollerGetContainer);
KIV_LUA_METHOD(UIPScroller, add, &scrollerAdd);
KIV_LUA_METHOD(UIPScroller, remove, &scrollerRemove);
KIV_LUA_METHOD(UIPScroller, removeAll, &scrollerRemoveAll);
KIV_LUA_METHOD(UIPScroller, getFirstChild, &scrollerGetFirstChild);
KIV_LUA_METHOD(UIPScroller, flush, &scrollerFlush);
KIV_LUA_METHOD(UIPScroller, flushAndArrange, &scrollerFlushAndArrange);
KIV_LUA_METHOD(UIPScroller, forceStop, &scrollerForceStop);
KIV_LUA_METHOD(UIPScroller, getScrollPosition, &scrollerGetScrollPosition);
KIV_LUA_METHOD(UIPScroller, setScrollPosition, &scrollerSetScrollPosition);
KIV_LUA_METHOD(UIPScroller, getScrollPercent, &scrollerGetScrollPercent);
KIV_LUA_METHOD(UIPScroller, setScrollPercent, &scrollerSetScrollPercent);
KIV_LUA_METHOD(UIPScroller, getScrollType, &scrollerGetScrollType);
KIV_LUA_METHOD(UIPScroller, setTouched, &scrollerSetTouched);
KIV_LUA_METHOD(UIPScroller, setNeedClipRect, &scrollerSetNeedClipRect);
KIV_LUA_METHOD(UIPScroller, setAdditionalSpace, &scrollerSetAdditionalSpace);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPSlider, memberOwned);
// Takes seven values in a fixed order: type, the thumb and pressed thumb materials, the fill and
// rest materials, step and the nearest flag. Four of them are strings in a row, so a swapped pair
// raises no type error.
KIV_LUA_METHOD(UIPSlider, setup, &sliderSetup);
KIV_LUA_METHOD(UIPSlider, getSliderPercent, &sliderGetPercent);
KIV_LUA_METHOD(UIPSlider, setSliderPercent, &sliderSetPercent);
KIV_LUA_METHOD(UIPSlider, getSliderPosition, &sliderGetPosition);
KIV_LUA_METHOD(UIPSlider, setSliderPosition, &sliderSetPosition);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPTouchWall, memberOwned);
// There is no getter, so a script that needs the current state must remember it. This is separate
// from setDisabled on UIElement, which also takes a recursive flag.
KIV_LUA_METHOD(UIPTouchWall, setDisabled, &touchWallSetDisabled);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPClipRect, memberOwned);
KIV_LUA_METHOD(UIPClipRect, setup, &clipRectSetup);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPScreenResizable, memberOwned);
KIV_LUA_METHOD(UIPScreenResizable, setFillMethod, &setFillMethod);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPText, memberOwned);
KIV_LUA_METHOD(UIPText, change, &textChange);
// Box, mode and ellipsis can be set here but have no getters, so a script that calls setup again
// must keep its own copy of them. Font name, size, colour and centring can be read back.
KIV_LUA_METHOD(UIPText, setup, &textSetup);
KIV_LUA_METHOD(UIPText, setFontColor, &textSetFontColor);
KIV_LUA_METHOD(UIPText, getFontColor, &textGetFontColor);
KIV_LUA_METHOD(UIPText, getFontName, &textGetFontName);
KIV_LUA_METHOD(UIPText, getFontSize, &textGetFontSize);
KIV_LUA_METHOD(UIPText, getAngle, &textGetAngle);
KIV_LUA_METHOD(UIPText, setAngle, &textSetAngle);
KIV_LUA_METHOD(UIPText, isAlignCenter, &textIsAlignCenter);
KIV_LUA_METHOD(UIPText, isRTLText, &textIsRTLText);
KIV_LUA_METHOD(UIPText, getTextSprite, &textGetTextSprite);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UIPTextEdit, memberOwned);
// The keyboard, maximum length and the last two flags can be given only here; text, holder and
// offset also have setters of their own.
KIV_LUA_METHOD(UIPTextEdit, setup, &editSetup);
KIV_LUA_METHOD(UIPTextEdit, startEdit, &editStartEdit);
KIV_LUA_METHOD(UIPTextEdit, getText, &editGetText);
KIV_LUA_METHOD(UIPTextEdit, getHolder, &editGetHolder);
KIV_LUA_METHOD(UIPTextEdit, setText, &editSetText);
KIV_LUA_METHOD(UIPTextEdit, setHolder, &editSetHolder);
KIV_LUA_METHOD(UIPTextEdit, setCapitalize, &editSetCapitalize);
KIV_LUA_METHOD(UIPTextEdit, setCorrectOffset, &editSetCorrectOffset);
// The script name follows the native method, not the shorter wrapper name, so a search from a
// script call should look for the middle argument.
KIV_LUA_METHOD(UIPTextEdit, setShiftRootForEditState, &editSetShiftRoot);
