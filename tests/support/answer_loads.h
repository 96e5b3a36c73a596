// The check that every repeated field of an answer, filled with many copies of an entry, keeps
// its load bounded: what the load keeps does not grow between n and 2n copies, and one load's
// processor time on the thread clock stays under a stated figure.
//
//   test::checkEveryRepeatedField(fields, "game_logic.news.GdprList", sample, {}, load, after);
//
// load returns what one load of the bytes kept and took; after runs after each load (to take the
// reports it raised). KIV_ANSWER_PATHS, when set, keeps the paths whose name contains it.
// Each path's answer past its cap is also put through the answer door, which must cut that one
// field (or refuse its record) and no other: one cut, so one log line, per field.
#pragma once

#include "native/network/protocol/answer_door.h"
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
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace test {

// Above every cap on a count of entries (the largest: 84 x 84 units of an army, buildings of a
// base), so that n and 2n copies both meet it.
constexpr int kAnswerCopies = 8192;
// What the load may keep more for 2n copies than for n: less than 8 bytes an entry.
constexpr size_t kAnswerSlackBytes = 64 * 1024;
// Processor time of one load of 2n copies, sanitizers included.
constexpr double kMaxAnswerLoadSeconds = 2.0;

inline size_t liveBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Blocks the allocator maps on their own (large arrays) are not in the arena's count.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The heap bytes a string's text takes (none while it is held in the string itself).
inline size_t heapBytes(const std::string& text) {
    if (text.capacity() < sizeof(std::string)) return 0;
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_allocated_size(text.data());
#else
    return malloc_usable_size(const_cast<char*>(text.data())) + sizeof(size_t);
#endif
}

struct AnswerLoad {
    bool parsed = false;
    long long keptBytes = 0; // live bytes the load added, the parsed answer apart
    double seconds = 0.0;
};

// One load measured: the live bytes it leaves and its processor time.
inline AnswerLoad measureAnswerLoad(bool parsed, const std::function<void()>& load) {
    AnswerLoad result;
    result.parsed = parsed;
    if (!parsed) return result;
    const size_t before = liveBytes();
    const double start = threadSeconds();
    load();
    result.seconds = threadSeconds() - start;
    result.keptBytes = (long long)(liveBytes()) - (long long)(before);
    return result;
}

// Fields in openFields still keep every entry: each is printed with its figures, not judged.
// Returns the number of paths loaded. KIV_ANSWER_VERBOSE prints each path's figures.
// The door's cut of an answer whose path's list holds more than every cap: that field alone, cut
// to its cap, or its record refused.
inline void checkDoorCut(const std::string& type, const std::string& bytes, const FieldPath& path) {
    const std::string field = path.types.back() + "." + path.hops.back()->name;
    const uint32_t cap = answer_door::capOf(path.types.back(), path.hops.back()->name.c_str());
    ASSERT_GT(cap, 0u) << field << " has no cap";
    ASSERT_LT(cap, uint32_t(kAnswerCopies)) << field;
    std::string out;
    std::vector<answer_door::Cut> cuts;
    ASSERT_TRUE(answer_door::cut(type, bytes.data(), bytes.size(), &out, &cuts));
    ASSERT_EQ(cuts.size(), 1u) << (cuts.empty() ? "nothing cut" : cuts.front().field + " and others");
    EXPECT_EQ(cuts.front().field, field);
    EXPECT_GE(cuts.front().dropped, uint64_t(kAnswerCopies) - cap);
    EXPECT_LT(out.size(), bytes.size());
}

inline size_t checkEveryRepeatedField(
    const AnswerFields& fields, const std::string& type, const std::string& sample,
    const std::set<std::string>& openFields, const std::function<AnswerLoad(const std::string&)>& loadAnswer,
    const std::function<void()>& afterLoad = [] {}) {
    EXPECT_TRUE(fields.has(type)) << type;
    const std::vector<FieldPath> paths = fields.repeatedPaths(type);
    const char* only = std::getenv("KIV_ANSWER_PATHS");
    const AnswerLoad plain = loadAnswer(sample);
    EXPECT_TRUE(plain.parsed) << type;
    afterLoad();
    if (!plain.parsed) return 0;
    size_t loaded = 0;
    for (const FieldPath& path : paths) {
        if (only && path.name().find(only) == std::string::npos) continue;
        SCOPED_TRACE(type + " " + path.name());
        AnswerLoad once;
        {
            // Gone before the 2n load, whose live bytes would count it.
            const std::string inflated = fields.inflate(sample, path, kAnswerCopies);
            checkDoorCut(type, inflated, path);
            once = loadAnswer(inflated);
        }
        EXPECT_TRUE(once.parsed);
        EXPECT_LT(once.seconds, kMaxAnswerLoadSeconds);
        afterLoad();
        if (!once.parsed) continue;
        ++loaded;
        if (std::getenv("KIV_ANSWER_VERBOSE"))
            printf("%s %s: kept %lld bytes for the sample, %lld for n copies, %.2f s\n", type.c_str(),
                   path.name().c_str(), plain.keptBytes, once.keptBytes, once.seconds);
        const bool open = openFields.count(path.name()) > 0;
        // A field whose n copies keep no more than the sample does, in a load well under the time
        // bound, is not kept by this load.
        if (!open && once.keptBytes - plain.keptBytes < (long long)(kAnswerSlackBytes) &&
            once.seconds < kMaxAnswerLoadSeconds / 4)
            continue;
        const AnswerLoad twice = loadAnswer(fields.inflate(sample, path, 2 * kAnswerCopies));
        EXPECT_TRUE(twice.parsed);
        afterLoad();
        const bool bounded = twice.keptBytes - once.keptBytes < (long long)(kAnswerSlackBytes) &&
                             twice.seconds < kMaxAnswerLoadSeconds;
        if (open) {
            // Printed, not judged: an open field's load may keep less for 2n copies than for n
            // (the optimised build's allocator), so its growth is no stable verdict either way.
            printf("open field %s %s: kept %lld bytes for n copies, %lld for 2n, %.2f s%s\n", type.c_str(),
                   path.name().c_str(), once.keptBytes, twice.keptBytes, twice.seconds,
                   bounded ? " (bounded in this run)" : "");
            continue;
        }
        EXPECT_LT(twice.keptBytes - once.keptBytes, (long long)(kAnswerSlackBytes))
            << "kept " << once.keptBytes << " bytes for n copies, " << twice.keptBytes << " for 2n";
        EXPECT_LT(twice.seconds, kMaxAnswerLoadSeconds);
    }
    return loaded;
}

} // namespace test
