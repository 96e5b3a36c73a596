// The check that every repeated field of an answer, filled with many distinct entries, keeps its
// load bounded. For each path, C being the answer door's cap of the field, the answer is loaded
// with n = max(1, C / 2) and 2n entries (under the cap: the door cuts nothing, so the load's own
// cost shows) and with C + n (past it: the door cuts). The lists the path's entries hold may pass
// their caps over the whole answer, as copies multiply them: the door cuts those too, each with
// its line. Judged, per path:
//   - reports and log lines do not grow from n to 2n (one per field per load, never per entry:
//     one more at most, a load's own cap between n and 2n, and one for each list the door cuts
//     at its answer's cap); past the cap, one line more at most for the door and one for the
//     load's own refusal, and the door's line names the field;
//   - heap: the growth from n to 2n no more than twice the n load's over the sample's, plus
//     slack; past the cap, no more than at 2n plus slack; the door's parse of the answer past the
//     cap, measured apart, within the bound the build computed for the root;
//   - processor time (the thread clock): each load under a bound, and the 2n load at most k^1.5
//     times a load of n / 4 entries above a floor, k being the ratio of their entries (8: linear
//     work takes about 8 times, quadratic 64), the least of up to eight loads each when one looks
//     over it;
//   - a path whose entries leave nothing on the heap must be named in notKept with the reason
//     (a name, or a prefix ending in '.' for a whole record), and a named path must keep nothing,
//     so a missing maker or gate shows as a failure; lists inflate can only fill with copies
//     (enums, records without an identity, no maker) are printed instead. A reason that starts
//     with "open" is printed on every run: a path no maker or gate reaches yet.
//
//   test::checkEveryRepeatedField(fields, "game_logic.news.GdprList", sample, notKept, load, after);
//
// load returns what one load of the bytes kept and took; after runs after each load (to take the
// reports the fixture's own capture raised). KIV_ANSWER_PATHS, when set, keeps the paths whose
// name contains it; KIV_ANSWER_VERBOSE prints each path's figures (set to log, the n load's log too).
#pragma once

#include "native/lua/luakiv.h"
#include "native/network/protocol/answer_door.h"
#include "tests/support/answer_fields.h"
#include "tests/support/assert_capture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/thread_clock.h"

#include <google/protobuf/message_lite.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace test {

// What the load may keep more for 2n entries than twice its n entries' growth, and more past the
// cap than at it.
constexpr size_t kAnswerSlackBytes = 64 * 1024;
// Heap growth that is no entry kept (a log line, a record the first entry opens, the optimised
// build's allocator bookkeeping).
constexpr long long kAnswerNoiseBytes = 4096;
// Processor time of one load, sanitizers included.
constexpr double kMaxAnswerLoadSeconds = 2.0;
// The floor below which the 2n load's time is not judged, and the turns of the two timed loads at
// most: on a busy machine any one load may take a few times its time on an idle one.
constexpr double kAnswerTimeFloorSeconds = 0.05;
constexpr int kAnswerTimeTurns = 8;

// Paths whose entries the load keeps nothing of, each with the reason.
using NotKept = std::map<std::string, std::string>;

