// Makes an element with a text property editable: a tap opens the platform's text field over the
// element, every change is shown by the text property, and the listeners see property events of
// kind kTextEdit: 1 the field opened, 3 it closed (read the text with getText), then 2 when Enter
// closed it. An empty text shows the placeholder in grey.
#pragma once

#include "native/core/text_field_listener.h"
#include "native/tools/simple_string.h"
#include "native/ui/elems/props/uiprop.h"

#include <cstdint>

class UIPText;

class UIPTextEdit : public UIProp, public platform::TextFieldListener {
public:
    static constexpr int kType = kTextEdit;

    enum KeyboardType : int {
        ktDefault = 0,
        ktNumeric = 1,
        ktAlternate = 2,
        ktPassword = 3,
        numKeyboardTypes = 4
    };
    enum EventCode : int { ecOpened = 1, ecClosedByEnter = 2, ecClosed = 3 };
    static constexpr uint32_t kHolderColor = 0xFFB2B2B2u;

    explicit UIPTextEdit(UIElement* owner) : UIProp(owner) {}
    ~UIPTextEdit() override;

    int getType() const override { return kType; }
    bool onTouch(const app::InputEvent& event) override;
    void releaseResources() override; // closes an open field

    void onTextFieldClosed(const char* text, bool byEnter) override;
    void onTextFieldChanged(const char* text) override;

    // Shows text, or holder in grey when text is empty; false when both are empty, without a text
    // property or when the text property refuses.
    bool setup(int keyboardType, int maxLength, const char* text, const char* holder,
               const math::Vec2& correctOffset, bool showEmpty, bool fieldOption);
    bool startEdit(); // opens the field; false when it cannot be opened
    bool isInEdit() const { return mInEdit; }
    const char* getText() const { return mText.c_str(); }
    void setText(const char* text); // the shown text stays
    const char* getHolder() const { return mHolder.c_str(); }
    void setHolder(const char* holder); // the shown text stays
    void setCapitalize(bool capitalize) { mCapitalize = capitalize; }
    void setCorrectOffset(const math::Vec2& offset) { mCorrectOffset = offset; }
    void setShiftRootForEditState(const math::Vec2& shift) { mShiftRoot = shift; }
    int getKeyboardType() const { return mKeyboardType; }
    int getMaxLength() const { return mMaxLength; }

private:
    UIPText* textProp() const; // the owner's text property, never created here
    void shiftRoot(float direction);

    int mKeyboardType = numKeyboardTypes;
    int mMaxLength = -1;
    SimpleString<2048> mText;
    SimpleString<128> mHolder;
    math::Vec2 mCorrectOffset{0.0f, 0.0f};
    bool mShowEmpty = false;
    bool mFieldOption = false;
    bool mCapitalize = false;
    uint32_t mTextColor = 0xFFFFFFFFu;
    bool mInEdit = false;
    math::Vec2 mShiftRoot{0.0f, 0.0f};
};
