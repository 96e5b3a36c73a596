/*
 * Maps garbage kinds to protocol values, names and sprite counts, and turns one-based sprite and
 * decal numbers into indexes. Phantom objects have a protocol numbering of their own, translated
 * through a table instead of by adding 1. For numbers out of range there are two policies: the
 * index functions refuse them, while the wrapping functions replace them.
 */
#include "sources/gameapi/protocol/rules/garbage_rules.h"

#include "proto/phantom_objects.pb.h"

#include <cstring>

namespace gameAPI {
namespace garbage {

namespace {

struct KindInfo {
    const char* name;
    uint32_t sprites;
};

// Looked up by kind number, so the entries must stand in the numeric order of the kinds.
constexpr KindInfo kKinds[numGarbageTypes] = {
#define KIV_GARBAGE_INFO(kind, name, sprites) {name, sprites},
    KIV_GARBAGE_TYPES(KIV_GARBAGE_INFO)
#undef KIV_GARBAGE_INFO
};

// Kinds 0 to 19 have a garbage protocol value.
constexpr int32_t kNumWireKinds = gtPhantomArmy;

// Garbage kind per phantom protocol value 1 to 6.
constexpr GarbageType kPhantomKinds[] = {gtPhantomTitan, gtPhantomEnergy,  gtPhantomRocket,
                                         gtPhantomArmy,  gtPhantomHeroPad, gtPhantomDronPod};
// Taken from the array, so an added phantom kind extends the conversions in both directions.
constexpr int32_t kNumPhantomKinds = int32_t(sizeof(kPhantomKinds) / sizeof(kPhantomKinds[0]));

} // namespace

bool garbageTypeFromWire(int32_t wire, GarbageType* out) {
    if (wire < 1 || wire > kNumWireKinds) return false;
    if (out) *out = GarbageType(wire - 1);
    return true;
}

int32_t garbageTypeToWire(int32_t type) {
    return type >= 0 && type < kNumWireKinds ? type + 1 : 0;
}

const char* garbageTypeName(int32_t type) {
    return type >= 0 && type < numGarbageTypes ? kKinds[type].name : "";
}

bool garbageTypeByName(const char* name, GarbageType* out) {
    if (!name) return false;
    for (int32_t type = 0; type < numGarbageTypes; ++type) {
        if (std::strcmp(kKinds[type].name, name) == 0) {
            if (out) *out = GarbageType(type);
            return true;
        }
    }
    return false;
}

uint32_t spriteVariants(int32_t type) {
    return type >= 0 && type < numGarbageTypes ? kKinds[type].sprites : 0;
}

bool spriteIndex(int32_t type, uint32_t sprite, int32_t* index) {
    // An unknown kind has 0 variants, so no sprite number can pass and no separate test of the
    // kind is needed.
    if (sprite < 1 || sprite > spriteVariants(type)) return false;
    if (index) *index = int32_t(sprite) - 1;
    return true;
}

bool decalIndex(uint32_t decal, int32_t* index) {
    if (decal < 1 || decal > kNumDecals) return false;
    if (index) *index = int32_t(decal) - 1;
    return true;
}

uint32_t wrappedSprite(int32_t type, uint32_t sprite) {
    const uint32_t variants = spriteVariants(type);
    // The test for variants also prevents a division by zero. With 4 variants, 4 stays 4, 6
    // becomes 2, and 8 becomes 0, which the return turns into 1.
    if (variants > 0 && sprite > variants) sprite %= variants;
    return sprite == 0 ? 1 : sprite;
}

uint32_t wrappedDecal(uint32_t decal) {
    // Only numbers above kNumDecals are reduced, so the last decal keeps its number instead of
    // becoming 0.
    if (decal > kNumDecals) decal %= kNumDecals;
    return decal == 0 ? 1 : decal;
}

bool phantomKindFromWire(int32_t wire, GarbageType* out) {
    if (wire < 1 || wire > kNumPhantomKinds) return false;
    if (out) *out = kPhantomKinds[wire - 1];
    return true;
}

int32_t phantomKindToWire(int32_t type) {
    // Searches the table because phantom values follow its order, not the kind numbers; a kind
    // that is not in it gives 0.
    for (int32_t i = 0; i < kNumPhantomKinds; ++i)
        if (kPhantomKinds[i] == type) return i + 1;
    return 0;
}

uint32_t phantomDroneUID(const game_logic::phantom_objects::PhantomObject& object) {
    // For other object types the result is 0 even when the record carries a drone_uid.
    return object.type() == game_logic::phantom_objects::PHANTOM_DRON_POD ? object.drone_uid() : 0;
}

} // namespace garbage
} // namespace gameAPI
