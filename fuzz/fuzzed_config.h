// Config trees from fuzzed bytes, shared by the fuzz targets of the game model: values of every
// plist type under keys a target's readers look for, floats with NaN, infinities and bounds, and
// the action sender that answers every send itself.
#pragma once

#include "native/core/plist/elem.h"
#include "native/network/gsprotocol/gsprotocol.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <iterator>
#include <limits>

namespace fuzz {

typedef const char* (*WordPicker)(FuzzedDataProvider& in); // a key or text of the readers

inline float fuzzFloat(FuzzedDataProvider& in) {
    const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             3e38f,
                             -3e38f,
                             2147483648.0f,
                             0.5f,
                             -0.25f,
                             1.5f};
    if (in.ConsumeBool()) return special[in.ConsumeIntegralInRange<size_t>(0, std::size(special) - 1)];
    return in.ConsumeFloatingPoint<float>();
}

// One value under `name` of a dict (or appended to an array when name is null); containers only
// while depth is above 0.
inline void addValue(const plist::Elem& parent, const char* name, FuzzedDataProvider& in, int depth,
                     WordPicker word) {
    switch (in.ConsumeIntegralInRange<int>(0, depth > 0 ? 6 : 4)) {
    case 0:
        parent.addInt(name, in.ConsumeIntegral<int32_t>());
        break;
    case 1:
        parent.addFloat(name, fuzzFloat(in));
        break;
    case 2:
        parent.addString(name, in.ConsumeBool() ? word(in) : in.ConsumeRandomLengthString(16).c_str());
        break;
    case 3:
        parent.addBool(name, in.ConsumeBool());
        break;
    case 4:
        parent.addInt(name, in.ConsumeIntegralInRange<int32_t>(-2, 200));
        break;
    case 5: {
        const plist::Elem array = parent.addArray(name);
        for (int count = in.ConsumeIntegralInRange<int>(0, 6); count > 0; --count)
            addValue(array, nullptr, in, depth - 1, word);
        break;
    }
    default: {
        const plist::Elem dict = parent.addDict(name);
        for (int count = in.ConsumeIntegralInRange<int>(0, 8); count > 0; --count)
            addValue(dict, word(in), in, depth - 1, word);
        break;
    }
    }
}

// Sends of the queued actions are answered here and dropped: nothing leaves the process.
inline GSProtocol::Request* dropSend(const char*, GSProtocol::Queue*) {
    static GSProtocol::Request handle;
    return &handle;
}

} // namespace fuzz
