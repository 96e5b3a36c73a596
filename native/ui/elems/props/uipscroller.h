// A scrolling viewport: scripts build the content as children of the inner element "_container",
// which the scroller moves under the element. It follows a dragging touch, keeps the content in
// range, continues a fling with a per-frame decay, scrolls with the wheel, lays children out in a
// row or a column and clips the content to the viewport. Events (type kScroller): 1 touch began,
// 2 touch ended, 3 position changed (value: percent), 4 a request beyond the ends (overshoot).
#pragma once

#include "native/core/object_handles.h"
#include "native/math/rect.h"
#include "native/ui/elems/props/uiprop.h"

#include <cstdint>

class UIPScroller : public UIProp {
public:
    static constexpr int kType = kScroller;
    enum ScrollType { stHorz = 0, stVert = 1, stBoth = 2, numScrollTypes = 3 };

    explicit UIPScroller(UIElement* owner) : UIProp(owner) {}
    ~UIPScroller() override;

    int getType() const override { return kType; }
    void rebuild(const math::Vec2& globalPosLT) override;
    void setSize(const math::Vec2& size) override;
    void setScaledSize(const math::Vec2& scaleCoef) override;
    void setLayer(int globalLayer) override;
    void setVisible(bool visible) override;
    void setDisabled(bool disabled) override;
    void adjustColor(float hue, float saturation, float brightness) override;
    bool onTouch(const app::InputEvent& event) override;
    void update(float dt) override;
    void releaseResources() override;

    void setup(int scrollType, uint32_t clipLayers); // creates the container once
    void add(UIElement* element);
    void remove(UIElement* element);
    void removeAll(bool destroy);
    UIElement* getContainer() const; // null once removed: scripts reach the container and may remove it
    UIElement* getFirstChild() const;
    void flush(); // recomputes the content size and scrolls to the start
    void flushAndArrange(const math::Vec2& spacing, bool reverse);
    void setScrollPosition(const math::Vec2& position);
    void scrollBy(const math::Vec2& delta) { setScrollPosition(mScrollPos + delta); }
    const math::Vec2& getScrollPosition() const { return mScrollPos; }
    void setScrollPercent(int percent);
    int getScrollPercent() const;
    void forceStop() { mVelocity = math::Vec2(0.0f, 0.0f); }
    const math::Vec2& getVelocity() const { return mVelocity; }
    int getScrollType() const { return mScrollType; }
    void setTouched(bool touched); // no event
    bool isTouched() const { return mTouched; }
    void setNeedClipRect(bool need);
    void setAdditionalSpace(const math::Vec2& margin) { mAdditionalSpace = margin; }
    int getClipLayers() const { return mClipLayers; }
    int getClipId() const { return mClipId; }
    void updateClipRect();

    // Cuts rect to the viewport of the scroller whose content holds the element (nothing when none).
    static void clipRectToScroller(const UIElement* element, math::TRect& rect);

private:
    bool send(int code, int value); // true when the element was removed meanwhile
    bool hasContainer() const;      // reports "mContainer"

    int mScrollType = stHorz;
    luaKiv::ObjectHandle mContainer; // checked: the container is an element scripts may remove
    int mClipLayers = 0;
    int mClipId = -1;
    math::Vec2 mScrollPos{0.0f, 0.0f};
    bool mTouched = false;
    math::Vec2 mLastTouch{0.0f, 0.0f};
    math::Vec2 mVelocity{0.0f, 0.0f};
    bool mNeedClipRect = true;
    math::Vec2 mAdditionalSpace{0.0f, 0.0f};
};
