/*
 * Turns the processor clock, or a timed vector workload, and the physical memory size into two
 * scores held in file-level variables. Parameters reach those variables through the two setters,
 * either directly or from a config section. Scoring uses whatever they hold at that moment, so
 * they must be set before a test runs. The getters return the last stored result, and a CPU test
 * that cannot produce one leaves the earlier score in place.
 */
#include "native/tools/performance_tester.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/math/random.h"
#include "native/math/vec.h"
#include "native/tools/tools.h"

#include <cmath>
#include <cstdint>

namespace performance_tester {

namespace {

// The benchmark's vectors may take at most this much memory; the count comes from the server.
constexpr int64_t kMaxBenchmarkBytes = 64 * 1024 * 1024;
// Vector updates (loops times vectors) the benchmark may make: a fraction of a second on a desktop,
// a few times the largest single pass over the vectors the memory bound allows. The loops come
// from the server and the benchmark blocks the frame.
constexpr int64_t kMaxBenchmarkUpdates = int64_t(1) << 25;

// These starting values are repeated in _reset; change both together.
int gLoops = 1;
int gVectorsCount = 128;
float gTimeMsWeak = 100.0f;
float gTimeMsStrong = 1.0f;
// While either bound is 0, testCpu takes the benchmark path.
int gFreqMin = 0;
int gFreqMax = 0;
int gLimitLow = 128;
int gLimitHigh = 256;
float gCpuScore = 0.0f;
float gMemoryScore = 0.0f;
seams::Slot<Sources> gSources({"performance_tester::setSources", seams::kProgram, seams::kStart,
                               "the application core (app::init)"},
                              [](const Sources& s) { return s.getConfig && s.getTextureExtension; });

// Milliseconds the benchmark took, or a negative value when it could not run.
double runBenchmark() {
    int count = gVectorsCount > 0 ? gVectorsCount : 0;
    // Widened before multiplying, so a huge count cannot wrap below the limit. Past the check, the
    // size also fits the uint32_t cast at the allocation.
    int64_t bytes = int64_t(count) * int64_t(sizeof(math::Vec2));
    if (bytes > kMaxBenchmarkBytes) {
        KIV_LOG_WARNING("performance test: %d vectors are too many, the benchmark does not run\n", count);
        return -1.0;
    }
    // A pass over no vectors still costs a turn of the loop.
    if (int64_t(gLoops) * (count > 0 ? count : 1) > kMaxBenchmarkUpdates) {
        KIV_LOG_WARNING(
            "performance test: %d loops over %d vectors are too many, the benchmark does not run\n", gLoops,
            count);
        return -1.0;
    }
    math::Vec2* vectors = count > 0 ? (math::Vec2*)kiv_malloc(uint32_t(bytes)) : nullptr;
    if (count > 0 && !vectors) return -1.0;
    volatile float sink = 0.0f; // keeps the work from being optimised away
    // Allocation and release stay outside the timed span.
    int64_t start = kiv_time::getPerformanceCounter();
    for (int loop = 0; loop < gLoops; ++loop) {
        // Both components are refilled on each pass because the next loop overwrites x with the
        // vector's length.
        for (int i = 0; i < count; ++i) {
            vectors[i].x = float(math::random15()) / 32767.0f * 1000.0f;
            vectors[i].y = float(math::random15()) / 32767.0f * 1000.0f;
        }
        for (int i = 0; i < count; ++i)
            vectors[i].x = std::sqrt(vectors[i].x * vectors[i].x + vectors[i].y * vectors[i].y);
        if (count > 0) sink = sink + vectors[count - 1].x;
    }
    int64_t end = kiv_time::getPerformanceCounter();
    kiv_free(vectors);
    return kiv_time::getElapsedMs(start, end);
}

} // namespace

void setSources(const Sources& sources) {
    gSources = sources;
}

void init() {
    // A callback that is not set gives an empty element here, or a null extension below.
    plist::Elem config = gSources->getConfig ? gSources->getConfig(0) : plist::Elem();
    initFromSection(config.getElement("performance_test"),
                    gSources->getTextureExtension ? gSources->getTextureExtension() : nullptr);
}

void initFromSection(plist::Elem section, const char* textureExtension) {
    plist::Elem root = section;
    plist::Elem platformRoot = root.getElement(tools::getPlatform());
    // The replacement is whole, not merged: a platform child holding only "cpu" leaves both memory
    // limits at 0, even if the shared section has them.
    if (platformRoot.isValid()) root = platformRoot;

    plist::Elem cpu = root.getElement("cpu");
    setCpuParams(cpu.getElement("loops").getInt(0), cpu.getElement("vectorsCount").getInt(0),
                 cpu.getElement("timeMsWeak").getFloat(0.0f), cpu.getElement("timeMsStrong").getFloat(0.0f),
                 cpu.getElement("freqMin").getInt(0), cpu.getElement("freqMax").getInt(0));

    plist::Elem memory = root.getElement("memory");
    plist::Elem formatMemory = textureExtension ? memory.getElement(textureExtension) : plist::Elem();
    // Likewise, a texture format child must hold both limits itself.
    if (formatMemory.isValid()) memory = formatMemory;
    setMemoryParams(memory.getElement("limitLow").getInt(0), memory.getElement("limitHigh").getInt(0));
}

void setCpuParams(int loops, int vectorsCount, float timeMsWeak, float timeMsStrong, int freqMin,
                  int freqMax) {
    gLoops = loops;
    gVectorsCount = vectorsCount;
    gTimeMsWeak = timeMsWeak;
    gTimeMsStrong = timeMsStrong;
    gFreqMin = freqMin;
    gFreqMax = freqMax;
}

void setMemoryParams(int limitLow, int limitHigh) {
    gLimitLow = limitLow;
    gLimitHigh = limitHigh;
}

void test() {
    testMemory();
    testCpu();
    KIV_LOG_INFO("cpu_score: %f, memory_score: %f\n", double(gCpuScore), double(gMemoryScore));
}

void testCpu() {
    int clock = 0;
    // The clock is used only when it is known and both bounds are configured.
    if (platform::getCpuFrequency(&clock) && clock > 0 && gFreqMin > 0 && gFreqMax > 0) {
        KIV_LOG_INFO("cpu frequency is: '%d'", clock);
        int64_t range = int64_t(gFreqMax) - gFreqMin;
        // With bounds 1000 and 2000, a clock of 1500 scores 500 / 1000 = 0.5. If the maximum is
        // not above the minimum, the old score stays and the benchmark is still skipped.
        if (range > 0) gCpuScore = float(int64_t(clock) - gFreqMin) / float(range);
        return;
    }
    double elapsed = runBenchmark();
    // Negative means the benchmark did not run, so the previous score is kept.
    if (elapsed < 0.0) return;
    double span = double(gTimeMsWeak) - double(gTimeMsStrong);
    // Less time scores higher: with 100 ms weak and 1 ms strong, 50.5 ms gives 49.5 / 99 = 0.5.
    // The test also prevents a division by zero when both times are equal.
    if (gTimeMsWeak - gTimeMsStrong > 0.0f) gCpuScore = float((double(gTimeMsWeak) - elapsed) / span);
}

void testMemory() {
    int32_t totalKiB = int32_t(platform::getTotalMemory());
    int64_t mib = totalKiB / 1024;
    // With limits 128 and 256, 192 MiB scores 64 / 128 = 0.5. If the high limit is not above the
    // low one, it becomes the divisor itself, and a divisor of 0 or less gives score 0.
    int64_t range = gLimitHigh > gLimitLow ? int64_t(gLimitHigh) - gLimitLow : int64_t(gLimitHigh);
    gMemoryScore = range > 0 ? float(mib - gLimitLow) / float(range) : 0.0f;
}

float getCpuScore() {
    return gCpuScore;
}

float getMemoryScore() {
    return gMemoryScore;
}

void _reset() {
    setCpuParams(1, 128, 100.0f, 1.0f, 0, 0);
    setMemoryParams(128, 256);
    gCpuScore = 0.0f;
    gMemoryScore = 0.0f;
}

} // namespace performance_tester
