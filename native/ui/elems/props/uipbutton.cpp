/*
 * Turns touches and pointer moves into state changes and property events, and draws the current
 * state with one sprite plus an optional additive copy one layer above it. onTouch hit-tests,
 * reports through send and then calls setState; showState takes the old state's offset and scale
 * off the element, swaps material and colour, and puts the new ones on. The element's own position
 * and size thus include the record of mState, which has to be undone before it is replaced. A
 * handler may remove the element during send, so callers stop as soon as it returns true. update
 * blinks the copy alone.
 */
#include "native/ui/elems/props/uipbutton.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/game/gamesound/gamesound.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/material.h"
#include "native/math/math.h"
#include "native/tools/ref_count.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uipsimple.h"
#include "native/ui/elems/uielement.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr float kListScrollDistance2 = 400.0f; // a button moved by more than 20 drops its touch
// Lower bound for a phase length, so that update does not divide by zero when a blink time is 0.
constexpr float kMinBlinkPhase = 1.1920929e-7f;
// startBlink doubles the count, and 2 * 2^29 = 2^30 still fits an int.
constexpr int kMaxBlinkCount = 1 << 29;

void playGameSound(const char* templateName) {
    GameSound::play(templateName, nullptr);
}

seams::Slot<UIPButton::SoundPlayer> gSoundPlayer({"UIPButton::setSoundPlayer", seams::kNone, seams::kStart,
                                                  "a test double: the default plays the game sound"},
                                                 &playGameSound, [](const UIPButton::SoundPlayer& player) {
                                                     return player != &playGameSound;
                                                 });

float distance2(const math::Vec2& a, const math::Vec2& b) {
    const math::Vec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

// The integer part as a 16-bit value; out-of-range and NaN values saturate.
int32_t toInt16(float v) {
    // The negated comparison also catches NaN, which fails every ordered comparison and would
    // otherwise reach the cast below.
    if (!(v > -32768.0f)) return std::isnan(v) ? 0 : -32768;
    if (!(v < 32767.0f)) return 32767;
    return int32_t(v);
}

// Puts x in the high and y in the low 16 bits, each in two's complement, so a receiver must
// sign-extend both halves: (3, -2) becomes 0x0003FFFE. Going through uint16_t keeps a negative y
// from filling the x half with ones.
int32_t packDelta(const math::Vec2& d) {
    const uint32_t x = uint16_t(int16_t(toInt16(d.x)));
    const uint32_t y = uint16_t(int16_t(toInt16(d.y)));
    return int32_t((x << 16) | y);
}

// Maps phase progress to strength. At t = 0.5 the results are 0.5, 0.25 and 0.75 for the first
// three easings; INSTANTLY stays at 0 until t reaches 1.
float ease(int easing, float t) {
    switch (easing) {
    case UIPButton::LINEAR:
        return t;
    case UIPButton::PARABOLIC:
        return t * t;
    case UIPButton::INV_PARABOLIC:
        return 1.0f - (1.0f - t) * (1.0f - t);
    default:
        return t >= 1.0f ? 1.0f : 0.0f;
    }
}

bool isNeutralOffset(const math::Vec2& v) {
    return v.x == 0.0f && v.y == 0.0f;
}

bool isNeutralScale(const math::Vec2& v) {
    return v.x == 1.0f && v.y == 1.0f;
}

} // namespace

void UIPButton::setSoundPlayer(SoundPlayer player) {
    // Null selects the game sound again, because onTouch calls the slot without a check.
    gSoundPlayer = player ? player : &playGameSound;
}

UIPButton::~UIPButton() {
    releaseResources();
}

// ---- slots ----

void UIPButton::rebuild(const math::Vec2& globalPosLT) {
    if (mSprite) mSprite->setPosition(globalPosLT);
    if (mHighlightSprite) mHighlightSprite->setPosition(globalPosLT);
}

void UIPButton::setSize(const math::Vec2& size) {
    // In this mode showState lets the sprites take the material's size, so the element's size is
    // not pushed onto them.
    if (mSizeFromNormalState) return;
    if (mSprite) mSprite->setSize(size);
    if (mHighlightSprite) mHighlightSprite->setSize(size);
}

void UIPButton::setScaledSize(const math::Vec2& scaleCoef) {
    if (!mSprite || !mOwner) return;
    // A sprite sized by its material is scaled from its own current size; otherwise the element's
    // size already is the target.
    const math::Vec2 size = mSizeFromNormalState ? scaleCoef * mSprite->getSize() : mOwner->getSize();
    mSprite->setSize(size);
    if (mHighlightSprite) mHighlightSprite->setSize(size);
    // The touch margin grows and shrinks with the picture, so the hit area keeps its proportions.
    mAdditionalSpace *= scaleCoef;
}

