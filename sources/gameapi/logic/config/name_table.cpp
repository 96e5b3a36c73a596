/*
 * Translates between names and values, where a value is the name's position in the list. A miss
 * therefore returns the count, which no real name can have.
 */
#include "sources/gameapi/logic/config/name_table.h"

#include "native/core/assert.h"

#include <cstring>

namespace gameAPI {

int valueOfName(std::span<const char* const> names, const char* name, const char* failure) {
    // A null name ends the loop at once and is reported like an unknown one.
    for (size_t value = 0; name && value < names.size(); ++value)
        if (std::strcmp(names[value], name) == 0) return int(value);
    KIV_REPORT_MSG(false, failure);
    return int(names.size());
}

int valueOfName(NameOfValue nameOf, int count, const char* name, const char* failure) {
    for (int value = 0; name && value < count; ++value) {
        // The callback may return null for a value, which is skipped.
        const char* candidate = nameOf(value);
        if (candidate && std::strcmp(candidate, name) == 0) return value;
    }
    KIV_REPORT_MSG(false, failure);
    return count;
}

const char* nameOfValue(std::span<const char* const> names, int value, const char* failure) {
    if (!KIV_REPORT_MSG(value >= 0 && size_t(value) < names.size(), failure)) return "";
    return names[size_t(value)];
}

} // namespace gameAPI
