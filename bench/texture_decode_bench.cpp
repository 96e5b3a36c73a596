// Texture decoding: a 1024 x 1024 RGBA PNG through our PNG loader against stb_image, a WebP of the
// same pixels through our WebP loader against a direct WebPDecodeRGBA, all from memory; then a WebP
// file loaded from the texture cache's record against decoding it again. Targets: ours at most 1.25
// times the reference for PNG and WebP, the cached load at least 3 times as fast as the decode.
#include "bench/targets.h"
#include "native/core/app_state.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/graphics/textureloader.h"
#include "native/tools/texture_cache.h"
#include "tests/native/graphics/image_files.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <webp/decode.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSide = 1024;
constexpr const char* kCachedPath = "bench/image.webp";

test::Bytes gPng;
test::Bytes gWebp;

// Smooth gradients with some noise and a varying alpha: compresses like a sprite sheet, not like
// a flat fill.
test::Bytes makePixels() {
    test::Bytes pixels(size_t(kSide) * kSide * 4);
    uint32_t seed = 7;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
            const int noise = int(seed >> 29);
            p[0] = uint8_t((x + noise) & 0xFF);
            p[1] = uint8_t((y * 2 + noise) & 0xFF);
            p[2] = uint8_t(128.0 + 127.0 * std::sin(double(x + y) * 0.01));
            p[3] = uint8_t(((x / 64 + y / 64) & 1) ? 255 : (x ^ y) & 0xFF);
        }
    return pixels;
}

void check(TextureLoader* loader, benchmark::State& state) {
    if (!loader || loader->getError() != TextureLoader::leOK || loader->getWidth() != int(kSide))
        state.SkipWithError("the loader failed");
    else
        benchmark::DoNotOptimize(loader->getData());
    if (loader) loader->release();
}

// An image of the global PNG or WebP bytes through the loader of its type.
template <const test::Bytes* kImage, int kType> void ours(benchmark::State& state) {
    for (auto _ : state)
        check(TextureLoader::loadFromMemory(kImage->data(), uint32_t(kImage->size()), kType,
                                            TextureLoader::mmNone),
              state);
}

void stbPng(benchmark::State& state) {
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(gPng.data(), int(gPng.size()), &w, &h, &channels, 0);
        if (!pixels || w != int(kSide)) state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void libwebpDirect(benchmark::State& state) {
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* pixels = WebPDecodeRGBA(gWebp.data(), gWebp.size(), &w, &h);
        if (!pixels || w != int(kSide)) state.SkipWithError("WebPDecodeRGBA failed");
        benchmark::DoNotOptimize(pixels);
        WebPFree(pixels);
    }
}

void setCacheEnabled(bool enabled) {
    texture_cache::Settings settings;
    settings.enabled = enabled;
    texture_cache::setSettings(settings);
}

// The file through the loader with the cache off: read and decoded every time.
void fileDecoded(benchmark::State& state) {
    setCacheEnabled(false);
    for (auto _ : state)
        check(TextureLoader::load(kCachedPath, file::stData), state);
}

// The same file with the cache on: after the first load, read from the texture cache's record.
void fileCached(benchmark::State& state) {
    setCacheEnabled(true);
    check(TextureLoader::load(kCachedPath, file::stData), state);
    if (!texture_cache::isCached(file::stData, kCachedPath)) state.SkipWithError("the image was not cached");
    for (auto _ : state)
        check(TextureLoader::load(kCachedPath, file::stData), state);
    setCacheEnabled(false);
}

// The cache stores only beside a known free space past its floor.
int64_t ampleFreeSpace(const char*) {
    return int64_t(64) << 30;
}

void initFiles(const std::string& root) {
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = root.c_str();
    setup.roots[file::stLocal] = "";
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const test::Bytes pixels = makePixels();
    gPng = test::makeRgbaPng(kSide, kSide, pixels);
    gWebp = test::makeWebp(kSide, kSide, pixels, true);
    printf("PNG %zu bytes, WebP %zu bytes, %u x %u RGBA\n", gPng.size(), gWebp.size(), kSide, kSide);

    test::TempDir dir;
    initFiles(dir.path());
    event::init();
    TextureLoader::init();
    platform::setGetFreeSpaceCallback(&ampleFreeSpace);
    texture_cache::init();
    app::setRunState(1, true);
    std::filesystem::create_directories(dir.file("bench"));
    dir.write(kCachedPath, std::string(gWebp.begin(), gWebp.end()));

    // Each pass runs ours and its reference one after the other.
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } benches[] = {{"ours/png", &ours<&gPng, TextureLoader::ltPNG>},
                   {"stb_image/png", &stbPng},
                   {"ours/webp", &ours<&gWebp, TextureLoader::ltWEBP>},
                   {"libwebp/webp", &libwebpDirect},
                   {"file/decoded", &fileDecoded},
                   {"file/cached", &fileCached}};
    for (const auto& b : benches)
        benchmark::RegisterBenchmark(b.name, b.run)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);
    const bool png = bench::checkAtMost("PNG, ours over stb_image",
                                        bench::pairedRatios(reporter, "ours/png", "stb_image/png"), 1.25);
    const bool webp = bench::checkAtMost("WebP, ours over libwebp",
                                         bench::pairedRatios(reporter, "ours/webp", "libwebp/webp"), 1.25);
    const bool cached = bench::checkAtLeast(
        "WebP file, decoded over cached", bench::pairedRatios(reporter, "file/decoded", "file/cached"), 3.0);
    benchmark::Shutdown();

    app::setRunState(0, false);
    texture_cache::shutdown();
    TextureLoader::shutdown();
    event::shutdown();
    file::shutdown();
    return bench::exitCode(reporter, png && webp && cached);
}
