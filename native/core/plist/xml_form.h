// The XML form of elements (private to the plist module): tab-indented property-list tags.
#pragma once

#include "native/core/plist/form.h"

namespace plist {
class Allocator;
class Element;
} // namespace plist

namespace plist::xml {

// The reader starts at a '<' and ends each element at the next '<' after it.
Element* readElement(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool hasName,
                     Allocator* allocator, int depth);
bool readValue(Element* element, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, int depth);
void writeElement(form::Sink& out, const Element* element, int indent);
void writeValue(form::Sink& out, const Element* element, int indent);

} // namespace plist::xml
