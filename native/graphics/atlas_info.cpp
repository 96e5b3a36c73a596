/*
 * Turns an atlas's plist document into a plain list of frames. read picks one of two document
 * layouts by the first frame, takes the atlas size and then walks the frames, passing each key
 * through parseKey for a name and offsets. The functions keep no state between calls. Frame keys
 * stay pointers into the document, so the document must outlive their use.
 */
#include "native/graphics/atlas_info.h"

#include "native/graphics/render/texture.h"

#include <cstdlib>
#include <cstring>

namespace atlas_info {
namespace {

bool has(plist::Elem frame, const char* key) {
    return frame.getElement(key).isValid();
}

} // namespace

bool parseKey(const char* key, SimpleString<128>& name, float& offsetX, float& offsetY, bool& hasOffsets) {
    hasOffsets = false;
    name.clear();
    if (!key || !key[0]) return true;
    // The search starts at the second character, so a key such as "(1,2)a" names itself whole.
    // "a(3,-4).png" gives the name "a.png" with offsets 3 and -4.
    const char* open = std::strchr(key + 1, '(');
    const char* close = open ? std::strchr(open, ')') : nullptr;
    if (!close) {
        name.assignTruncated(key);
        return true;
    }
    const size_t prefix = size_t(open - key);
    if (prefix > SimpleString<128>::maxLength()) return false;
    name.assign(key, uint32_t(prefix));
    name.appendTruncated(close + 1);
    hasOffsets = true; // 0 and 0 without a comma
    // The offsets are written only if a comma stands between the parentheses; otherwise the
    // caller's values stay, which read has zeroed.
    const char* comma = static_cast<const char*>(std::memchr(open, ',', size_t(close - open)));
    if (comma) {
        offsetX = float(std::strtol(open + 1, nullptr, 10));
        offsetY = float(std::strtol(comma + 1, nullptr, 10));
    }
    return true;
}

bool read(plist::Elem root, Info& out) {
    out = Info{};
    plist::Elem frames = root.getElement("frames");
    if (!frames.isValid()) return false;
    const uint32_t count = frames.getNumElems();
    // An empty frame list is a success, with a size of 0.
    if (count == 0) return true;
    const plist::Elem first = frames.getElementAt(0);
    const char *wKey, *hKey;
    int32_t width, height;
    if (has(first, "x") && has(first, "y") && has(first, "width") && has(first, "height")) {
        wKey = "width";
        hKey = "height";
        width = root.getElementByPath("texture.width").getInt(0);
        height = root.getElementByPath("texture.height").getInt(0);
    } else if (has(first, "x") && has(first, "y") && has(first, "w") && has(first, "h")) {
        wKey = "w";
        hKey = "h";
        width = root.getElementByPath("meta.width").getInt(0);
        height = root.getElementByPath("meta.height").getInt(0);
    } else {
        return false;
    }
    // A size of 0 would divide the coordinates by zero, in either layout.
    if (width <= 0 || height <= 0) return false;
    out.width = nextPowerOfTwo(uint32_t(width));
    out.height = nextPowerOfTwo(uint32_t(height));
    out.frames.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const plist::Elem frame = frames.getElementAt(i);
        Frame f{};
        f.key = frame.getName() ? frame.getName() : "";
        f.x = frame.getElement("x").getInt(0);
        f.y = frame.getElement("y").getInt(0);
        f.w = frame.getElement(wKey).getInt(0);
        f.h = frame.getElement(hKey).getInt(0);
        bool fromKey = false;
        f.nameTooLong = !parseKey(f.key, f.name, f.offsetX, f.offsetY, fromKey);
        // Offsets in the key win over the frame's own elements, and offsetX without offsetY, or
        // the reverse, is ignored.
        if (!fromKey && !f.nameTooLong && has(frame, "offsetX") && has(frame, "offsetY")) {
            f.offsetX = frame.getElement("offsetX").getFloat(0.0f);
            f.offsetY = frame.getElement("offsetY").getFloat(0.0f);
        }
        // A frame whose name is too long is still listed, flagged, so that the caller can report
        // it.
        out.frames.push_back(f);
    }
    return true;
}

} // namespace atlas_info
