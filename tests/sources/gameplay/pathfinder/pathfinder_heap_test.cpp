/*
 * Runs the same random pushes, key decreases and pops on the pathfinder's heap and on a plain
 * reference heap, and demands the same array in both after every step. The reference reads its
 * keys from the vector f through a pointer while the tested heap is handed each value, so f must
 * change before either heap is called.
 */
#include "sources/gameplay/pathfinder/pathfinder_heap.h"
#include "tests/sources/gameplay/pathfinder/literal_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace pathfinder_heap_test {

using test::LiteralHeap;

// Keys compared as bits must be +0 or above: until the step bitsUntil the heap compares bits and
// the keys stay so (+infinity among them), then floats, and keys may fall below 0.
TEST(PathHeapTest, PlacesItemsExactlyAsTheLiteralHeapWithManyTies) {
    constexpr int kNodes = 400, kSteps = 3000;
    const struct {
        const char* name;
        int bitsUntil;
    } cases[] = {
        {"floats", 0},
        {"bits", kSteps},
        {"bits, then floats", kSteps / 2},
    };
    for (const auto& c : cases) {
        std::mt19937 random(99);
        for (int round = 0; round < 40; ++round) {
            std::vector<pathfinder::HeapItem> items(kNodes + 1);
            std::vector<int32_t> places(kNodes, -1);
            std::vector<float> f(kNodes);
            pathfinder::Heap heap(items, places);
            LiteralHeap literal{{}, &f};
            std::vector<bool> inHeap(kNodes);
            const int levels = 2 + round % 6; // few distinct keys: many ties
            for (int step = 0; step < kSteps; ++step) {
                const bool bits = step < c.bitsUntil;
                const unsigned op = random() % 10;
                const int n = int(random() % kNodes);
                // A push drawn for a node already in the heap falls through to the update below,
                // so no node is ever in twice.
                if (op < 5 && !inHeap[size_t(n)]) {
                    f[size_t(n)] = random() % 16 == 0 ? INFINITY : float(random() % unsigned(levels));
                    if (bits)
                        heap.push<pathfinder::BitKeys>(n, f[size_t(n)]);
                    else
                        heap.push<pathfinder::FloatKeys>(n, f[size_t(n)]);
                    literal.push(n);
                    inHeap[size_t(n)] = true;
                } else if (op < 7 && inHeap[size_t(n)] && f[size_t(n)] > 0.0f) {
                    float& key = f[size_t(n)];
                    // Infinity minus 1 is still infinity, so an infinite key drops to levels
                    // instead, one above the largest finite key a push can draw.
                    key = std::isinf(key) ? float(levels) : key - float(1 + random() % 2);
                    if (bits) {
                        // A key of 1 lowered by 2 would be -1, which is ruled out while bits are
                        // compared.
                        key = std::max(key, 0.0f);
                        heap.update<pathfinder::BitKeys>(n, key);
                    } else {
                        heap.update<pathfinder::FloatKeys>(n, key);
                    }
                    literal.update(n);
                } else if (op >= 7 && !heap.empty()) {
                    const int a = bits ? heap.pop<pathfinder::BitKeys>() : heap.pop<pathfinder::FloatKeys>();
                    ASSERT_EQ(a, literal.pop()) << c.name << ", round " << round << " step " << step;
                    inHeap[size_t(a)] = false;
                }
                ASSERT_EQ(heap.size(), int(literal.items.size()));
                // Comparing the whole array, not just the popped nodes, shows a tie settled
                // differently at the very step where it happens. places must lead from each node
                // back to its index.
                for (int i = 0; i < heap.size(); ++i) {
                    ASSERT_EQ(heap.at(i).node, literal.items[size_t(i)])
                        << c.name << ", round " << round << " step " << step;
                    ASSERT_EQ(places[size_t(heap.at(i).node)], i);
                }
            }
        }
    }
}

} // namespace pathfinder_heap_test
