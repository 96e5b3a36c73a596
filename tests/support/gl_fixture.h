// A GL context for pixel tests: a hidden SDL window with an OpenGL context and GLEW, drawing into
// an offscreen colour and depth buffer of the asked size. GL errors reported by the driver's debug
// output fail the running test unless a case allows them. Needs a display (Xvfb under make test).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace test {

struct Rgba {
    int r, g, b, a;
};

class GLFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override;    // makes the context current with a fresh offscreen target
    void TearDown() override; // drops the target

    // The target's pixels, rows from the top, 0xAABBGGRR in memory order R, G, B, A.
    std::vector<uint32_t> readPixels() const;
    Rgba pixel(int x, int y) const; // y from the top
    void allowGLErrors(bool allow); // while set, reported GL errors do not fail the test

private:
    unsigned mFramebuffer = 0;
    unsigned mColor = 0;
    unsigned mDepth = 0;
};

// EXPECT that a pixel is within 2 of the expected channels.
#define EXPECT_RGBA_NEAR(actual, er, eg, eb, ea)                                                             \
    do {                                                                                                     \
        const ::test::Rgba a_ = (actual);                                                                    \
        EXPECT_NEAR(a_.r, er, 2);                                                                            \
        EXPECT_NEAR(a_.g, eg, 2);                                                                            \
        EXPECT_NEAR(a_.b, eb, 2);                                                                            \
        EXPECT_NEAR(a_.a, ea, 2);                                                                            \
    } while (0)

} // namespace test
