#include "native/tools/performance_tester.h"

#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/time.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace performance_tester_test {

namespace {

int64_t gTotalKiB = 0;
int gClockMHz = 0;

int64_t totalMemory() {
    return gTotalKiB;
}

bool cpuFrequency(int* mhz) {
    *mhz = gClockMHz;
    return true;
}

// The benchmark's clock: each reading comes gStepMs later than the one before, so a benchmark
// measures exactly that, however busy the machine.
double gStepMs = 1.0;
int64_t gTicks = 0;

int64_t drivenCounter() {
    gTicks += int64_t(gStepMs * double(kiv_time::kCounterFrequency) / 1000.0);
    return gTicks;
}

class PerformanceTesterTest : public testing::Test {
protected:
    void SetUp() override {
        performance_tester::_reset();
        platform::reset();
        gTotalKiB = 0;
        gClockMHz = 0;
        gStepMs = 1.0;
        kiv_time::detail::setCounterSource(&drivenCounter);
    }
    void TearDown() override {
        kiv_time::detail::setCounterSource(nullptr);
        platform::reset();
        performance_tester::_reset();
    }

    static float memoryScore(int64_t totalKiB) {
        gTotalKiB = totalKiB;
        platform::setGetTotalMemoryCallback(&totalMemory);
        performance_tester::testMemory();
        return performance_tester::getMemoryScore();
    }