void UIPButton::setVisible(bool visible) {
    if (mSprite) mSprite->setVisible(visible);
    // Showing the element does not bring the highlight back; that is left to the pressed state,
    // the blink or buttonHighlightVisibility.
    if (!visible && mHighlightSprite) mHighlightSprite->setVisible(false);
}

void UIPButton::setLayer(int globalLayer) {
    if (!mSprite) return;
    mSprite->setLayer(globalLayer);
    if (mHighlightSprite) mHighlightSprite->setLayer(math::addLayers(globalLayer, 1));
}

void UIPButton::setAlpha(float alpha) {
    if (!mSprite) return;
    mSprite->setAlpha(alpha);
    if (mHighlightSprite) mHighlightSprite->setAlpha(alpha);
}

void UIPButton::setDisabled(bool disabled) {
    // A touch or hover in progress is closed first, so listeners that got ecEnter or ecDragStart
    // also get the matching end. The flags are cleared only after the events, once it is known
    // that the element still exists.
    if (disabled && (mTouched || mHovered)) {
        if (mDragging) {
            mDragging = false;
            if (send(ecDragEnd, 0)) return;
        }
        if (send(ecLeave, 0)) return;
        mHovered = false;
        mTouched = false;
        if (mHighlightSprite) mHighlightSprite->setVisible(false);
    }
    setState(disabled ? stDisabled : stNormal);
}

void UIPButton::adjustColor(float hue, float saturation, float brightness) {
    for (Sprite* sprite : {mSprite, mHighlightSprite})
        if (sprite)
            if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(sprite))
                item->adjustColor(hue, saturation, brightness);
}

// Runs from detach and again from the destructor, so a second call must find nothing left to free.
// Resetting each record also makes its offset and scale neutral.
void UIPButton::releaseResources() {
    safeDestroy(mSprite);
    safeDestroy(mHighlightSprite);
    for (StateInfo& info : mStates) {
        safeRelease(info.material);
        info = StateInfo();
    }
}

// ---- input ----

bool UIPButton::send(int code, int value) {
    if (!mOwner) return true;
    mOwner->sendPropEvent(mOwner, kType, code, value);
    // detach clears mOwner, so a null here means that the handler removed the element. Reading it
    // requires this object to outlive the call, and after true the caller must not use mOwner.
    return mOwner == nullptr;
}

bool UIPButton::hitTest(const math::Vec2& point) const {
    if (!mOwner) return false;
    math::TRect rect = inputRectOf(mOwner);
    math::Vec2 margin = mAdditionalSpace;
    // The margin is used as it stands in screen space and is converted by the input scale
    // otherwise.
    if (!mOwner->inScreenSpace()) margin *= mOwner->getInputScale();
    // A negative margin shrinks the area: a width of 30 with a margin of -20 gives -10, which
    // cannot be hit.
    if (rect.w + 2 * margin.x < 0 || rect.h + 2 * margin.y < 0) return false; // shrunk to nothing
    rect.inflate(margin.x, margin.y);
    UIPScroller::clipRectToScroller(mOwner, rect);
    return rect.contains(point);
}

