#include "native/tools/flag_set.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace flag_set_test {

namespace {

// Exposes the per-bit bools that are otherwise only for the debugger.
template <class MASK> struct Inspect : FlagSet<MASK> {
    using FlagSet<MASK>::FlagSet;
    // Bit i set in the result when bool i is true.
    unsigned bools() const {
        unsigned result = 0;
        for (int i = 0; i < FlagSet<MASK>::kNumBits; ++i)
            if (this->mFlagBools[i]) result |= 1u << i;
        return result;
    }
};

TEST(FlagSet, AnyOfTheBitsCounts) {
    Inspect<uint8_t> flags;
    EXPECT_EQ(flags.getFlags(), 0);
    EXPECT_EQ(flags.bools(), 0u);
    flags.addFlag(0x05);
    EXPECT_TRUE(flags.hasFlag(0x04));
    EXPECT_FALSE(flags.hasFlag(0x02));
    EXPECT_TRUE(flags.hasFlag(0x06));
    EXPECT_EQ(flags.bools(), 0x05u);
    flags.removeFlag(0x04);
    EXPECT_EQ(flags.getFlags(), 0x01);
    EXPECT_EQ(flags.bools(), 0x01u);
}

TEST(FlagSet, BoolsFollowEveryChange) {
    Inspect<uint8_t> initial(0x81);
    EXPECT_EQ(initial.bools(), 0x81u);
    initial.setFlag(0x80, false);
    initial.setFlag(0x10, true);
    EXPECT_EQ(initial.getFlags(), 0x11);
    EXPECT_EQ(initial.bools(), 0x11u);
    initial.setFlags(0x42);
    EXPECT_EQ(initial.bools(), 0x42u);

    Inspect<uint16_t> wide;
    wide.addFlag(0x8001);
    EXPECT_TRUE(wide.hasFlag(0x8000));
    EXPECT_EQ(wide.bools(), 0x8001u);
    wide.removeFlag(0xFFFF);
    EXPECT_EQ(wide.getFlags(), 0);
    EXPECT_EQ(wide.bools(), 0u);
}

} // namespace

} // namespace flag_set_test
