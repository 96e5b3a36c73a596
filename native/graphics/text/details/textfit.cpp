#include "native/graphics/text/details/textfit.h"

#include "native/graphics/text/details/module.h"

#include <algorithm>

namespace kiv_freetype {
namespace {

enum class Pass { fits, cut, tooBig };

struct BreakPoint {
    int32_t index;
    int32_t width;
    int32_t visibleEnd;
    int32_t ascent;
    int32_t descent;
};

Pass runPass(const TextFitParams& params, const TextState& base, TextFitResult* result,
             const TextAttrs& attrs) {
    Module& m = module();
    const TextAttrIndex& index = m.attrIndex;
    const int32_t count = int32_t(params.count);
    const int64_t maxWidth = params.maxWidth;
    m.glyphs.resize(size_t(count));
    m.lines.clear();
    int32_t widest = 0;
    int64_t totalHeight = 0;
    TextState current = base;
    bool newLine = true;
    int32_t ascent = 0, descent = 0;
    int64_t pen = 0;
    int32_t visibleEnd = -1;
    int32_t lineStart = 0;
    int32_t next = 0;
    BreakPoint breakPoint{lineStart, 0, -1, -1, -1};
    for (;;) {
        const int32_t at = next;
        const uint32_t cp = params.chars[next++];
        bool lineBreak = false;
        if (cp == '\n') {
            lineBreak = next < count;
        } else {
            if (newLine) ascent = descent = 0;
            GlyphInfo& glyph = m.glyphs[size_t(at)];
            glyph.reset();
            if (newLine || !attrs.empty()) {
                TextState state = base;
                index.apply(attrs, &state, at);
                if (newLine || state.font != current.font || state.size != current.size) {
                    if (state.font) {
                        state.font->setCharSize(uint32_t(std::max(state.size, 0)));
                        const FT_Size_Metrics& metrics = state.font->getFace()->size->metrics;
                        ascent = std::max(ascent, int32_t(metrics.ascender >> 6));
                        descent = std::max(descent, int32_t(-(metrics.descender >> 6)));
                    }
                    newLine = false;
                }
                current = state;
            }
            glyph.setColor(current.color);
            int32_t width = 0;
            bool visible = false;
            const TextAttr* rect = cp == kPlaceholderChar ? index.findRect(attrs, at) : nullptr;
            if (rect) {
                glyph.setPlaceholder(cp);
                glyph.setColor(current.color);
                width = rect->value.rectSize[0];
                ascent = std::max(ascent, rect->value.rectSize[1] - rect->value.rectOffset);
                descent = std::max(descent, rect->value.rectOffset);
                visible = true;
            } else {
                glyph.create(cp, current.font, uint32_t(std::max(current.size, 0)));
                const GlyphBitmap* bitmap = glyph.getBitmap();
                visible = bitmap->bitmapWidth > 0;
                width = bitmap->advance;
                ascent = std::max(ascent, bitmap->top);
                descent = std::max(descent, int32_t(bitmap->bitmapHeight) - bitmap->top);
            }
            if (cp == ' ' || cp == '\t') breakPoint = {next, int32_t(pen), visibleEnd, ascent, descent};
            pen += width;
            if (pen <= maxWidth) {
                if (visible) visibleEnd = std::max(visibleEnd, next);
            } else {
                if (params.useEllipsis && at > 3) {
                    result->cutIndex = at - 3;
                    return Pass::cut;
                }
                if (breakPoint.visibleEnd < 0 && pen > width) {
                    // Glyphs with width precede it: it starts the next line.
                    next = at;
                    pen -= width;
                    visibleEnd = at;
                } else {
                    next = breakPoint.index;
                    pen = breakPoint.width;
                    visibleEnd = breakPoint.visibleEnd;
                    if (breakPoint.ascent >= 0) ascent = breakPoint.ascent;
                    if (breakPoint.descent >= 0) descent = breakPoint.descent;
                }
                if (pen == 0) return Pass::tooBig;
                lineBreak = next < count;
            }
        }
        const bool last = next >= count && !lineBreak;
        if (!lineBreak && !last) continue;
        widest = std::max(widest, int32_t(pen));
        m.lines.push_back(TextLineFitInfo{lineStart, visibleEnd, int32_t(pen), ascent + descent, ascent});
        totalHeight += ascent + descent;
        lineStart = next;
        visibleEnd = -1;
        pen = 0;
        newLine = true;
        breakPoint = {lineStart, 0, -1, -1, -1};
        if (totalHeight > int64_t(params.maxHeight)) return Pass::tooBig;
        if (last) {
            result->width = widest;
            result->height = int32_t(totalHeight);
            return Pass::fits;
        }
    }
}

} // namespace

void applyTextAttrs(const TextAttrs& attrs, TextState* state, int index) {
    for (const TextAttr& attr : attrs) {
        if (attr.start > index || attr.end < index) continue;
        if (attr.type == atColor)
            state->color = attr.value.color;
        else if (attr.type == atFont)
            state->font = attr.value.font;
        else if (attr.type == atSize)
            state->size = attr.value.size;
    }
}

void TextAttrIndex::build(const TextAttrs& attrs, int32_t count) {
    const size_t n = size_t(std::max(count, 0));
    mRect.assign(n, -1);
    for (std::vector<int32_t>& inForce : mInForce)
        inForce.assign(n, -1);
    if (attrs.empty()) return;
    // Per kind, the attributes by start; a sweep keeps those begun in a heap by list position (the
    // latest on top), dropping the ended ones as they come to the top.
    std::vector<int32_t> byStart[atRect];
    for (size_t k = 0; k < attrs.size(); ++k) {
        const TextAttr& attr = attrs[k];
        if (attr.end < attr.start || attr.end < 0 || attr.start >= count) continue;
        if (attr.type == atRect) {
            if (attr.start == attr.end && attr.start >= 0 && mRect[size_t(attr.start)] < 0)
                mRect[size_t(attr.start)] = int32_t(k);
        } else if (attr.type >= 0 && attr.type < atRect) {
            byStart[attr.type].push_back(int32_t(k));
        }
    }
    std::vector<int32_t> begun;
    for (int type = 0; type < atRect; ++type) {
        std::vector<int32_t>& order = byStart[type];
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return attrs[size_t(a)].start < attrs[size_t(b)].start;
        });
        begun.clear();
        size_t next = 0;
        for (int32_t at = 0; at < count; ++at) {
            for (; next < order.size() && attrs[size_t(order[next])].start <= at; ++next) {
                begun.push_back(order[next]);
                std::push_heap(begun.begin(), begun.end());
            }
            while (!begun.empty() && attrs[size_t(begun.front())].end < at) {
                std::pop_heap(begun.begin(), begun.end());
                begun.pop_back();
            }
            if (!begun.empty()) mInForce[type][size_t(at)] = begun.front();
        }
    }
}

