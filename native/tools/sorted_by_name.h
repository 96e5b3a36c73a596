// Bisection over arrays of object pointers kept sorted by getName() (byte-wise, as strcmp): the
// engine's named registries.
#pragma once

#include <cstdint>
#include <cstring>

// Index of the first object whose name does not sort below name.
template <class Array> uint32_t lowerBoundByName(const Array& objects, const char* name) {
    uint32_t low = 0, high = objects.size();
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        if (std::strcmp(objects[mid]->getName(), name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Index of the object of that name, or -1.
template <class Array> int32_t findByName(const Array& objects, const char* name) {
    const uint32_t index = lowerBoundByName(objects, name);
    return index < objects.size() && std::strcmp(objects[index]->getName(), name) == 0 ? int32_t(index) : -1;
}