bool UIPButton::onTouch(const app::InputEvent& event) {
    if (event.numTouches <= 0 || mState == stDisabled || !mOwner) return false;
    const int numTouches = std::min(event.numTouches, app::kMaxTouches);
    const math::Vec2 touch = event.touches[0];
    // Event values tell the source: 0 for a touch, 1 for the pointer alone, 2 for a press or
    // release while hovered.
    if (!mMouseMoveEventDisabled) {
        if (event.type == app::iePointerHover) {
            if (mHovered && !hitTest(touch)) {
                // During a press the leave event is withheld, as pressing a hovered button has
                // already sent one.
                if (!mTouched && send(ecLeave, 1)) return false;
                setState(mChecked ? stChecked : stNormal);
                mHovered = false;
            }
            return false;
        }
        if (event.type == app::iePointerMoved) {
            // No hit test here: leaving is noticed by the iePointerHover branch above.
            if (mHovered) return true;
            if (!hitTest(touch)) return false;
            if (send(ecEnter, 1)) return true;
            setState(stPressed);
            mHovered = true;
            return true;
        }
    }
    switch (event.type) {
    case app::ieTouchBegan: {
        if (mTouched) return false;
        mTouched = hitTest(touch);
        if (!mTouched) return false;
        // Hovering already shows the pressed look, so a press on a hovered button is displayed the
        // other way round: it reports ecLeave and goes to normal, and the release reports ecEnter
        // and returns to pressed.
        if (send(mHovered ? ecLeave : ecEnter, mHovered ? 2 : 0)) return true;
        setState(mHovered ? stNormal : stPressed);
        // This is the element's position, not the finger's; comparing it later shows whether a
        // list has scrolled the button away.
        mTouchStartPos = mOwner->getGlobalPositionLT();
        mDragOffset = math::Vec2(0.0f, 0.0f);
        return true;
    }
    case app::ieTouchMoved: {
        if (!mTouched) return false;
        bool inside = false;
        // One finger inside is enough to keep the button pressed.
        for (int i = 0; i < numTouches && !inside; ++i)
            inside = hitTest(event.touches[i]);
        if (mDragEnabled) {
            if (!mDragging) {
                // Both sides are squared, so a threshold of 10 means about 3.2 units of net
                // movement. The test precedes the addition of this move: with steps of (2, 0) the
                // offset is 4 after two moves, and the third sees 16 > 10 and sends ecDragStart.
                // ecDragMove is sent before that too.
                mDragging = distance2(mDragOffset, math::Vec2(0.0f)) > mDragThreshold;
                if (mDragging && send(ecDragStart, 0)) return true;
            }
            // Truncated to whole units before use, so that mDragOffset adds up exactly the deltas
            // the listeners receive.
            const math::Vec2 d(float(toInt16(touch.x - event.prevTouches[0].x)),
                               float(toInt16(touch.y - event.prevTouches[0].y)));
            mDragOffset += d;
            if (send(ecDragMove, packDelta(d))) return true;
            // Kept so that the end event can recognise the dragging finger by its previous
            // position.
            mLastDragPos = touch;
        } else if (distance2(mTouchStartPos, mOwner->getGlobalPositionLT()) > kListScrollDistance2) {
            // A hovered button keeps its touch here; the release below suppresses the click
            // instead.
            if (mHovered) return true;
            mTouched = false;
            inside = false;
        }
        const int newState = inside ? stPressed : (mChecked ? stChecked : stNormal);
        // With dragging enabled a move does not change the look or send enter and leave.
        if (!mDragEnabled && newState != mState) {
            if (send(newState == stPressed ? ecEnter : ecLeave, 0)) return true;
            setState(newState);
        }
        return true;
    }
    case app::ieTouchEnded: {
        if (!mTouched) return false;
        // Done before the hit tests, so a release outside the button also drops the pressed look.
        if (mMode == bmPush) setState(stNormal);
        for (int j = 0; j < numTouches; ++j) {
            // The end of a drag is reported wherever the finger is, and returning here means that
            // it does not count as a click.
            if (mDragEnabled && mDragging && event.prevTouches[j] == mLastDragPos) {
                mDragging = false;
                if (send(ecLeave, 0) || send(ecDragEnd, 0)) return true;
                mTouched = false;
                mDragOffset = math::Vec2(0.0f, 0.0f);
                return true;
            }
            if (!hitTest(event.touches[j])) continue;
            if (send(mHovered ? ecEnter : ecLeave, mHovered ? 2 : 0)) return true;
            if (mMode == bmCheckBox) {
                // Flipped before the events, so a handler that calls getChecked sees the new
                // value. The order is leave or enter, checked or unchecked, then click.
                mChecked = !mChecked;
                if (send(mChecked ? ecChecked : ecUnchecked, 0)) return true;
            }
            setState(mChecked ? stChecked : (mHovered ? stPressed : stNormal));
            mTouched = false;
            const bool moved =
                distance2(mTouchStartPos, mOwner->getGlobalPositionLT()) > kListScrollDistance2;
            mDragOffset = math::Vec2(0.0f, 0.0f);
            if (!(mHovered && moved)) {
                // Played before ecClick, whose handler may remove the element.
                gSoundPlayer("click");
                if (send(ecClick, 0)) return true;
            }
            return true;
        }
        // No finger was lifted inside: the touch ends without a click.
        mTouched = false;
        return false;
    }
    default:
        return false;
    }
}

// ---- states ----

void UIPButton::setStateInfo(int state, const char* materialName, const math::Vec2& offset,
                             const math::Vec2& scale, uint32_t color) {
    Material* material = Material::get(materialName);
    if (!material) {
        UIElement::Path path;
        if (mOwner) mOwner->getPath(path);
        KIV_LOG_ERROR("Fail to set button state info of UI element at path '%s', material with name '%s' not "
                      "found!\n",
                      path.c_str(), materialName ? materialName : "null");
    }
    applyStateInfo(state, material, offset, scale, color);
}

