// A binary plist document built by the test, as the bytes a file or an answer carries.
#pragma once

#include "native/core/memory.h"
#include "native/core/plist/plist.h"

#include <functional>
#include <string>

namespace test {

// A dictionary filled by fill, in its binary form.
inline std::string plistBytes(const std::function<void(plist::Elem)>& fill) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    fill(plist::Elem(root));
    uint32_t size = 0;
    void* bytes = plist::save(root, true, &size);
    std::string out(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    plist::Element::release(root);
    return out;
}

} // namespace test
