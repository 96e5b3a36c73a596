// The interface tree: named rectangles under one root "screen", each placed in its parent by an
// alignment, an anchor and a local position, ordered among its siblings by layer, carrying
// properties (UIProp) that draw and react. Input walks the tree from the highest layer down;
// property events bubble up to the listeners of the ancestors.
//
// Elements and properties are never freed by the call that removes them: removal retires them
// (unlinked, resources released, name suffixed "__deleted", script handles dead) and the per-frame
// flush deletes them, never while input, an update or an event is being dispatched.
#pragma once

#include "native/core/input_event.h"
#include "native/math/vec.h"
#include "native/tools/simple_string.h"

#include <cstdint>
#include <functional>
#include <vector>

class UIProp;
class UIPImage;
class UIPButton;
class UIPBar;
class UIPScaledBg;
class UIPTouchWall;
class UIPClipRect;
class UIPScreenResizable;
class UIPScroller;
class UIPSlider;
class UIPText;
class UIPTextEdit;

class UIElement {
public:
    enum AlignH : uint8_t { ahLeft = 0, ahCenter = 1, ahRight = 2, numAlignesH = 3 };
    enum AlignV : uint8_t { avTop = 0, avCenter = 1, avBottom = 2, numAlignesV = 3 };
    enum AnchorH : uint8_t { anhLeft = 0, anhCenter = 1, anhRight = 2, numAnchorsH = 3 };
    enum AnchorV : uint8_t { anvTop = 0, anvCenter = 1, anvBottom = 2, numAnchorsV = 3 };

    // Receiver of property events; both answer whether the event was handled. A listener that
    // goes away leaves the list of every element it listens to; a copy listens to nothing.
    class Listener {
    public:
        Listener() = default;
        Listener(const Listener&) : Listener() {}
        Listener& operator=(const Listener&) { return *this; }
        virtual ~Listener();
        virtual bool onButtonClicked(UIElement* source, const char* path);
        virtual bool onCustomPropEvent(UIElement* source, const char* path, int type, int code, int value);

    private:
        friend class UIElement;
        std::vector<UIElement*> mElements; // the elements whose lists hold it
    };

    using PropEventCallback = std::function<bool(int type, int code, int value)>;
    using Path = SimpleString<256>;
    static constexpr int kMaxListeners = 2;
    // Levels below a tree's top: the plist readers' depth limit, so every layout they accept fits;
    // walks over the tree recurse once a level.
    static constexpr int kMaxTreeDepth = 256;
    // Children of one element: adding a child walks back over the siblings on higher layers, so
    // their number bounds that walk. Far above the longest list a page shows.
    static constexpr int kMaxChildren = 4096;

    // Module: the root "screen", the screen-size follower and the per-frame flush (Vary queue 0).
    static void initUI();
    static void shutdownUI();
    static void onScreenSizeChanged(uint8_t eventId, void* data);
    static UIElement* getRoot();
    // Deletes the retired properties, then the retired elements; deferred while a dispatch runs.
    static void flushRemoved();
    static int getNumRetired(); // properties and elements awaiting the flush

    static UIElement* create(const char* name, bool inScreenSpace);
    static UIElement* createChild(const char* name, UIElement* parent, int layer, bool inScreenSpace);
    static void remove(UIElement* element); // retires the element and its subtree; null is ignored

    virtual ~UIElement();

    // Refused, with a log line, when the child's subtree would reach below kMaxTreeDepth or this
    // element holds kMaxChildren children already.
    void addChild(UIElement* child);
    void removeChild(UIElement* child);
    void removeChildren(bool destroy);

    UIElement* getParent() const { return mParent; }
    UIElement* getFirstChild() const { return mFirstChild; }
    UIElement* getLastChild() const { return mLastChild; }
    int getNumChildren() const { return mNumChildren; }
    UIElement* getNext() const { return mNext; }
    UIElement* getPrev() const { return mPrev; }
    UIElement* getChild(const char* name) const;
    UIElement* getChildByPath(const char* path) const;
    const char* getName() const { return mName.c_str(); }
    const char* getCharName() const { return mName.c_str(); }
    // Dotted path below relativeTo (from the root without it).
    void getPath(Path& path, const UIElement* relativeTo = nullptr) const;
    void getFullPath(Path& path) const { getPath(path, nullptr); }
    bool isRemoved() const { return mAlreadyRemoved; }

    // Placement.
    math::Vec2 getPosition() const { return mPosition; }
    void setPosition(const math::Vec2& position, bool moveChildren);
    const math::Vec2& getSize() const { return mSize; }
    void setSize(const math::Vec2& size);
    void setScaledSize(const math::Vec2& newSize, bool keepCenter);
    int getAlignH() const { return mAlignH; }
    int getAlignV() const { return mAlignV; }
    void setAlign(int alignH, int alignV);
    int getAnchorH() const { return mAnchorH; }
    int getAnchorV() const { return mAnchorV; }
    void setAnchor(int anchorH, int anchorV);
    math::Vec2 getPositionByAnchor(int anchorH, int anchorV) const;
    math::Vec2 getPositionLT() const { return getPositionByAnchor(anhLeft, anvTop); }
    math::Vec2 getPositionCenter() const { return getPositionByAnchor(anhCenter, anvCenter); }
    math::Vec2 getGlobalPositionByAnchor(int anchorH, int anchorV) const;
    math::Vec2 getGlobalPositionLT() const { return mGlobalPosLT; }
    math::Vec2 getGlobalPositionCenter() const { return mGlobalPosLT + mSize * 0.5f; }
    void setGlobalPosition(const math::Vec2& positionLT, bool moveChildren);
    int getLayer() const { return mLayer; }
    void setLayer(int layer);
    int getGlobalLayer() const; // the sum of its own and its parents' layers (math::addLayers)
    void adjustSizeToFit(const math::Vec2&) { assertNotRemoved(); }

