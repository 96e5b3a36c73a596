// One rendered text on an element: a sprite placed by a content mode. Texts may carry picture
// and element tags ([img:NAME], [img:NAME;sz:(W,H);off:O], [ui:(W,H);off:O]) that become rect
// tokens of the renderer; the reserved rectangles are filled with children "emb_1", "emb_2", ...
#pragma once

#include "native/tools/simple_string.h"
#include "native/ui/elems/props/uiprop.h"

#include <cstdint>
#include <vector>

class UIPText : public UIProp {
public:
    static constexpr int kType = kText;

    enum ContentMode : int {
        cmParentFit = 0,      // the element takes the text's size
        cmDockLeftTop = 1,    // at the element's left-top corner
        cmDockLeftCenter = 2, // at its left edge, centred vertically
        cmDockCenter = 3,     // centred on it
        numContentModes = 4,
    };
    enum EmbeddedType : int { etImage = 0, etElement = 1 };

    // One embedded item of the text being rendered.
    struct TextAttr {
        int type;
        Material* material; // etImage only; not retained
    };

    static constexpr int kMaxImageName = 256; // a picture name holds at most 255 bytes
    static constexpr int kMaxEmbedded = 999;  // names "emb_1" .. "emb_999"

    explicit UIPText(UIElement* owner) : UIProp(owner) {}
    ~UIPText() override;

    int getType() const override { return kType; }
    void rebuild(const math::Vec2& globalPosLT) override;
    void setSize(const math::Vec2& size) override;
    void setScaledSize(const math::Vec2& scaleCoef) override;
    void setVisible(bool visible) override;
    void setLayer(int globalLayer) override;
    void setAlpha(float alpha) override;
    void adjustColor(float hue, float saturation, float brightness) override;
    void releaseResources() override;

    // Renders text (UTF-8, or UTF-16 when isWide) with the current settings. True when a sprite
    // exists afterwards or the text was empty (the sprite is then destroyed); false, changing
    // nothing, for a text longer than kiv_freetype::kMaxTextCodePoints (logged).
    bool createText(const void* text, bool isWide);
    bool change(const char* text) { return createText(text, false); }
    bool change(const char16_t* text) { return createText(text, true); }
    bool setup(const char* text, const char* fontName, int fontSize, uint32_t fontColor,
               const math::Vec2& size, int contentMode, bool alignCenter, bool useEllipsis);
    bool setup(const char16_t* text, const char* fontName, int fontSize, uint32_t fontColor,
               const math::Vec2& size, int contentMode, bool alignCenter, bool useEllipsis);

    void setAngle(float angle);
    float getAngle() const { return mAngle; }
    void setFontColor(uint32_t color) { mFontColor = color; } // applies at the next render
    uint32_t getFontColor() const { return mFontColor; }
    const char* getFontName() const { return mFontName.c_str(); }
    int getFontSize() const { return mFontSize; }
    bool isAlignCenter() const { return mAlignCenter; }
    int getCreateMode() const { return mContentMode; }
    const math::Vec2& getBoxSize() const { return mBoxSize; }
    Sprite* getTextSprite() const { return mTextSprite; }
    bool isRTLText() const { return mIsRTL; }
    // Shows the sprite only while the owner is visible too.
    void setTextVisible(bool visible);

    // Converts the tags of text into rect tokens in one pass, filling list. True (text now the
    // converted UTF-8 text, isWide false) when a tag made an item; else text and isWide are left
    // alone. Tags after kMaxEmbedded items are left as they are (logged). Given refused, a
    // conversion longer than kiv_freetype::kMaxTextCodePoints makes no item and sets *refused
    // (logged). The converted text stays valid until the next conversion.
    static bool _parseInlineMarkup(const void*& text, bool& isWide, std::vector<TextAttr>& list,
                                   bool* refused = nullptr);

private:
    bool setupAny(const void* text, bool isWide, const char* fontName, int fontSize, uint32_t fontColor,
                  const math::Vec2& size, int contentMode, bool alignCenter, bool useEllipsis);
    void _removeEmbedded();
    void _placeEmbedded(const std::vector<TextAttr>& list);
    void _updateLayout();

    Sprite* mTextSprite = nullptr;
    int mContentMode = cmParentFit;
    SimpleString<32> mFontName{"Bender"};
    int mFontSize = 14;
    uint32_t mFontColor = 0xFFFFFFFFu;
    bool mAlignCenter = false;
    math::Vec2 mBoxSize{0.0f, 0.0f};
    bool mUseEllipsis = false;
    float mAngle = 0.0f;
    bool mIsRTL = false;
};
