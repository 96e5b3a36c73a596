#include "native/core/time.h"

#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/core/seams.h"

#include <climits>
#include <ctime>

namespace kiv_time {

namespace {

task::CriticalSection* gTimeLock = nullptr;
// Tests replace the monotonic counter.
seams::Slot<int64_t (*)()> gCounterSource({"kiv_time::detail::setCounterSource", seams::kNone, seams::kStart,
                                           "a test clock: the default is the monotonic counter"});

TimeDate toTimeDate(const tm& t) {
    return TimeDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_yday + 1, t.tm_mday,
                    t.tm_wday + 1,    t.tm_hour,    t.tm_min,      t.tm_sec};
}

// Fills a C broken-down time; false when a field does not fit the C library's int fields.
bool toTm(const TimeDate& date, int isDst, tm& out) {
    int64_t year = (int64_t)date.year - 1900;
    int64_t month = (int64_t)date.month - 1;
    int64_t wday = (int64_t)date.wday - 1;
    if (year < INT_MIN || year > INT_MAX || month < INT_MIN || wday < INT_MIN) return false;
    out = tm{};
    out.tm_year = (int)year;
    out.tm_mon = (int)month;
    out.tm_mday = date.mday;
    out.tm_hour = date.hour;
    out.tm_min = date.minute;
    out.tm_sec = date.seconds;
    out.tm_wday = (int)wday;
    out.tm_isdst = isDst;
    return true;
}

} // namespace

int64_t TimeDate::toSeconds(bool utc) const {
    tm t;
    // -1: let the C library decide whether daylight saving is in force at that date.
    if (!toTm(*this, -1, t)) return -1;
    if (utc) return (int64_t)timegm(&t); // no change of "TZ", so other threads are not disturbed
    task::ScopedLock lock(gTimeLock);
    return (int64_t)mktime(&t);
}

void init() {
    if (!gTimeLock) gTimeLock = task::createCriticalSection();
}

void shutdown() {
    task::deleteCriticalSection(gTimeLock);
    gTimeLock = nullptr;
}

int64_t getPerformanceCounter() {
    if (gCounterSource) return gCounterSource();
    task::ScopedLock lock(gTimeLock);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * kCounterFrequency + now.tv_nsec / (1000000000 / kCounterFrequency);
}

double getElapsedMs(int64_t start, int64_t end) {
    // Whole microseconds, truncated toward zero; split so long intervals do not overflow.
    int64_t ticks = (int64_t)((uint64_t)end - (uint64_t)start); // wraps instead of overflowing
    int64_t micros =
        ticks / kCounterFrequency * 1000000 + ticks % kCounterFrequency * 1000000 / kCounterFrequency;
    return (double)micros / 1000.0;
}

double getElapsedMsSince(int64_t start, int64_t* now) {
    int64_t counter = getPerformanceCounter();
    if (now) *now = counter;
    return getElapsedMs(start, counter);
}

int64_t getSecondsSince1970() {
    task::ScopedLock lock(gTimeLock);
    time_t now = time(nullptr);
    tm local;
    if (!localtime_r(&now, &local)) return (int64_t)now;
    return (int64_t)mktime(&local);
}

TimeDate getTimeDate() {
    tm local{};
    {
        task::ScopedLock lock(gTimeLock);
        time_t now = time(nullptr);
        if (!localtime_r(&now, &local)) {
            KIV_LOG_ERROR("Fail to break down the local time\n");
            return TimeDate{};
        }
    }
    return toTimeDate(local);
}

// Wraps instead of overflowing on values far apart.
int64_t getSecondsBetween(int64_t from, int64_t to) {
    return (int64_t)((uint64_t)to - (uint64_t)from);
}

int64_t getSecondsSince(int64_t since, int64_t* now) {
    int64_t seconds = getSecondsSince1970();
    if (now) *now = seconds;
    return getSecondsBetween(since, seconds);
}

bool convertUtcSecondsToTimeDate(int64_t seconds, TimeDate& out) {
    tm utc;
    time_t value = (time_t)seconds;
    bool done;
    {
        task::ScopedLock lock(gTimeLock);
        done = gmtime_r(&value, &utc) != nullptr;
    }
    if (!done) {
        KIV_LOG_WARNING("Fail to convert %lld seconds to a date\n", (long long)seconds);
        out = TimeDate{};
        return false;
    }
    out = toTimeDate(utc);
    return true;
}

namespace detail {

void setCounterSource(int64_t (*counter)()) {
    gCounterSource = counter;
}

} // namespace detail

} // namespace kiv_time
