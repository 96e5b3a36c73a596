// A frame or panel of any size from up to nine materials: corners keep their size, edges stretch
// along one axis, the centre both ways. Piece index and name suffix: 0 "lt", 1 "ct", 2 "rt",
// 3 "lc", 4 "c", 5 "rc", 6 "lb", 7 "cb", 8 "rb".
#pragma once

#include "native/ui/elems/props/uiprop.h"

struct ScaledBgMaterials {
    Material* parts[9];
};

class UIPScaledBg : public UIProp {
public:
    static constexpr int kType = kScaledBg;
    static constexpr int kNumPieces = 9;

    explicit UIPScaledBg(UIElement* owner) : UIProp(owner) {}
    ~UIPScaledBg() override;

    int getType() const override { return kType; }
    void rebuild(const math::Vec2& globalPosLT) override;
    void setSize(const math::Vec2& size) override;
    void setScaledSize(const math::Vec2& scaleCoef) override;
    void setVisible(bool visible) override;
    void setLayer(int globalLayer) override;
    void setAlpha(float alpha) override;
    void adjustColor(float hue, float saturation, float brightness) override;
    void releaseResources() override;

    // nameFormat takes the suffix as its one "%s"; parts whose material is missing stay empty.
    void setup(const char* nameFormat, bool nearestFiltering);
    void setup(Material* lt, Material* ct, Material* rt, Material* lc, Material* c, Material* rc,
               Material* lb, Material* cb, Material* rb, bool nearestFiltering);
    void setup(const ScaledBgMaterials& materials, bool nearestFiltering);
    void layout(); // in whole pixels
    Sprite* getPiece(int index) const { return index >= 0 && index < kNumPieces ? mPieces[index] : nullptr; }

private:
    Sprite* mPieces[kNumPieces] = {};
};
