// A slider with a value from 0 to 100: a thumb that follows the finger along the element and an
// optional track cut in two at the thumb (fill before it, rest after it). Events (type kSlider):
// 1 press began, 2 press ended, 3 value changed while dragging (value: the new value).
#pragma once

#include "native/ui/elems/props/uiprop.h"

class UIPSlider : public UIProp {
public:
    static constexpr int kType = kSlider;
    enum SliderType { sltHorizontal = 0, sltVertical = 1, numSliderTypes = 2 };

    struct TrackSegment {
        Sprite* sprite = nullptr;
        float mTexRangeU = 0.0f;
    };

    explicit UIPSlider(UIElement* owner) : UIProp(owner) {}
    ~UIPSlider() override;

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
    void releaseResources() override;

    void setup(int sliderType, const char* thumbName, const char* thumbPressedName, const char* fillName,
               const char* restName, float step, bool nearestFiltering);
    void setup(int sliderType, Material* thumb, Material* thumbPressed, Material* fill, Material* rest,
               float step, bool nearestFiltering);
    // Places the thumb centre at position pixels from the start; true when the value changed.
    bool setSliderPosition(int position);
    bool setSliderPositionByPoint(const math::Vec2& local);
    int getSliderPosition() const;      // the thumb centre's offset for the value
    void setSliderPercent(int percent); // the value read back is the value set (clamped to 0..100)
    int getSliderPercent() const { return mValue; }
    int getSliderType() const { return mSliderType; }
    bool isTouched() const { return mTouched; }
    Sprite* getThumb() const { return mThumb; }
    const TrackSegment& getFill() const { return mFill; }
    const TrackSegment& getRest() const { return mRest; }
    void layout();

private:
    bool send(int code, int value); // true when the element was removed meanwhile
    void restoreThumb();
    int length() const;      // of the element along the axis, truncated
    int thumbLength() const; // along the axis, truncated; 0 without a thumb

    int mSliderType = sltHorizontal;
    Sprite* mThumb = nullptr;
    Material* mThumbMaterial = nullptr;
    Material* mThumbPressedMaterial = nullptr;
    TrackSegment mFill;
    TrackSegment mRest;
    int mValue = 0;
    float mStep = 0.0f;
    bool mTouched = false;
    math::Vec2 mLastTouch{0.0f, 0.0f};
};
