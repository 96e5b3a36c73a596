#include "sources/gameapi/protocol/rules/technology_rules.h"

namespace gameAPI {
namespace techs {

namespace {

constexpr const char* kNames[numTechTypes] = {
    "rocket_strike", "kinetic_armor", "earthquake",    "fury",       "emp_strike",
    "nano_heal",     "teleport",      "energy_shield", "durty_bomb", "hacking",
};

// Object groups that have a protocol value: ogFlyUnits to ogWalls.
constexpr int32_t kWireObjectsGroups = ogWalls + 1;

} // namespace

bool techTypeFromWire(int32_t wire, TechType* out) {
    if (wire < 1 || wire > numTechTypes) return false;
    if (out) *out = TechType(wire - 1);
    return true;
}

int32_t techTypeToWire(int32_t type) {
    return type >= 0 && type < numTechTypes ? type + 1 : 0;
}

const char* techTypeName(int32_t type) {
    return type >= 0 && type < numTechTypes ? kNames[type] : "";
}

bool objectsGroupFromWire(int32_t wire, ObjectsGroup* out) {
    if (wire < 1 || wire > kWireObjectsGroups) return false;
    if (out) *out = ObjectsGroup(wire - 1);
    return true;
}

int32_t objectsGroupToWire(int32_t group) {
    return group >= 0 && group < kWireObjectsGroups ? group + 1 : 0;
}

} // namespace techs
} // namespace gameAPI
