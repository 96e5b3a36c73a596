// A log clock a test drives (kiv_log_setClock(&test::drivenLogClock)), and a count of a text's
// occurrences in what the log wrote.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace test {

constexpr int64_t kLogSecond = 1000000000;
inline std::atomic<int64_t> gLogNow{kLogSecond};
inline int64_t drivenLogClock() {
    return gLogNow.load();
}

inline size_t occurrencesIn(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace test
