// The tests' reference open list.
#pragma once

#include <algorithm>
#include <vector>

namespace test {

// A binary heap of node numbers keyed by f, written plainly: a sift-down takes the item to a leaf
// through the smaller child (the right one on a tie) and then back up, no higher than where it
// started; an update finds the node by a linear scan and sifts it up, then down.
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

} // namespace test
