#include "sources/gameplay/pathfinder/pathfinder_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pathfinder_heap_test {

// The open list exactly as first specified: an item moves down to a leaf through the child the
// rule picks and then back up, no higher than where it started; an update finds the node by a scan.
struct LiteralHeap {
    std::vector<int> items; // node numbers
    const std::vector<float>* f;

    float key(int i) const { return (*f)[size_t(items[size_t(i)])]; }
    void up(int i, int top) {
        const int node = items[size_t(i)];
        const float k = (*f)[size_t(node)];
        while (i > top && key((i - 1) / 2) > k) {
            items[size_t(i)] = items[size_t((i - 1) / 2)];
            i = (i - 1) / 2;
        }
        items[size_t(i)] = node;
    }
    void down(int i) {
        const int node = items[size_t(i)];
        const int count = int(items.size());
        int pos = i;
        for (;;) {
            const int left = 2 * pos + 1, right = left + 1;
            if (left >= count) break;
            const int child = right >= count ? left : key(left) < key(right) ? left : right;
            items[size_t(pos)] = items[size_t(child)];
            pos = child;
        }
        items[size_t(pos)] = node;
        up(pos, i);
    }
    void push(int node) {
        items.push_back(node);
        up(int(items.size()) - 1, 0);
    }
    int pop() {
        const int root = items[0];
        const int last = items.back();
        items.pop_back();
        if (!items.empty()) {
            items[0] = last;
            down(0);
        }
        return root;
    }
    void update(int node) {
        const int i = int(std::find(items.begin(), items.end(), node) - items.begin());
        up(i, 0);
        down(i);
    }
};

TEST(PathHeapTest, PlacesItemsExactlyAsTheLiteralHeapWithManyTies) {
    constexpr int kNodes = 400;
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round) {
        std::vector<pathfinder::HeapItem> items(kNodes + 1);
        std::vector<int32_t> places(kNodes, -1);
        std::vector<float> f(kNodes);
        pathfinder::Heap heap(items, places);
        LiteralHeap literal{{}, &f};
        std::vector<bool> inHeap(kNodes);
        const int levels = 2 + round % 6; // few distinct keys: many ties
        for (int step = 0; step < 3000; ++step) {
            const unsigned op = random() % 10;
            const int n = int(random() % kNodes);
            if (op < 5 && !inHeap[size_t(n)]) {
                f[size_t(n)] = float(random() % unsigned(levels));
                heap.push(n, f[size_t(n)]);
                literal.push(n);
                inHeap[size_t(n)] = true;
            } else if (op < 7 && inHeap[size_t(n)] && f[size_t(n)] > 0.0f) {
                f[size_t(n)] = f[size_t(n)] - float(1 + random() % 2);
                heap.update(n, f[size_t(n)]);
                literal.update(n);
            } else if (op >= 7 && !heap.empty()) {
                const int a = heap.pop(), b = literal.pop();
                ASSERT_EQ(a, b) << "round " << round << " step " << step;
                inHeap[size_t(a)] = false;
            }
            ASSERT_EQ(heap.size(), int(literal.items.size()));
            for (int i = 0; i < heap.size(); ++i) {
                ASSERT_EQ(heap.at(i).node, literal.items[size_t(i)]) << "round " << round << " step " << step;
                ASSERT_EQ(places[size_t(heap.at(i).node)], i);
            }
        }
    }
}

} // namespace pathfinder_heap_test
