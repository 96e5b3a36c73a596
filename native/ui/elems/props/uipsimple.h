// Properties that draw nothing: the touch wall that swallows touches on its element, the clip
// rectangle that cuts a range of layers to its element, and the screen-resizable marker that
// resizes its element when the screen size changes.
#pragma once

#include "native/core/event.h"
#include "native/math/rect.h"
#include "native/ui/elems/props/uiprop.h"

#include <cstdint>
#include <functional>

// The element's rectangle in input coordinates: a world element is moved by the camera and
// scaled by its input scale.
math::TRect inputRectOf(const UIElement* element);

class UIPTouchWall : public UIProp {
public:
    static constexpr int kType = kTouchWall;

    explicit UIPTouchWall(UIElement* owner) : UIProp(owner) {}

    int getType() const override { return kType; }
    bool onTouch(const app::InputEvent& event) override;
    void releaseResources() override {}

    void setDisabled(bool disabled) { mDisabled = disabled; } // lets everything through
    bool isWallDisabled() const { return mDisabled; }

private:
    bool mDisabled = false;
};

class UIPClipRect : public UIProp {
public:
    static constexpr int kType = kClipRect;

    explicit UIPClipRect(UIElement* owner) : UIProp(owner) {}
    ~UIPClipRect() override;

    int getType() const override { return kType; }
    void rebuild(const math::Vec2& globalPosLT) override;
    void setSize(const math::Vec2& size) override;
    void setScaledSize(const math::Vec2& scaleCoef) override;
    void setLayer(int globalLayer) override;
    void releaseResources() override;

    void setup(uint32_t clipLayers); // clips the element's global layer and clipLayers above it
    void updateClipRect();
    int getClipId() const { return mClipId; }

private:
    int mClipLayers = 0;
    int mClipId = -1;
};

class UIPScreenResizable : public UIProp, public event::Listener {
public:
    static constexpr int kType = kScreenResizable;
    enum FillMethod { fmBoth = 0, fmWidth = 1, fmHeight = 2, fmScaleByWidth = 3, numFillMethods = 4 };
    using OnResized = std::function<void(UIElement* element)>;

    explicit UIPScreenResizable(UIElement* owner);
    ~UIPScreenResizable() override;

    int getType() const override { return kType; }
    void releaseResources() override;
    void onEvent(uint8_t eventId, void* data) override;

    void setFillMethod(int method, bool applyNow);
    int getFillMethod() const { return mFillMethod; }
    void apply();
    void setOnResized(OnResized callback) { mOnResized = std::move(callback); }

private:
    int mFillMethod = numFillMethods;
    OnResized mOnResized;
};
