#include "native/core/time.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace time_test {

namespace {

// Sets the time zone for a scope and restores the previous one (or none).
class ScopedTz {
public:
    explicit ScopedTz(const char* zone) {
        if (const char* previous = getenv("TZ")) mPrevious = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTz() {
        if (mPrevious)
            setenv("TZ", mPrevious->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> mPrevious;
};

// Central European time: UTC+1, daylight saving UTC+2 from the last Sunday of March to the last of October.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

kiv_time::TimeDate date(int year, int month, int mday, int hour, int minute, int seconds) {
    return kiv_time::TimeDate{year, month, 0, mday, 0, hour, minute, seconds};
}

bool sameDate(const kiv_time::TimeDate& x, const kiv_time::TimeDate& y) {
    return x.year == y.year && x.month == y.month && x.yday == y.yday && x.mday == y.mday &&
           x.wday == y.wday && x.hour == y.hour && x.minute == y.minute && x.seconds == y.seconds;
}

TEST(TimeElapsed, MillisecondsWithMicrosecondResolution) {
    EXPECT_EQ(kiv_time::getElapsedMs(123456, 123456), 0.0);
    EXPECT_DOUBLE_EQ(kiv_time::getElapsedMs(0, 15), 0.001); // half a microsecond is truncated
    EXPECT_DOUBLE_EQ(kiv_time::getElapsedMs(15, 0), -0.001);
    EXPECT_DOUBLE_EQ(kiv_time::getElapsedMs(0, kiv_time::kCounterFrequency), 1000.0);
    // Thirty days: beyond what (ticks * 1000000) could hold in 64 bits.
    const int64_t month = 30LL * 86400 * kiv_time::kCounterFrequency;
    EXPECT_DOUBLE_EQ(kiv_time::getElapsedMs(5, 5 + month), 30.0 * 86400 * 1000);
}

TEST(TimeElapsed, CounterIsMonotonicAndReported) {
    int64_t start = kiv_time::getPerformanceCounter();
    int64_t now = 0;
    double elapsed = kiv_time::getElapsedMsSince(start, &now);
    EXPECT_GE(now, start);
    EXPECT_DOUBLE_EQ(elapsed, kiv_time::getElapsedMs(start, now));
    EXPECT_GE(kiv_time::getPerformanceCounter(), now);
}

TEST(TimeDate, UtcSecondsOfKnownDates) {
    ScopedTz zone(kBerlin); // the local zone must not matter
    EXPECT_EQ(date(1970, 1, 1, 0, 0, 0).toSeconds(true), 0);
    EXPECT_EQ(date(2000, 3, 1, 12, 0, 0).toSeconds(true), 951912000);
    EXPECT_EQ(date(2038, 1, 19, 3, 14, 8).toSeconds(true), 2147483648LL); // past 32-bit seconds
    EXPECT_EQ(date(2040, 1, 1, 0, 0, 0).toSeconds(true), 2208988800LL);
}

TEST(TimeDate, LocalSecondsHonourDaylightSaving) {
    ScopedTz zone(kBerlin);
    EXPECT_EQ(date(2021, 1, 15, 12, 0, 0).toSeconds(false), 1610708400); // 11:00 UTC
    EXPECT_EQ(date(2021, 7, 1, 12, 0, 0).toSeconds(false), 1625133600);  // 10:00 UTC
    EXPECT_EQ(date(2040, 7, 1, 12, 0, 0).toSeconds(false), date(2040, 7, 1, 10, 0, 0).toSeconds(true));
}

TEST(TimeDate, UtcConversionLeavesTheZoneAlone) {
    ScopedTz zone(kBerlin);
    const kiv_time::TimeDate summer = date(2021, 7, 1, 12, 0, 0);
    const int64_t before = summer.toSeconds(false);
    date(2000, 3, 1, 12, 0, 0).toSeconds(true);
    EXPECT_STREQ(getenv("TZ"), kBerlin);
    EXPECT_EQ(summer.toSeconds(false), before);
    {
        ScopedTz none("");
        unsetenv("TZ");
        date(2000, 3, 1, 12, 0, 0).toSeconds(true);
        EXPECT_EQ(getenv("TZ"), nullptr);
    }
}

TEST(TimeDate, ExtremeYearIsRejected) {
    EXPECT_EQ(date(INT32_MIN, 1, 1, 0, 0, 0).toSeconds(true), -1);
    EXPECT_EQ(date(INT32_MIN, 1, 1, 0, 0, 0).toSeconds(false), -1);
}

struct UtcCase {
    int64_t seconds;
    kiv_time::TimeDate expected;
};
// Names the case in test listings.
void PrintTo(const UtcCase& c, std::ostream* os) {
    *os << c.seconds;
}

class TimeUtcBreakDown : public testing::TestWithParam<UtcCase> {};

TEST_P(TimeUtcBreakDown, FillsOneBasedFields) {
    kiv_time::TimeDate result{};
    ASSERT_TRUE(kiv_time::convertUtcSecondsToTimeDate(GetParam().seconds, result));
    EXPECT_TRUE(sameDate(result, GetParam().expected))
        << result.year << "-" << result.month << "-" << result.mday << " yday " << result.yday << " wday "
        << result.wday << " " << result.hour << ":" << result.minute << ":" << result.seconds;
    EXPECT_EQ(result.toSeconds(true), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Dates, TimeUtcBreakDown,
                         testing::Values(UtcCase{0, {1970, 1, 1, 1, 5, 0, 0, 0}},           // a Thursday
                                         UtcCase{951912000, {2000, 3, 61, 1, 4, 12, 0, 0}}, // leap year
                                         UtcCase{1515283200, {2018, 1, 7, 7, 1, 0, 0, 0}},  // a Sunday
                                         UtcCase{1546300799, {2018, 12, 365, 31, 2, 23, 59, 59}},
                                         UtcCase{2147483648LL, {2038, 1, 19, 19, 3, 3, 14, 8}},
                                         UtcCase{2214109815LL, {2040, 2, 60, 29, 4, 6, 30, 15}}));

TEST(TimeUtcBreakDown, OutOfRangeSecondsAreRefused) {
    kiv_time::TimeDate result{2000, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(kiv_time::convertUtcSecondsToTimeDate(INT64_MAX, result));
    EXPECT_TRUE(sameDate(result, kiv_time::TimeDate{}));
}

TEST(TimeSeconds, DifferencesAndTheCurrentTime) {
    EXPECT_EQ(kiv_time::getSecondsBetween(100, 40), -60);
    EXPECT_EQ(kiv_time::getSecondsBetween(-5, 2208988800LL), 2208988805LL);
    EXPECT_EQ(kiv_time::getSecondsBetween(INT64_MIN, INT64_MAX), -1); // wraps, no overflow
    ScopedTz zone(kBerlin);
    const int64_t system = (int64_t)time(nullptr);
    const int64_t now = kiv_time::getSecondsSince1970();
    EXPECT_LE(std::llabs(now - system), 1);
    int64_t reported = 0;
    int64_t since = kiv_time::getSecondsSince(now - 10, &reported);
    EXPECT_EQ(since, reported - (now - 10));
    EXPECT_GE(since, 10);
    EXPECT_LE(since, 12);
    EXPECT_EQ(kiv_time::getSecondsSince(now), kiv_time::getSecondsSince1970() - now);
}

// The local date now equals the UTC break-down of now shifted by the zone's offset.
void expectLocalDateShiftedBy(const char* zone, int64_t offset) {
    ScopedTz scoped(zone);
    for (int attempt = 0; attempt < 3; ++attempt) {
        int64_t before = (int64_t)time(nullptr);
        kiv_time::TimeDate local = kiv_time::getTimeDate();
        if ((int64_t)time(nullptr) != before) continue; // a second boundary passed
        kiv_time::TimeDate expected{};
        ASSERT_TRUE(kiv_time::convertUtcSecondsToTimeDate(before + offset, expected));
        EXPECT_TRUE(sameDate(local, expected)) << zone;
        return;
    }
    FAIL() << "clock kept moving";
}

TEST(TimeLocal, DateNowFollowsTheZone) {
    expectLocalDateShiftedBy("UTC0", 0);
    expectLocalDateShiftedBy("XYZ-5", 5 * 3600);
    expectLocalDateShiftedBy("XYZ+3:30", -(3 * 3600 + 30 * 60));
}

TEST(TimeLifecycle, WorksWithAndWithoutTheLock) {
    kiv_time::init();
    EXPECT_EQ(date(2000, 3, 1, 12, 0, 0).toSeconds(true), 951912000);
    EXPECT_GT(kiv_time::getSecondsSince1970(), 1600000000);
    kiv_time::shutdown();
    EXPECT_GT(kiv_time::getSecondsSince1970(), 1600000000);
}

} // namespace

} // namespace time_test
