/*
 * Drives TextureLoader from files written into a temporary folder, and checks the choice of file,
 * the pooling of loaders, the 16-bit conversion and the image records of the texture cache.
 * LoaderFixture starts the file, event and loader modules around a test; the two plain tests use
 * static lookups and the record functions, which need no such setup. A load hands back a loader
 * even when it fails, so tests read the outcome from getError and then release it. Loader settings
 * are static and shared between tests, which is why the fixture resets them.
 */
#include "native/core/app_state.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "native/graphics/textureloaders/pixel_convert.h"
#include "native/tools/texture_cache.h"
#include "tests/native/graphics/image_files.h"
#include "tests/support/data_files.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace texture_loader_test {

using test::Bytes;

// Built from the byte range, not from a C string, so zero bytes inside an image file are kept.
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Answers 2^40 bytes for whatever path is asked, so the cache test does not depend on the free
// space of the machine's disk.
int64_t largeFreeSpace(const char*) {
    return int64_t(1) << 40;
}

// Neighbouring bytes differ and the pattern repeats after 256: the first texel is 11, 48, 85, 122.
// Alpha sits at i = 3, 7, 11 and so on, where the value leaves 2 when divided by 4, so no texel is
// fully transparent. The cast to size_t makes the product 64-bit on 64-bit builds.
Bytes rgbaPixels(uint32_t w, uint32_t h) {
    Bytes p(size_t(w) * h * 4);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 37 + 11);
    return p;
}

// The file module over a fresh folder as the resources (stData) and the persistent storage.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::startFilesAt(dir.path().c_str());
        event::init();
        TextureLoader::init();
        // The pool depends on this state: IdleLoadersArePooledUpToEight turns the second argument
        // off and the next released loader is not kept.
        app::setRunState(1, true);
    }
    // Runs after a failed ASSERT as well, so changed settings do not reach the next test. The
    // modules stop in the reverse of the order in which SetUp started them.
    void TearDown() override {
        app::setRunState(0, false);
        TextureLoader::setUse2xTextures(false);
        TextureLoader::setUse05xTextures(false);
        TextureLoader::setConvertTo16Bit(false);
        TextureLoader::setConvertFilter(nullptr);
        TextureLoader::setTextureExtension(".png");
        TextureLoader::shutdown();
        event::shutdown();
        file::shutdown();
    }
    // The name must contain a slash: "ui/icon.png" makes the folder "ui", but without a slash
    // rfind gives npos and the whole name would become a folder.
    void put(const std::string& name, const Bytes& bytes) {
        std::filesystem::create_directories(dir.file(name.substr(0, name.rfind('/'))));
        dir.write(name, str(bytes));
    }

    // As a member it is destroyed after TearDown, when the file module over it is already shut
    // down.
    test::TempDir dir;
};

// The lookup is case-sensitive (".PNG" is unknown), several extensions share the PVR loader, and a
// null extension gives ltUnknown instead of crashing.
TEST(TextureLoaderTables, ExtensionsAndErrorTexts) {
    const struct {
        const char* extension;
        int type;
    } types[] = {{".png", TextureLoader::ltPNG},     {".pvrtc", TextureLoader::ltPVR},
                 {".etc2", TextureLoader::ltPVR},    {".4444", TextureLoader::ltPVR},
                 {".atc", TextureLoader::ltATC},     {".astc", TextureLoader::ltASTC},
                 {".jpeg", TextureLoader::ltJPG},    {".webp", TextureLoader::ltWEBP},
                 {".dds", TextureLoader::ltDDS},     {".PNG", TextureLoader::ltUnknown},
                 {".tga", TextureLoader::ltUnknown}, {nullptr, TextureLoader::ltUnknown}};
    // A null extension is replaced in the message because streaming a null char pointer is
    // undefined.
    for (const auto& t : types)
        EXPECT_EQ(TextureLoader::getTypeByExtension(t.extension), t.type)
            << (t.extension ? t.extension : "null");
    EXPECT_STREQ(TextureLoader::getErrorText(8), "Unsupported for current configuration");
    // 10 has no text of its own and gets the fallback.
    EXPECT_STREQ(TextureLoader::getErrorText(10), "Unknown error code!");
    test::LogCapture log;
    EXPECT_EQ(TextureLoader::createLoader(TextureLoader::ltUnknown), nullptr);
    EXPECT_TRUE(log.contains("Couldn't create loader, unknown type ('7')!"));
}

