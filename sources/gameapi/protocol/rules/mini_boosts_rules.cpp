/*
 * Maps protocol boost kinds to game keys and sides through one constant table, and builds boost
 * records from messages. Lookups by protocol value index the table directly, while the way back
 * scans it for an equal key. recordFromProto() joins the key lookup with the level conversion; the
 * side is asked for separately with sideOfWire().
 */
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"

#include "native/core/log.h"
#include "proto/mini_boosts.pb.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"

#include <limits>

namespace gameAPI {
namespace mini_boosts {

namespace {

// One table row: key and side sit together so that both lookups by protocol value use the same
// index.
struct BoostInfo {
    MiniBoostKey key;
    MiniBoostSide side;
};

// Indexed by protocol value − 1; one to one in both directions.
constexpr BoostInfo kBoosts[] = {
    {{mbpCapacity, -1}, sideAttack},                           // ADDITIONAL_UNIT_PLACES
    {{mbpHelicopters, -1}, sideAttack},                        // UNITS_HELICOPTER
    {{mbpResourceSteal, resources::rtTitan}, sideAttack},      // GRAB_TITAN
    {{mbpResourceSteal, resources::rtEnergy}, sideAttack},     // GRAB_ENERGY
    {{mbpResourceProduce, resources::rtTitan}, sideBase},      // PROD_TITAN
    {{mbpResourceProduce, resources::rtEnergy}, sideBase},     // PROD_ENERGY
    {{mbpDamageUnit, units::utMarine}, sideAttack},            // DAMAGE_SPACE_MARINE
    {{mbpDamageUnit, units::utGrenadier}, sideAttack},         // DAMAGE_GRENADIER
    {{mbpDamageUnit, units::utRider}, sideAttack},             // DAMAGE_RAIDER
    {{mbpDamageUnit, units::utLightRobot}, sideAttack},        // DAMAGE_LIGHT_ROBOT
    {{mbpDamageUnit, units::utRoboMine}, sideAttack},          // DAMAGE_ROBOMINE
    {{mbpDamageUnit, units::utHelicopter}, sideAttack},        // DAMAGE_HELICOPTER
    {{mbpDamageUnit, units::utBuggy}, sideAttack},             // DAMAGE_BUGGY
    {{mbpDamageUnit, units::utProtoplasmemitter}, sideAttack}, // DEFENCE_PROTOPLASM_EMITTER
    {{mbpDamageUnit, units::utBattleCruiser}, sideAttack},     // DAMAGE_BATTLECRUISER
    {{mbpDamageUnit, units::utHeavyRobot}, sideAttack},        // DAMAGE_HEAVY_ROBOT
    {{mbpDamageBuild, builds::btGattlingTower}, sideBase},     // DAMAGE_GATTLING_TOWER
    {{mbpDamageBuild, builds::btRocketLauncher}, sideBase},    // DAMAGE_ROCKET_LAUNCHER
    {{mbpDamageBuild, builds::btMultiRocket}, sideBase},       // DAMAGE_MULTIROCKET
    {{mbpDamageBuild, builds::btAntiAircraftTower}, sideBase}, // DAMAGE_ANTIAIRCRAFT_TOWER
    {{mbpDamageBuild, builds::btTeslaTower}, sideBase},        // DAMAGE_TESLA_TOWER
    {{mbpDamageBuild, builds::btPlasmaTower}, sideBase},       // DAMAGE_PLASMA_TOWER
    {{mbpUnitRecreation, -1}, sideBase},                       // ACCELERATION_UNIT_PROD_TIME
};

constexpr int32_t kNumBoosts = int32_t(sizeof(kBoosts) / sizeof(kBoosts[0]));
// A higher protocol value stops the build until the table grows with it. Only the number of rows
// is checked, not their order, so a new row must go at the position of its value less 1.
static_assert(kNumBoosts == game_logic::mini_boosts::MiniBoostType_MAX, "one entry per protocol boost kind");

} // namespace

bool operator==(const MiniBoostKey& a, const MiniBoostKey& b) {
    // Both parts are needed: stealing and producing titan share a target and differ only in param.
    return a.param == b.param && a.target == b.target;
}

bool keyFromWire(int32_t wire, MiniBoostKey* out) {
    if (wire < 1 || wire > kNumBoosts) return false;
    if (out) *out = kBoosts[wire - 1].key;
    return true;
}

int32_t keyToWire(const MiniBoostKey& key) {
    for (int32_t i = 0; i < kNumBoosts; ++i)
        if (kBoosts[i].key == key) return i + 1;
    // 0 is no boost kind, and keyFromWire() refuses it. A default key ends up here, since no row
    // has numMiniBoostParams.
    return 0;
}

bool sideOfWire(int32_t wire, MiniBoostSide* out) {
    if (wire < 1 || wire > kNumBoosts) return false;
    if (out) *out = kBoosts[wire - 1].side;
    return true;
}

uint32_t levelNumber(uint32_t level) {
    // The highest level stays as it is, because adding 1 would wrap to 0 and level numbers start
    // at 1.
    return level < std::numeric_limits<uint32_t>::max() ? level + 1 : level;
}

bool isActive(uint32_t endTimestamp, int64_t serverNow) {
    // The end second still counts: with an end of 100 a boost is active at 100 and over at 101.
    return serverNow <= int64_t(endTimestamp);
}

bool recordFromProto(const game_logic::mini_boosts::MiniBoost& boost, MiniBoostRecord* out) {
    MiniBoostRecord record;
    // The kind is resolved first; on failure *out keeps its earlier content.
    if (!keyFromWire(boost.type(), &record.key)) {
        KIV_LOG_ERROR("Mini boost of unknown type %d left out\n", int(boost.type()));
        return false;
    }
    record.levelNumber = levelNumber(boost.level());
    record.value = boost.value();
    record.endTimestamp = boost.end_timestamp();
    if (out) *out = record;
    return true;
}

} // namespace mini_boosts
} // namespace gameAPI
