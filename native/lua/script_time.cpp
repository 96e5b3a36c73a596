// The script class TimeDate (a copy of a broken-down date) and the time functions.
#include "native/lua/script_time.h"

namespace {

using kiv_time::TimeDate;

// Each row pairs a script method's name with the TimeDate field it reads. The list is expanded
// twice, once to define the getters and once to register them, so a new row brings both and they
// can't drift apart.
#define KIV_TIMEDATE_FIELDS(X)                                                                               \
    X(getYear, year)                                                                                         \
    X(getMonth, month)                                                                                       \
    X(getYDay, yday)                                                                                         \
    X(getMDay, mday)                                                                                         \
    X(getWDay, wday)                                                                                         \
    X(getHour, hour)                                                                                         \
    X(getMinute, minute)                                                                                     \
    X(getSecond, seconds)

// The row X(getYear, year) becomes a function getYear that returns d.year.
#define KIV_TIMEDATE_GETTER(name, field)                                                                     \
    int name(const TimeDate& d) {                                                                            \
        return d.field;                                                                                      \
    }
// No semicolon follows, as each row expands to a whole function body.
KIV_TIMEDATE_FIELDS(KIV_TIMEDATE_GETTER)
#undef KIV_TIMEDATE_GETTER

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(TimeDate, value);
// Here the semicolon is part of the macro, because the rows follow one another with nothing
// between them.
#define KIV_TIMEDATE_METHOD(name, field) KIV_LUA_METHOD(TimeDate, name, &name);
KIV_TIMEDATE_FIELDS(KIV_TIMEDATE_METHOD)
#undef KIV_TIMEDATE_METHOD

int64_t getSecondsSince1970() {
    return kiv_time::getSecondsSince1970();
}

TimeDate getTimeDate() {
    return kiv_time::getTimeDate();
}

// Seconds arrive as an unsigned 32-bit number, so negative ones wrap modulo 2^32.
TimeDate convertUtcSecondsToTimeDate(unsigned int seconds) {
    // Zeroed first, so a field the conversion doesn't write reads as 0.
    TimeDate date{};
    // Widening from unsigned keeps the value positive: -1 from a script arrives as 4294967295 and
    // gives a date in 2106, not the last second of 1969.
    kiv_time::convertUtcSecondsToTimeDate(int64_t(seconds), date);
    return date;
}

} // namespace

KIV_LUA_FUNCTION(kiv_time_getSecondsSince1970, &getSecondsSince1970);
KIV_LUA_FUNCTION(kiv_time_getTimeDate, &getTimeDate);
KIV_LUA_FUNCTION(kiv_time_convertUtcSecondsToTimeDate, &convertUtcSecondsToTimeDate);