// A name without an extension is tried as .dds, .webp and .png, and the first existing file
// decides. The ten bytes written as icon.dds are no image, and the load fails with leInvalidData
// instead of going on to the webp beside it. A name with its own extension is taken as it is, so
// "icon.png" does not find icon.dds. When nothing exists, the loader has the type of the last
// attempt.
TEST_F(LoaderFixture, FolderLoadsTryThePlatformExtensionThenWebpThenPng) {
    const Bytes png = test::makeRgbaPng(2, 2, rgbaPixels(2, 2));
    const Bytes webp = test::makeWebp(2, 2, rgbaPixels(2, 2), true);
    TextureLoader::setTextureExtension(".dds");
    const struct {
        std::vector<std::string> files;
        const char* name;
        int type;
        int error;
    } cases[] = {
        {{"ui/icon.png"}, "icon", TextureLoader::ltPNG, TextureLoader::leOK},
        {{"ui/icon.png", "ui/icon.webp"}, "icon", TextureLoader::ltWEBP, TextureLoader::leOK},
        {{"ui/icon.png", "ui/icon.webp", "ui/icon.dds"},
         "icon",
         TextureLoader::ltDDS,
         TextureLoader::leInvalidData},
        {{"ui/icon.dds"}, "icon.png", TextureLoader::ltPNG, TextureLoader::leFileNotFound},
        {{}, "icon", TextureLoader::ltPNG, TextureLoader::leFileNotFound},
    };
    for (const auto& c : cases) {
        // Files left from the case before would otherwise be found first.
        std::filesystem::remove_all(dir.file("ui"));
        for (const std::string& f : c.files)
            put(f, f.ends_with(".png") ? png : f.ends_with(".webp") ? webp : Bytes(10, 1));
        TextureLoader* loader = TextureLoader::loadFromFolder(c.name, "ui", file::stData);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->getType(), c.type) << c.files.size();
        EXPECT_EQ(loader->getError(), c.error) << c.files.size();
        loader->release();
    }
}

TEST_F(LoaderFixture, VariantsAndPathLimits) {
    put("img/a@2x.png", test::makeRgbaPng(4, 2, rgbaPixels(4, 2)));
    put("img/b.png", test::makeRgbaPng(2, 2, rgbaPixels(2, 2)));
    put("img/c@05x.png", test::makeRgbaPng(1, 1, rgbaPixels(1, 1)));
    TextureLoader::setUse2xTextures(true);
    TextureLoader::setUse05xTextures(true);
    const struct {
        const char* path;
        bool is2x, is05x;
        int width, error;
    } cases[] = {
        {"img/a.png", true, false, 4, TextureLoader::leOK},
        {"img/a@2x.png", true, false, 4, TextureLoader::leOK},
        {"img/b.png", false, false, 2, TextureLoader::leOK},
        {"img/c.png", false, true, 1, TextureLoader::leOK},
        {"img/d.png", false, false, 0, TextureLoader::leFileNotFound},
    };
    for (const auto& c : cases) {
        TextureLoader* loader = TextureLoader::load(c.path, file::stData);
        EXPECT_EQ(loader->is2x(), c.is2x) << c.path;
        EXPECT_EQ(loader->is05x(), c.is05x) << c.path;
        EXPECT_EQ(loader->getWidth(), c.width) << c.path;
        EXPECT_EQ(loader->getError(), c.error) << c.path;
        loader->release();
    }
    test::LogCapture log;
    // 304 characters with the extension. The caller sees the same error as for a missing file; the
    // log alone tells the two apart.
    std::string longPath(300, 'x');
    longPath += ".png";
    TextureLoader* loader = TextureLoader::load(longPath.c_str(), file::stData);
    EXPECT_EQ(loader->getError(), TextureLoader::leFileNotFound);
    EXPECT_TRUE(log.contains("Texture path is too long"));
    loader->release();
}

TEST_F(LoaderFixture, IdleLoadersArePooledUpToEight) {
    std::vector<TextureLoader*> loaders;
    for (int i = 0; i < 9; ++i)
        loaders.push_back(TextureLoader::createLoader(TextureLoader::ltJPG));
    for (TextureLoader* l : loaders)
        l->release();
    EXPECT_EQ(TextureLoader::_getIdleLoaderCount(), 8);
    // The first one released was dropped: the pool hands out the other eight.
    std::vector<TextureLoader*> again8;
    for (int i = 0; i < 8; ++i) {
        TextureLoader* again = TextureLoader::createLoader(TextureLoader::ltJPG);
        again8.push_back(again);
        // The first loader is compared by address only and must not be used after its release.
        EXPECT_NE(again, loaders[0]);
        EXPECT_NE(std::find(loaders.begin() + 1, loaders.end(), again), loaders.end());
        // A pooled loader has to come back in the state of a new one, with a single reference and
        // no memory mode left from its last use.
        EXPECT_EQ(again->getRefCount(), 1);
        EXPECT_EQ(again->getMemoryMode(), TextureLoader::mmNone);
    }
    EXPECT_EQ(TextureLoader::_getIdleLoaderCount(), 0);
    TextureLoader* other = TextureLoader::createLoader(TextureLoader::ltPNG);
    other->release();
    EXPECT_EQ(TextureLoader::_getIdleLoaderCount(), 1);
    app::setRunState(1, false);
    TextureLoader* stopped = TextureLoader::createLoader(TextureLoader::ltDDS);
    stopped->release();
    // Still 1 for two reasons: the DDS request did not take the idle PNG loader, and the released
    // DDS loader was not added.
    EXPECT_EQ(TextureLoader::_getIdleLoaderCount(), 1);
    for (TextureLoader* l : again8)
        l->release();
}

