// The stores of produced goods: one entry per type, holding a count.
#pragma once

#include "native/core/assert.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gameAPI {

// Adds count to the entry of the type, or appends one while the store holds fewer than `room`
// entries; the count stops at INT32_MAX. False when a new entry finds no room.
template <class Entry, int Entry::*Type>
bool addToStore(std::vector<Entry>& store, int type, int count, size_t room) {
    for (Entry& entry : store)
        if (entry.*Type == type) {
            entry.count = int(std::min<int64_t>(int64_t(entry.count) + count, INT32_MAX));
            return true;
        }
    if (!KIV_REPORT(store.size() < room)) return false;
    Entry added{};
    added.*Type = type;
    added.count = count;
    store.push_back(added);
    return true;
}

// Where the entry of the type is; -1 when there is none.
template <class Entry, int Entry::*Type> int findInStore(const std::vector<Entry>& store, int type) {
    for (size_t i = 0; i < store.size(); ++i)
        if (store[i].*Type == type) return int(i);
    return -1;
}

// Whether the entry of the type holds at least count.
template <class Entry, int Entry::*Type>
bool storeHolds(const std::vector<Entry>& store, int type, int count) {
    const int index = findInStore<Entry, Type>(store, type);
    return index >= 0 && store[size_t(index)].count >= count;
}

// Takes count from the entry of the type; an entry left below 1 goes and the others keep their
// order. False when no entry has the type, or (reported as fewerText) it holds fewer.
template <class Entry, int Entry::*Type>
bool takeFromStore(std::vector<Entry>& store, int type, int count, const char* fewerText) {
    const int index = findInStore<Entry, Type>(store, type);
    if (index < 0) return false;
    Entry& entry = store[size_t(index)];
    if (!KIV_REPORT_MSG(entry.count >= count, fewerText)) return false;
    entry.count -= count;
    if (entry.count < 1) store.erase(store.begin() + index);
    return true;
}

// A field of the entry at index; the fallback, reported as indexText, outside the store.
template <class Entry>
int storeField(const std::vector<Entry>& store, int index, int Entry::*field, int fallback,
               const char* indexText) {
    if (!KIV_REPORT_MSG(index >= 0 && size_t(index) < store.size(), indexText)) return fallback;
    return store[size_t(index)].*field;
}

} // namespace gameAPI
