#include "native/ui/elems/props/uiptextedit.h"

#include "native/core/assert.h"
#include "native/core/platform.h"
#include "native/math/rect.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/uielement.h"

UIPTextEdit::~UIPTextEdit() {
    releaseResources();
}

UIPText* UIPTextEdit::textProp() const {
    // An element being removed has released its text already.
    if (!mOwner || mOwner->isRemoved() || !mOwner->hasProp<UIPText>()) return nullptr;
    return mOwner->obtainProp<UIPText>();
}

void UIPTextEdit::shiftRoot(float direction) {
    if (mShiftRoot.x == 0.0f && mShiftRoot.y == 0.0f) return;
    if (UIElement* root = UIElement::getRoot())
        root->setPosition(root->getPosition() + mShiftRoot * direction, true);
}

bool UIPTextEdit::onTouch(const app::InputEvent& event) {
    if (event.type != app::ieTouchBegan || mInEdit || !mOwner) return false;
    math::TRect rect(mOwner->getGlobalPositionLT(), mOwner->getSize());
    UIPScroller::clipRectToScroller(mOwner, rect);
    const int count = event.numTouches < app::kMaxTouches ? event.numTouches : app::kMaxTouches;
    for (int i = 0; i < count; ++i)
        if (rect.contains(event.touches[i])) return startEdit();
    return false;
}

void UIPTextEdit::releaseResources() {
    if (!mInEdit) return;
    platform::hideTextField(); // the field reports its close before this returns
    if (mInEdit) {
        // No field answered: nothing may keep this listener, and the interface goes back.
        mInEdit = false;
        shiftRoot(-1.0f);
    }
}

bool UIPTextEdit::setup(int keyboardType, int maxLength, const char* text, const char* holder,
                        const math::Vec2& correctOffset, bool showEmpty, bool fieldOption) {
    if (KIV_REPORT_MSG(keyboardType >= 0 && keyboardType < numKeyboardTypes,
                       "keyboardType < numKeyboardTypes"))
        mKeyboardType = keyboardType;
    UIPText* shownText = textProp();
    KIV_REPORT_MSG(shownText != nullptr, "mOwner->hasProp<UIPText>()");
    mText.clear();
    mHolder.clear();
    if (text) mText.assignTruncated(text);
    if (holder) mHolder.assignTruncated(holder);
    mMaxLength = maxLength;
    mCorrectOffset = correctOffset;
    mShowEmpty = showEmpty;
    mFieldOption = fieldOption;
    if (!shownText) return false;
    mTextColor = shownText->getFontColor();
    if (mText.empty() && mHolder.empty()) return false;
    if (mText.empty()) {
        shownText->setFontColor(kHolderColor);
        return shownText->change(mHolder.c_str());
    }
    return shownText->change(mText.c_str());
}

bool UIPTextEdit::startEdit() {
    const bool typed = KIV_REPORT_MSG(mKeyboardType >= 0 && mKeyboardType < numKeyboardTypes,
                                      "mKeyboardType < numKeyboardTypes");
    const bool idle = KIV_REPORT(!mInEdit);
    const bool visible = KIV_REPORT_MSG(mOwner && mOwner->isVisible(), "mOwner->isVisible()");
    UIPText* text = textProp();
    const bool hasText = KIV_REPORT_MSG(text != nullptr, "mOwner->hasProp<UIPText>()");
    if (!typed || !idle || !visible || !hasText) return false;
    shiftRoot(1.0f);
    const math::Vec2 position = mOwner->getGlobalPositionLT() + mCorrectOffset;
    const math::Vec2 size = mOwner->getSize();
    const bool centred = text->getCreateMode() == UIPText::cmDockCenter;
    const bool opened = platform::showTextField(int(position.x), int(position.y), int(size.x), int(size.y),
                                                text->getFontName(), text->getFontSize(), mMaxLength,
                                                mText.c_str(), mHolder.c_str(), int32_t(mTextColor), this,
                                                mKeyboardType, centred, false, mCapitalize, mFieldOption);
    if (!opened) {
        shiftRoot(-1.0f);
        return false;
    }
    text->setTextVisible(false);
    mInEdit = true;
    mOwner->sendPropEvent(mOwner, kType, ecOpened, 0);
    return true;
}

void UIPTextEdit::onTextFieldChanged(const char* text) {
    if (!KIV_REPORT(mInEdit)) return;
    UIPText* shown = textProp();
    if ((!text || !*text) && !mShowEmpty) {
        mText.clear();
        if (shown) {
            shown->setFontColor(kHolderColor);
            if (!mHolder.empty()) shown->change(mHolder.c_str());
        }
    } else {
        mText.assignTruncated(text ? text : "");
        if (shown) {
            shown->setFontColor(mTextColor);
            shown->change(mText.c_str());
        }
    }
    if (shown) shown->setTextVisible(true);
}

void UIPTextEdit::onTextFieldClosed(const char* text, bool byEnter) {
    if (!KIV_REPORT(mInEdit)) return;
    shiftRoot(-1.0f);
    onTextFieldChanged(text);
    mInEdit = false;
    // A listener may remove the element: the Enter event goes only to a property still attached.
    if (mOwner) mOwner->sendPropEvent(mOwner, kType, ecClosed, 0);
    if (mOwner && byEnter) mOwner->sendPropEvent(mOwner, kType, ecClosedByEnter, 0);
}

void UIPTextEdit::setText(const char* text) {
    if (text) mText.assignTruncated(text);
}

void UIPTextEdit::setHolder(const char* holder) {
    if (holder) mHolder.assignTruncated(holder);
}
