#include "sources/gameapi/protocol/rules/units_rules.h"

namespace gameAPI {
namespace units {

namespace {

constexpr const char* kNames[numUnitTypes] = {
    "space_marine", "grenadier",          "raider",        "light_robot", "robomine", "helicopter",
    "buggy",        "protoplasm_emitter", "battlecruiser", "heavy_robot",
};

} // namespace

bool unitTypeFromWire(int32_t wire, UnitType* out) {
    // Compare before subtracting: the wire value may be any 32-bit number.
    if (wire < 1 || wire > numUnitTypes) return false;
    if (out) *out = UnitType(wire - 1);
    return true;
}

int32_t unitTypeToWire(int32_t type) {
    return type >= 0 && type < numUnitTypes ? type + 1 : 0;
}

const char* unitTypeName(int32_t type) {
    return type >= 0 && type < numUnitTypes ? kNames[type] : "";
}

} // namespace units
} // namespace gameAPI
