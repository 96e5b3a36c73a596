// The binary form of elements (private to the plist module): a type byte, then the value with
// little-endian numbers; Dict members carry a length-prefixed name.
#pragma once

#include "native/core/plist/form.h"

namespace plist {
class Allocator;
class Element;
} // namespace plist

namespace plist::binary {

Element* readElement(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool hasName,
                     Allocator* allocator, int depth);
bool readValue(Element* element, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, int depth);
void writeElement(form::Sink& out, const Element* element);
void writeValue(form::Sink& out, const Element* element);

} // namespace plist::binary
