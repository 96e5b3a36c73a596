// Sound test helpers: WAV bytes built in the test, fixtures made by sox, and the engine with a real
// OpenAL device (the wave driver of the test configuration) whose recorded output is read back.
#pragma once

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/media/sound/soundloader.h"
#include "native/media/sound/soundmanager.h"
#include "tests/support/temp_dir.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace sound_test {

inline void put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A WAV file: the 36 bytes up to the end of a 16-byte format chunk, chunks placed before the data
// chunk, then the data chunk with its declared size (the bytes given may differ from it).
struct WavLayout {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t blockAlign = 2;
    uint16_t bits = 16;
    std::string extraChunks;   // raw bytes between the format chunk and the data chunk
    int64_t declaredSize = -1; // -1: the size of data
    std::string data;
};

inline std::string chunk(const char* id, const std::string& payload, int64_t declared = -1) {
    std::string out(id, 4);
    put32(out, declared < 0 ? uint32_t(payload.size()) : uint32_t(declared));
    return out + payload;
}

inline std::string buildWav(const WavLayout& layout) {
    std::string body = "WAVE";
    std::string fmt;
    put16(fmt, layout.formatTag);
    put16(fmt, layout.channels);
    put32(fmt, layout.rate);
    put32(fmt, layout.rate * layout.blockAlign);
    put16(fmt, layout.blockAlign);
    put16(fmt, layout.bits);
    body += chunk("fmt ", fmt);
    body += layout.extraChunks;
    body += chunk("data", layout.data, layout.declaredSize);
    return chunk("RIFF", body);
}

// 16-bit samples as little-endian bytes.
inline std::string pcm16(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t s : samples)
        put16(out, uint16_t(s));
    return out;
}

// A sine of the given amplitude, interleaved over the channels (all equal).
inline std::vector<int16_t> sine(int frames, int channels, float amplitude, float hz = 441.0f,
                                 int rate = 44100) {
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) {
        const float v = amplitude * std::sin(2.0f * 3.14159265f * hz * float(i) / float(rate));
        for (int c = 0; c < channels; ++c)
            out.push_back(int16_t(std::lround(v)));
    }
    return out;
}

inline bool runCommand(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.append(buffer, got);
    fclose(f);
    return out;
}

// The payload of the first "data" chunk of a RIFF file; empty when there is none.
inline std::string wavData(const std::string& bytes) {
    size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        uint32_t size = 0;
        memcpy(&size, bytes.data() + offset + 4, 4);
        if (memcmp(bytes.data() + offset, "data", 4) == 0) {
            const size_t n = std::min<size_t>(size, bytes.size() - offset - 8);
            return bytes.substr(offset + 8, n);
        }
        offset += 8 + size + (size & 1);
    }
    return {};
}

inline std::vector<int16_t> toSamples(const std::string& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Cuts the data chunk of an IMA ADPCM file made by sox to n bytes (and fixes the sizes), so the
// last block can end short.
inline std::string cutData(const std::string& wav, uint32_t n) {
    const size_t at = wav.find("data");
    if (at == std::string::npos) return {};
    std::string out = wav.substr(0, at + 4);
    put32(out, n);
    out += wav.substr(at + 8, n);
    std::string riff = out.substr(0, 4);
    put32(riff, uint32_t(out.size() - 8));
    return riff + out.substr(8);
}

// The engine modules the sound layer runs on, with its files under a temporary folder.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        chdir.emplace(dir.path());
        for (const char* folder : {"data", "documents", "cache"})
            ASSERT_TRUE(file::createDirectory(file::stNone, dir.file(folder).c_str()));
        dataRoot = dir.file("data");
        documentsRoot = dir.file("documents");
        cacheRoot = dir.file("cache");
        file::Setup setup = {};
        setup.roots[file::stData] = dataRoot.c_str();
        setup.roots[file::stDocuments] = documentsRoot.c_str();
        setup.roots[file::stCache] = cacheRoot.c_str();
        setup.roots[file::stPersistentStorage] = cacheRoot.c_str();
        setup.roots[file::stPublicDocuments] = cacheRoot.c_str();
        setup.roots[file::stNone] = "";
        setup.roots[file::stLocal] = "";
        setup.mainArchivePath = "";
        setup.patchArchivePath = "";
        file::init(setup);
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 1.0f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        SoundLoader::init();
    }
    void TearDown() override {
        SoundLoader::shutdown();
        task::shutdown();
        vary::shutdown();
        event::shutdown();
        file::shutdown();
        chdir.reset();
    }
    void writeData(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(dir.file("data/" + name)).parent_path());
        dir.write("data/" + name, bytes);
    }

    test::TempDir dir;
    std::optional<test::ScopedChdir> chdir;
    std::string dataRoot, documentsRoot, cacheRoot;
};