void UIPButton::applyStateInfo(int state, Material* material, const math::Vec2& offset,
                               const math::Vec2& scale, uint32_t color) {
    if (!KIV_REPORT_MSG(state >= 0 && state < numStates, "state < numStates")) return;
    StateInfo& info = mStates[state];
    // Retained before the old one is released, because both may be the same material and the
    // release could otherwise free it.
    if (material) material->retain();
    safeRelease(info.material);
    info.material = material;
    const bool current = state == mState;
    const bool changes = info.offset != offset || info.scale != scale;
    // The old values must come off the element before they are overwritten. Changing an offset of
    // 2 to 5 on an element now at 102 goes through 100 to 105; without the undo it would end at
    // 107.
    if (current && changes) undoRecord(info);
    info.offset = offset;
    info.scale = scale;
    info.color = color;
    // Shown again once: undone above when the record changed, by showState otherwise.
    if (current) showState(state, !changes);
    if (state == stNormal && mSizeFromNormalState) applyNormalStateSize();
}

void UIPButton::setState(int state, bool force) {
    if (!KIV_REPORT_MSG(state >= 0 && state < numStates, "state < numStates")) return;
    if (!KIV_REPORT_MSG(mState >= 0 && mState < numStates, "mState < numStates")) return;
    // force shows the state again; its record is undone and reapplied, so offset and scale do not
    // add up.
    if (state == mState && !force) return;
    showState(state, true);
}

void UIPButton::undoRecord(const StateInfo& info) {
    if (!mOwner) return;
    if (!isNeutralOffset(info.offset)) mOwner->setPosition(mOwner->getPosition() - info.offset, true);
    if (!isNeutralScale(info.scale)) {
        math::Vec2 size = mOwner->getSize();
        // An axis scaled by 0 cannot be divided back, so its size stays as it is. Otherwise a
        // scale of 0.5 that made 100 into 50 gives 50 / 0.5 = 100.
        if (info.scale.x != 0.0f) size.x /= info.scale.x;
        if (info.scale.y != 0.0f) size.y /= info.scale.y;
        mOwner->setScaledSize(size, false);
    }
}

void UIPButton::applyRecord(const StateInfo& info) {
    if (!mOwner) return;
    if (!isNeutralOffset(info.offset)) mOwner->setPosition(mOwner->getPosition() + info.offset, true);
    if (!isNeutralScale(info.scale)) mOwner->setScaledSize(mOwner->getSize() * info.scale, false);
}

Sprite* UIPButton::makeSprite(Material* material) {
    Sprite* sprite = createSprite(material, 0);
    if (!sprite) return nullptr;
    // createSprite returns null without an owner, so mOwner is set from here on.
    if (mOwner->inScreenSpace()) sprite->addFlag(sfScreenSpace);
    if (!mSizeFromNormalState) sprite->setSize(mOwner->getSize());
    return sprite;
}

// The order matters: the old record is undone while mState still names it, the sprites are then
// made and dressed, and the new record comes last so that its move and scaling reach them through
// the element's slots. Passing false for undoCurrent is right only when the caller has already
// undone it.
void UIPButton::showState(int state, bool undoCurrent) {
    if (!mOwner) return;
    if (undoCurrent) undoRecord(mStates[mState]);
    mState = state;
    if (mHighlightSprite) {
        if (state == stPressed) mHighlightSprite->setVisible(true);
        if (state == stNormal) mHighlightSprite->setVisible(false);
    }
    const StateInfo& info = mStates[state];
    // A state without a material keeps the previous picture and changes only colour, offset and
    // scale.
    if (info.material) {
        if (!mSprite) {
            mSprite = createSprite(info.material, 0);
            if (mSprite) {
                const math::Vec2 zero(0.0f, 0.0f);
                // An element that has no size yet takes it from its first picture.
                if (mOwner->getSize() == zero) mOwner->setSize(mSprite->getSize());
                if (mOwner->inScreenSpace()) mSprite->addFlag(sfScreenSpace);
                if (!mSizeFromNormalState) mSprite->setSize(mOwner->getSize());
            }
        }
        if (mWithAddImage && !mHighlightSprite && mSprite) {
            mHighlightSprite = makeSprite(info.material);
            if (mHighlightSprite) {
                mHighlightSprite->setLayer(math::addLayers(mSprite->getLayer(), 1));
                mHighlightSprite->setVisible(false);
                mHighlightSprite->addFlag(sfAdditive);
            }
        }
        for (Sprite* sprite : {mSprite, mHighlightSprite}) {
            if (!sprite) continue;
            sprite->setMaterial(info.material, mSizeFromNormalState);
            if (mSizeFromNormalState) sprite->setPosition(mOwner->getGlobalPositionLT());
        }
    }
    for (Sprite* sprite : {mSprite, mHighlightSprite}) {
        if (!sprite) continue;
        sprite->setColorARGB(info.color);
        // Follows the colour so that the element's alpha replaces the alpha byte of the record.
        sprite->setAlpha(mOwner->getAlpha() * mOwner->getAlphaRate());
    }
    applyRecord(info);
}

