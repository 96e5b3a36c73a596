// The frame list of a texture atlas, read from its plist document without touching any texture:
// each frame's material name, rectangle in atlas pixels and drawing offset.
#pragma once

#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <cstdint>
#include <vector>

namespace atlas_info {

struct Frame {
    const char* key;        // the frame's key in the document
    SimpleString<128> name; // the material name derived from the key
    bool nameTooLong;       // the key's prefix does not fit a name: the frame is skipped
    int32_t x, y, w, h;     // atlas pixels
    float offsetX, offsetY;
};

struct Info {
    uint32_t width; // the atlas size as the texture stores it: rounded up to a power of two
    uint32_t height;
    std::vector<Frame> frames;
};

// False when the document has the wrong format: no "frames", a first frame of neither layout,
// or an atlas size not above 0.
bool read(plist::Elem root, Info& out);

// The material name and offsets of a frame key: "prefix(x,y)suffix" names prefix + suffix with
// offsets x and y (0 without the comma; keyForm set); other keys name themselves (cut to 127
// characters). False when the prefix is longer than 127 characters.
bool parseKey(const char* key, SimpleString<128>& name, float& offsetX, float& offsetY, bool& keyForm);

} // namespace atlas_info
