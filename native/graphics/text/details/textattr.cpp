#include "native/graphics/text/details/textattr.h"

#include "native/core/assert.h"
#include "native/graphics/text/details/fontinfo.h"
#include "native/graphics/text/kiv_freetype.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kiv_freetype {
namespace {

bool startsWith(const CodePoints& text, size_t at, const char* tag) {
    for (size_t k = 0; tag[k]; ++k)
        if (at + k >= text.size() || text[at + k] != uint32_t(uint8_t(tag[k]))) return false;
    return true;
}

// The first code point equal to c at or after a position, for positions that never go back: the
// text is scanned once for each character however many tags search it.
class Finder {
public:
    Finder(const CodePoints& text, char c) : mText(text), mChar(uint32_t(uint8_t(c))) {}
    // npos when none.
    size_t from(size_t at) {
        if (mSearched && (mFound == std::string::npos || mFound >= at)) return mFound;
        mSearched = true;
        mFound = at;
        while (mFound < mText.size() && mText[mFound] != mChar)
            ++mFound;
        if (mFound == mText.size()) mFound = std::string::npos;
        return mFound;
    }

private:
    const CodePoints& mText;
    uint32_t mChar;
    bool mSearched = false;
    size_t mFound = 0; // the last answer
};

// The code points [from, to) narrowed to their low bytes.
std::string narrow(const CodePoints& text, size_t from, size_t to) {
    std::string out;
    out.reserve(to - from);
    for (size_t k = from; k < to; ++k)
        out.push_back(char(text[k] & 0xFF));
    return out;
}

// Reads up to count comma-separated decimal integers; unread values stay as they are. Each value
// is clamped to [lo, hi] before it is stored, so no reading overflows.
void readInts(const std::string& text, int32_t* out, int count, long lo, long hi) {
    const char* p = text.c_str();
    for (int k = 0; k < count; ++k) {
        char* after = nullptr;
        const long v = std::strtol(p, &after, 10);
        if (after == p) return;
        out[k] = int32_t(std::clamp(v, lo, hi));
        p = after;
        if (*p != ',') return;
        ++p;
    }
}

} // namespace

