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

// The visually neighbouring positions whose code points are not logical neighbours (where the
// reordering jumps), each as the logical span [lo, hi] it jumps over, by lo, with a tree of the
// largest hi below each node: the jumps over one logical cut are found in time logarithmic in
// their number.
class Jumps {
public:
    Jumps(const std::vector<FriBidiStrIndex>& order, int32_t n) {
        for (int32_t v = 0; v + 1 < n; ++v) {
            const int32_t p = order[size_t(v)], q = order[size_t(v) + 1];
            if (p - q != 1 && q - p != 1) mJumps.push_back({std::min(p, q), std::max(p, q), v});
        }
        std::sort(mJumps.begin(), mJumps.end(), [](const Jump& a, const Jump& b) { return a.lo < b.lo; });
        mLeaves = 1;
        while (mLeaves < mJumps.size())
            mLeaves *= 2;
        mMaxHi.assign(2 * mLeaves, -1);
        for (size_t k = 0; k < mJumps.size(); ++k)
            mMaxHi[mLeaves + k] = mJumps[k].hi;
        for (size_t node = mLeaves; node-- > 1;)
            mMaxHi[node] = std::max(mMaxHi[2 * node], mMaxHi[2 * node + 1]);
    }
    // Calls found(visual) for each jump over the cut before logical position cut (lo < cut <= hi);
    // visual is the left position of the pair.
    template <typename Found> void over(int32_t cut, Found&& found) const {
        const size_t below = size_t(
            std::partition_point(mJumps.begin(), mJumps.end(), [&](const Jump& j) { return j.lo < cut; }) -
            mJumps.begin());
        visit(1, 0, mLeaves, below, cut, found);
    }

private:
    struct Jump {
        int32_t lo, hi, visual;
    };
    template <typename Found>
    void visit(size_t node, size_t first, size_t end, size_t below, int32_t cut, Found& found) const {
        if (first >= below || mMaxHi[node] < cut) return;
        if (node >= mLeaves) {
            found(mJumps[node - mLeaves].visual);
            return;
        }
        const size_t middle = (first + end) / 2;
        visit(2 * node, first, middle, below, cut, found);
        visit(2 * node + 1, middle, end, below, cut, found);
    }

    std::vector<Jump> mJumps;
    size_t mLeaves = 1;
    std::vector<int32_t> mMaxHi;
};

// Every attribute range is replaced by the runs of consecutive positions its code points reached.
// A run ends where a visual neighbour lies outside the range: at the range's own ends, or at a
// jump of the reordering over one of its ends. A jump over both is not an edge, and the jumps
// over one cut are few (the levels' nesting), so a range costs about its runs, not its length.
void remapAttrs(TextAttrs& attrs, const std::vector<FriBidiStrIndex>& order, int32_t n) {
    std::vector<int32_t> visual(static_cast<size_t>(n));
    for (int32_t v = 0; v < n; ++v)
        visual[size_t(order[size_t(v)])] = v;
    const Jumps jumps(order, n);
    TextAttrs remapped;
    remapped.reserve(attrs.size());
    std::vector<int32_t> edges; // left positions of the neighbours of which one is inside
    for (const TextAttr& attr : attrs) {
        if (attr.end < attr.start) {
            remapped.push_back(attr);
            continue;
        }
        const int32_t first = std::max(attr.start, 0), last = std::min(attr.end, n - 1);
        if (first > last) {
            TextAttr empty = attr;
            empty.start = n;
            empty.end = n - 1;
            remapped.push_back(empty);
            continue;
        }
        const auto inside = [&](int32_t v) {
            const int32_t logical = order[size_t(v)];
            return logical >= first && logical <= last;
        };
        edges.clear();
        if (first > 0) {
            const int32_t a = visual[size_t(first) - 1], b = visual[size_t(first)];
            if (a - b == 1 || b - a == 1) edges.push_back(std::min(a, b));
        }
        if (last + 1 < n) {
            const int32_t a = visual[size_t(last)], b = visual[size_t(last) + 1];
            if (a - b == 1 || b - a == 1) edges.push_back(std::min(a, b));
        }
        // A jump over both ends has neither side inside.
        const auto edgeAt = [&](int32_t v) {
            if (inside(v) != inside(v + 1)) edges.push_back(v);
        };
        jumps.over(first, edgeAt);
        jumps.over(last + 1, edgeAt);
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        int32_t runStart = inside(0) ? 0 : -1;
        for (int32_t edge : edges) {
            if (inside(edge)) {
                TextAttr run = attr;
                run.start = runStart;
                run.end = edge;
                remapped.push_back(run);
            } else {
                runStart = edge + 1;
            }
        }
        if (inside(n - 1)) {
            TextAttr run = attr;
            run.start = runStart;
            run.end = n - 1;
            remapped.push_back(run);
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
    if (!attrs.empty()) remapAttrs(attrs, m.order, n);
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
