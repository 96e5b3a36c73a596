#include "native/core/plist/serializable.h"

#include "native/core/plist/allocator.h"
#include "native/core/plist/element.h"

namespace plist {

namespace {

Allocator* gAllocator = nullptr;

// False when the value could not get its storage.
bool setValue(Bool* element, bool value) {
    element->setValue(value);
    return true;
}
bool setValue(Int* element, int32_t value) {
    element->setValue(value);
    return true;
}
bool setValue(Float* element, float value) {
    element->setValue(value);
    return true;
}
bool setValue(String* element, const char* value) {
    return !value || element->setString(value, -1);
}

// Each element is made whole before it is attached, so one that cannot be made leaves a namesake
// in the parent as it was.
template <class T, class V> void serializeOne(Element* parent, V value, const char* name) {
    T* element = Element::create<T>(name, gAllocator);
    if (!element) return;
    if (!setValue(element, value)) {
        Element::release(element);
        return;
    }
    Serializable::attach(parent, element);
}

template <class T, class V>
void serializeArray(Element* parent, const V* values, uint32_t count, const char* name) {
    Array* array = Element::create<Array>(name, gAllocator);
    if (!array) return;
    if (values && !array->reserve(count)) {
        Element::release(array);
        return;
    }
    for (uint32_t i = 0; values && i < count; ++i) {
        T* element = Element::create<T>(nullptr, gAllocator);
        if (!element || !setValue(element, values[i]) || !array->addValue(element)) {
            Element::release(element);
            Element::release(array);
            return;
        }
    }
    Serializable::attach(parent, array);
}

uint32_t toCount(int32_t count) {
    return count < 0 ? 0 : uint32_t(count);
}

} // namespace

Allocator* Serializable::getAllocator() {
    return gAllocator;
}

void Serializable::setAllocator(Allocator* allocator) {
    if (allocator) allocator->retain();
    if (gAllocator) gAllocator->release();
    gAllocator = allocator;
}

void Serializable::serialize(Element* parent, bool value, const char* name) {
    serializeOne<Bool>(parent, value, name);
}

void Serializable::serialize(Element* parent, int32_t value, const char* name) {
    serializeOne<Int>(parent, value, name);
}

void Serializable::serialize(Element* parent, float value, const char* name) {
    serializeOne<Float>(parent, value, name);
}

void Serializable::serialize(Element* parent, const char* text, const char* name) {
    serializeOne<String>(parent, text, name);
}

void Serializable::serialize(Element* parent, const void* bytes, uint32_t size, const char* name) {
    Data* element = Element::create<Data>(name, gAllocator);
    if (!element) return;
    if (!element->setData(bytes, size)) {
        Element::release(element);
        return;
    }
    attach(parent, element);
}

void Serializable::serialize(Element* parent, const bool* values, uint32_t count, const char* name) {
    serializeArray<Bool>(parent, values, count, name);
}

void Serializable::serialize(Element* parent, const int32_t* values, uint32_t count, const char* name) {
    serializeArray<Int>(parent, values, count, name);
}

void Serializable::serialize(Element* parent, const float* values, uint32_t count, const char* name) {
    serializeArray<Float>(parent, values, count, name);
}

void Serializable::serialize(Element* parent, const char* const* values, uint32_t count, const char* name) {
    serializeArray<String>(parent, values, count, name);
}

void Serializable::serialize(Element* parent, const bool* values, int32_t count, const char* name) {
    serializeArray<Bool>(parent, values, toCount(count), name);
}

void Serializable::serialize(Element* parent, const int32_t* values, int32_t count, const char* name) {
    serializeArray<Int>(parent, values, toCount(count), name);
}

void Serializable::serialize(Element* parent, const float* values, int32_t count, const char* name) {
    serializeArray<Float>(parent, values, toCount(count), name);
}

void Serializable::serialize(Element* parent, const char* const* values, int32_t count, const char* name) {
    serializeArray<String>(parent, values, toCount(count), name);
}

bool Serializable::attach(Element* parent, Element* element) {
    const bool container = parent && (parent->getType() == tArray || parent->getType() == tDict);
    if (container && element && static_cast<Array*>(parent)->addValue(element)) return true;
    Element::release(element);
    return false;
}

} // namespace plist
