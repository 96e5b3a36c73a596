#include "native/ui/elems/props/uiptext.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/tools/ref_count.h"
#include "native/tools/tools.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/uielement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The converted text of the latest markup conversion.
std::string& markupBuffer() {
    static std::string buffer;
    return buffer;
}

// Reads a decimal integer (optional sign) at s as the C library's %d would, clamped to int.
bool readInt(const char* s, const char** end, int* out) {
    errno = 0;
    char* stop = nullptr;
    const long value = std::strtol(s, &stop, 10);
    if (stop == s) return false;
    *out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    *end = stop;
    return true;
}

// "PREFIX%d,%d" at s: each value read stays, the others are left as they were.
void readPair(const char* s, size_t prefixLength, int* a, int* b) {
    const char* p = s + prefixLength;
    if (!readInt(p, &p, a)) return;
    if (*p == ',') readInt(p + 1, &p, b);
}

// "PREFIX%d" at s.
void readOne(const char* s, size_t prefixLength, int* a) {
    const char* p = s + prefixLength;
    readInt(p, &p, a);
}

using EmbeddedName = SimpleString<16>;

} // namespace

UIPText::~UIPText() {
    releaseResources();
}

void UIPText::rebuild(const math::Vec2&) {
    _updateLayout();
}

void UIPText::setSize(const math::Vec2&) {
    _updateLayout();
}

void UIPText::setScaledSize(const math::Vec2& scaleCoef) {
    if (mTextSprite) mTextSprite->setSize(mTextSprite->getSize() * scaleCoef);
    _updateLayout();
}

void UIPText::setVisible(bool visible) {
    if (mTextSprite) mTextSprite->setVisible(visible);
}

void UIPText::setLayer(int globalLayer) {
    if (mTextSprite) mTextSprite->setLayer(globalLayer);
}

void UIPText::setAlpha(float alpha) {
    if (mTextSprite) mTextSprite->setAlpha(alpha);
}

void UIPText::adjustColor(float hue, float saturation, float brightness) {
    if (!mTextSprite) return;
    if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(mTextSprite))
        item->adjustColor(hue, saturation, brightness);
}

void UIPText::releaseResources() {
    safeDestroy(mTextSprite);
}

bool UIPText::createText(const void* text, bool isWide) {
    if (!text || mFontName.empty() || mFontSize == 0 || !mOwner) return false;
    const bool empty =
        isWide ? *static_cast<const char16_t*>(text) == 0 : *static_cast<const char*>(text) == 0;
    if (empty) {
        safeDestroy(mTextSprite);
        return true;
    }
    if (!kiv_freetype::textLengthAllowed(text, isWide, "UIPText::createText")) return false;
    std::vector<TextAttr> list;
    bool refused = false;
    _parseInlineMarkup(text, isWide, list, &refused);
    if (refused) return false;
    if (!Material::hasRoom(nullptr, true)) return false; // the cap's line said it; the text shown stays
    _removeEmbedded();
    const int boxWidth = int(mBoxSize.x);
    const int boxHeight = mBoxSize.y > 0.0f ? int(mBoxSize.y) : -1;
    Material* material = Material::createWithText(text, isWide, boxWidth, mFontName.c_str(), mFontSize,
                                                  mFontColor, 0, boxHeight, mAlignCenter, true, mUseEllipsis);
    if (!material) {
        std::string shown;
        const char* logged = isWide ? tools::wideToUtf8(static_cast<const char16_t*>(text), &shown)
                                    : static_cast<const char*>(text);
        KIV_LOG_ERROR("Could not render text '%s' with fontName '%s'\n", logged, mFontName.c_str());
        return false;
    }
    mIsRTL = kiv_freetype::isLastTextRTL();
    if (!list.empty()) _placeEmbedded(list);
    if (!mTextSprite)
        mTextSprite = createSprite(material, 0);
    else
        mTextSprite->setMaterial(material, true);
    material->release();
    if (mTextSprite && mContentMode == cmParentFit && mOwner) mOwner->setSize(mTextSprite->getSize());
    _updateLayout();
    return mTextSprite != nullptr;
}

