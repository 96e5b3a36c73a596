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

} // namespace gameAPI
