// A binary plist document built by the test, as the bytes a file or an answer carries, and the
// digest of such bytes.
#pragma once

#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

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

// A dictionary of one integer, in its binary form.
inline std::string plistBytes(const char* key, int value) {
    return plistBytes([&](plist::Elem root) { root.addInt(key, value); });
}

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits.
inline std::string md5Hex(const std::string& bytes) {
    SimpleString<33> digest;
    tools::getMD5Hex(bytes.data(), int32_t(bytes.size()), digest);
    return digest.c_str();
}

} // namespace test
