#include "native/core/ledger.h"
#include "native/core/memory.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/native/graphics/image_files.h"
#include "tests/support/log_capture.h"

#include <cstring>

namespace texture_ledger_test {

using ledger::Kept;
using test::Bytes;
using test::DXRenderFixture;
using test::GLRenderFixture;

uint64_t held() {
    return ledger::charged(Kept::textures);
}

Bytes pixels(uint32_t w, uint32_t h, uint32_t channels) {
    Bytes p(size_t(w) * h * channels);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 31 + 7);
    return p;
}

Bytes rgbPng(uint32_t w, uint32_t h) {
    test::PngImage image;
    image.width = w;
    image.height = h;
    image.colorType = PNG_COLOR_TYPE_RGB;
    image.pixels = pixels(w, h, 3);
    return test::makePng(image);
}

// Loads the file through the loader of its type; mmTake hands over a copy from kiv_malloc.
TextureLoader* load(const Bytes& file, int type, int mode) {
    if (mode != TextureLoader::mmTake)
        return TextureLoader::loadFromMemory(file.data(), uint32_t(file.size()), type, mode);
    void* copy = kiv_malloc(uint32_t(file.size()));
    std::memcpy(copy, file.data(), file.size());
    return TextureLoader::loadFromMemory(copy, uint32_t(file.size()), type, mode);
}

// Every share set by a test is restored.
class LedgerDX : public DXRenderFixture {
protected:
    void TearDown() override {
        ledger::_setShare(Kept::textures, 0);
        DXRenderFixture::TearDown();
    }
};
class LedgerGL : public GLRenderFixture {
protected:
    void TearDown() override {
        ledger::_setShare(Kept::textures, 0);
        GLRenderFixture::TearDown();
    }
};

struct LoaderCase {
    const char* name;
    Bytes file;
    int type;
    int mode;
    uint64_t copy;   // the loader's pixels as its header gives them (0: the format yields none)
    uint64_t upload; // the texture's level on the recording Direct3D device (sides padded)
    int refused;     // the loader's error when the format yields no pixels
};

std::vector<LoaderCase> loaderCases() {
    const Bytes dds32 = test::makeDds(64, 32, "", 32, 64 * 32 * 4);
    return {
        {"png rgba", test::makeRgbaPng(100, 60, pixels(100, 60, 4)), TextureLoader::ltPNG,
         TextureLoader::mmCopy, 100 * 60 * 4, 128 * 64 * 4, 0},
        {"png rgb", rgbPng(100, 60), TextureLoader::ltPNG, TextureLoader::mmTake, 100 * 60 * 3, 128 * 64 * 4,
         0},
        {"webp rgba", test::makeWebp(100, 60, pixels(100, 60, 4), true), TextureLoader::ltWEBP,
         TextureLoader::mmCopy, 100 * 60 * 4, 128 * 64 * 4, 0},
        {"webp rgb", test::makeWebp(100, 60, pixels(100, 60, 3), false), TextureLoader::ltWEBP,
         TextureLoader::mmTake, 100 * 60 * 3, 128 * 64 * 4, 0},
        {"dds 32-bit copied", dds32, TextureLoader::ltDDS, TextureLoader::mmCopy, 64 * 32 * 4, 64 * 32 * 4,
         0},
        {"dds 32-bit taken", dds32, TextureLoader::ltDDS, TextureLoader::mmTake, dds32.size(), 64 * 32 * 4,
         0},
        {"dds dxt5 as stored", test::makeDds(64, 64, "DXT5", 0, 64 * 64), TextureLoader::ltDDS,
         TextureLoader::mmCopy, 64 * 64, 64 * 64, 0},
        {"pvr etc1", test::makePvr3(6), TextureLoader::ltPVR, TextureLoader::mmCopy, 0, 0,
         TextureLoader::leUnsupported},
        {"jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, TextureLoader::ltJPG, TextureLoader::mmCopy, 0, 0,
         TextureLoader::leUnsupported},
    };
}

