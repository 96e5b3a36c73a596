// An intrusive doubly linked list node: T derives from SimpleListAuto<T>, and a list is the chain
// of nodes reached from its first node (no previous link) through the next links. A node unlinks
// itself when it is destroyed.
#pragma once

template <class T> class SimpleListAuto {
public:
    SimpleListAuto() = default;
    ~SimpleListAuto() { unlink(); }
    SimpleListAuto(const SimpleListAuto&) = delete;
    SimpleListAuto& operator=(const SimpleListAuto&) = delete;

    T* getNext() const { return mNext; }
    T* getPrev() const { return mPrev; }
    bool isLinked() const { return mNext || mPrev; }

    // Joins the neighbours and clears both links.
    void unlink() {
        if (mNext == self()) { // linked to itself
            mNext = mPrev = nullptr;
            return;
        }
        if (mPrev) node(mPrev)->mNext = mNext;
        if (mNext) node(mNext)->mPrev = mPrev;
        mNext = mPrev = nullptr;
    }
    // Unlinks this node and places it right after other.
    void linkAfter(T* other) {
        if (!other || other == self()) return;
        unlink();
        insertSegmentAfter(other, self());
    }
    // Moves this node and every node behind it, in order, right after other; nothing happens
    // when other is one of them. The node before this one ends its chain.
    void linkChainAfter(T* other) {
        if (!other || chainContains(other)) return;
        T* last = self();
        while (node(last)->mNext)
            last = node(last)->mNext;
        if (mPrev) node(mPrev)->mNext = nullptr;
        mPrev = nullptr;
        insertSegmentAfter(other, last);
    }
    // The node itself or one behind it is node.
    bool chainContains(const T* target) const {
        for (const T* p = self(); p; p = node(p)->mNext)
            if (p == target) return true;
        return false;
    }

private:
    static SimpleListAuto* node(T* p) { return static_cast<SimpleListAuto*>(p); }
    static const SimpleListAuto* node(const T* p) { return static_cast<const SimpleListAuto*>(p); }
    T* self() { return static_cast<T*>(this); }
    const T* self() const { return static_cast<const T*>(this); }
    // Inserts the unattached segment from this node to last after other.
    void insertSegmentAfter(T* other, T* last) {
        T* after = node(other)->mNext;
        node(other)->mNext = self();
        mPrev = other;
        node(last)->mNext = after;
        if (after) node(after)->mPrev = last;
    }

    T* mNext = nullptr;
    T* mPrev = nullptr;
};
