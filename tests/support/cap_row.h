// One check for every capped factory: the structure is filled from empty to its cap, then
// refusals at the cap are held against the makes that filled it. A refusal makes nothing (no heap
// kept after the frame's flush over 2,000 of them, nothing retired to wait for it), is said once
// however many follow, and costs no more than a make (so not what the structure holds).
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
    std::function<int()> fill;              // from empty: makes until refused, answers the makes
    std::function<void()> clear;            // frees what fill made, back to empty
    std::function<bool()> refuse;           // at the cap: one make, true when it was refused
    std::function<void()> flush;            // the frame's flush: what was retired is freed
    const char* line;                       // part of the refusal's line
    std::function<int()> retired = nullptr; // what waits for the flush, where something can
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
        const int retired = row.retired ? row.retired() : 0;
        int refused = 0;
        for (int i = 0; i < kRefusals; ++i)
            refused += row.refuse() ? 1 : 0;
        EXPECT_EQ(row.retired ? row.retired() : 0, retired) << "retired by refusals, before the flush";
        row.flush();
        const size_t after = heapInUse();
        EXPECT_EQ(refused, kRefusals);
        if (round == 1) {
            EXPECT_LE(after, before) << (double(after) - double(before)) / kRefusals
                                     << " bytes a refusal kept";
        }
    }
    EXPECT_EQ(log.countOf(row.line), 1u) << "said once for the whole reach\n" << log.text().substr(0, 2000);
    // The makes that filled it, each with its free: a refusal that walked what the state holds
    // cost some 60 of them; one that reads a count, less than one.
    const auto refill = [&] {
        row.clear();
        row.flush();
        EXPECT_EQ(row.fill(), cap);
    };
    EXPECT_TRUE(costRatioBelow(3.0, Work{refill, double(cap)}, Work{[&] { row.refuse(); }, 1.0}));
}

} // namespace test
