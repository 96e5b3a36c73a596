// Helpers that add named values to a container, building them on a preset arena.
#pragma once

#include <cstdint>

namespace plist {

class Allocator;
class Element;

class Serializable {
public:
    static Allocator* getAllocator();
    // Holds a reference on the allocator while it is set; null builds on the heap.
    static void setAllocator(Allocator* allocator);

    // One element named name, attached to parent.
    static void serialize(Element* parent, bool value, const char* name);
    static void serialize(Element* parent, int32_t value, const char* name);
    static void serialize(Element* parent, float value, const char* name);
    static void serialize(Element* parent, const char* text, const char* name);
    static void serialize(Element* parent, const void* bytes, uint32_t size, const char* name);

    // An Array named name holding count unnamed elements with the values in order.
    static void serialize(Element* parent, const bool* values, uint32_t count, const char* name);
    static void serialize(Element* parent, const int32_t* values, uint32_t count, const char* name);
    static void serialize(Element* parent, const float* values, uint32_t count, const char* name);
    static void serialize(Element* parent, const char* const* values, uint32_t count, const char* name);
    static void serialize(Element* parent, const bool* values, int32_t count, const char* name);
    static void serialize(Element* parent, const int32_t* values, int32_t count, const char* name);
    static void serialize(Element* parent, const float* values, int32_t count, const char* name);
    static void serialize(Element* parent, const char* const* values, int32_t count, const char* name);

    // Adds element to parent when parent is an Array or Dict; otherwise destroys element.
    static bool attach(Element* parent, Element* element);
};

} // namespace plist
