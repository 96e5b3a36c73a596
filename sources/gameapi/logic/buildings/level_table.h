// The building kinds' entries in the building configs, read once per config generation: each
// level's "buildings" and "mining" entries with the values the look-ups take from them, and each
// kind's arrays in the other building configs. A replaced config moves the generation, and the
// next look-up of a kind reads its entries again; a handle from here is good until then.
#pragma once

#include "native/common/config.h"
#include "native/core/plist/elem.h"

#include <vector>

namespace gameAPI {
namespace level_table {

constexpr int kNumKinds = 57; // Building::numBuildingTypes

struct Level {
    plist::Elem entry; // "buildings"[kind][level]; null when missing
    int health = 0;
    int hqLevel = 0;
    int cost = 0;
    int costResource = 3;      // resources::numResourceTypes when missing or unknown
    const char* costName = ""; // "cost_resource" as written, for the report of a bad name
    int buildTime = 0;
    plist::Elem mining; // "mining"[kind][level]; null when missing
    bool hasCapacity = false;
    int capacity = 0;
    int amCapacity = 0;
    int rph = 0;
};

struct Kind {
    plist::Elem levels;      // the kind's array in "buildings"
    plist::Elem crystals;    // in "buildings_crystals"
    plist::Elem limitedTime; // in "buildings_limited_time"
    plist::Elem limits;      // in "building_limits"
    plist::Elem levelLimit;  // in "building_level_limits"
    int maxLevel = -1;       // entries in "buildings" minus 1; -1 without any
    bool crystalBought = false;
    std::vector<Level> entries; // one per level that "buildings" or "mining" has
};

namespace detail {
struct Cached {
    Kind kind;
    uint32_t generation = 0;
    bool filled = false;
};
extern Cached gKinds[kNumKinds];
// Reads the kind's entries anew; an empty kind outside the kinds. Never inlined, so that the
// look-up of a kind read at the current generation stays a few instructions wherever it is used.
[[gnu::noinline]] const Kind& refill(int type);
} // namespace detail

// The kind's entries; an empty kind for a type outside 0 .. numBuildingTypes - 1.
[[gnu::always_inline]] inline const Kind& kind(int type) {
    if (unsigned(type) < unsigned(kNumKinds)) {
        const detail::Cached& cached = detail::gKinds[type];
        if (cached.filled && cached.generation == config::getGeneration()) return cached.kind;
    }
    return detail::refill(type);
}

// The kind's entries at level; null outside them.
inline const Level* level(int type, int level) {
    const Kind& entries = kind(type);
    if (level < 0 || size_t(level) >= entries.entries.size()) return nullptr;
    return &entries.entries[size_t(level)];
}

} // namespace level_table
} // namespace gameAPI