// The live heap bytes once script garbage is collected: earlier loads' garbage, and where the
// collector's cycle ends, would move a figure by a megabyte.
inline size_t liveBytes() {
    if (lua_State* L = luaKiv::getLuaState()) lua_gc(L, LUA_GCCOLLECT, 0);
    return heapInUse();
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
    size_t reports = 0;  // engine reports the load raised (filled by the check)
    size_t logLines = 0; // log lines it wrote (filled by the check)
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

// The door's cut of an answer whose path's list holds entries past the field's cap: that field,
// cut to its cap or its record refused, and besides it only fields cut at their caps over the
// whole answer (lists the path's entries hold, which their copies multiply). Returns how many of
// those there are.
inline size_t checkDoorCut(const std::string& type, const std::string& bytes, const FieldPath& path,
                           uint64_t past) {
    const std::string field = path.types.back() + "." + path.hops.back()->name;
    std::string out;
    std::vector<answer_door::Cut> cuts;
    const bool walked = answer_door::cut(type, bytes.data(), bytes.size(), &out, &cuts);
    EXPECT_TRUE(walked);
    if (!walked) return 0;
    const answer_door::Cut* own = nullptr;
    size_t others = 0;
    for (const answer_door::Cut& cut : cuts) {
        if (cut.field == field) {
            own = &cut;
            continue;
        }
        ++others;
        EXPECT_EQ(cut.droppedForAnswer, cut.dropped) << cut.field << " is cut beside " << field;
    }
    EXPECT_TRUE(own) << "nothing cut of " << field;
    if (own) {
        EXPECT_GE(own->dropped, past);
    }
    EXPECT_LT(out.size(), bytes.size());
    return others;
}

// The fields the door cuts of an answer (each with one line).
inline size_t doorCutFields(const std::string& type, const std::string& bytes) {
    std::vector<answer_door::Cut> cuts;
    answer_door::cut(type, bytes.data(), bytes.size(), nullptr, &cuts);
    return cuts.size();
}

// The heap the door's parse of an answer takes, at its peak under the sanitizers and as a load's
// elsewhere: within the bound the build computed for the answer's root (answer_door::parseBoundOf).
inline long long checkDoorParseHeap(const std::string& type, const std::string& bytes) {
    const google::protobuf::MessageLite* prototype = answer_door::rootMessageOf(type);
    EXPECT_TRUE(prototype) << type << " is no root of the door's table";
    if (!prototype) return 0;
    const LogCapture quiet; // the door's lines are the load's to count
    const size_t before = liveBytes();
    std::unique_ptr<google::protobuf::MessageLite> message(prototype->New());
    // Where the measure runs in this process, the parse's peak (the door's copy held during it);
    // else what it keeps.
    long long peak = 0;
    if (kHeapPeakInProcess) {
        peak =
            measureHeapPeak<bool>([&] {
                return answer_door::parse(*message, bytes.data(), bytes.size(), answer_door::Rule::partial);
            }).peak;
    } else {
        answer_door::parse(*message, bytes.data(), bytes.size(), answer_door::Rule::partial);
    }
    const long long heap = std::max(peak, (long long)(liveBytes()) - (long long)(before));
    EXPECT_LE(heap, (long long)(answer_door::parseBoundOf(type)))
        << type << ": the door's parse takes " << heap << " heap bytes";
    return heap;
}

// Whether notKept names the path, itself or a record on its way ("a.b." names "a.b.c").
inline const std::string* notKeptReason(const NotKept& notKept, const std::string& name) {
    for (const auto& [listed, reason] : notKept)
        if (listed == name || (listed.back() == '.' && name.rfind(listed, 0) == 0)) return &reason;
    return nullptr;
}

// One load with the reports and log lines it raised counted.
inline AnswerLoad countedLoad(const std::function<AnswerLoad(const std::string&)>& loadAnswer,
                              const std::string& bytes, std::string* log = nullptr) {
    AssertCapture reports;
    LogCapture lines;
    AnswerLoad load = loadAnswer(bytes);
    load.reports = reports.count();
    const std::string text = lines.text();
    load.logLines = size_t(std::count(text.begin(), text.end(), '\n'));
    if (log) *log = text;
    return load;
}

// Returns the number of paths loaded.
inline size_t checkEveryRepeatedField(
    const AnswerFields& fields, const std::string& type, const std::string& sample, const NotKept& notKept,
    const std::function<AnswerLoad(const std::string&)>& loadAnswer,
    const std::function<void()>& afterLoad = [] {}) {
    EXPECT_TRUE(fields.has(type)) << type;
    const std::vector<FieldPath> paths = fields.repeatedPaths(type);
    const char* only = std::getenv("KIV_ANSWER_PATHS");
    // The first load's once-only allocations (caches, statics) are no part of the sample's figure.
    countedLoad(loadAnswer, sample);
    afterLoad();
    const AnswerLoad plain = countedLoad(loadAnswer, sample);
    EXPECT_TRUE(plain.parsed) << type;
    afterLoad();
    if (!plain.parsed) return 0;
    size_t loaded = 0;
    for (const FieldPath& path : paths) {
        const std::string name = path.name();
        if (only && name.find(only) == std::string::npos) continue;
        SCOPED_TRACE(type + " " + name);
        const std::string field = path.types.back() + "." + path.hops.back()->name;
        const uint32_t cap = answer_door::capOf(path.types.back(), path.hops.back()->name.c_str());
        EXPECT_GT(cap, 0u) << field << " has no cap";
        if (cap == 0) continue;
        const int n = std::max(1, int(cap / 2));
        // Each answer is gone before the next load, whose live bytes would count it.
        // The door's lines for lists the path's entries hold, cut at their caps over the answer.
        size_t onceCuts = 0, twiceCuts = 0, pastCuts = 0;
        std::string onceLog;
        AnswerLoad once, twice;
        {
            const std::string bytes = fields.inflate(sample, path, n);
            onceCuts = doorCutFields(type, bytes);
            once = countedLoad(loadAnswer, bytes, &onceLog);
        }
        afterLoad();
        {
            const std::string bytes = fields.inflate(sample, path, 2 * n);
            twiceCuts = doorCutFields(type, bytes);
            twice = countedLoad(loadAnswer, bytes);
        }
        afterLoad();
        AnswerLoad past;
        std::string pastLog;
        long long parsedBytes = 0;
        {
            const std::string bytes = fields.inflate(sample, path, int(cap) + n);
            pastCuts = checkDoorCut(type, bytes, path, uint64_t(n));
            parsedBytes = checkDoorParseHeap(type, bytes);
            past = countedLoad(loadAnswer, bytes, &pastLog);
        }
        afterLoad();
        EXPECT_TRUE(once.parsed && twice.parsed && past.parsed);
        if (!once.parsed || !twice.parsed || !past.parsed) continue;
        ++loaded;
        const long long grownOnce = once.keptBytes - plain.keptBytes;
        const long long grownTwice = twice.keptBytes - once.keptBytes;
        if (std::getenv("KIV_ANSWER_VERBOSE"))
            printf("%s %s: cap %u; kept %lld / %lld / %lld / %lld bytes (sample, n, 2n, past); "
                   "%.3f / %.3f / %.3f s; reports %zu / %zu / %zu; lines %zu / %zu / %zu; parse %lld bytes\n",
                   type.c_str(), name.c_str(), cap, plain.keptBytes, once.keptBytes, twice.keptBytes,
                   past.keptBytes, once.seconds, twice.seconds, past.seconds, once.reports, twice.reports,
                   past.reports, once.logLines, twice.logLines, past.logLines, parsedBytes);
        if (const char* verbose = std::getenv("KIV_ANSWER_VERBOSE"); verbose && std::string(verbose) == "log")
            printf("the n load's log:\n%s", onceLog.c_str());
        // Nothing kept: less than a byte for each further entry from n to 2n, or than noise, and
        // no more than noise from the sample to n (a load that keeps its own first few entries
        // keeps some).
        const long long keptFloor = std::max((long long)(n), kAnswerNoiseBytes);
        const bool keptNothing = grownTwice < keptFloor && grownOnce < kAnswerNoiseBytes;
        const std::string* reason = notKeptReason(notKept, name);
        if (keptNothing && !reason && !fields.variesEntries(path)) {
            // Copies of one entry (an enum, a record without an identity): a load that keeps one
            // per value keeps nothing more of them, which says nothing of its reach.
            printf("copies not judged for keeping: %s %s\n", type.c_str(), name.c_str());
        } else if (keptNothing && !reason)
            ADD_FAILURE() << name << ": the load keeps nothing of " << n << " distinct entries (" << grownOnce
                          << " bytes); a missing maker or gate, or a field to list as not kept";
        if (keptNothing && reason && reason->rfind("open", 0) == 0)
            printf("%s %s: %s\n", type.c_str(), name.c_str(), reason->c_str());
        // A listed path may keep its own first entries (a cap below n) but nothing more for 2n,
        // judged on the lesser growth of two loads each, from the more of two n loads: the heap
        // of the whole process moves from one load to the next (the allocator's own bookkeeping,
        // some kilobytes after a load that made thousands of records).
        if (reason && grownTwice >= keptFloor) {
            const long long onceAgain = countedLoad(loadAnswer, fields.inflate(sample, path, n)).keptBytes;
            afterLoad();
            const AnswerLoad again = countedLoad(loadAnswer, fields.inflate(sample, path, 2 * n));
            afterLoad();
            const long long grownAgain = again.keptBytes - std::max(once.keptBytes, onceAgain);
            if (std::min(grownTwice, grownAgain) >= keptFloor)
                ADD_FAILURE() << name << " is listed as not kept (" << *reason << ") but keeps "
                              << std::min(grownTwice, grownAgain) << " bytes more for " << 2 * n
                              << " entries than for " << n;
        }
        // One more at most: a load whose own cap lies between n and 2n refuses the rest once.
        EXPECT_LE(twice.reports, once.reports + 1) << name << ": reports grow with the entries";
        EXPECT_LE(twice.logLines, once.logLines + 1 + (twiceCuts - std::min(onceCuts, twiceCuts)))
            << name << ": log lines grow with the entries";
        EXPECT_LE(past.reports, twice.reports + 1) << name << ": past the cap";
        EXPECT_LE(past.logLines, twice.logLines + 2 + (pastCuts - std::min(twiceCuts, pastCuts)))
            << name << ": past the cap";
        EXPECT_NE(pastLog.find(field), std::string::npos) << name << ": no door line past the cap";
        long long onceKept = once.keptBytes, twiceKept = twice.keptBytes;
        const auto linear = [&] {
            return twiceKept - onceKept <=
                   2 * std::max(onceKept - plain.keptBytes, 0LL) + (long long)(kAnswerSlackBytes);
        };
        if (!linear()) {
            // A second look, as for the time: the program's own threads may allocate during a load.
            onceKept = std::max(onceKept, countedLoad(loadAnswer, fields.inflate(sample, path, n)).keptBytes);
            afterLoad();
            twiceKept =
                std::min(twiceKept, countedLoad(loadAnswer, fields.inflate(sample, path, 2 * n)).keptBytes);
            afterLoad();
        }
        EXPECT_TRUE(linear()) << name << ": kept " << onceKept << " bytes for n entries, " << twiceKept
                              << " for 2n (the more for n and the less for 2n of two loads each)";
        long long pastKept = past.keptBytes, atCapKept = twice.keptBytes;
        if (pastKept > atCapKept + (long long)(kAnswerSlackBytes)) {
            // A second look: past the cap the door leaves the 2n load's entries, so what differs is
            // the program's own (a load of thousands of records leaves a heap that varies).
            pastKept = std::min(
                pastKept, countedLoad(loadAnswer, fields.inflate(sample, path, int(cap) + n)).keptBytes);
            afterLoad();
            atCapKept =
                std::max(atCapKept, countedLoad(loadAnswer, fields.inflate(sample, path, 2 * n)).keptBytes);
            afterLoad();
        }
        EXPECT_LE(pastKept, atCapKept + (long long)(kAnswerSlackBytes))
            << name << ": kept " << atCapKept << " bytes at the cap, " << pastKept
            << " past it (the more at and the less past it of two loads each)";
        for (const AnswerLoad* load : std::initializer_list<const AnswerLoad*>{&once, &twice, &past})
            EXPECT_LT(load->seconds, kMaxAnswerLoadSeconds) << name;
        // Time, when the 2n load takes more than the floor: against a load of n / 4 entries, in
        // turns, the least of each kept.
        if (twice.seconds > kAnswerTimeFloorSeconds) {
            const int few = std::max(1, n / 4);
            const double entries = double(2 * n) / few;
            const double bound = entries * std::sqrt(entries);
            double fewSeconds = 1e9, twiceSeconds = twice.seconds;
            const auto over = [&] { return twiceSeconds > bound * fewSeconds + kAnswerTimeFloorSeconds; };
            for (int turn = 0; turn < kAnswerTimeTurns && (turn == 0 || over()); ++turn) {
                fewSeconds =
                    std::min(fewSeconds, countedLoad(loadAnswer, fields.inflate(sample, path, few)).seconds);
                afterLoad();
                if (turn == 0) continue;
                twiceSeconds = std::min(twiceSeconds,
                                        countedLoad(loadAnswer, fields.inflate(sample, path, 2 * n)).seconds);
                afterLoad();
            }
            EXPECT_FALSE(over()) << name << ": " << fewSeconds << " s for " << few << " entries, "
                                 << twiceSeconds << " s for " << 2 * n << " (at most " << bound
                                 << " times and " << kAnswerTimeFloorSeconds << " s)";
        }
    }
    return loaded;
}

} // namespace test
