// A progress bar: a begin cap, a stretched main part and an end cap laid end to end along one of
// four directions. Progress (0..100) crops the parts and their texture coordinates, so the
// picture is cut rather than squeezed; each part draws its own copy of its material.
#pragma once

#include "native/ui/elems/props/uiprop.h"

#include <cstdint>

class UIPBar : public UIProp {
public:
    static constexpr int kType = kBar;
    enum Direction {
        bdLeftToRight = 0,
        bdRightToLeft = 1,
        bdBottomToTop = 2,
        bdTopToBottom = 3,
        numDirections = 4
    };
    enum SegmentIndex { kBegin = 0, kMain = 1, kEnd = 2, kNumSegments = 3 };

    struct Segment {
        Sprite* sprite = nullptr;
        float mShare = 0.0f; // full length / element length along the direction
        float mLayoutX = 0.0f;
        float mFullWidth = 0.0f;
        float mTexRangeU = 0.0f;
        float mLayoutY = 0.0f;
        float mFullHeight = 0.0f;
        float mTexRangeV = 0.0f;
    };

    explicit UIPBar(UIElement* owner) : UIProp(owner) {}
    ~UIPBar() override;

    int getType() const override { return kType; }
    void rebuild(const math::Vec2& globalPosLT) override;
    void setSize(const math::Vec2& size) override;
    void setScaledSize(const math::Vec2& scaleCoef) override;
    void setVisible(bool visible) override;
    void setLayer(int globalLayer) override;
    void setAlpha(float alpha) override;
    void adjustColor(float hue, float saturation, float brightness) override;
    void releaseResources() override;

    void setup(const char* mainName, const char* beginName, const char* endName, int direction, float step,
               bool nearestFiltering);
    void setup(Material* main, Material* begin, Material* end, int direction, float step,
               bool nearestFiltering);
    void setProgress(float progress); // clamped to 0..100
    float getProgress() const { return mProgress; }
    math::Vec2 getRealSize() const;
    void setAddEffect(bool on);
    void setColor(uint32_t argb);
    void layout();
    void applyProgress(float progress);
    const Segment& getSegment(int index) const { return mSegments[index]; }
    int getDirection() const { return mDirection; }

private:
    void applyFill(Segment& part, float fraction);

    Segment mSegments[kNumSegments];
    float mProgress = 0.0f;
    int mDirection = numDirections;
    float mStep = 0.0f;
    bool mAddEffect = false;
    bool mZeroLength = false; // the element has no length along the direction: nothing is shown
};
