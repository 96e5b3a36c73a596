// Mini boosts: the table between the protocol's boost kinds and the game's boost keys, levels
// and the time a boost lasts.
#pragma once

#include <cstdint>

namespace game_logic::mini_boosts {
class MiniBoost;
} // namespace game_logic::mini_boosts

namespace gameAPI {
namespace mini_boosts {

enum MiniBoostParam : int32_t {
    mbpCapacity = 0,
    mbpHelicopters = 1,
    mbpResourceSteal = 2,
    mbpResourceProduce = 3,
    mbpDamageUnit = 4,
    mbpDamageBuild = 5,
    mbpUnitRecreation = 6,
    numMiniBoostParams = 7,
};

// Whose list a boost is taken from when a base is shown for an attack or a replay.
enum MiniBoostSide : int32_t {
    sideAttack = 0,
    sideBase = 1,
};

// The game's key of a boost: a parameter kind and its target (a resource, unit or building
// type; -1 for none). The default key names no boost.
struct MiniBoostKey {
    int32_t param = numMiniBoostParams;
    int32_t target = -1;
};

// One boost as the game keeps it.
struct MiniBoostRecord {
    MiniBoostKey key;
    uint32_t levelNumber = 0; // from 1
    uint32_t value = 0;
    uint32_t endTimestamp = 0;
};

bool operator==(const MiniBoostKey& a, const MiniBoostKey& b);

// The key of a protocol boost kind; false outside 1 to 23.
bool keyFromWire(int32_t wire, MiniBoostKey* out);
// The protocol boost kind of a key; 0 for a key the table does not hold.
int32_t keyToWire(const MiniBoostKey& key);
// The side of a protocol boost kind; false outside 1 to 23.
bool sideOfWire(int32_t wire, MiniBoostSide* out);
// The game's level number of a protocol level (level + 1).
uint32_t levelNumber(uint32_t level);
// A boost is active while the current server time has not passed its end.
bool isActive(uint32_t endTimestamp, int64_t serverNow);
// The boost of a record; false when its kind has no key.
bool recordFromProto(const game_logic::mini_boosts::MiniBoost& boost, MiniBoostRecord* out);

} // namespace mini_boosts
} // namespace gameAPI