bool UIPText::setupAny(const void* text, bool isWide, const char* fontName, int fontSize, uint32_t fontColor,
                       const math::Vec2& size, int contentMode, bool alignCenter, bool useEllipsis) {
    mFontName.clear();
    if (fontName) mFontName.assignTruncated(fontName);
    mFontSize = fontSize;
    mFontColor = fontColor;
    mAlignCenter = alignCenter;
    mUseEllipsis = useEllipsis;
    KIV_REPORT_MSG(contentMode >= 0 && contentMode < numContentModes, "contentMode < numContentModes");
    mContentMode = contentMode;
    const math::Vec2 ownerSize = mOwner ? mOwner->getSize() : math::Vec2(0.0f, 0.0f);
    // A text image is no larger than a texture: a box beyond it (or not a number) changes nothing
    // but the conversion to whole pixels.
    auto side = [](float value) { return value > 0.0f ? std::min(value, float(kMaxTextureSide)) : 0.0f; };
    mBoxSize.x = side(size.x > 0.0f ? size.x : ownerSize.x);
    mBoxSize.y = side(size.y > 0.0f ? size.y : ownerSize.y);
    return createText(text, isWide);
}

bool UIPText::setup(const char* text, const char* fontName, int fontSize, uint32_t fontColor,
                    const math::Vec2& size, int contentMode, bool alignCenter, bool useEllipsis) {
    return setupAny(text, false, fontName, fontSize, fontColor, size, contentMode, alignCenter, useEllipsis);
}

bool UIPText::setup(const char16_t* text, const char* fontName, int fontSize, uint32_t fontColor,
                    const math::Vec2& size, int contentMode, bool alignCenter, bool useEllipsis) {
    return setupAny(text, true, fontName, fontSize, fontColor, size, contentMode, alignCenter, useEllipsis);
}

void UIPText::setAngle(float angle) {
    mAngle = angle;
    _updateLayout();
}

void UIPText::setTextVisible(bool visible) {
    if (mTextSprite) mTextSprite->setVisible(visible && mOwner && mOwner->isVisible());
}

bool UIPText::_parseInlineMarkup(const void*& text, bool& isWide, std::vector<TextAttr>& list,
                                 bool* refused) {
    if (refused) *refused = false;
    if (!text) return false;
    if (isWide) {
        const char16_t* unit = static_cast<const char16_t*>(text);
        while (*unit && *unit != u'[')
            ++unit;
        if (!*unit) return false;
    } else if (!std::strchr(static_cast<const char*>(text), '[')) {
        return false;
    }
    std::string source;
    if (isWide)
        tools::wideToUtf8(static_cast<const char16_t*>(text), &source);
    else
        source = static_cast<const char*>(text);

    // One pass: the text up to each tag is copied, then the tag's token. The items are made once
    // the converted text is known to be within the cap.
    struct Found {
        TextAttr item;
        bool nameTooLong;
        bool made;
    };
    std::vector<Found> found;
    std::string converted;
    converted.reserve(source.size());
    size_t copied = 0;
    size_t p = source.find('[');
    while (p != std::string::npos) {
        const bool image = source.compare(p + 1, 4, "img:") == 0;
        const bool element = !image && source.compare(p + 1, 4, "ui:(") == 0;
        if (!image && !element) {
            p = source.find('[', p + 1);
            continue;
        }
        const size_t close = source.find(']', p + 5);
        if (close == std::string::npos) break;
        if (found.size() == size_t(kMaxEmbedded)) {
            KIV_LOG_WARNING("UIPText: a text holds %d embedded items at most; the markup after them is "
                            "left as it is\n",
                            kMaxEmbedded);
            break;
        }
        const std::string tag = source.substr(p, close - p + 1);
        const size_t sizeAt = tag.find(";sz:(");
        const size_t offsetAt = tag.find(";off:");
        int w = 0, h = 0, offset = 0;
        Found& item = found.emplace_back(Found{{etElement, nullptr}, false, true});
        if (image) {
            // The name runs to the first ";" when an option follows it, else to the "]".
            const size_t nameEnd = sizeAt != std::string::npos || offsetAt != std::string::npos
                                       ? tag.find(';', 5)
                                       : tag.size() - 1;
            const size_t nameLength = nameEnd - 5;
            Material* material = nullptr;
            item.nameTooLong = nameLength >= size_t(kMaxImageName);
            if (!item.nameTooLong) material = Material::get(tag.substr(5, nameLength).c_str());
            if (sizeAt != std::string::npos) readPair(tag.c_str() + sizeAt, 5, &w, &h);
            if (offsetAt != std::string::npos) readOne(tag.c_str() + offsetAt, 5, &offset);
            item.item = {etImage, material};
            item.made = material != nullptr;
            if (material && sizeAt == std::string::npos) {
                w = int(material->getWidth());
                h = int(material->getHeight());
            }
        } else {
            readPair(tag.c_str(), 5, &w, &h);
            if (offsetAt != std::string::npos) readOne(tag.c_str() + offsetAt, 5, &offset);
        }
        char token[64] = "";
        if (item.made) {
            if (offset != 0)
                std::snprintf(token, sizeof(token), "<rct:(%d,%d,%d)>", w, h, offset);
            else
                std::snprintf(token, sizeof(token), "<rct:(%d,%d)>", w, h);
        }
        converted.append(source, copied, p - copied);
        converted += token;
        copied = close + 1;
        p = source.find('[', copied);
    }
    converted.append(source, copied, std::string::npos);
    // Tokens may be longer than their tags: a text the conversion takes past the cap is refused
    // before any item is made.
    const bool anyMade = std::any_of(found.begin(), found.end(), [](const Found& item) { return item.made; });
    if (refused && anyMade && !kiv_freetype::textLengthAllowed(converted.c_str(), false, "UIPText markup")) {
        *refused = true;
        return false;
    }
    for (const Found& item : found) {
        if (item.item.type == etImage) {
            KIV_REPORT_MSG(!item.nameTooLong, "strlen(imageName) < ARR_SZ(imageName)");
            if (!KIV_REPORT_MSG(item.made, "image")) continue;
        }
        list.push_back(item.item);
    }
    if (list.empty()) return false;
    std::string& buffer = markupBuffer();
    buffer.swap(converted);
    text = buffer.c_str();
    isWide = false;
    return true;
}