// Each loader charges its copy of the pixels from its header, the texture its upload for its life,
// and both are given back when they go; one byte short of both, the load is refused with one line
// and takes nothing.
TEST_F(LedgerDX, EachLoaderChargesItsPixelsAndTheTextureItsUpload) {
    test::LogCapture log;
    for (const LoaderCase& c : loaderCases()) {
        SCOPED_TRACE(c.name);
        const uint64_t before = held();
        TextureLoader* loader = load(c.file, c.type, c.mode);
        ASSERT_NE(loader, nullptr);
        if (c.refused) {
            EXPECT_EQ(loader->getError(), c.refused);
            EXPECT_EQ(held(), before);
            loader->release();
            continue;
        }
        ASSERT_EQ(loader->getError(), TextureLoader::leOK);
        EXPECT_EQ(loader->getChargedBytes(), c.copy);
        EXPECT_EQ(held(), before + c.copy);
        Texture* texture = Texture::createFromLoader(loader, nullptr);
        ASSERT_EQ(texture->getError(), Texture::teOK);
        EXPECT_EQ(texture->getChargedBytes(), c.upload);
        EXPECT_EQ(held(), before + c.copy + c.upload);
        loader->release();
        EXPECT_EQ(held(), before + c.upload) << "the pooled loader gave its copy back";
        texture->release();
        EXPECT_EQ(held(), before);

        ledger::_setShare(Kept::textures, before + c.copy + c.upload - 1);
        log.clear();
        loader = load(c.file, c.type, c.mode);
        EXPECT_EQ(loader->getError(), TextureLoader::leNotEnoughMemory);
        EXPECT_EQ(held(), before);
        EXPECT_EQ(log.countOf("refused"), 1u) << log.text();
        EXPECT_TRUE(
            log.contains("a texture's pixels and their upload of " + std::to_string(c.copy + c.upload)))
            << log.text();
        loader->release();
        ledger::_setShare(Kept::textures, 0);
    }
    EXPECT_EQ(TextureLoader::loadFromMemory(nullptr, 0, TextureLoader::ltASTC, TextureLoader::mmCopy),
              nullptr)
        << "no ASTC loader: nothing is decoded";
}

// The charge comes from the header, before the body is read: a file whose body is cut short is
// refused by the share when it would pass it, and fails its decode only when it fits.
TEST_F(LedgerDX, TheHeaderIsChargedBeforeTheBodyIsDecoded) {
    const struct {
        const char* name;
        Bytes file;
        int type;
    } cases[] = {{"png", test::makeRgbaPng(512, 512, pixels(512, 512, 4)), TextureLoader::ltPNG},
                 {"webp", test::makeWebp(512, 512, pixels(512, 512, 4), true), TextureLoader::ltWEBP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cut(c.file.begin(), c.file.begin() + long(c.file.size() / 2));
        ledger::_setShare(Kept::textures, held() + 512 * 512 * 4);
        TextureLoader* loader = load(cut, c.type, TextureLoader::mmCopy);
        EXPECT_EQ(loader->getError(), TextureLoader::leNotEnoughMemory);
        loader->release();
        ledger::_setShare(Kept::textures, 0);
        loader = load(cut, c.type, TextureLoader::mmCopy);
        EXPECT_NE(loader->getError(), TextureLoader::leOK);
        EXPECT_NE(loader->getError(), TextureLoader::leNotEnoughMemory);
        EXPECT_EQ(loader->getChargedBytes(), 0u) << "a failed decode gives its charge back";
        loader->release();
    }
}

// The uploads each back end stores, charged for the texture's life: padded sides, Direct3D's
// 32-bit level of a 24-bit image, compressed blocks as stored.
struct UploadCase {
    const char* name;
    int format;
    unsigned width, height;
    uint64_t gl, dx;
};
const UploadCase kUploads[] = {
    {"rgba padded", Texture::tfRGBA8888, 100, 60, 128 * 64 * 4, 128 * 64 * 4},
    {"rgb", Texture::tfRGB888, 64, 64, 64 * 64 * 3, 64 * 64 * 4},
    {"rgb565", Texture::tfRGB565, 16, 16, 16 * 16 * 2, 16 * 16 * 2},
    {"dxt1", Texture::tfDXT1A, 64, 64, 64 * 64 / 2, 64 * 64 / 2},
};

void checkUploads(bool direct3d) {
    for (const UploadCase& c : kUploads) {
        SCOPED_TRACE(c.name);
        const uint64_t expected = direct3d ? c.dx : c.gl;
        const uint64_t before = held();
        EXPECT_EQ(Texture::uploadSize(c.format, c.width, c.height), expected);
        Texture* texture = nullptr;
        if (Texture::isCompressed(c.format)) {
            const Bytes blocks(Texture::imageSize(c.format, c.width, c.height), 0x55);
            texture = Texture::createTexture("blocks");
            texture->createImpl(c.format, c.width, c.height, blocks.data(), unsigned(blocks.size()));
            texture = Texture::addTexture(texture);
        } else {
            texture = Texture::create(c.format, c.width, c.height, 0xFF336699u, nullptr);
        }
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->getError(), Texture::teOK);
        EXPECT_EQ(texture->getChargedBytes(), expected);
        EXPECT_EQ(held(), before + expected) << "the fill buffer and the padded copy are given back";
        texture->release();
        EXPECT_EQ(held(), before);
    }
}

