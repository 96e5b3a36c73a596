#include "native/core/kept_records.h"

#include <gtest/gtest.h>

namespace kept_records_test {

// A list at its cap is read whole with no line; one above it keeps the cap and tells of the rest
// once.
TEST(KeptRecords, KeepsTheFirstRecordsUpToTheCapAndTellsOfTheRestOnce) {
    const struct Case {
        const char* name;
        int count;
        int cap;
        int kept;
        int calls;
        int rest;
    } cases[] = {
        {"empty", 0, 4, 0, 0, 0},     {"below the cap", 3, 4, 3, 0, 0},      {"at the cap", 4, 4, 4, 0, 0},
        {"one above", 5, 4, 4, 1, 1}, {"far above", 100000, 4, 4, 1, 99996}, {"no room", 2, 0, 0, 1, 2},
    };
    for (const Case& c : cases) {
        int calls = 0;
        int rest = 0;
        const int kept = keptRecords(c.count, c.cap, [&](int passedOver) {
            ++calls;
            rest = passedOver;
        });
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

// A load whose refused records take no room reads on until it holds the cap, then stops with one
// line counting the records from the one it stopped at.
TEST(KeptRecords, ReadsRecordsUntilTheHeldEntriesReachTheCap) {
    const struct Case {
        const char* name;
        int index;
        int count;
        int held;
        int cap;
        bool reads;
        int rest; // passed to the line; -1 when none is written
    } cases[] = {
        {"first record", 0, 9, 0, 4, true, -1},
        {"refused records took no room", 6, 9, 3, 4, true, -1},
        {"cap held, records left", 5, 9, 4, 4, false, 4},
        {"cap held, last record", 8, 9, 4, 4, false, 1},
    };
    for (const Case& c : cases) {
        int calls = 0;
        int rest = -1;
        const bool reads = readsRecord(c.index, c.count, c.held, c.cap, [&](int passedOver) {
            ++calls;
            rest = passedOver;
        });
        EXPECT_EQ(reads, c.reads) << c.name;
        EXPECT_EQ(calls, c.reads ? 0 : 1) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

} // namespace kept_records_test
