// The search's open list: a binary min-heap of nodes by f in an array with one place per cell.
// Moving down fills each place from the lesser child down to a leaf and then moves the item back
// up, no higher than where it started; each node keeps its place, so an update needs no scan.
// Nodes of equal f are equal: the order of the operations alone decides between them.
#pragma once

#include "sources/gameplay/pathfinder/pathfinder_state.h"

namespace pathfinder {

class Heap {
public:
    explicit Heap(std::vector<GridNode*>& items) : mItems(items.data()), mCapacity(int(items.size())) {}

    void clear() { mCount = 0; }
    bool empty() const { return mCount == 0; }
    int size() const { return mCount; }
    GridNode* at(int i) const { return mItems[i]; }

    bool push(GridNode* n) {
        if (mCount >= mCapacity) return false;
        moveUp(mCount++, n, 0);
        return true;
    }
    GridNode* pop() {
        GridNode* root = mItems[0];
        GridNode* last = mItems[--mCount];
        if (mCount > 0) {
            place(0, last);
            moveDown(0);
        }
        root->heapIndex = -1;
        return root;
    }
    // After n's f decreased.
    void update(GridNode* n) {
        const int i = n->heapIndex;
        moveUp(i, n, 0);
        moveDown(i);
    }

private:
    void place(int i, GridNode* n) {
        mItems[i] = n;
        n->heapIndex = i;
    }
    // Puts n at i or above it, no higher than top: parents of strictly greater f move down.
    void moveUp(int i, GridNode* n, int top) {
        while (i > top) {
            const int parent = (i - 1) / 2;
            if (!(mItems[parent]->f > n->f)) break;
            place(i, mItems[parent]);
            i = parent;
        }
        place(i, n);
    }
    void moveDown(int i) {
        GridNode* n = mItems[i];
        int pos = i;
        for (;;) {
            const int left = 2 * pos + 1;
            if (left >= mCount) break;
            const int right = left + 1;
            const int child = right < mCount && !(mItems[left]->f < mItems[right]->f) ? right : left;
            place(pos, mItems[child]);
            pos = child;
        }
        moveUp(pos, n, i);
    }

    GridNode** mItems;
    int mCapacity;
    int mCount = 0;
};

} // namespace pathfinder