// One pass over the text: each tag is read where it starts and left out of the text written, and
// the runs still open of each kind are kept on a stack, the latest on top.
void parseTextAttrs(CodePoints& text, TextAttrs& attrs) {
    CodePoints out;
    out.reserve(text.size());
    Finder corner(text, '>');
    Finder brace(text, ')');
    std::vector<size_t> open[numAttrTypes];
    const auto start = [&](int32_t type) -> TextAttr& {
        if (type != atRect) open[type].push_back(attrs.size());
        attrs.emplace_back();
        attrs.back().type = type;
        attrs.back().start = int32_t(out.size());
        return attrs.back();
    };
    // A run closed right at the text's start ends at -1 like an open one: it leaves the stack.
    const auto close = [&](int32_t type) {
        if (open[type].empty()) return;
        attrs[open[type].back()].end = int32_t(out.size()) - 1;
        open[type].pop_back();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out.push_back(text[i++]);
            continue;
        }
        const size_t left = text.size() - i;
        size_t j = i;
        if (left >= 6 && startsWith(text, i, "<clr:")) {
            TextAttr& attr = start(atColor);
            j = i + 5;
            if (j < text.size() && text[j] == '#') {
                ++j;
                if (text.size() - j > 6) {
                    uint32_t color = 0;
                    for (int pair = 0; pair < 3; ++pair) {
                        const std::string digits = narrow(text, j + 2 * pair, j + 2 * pair + 2);
                        color |= uint32_t(std::strtoul(digits.c_str(), nullptr, 16) & 0xFF) << (8 * pair);
                    }
                    attr.value.color = color;
                    j += 6;
                }
            } else if (j < text.size() && text[j] == '(') {
                ++j;
                const size_t k = brace.from(j);
                if (k != std::string::npos) {
                    int32_t rgb[3] = {0, 0, 0};
                    readInts(narrow(text, j, k), rgb, 3, -65536, 65535);
                    attr.value.color = uint32_t(rgb[0] & 0xFF) | uint32_t(rgb[1] & 0xFF) << 8 |
                                       uint32_t(rgb[2] & 0xFF) << 16;
                    j = k + 1;
                } else {
                    KIV_REPORT_MSG(false, "Fail to find closing brace for Color attribute");
                }
            }
            const size_t k = corner.from(j);
            if (k != std::string::npos)
                j = k + 1;
            else
                KIV_REPORT_MSG(false, "Fail to find closing corner for Color attribute");
        } else if (left >= 6 && startsWith(text, i, "</clr>")) {
            j = i + 6;
            close(atColor);
        } else if (left >= 6 && startsWith(text, i, "<fnt:")) {
            TextAttr& attr = start(atFont);
            j = i + 5;
            const size_t k = corner.from(j);
            if (k != std::string::npos) {
                attr.value.font = FontInfo::find(narrow(text, j, k).c_str());
                j = k + 1;
            } else {
                KIV_REPORT_MSG(false, "Fail to find closing corner for Font attribute");
            }
        } else if (left >= 6 && startsWith(text, i, "</fnt>")) {
            j = i + 6;
            close(atFont);
        } else if (left >= 5 && startsWith(text, i, "<sz:")) {
            TextAttr& attr = start(atSize);
            j = i + 4;
            const size_t k = corner.from(j);
            if (k != std::string::npos) {
                const std::string digits = narrow(text, j, k);
                const unsigned long size = std::strtoul(digits.c_str(), nullptr, 10);
                // A size below the smallest font is taken as it, as a render's own size is; 0 (no
                // number) stays.
                attr.value.size =
                    size == 0 ? 0 : int32_t(std::clamp<unsigned long>(size, kSmallestFontSize, kMaxAttrSize));
                j = k + 1;
            } else {
                KIV_REPORT_MSG(false, "Fail to find closing corner for Size attribute");
            }
        } else if (left >= 5 && startsWith(text, i, "</sz>")) {
            j = i + 5;
            close(atSize);
        } else if (left >= 6 && startsWith(text, i, "<rct:")) {
            TextAttr& attr = start(atRect);
            attr.end = attr.start;
            j = i + 5;
            if (text[j] == '(') {
                ++j;
                const size_t k = brace.from(j);
                if (k != std::string::npos) {
                    int32_t values[3] = {0, 0, 0};
                    const std::string numbers = narrow(text, j, k);
                    readInts(numbers, values, 2, 0, kMaxRectSide);
                    // The offset is the third number and may be negative.
                    const size_t second = numbers.find(',');
                    const size_t third = second == std::string::npos ? second : numbers.find(',', second + 1);
                    if (third != std::string::npos)
                        readInts(numbers.substr(third + 1), values + 2, 1, -kMaxRectSide, kMaxRectSide);
                    attr.value.rectSize[0] = values[0];
                    attr.value.rectSize[1] = values[1];
                    attr.value.rectOffset = values[2];
                    j = k + 1;
                } else {
                    KIV_REPORT_MSG(false, "Fail to find closing brace for Rect attribute");
                }
            }
            const size_t k = corner.from(j);
            if (k != std::string::npos) {
                j = k + 1;
                out.push_back(kPlaceholderChar);
            } else {
                KIV_REPORT_MSG(false, "Fail to find closing corner for Rect attribute");
            }
        }
        if (j != i)
            i = j;
        else
            out.push_back(text[i++]);
    }
    text.swap(out);
    const int32_t n = int32_t(text.size());
    for (const std::vector<size_t>& runs : open)
        for (size_t k : runs)
            attrs[k].end = n - 1;
    for (TextAttr& attr : attrs)
        attr.baseValue = attr.value;
}

const TextAttr* findRectAttr(const TextAttrs& attrs, int index) {
    for (const TextAttr& attr : attrs)
        if (attr.type == atRect && attr.start == index && attr.end == index) return &attr;
    return nullptr;
}

} // namespace kiv_freetype
