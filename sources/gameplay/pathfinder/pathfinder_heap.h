// The search's open list: a binary min-heap of nodes by f in an array with one place per cell.
// Nodes of equal f are equal, so the order of the operations alone decides between them: the
// golden paths depend on each operation placing items exactly so. Each node keeps its place, so
// an update needs no scan.
//
// Keys compare as floats, or, by a caller that knows every key in the heap is +0, a positive float
// or +infinity (never NaN, never -0), as their bit patterns: those keep the floats' order and
// equalities, so both place every item alike, and a caller may turn from bits to floats with the
// heap as it stands.
#pragma once

#include "sources/gameplay/pathfinder/pathfinder_state.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace pathfinder {

struct FloatKeys {
    static bool less(float a, float b) { return a < b; }
};
struct BitKeys {
    static bool less(float a, float b) { return std::bit_cast<uint32_t>(a) < std::bit_cast<uint32_t>(b); }
};

class Heap {
public:
    // items has one place more than the heap holds: a right child just past the end may be read.
    Heap(std::vector<HeapItem>& items, std::vector<int32_t>& places)
        : mItems(items.data()), mPlaces(places.data()), mCapacity(int(items.size()) - 1) {}

    void clear() { mCount = 0; }
    bool empty() const { return mCount == 0; }
    int size() const { return mCount; }
    HeapItem at(int i) const { return mItems[i]; }

    // f is the node's key.
    template <class Keys = FloatKeys> bool push(int32_t node, float f) {
        if (mCount >= mCapacity) return false;
        moveUp<Keys>(Place(mCount++), HeapItem{f, node}, 0);
        return true;
    }
    // A popped node's place is left stale: it is no longer in the heap.
    template <class Keys = FloatKeys> int32_t pop() {
        const int32_t root = mItems[0].node;
        const HeapItem last = mItems[--mCount];
        if (mCount > 0) moveDownFromRoot<Keys>(last);
        return root;
    }
    // After the node's f decreased to f.
    template <class Keys = FloatKeys> void update(int32_t node, float f) {
        const Place i = Place(mPlaces[node]);
        moveUp<Keys>(i, HeapItem{f, node}, 0);
        moveDown<Keys>(i);
    }

private:
    // Places are machine-word wide inside: no sign extension per level.
    using Place = size_t;

    void place(Place i, HeapItem item) {
        mItems[i] = item;
        mPlaces[item.node] = int32_t(i);
    }
    // Puts the item at i or above it, no higher than top: parents of strictly greater f move down.
    template <class Keys> void moveUp(Place i, HeapItem item, Place top) {
        while (i > top) {
            const Place parent = (i - 1) >> 1;
            const HeapItem above = mItems[parent];
            if (!Keys::less(item.f, above.f)) break;
            place(i, above);
            i = parent;
        }
        place(i, item);
    }
    // Fills each place from the child the rule picks (the right one unless the left is strictly
    // smaller) and puts the item back at the first place whose picked child is strictly greater:
    // the same places as running down to a leaf and then back up, no higher than i, while items
    // of equal f keep the order that gives.
    template <class Keys> void moveDown(Place i) {
        const HeapItem item = mItems[i];
        const Place count = Place(mCount);
        Place pos = i;
        for (;;) {
            const Place left = 2 * pos + 1;
            if (left >= count) break;
            const Place right = left + 1;
            const Place child =
                left + Place((right < count) & !Keys::less(mItems[left].f, mItems[right].f)); // no branch
            const HeapItem below = mItems[child];
            if (Keys::less(item.f, below.f)) break;
            place(pos, below);
            pos = child;
        }
        place(pos, item);
    }

    // Puts item at the root and moves it down as first given: the hole runs from the root to a leaf
    // through the picked children, then the item moves back up. Every path runs through the
    // complete levels, so only the last, partial one is decided per path, and the loop does not
    // branch on the keys.
    template <class Keys> void moveDownFromRoot(HeapItem item) {
        const Place count = Place(mCount);
        const int complete = int(std::bit_width(unsigned(count) + 1u)) - 1; // levels 0 .. complete - 1
        Place pos = 0;
        for (int level = 1; level < complete; ++level) {
            const Place left = 2 * pos + 1;
            const Place child = left + Place(!Keys::less(mItems[left].f, mItems[left + 1].f));
            place(pos, mItems[child]);
            pos = child;
        }
        const Place left = 2 * pos + 1;
        if (left < count) {
            const Place child =
                left + Place(left + 1 < count && !Keys::less(mItems[left].f, mItems[left + 1].f));
            place(pos, mItems[child]);
            pos = child;
        }
        moveUp<Keys>(pos, item, 0);
    }

    HeapItem* mItems;
    int32_t* mPlaces; // each node's place
    int mCapacity;
    int mCount = 0;
};

} // namespace pathfinder