    static float clockScore(int mhz) {
        gClockMHz = mhz;
        platform::setGetCpuFrequencyCallback(&cpuFrequency);
        performance_tester::testCpu();
        return performance_tester::getCpuScore();
    }
};

TEST_F(PerformanceTesterTest, MemoryScoreIsThePlaceInTheRangeUnclamped) {
    struct Case {
        int64_t totalKiB;
        int limitLow;
        int limitHigh;
        float score;
    };
    const Case cases[] = {
        {8388608, 128, 256, 63.0f},      // 8 GiB
        {196608, 128, 256, 0.5f},        // 192 MiB
        {65536, 128, 256, -0.5f},        // below the weak end
        {1048576 + 1023, 0, 1024, 1.0f}, // whole MiB only
        {8388608, 512, 256, 30.0f},      // high not above low: the range is high
        {8388608, 0, 0, 0.0f},           // no range
        {8388608, -10, -20, 0.0f},       // negative range
    };
    for (const Case& c : cases) {
        performance_tester::setMemoryParams(c.limitLow, c.limitHigh);
        EXPECT_FLOAT_EQ(memoryScore(c.totalKiB), c.score)
            << c.totalKiB << " " << c.limitLow << " " << c.limitHigh;
    }
}

TEST_F(PerformanceTesterTest, MemoryWithoutThePlatformAnswerCountsAsNone) {
    performance_tester::testMemory(); // built-in limits 128 and 256
    EXPECT_FLOAT_EQ(performance_tester::getMemoryScore(), -1.0f);
}

TEST_F(PerformanceTesterTest, ExtremeLimitsDoNotOverflow) {
    performance_tester::setMemoryParams(INT32_MIN, INT32_MAX);
    float score = memoryScore(8388608);
    EXPECT_NEAR(score, 0.5f, 0.001f);
}

TEST_F(PerformanceTesterTest, KnownClockScoresWithoutBenchmark) {
    test::LogCapture log;
    // A benchmark this large would take far longer than the test allows.
    performance_tester::setCpuParams(1 << 30, 1 << 20, 100.0f, 1.0f, 1000, 3000);
    EXPECT_FLOAT_EQ(clockScore(2400), 0.7f);
    EXPECT_TRUE(log.contains("cpu frequency is: '2400'"));
}

TEST_F(PerformanceTesterTest, ClockWithAnEmptyRangeLeavesTheScore) {
    performance_tester::setCpuParams(0, 0, 100.0f, 1.0f, 1000, 3000);
    ASSERT_FLOAT_EQ(clockScore(2000), 0.5f);
    performance_tester::setCpuParams(1 << 30, 1 << 20, 100.0f, 1.0f, 3000, 1000);
    EXPECT_FLOAT_EQ(clockScore(2400), 0.5f);
}

TEST_F(PerformanceTesterTest, BenchmarkRunsWhenTheClockIsUnknownOrUnconfigured) {
    struct Case {
        bool hook;
        int clock;
        int freqMin;
        int freqMax;
    };
    const Case cases[] = {
        {false, 0, 1000, 3000}, // the platform does not answer
        {true, 0, 1000, 3000},  // no clock
        {true, 2400, 0, 3000},  // no lower end
        {true, 2400, 1000, 0},  // no upper end
    };
    gStepMs = 12.0;
    for (const Case& c : cases) {
        platform::reset();
        gClockMHz = c.clock;
        if (c.hook) platform::setGetCpuFrequencyCallback(&cpuFrequency);
        performance_tester::setCpuParams(1, 64, 100.0f, 1.0f, c.freqMin, c.freqMax);
        performance_tester::testCpu();
        // 12 ms between weak 100 and strong 1.
        EXPECT_FLOAT_EQ(performance_tester::getCpuScore(), 88.0f / 99.0f) << c.clock << " " << c.freqMin;
    }
}

TEST_F(PerformanceTesterTest, BenchmarkTimeGivesTheScore) {
    struct Case {
        float weak;
        float strong;
        double tookMs;
        float score; // (weak - took) / (weak - strong), not clamped
    };
    const Case cases[] = {
        {100000.0f, 0.0f, 50.0, 0.9995f}, {100.0f, 20.0f, 20.0, 1.0f}, // as fast as the strong end
        {100.0f, 20.0f, 100.0, 0.0f},                                  // as slow as the weak end
        {100.0f, 20.0f, 10.0, 1.125f},                                 // faster than the strong end
        {100.0f, 20.0f, 180.0, -1.0f},                                 // slower than the weak end
    };
    for (const Case& c : cases) {
        gStepMs = c.tookMs;
        performance_tester::setCpuParams(10, 128, c.weak, c.strong, 0, 0);
        performance_tester::testCpu();
        EXPECT_FLOAT_EQ(performance_tester::getCpuScore(), c.score)
            << c.weak << " " << c.strong << " " << c.tookMs;
    }
}

TEST_F(PerformanceTesterTest, BenchmarkWithoutATimeRangeLeavesTheScore) {
    performance_tester::setCpuParams(0, 0, 100000.0f, 0.0f, 0, 0);
    performance_tester::testCpu();
    float before = performance_tester::getCpuScore();
    const float ranges[][2] = {{1.0f, 1.0f}, {1.0f, 100.0f}, {0.0f, 0.0f}};
    for (const auto& range : ranges) {
        performance_tester::setCpuParams(1, 16, range[0], range[1], 0, 0);
        performance_tester::testCpu();
        EXPECT_EQ(performance_tester::getCpuScore(), before);
    }
}

TEST_F(PerformanceTesterTest, ServerVectorCountsOutOfRangeRunNoBenchmark) {
    performance_tester::setCpuParams(0, 0, 100000.0f, 0.0f, 0, 0);
    performance_tester::testCpu();
    float before = performance_tester::getCpuScore();
    test::LogCapture log;
    performance_tester::setCpuParams(1, INT32_MAX, 100.0f, 1.0f, 0, 0);
    performance_tester::testCpu();
    EXPECT_EQ(performance_tester::getCpuScore(), before);
    EXPECT_TRUE(log.contains("too many"));
    // A negative count runs the loops over no vectors.
    performance_tester::setCpuParams(3, -5, 100.0f, 1.0f, 0, 0);
    performance_tester::testCpu();
    EXPECT_FLOAT_EQ(performance_tester::getCpuScore(), (100.0f - 1.0f) / 99.0f); // 1 ms a run
}

TEST_F(PerformanceTesterTest, ServerLoopsBeyondTheBoundRunNoBenchmark) {
    struct Case {
        int loops;
        int vectors;
        bool runs;
    };
    constexpr int kBound = 1 << 25; // vector updates
    const Case cases[] = {
        {kBound / 128 + 1, 128, false}, // just beyond
        {1 << 20, 1 << 10, false},
        {INT32_MAX, 128, false},
        {INT32_MAX, 0, false}, // no vectors: the loop alone
        {kBound + 1, -5, false},
        {100, 128, true},
        {1000, 0, true},
    };
    for (const Case& c : cases) {
        performance_tester::setCpuParams(0, 0, 100000.0f, 0.0f, 0, 0);
        performance_tester::testCpu(); // a score close to 1
        const float before = performance_tester::getCpuScore();
        test::LogCapture log;
        performance_tester::setCpuParams(c.loops, c.vectors, 100.0f, 1.0f, 0, 0);
        performance_tester::testCpu();
        const bool refused = log.contains(" loops over ") && log.contains(" vectors are too many");
        EXPECT_EQ(refused, !c.runs) << c.loops << " x " << c.vectors << ": " << log.text();
        if (c.runs)
            EXPECT_NE(performance_tester::getCpuScore(), before) << c.loops << " x " << c.vectors;
        else
            EXPECT_EQ(performance_tester::getCpuScore(), before) << c.loops << " x " << c.vectors;
    }
}

TEST_F(PerformanceTesterTest, TestLogsBothScores) {
    performance_tester::setMemoryParams(0, 1024);
    gTotalKiB = 2 * 1024 * 1024;
    platform::setGetTotalMemoryCallback(&totalMemory);
    gClockMHz = 2000;
    platform::setGetCpuFrequencyCallback(&cpuFrequency);
    performance_tester::setCpuParams(1, 1, 1.0f, 0.0f, 1000, 3000);
    test::LogCapture log;
    performance_tester::test();
    EXPECT_TRUE(log.contains("cpu_score: 0.500000, memory_score: 2.000000\n"));
}

// Parameters read from a section are observed through the scores they give.
class PerformanceSectionTest : public PerformanceTesterTest {
protected:
    void SetUp() override {
        PerformanceTesterTest::SetUp();
        mRoot = plist::Element::create(plist::tDict, nullptr, nullptr);
        gTotalKiB = 1024 * 1024; // 1024 MiB
        platform::setGetTotalMemoryCallback(&totalMemory);
        gClockMHz = 2000;
        platform::setGetCpuFrequencyCallback(&cpuFrequency);
    }
    void TearDown() override {
        plist::Element::release(mRoot);
        PerformanceTesterTest::TearDown();
    }

