// Garbage kinds (the protocol's twenty and the six phantom kinds), their sprite variants and the
// phantom objects that live on the base as garbage.
#pragma once

#include <cstdint>

namespace game_logic::phantom_objects {
class PhantomObject;
} // namespace game_logic::phantom_objects

namespace gameAPI {
namespace garbage {

// Game kinds 0 to 25 with their configuration names and sprite variants. Kinds 0 to 19 are the
// protocol's values less 1; the phantom kinds 20 to 25 arrive only as phantom objects.
#define KIV_GARBAGE_TYPES(X)                                                                                 \
    X(gtAsteroid1, "asteroid1", 2)                                                                           \
    X(gtAsteroid2, "asteroid2", 2)                                                                           \
    X(gtSatellite1, "satellite1", 1)                                                                         \
    X(gtSatellite2, "satellite2", 2)                                                                         \
    X(gtSatellite3, "satellite3", 4)                                                                         \
    X(gtShip1, "ship1", 1)                                                                                   \
    X(gtShip2, "ship2", 1)                                                                                   \
    X(gtShip3, "ship3", 2)                                                                                   \
    X(gtTitanWagon, "titan_wagon", 1)                                                                        \
    X(gtRadioModule, "radio_module", 1)                                                                      \
    X(gtOldTurret, "old_turret", 1)                                                                          \
    X(gtOldPlasma, "old_plasma", 1)                                                                          \
    X(gtOldTesla, "old_tesla", 1)                                                                            \
    X(gtOldGenerator, "old_generator", 1)                                                                    \
    X(gtForestLittle1, "forest_little_1", 1)                                                                 \
    X(gtForestLittle2, "forest_little_2", 1)                                                                 \
    X(gtForestLittle3, "forest_little_3", 1)                                                                 \
    X(gtForestBig1, "forest_big_1", 1)                                                                       \
    X(gtForestBig2, "forest_big_2", 1)                                                                       \
    X(gtForestBig3, "forest_big_3", 1)                                                                       \
    X(gtPhantomArmy, "phantom_army", 1)                                                                      \
    X(gtPhantomRocket, "phantom_rocket", 1)                                                                  \
    X(gtPhantomTitan, "phantom_titan", 1)                                                                    \
    X(gtPhantomEnergy, "phantom_energy", 1)                                                                  \
    X(gtPhantomHeroPad, "phantom_hero_pad", 1)                                                               \
    X(gtPhantomDronPod, "phantom_dron_pod", 1)

enum GarbageType : int32_t {
#define KIV_GARBAGE_ENUM(kind, name, sprites) kind,
    KIV_GARBAGE_TYPES(KIV_GARBAGE_ENUM)
#undef KIV_GARBAGE_ENUM
        numGarbageTypes
};

// Decal variants of every kind.
constexpr uint32_t kNumDecals = 5;

// The game kind of a garbage protocol value (wire − 1); false outside 1 to 20.
bool garbageTypeFromWire(int32_t wire, GarbageType* out);
// The garbage protocol value of a game kind; 0 for the phantom kinds and outside the kinds.
int32_t garbageTypeToWire(int32_t type);
// The configuration name ("asteroid1" …); "" outside the kinds.
const char* garbageTypeName(int32_t type);
// The kind of a configuration name; false for an unknown or null name.
bool garbageTypeByName(const char* name, GarbageType* out);
// Sprite variants of a kind; 0 outside the kinds.
uint32_t spriteVariants(int32_t type);
// The variant index (from 0) of a record's sprite number (from 1); false when the kind has no
// such variant.
bool spriteIndex(int32_t type, uint32_t sprite, int32_t* index);
// The decal index (from 0) of a record's decal number (1 to kNumDecals); false otherwise.
bool decalIndex(uint32_t decal, int32_t* index);
// The sprite number a piece keeps of a record's: one above the kind's variants wraps modulo
// them, and 0 becomes 1 (sprite 3 of a two-variant kind gives 1).
uint32_t wrappedSprite(int32_t type, uint32_t sprite);
// The decal number a piece keeps: one above kNumDecals wraps modulo it, and 0 becomes 1.
uint32_t wrappedDecal(uint32_t decal);

// The garbage kind of a phantom protocol value; false outside 1 to 6. The order differs from
// the kinds' order: a table, not an offset.
bool phantomKindFromWire(int32_t wire, GarbageType* out);
// The phantom protocol value of a garbage kind; 0 for kinds that are no phantom.
int32_t phantomKindToWire(int32_t type);
// The additional drone of a drone-pod phantom; 0 (no drone) for other kinds or without one.
uint32_t phantomDroneUID(const game_logic::phantom_objects::PhantomObject& object);

} // namespace garbage
} // namespace gameAPI