// The engine with the sound manager open on the wave driver and activated.
class DeviceFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(SoundManager::init(SoundManager::apiOpenAL));
        event::send(EVENT_APP_ACTIVATED, nullptr);
        ASSERT_TRUE(SoundManager::isAvailable());
    }
    void TearDown() override {
        if (SoundManager::getInstance()) SoundManager::shutdown();
        EngineFixture::TearDown();
    }
    // Runs frames of the engine in real time for the given seconds.
    // Frames as the application runs them: each advances by the time that really passed, so the
    // fades keep pace with the device's playback on a loaded machine too.
    virtual void runFor(float seconds, float frame = 0.01f) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6f));
        auto last = Clock::now();
        while (last < end) {
            std::this_thread::sleep_for(std::chrono::microseconds(int64_t(frame * 1e6f)));
            const auto now = std::min(Clock::now(), end);
            vary::update(std::chrono::duration<float>(now - last).count());
            last = now;
        }
    }
    // Runs frames in real time until done() holds: for what ends when the device has played it.
    // The bound only keeps a sound that never ends from hanging the run.
    bool runUntil(const std::function<bool()>& done, float boundSeconds = 120.0f) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::microseconds(int64_t(boundSeconds * 1e6f));
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            runFor(0.01f);
        }
        return true;
    }
    // Closes the device and returns what it played: interleaved stereo 16-bit at 44,100 Hz.
    virtual std::vector<int16_t> closeAndRecord() {
        SoundManager::shutdown();
        return toSamples(wavData(readFile(dir.file("alsoft_out.wav"))));
    }
};

// The engine's sources mixed by a loopback device of the same OpenAL Soft, whose context the test
// makes current in place of the manager's: the test renders the output itself, a frame's worth
// after each frame's update. Played time then follows the frames run, not the wall clock, so a
// stall of the test neither starves a stream nor moves a pause.
class LoopbackFixture : public DeviceFixture {
protected:
    static constexpr int kRate = 44100;

    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"));
        const auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        mRender =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ASSERT_TRUE(open && mRender);
        mDevice = open(nullptr);
        ASSERT_NE(mDevice, nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_SHORT_SOFT,
                                     ALC_FREQUENCY,
                                     kRate,
                                     0};
        mContext = alcCreateContext(mDevice, attributes);
        ASSERT_NE(mContext, nullptr);
        ASSERT_TRUE(alcMakeContextCurrent(mContext));
    }
    void TearDown() override {
        DeviceFixture::TearDown(); // the manager's sources and buffers go while the context is current
        closeLoopback();
    }
    // Frames of the engine, each followed by its time's output: seconds and frame are rounded to
    // whole samples.
    void runFor(float seconds, float frame = 0.01f) override {
        const long perFrame = std::max(1L, std::lround(frame * kRate));
        for (long left = std::lround(seconds * kRate); left > 0; left -= perFrame) {
            const long n = std::min(left, perFrame);
            vary::update(float(n) / kRate);
            const size_t at = mOut.size();
            mOut.resize(at + size_t(2 * n));
            mRender(mDevice, mOut.data() + at, ALCsizei(n));
        }
    }
    // Samples rendered so far (per channel).
    long rendered() const { return long(mOut.size() / 2); }
    std::vector<int16_t> closeAndRecord() override {
        SoundManager::shutdown();
        closeLoopback();
        return mOut;
    }

private:
    void closeLoopback() {
        if (alcGetCurrentContext() == mContext) alcMakeContextCurrent(nullptr);
        if (mContext) alcDestroyContext(mContext);
        if (mDevice) alcCloseDevice(mDevice);
        mContext = nullptr;
        mDevice = nullptr;
    }

    LPALCRENDERSAMPLESSOFT mRender = nullptr;
    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
    std::vector<int16_t> mOut;
};

// Root mean square of one channel of interleaved stereo frames [from, to).
inline double rms(const std::vector<int16_t>& stereo, size_t from, size_t to, int channel = 0) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t f = from; f < to && 2 * f + 1 < stereo.size(); ++f, ++n)
        sum += double(stereo[2 * f + channel]) * stereo[2 * f + channel];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// Frames whose sample magnitude exceeds the threshold: the first and the last, or -1.
inline std::pair<long, long> signalSpan(const std::vector<int16_t>& stereo, int threshold = 64) {
    long first = -1, last = -1;
    for (size_t f = 0; 2 * f + 1 < stereo.size(); ++f)
        if (std::abs(stereo[2 * f]) > threshold || std::abs(stereo[2 * f + 1]) > threshold) {
            if (first < 0) first = long(f);
            last = long(f);
        }
    return {first, last};
}

} // namespace sound_test
