// Fuzzes the atlas frame reader: the input is read as a plist document and its frames are
// derived; every name must fit its field.
#include "native/core/plist/plist.h"
#include "native/graphics/atlas_info.h"

namespace {

bool setUp() {
    plist::init();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    plist::Element* root = plist::load(data, uint32_t(size));
    if (!root) return 0;
    atlas_info::Info info;
    if (atlas_info::read(plist::Elem(root), info)) {
        // An atlas without frames needs no size; one with frames always has it.
        if (!info.frames.empty() && (info.width == 0 || info.height == 0)) __builtin_trap();
        for (const atlas_info::Frame& frame : info.frames)
            if (frame.name.length() > 127) __builtin_trap();
    }
    plist::Element::release(root);
    return 0;
}