    static void addRanges(plist::Elem dict, int freqMin, int freqMax, int limitLow, int limitHigh) {
        plist::Elem cpu = dict.addDict("cpu");
        cpu.addInt("freqMin", freqMin);
        cpu.addInt("freqMax", freqMax);
        cpu.addInt("loops", 1);
        cpu.addInt("vectorsCount", 8);
        cpu.addFloat("timeMsWeak", 100.0f);
        cpu.addFloat("timeMsStrong", 1.0f);
        plist::Elem memory = dict.addDict("memory");
        memory.addInt("limitLow", limitLow);
        memory.addInt("limitHigh", limitHigh);
    }

    void scores(float* cpu, float* memory) {
        performance_tester::testMemory();
        performance_tester::testCpu();
        *cpu = performance_tester::getCpuScore();
        *memory = performance_tester::getMemoryScore();
    }

    plist::Element* mRoot = nullptr;
};

TEST_F(PerformanceSectionTest, WholeSectionApplies) {
    plist::Elem section(mRoot);
    addRanges(section, 1000, 3000, 0, 2048);
    performance_tester::initFromSection(section, ".dds");
    float cpu, memory;
    scores(&cpu, &memory);
    EXPECT_FLOAT_EQ(cpu, 0.5f);
    EXPECT_FLOAT_EQ(memory, 0.5f);
}

TEST_F(PerformanceSectionTest, PlatformAndTextureFormatSectionsWin) {
    plist::Elem section(mRoot);
    addRanges(section, 1000, 3000, 0, 2048);
    plist::Elem other = section.addDict("android");
    addRanges(other, 1, 2, 3, 4);
    plist::Elem win32 = section.addDict("win32");
    addRanges(win32, 1500, 2500, 0, 4096);
    plist::Elem memory = win32.getElement("memory");
    plist::Elem dds = memory.addDict(".dds");
    dds.addInt("limitLow", 512);
    dds.addInt("limitHigh", 1536);
    plist::Elem pvr = memory.addDict(".pvr");
    pvr.addInt("limitLow", 1);
    pvr.addInt("limitHigh", 2);

    performance_tester::initFromSection(section, ".dds");
    float cpu, memoryScore;
    scores(&cpu, &memoryScore);
    EXPECT_FLOAT_EQ(cpu, 0.5f);
    EXPECT_FLOAT_EQ(memoryScore, 0.5f);

    performance_tester::initFromSection(section, ".png"); // no format section: the memory limits apply
    scores(&cpu, &memoryScore);
    EXPECT_FLOAT_EQ(memoryScore, 0.25f);
}

TEST_F(PerformanceSectionTest, MissingSectionZeroesEveryParameter) {
    performance_tester::setCpuParams(0, 0, 100000.0f, 0.0f, 0, 0);
    performance_tester::testCpu();
    float before = performance_tester::getCpuScore();
    performance_tester::initFromSection(plist::Elem(), ".dds");
    float cpu, memory;
    scores(&cpu, &memory);
    EXPECT_EQ(cpu, before); // zero loops and no time range: unchanged
    EXPECT_FLOAT_EQ(memory, 0.0f);
}

TEST_F(PerformanceSectionTest, WrongTypedValuesReadAsZero) {
    plist::Elem section(mRoot);
    plist::Elem cpu = section.addDict("cpu");
    cpu.addString("freqMin", "1000");
    cpu.addInt("freqMax", 3000);
    plist::Elem memory = section.addDict("memory");
    memory.addFloat("limitLow", 256.75f); // truncated
    memory.addInt("limitHigh", 1280);
    performance_tester::initFromSection(section, nullptr);
    float cpuScore, memoryScore;
    scores(&cpuScore, &memoryScore);
    EXPECT_FLOAT_EQ(memoryScore, 0.75f);
    EXPECT_EQ(cpuScore, 0.0f); // freqMin 0: benchmark of zero loops, no time range
}

// init reads config 0's "performance_test" section with the preferred texture extension, through
// the sources installed from above the core.
plist::Element* gConfigs[2] = {};
const char* gExtension = nullptr;
int gAskedIndex = -1;

plist::Elem configAt(int index) {
    gAskedIndex = index;
    return index >= 0 && index < 2 ? plist::Elem(gConfigs[index]) : plist::Elem();
}

const char* textureExtension() {
    return gExtension;
}

class PerformanceInitTest : public PerformanceSectionTest {
protected:
    void SetUp() override {
        PerformanceSectionTest::SetUp();
        for (plist::Element*& config : gConfigs)
            config = plist::Element::create(plist::tDict, nullptr, nullptr);
        gExtension = ".dds";
        gAskedIndex = -1;
        performance_tester::Sources sources;
        sources.getConfig = &configAt;
        sources.getTextureExtension = &textureExtension;
        performance_tester::setSources(sources);
        // Config 0 rates 2000 MHz at 0.5 and 1024 MiB at 0.5 (0.25 with the ".dds" limits); config 1
        // holds a section that must not be read.
        plist::Elem section = plist::Elem(gConfigs[0]).addDict("performance_test");
        addRanges(section, 1000, 3000, 0, 2048);
        plist::Elem dds = section.getElement("memory").addDict(".dds");
        dds.addInt("limitLow", 512);
        dds.addInt("limitHigh", 2560);
        addRanges(plist::Elem(gConfigs[1]).addDict("performance_test"), 1, 2, 3, 4);
    }
    void TearDown() override {
        performance_tester::setSources(performance_tester::Sources());
        for (plist::Element*& config : gConfigs) {
            plist::Element::release(config);
            config = nullptr;
        }
        PerformanceSectionTest::TearDown();
    }
};

TEST_F(PerformanceInitTest, ReadsConfigZeroWithThePreferredExtension) {
    struct Case {
        const char* extension;
        float memory;
    };
    const Case cases[] = {
        {".dds", 0.25f}, // the format's section
        {".pvr", 0.5f},  // no section for the format: the memory limits
        {nullptr, 0.5f}, // no preferred extension
        {"", 0.5f},
    };
    for (const Case& c : cases) {
        performance_tester::_reset();
        gExtension = c.extension;
        performance_tester::init();
        EXPECT_EQ(gAskedIndex, 0);
        float cpu, memory;
        scores(&cpu, &memory);
        EXPECT_FLOAT_EQ(cpu, 0.5f) << (c.extension ? c.extension : "null");
        EXPECT_FLOAT_EQ(memory, c.memory) << (c.extension ? c.extension : "null");
    }
}

TEST_F(PerformanceInitTest, WithoutConfigOrSectionEveryParameterIsZero) {
    const struct {
        bool configSource;
        bool section;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        performance_tester::_reset();
        performance_tester::Sources sources;
        sources.getConfig = c.configSource ? &configAt : nullptr;
        sources.getTextureExtension = nullptr;
        performance_tester::setSources(sources);
        if (!c.section) plist::Elem(gConfigs[0]).removeElement("performance_test");
        performance_tester::init();
        float cpu, memory;
        scores(&cpu, &memory);
        // Zero clock range and no time range leave the CPU score; zero limits give no memory range.
        EXPECT_EQ(cpu, 0.0f) << c.configSource;
        EXPECT_FLOAT_EQ(memory, 0.0f) << c.configSource;
    }
}

} // namespace

} // namespace performance_tester_test
