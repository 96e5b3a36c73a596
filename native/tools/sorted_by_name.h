// Registries kept sorted by name (strcmp order): the first entry whose name is not less than a
// key, and the entry of exactly that name. Items are pointers to objects with getName().
#pragma once

#include <cstdint>
#include <cstring>

template <class Array> uint32_t lowerBoundByName(const Array& items, const char* name) {
    uint32_t low = 0, high = items.size();
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        if (std::strcmp(items[mid]->getName(), name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The index of the entry of exactly that name, or -1.
template <class Array> int32_t findIndexByName(const Array& items, const char* name) {
    const uint32_t at = lowerBoundByName(items, name);
    return at < items.size() && std::strcmp(items[at]->getName(), name) == 0 ? int32_t(at) : -1;
}

// The entry of exactly that name, or null.
template <class Array> auto findByName(const Array& items, const char* name) {
    const int32_t at = findIndexByName(items, name);
    return at >= 0 ? items[uint32_t(at)] : nullptr;
}
