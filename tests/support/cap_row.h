// One check for every capped factory: the structure is filled from empty to its cap, then a
// refusal at the cap is held against a make just below it. A refusal makes nothing (no heap kept
// after the frame's flush, over 2,000 of them), is said once however many follow, and costs no
// more than a make (so not what the structure holds).
#pragma once

#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace test {

struct CapRow {
    const char* name;
    std::function<int()> fill;         // from empty to the cap: the makes it took
    std::function<void()> makeAndFree; // at the cap: frees one (or all), then makes back to the cap
    std::function<bool()> refuse;      // at the cap: one make, true when it was refused
    std::function<void()> flush;       // the frame's flush: what was retired is freed
    const char* line;                  // part of the refusal's line
    double makes = 1.0;                // the makes one makeAndFree does (a refill from empty: the cap)
};

inline void checkCapRow(const CapRow& row, int cap) {
    SCOPED_TRACE(row.name);
    LogCapture log;
    ASSERT_EQ(row.fill(), cap);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(row.refuse());
    // The first run may grow what a refusal touches (the log capture, Lua's stack); the second is
    // measured.
    constexpr int kRefusals = 2000;
    for (int round = 0; round < 2; ++round) {
        row.flush();
        const size_t before = heapInUse();
        int refused = 0;
        for (int i = 0; i < kRefusals; ++i)
            refused += row.refuse() ? 1 : 0;
        row.flush();
        const size_t after = heapInUse();
        EXPECT_EQ(refused, kRefusals);
        if (round == 1) {
            EXPECT_LE(after, before) << (double(after) - double(before)) / kRefusals
                                     << " bytes a refusal kept";
        }
    }
    EXPECT_EQ(log.countOf(row.line), 1u) << "said once for the whole reach\n" << log.text().substr(0, 2000);
    // A refusal at least 60 times a make when it walked what the state holds; about half a make
    // or less when it reads a count.
    EXPECT_TRUE(costRatioBelow(3.0, Work{row.makeAndFree, row.makes}, Work{[&] { row.refuse(); }, 1.0}));
}

} // namespace test
