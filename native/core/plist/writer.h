// The document writer behind plist::save's door (private to the plist module and its tests).
#pragma once

#include <cstdint>
#include <string_view>

namespace plist {
class Element;
}

namespace plist::detail {

// The bytes around the element tree: the binary form's magic and arena field, the XML form's
// header and footer (its length counts a final zero byte besides).
constexpr uint32_t kBinaryHeaderSize = 12;
constexpr std::string_view kXmlHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
constexpr std::string_view kXmlFooter = "\n</plist>";

// The length of root's document in that form; 0 (one line) when it would not fit 32-bit sizes.
uint64_t documentSize(const Element* root, bool binary);
// The document's bytes from kiv_malloc, whatever its load would make of them; measured, when not
// 0, is what documentSize gave, so a caller that measured it does not measure again.
void* writeDocument(const Element* root, bool binary, uint32_t* size, uint64_t measured = 0);

} // namespace plist::detail
