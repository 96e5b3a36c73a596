// A bit mask with one plain bool per bit kept equal to the bit, so each flag reads (and shows in a
// debugger) as a bool. MASK and FLAG are the same unsigned integer type.
#pragma once

#include <cstdint>

template <class MASK, class FLAG = MASK> class FlagSet {
public:
    static constexpr int kNumBits = (int)sizeof(MASK) * 8;

    FlagSet() { _updateFlagBools(); }
    explicit FlagSet(MASK mask) : mFlags(mask) { _updateFlagBools(); }

    void addFlag(FLAG bits) {
        mFlags = (MASK)(mFlags | bits);
        _updateFlagBools();
    }
    void removeFlag(FLAG bits) {
        mFlags = (MASK)(mFlags & ~bits);
        _updateFlagBools();
    }
    void setFlag(FLAG bits, bool on) { on ? addFlag(bits) : removeFlag(bits); }
    bool hasFlag(FLAG bits) const { return (mFlags & bits) != 0; } // any of the bits
    MASK getFlags() const { return mFlags; }
    void setFlags(MASK mask) { // replaces the whole mask
        mFlags = mask;
        _updateFlagBools();
    }

    void _updateFlagBools() {
        for (int i = 0; i < kNumBits; ++i)
            mFlagBools[i] = hasFlag((FLAG)((MASK)1 << i));
    }

protected:
    MASK mFlags = 0;
    bool mFlagBools[kNumBits];
};
