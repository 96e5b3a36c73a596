#include "native/graphics/text/details/bidi.h"

#include "native/graphics/text/details/module.h"
#include "native/resources/localization.h"

namespace kiv_freetype {
namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

// Right-to-left code points, inclusive ranges in ascending order.
constexpr Range kRTLRanges[] = {
    {0x05BE, 0x05BE},   {0x05C0, 0x05C0},   {0x05C3, 0x05C3},   {0x05C6, 0x05C6},   {0x05D0, 0x05F4},
    {0x0608, 0x0608},   {0x060B, 0x060B},   {0x060D, 0x060D},   {0x061B, 0x064A},   {0x066D, 0x066F},
    {0x0671, 0x06D5},   {0x06E5, 0x06E6},   {0x06EE, 0x06EF},   {0x06FA, 0x0710},   {0x0712, 0x072F},
    {0x074D, 0x07A5},   {0x07B1, 0x07EA},   {0x07F4, 0x07F5},   {0x07FA, 0x0815},   {0x081A, 0x081A},
    {0x0824, 0x0824},   {0x0828, 0x0828},   {0x0830, 0x0858},   {0x085E, 0x08AC},   {0x200F, 0x200F},
    {0xFB1D, 0xFB1D},   {0xFB1F, 0xFB28},   {0xFB2A, 0xFD3D},   {0xFD50, 0xFDFC},   {0xFE70, 0xFEFC},
    {0x10800, 0x1091B}, {0x10920, 0x10A00}, {0x10A10, 0x10A33}, {0x10A40, 0x10B35}, {0x10B40, 0x10C48},
    {0x1EE00, 0x1EEBB},
};

constexpr int kLanguageIran = 13;

// Every attribute range is replaced by the runs of consecutive positions its code points reached.
void remapAttrs(TextAttrs& attrs, const std::vector<int32_t>& logicalToVisual) {
    const int32_t n = int32_t(logicalToVisual.size());
    TextAttrs remapped;
    remapped.reserve(attrs.size());
    std::vector<int32_t> positions;
    for (const TextAttr& attr : attrs) {
        if (attr.end < attr.start) {
            remapped.push_back(attr);
            continue;
        }
        positions.clear();
        for (int32_t i = std::max(attr.start, 0); i <= attr.end && i < n; ++i)
            positions.push_back(logicalToVisual[size_t(i)]);
        if (positions.empty()) {
            TextAttr empty = attr;
            empty.start = n;
            empty.end = n - 1;
            remapped.push_back(empty);
            continue;
        }
        std::sort(positions.begin(), positions.end());
        size_t runStart = 0;
        for (size_t k = 1; k <= positions.size(); ++k) {
            if (k < positions.size() && positions[k] == positions[k - 1] + 1) continue;
            TextAttr run = attr;
            run.start = positions[runStart];
            run.end = positions[k - 1];
            remapped.push_back(run);
            runStart = k;
        }
    }
    attrs.swap(remapped);
}

} // namespace

bool isRTLChar(uint32_t codePoint) {
    const Range* end = std::end(kRTLRanges);
    const Range* found = std::lower_bound(std::begin(kRTLRanges), end, codePoint,
                                          [](const Range& range, uint32_t c) { return range.last < c; });
    return found != end && found->first <= codePoint;
}

bool prepareBidiText(CodePoints& text, TextAttrs& attrs) {
    if (std::none_of(text.begin(), text.end(), isRTLChar)) return false;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    Module& m = module();
    const int32_t n = int32_t(text.size());
    if (n == 0) return false;
    const size_t count = size_t(n);
    m.bidiTypes.assign(count, 0);
    m.bracketTypes.assign(count, 0);
    m.levels.assign(count, 0);
    m.joiningTypes.assign(count, 0);
    m.arabicProps.assign(count, 0);
    m.newlines.clear();
    m.placeholders.clear();
    if (!attrs.empty()) {
        for (int32_t i = 0; i < n; ++i) {
            if (text[size_t(i)] == kPlaceholderChar) {
                m.placeholders.push_back(i);
                text[size_t(i)] = ' ';
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (text[size_t(i)] == '\n') {
            m.newlines.push_back(i);
            text[size_t(i)] = ' ';
        }
    }
    FriBidiChar* chars = text.data();
    fribidi_get_bidi_types(chars, n, m.bidiTypes.data());
    fribidi_get_bracket_types(chars, n, m.bidiTypes.data(), m.bracketTypes.data());
    const int language = m.language ? m.language() : localization::getLanguage();
    FriBidiParType base = language == kLanguageIran ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
    const bool leveled = fribidi_get_par_embedding_levels_ex(m.bidiTypes.data(), m.bracketTypes.data(), n,
                                                             &base, m.levels.data()) != 0;
    if (leveled) {
        fribidi_get_joining_types(chars, n, m.joiningTypes.data());
        std::copy(m.joiningTypes.begin(), m.joiningTypes.end(), m.arabicProps.begin());
        fribidi_join_arabic(m.bidiTypes.data(), n, m.levels.data(), m.arabicProps.data());
        fribidi_shape(FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAG_SHAPE_ARAB_PRES |
                          FRIBIDI_FLAG_SHAPE_ARAB_LIGA,
                      m.levels.data(), n, m.arabicProps.data(), chars);
    }
    for (int32_t i : m.newlines)
        text[size_t(i)] = '\n';
    for (int32_t i : m.placeholders)
        text[size_t(i)] = kPlaceholderChar;
    if (!leveled) return false;

    // order[visual] = logical index, followed through the reordering and the reversal.
    m.order.resize(count);
    for (int32_t i = 0; i < n; ++i)
        m.order[size_t(i)] = i;
    if (!fribidi_reorder_line(FRIBIDI_FLAGS_ARABIC, m.bidiTypes.data(), n, 0, base, m.levels.data(), chars,
                              m.order.data()))
        return false;
    const bool rtl = base == FRIBIDI_PAR_RTL || base == FRIBIDI_PAR_WRTL;
    if (rtl) {
        std::reverse(text.begin(), text.end());
        std::reverse(m.order.begin(), m.order.end());
    }
    if (!attrs.empty()) {
        m.logicalToVisual.resize(count);
        for (int32_t v = 0; v < n; ++v)
            m.logicalToVisual[size_t(m.order[size_t(v)])] = v;
        remapAttrs(attrs, m.logicalToVisual);
    }
    return rtl;
}

void mirrorTextAttrs(TextAttrs& attrs, int start, int end) {
    if (end - start < 2) return;
    const int last = end - 1;
    for (size_t k = 0; k < attrs.size(); ++k) {
        const bool startInside = attrs[k].start >= start && attrs[k].start <= last;
        const bool endInside = attrs[k].end >= start && attrs[k].end <= last;
        if (!startInside && !endInside) continue;
        if (attrs[k].end > last) {
            TextAttr rest = attrs[k];
            rest.start = last + 1;
            attrs.insert(attrs.begin() + std::ptrdiff_t(k) + 1, rest);
            attrs[k].end = last;
        }
        TextAttr& attr = attrs[k];
        attr.start = std::max(attr.start, start);
        const int mirroredStart = start + last - attr.end;
        const int mirroredEnd = start + last - attr.start;
        attr.start = mirroredStart;
        attr.end = mirroredEnd;
    }
}

} // namespace kiv_freetype