TEST_F(LedgerGL, UploadsAreChargedForTheTexturesLifeOnOpenGL) {
    checkUploads(false);
}

TEST_F(LedgerDX, UploadsAreChargedForTheTexturesLifeOnDirect3D) {
    checkUploads(true);
}

// Full-size fills at a share of 64 MiB: each needs its fill and its upload at once, so the fourth
// is refused before anything is made (no texture, no registry entry, one line); one given back
// makes room again.
TEST_F(LedgerDX, AFillPastTheShareIsRefusedBeforeTheRegistryMakesAnything) {
    ledger::_setShare(Kept::textures, held() + 64 * ledger::kMiB);
    test::LogCapture log;
    std::vector<Texture*> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(Texture::create(Texture::tfRGBA8888, 2048, 2048, 0xFFFFFFFFu, nullptr));
        ASSERT_NE(made.back(), nullptr);
        ASSERT_EQ(made.back()->getError(), Texture::teOK);
    }
    const int count = Texture::getTexturesCount();
    const uint64_t before = held();
    EXPECT_EQ(Texture::create(Texture::tfRGBA8888, 2048, 2048, 0xFFFFFFFFu, "fourth"), nullptr);
    EXPECT_EQ(Texture::get("fourth"), nullptr);
    EXPECT_EQ(Texture::getTexturesCount(), count);
    EXPECT_EQ(held(), before);
    EXPECT_EQ(log.countOf("refused"), 1u) << log.text();
    EXPECT_EQ(log.countOf("\n"), 1u) << "the ledger's line alone\n" << log.text();
    EXPECT_TRUE(
        log.contains("memory: a texture of 33554432 bytes would pass what the program keeps (textures"))
        << log.text();
    EXPECT_FALSE(Texture::hasRoomFor(Texture::tfRGBA8888, 2048, 2048, 16 * ledger::kMiB));
    EXPECT_TRUE(Texture::hasRoomFor(Texture::tfRGBA8888, 4096, 4096, 0)) << "left to the make's own error";
    made.back()->release();
    made.pop_back();
    Texture* again = Texture::create(Texture::tfRGBA8888, 2048, 2048, 0xFFFFFFFFu, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getError(), Texture::teOK);
    made.push_back(again);
    for (Texture* t : made)
        t->release();
}

// A texture straight from the back end past the share keeps its registry entry with the error,
// as every failed create does, and holds nothing.
TEST_F(LedgerGL, AnUploadPastTheShareIsRefusedAtTheBackEnd) {
    ledger::_setShare(Kept::textures, held() + 1000);
    test::LogCapture log;
    const Bytes texels(32 * 32 * 4, 1);
    Texture* texture =
        Texture::create(Texture::tfRGBA8888, 32, 32, texels.data(), unsigned(texels.size()), "raw");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getError(), Texture::teNotEnoughMemory);
    EXPECT_EQ(texture->getChargedBytes(), 0u);
    EXPECT_EQ(log.countOf("refused"), 1u) << log.text();
    texture->release();
}

} // namespace texture_ledger_test
