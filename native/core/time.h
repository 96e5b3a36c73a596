// Clocks and dates: a monotonic counter for intervals, calendar seconds since 1970 (64-bit, so
// dates past 2038 work) and broken-down local or UTC dates. Calls into the C library's time-zone
// state are serialised by the time lock.
#pragma once

#include <cstdint>

namespace kiv_time {

struct TimeDate {
    int year;    // full year, e.g. 2018
    int month;   // 1..12
    int yday;    // 1..366
    int mday;    // 1..31
    int wday;    // 1..7, Sunday = 1
    int hour;    // 0..23
    int minute;  // 0..59
    int seconds; // 0..60

    // Seconds since 1970 of this date taken as local time (daylight saving as in force at that date)
    // or as UTC; yday and wday are not used. -1 for a date the C library rejects.
    int64_t toSeconds(bool utc) const;
};

constexpr int64_t kCounterFrequency = 10000000; // counter ticks per second

void init();     // creates the time lock
void shutdown(); // deletes it; the functions then run without locking

int64_t getPerformanceCounter(); // monotonic ticks
// Milliseconds from start to end with microsecond resolution, negative when end is earlier.
double getElapsedMs(int64_t start, int64_t end);
double getElapsedMsSince(int64_t start, int64_t* now = nullptr); // now receives the counter read

int64_t getSecondsSince1970();
TimeDate getTimeDate(); // local date and time now

int64_t getSecondsBetween(int64_t from, int64_t to);            // to - from
int64_t getSecondsSince(int64_t since, int64_t* now = nullptr); // now receives the current seconds
// Breaks seconds since 1970 down as UTC; false (and a zeroed record) when out of range.
bool convertUtcSecondsToTimeDate(int64_t seconds, TimeDate& out);

namespace detail {
// Replaces the monotonic counter (null: the system's). Tests only.
void setCounterSource(int64_t (*counter)());
} // namespace detail

} // namespace kiv_time
