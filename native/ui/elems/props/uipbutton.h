// A push button or check box: four visual states (normal, pressed, disabled, checked), each a
// material, an offset, a scale and a colour; follows touches and the hovering pointer, can report
// drags instead of clicks, and can blink a highlighting copy of its image. Everything it sees is
// sent as property events of type kButton on its element; a click (code 1) plays "click".
#pragma once

#include "native/ui/elems/props/uiprop.h"

#include <cstdint>

class UIPButton : public UIProp {
public:
    static constexpr int kType = kButton;
    enum State { stNormal = 0, stPressed = 1, stDisabled = 2, stChecked = 3, numStates = 4 };
    enum Mode { bmPush = 0, bmCheckBox = 1, numModes = 2 };
    enum Easing { LINEAR = 0, PARABOLIC = 1, INV_PARABOLIC = 2, INSTANTLY = 3 };
    // Event codes (type kButton).
    enum Code {
        ecClick = 1,
        ecEnter = 2,
        ecDragStart = 3,
        ecDragMove = 4,
        ecDragEnd = 5,
        ecLeave = 6,
        ecChecked = 7,
        ecUnchecked = 8,
    };
    using SoundPlayer = void (*)(const char* templateName);

    struct StateInfo {
        Material* material = nullptr; // retained
        math::Vec2 offset{0.0f, 0.0f};
        math::Vec2 scale{1.0f, 1.0f};
        uint32_t color = 0xFFFFFFFFu;
    };

    explicit UIPButton(UIElement* owner) : UIProp(owner) {}
    ~UIPButton() override;

    int getType() const override { return kType; }
    void rebuild(const math::Vec2& globalPosLT) override;
    void setSize(const math::Vec2& size) override;
    void setScaledSize(const math::Vec2& scaleCoef) override;
    void setVisible(bool visible) override;
    void setLayer(int globalLayer) override;
    void setAlpha(float alpha) override;
    void setDisabled(bool disabled) override;
    void adjustColor(float hue, float saturation, float brightness) override;
    bool onTouch(const app::InputEvent& event) override;
    void update(float dt) override;
    void releaseResources() override;

    // Logs the element's path and the name when no material has it; the state then has none.
    void setStateInfo(int state, const char* materialName, const math::Vec2& offset, const math::Vec2& scale,
                      uint32_t color);
    void applyStateInfo(int state, Material* material, const math::Vec2& offset, const math::Vec2& scale,
                        uint32_t color);
    void setState(int state, bool force = false);
    int getState() const { return mState; }
    const StateInfo& getStateInfo(int state) const { return mStates[state]; }
    void setMode(int mode);
    int getMode() const { return mMode; }
    void setChecked(bool checked);
    bool getChecked() const { return mChecked; }
    void setDragEnabled(bool enabled) { mDragEnabled = enabled; }
    void setAdditionalSpace(const math::Vec2& space) { mAdditionalSpace = space; }
    const math::Vec2& getAdditionalSpace() const { return mAdditionalSpace; }
    void setSizeFromNormalState(bool on);
    void applyNormalStateSize();
    void withAddImage(bool on) { mWithAddImage = on; }
    void buttonHighlightVisibility(bool visible);
    void startBlink(float timeOn, float timeOff, int count); // count 0: until stopBlink
    void stopBlink();
    bool isBlinking() const { return mBlinkTimeOn > 0.0f; }
    void setBlinkInterpolate(int easing);
    void setMouseMoveEventDisabled(bool disabled) { mMouseMoveEventDisabled = disabled; }
    void setFlag(uint16_t flags, bool on);
    Sprite* getImageSprite() const { return mSprite; }
    Sprite* getHighlightSprite() const { return mHighlightSprite; }
    bool isTouched() const { return mTouched; }
    bool isHovered() const { return mHovered; }

    // Plays the click sound; the game sounds by default. Tests install a recorder.
    static void setSoundPlayer(SoundPlayer player);

private:
    bool send(int code, int value); // true when the element was removed meanwhile
    bool hitTest(const math::Vec2& point) const;
    void showState(int state, bool undoCurrent);
    void undoRecord(const StateInfo& info);
    void applyRecord(const StateInfo& info);
    Sprite* makeSprite(Material* material);

    Sprite* mSprite = nullptr;
    Sprite* mHighlightSprite = nullptr;
    int32_t mState = stNormal;
    math::Vec2 mAdditionalSpace{0.0f, 0.0f};
    bool mSizeFromNormalState = false;
    int32_t mMode = bmPush;
    bool mChecked = false;
    bool mDragEnabled = false;
    bool mDragging = false;
    math::Vec2 mLastDragPos{0.0f, 0.0f};
    math::Vec2 mDragOffset{0.0f, 0.0f};
    float mDragThreshold = 10.0f;
    StateInfo mStates[numStates];
    bool mTouched = false;
    bool mHovered = false;
    math::Vec2 mTouchStartPos{0.0f, 0.0f};
    bool mWithAddImage = false;
    float mBlinkTimeOn = 0.0f;
    float mBlinkTimeOff = 0.0f;
    float mBlinkElapsed = 0.0f;
    int32_t mBlinkCount = 0;
    int32_t mBlinkInterpolation = INSTANTLY;
    bool mMouseMoveEventDisabled = false;
};
