/*
 * Checks textures on both back ends: creation limits, the registry, fills, padding, partial
 * writes, framebuffer copies, error reports and rendered text. OpenGL tests read texels back
 * through readBack; Direct3D tests run on a recording device and inspect its calls and stored
 * levels. The recorder names textures by creation order, so a test that looks up "tex1" needs its
 * texture to be the first one made. When the back end refuses a texture, the caller still gets an
 * object that carries the error and has to be released, while a refusal by the registry gives
 * null.
 */
#include "native/graphics/render/dx9/texture_dx.h"
#include "native/graphics/render/es/texture_es.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/graphics/textureloader.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/text_rasteriser_stub.h"

#include <cstring>

namespace texture_test {

using Bytes = std::vector<uint8_t>;
using dx9::recorder::calls;
using test::DXRenderFixture;
using test::GLRenderFixture;

// The texels of a GL texture's level 0, read back in the texture's own format and type.
Bytes readBack(Texture* texture, GLenum format, GLenum type, unsigned bytesPerTexel) {
    // Sized from the stored sides, which may be padded: a 3 x 2 image at 2 bytes per texel is
    // stored as 4 x 2 and gives 16 bytes.
    Bytes out(size_t(texture->getWidth()) * texture->getHeight() * bytesPerTexel);
    // The cast holds only under the OpenGL fixture, where textures are TextureES objects.
    glBindTexture(GL_TEXTURE_2D, static_cast<TextureES*>(texture)->getHandle());
    // With GL's default alignment of 4, a row of two RGB texels would take 8 bytes instead of 6
    // and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// A registered texture straight from the back end, compressed formats included.
Texture* makeRaw(int format, unsigned width, unsigned height, const void* texels, unsigned size,
                 const char* name) {
    // Goes around Texture::create, which refuses a colour fill of a compressed format. The outcome
    // of createImpl is left in the texture's error, and the texture is registered whether or not
    // the upload worked.
    Texture* t = Texture::createTexture(name);
    if (t) t->createImpl(format, width, height, texels, size);
    return Texture::addTexture(t);
}

// The top level of a recorded Direct3D texture as tight rows of rowBytes.
Bytes recordedLevel(Texture* texture, unsigned rowBytes, unsigned rows) {
    // The level read is that of "tex1" whatever texture is passed, so the caller's texture must be
    // the first one created in its test.
    uint32_t pitch = 0;
    const Bytes level = dx9::recorder::textureLevel("tex1", &pitch);
    (void)texture;
    Bytes out;
    // Row r starts at r * pitch, and just its first rowBytes are kept: at a pitch of 64 and 8
    // bytes a row, row 1 is bytes 64 to 71. A level that is too short ends the loop early, so the
    // comparison in the test fails instead of the read leaving the buffer.
    for (unsigned r = 0; r < rows && size_t(r) * pitch + rowBytes <= level.size(); ++r)
        out.insert(out.end(), level.begin() + long(r) * pitch, level.begin() + long(r) * pitch + rowBytes);
    return out;
}

// Static tables, usable without a device. Both DXT1 formats report no alpha, tfDXT1A included.
TEST(TextureTables, FormatPropertiesAndErrorTexts) {
    const struct {
        int format;
        bool compressed, alpha;
        int bits;
    } formats[] = {{Texture::tfRGBA8888, false, true, 32}, {Texture::tfRGBA4444, false, true, 16},
                   {Texture::tfRGB888, false, false, 24},  {Texture::tfRGB565, false, false, 16},
                   {Texture::tfPVRTC2, true, true, 2},     {Texture::tfDXT1, true, false, 4},
                   {Texture::tfDXT1A, true, false, 4},     {Texture::tfDXT5, true, true, 8}};
    for (const auto& f : formats) {
        EXPECT_EQ(Texture::isCompressed(f.format), f.compressed) << f.format;
        EXPECT_EQ(Texture::hasAlpha(f.format), f.alpha) << f.format;
        EXPECT_EQ(Texture::getBitsPerPixel(f.format), f.bits) << f.format;
    }
    const struct {
        int code;
        const char* text;
    } errors[] = {{0, "OK"},
                  {3, "Size not power of two"},
                  {7, "Unknown"},
                  {8, "Unknown error!"},
                  {-1, "Unknown error!"}};
    for (const auto& e : errors)
        EXPECT_STREQ(Texture::getErrorText(e.code), e.text) << e.code;
    test::AssertCapture asserts;
    // numFormats is one past the last format, so it must trip the range assert and still return 0.
    // The capture lets the test go on after the assert.
    EXPECT_EQ(Texture::getBitsPerPixel(Texture::numFormats), 0);
    EXPECT_TRUE(asserts.has("format >= 0 && format < numFormats"));
    // Block formats round up to whole 4 x 4 blocks: 2 x 2 texels at 4 bits would be 2 bytes, but
    // one DXT1 block takes 8.
    EXPECT_EQ(Texture::imageSize(Texture::tfDXT1A, 2, 2), 8u);
    EXPECT_EQ(Texture::imageSize(Texture::tfDXT5, 4, 4), 16u);
    EXPECT_EQ(Texture::imageSize(Texture::tfRGBA8888, 2048, 2048), 16777216u);
}

// A plain TEST, so no render has set the registry up. It relies on earlier tests having shut
// theirs down.
TEST(TextureRegistry, RefusesBeforeInit) {
    test::LogCapture log;
    EXPECT_EQ(Texture::createTexture("a"), nullptr);
    EXPECT_TRUE(log.contains("Fail to create texture! Texture subsystem not initialized!"));
    EXPECT_EQ(Texture::getMaxTextureSize(), 0);
}

TEST_F(DXRenderFixture, TextureNamesAreCheckedAndGenerated) {
    test::LogCapture log;
    // 127 characters is the longest name accepted.
    const std::string name127(127, 'a'), name128(128, 'b');
    Texture* ok = Texture::create(Texture::tfRGBA8888, 1, 1, 0u, name127.c_str());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(Texture::create(Texture::tfRGBA8888, 1, 1, 0u, name128.c_str()), nullptr);
    EXPECT_TRUE(log.contains("Fail to create texture! Texture name is invalid!"));
    Texture* generated = Texture::create(Texture::tfRGBA8888, 1, 1, 0u, "");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(std::string(generated->getName()).rfind("_tex_", 0), 0u);
    // A taken name is refused with null, and the texture already registered under it stays, as the
    // lookup below shows.
    EXPECT_EQ(Texture::create(Texture::tfRGBA8888, 1, 1, 0u, name127.c_str()), nullptr);
    EXPECT_TRUE(log.contains("Texture with name '" + name127 + "' already exist!"));
    EXPECT_EQ(Texture::get(name127.c_str()), ok);
    EXPECT_EQ(Texture::get(""), nullptr);
    EXPECT_EQ(Texture::get(nullptr), nullptr);
    // The two refused creations left no entry behind.
    EXPECT_EQ(Texture::getTexturesCount(), 2);
    EXPECT_EQ(Texture::getMaxTextureSize(), 2048);
    // Dropping the last reference also takes the texture out of the registry, so its name is no
    // longer found.
    ok->release();
    EXPECT_EQ(Texture::get(name127.c_str()), nullptr);
    generated->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(DXRenderFixture, TextureRegistryHolds2048SortedByName) {
    test::LogCapture log;
    std::vector<Texture*> all;
    for (int i = 0; i < 2048; ++i) {
        char name[16];
        // 7919 is odd and 2048 is a power of two, so the products run through each number from 0
        // to 2047 once. The names are therefore unique but arrive out of order: t0000, t1775,
        // t1502, t1229.
        std::snprintf(name, sizeof(name), "t%04d", (i * 7919) % 2048);
        all.push_back(Texture::create(Texture::tfRGBA8888, 1, 1, 0u, name));
        ASSERT_NE(all.back(), nullptr) << i;
    }
    EXPECT_EQ(Texture::create(Texture::tfRGBA8888, 1, 1, 0u, "extra"), nullptr);
    EXPECT_TRUE(log.contains("Fail to create texture! Max number of  textures reached!"));
    EXPECT_EQ(Texture::getTexturesCount(), 2048);
    // Strictly smaller, so this proves both the order and the absence of duplicates.
    for (unsigned i = 1; i < 2048; ++i)
        EXPECT_LT(std::strcmp(Texture::getByIndex(i - 1)->getName(), Texture::getByIndex(i)->getName()), 0);
    // Released in creation order, which is scattered across the sorted registry, so entries leave
    // from its middle as well as its ends.
    for (Texture* t : all)
        t->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

// The creation limits of both back ends, by format and size.
struct LimitCase {
    int format;
    unsigned width, height;
    int error;
    // Sides after padding; read only for cases that succeed.
    unsigned storedWidth, storedHeight;
};
// Uncompressed sides grow to the next power of two (300 x 200 to 512 x 256, 3 x 5 to 4 x 8), while
// a compressed image cannot be padded and is refused instead. 2048 is the largest side, a side of
// 0 is invalid, and neither back end takes PVRTC. A 2 x 2 DXT1A image is smaller than its block
// but still accepted.
const LimitCase kLimits[] = {
    {Texture::tfRGBA8888, 2049, 1, Texture::teInvalidParam, 0, 0},
    {Texture::tfRGBA8888, 2048, 2048, Texture::teOK, 2048, 2048},
    {Texture::tfRGBA8888, 0, 4, Texture::teInvalidParam, 0, 0},
    {Texture::tfPVRTC4, 4, 4, Texture::teInvalidFormat, 0, 0},
    {Texture::tfDXT5, 300, 200, Texture::teSizeNotPowerOfTwo, 0, 0},
    {Texture::tfDXT5, 256, 256, Texture::teOK, 256, 256},
    {Texture::tfDXT1A, 2, 2, Texture::teOK, 2, 2},
    {Texture::tfRGBA8888, 300, 200, Texture::teOK, 512, 256},
    {Texture::tfRGB888, 3, 5, Texture::teOK, 4, 8},
};

void checkLimits() {
    for (const LimitCase& c : kLimits) {
        const uint64_t size = Texture::imageSize(c.format, c.width, c.height);
        // The extra byte keeps the buffer non-empty for the case with a side of 0, so the refusal
        // comes from the side and not from a null pointer.
        Bytes texels(size_t(size) + 1, 0x5A);
        // Each round uses the same name, which works because the texture of the round before has
        // been released.
        Texture* t = makeRaw(c.format, c.width, c.height, texels.data(), unsigned(size), "limit");
        // Refused cases also return a texture, since these limits belong to the back end and not
        // to the registry.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getError(), c.error) << c.format << " " << c.width << "x" << c.height;
        if (c.error == Texture::teOK) {
            EXPECT_EQ(t->getWidth(), c.storedWidth);
            EXPECT_EQ(t->getHeight(), c.storedHeight);
        }
        t->release();
    }
}

TEST_F(DXRenderFixture, TextureLimitsOnDirect3D) {
    test::AssertCapture asserts;
    checkLimits();
}

TEST_F(GLRenderFixture, TextureLimitsOnOpenGL) {
    checkLimits();
}

TEST_F(DXRenderFixture, TextureCreateRefusesFormatsSizesAndScriptSizes) {
    test::LogCapture log;
    Texture* dxt = Texture::create(Texture::tfDXT5, 4, 4, 0xFFFFFFFFu, "dxt");
    ASSERT_NE(dxt, nullptr);
    EXPECT_EQ(dxt->getError(), Texture::teInvalidFormat);
    // numFormats stands for having no format. A refused texture keeps it and adds nothing to the
    // used memory.
    EXPECT_EQ(dxt->getFormat(), Texture::numFormats);
    EXPECT_EQ(Texture::getUsedMemory(), 0u);
    // Sides that would overflow the fill are refused before any allocation.
    Texture* huge = Texture::create(Texture::tfRGBA8888, 0x10000, 0x10000, 0xFFu, "huge");
    // 0x10000 x 0x10000 x 4 is 2^34, which wraps to 0 in 32 bits and would ask for an empty fill
    // buffer.
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->getError(), Texture::teInvalidParam);
    // 3 bytes are passed where 2 x 2 x 4 = 16 are needed.
    Texture* wrongSize = Texture::create(Texture::tfRGBA8888, 2, 2, "abc", 3, "wrong");
    ASSERT_NE(wrongSize, nullptr);
    EXPECT_EQ(wrongSize->getError(), Texture::teInvalidParam);
    EXPECT_TRUE(log.contains("Invalid texels size while creating texture"));
    Texture* good = Texture::create(Texture::tfRGB565, 4, 2, 0xFF000000u, "good");
    // The three refused textures are still alive here, and the good one alone is counted.
    EXPECT_EQ(Texture::getUsedMemory(), 4u * 2 * 2);
    for (Texture* t : {dxt, huge, wrongSize, good})
        t->release();
}

TEST_F(GLRenderFixture, TextureFillColoursReadBack) {
    // ARGB with four distinct channels: alpha 0xFF, red 0x10, green 0x20, blue 0x30; GL reads
    // red first.
    const uint32_t colour = 0xFF102030u;
    // For 565 the channels shrink to 2, 8 and 6, giving 2 << 11 | 8 << 5 | 6 = 0x1106, stored low
    // byte first as 06 11. For 4444 they become 1, 2, 3 and F, giving 0x123F, stored as 3F 12.
    const struct {
        int format;
        GLenum glFormat, type;
        unsigned bytes;
        Bytes texel;
    } cases[] = {
        {Texture::tfRGBA8888, GL_RGBA, GL_UNSIGNED_BYTE, 4, {0x10, 0x20, 0x30, 0xFF}},
        {Texture::tfRGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, {0x06, 0x11}},
        {Texture::tfRGBA4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, {0x3F, 0x12}},
        {Texture::tfRGB888, GL_RGB, GL_UNSIGNED_BYTE, 3, {0x10, 0x20, 0x30}},
    };
    for (const auto& c : cases) {
        Texture* t = Texture::create(c.format, 3, 2, colour, "fill");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->getError(), Texture::teOK) << c.format;
        const Bytes texels = readBack(t, c.glFormat, c.type, c.bytes);
        ASSERT_EQ(texels.size(), size_t(4 * 2 * c.bytes));
        // The image is 3 wide and stored 4 wide, so column 3 is padding and must be zero instead
        // of the fill colour.
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 4; ++x) {
                const Bytes texel(texels.begin() + (y * 4 + x) * c.bytes,
                                  texels.begin() + (y * 4 + x + 1) * c.bytes);
                EXPECT_EQ(texel, x < 3 ? c.texel : Bytes(c.bytes, 0))
                    << "format " << c.format << " at " << x << "," << y;
            }
        t->release();
    }
}

TEST_F(DXRenderFixture, TextureFillColoursInDirect3DOrder) {
    // The same colour on the recording device: A8R8G8B8 and A4R4G4B4 keep ARGB, 24-bit texels
    // are converted to B, G, R, 255 on upload.
    const uint32_t colour = 0xFF102030u;
    // A4R4G4B4 puts alpha in the top bits: F, 1, 2, 3 make 0xF123, stored as 23 F1, where OpenGL
    // has 3F 12. The 565 layout is the same on both back ends.
    const struct {
        int format;
        unsigned bytes;
        Bytes texel;
    } cases[] = {
        {Texture::tfRGBA8888, 4, {0x30, 0x20, 0x10, 0xFF}},
        {Texture::tfRGB565, 2, {0x06, 0x11}},
        {Texture::tfRGBA4444, 2, {0x23, 0xF1}},
        {Texture::tfRGB888, 4, {0x30, 0x20, 0x10, 0xFF}},
    };
    int index = 0;
    for (const auto& c : cases) {
        Texture* t = Texture::create(c.format, 2, 1, colour, "fill");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->getError(), Texture::teOK) << c.format;
        // Releasing a texture does not free its recorder name, so the second case is "tex2" even
        // though "tex1" is gone.
        const std::string object = "tex" + std::to_string(++index);
        const Bytes level = dx9::recorder::textureLevel(object.c_str());
        ASSERT_GE(level.size(), size_t(c.bytes)) << c.format;
        EXPECT_EQ(Bytes(level.begin(), level.begin() + c.bytes), c.texel) << "format " << c.format;
        t->release();
    }
}

