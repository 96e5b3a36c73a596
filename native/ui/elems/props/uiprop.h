// The base of every property an element carries. The element forwards each change of its
// placement, size, layer, visibility, alpha, disabled state and colour through these slots, asks
// its properties to handle input, updates them once per frame and detaches them when it is
// removed. Each element holds at most one property of each kind.
#pragma once

#include "native/core/input_event.h"
#include "native/math/vec.h"

class Material;
class Sprite;
class UIElement;

class UIProp {
public:
    // Property kinds: the value of getType and the type of the property events a kind sends.
    enum Kind : int {
        kImage = 1,
        kText = 2,
        kButton = 3,
        kBar = 4,
        kScaledBg = 5,
        kScroller = 6,
        kSlider = 7,
        kTextEdit = 8,
        kTouchWall = 10,
        kClipRect = 11,
        kScreenResizable = 13,
    };

    explicit UIProp(UIElement* owner); // reports "owner" for null
    UIProp(const UIProp&) = delete;
    UIProp& operator=(const UIProp&) = delete;

    virtual ~UIProp();
    virtual int getType() const = 0;
    virtual void rebuild(const math::Vec2& globalPosLT);
    virtual void setSize(const math::Vec2& size);
    virtual void setScaledSize(const math::Vec2& scaleCoef);
    virtual void setVisible(bool visible);
    virtual void setLayer(int globalLayer);
    virtual void setAlpha(float alpha); // the element's alpha times its alpha rate
    virtual void setDisabled(bool disabled);
    virtual void adjustColor(float hue, float saturation, float brightness);
    virtual bool onTouch(const app::InputEvent& event);
    virtual void update(float dt);
    virtual void releaseResources() = 0;

    UIElement* getOwner() const { return mOwner; }
    UIProp* getNext() const { return mNext; }
    void setNext(UIProp* next) { mNext = next; }
    void detach(); // releases the resources and forgets the owner

protected:
    // A sprite matched to the owner: global layer + layerOffset, position, alpha, visibility,
    // colour adjustment and screen-space flag. Null (reported "material") for a null material.
    Sprite* createSprite(Material* material, int layerOffset);

    UIElement* mOwner;
    UIProp* mNext = nullptr;
};