TEST_F(LoaderFixture, SixteenBitConversionFollowsTheFilter) {
    const Bytes white(2 * 2 * 4, 0xFF);
    put("t/w.png", test::makeRgbaPng(2, 2, white));
    TextureLoader::setConvertTo16Bit(true);
    TextureLoader* loader = TextureLoader::load("t/w.png", file::stData);
    EXPECT_EQ(loader->getFormat(), Texture::tfRGBA4444);
    // Four texels at two bytes each.
    EXPECT_EQ(loader->getDataSize(), 8u);
    uint16_t first = 0;
    std::memcpy(&first, loader->getData(), 2);
    EXPECT_EQ(first, 0xFFFF);
    loader->release();
    // The filter answers true for paths to convert, so t/keep.png stays at 32 bits although
    // conversion is still on.
    TextureLoader::setConvertFilter([](const char* path) { return std::strstr(path, "keep") == nullptr; });
    put("t/keep.png", test::makeRgbaPng(2, 2, white));
    loader = TextureLoader::load("t/keep.png", file::stData);
    EXPECT_EQ(loader->getFormat(), Texture::tfRGBA8888);
    loader->release();
}

TEST_F(LoaderFixture, WebpImagesAreServedFromTheTextureCache) {
    platform::setGetFreeSpaceCallback(&largeFreeSpace);
    texture_cache::init();
    texture_cache::Settings settings;
    settings.enabled = true;
    texture_cache::setSettings(settings);
    const Bytes pixels = rgbaPixels(3, 2);
    put("c/img.webp", test::makeWebp(3, 2, pixels, true));
    TextureLoader* first = TextureLoader::load("c/img.webp", file::stData);
    ASSERT_EQ(first->getError(), TextureLoader::leOK);
    EXPECT_TRUE(texture_cache::isCached(file::stData, "c/img.webp"));
    // Copied before the release, after which the loader's data must not be read.
    const Bytes decoded(first->getData(), first->getData() + first->getDataSize());
    first->release();
    // The source is gone: only the cache can serve the texels now.
    put("c/img.webp", Bytes(20, 0));
    TextureLoader* second = TextureLoader::load("c/img.webp", file::stData);
    ASSERT_EQ(second->getError(), TextureLoader::leOK);
    EXPECT_EQ(second->getFormat(), Texture::tfRGBA8888);
    EXPECT_EQ(second->getWidth(), 3);
    EXPECT_EQ(Bytes(second->getData(), second->getData() + second->getDataSize()), decoded);
    EXPECT_EQ(decoded, pixels);
    second->release();
    // A broken record is refused and the file decoded again.
    const Bytes broken = {1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 9};
    // The record's 12-byte header claims format 1 and 3 x 2 texels, but a single texel byte
    // follows. The source is made valid again before the load, since the fallback has to decode
    // it.
    texture_cache::store(file::stData, "c/img.webp", broken.data(), int(broken.size()));
    put("c/img.webp", test::makeWebp(3, 2, pixels, true));
    TextureLoader* third = TextureLoader::load("c/img.webp", file::stData);
    EXPECT_EQ(third->getError(), TextureLoader::leOK);
    EXPECT_EQ(Bytes(third->getData(), third->getData() + third->getDataSize()), pixels);
    third->release();
    texture_cache::shutdown();
}

TEST(TextureCacheRecord, RecordsAreChecked) {
    uint32_t size = 0;
    const uint8_t texels[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    void* record = writeCachedImage(Texture::tfRGB888, 2, 2, texels, sizeof(texels), &size);
    // Three 32-bit fields (format, width, height) make 12 bytes, and 2 x 2 x 3 texel bytes make
    // the other 12. One byte less is refused below.
    ASSERT_EQ(size, 24u);
    CachedImage image{};
    EXPECT_EQ(readCachedImage(record, size, image), TextureLoader::leOK);
    EXPECT_EQ(image.size, 12u);
    EXPECT_EQ(std::memcmp(image.texels, texels, 12), 0);
    EXPECT_EQ(readCachedImage(record, size - 1, image), TextureLoader::leInvalidData);
    kiv_free(record);
    // DXT5 is refused although its 16 bytes would fit the 64-byte buffer, so compressed formats
    // are not accepted in records. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits: a size
    // check done at that width would take the image for an empty one.
    const struct {
        int32_t format, width, height;
    } refused[] = {{Texture::tfDXT5, 4, 4}, {99, 1, 1}, {-1, 1, 1}, {0, 0, 4}, {0, 4, -1}, {0, 65536, 65536}};
    for (const auto& r : refused) {
        Bytes bytes(64, 0);
        test::putU32(bytes, 0, uint32_t(r.format));
        test::putU32(bytes, 4, uint32_t(r.width));
        test::putU32(bytes, 8, uint32_t(r.height));
        EXPECT_EQ(readCachedImage(bytes.data(), uint32_t(bytes.size()), image), TextureLoader::leInvalidData)
            << r.format << " " << r.width << "x" << r.height;
    }
    // Exactly a header's length, with letters that give a format number far outside the range.
    EXPECT_EQ(readCachedImage("abcdefghijkl", 12, image), TextureLoader::leInvalidData);
}

} // namespace texture_loader_test