void TextAttrIndex::apply(const TextAttrs& attrs, TextState* state, int index) const {
    if (index < 0 || size_t(index) >= mRect.size()) return;
    if (const int32_t k = mInForce[atColor][size_t(index)]; k >= 0)
        state->color = attrs[size_t(k)].value.color;
    if (const int32_t k = mInForce[atFont][size_t(index)]; k >= 0) state->font = attrs[size_t(k)].value.font;
    if (const int32_t k = mInForce[atSize][size_t(index)]; k >= 0) state->size = attrs[size_t(k)].value.size;
}

const TextAttr* TextAttrIndex::findRect(const TextAttrs& attrs, int index) const {
    if (index < 0 || size_t(index) >= mRect.size()) return nullptr;
    const int32_t k = mRect[size_t(index)];
    return k >= 0 ? &attrs[size_t(k)] : nullptr;
}

namespace {

// The pass before fitting: false, with the answer in *answer, when there is nothing to fit.
bool prepare(const TextFitParams& params, TextFitResult* result, const TextAttrs& attrs, bool* answer) {
    result->cutIndex = -1;
    module().attrIndex.build(attrs, int32_t(params.count));
    if (params.count >= 1) return true;
    result->width = result->height = 0;
    module().lines.clear();
    *answer = true;
    return false;
}

bool scan(const TextFitParams& params, TextFitResult* result, TextAttrs& attrs) {
    TextState base = params.state;
    const int32_t requested = params.state.size;
    while (base.size > 0) {
        const Pass pass = runPass(params, base, result, attrs);
        if (pass != Pass::tooBig) return true;
        --base.size;
        for (TextAttr& attr : attrs) {
            if (attr.type == atSize) {
                attr.value.size = attr.baseValue.size * base.size / requested;
            } else if (attr.type == atRect) {
                attr.value.rectSize[0] = attr.baseValue.rectSize[0] * base.size / requested;
                attr.value.rectSize[1] = attr.baseValue.rectSize[1] * base.size / requested;
                attr.value.rectOffset = attr.baseValue.rectOffset * base.size / requested;
            }
        }
    }
    return false;
}

// Whether every pass lays the text out in one font at one size, the base state's. Then a smaller
// size makes no glyph wider and no line taller, so the sizes that fit are those up to the largest
// (the table in Fitting.TheSearchFindsWhatTheScanFinds holds the search to that).
bool searchable(const TextFitParams& params, const TextAttrs& attrs) {
    if (params.useEllipsis)
        return false; // a cut at one size may be a box overflowed by lines at a smaller one
    return std::all_of(attrs.begin(), attrs.end(), [](const TextAttr& attr) { return attr.type == atColor; });
}

} // namespace

bool fitText(const TextFitParams& params, TextFitResult* result, TextAttrs& attrs) {
    bool answer = false;
    if (!prepare(params, result, attrs, &answer)) return answer;
    if (!searchable(params, attrs)) return scan(params, result, attrs);
    TextState base = params.state;
    if (base.size <= 0) return false;
    if (runPass(params, base, result, attrs) == Pass::fits) return true;
    // Sizes from fits up fit (0: none known), from tooBig up do not.
    int32_t fits = 0, tooBig = params.state.size;
    while (tooBig - fits > 1) {
        base.size = fits + (tooBig - fits) / 2;
        if (runPass(params, base, result, attrs) == Pass::fits)
            fits = base.size;
        else
            tooBig = base.size;
    }
    if (fits == 0) return false; // the last pass was at size 1, as the scan's
    if (base.size != fits) {
        base.size = fits;
        runPass(params, base, result, attrs); // the module's lines and glyphs are those of the size found
    }
    return true;
}

bool fitTextByScan(const TextFitParams& params, TextFitResult* result, TextAttrs& attrs) {
    bool answer = false;
    if (!prepare(params, result, attrs, &answer)) return answer;
    return scan(params, result, attrs);
}

} // namespace kiv_freetype
