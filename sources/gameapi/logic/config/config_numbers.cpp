#include "sources/gameapi/logic/config/config_numbers.h"

#include "native/core/plist/element.h"

#include <cmath>

namespace gameAPI {

int32_t configInt(plist::Elem elem, int32_t fallback) {
    if (elem.getType() == plist::tFloat) return truncatedIntOr(elem.getFloat(0.0f), fallback);
    return elem.getInt(fallback);
}

int32_t truncatedIntOr(double value, int32_t fallback) {
    // Within the range, truncation toward zero is defined; NaN fails both comparisons.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return fallback;
    return int32_t(value);
}

} // namespace gameAPI
