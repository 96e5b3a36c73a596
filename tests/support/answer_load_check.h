// The check that an answer's load stays bounded for every repeated field of the answer: each field,
// one at a time, holds n and then 2n copies of an entry (tests/support/answer_fields.h), and the
// load must keep less than kSlackBytes more for 2n than for n and stay under kMaxSeconds of thread
// processor time. The caller hands the load as a function that delivers the bytes through the
// program's own path and measures it with measureAnswerLoad:
//
//   test::checkEveryRepeatedField(fields, "game_logic.missions.Missions", sample, {}, [&](auto& bytes) {
//       return test::measureAnswerLoad(parses<Missions>(bytes), [&] { deliver(bytes); });
//   });
#pragma once

#include "tests/support/answer_fields.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer's live heap bytes
#endif

namespace test {

// Above every cap on a count of entries, so that n and 2n copies both meet it.
inline constexpr int kAnswerCopies = 8192;
// What a load may keep more for 2n copies than for n: less than 8 bytes an entry.
inline constexpr long long kAnswerSlackBytes = 64 * 1024;
// Processor time of one load of 2n copies, sanitizers included.
inline constexpr double kMaxAnswerLoadSeconds = 2.0;

inline size_t liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct AnswerLoad {
    bool parsed = false;
    long long keptBytes = 0; // live bytes the load left
    double seconds = 0.0;
};

// One load measured: the live bytes it leaves and its processor time.
inline AnswerLoad measureAnswerLoad(bool parsed, const std::function<void()>& load) {
    AnswerLoad result;
    result.parsed = parsed;
    if (!parsed) return result;
    const size_t before = liveHeapBytes();
    const double start = threadSeconds();
    load();
    result.seconds = threadSeconds() - start;
    result.keptBytes = (long long)(liveHeapBytes()) - (long long)(before);
    return result;
}

// Every repeated field of the type, inflated in the sample one at a time and loaded. A field in
// openFields is printed with its figures, not judged. Returns the number of paths loaded.
// KIV_ANSWER_PATHS, when set, keeps the paths whose name contains it; KIV_ANSWER_VERBOSE prints
// each path's figures.
inline size_t checkEveryRepeatedField(const AnswerFields& fields, const std::string& type,
                                      const std::string& sample, const std::set<std::string>& openFields,
                                      const std::function<AnswerLoad(const std::string&)>& load) {
    EXPECT_TRUE(fields.has(type)) << type;
    const std::vector<FieldPath> paths = fields.repeatedPaths(type);
    const char* only = std::getenv("KIV_ANSWER_PATHS");
    const AnswerLoad plain = load(sample);
    EXPECT_TRUE(plain.parsed) << type;
    if (!plain.parsed) return 0;
    size_t loaded = 0;
    for (const FieldPath& path : paths) {
        if (only && path.name().find(only) == std::string::npos) continue;
        SCOPED_TRACE(type + " " + path.name());
        const AnswerLoad once = load(fields.inflate(sample, path, kAnswerCopies));
        EXPECT_TRUE(once.parsed);
        if (!once.parsed) continue;
        ++loaded;
        EXPECT_LT(once.seconds, kMaxAnswerLoadSeconds);
        if (std::getenv("KIV_ANSWER_VERBOSE"))
            printf("%s %s: kept %lld bytes for the sample, %lld for n copies, %.2f s\n", type.c_str(),
                   path.name().c_str(), plain.keptBytes, once.keptBytes, once.seconds);
        const bool open = openFields.count(path.name()) > 0;
        // A field whose n copies keep no more than the sample does, in a load that stays well
        // under the time bound, is not kept by this load.
        if (!open && once.keptBytes - plain.keptBytes < kAnswerSlackBytes &&
            once.seconds < kMaxAnswerLoadSeconds / 4)
            continue;
        const AnswerLoad twice = load(fields.inflate(sample, path, 2 * kAnswerCopies));
        EXPECT_TRUE(twice.parsed);
        const bool bounded =
            twice.keptBytes - once.keptBytes < kAnswerSlackBytes && twice.seconds < kMaxAnswerLoadSeconds;
        if (open) {
            printf("open field %s %s: kept %lld bytes for n copies, %lld for 2n, %.2f s%s\n", type.c_str(),
                   path.name().c_str(), once.keptBytes, twice.keptBytes, twice.seconds,
                   bounded ? " (bounded in this run)" : "");
            continue;
        }
        EXPECT_LT(twice.keptBytes - once.keptBytes, kAnswerSlackBytes)
            << "kept " << once.keptBytes << " bytes for n copies, " << twice.keptBytes << " for 2n";
        EXPECT_LT(twice.seconds, kMaxAnswerLoadSeconds);
    }
    return loaded;
}

} // namespace test
