// A picture on an element: one sprite stretched over the element's rectangle or sized by its
// material.
#pragma once

#include "native/ui/elems/props/uiprop.h"

#include <cstdint>

class UIPImage : public UIProp {
public:
    static constexpr int kType = kImage;

    explicit UIPImage(UIElement* owner) : UIProp(owner) {}
    ~UIPImage() override;

    int getType() const override { return kType; }
    void rebuild(const math::Vec2& globalPosLT) override;
    void setSize(const math::Vec2& size) override;
    void setScaledSize(const math::Vec2& scaleCoef) override;
    void setVisible(bool visible) override;
    void setLayer(int globalLayer) override;
    void setAlpha(float alpha) override;
    void adjustColor(float hue, float saturation, float brightness) override;
    void releaseResources() override;

    // Logs the element's path and the name when no material has it; the image then stays.
    void setMaterial(const char* name, bool takeMaterialSize);
    void setImageMaterial(Material* material, bool takeMaterialSize); // null: nothing
    void setSprite(Sprite* sprite);                                   // adopts it
    Sprite* getImageSprite() const { return mSprite; }
    Material* getMaterial() const;
    void setAddEffect(bool on);
    void setNearestFiltering(bool on);
    void setFlipX(bool on);
    void setFlipY(bool on);
    void setAngle(float angle);
    float getAngle() const { return mAngle; }
    void setColor(uint32_t argb); // the alpha byte is replaced by the element's alpha
    // False without a sprite or on a mesh sprite.
    bool adjustSpriteColor(float hue, float saturation, float brightness);

private:
    Sprite* mSprite = nullptr;
    bool mAddEffect = false;
    bool mNearestFiltering = false;
    bool mFlipX = false;
    bool mFlipY = false;
    float mAngle = 0.0f;
};