TEST_F(GLRenderFixture, TexturePaddingKeepsTheImageTopLeft) {
    // Values run from 1 to 251, so no image byte can pass for the zero padding. A row is 400
    // bytes, which is no multiple of 251, so neighbouring rows differ and a wrong stride shows.
    Bytes pixels(100 * 60 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(1 + i % 251);
    Texture* t =
        Texture::create(Texture::tfRGBA8888, 100, 60, pixels.data(), unsigned(pixels.size()), "padded");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWidth(), 128u);
    EXPECT_EQ(t->getHeight(), 64u);
    const Bytes texels = readBack(t, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 128; ++x)
            for (unsigned c = 0; c < 4; ++c) {
                // The stored texels have a stride of 128 and the source one of 100. Texel (99, 59)
                // is the last of the image; (100, 0) and (0, 60) are already padding.
                const uint8_t expected = x < 100 && y < 60 ? pixels[(y * 100 + x) * 4 + c] : 0;
                ASSERT_EQ(texels[(y * 128 + x) * 4 + c], expected) << x << "," << y;
            }
    // The padded size is what counts: 32768 bytes, not the 24000 of the image.
    EXPECT_EQ(Texture::getUsedMemory(), 128u * 64 * 4);
    t->release();
}

TEST_F(GLRenderFixture, TextureWriteTexelsChecksItsRectangle) {
    Texture* t = Texture::create(Texture::tfRGB888, 8, 4, 0u, "rgb");
    ASSERT_NE(t, nullptr);
    // Rows of 9 bytes, tightly packed. An upload with an alignment of 4 would look for the second
    // row at byte 12.
    const uint8_t odd[3 * 3 * 2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // The first rectangle ends exactly at the right and bottom edges (5 + 3 = 8, 2 + 2 = 4). The
    // next two pass an edge by one texel. With x = 0xFFFFFFFF the sum x + w wraps to 1, so a plain
    // 32-bit bounds check would let it through.
    const struct {
        unsigned x, y, w, h;
        const void* data;
        bool ok;
    } cases[] = {
        {5, 2, 3, 2, odd, true},      {6, 0, 3, 1, odd, false},
        {0, 3, 1, 2, odd, false},     {0xFFFFFFFFu, 0, 2, 1, odd, false},
        {0, 0, 1, 1, nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t->writeTexels(c.x, c.y, c.w, c.h, c.data), c.ok) << c.x << "," << c.y;
    // Read after all the calls, so it also shows that the refused ones did not disturb the
    // accepted rectangle.
    const Bytes texels = readBack(t, GL_RGB, GL_UNSIGNED_BYTE, 3);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_EQ(texels[((2 + y) * 8 + 5 + x) * 3 + c], odd[(y * 3 + x) * 3 + c]);
    EXPECT_EQ(texels[0], 0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    const uint8_t blocks[16] = {};
    Texture* dxt = makeRaw(Texture::tfDXT5, 4, 4, blocks, 16, "dxt5");
    ASSERT_EQ(dxt->getError(), Texture::teOK);
    // Partial writes are refused for compressed formats, even when the rectangle covers the whole
    // texture.
    EXPECT_FALSE(dxt->writeTexels(0, 0, 4, 4, blocks));
    dxt->release();
    t->release();
}

TEST_F(GLRenderFixture, TextureSecondCreateImplIsRefused) {
    test::LogCapture log;
    Texture* t = Texture::create(Texture::tfRGBA8888, 2, 2, 0xFFFFFFFFu, "twice");
    const GLuint handle = static_cast<TextureES*>(t)->getHandle();
    const uint32_t texels[4] = {};
    // The arguments are valid by themselves, so the refusal can come only from the handle that
    // already exists.
    t->createImpl(Texture::tfRGBA8888, 2, 2, texels, 16);
    EXPECT_EQ(t->getError(), Texture::teInvalidState);
    EXPECT_TRUE(log.contains("Create texture handle fail, because its already exists!"));
    // The first GL texture stays attached to the object instead of being replaced and lost.
    EXPECT_EQ(static_cast<TextureES*>(t)->getHandle(), handle);
    t->release();
}

// Copies from the framebuffer land at the clamped corner, one texel short of the asked size in
// each direction and never beyond the texture; the clamped values go back to the caller.
TEST_F(GLRenderFixture, TextureCopiesFromTheFramebuffer) {
    // Every pixel of the framebuffer's bottom-left 16 x 16 has its own colour.
    glEnable(GL_SCISSOR_TEST);
    // glClear respects the scissor box, so each clear paints one pixel. Red is x * 15 and green y
    // * 15, at most 225, so every pair of coordinates has its own colour.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            glScissor(x, y, 1, 1);
            glClearColor(float(x * 15) / 255.0f, float(y * 15) / 255.0f, 100.0f / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    glDisable(GL_SCISSOR_TEST);
    const std::vector<uint32_t> frame = readPixels(); // rows from the top
    // GL counts y from the bottom while the rows of frame start at the top, hence the flip.
    auto framePixel = [&](unsigned x, unsigned y) { return frame[size_t(kHeight - 1 - y) * kWidth + x]; };
    // Red is 3 * 15 = 0x2D, green 2 * 15 = 0x1E and blue 100 = 0x64, with red in the lowest byte.
    // This checks the flip and the channel order before the cases rely on them.
    ASSERT_EQ(framePixel(3, 2), 0xFF641E2Du);

    // In each direction the copy takes the smaller of size - 1 and the room left after the corner.
    // In the fourth case the size 12 is clamped to 8, and min(7, 8 - 2) gives 6. In the fifth the
    // corner 9 becomes 7, and min(2, 8 - 7) gives 1. A size of 0 must copy nothing, because
    // subtracting one from it unsigned would wrap.
    const struct {
        glm::uvec2 dst, size, src;
        glm::uvec2 dstAfter, sizeAfter; // written back
        unsigned w, h;                  // texels copied
        bool asserts;
    } cases[] = {
        {{1, 2}, {4, 3}, {2, 1}, {1, 2}, {4, 3}, 3, 2, false},
        {{0, 0}, {8, 8}, {5, 6}, {0, 0}, {8, 8}, 7, 7, false},
        {{5, 6}, {8, 8}, {0, 0}, {5, 6}, {8, 8}, 3, 2, false}, // cut at the texture's edge
        {{2, 1}, {12, 3}, {4, 4}, {2, 1}, {8, 3}, 6, 2, true}, // size clamped
        {{9, 3}, {3, 3}, {1, 1}, {7, 3}, {3, 3}, 1, 2, true},  // corner clamped to the last texel
        {{2, 2}, {1, 1}, {0, 0}, {2, 2}, {1, 1}, 0, 0, false}, // one texel asked: nothing copied
        {{2, 2}, {0, 4}, {0, 0}, {2, 2}, {0, 4}, 0, 0, false},
    };
    for (const auto& c : cases) {
        Texture* t = Texture::create(Texture::tfRGBA8888, 8, 8, 0u, "copy");
        ASSERT_NE(t, nullptr);
        // Working copies, because the call writes the clamped values back into its first two
        // arguments.
        glm::uvec2 dst = c.dst, size = c.size;
        test::AssertCapture asserts;
        t->copyFromFramebuffer(dst, size, c.src);
        // Clamping the corner or the size asserts once; a copy merely cut at the texture's edge
        // does not.
        EXPECT_EQ(asserts.count(), c.asserts ? 1u : 0u) << c.dst.x << "," << c.dst.y;
        EXPECT_EQ(dst, c.dstAfter);
        EXPECT_EQ(size, c.sizeAfter);
        const Bytes texels = readBack(t, GL_RGBA, GL_UNSIGNED_BYTE, 4);
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x) {
                // Uses the corner as written back. The texel there matches the framebuffer pixel
                // at src, and everything outside the rectangle keeps the zero fill.
                const bool copied = x >= dst.x && x < dst.x + c.w && y >= dst.y && y < dst.y + c.h;
                uint32_t texel = 0;
                std::memcpy(&texel, &texels[(y * 8 + x) * 4], 4);
                EXPECT_EQ(texel, copied ? framePixel(c.src.x + x - dst.x, c.src.y + y - dst.y) : 0u)
                    << "case " << c.dst.x << "," << c.dst.y << " texel " << x << "," << y;
            }
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        t->release();
    }
}

// The listing names every texture with a format, in name order, with its stored size and bytes.
TEST_F(DXRenderFixture, TextureDebugListingLogsSizesAndTheTotal) {
    test::LogCapture quiet;
    // Created out of name order, so the sorted lines expected below can come only from the
    // registry.
    Texture* textures[] = {
        Texture::create(Texture::tfRGB888, 100, 60, 0u, "c_padded"), // stored as 128 x 64
        Texture::create(Texture::tfRGBA8888, 3, 2, 0u, "a_rgba"),    // 4 x 2
        Texture::create(Texture::tfDXT5, 4, 4, 0u, "b_refused"),     // no format: not listed
        makeRaw(Texture::tfDXT1, 4, 4, Bytes(8).data(), 8, "b_dxt1"),
        Texture::create(Texture::tfRGB565, 4, 4, 0u, "d_565"),
    };
    for (Texture* t : textures)
        ASSERT_NE(t, nullptr);
    ASSERT_EQ(textures[2]->getFormat(), Texture::numFormats);
    test::LogCapture log;
    Texture::_debugPrintAllTextures();
    const std::string text = log.text();
    // The RGB texture is listed at 3 bytes a texel (128 x 64 x 3 = 24576), although Direct3D
    // stores it at 4. The total is 32 + 8 + 24576 + 32 = 24648.
    const char* lines[] = {
        "texture name: 'a_rgba', size: 4x2, texture mem size: 32 \n",
        "texture name: 'b_dxt1', size: 4x4, texture mem size: 8 \n",
        "texture name: 'c_padded', size: 128x64, texture mem size: 24576 \n",
        "texture name: 'd_565', size: 4x4, texture mem size: 32 \n",
        "total texture mem size: 24648\n",
    };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in order in:\n" << text;
        // The search for the next line starts behind this one, so lines in the wrong order are not
        // found.
        if (found != std::string::npos) at = found + std::strlen(line);
    }
    EXPECT_EQ(text.find("b_refused"), std::string::npos);
    EXPECT_EQ(log.countOf("texture name: "), 4u);
    EXPECT_EQ(Texture::getUsedMemory(), 24648u);
    for (Texture* t : textures)
        t->release();
}

TEST_F(DXRenderFixture, TextureDXCopiesAtThePitchAndConvertsRgb) {
    // 24-bit texels become B, G, R, 255; rows land at the level's pitch (64 bytes here).
    const uint8_t rgb[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    Texture* t = Texture::create(Texture::tfRGB888, 2, 2, rgb, sizeof(rgb), "rgb");
    ASSERT_EQ(t->getError(), Texture::teOK);
    EXPECT_EQ(recordedLevel(t, 8, 2),
              (Bytes{30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255, 120, 110, 100, 255}));
    // 21 is D3DFMT_A8R8G8B8: the 24-bit image is created as a 32-bit texture.
    EXPECT_EQ(calls("CreateTexture"), (std::vector<std::string>{"CreateTexture(2, 2, 0, 0, 21, 1)"}));
    const uint8_t one[3] = {1, 2, 3};
    // A partial write goes through the same conversion: 1, 2, 3 lands as 3, 2, 1, 255 in the last
    // texel and the other three stay as they were.
    EXPECT_TRUE(t->writeTexels(1, 1, 1, 1, one));
    EXPECT_EQ(recordedLevel(t, 8, 2),
              (Bytes{30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255, 3, 2, 1, 255}));
    t->release();
}

TEST_F(DXRenderFixture, TextureDXCopiesWholeBlocks) {
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Texture* t = makeRaw(Texture::tfDXT1A, 2, 2, block, 8, "dxt1");
    ASSERT_EQ(t->getError(), Texture::teOK);
    // The level is read as one row of blocks, not as two rows of texels: the 2 x 2 image is a
    // single 8-byte block.
    EXPECT_EQ(recordedLevel(t, 8, 1), Bytes(block, block + 8));
    t->release();
}

// Device failures are reported and recorded in the texture, not asserted.
TEST_F(DXRenderFixture, TextureDXReportsDeviceFailures) {
    test::AssertCapture asserts;
    test::LogCapture log;
    dx9::recorder::failCall("CreateTexture", dx9::E_OUTOFMEMORY);
    Texture* t = Texture::create(Texture::tfRGBA8888, 2, 2, 0xFFu, "failing");
    // The failure is kept in the object and the caller still gets a texture to release.
    EXPECT_EQ(t->getError(), Texture::teApiError);
    EXPECT_TRUE(log.contains("FAILED CREATE TEXTURE(failing)! D3DFORMAT = 21, W = 2, H = 2"));
    t->release();
    dx9::recorder::failCall("SetTexture", dx9::D3DERR_INVALIDCALL);
    Texture* bound = Texture::create(Texture::tfRGBA8888, 2, 2, 0xFFu, "bound");
    bound->bind(0);
    // A failed bind is recorded in the texture's error as well, not only a failed creation.
    EXPECT_EQ(bound->getError(), Texture::teApiError);
    EXPECT_TRUE(log.contains("FAILED! HRESULT ERROR = 'Invalid call'"));
    bound->release();
    EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(GLRenderFixture, TextureESBindReportsPendingErrors) {
    Texture* t = Texture::create(Texture::tfRGBA8888, 2, 2, 0xFFu, "bound");
    ASSERT_EQ(t->getError(), Texture::teOK);
    test::AssertCapture asserts;
    test::LogCapture log;
    allowGLErrors(true);
    glEnable(0xFFFF); // leaves GL_INVALID_ENUM pending
    allowGLErrors(false);
    t->bind(0);
    EXPECT_TRUE(log.contains("OpenGL error 0x500 at binding texture 'bound'")) << log.text();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "taken by the report";
    t->bind(0);
    // Still one report: the first bind took the error out of GL's queue, so the second finds
    // nothing pending.
    EXPECT_EQ(log.countOf("OpenGL error"), 1u);
    EXPECT_EQ(asserts.count(), 0u);
    t->unbind(0);
    t->release();
}

TEST_F(DXRenderFixture, RenderSetTextureBindsAndEndFrameClearsStageZero) {
    Texture* t = Texture::create(Texture::tfRGBA8888, 2, 2, 0xFFu, "stage");
    EXPECT_TRUE(render->setTexture(t, 0));
    // Setting the texture that is already on the stage changes nothing and returns false.
    EXPECT_FALSE(render->setTexture(t, 0));
    EXPECT_EQ(render->getTexture(0), t);
    render->beginFrame();
    render->endFrame();
    EXPECT_EQ(render->getTexture(0), nullptr);
    EXPECT_TRUE(render->setTexture(nullptr, 1));
    // A single device call for the whole test: the repeated set, the clearing at the end of the
    // frame and the null on stage 1 do not reach the device.
    EXPECT_EQ(calls("SetTexture"), (std::vector<std::string>{"SetTexture(0, tex1)"}));
    t->release();
}

TEST_F(DXRenderFixture, TextureFromLoaderSwapsRedAndBlueForDirect3D) {
    const uint8_t dds[128 + 4] = {};
    (void)dds;
    // A minimal DDS file of 2 x 2 texels: 4 bytes of magic, a 124-byte header and 16 texel bytes.
    // Inside the header, height is at 8, width at 12 and the bits per pixel at 84. The fields are
    // little-endian, so writing the low byte is enough for values this small, and the
    // four-character code stays zero, as it does for uncompressed data.
    const Bytes file = [] {
        Bytes b(128 + 16, 0);
        std::memcpy(b.data(), "DDS ", 4);
        b[4 + 8] = 2;
        b[4 + 12] = 2;
        b[4 + 84] = 32;
        for (int i = 0; i < 16; ++i)
            b[128 + size_t(i)] = uint8_t(i + 1);
        return b;
    }();
    TextureLoader* loader = TextureLoader::loadFromMemory(file.data(), uint32_t(file.size()),
                                                          TextureLoader::ltDDS, TextureLoader::mmCopy);
    ASSERT_EQ(loader->getError(), TextureLoader::leOK);
    Texture* t = Texture::createFromLoader(loader, nullptr);
    // The texels were uploaded inside createFromLoader, so the loader may go before the texture is
    // inspected.
    loader->release();
    ASSERT_EQ(t->getError(), Texture::teOK);
    // The file's B, G, R, A became R, G, B, A in the loader and B, G, R, A again for the device.
    EXPECT_EQ(recordedLevel(t, 8, 2), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // A null loader gives a texture with an error, not a null result.
    Texture* failed = Texture::createFromLoader(nullptr, "none");
    EXPECT_EQ(failed->getError(), Texture::teInvalidParam);
    failed->release();
    t->release();
}

TEST_F(GLRenderFixture, TextureRenderTextUsesTheRasteriserAndGrowsItsBuffer) {
    test::LogCapture log;
    kiv_freetype::TextRenderParams params;
    params.text = "hi";
    int w = -1, h = -1;
    Texture* none = Texture::renderText(params, &w, &h);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getError(), Texture::teInvalidParam);
    // The output sizes are left alone when rendering fails, so the caller's own values remain.
    EXPECT_EQ(w, -1);
    none->release();
    EXPECT_TRUE(log.contains("Couldn't find font 'Bender'"));

    test::ScopedStubRasteriser stub;
    params.maxWidth = 5;
    params.maxHeight = 3;
    params.powerOfTwoSize = true;
    params.color = 0x00336699u;
    Texture* text = Texture::renderText(params, &w, &h);
    ASSERT_EQ(text->getError(), Texture::teOK);
    EXPECT_EQ(std::string(text->getName()).rfind("_txt_", 0), 0u);
    // w and h report the text's own size, while the texture is padded to 8 wide.
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(text->getWidth(), 8u);
    const Bytes texels = readBack(text, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    // The colour's low byte comes first, so 0x00336699 is stored as 99 66 33. Its alpha of 0 does
    // not reach the texel, which is opaque. Texel 5, checked next, is the first padding column.
    EXPECT_EQ(Bytes(texels.begin(), texels.begin() + 4), (Bytes{0x99, 0x66, 0x33, 0xFF}));
    EXPECT_EQ(Bytes(texels.begin() + 5 * 4, texels.begin() + 6 * 4), Bytes(4, 0));
    text->release();

    params.maxWidth = 1024;
    params.maxHeight = 512;
    Texture* big = Texture::renderText(params, &w, &h);
    // 1024 x 512 x 4 = 2097152 bytes, more than the 524288 the buffer had so far.
    EXPECT_TRUE(log.contains("Text render buffer was enlarged from 524288 to 2097152 bytes"));
    EXPECT_EQ(big->getError(), Texture::teOK);
    big->release();
}

TEST_F(DXRenderFixture, TextureShutdownRemovesForgottenTextures) {
    test::LogCapture log;
    // The returned pointers are dropped, so both references are still held when the render shuts
    // down. Shutdown has to report the two textures and free them itself, leaving no object on the
    // device.
    Texture::create(Texture::tfRGBA8888, 1, 1, 0u, "forgotten");
    Texture::create(Texture::tfRGBA8888, 1, 1, 0u, "forgotten2");
    Render::shutdown();
    EXPECT_TRUE(log.contains("Not all textures released while shutdown: 2"));
    EXPECT_EQ(dx9::recorder::liveObjects(), 0);
}

} // namespace texture_test
