// The document writer behind plist::save's door (private to the plist module and its tests).
#pragma once

#include <cstdint>

namespace plist {
class Element;
}

namespace plist::detail {

// The length of root's document in that form; 0 (one line) when it would not fit 32-bit sizes.
uint64_t documentSize(const Element* root, bool binary);
// The document's bytes from kiv_malloc, whatever its load would make of them; measured, when not
// 0, is what documentSize gave, so a caller that measured it does not measure again.
void* writeDocument(const Element* root, bool binary, uint32_t* size, uint64_t measured = 0);

} // namespace plist::detail
