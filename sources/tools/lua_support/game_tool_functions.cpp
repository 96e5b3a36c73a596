/*
 * Turns script text into UTF-16, measures and cuts it around its tags, and serves two file
 * requests of the scripts. toRichText makes the wide form; textLengthWithoutTags and
 * visibleToRawIndex then both walk it with tagEnd, so counting and cutting agree on what is
 * visible. fillTextString builds on that cut and measures the element itself to decide on a line
 * break. The image look-up and the removal share no state with the text part and check the name
 * before touching a file.
 */
#include "sources/tools/lua_support/game_functions.h"

#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/graphics/textureloader.h"
#include "native/tools/tools.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/uielement.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace game_functions {

namespace {

constexpr std::u16string_view kStyleTags[] = {u"<clr:", u"</clr>", u"<sz:", u"</sz>",
                                              u"<fnt:", u"</fnt>", u"<rct:"};
constexpr std::u16string_view kPictureTags[] = {u"[ui:", u"[img:"};

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// The end (the closing character) of the tag starting at `at`, or npos when none starts there.
// Hidden: how many of the tag's units take no visible place.
size_t tagEnd(const std::u16string& text, size_t at, size_t* hidden) {
    // A view, so nothing is copied at each position; `at` must lie inside the text, which both
    // loops ensure by their bounds.
    const std::u16string_view rest(text.data() + at, text.size() - at);
    auto starts = [&](const auto& prefixes) {
        for (std::u16string_view prefix : prefixes)
            if (rest.substr(0, prefix.size()) == prefix) return true;
        return false;
    };
    if (text[at] == u'<' && starts(kStyleTags)) {
        // A tag that is never closed gives npos and leaves *hidden alone, so its characters count
        // as plain text.
        const size_t end = text.find(u'>', at);
        if (end != std::u16string::npos) *hidden = end - at + 1;
        return end;
    }
    if (text[at] == u'[' && starts(kPictureTags)) {
        const size_t end = text.find(u']', at);
        // One less than the tag's length, because the picture itself takes a place: "[ui:a]" has 6
        // units and hides 5.
        if (end != std::u16string::npos) *hidden = end - at;
        return end;
    }
    return std::u16string::npos;
}

bool isBreak(char16_t c) {
    return c == u' ' || c == u'\n';
}

// Sets the text and gives the element's height afterwards.
float show(UIElement* element, UIPText* property, const std::u16string& text) {
    std::string utf8;
    tools::wideToUtf8(text.c_str(), &utf8);
    property->change(utf8.c_str());
    return element->getSize().y;
}

} // namespace

std::u16string toRichText(const char* text) {
    std::u16string wide;
    tools::utf8ToWide(text, &wide);
    if (!KIV_REPORT_MSG(wide.size() < size_t(kMaxRichText), "!*p")) { // the engine's fixed text cuts it
        // A text of 1500 units keeps 1023, or 1022 when the last one kept would be the first half
        // of a surrogate pair.
        size_t keep = size_t(kMaxRichText - 1);
        if (isHighSurrogate(wide[keep - 1])) --keep;
        wide.resize(keep);
    }
    return wide;
}

int textLengthWithoutTags(const char* text) {
    if (!text) return 0;
    const std::u16string wide = toRichText(text);
    size_t hiddenTotal = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        size_t hidden = 0;
        const size_t end = tagEnd(wide, i, &hidden);
        if (end == std::u16string::npos) continue;
        hiddenTotal += hidden;
        // The loop's own increment then steps past the closing character. "<sz:5>Hi" has 8 units,
        // 6 of them hidden, so the answer is 2.
        i = end;
    }
    return int(wide.size() - hiddenTotal);
}

int visibleToRawIndex(const std::u16string& text, int visible) {
    if (visible <= 0) return 0;
    size_t n = size_t(visible);
    // The limit n grows by the hidden units of each tag met. For "<sz:5>Hi" and one visible
    // character, n goes from 1 to 7, and the cut is "<sz:5>H". A tag right after the last wanted
    // character is left out.
    for (size_t b = 0; b < n && b < text.size(); ++b) {
        size_t hidden = 0;
        const size_t end = tagEnd(text, b, &hidden);
        if (end == std::u16string::npos) continue;
        n += hidden;
        b = end;
    }
    return int(std::min(n, text.size()));
}

void fillTextString(UIElement* element, const char* text, float fraction, int total) {
    if (!element || !text || !*text || !(fraction > 0.0f)) return;
    const std::u16string whole = toRichText(text);
    // Computed in double and bounded by the text, so no total or fraction overflows an int.
    const double wanted = std::floor(double(std::min(fraction, 1.0f)) * double(total));
    const int visible = int(std::clamp(wanted, 0.0, double(whole.size())));
    size_t pos = size_t(visibleToRawIndex(whole, visible));
    // Leaves the element's former text in place instead of clearing it.
    if (whole.empty() || pos == 0) return;
    if (pos < whole.size() && isHighSurrogate(whole[pos - 1])) ++pos; // never half a pair
    std::u16string shown = whole.substr(0, pos);
    UIPText* property = element->text();
    if (!property) return;
    if (isBreak(shown.back())) {
        show(element, property, shown);
        return;
    }
    // A word is being typed: when it will wrap, it starts on its new line at once.
    size_t wordEnd = pos;
    while (wordEnd < whole.size() && !isBreak(whole[wordEnd]))
        ++wordEnd;
    // The full word is shown first only to measure it; the shorter text must come second, as it is
    // what stays in the element.
    const float completedHeight = show(element, property, whole.substr(0, wordEnd));
    if (completedHeight > show(element, property, shown)) {
        const size_t blank = shown.rfind(u' ');
        if (blank != std::u16string::npos && blank > 0) {
            // Swapping the blank for a break keeps the length: "Hello w" on its way to "Hello
            // world" becomes "Hello\nw".
            shown[blank] = u'\n';
            show(element, property, shown);
        }
    }
}

bool isIconFileExists(const char* name) {
    if (!name) return false;
    if (!file::isSafeName(name)) {
        KIV_LOG_WARNING("tools_isIconFileExists: refused image name '%s'\n", name);
        return false;
    }
    const bool twice = TextureLoader::use2xTextures();
    const struct {
        const char* suffix;
        bool doubleOnly;
    } forms[] = {{".dds", false},    {".webp", false}, {"@2x.pvrtc", true},
                 {"@2x.webp", true}, {".png", false},  {"@2x.png", true}};
    std::string path;
    for (const auto& form : forms) {
        if (form.doubleOnly && !twice) continue;
        path.assign(name).append(form.suffix);
        if (file::isExists(file::stData, path.c_str())) return true;
    }
    return false;
}

bool removeFile(int storage, const char* name) {
    file::Path checked;
    if (!file::isWritableStorage(storage) || !file::getCheckedFullPath(storage, name, checked)) {
        KIV_LOG_WARNING("tools_removeFile: refused '%s' in storage %d\n", name ? name : "(null)", storage);
        return false;
    }
    // A second gate after the name rules; both must pass before anything is removed.
    if (!file::scriptMayTouch(storage, name, "tools_removeFile")) return false;
    return file::remove(storage, name);
}

} // namespace game_functions
