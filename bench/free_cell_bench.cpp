// The editor's free-cell search on the 84 by 84 map whose only free cell is the last one the
// search reaches, against the search as first written, where every ring tries all smaller offsets
// again. Both run in turn in one benchmark, timed apart, and must find the same cell; the counter
// literal_over_search gives their ratio (target: at least 8).
#include "bench/targets.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using gameAPI::StarBaseEditor;
constexpr int kMap = StarBaseEditor::kMapSize;

struct Grid {
    bool free[kMap][kMap] = {};
    long checks = 0;
};

bool fits(const math::Vec2& cell, int, void* context) {
    Grid* grid = static_cast<Grid*>(context);
    ++grid->checks;
    return grid->free[int(cell.x)][int(cell.y)];
}

bool literalSearch(const math::Vec2& start, Grid* grid, math::Vec2* out) {
    static const int signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int r = 1; r < kMap / 2; ++r)
        for (int j = 0; j < r; ++j)
            for (int k = 0; k < r; ++k)
                for (const auto& s : signs) {
                    const math::Vec2 cell(start.x + float(2 * j * s[0]), start.y + float(2 * k * s[1]));
                    if (cell.x >= 0 && cell.x < kMap && cell.y >= 0 && cell.y < kMap && fits(cell, 1, grid)) {
                        *out = cell;
                        return true;
                    }
                }
    return false;
}

void freeCellSearch(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Grid grid;
    const math::Vec2 start(0, 0);
    grid.free[80][80] = true; // the last offset of the last ring
    Clock::duration literalTime{};
    Clock::duration searchTime{};
    for (auto _ : state) {
        math::Vec2 literal, found;
        const auto t0 = Clock::now();
        const bool a = literalSearch(start, &grid, &literal);
        const auto t1 = Clock::now();
        const bool b = StarBaseEditor::findFreeCell(1, start, &fits, &grid, &found);
        const auto t2 = Clock::now();
        if (!a || !b || literal.x != found.x || literal.y != found.y) {
            state.SkipWithError("the searches disagree");
            return;
        }
        benchmark::DoNotOptimize(found);
        literalTime += t1 - t0;
        searchTime += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    bench::setTimePair<std::micro>(state, "literal_us", literalTime, "search_us", searchTime,
                                   "literal_over_search");
}
BENCHMARK(freeCellSearch)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseManualTime();

bool checkFreeCell(const bench::RecordingReporter& reporter) {
    return bench::checkAtLeast("free cell: the first search over ours",
                               reporter.counterSamples("freeCellSearch", "literal_over_search"), 8.0);
}
const bench::TargetRegistration kTargets(&checkFreeCell);

} // namespace
