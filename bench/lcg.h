// A deterministic stream of numbers for generated benchmark inputs.
#pragma once

#include <cstdint>

namespace bench {

class Lcg {
public:
    explicit Lcg(uint32_t seed) : mState(seed) {}
    uint32_t next() {
        mState = mState * 1664525u + 1013904223u;
        return mState >> 8;
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint32_t mState;
};

} // namespace bench