void UIPText::_removeEmbedded() {
    if (!mOwner) return;
    for (int n = 1;; ++n) {
        UIElement* child = mOwner->getChild(EmbeddedName("emb_%d", n).c_str());
        if (!child) break;
        UIElement::remove(child);
    }
}

void UIPText::_placeEmbedded(const std::vector<TextAttr>& list) {
    const std::vector<kiv_freetype::TextRect>& rects = kiv_freetype::getLastTextRects();
    if (!KIV_REPORT_MSG(rects.size() == list.size(), "Invalid text rects count!")) return;
    for (size_t i = 0; i < list.size(); ++i) {
        if (mOwner->getNumChildren() >= UIElement::kMaxChildren) {
            KIV_LOG_WARNING("UIPText: '%s' takes no more children; %d of %d embedded items placed\n",
                            mOwner->getName(), int(i), int(list.size()));
            return;
        }
        UIElement* child =
            UIElement::createChild(EmbeddedName("emb_%d", int(i + 1)).c_str(), mOwner, 1, true);
        if (list[i].type == etImage) child->image()->setImageMaterial(list[i].material, true);
        const kiv_freetype::TextRect& rect = rects[i];
        child->setPosition(math::Vec2(float(rect.x), float(rect.y)), true);
        child->setSize(math::Vec2(float(rect.w), float(rect.h)));
    }
}

void UIPText::_updateLayout() {
    if (!mTextSprite || !mOwner) return;
    switch (mContentMode) {
    case cmParentFit:
    case cmDockLeftTop:
        mTextSprite->setPosition(mOwner->getGlobalPositionLT());
        break;
    case cmDockLeftCenter:
        mTextSprite->setPosition(
            math::Vec2(mOwner->getGlobalPositionLT().x,
                       mOwner->getGlobalPositionCenter().y - mTextSprite->getSize().y / 2));
        break;
    case cmDockCenter:
        mTextSprite->setCenterPosition(mOwner->getGlobalPositionCenter());
        break;
    default:
        break;
    }
    mTextSprite->setAngle(mAngle);
}
