#include "sources/gameapi/protocol/rules/resources_rules.h"

namespace gameAPI {
namespace resources {

namespace {

struct ResourceKind {
    int32_t wire;
    const char* name;
};

// Indexed by the game's resource type; the protocol skips 3, so the numbers never coincide.
constexpr ResourceKind kKinds[numResourceTypes] = {
    {1, "titan"},
    {2, "energy"},
    {4, "antimatter"},
};

} // namespace

bool resourceTypeFromWire(int32_t wire, ResourceType* out) {
    for (int32_t type = 0; type < numResourceTypes; ++type) {
        if (kKinds[type].wire != wire) continue;
        if (out) *out = ResourceType(type);
        return true;
    }
    return false;
}

int32_t resourceTypeToWire(int32_t type) {
    return type >= 0 && type < numResourceTypes ? kKinds[type].wire : 0;
}

const char* resourceTypeName(int32_t type) {
    return type >= 0 && type < numResourceTypes ? kKinds[type].name : "";
}

} // namespace resources
} // namespace gameAPI