void UIPButton::setMode(int mode) {
    if (KIV_REPORT_MSG(mode >= 0 && mode < numModes, "mode < numModes")) mMode = mode;
}

void UIPButton::setChecked(bool checked) {
    mChecked = checked;
    // A push button only stores the flag. No event is sent in either mode, unlike a toggle by
    // touch.
    if (mMode == bmCheckBox) setState(checked ? stChecked : stNormal);
}

void UIPButton::setSizeFromNormalState(bool on) {
    if (on == mSizeFromNormalState) return;
    // Runs while the flag is still off, because setSize ignores the element's new size once it is
    // on.
    if (on) applyNormalStateSize();
    mSizeFromNormalState = on;
}

void UIPButton::applyNormalStateSize() {
    Material* material = mStates[stNormal].material;
    if (material && mOwner)
        mOwner->setSize(math::Vec2(float(material->getWidth()), float(material->getHeight())));
}

void UIPButton::buttonHighlightVisibility(bool visible) {
    if (mHighlightSprite) mHighlightSprite->setVisible(mTouched || visible);
}

void UIPButton::setFlag(uint16_t flags, bool on) {
    if (mSprite) mSprite->setFlag(flags, on);
    if (mHighlightSprite) mHighlightSprite->setFlag(flags, on);
}

// ---- blinking ----

void UIPButton::startBlink(float timeOn, float timeOff, int count) {
    mBlinkTimeOn = std::isnan(timeOn) ? 0.0f : timeOn;
    mBlinkTimeOff = std::isnan(timeOff) ? 0.0f : timeOff;
    mBlinkElapsed = 0.0f;
    mBlinkCount = -2 * std::clamp(count, -kMaxBlinkCount, kMaxBlinkCount);
    if (mHighlightSprite) {
        mHighlightSprite->setVisible(true);
        mHighlightSprite->setAlpha(0.0f);
    }
}

void UIPButton::stopBlink() {
    mBlinkTimeOn = 0.0f;
    mBlinkElapsed = 0.0f;
    if (mHighlightSprite) mHighlightSprite->setVisible(mTouched || mHovered);
}

void UIPButton::setBlinkInterpolate(int easing) {
    if (easing >= LINEAR && easing <= INSTANTLY) mBlinkInterpolation = easing;
}

void UIPButton::update(float dt) {
    if (!mHighlightSprite || !(mBlinkTimeOn > 0.0f)) return;
    mBlinkElapsed += dt;
    // Even phases fade in, odd ones out. Comparing with 0 also works for negative counts, where -5
    // % 2 is -1.
    const bool fadeIn = mBlinkCount % 2 == 0;
    const float length = std::max(fadeIn ? mBlinkTimeOn : mBlinkTimeOff, kMinBlinkPhase);
    const float t = mBlinkElapsed / length;
    if (t >= 1.0f) {
        mHighlightSprite->setAlpha(fadeIn ? 1.0f : 0.0f);
        mBlinkCount = mBlinkCount == INT_MAX ? 1 : mBlinkCount + 1;
        // Time beyond the end of the phase is dropped, so each phase starts from 0.
        mBlinkElapsed = 0.0f;
        // Zero is reached only after a fade-out, so a counted blink ends with the highlight
        // transparent.
        if (mBlinkCount == 0) mBlinkTimeOn = 0.0f;
        return;
    }
    float e = std::clamp(ease(mBlinkInterpolation, t), 0.0f, 1.0f);
    if (!fadeIn) e = 1.0f - e;
    // A practically transparent highlight is hidden instead of drawn.
    if (e <= 0.001f) {
        mHighlightSprite->setVisible(false);
    } else {
        mHighlightSprite->setVisible(true);
        mHighlightSprite->setAlpha(e);
    }
}
