// Helpers shared by the plist tests and the plist fuzz targets.
#pragma once

#include "native/core/memory.h"
#include "native/core/plist/plist.h"

#include <cmath>
#include <cstring>
#include <string>

namespace plist_test {

// Deep equality of two trees: types, names (when compareNames), values and member order.
// Floats compare by bits, and every NaN equals every NaN; a String compares by its text.
inline bool treesEqual(const plist::Element* a, const plist::Element* b, bool compareNames = true) {
    if (!a || !b) return a == b;
    if (a->getType() != b->getType()) return false;
    if (compareNames) {
        const char* na = a->getName();
        const char* nb = b->getName();
        if ((na == nullptr) != (nb == nullptr) || (na && strcmp(na, nb) != 0)) return false;
    }
    switch (a->getType()) {
    case plist::tBool:
        return static_cast<const plist::Bool*>(a)->getValue() ==
               static_cast<const plist::Bool*>(b)->getValue();
    case plist::tInt:
        return static_cast<const plist::Int*>(a)->getValue() == static_cast<const plist::Int*>(b)->getValue();
    case plist::tFloat: {
        const float fa = static_cast<const plist::Float*>(a)->getValue();
        const float fb = static_cast<const plist::Float*>(b)->getValue();
        return memcmp(&fa, &fb, sizeof(fa)) == 0 || (std::isnan(fa) && std::isnan(fb));
    }
    case plist::tData: {
        const auto* da = static_cast<const plist::Data*>(a);
        const auto* db = static_cast<const plist::Data*>(b);
        return da->getSize() == db->getSize() &&
               (!da->getSize() || !memcmp(da->getData(), db->getData(), da->getSize()));
    }
    case plist::tString: {
        const auto* sa = static_cast<const plist::String*>(a);
        const auto* sb = static_cast<const plist::String*>(b);
        return sa->getLength() == sb->getLength() &&
               (!sa->getLength() || !memcmp(sa->getData(), sb->getData(), sa->getLength()));
    }
    case plist::tArray:
    case plist::tDict: {
        const auto* ca = static_cast<const plist::Array*>(a);
        const auto* cb = static_cast<const plist::Array*>(b);
        if (ca->getNumElems() != cb->getNumElems()) return false;
        // Array members' names are not stored; Dict members are compared with their keys.
        const bool names = a->getType() == plist::tDict;
        for (uint32_t i = 0; i < ca->getNumElems(); ++i)
            if (!treesEqual(ca->getValue(i), cb->getValue(i), names)) return false;
        return true;
    }
    }
    return false;
}

// A document as bytes (the kiv_malloc buffer of plist::save is freed).
inline std::string saveToString(const plist::Element* root, bool binary) {
    uint32_t size = 0;
    void* buf = plist::save(root, binary, &size);
    std::string bytes = buf ? std::string(static_cast<const char*>(buf), size) : std::string();
    kiv_free(buf);
    return bytes;
}

inline plist::Element* loadString(const std::string& bytes) {
    return plist::load(bytes.data(), uint32_t(bytes.size()));
}

} // namespace plist_test