    // Appearance.
    bool isVisible() const { return mVisible; }
    void setVisible(bool visible);
    static bool isVisibleLock();
    static void setVisibleLock(bool locked);
    float getAlpha() const { return mAlpha; }
    void setAlpha(float alpha, bool recursive);
    float getAlphaRate() const { return mAlphaRate; }
    void setAlphaRate(float rate, bool recursive);
    bool isDisabled() const { return mDisabled; }
    void setDisabled(bool disabled, bool recursive);
    bool adjustColor(float hue, float saturation, float brightness, bool recursive);
    float getHue() const { return mHue; }
    float getSaturation() const { return mSaturation; }
    float getBrightness() const { return mBrightness; }
    bool setHue(float hue, bool recursive);
    bool setSaturation(float saturation, bool recursive);
    bool setBrightness(float brightness, bool recursive);
    bool isColorAdjusted() const { return mColorAdjusted; }
    bool inScreenSpace() const { return mInScreenSpace; }
    int getTag() const { return mTag; }
    void setTag(int tag);

    // Input.
    bool handleInput(const app::InputEvent& event);
    bool isForceHandleInput() const { return mForceHandleInput; }
    void setForceHandleInput(bool force);
    void setIgnoreCaptureInputElement(bool ignore);
    static void captureInputForElem(UIElement* element);
    static UIElement* getCapturedInputElem();
    static void resetCapturedInputFromElem(UIElement* element);
    const math::Vec2& getInputScale() const { return mInputScale; }
    void setInputScale(const math::Vec2& scale, bool recursive);

    // Events and properties.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    int getNumListeners() const { return mNumListeners; }
    bool sendPropEvent(UIElement* source, int type, int code, int value);
    void setPropEventCallback(PropEventCallback callback);
    UIProp* getFirstProp() const { return mProps; }
    template <class PropType> PropType* obtainProp();
    template <class PropType> bool hasProp() const;
    UIPImage* image();
    UIPButton* button();
    UIPBar* bar();
    UIPScaledBg* scaledBg();
    UIPTouchWall* touchWall();
    UIPClipRect* clipRect();
    UIPScreenResizable* screenResizable();
    UIPScroller* scroller();
    UIPSlider* slider();
    UIPText* text();
    UIPTextEdit* textEdit();

    void update(float dt);

protected:
    UIElement(const char* name, bool inScreenSpace);

private:
    struct Access;
    friend struct Access;

    bool assertNotRemoved() const; // reports "!mAlreadyRemoved"; false for a retired element
    UIProp* findProp(int type) const;
    void appendProp(UIProp* prop);
    void updateGlobalPosition(bool withChildren);
    void updateLayers();
    void retire();
    bool hasListener(const Listener* listener) const;
    void dropListener(Listener* listener); // from this list only
    void dropListeners();                  // every listener, each forgetting this element

    UIElement* mParent = nullptr;
    UIElement* mFirstChild = nullptr;
    UIElement* mLastChild = nullptr;
    int mNumChildren = 0;
    bool mChildrenCapTold = false; // since it last took a child
    UIProp* mProps = nullptr;
    SimpleString<64> mName;
    math::Vec2 mPosition{0.0f, 0.0f};
    math::Vec2 mSize{0.0f, 0.0f};
    math::Vec2 mGlobalPosLT{0.0f, 0.0f};
    uint8_t mAlignH = ahLeft;
    uint8_t mAlignV = avTop;
    uint8_t mAnchorH = anhLeft;
    uint8_t mAnchorV = anvTop;
    bool mVisible = true;
    float mAlpha = 1.0f;
    float mAlphaRate = 1.0f;
    int mLayer = 0;
    bool mDisabled = false;
    bool mInScreenSpace = false;
    bool mForceHandleInput = false;
    math::Vec2 mInputScale{1.0f, 1.0f};
    bool mColorAdjusted = false;
    float mHue = 0.0f;
    float mSaturation = -1.0f;
    float mBrightness = 0.0f;
    int mTag = 0;
    PropEventCallback mPropEventCallback;
    bool mAlreadyRemoved = false;
    UIElement* mNext = nullptr;
    UIElement* mPrev = nullptr;
    Listener* mListeners[kMaxListeners] = {};
    int mNumListeners = 0;
    bool mIgnoreCaptureInput = false;
};

#include "native/ui/elems/props/uiprop.h"

template <class PropType> PropType* UIElement::obtainProp() {
    if (!assertNotRemoved()) return nullptr;
    if (UIProp* prop = findProp(PropType::kType)) {
        PropType* typed = dynamic_cast<PropType*>(prop);
        KIV_REPORT_MSG(typed != nullptr,
                       "dynamic_cast<PropType*>(prop) != 0 && \"Different Prop classes have same UID!!!\"");
        return typed;
    }
    PropType* prop = new PropType(this);
    appendProp(prop);
    return prop;
}

template <class PropType> bool UIElement::hasProp() const {
    return findProp(PropType::kType) != nullptr;
}
