// IMA ADPCM decoding: our WAV loader against libsndfile on the same files (mono 256-byte blocks,
// stereo 512- and 2,048-byte blocks), both from memory to 16-bit samples. Reports MB/s of decoded
// output; target: ours at least 1.2 times as fast on every file.
#include "bench/targets.h"
#include "native/media/sound/soundloader.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Makes IMA ADPCM files in memory with libsndfile, then times our loader and libsndfile decoding
// the same bytes. This buffer and its position stand behind the callbacks through which libsndfile
// reads and writes without a disk. The main function encodes each fixture before registering its
// two benchmarks, runs five passes and compares the paired times. The benchmarks hold pointers to
// the fixtures, which must stay in place until the run ends.
struct Memory {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t getLength(void* user) {
    return sf_count_t(static_cast<Memory*>(user)->bytes.size());
}
sf_count_t seek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Memory*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? m->position
                                                 : sf_count_t(m->bytes.size());
    // Clamping keeps the position between 0 and the size, which the read and write callbacks rely
    // on. In a buffer of 100 bytes, moving 20 on from 90 stops at 100.
    m->position = std::max<sf_count_t>(0, std::min<sf_count_t>(base + offset, sf_count_t(m->bytes.size())));
    return m->position;
}
sf_count_t read(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    // Near the end the count is cut to what is left: 64 bytes asked at position 90 of 100 give 10,
    // and at the end 0.
    const sf_count_t n = std::min<sf_count_t>(count, sf_count_t(m->bytes.size()) - m->position);
    memcpy(ptr, m->bytes.data() + m->position, size_t(n));
    m->position += n;
    return n;
}
sf_count_t write(const void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    // The buffer grows only when the write passes its end. A write after a seek back replaces
    // bytes in place and keeps the rest, as libsndfile needs when it updates the header.
    if (m->position + count > sf_count_t(m->bytes.size())) m->bytes.resize(size_t(m->position + count));
    memcpy(m->bytes.data() + m->position, ptr, size_t(count));
    m->position += count;
    return count;
}
sf_count_t tell(void* user) {
    return static_cast<Memory*>(user)->position;
}
SF_VIRTUAL_IO gIo = {&getLength, &seek, &read, &write, &tell};

// libsndfile picks the block size from rate x channels: 11,025 mono gives 256 bytes, 11,025 stereo
// 512 and 22,050 stereo 2,048.
struct Fixture {
    const char* name;
    int rate;
    int channels;
    double seconds;
    std::string wav;
    size_t decodedBytes = 0;
};

// Rate, channels and length balance out: each fixture is encoded from 2,646,000 samples, for
// example 11,025 x 2 x 120, so the three files decode to about the same amount of output.
Fixture gFixtures[] = {
    {"mono256", 11025, 1, 240.0, {}}, {"stereo512", 11025, 2, 120.0, {}}, {"stereo2048", 22050, 2, 60.0, {}}};

std::string encode(const Fixture& f) {
    Memory memory;
    SF_INFO info = {};
    info.samplerate = f.rate;
    info.channels = f.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
    SNDFILE* file = sf_open_virtual(&gIo, SFM_WRITE, &info, &memory);
    if (!file) return {};
    const sf_count_t frames = sf_count_t(f.seconds * f.rate);
    std::vector<short> samples(size_t(frames) * size_t(f.channels));
    uint32_t seed = 1;
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < f.channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            // The noise lies between -2048 and 2047 and the sine within 9000, so the sum stays
            // within 11,048 and fits a short. The second channel has a higher pitch, so the two
            // channels differ.
            const double tone =
                9000.0 * std::sin(double(i) * (0.05 + 0.03 * c)) + double(int(seed >> 20) - 2048);
            samples[size_t(i) * size_t(f.channels) + size_t(c)] = short(tone);
        }
    sf_writef_short(file, samples.data(), frames);
    // Closing writes out what the encoder still holds and completes the header, so the bytes may
    // be taken only after it.
    sf_close(file);
    return memory.bytes;
}

unsigned blockAlign(const std::string& wav) {
    // The block align field is little-endian at offsets 32 and 33: bytes 0 and 2 give 512. An
    // empty result from a failed encode gives 0.
    return wav.size() > 34 ? unsigned(uint8_t(wav[32]) | (uint8_t(wav[33]) << 8)) : 0;
}

void ours(benchmark::State& state, Fixture* f) {
    for (auto _ : state) {
        SoundLoader* loader = SoundLoader::loadFromMemory(f->wav.data(), unsigned(f->wav.size()),
                                                          SoundLoader::ltWAV, SoundLoader::dmRef);
        // Kept in the fixture so that the byte rate can be worked out after the loop, when the
        // loader is gone.
        f->decodedBytes = loader->getDataSize();
        benchmark::DoNotOptimize(loader->getData());
        loader->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f->decodedBytes));
}

void libsndfile(benchmark::State& state, Fixture* f) {
    std::vector<short> out;
    size_t decoded = 0;
    Memory memory{f->wav, 0}; // read in place, as ours reads the file
    for (auto _ : state) {
        // The previous iteration left the position further on, and the file must be opened from
        // its first byte.
        memory.position = 0;
        // libsndfile wants the format field zero when it opens a file for reading, and then fills
        // in the rest.
        SF_INFO info = {};
        SNDFILE* file = sf_open_virtual(&gIo, SFM_READ, &info, &memory);
        // The vector outlives the iterations, so only the first one pays for its allocation.
        out.resize(size_t(info.frames) * size_t(info.channels));
        // The call counts frames, so channels and two bytes per sample turn its result into bytes.
        decoded = size_t(sf_readf_short(file, out.data(), info.frames)) * size_t(info.channels) * 2;
        benchmark::DoNotOptimize(out.data());
        sf_close(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(decoded));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SoundLoader::init();
    // Taken by reference, since the address of the array's element, not of a copy, goes to the
    // benchmarks.
    for (Fixture& f : gFixtures) {
        f.wav = encode(f);
        printf("%s: %zu bytes, block align %u\n", f.name, f.wav.size(), blockAlign(f.wav));
        benchmark::RegisterBenchmark((std::string("ours/") + f.name).c_str(), ours, &f)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark((std::string("libsndfile/") + f.name).c_str(), libsndfile, &f)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);
    bool met = true;
    for (const Fixture& f : gFixtures) {
        const std::string what = std::string(f.name) + ": speed-up over libsndfile";
        // The ratio is libsndfile's time over ours, so 12 ms against 10 ms just meets 1.2. The
        // check stands before the flag so that a missed target does not skip the later fixtures.
        met = bench::checkAtLeast(what.c_str(),
                                  bench::pairedRatios(reporter, std::string("libsndfile/") + f.name,
                                                      std::string("ours/") + f.name),
                                  1.2) &&
              met;
    }
    benchmark::Shutdown();
    SoundLoader::shutdown();
    return bench::exitCode(reporter, met);
}
