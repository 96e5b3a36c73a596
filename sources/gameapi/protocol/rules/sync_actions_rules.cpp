#include "sources/gameapi/protocol/rules/sync_actions_rules.h"

#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "proto/special_offers.pb.h"

namespace gameAPI {
namespace special_offers {

namespace {

// Indexed by the client type; the types past satCrystalsJeckpotAdd have no script name.
constexpr const char* kScriptNames[numSyncActionTypes] = {
    "satBuildAdd",
    "satBuildUpgrade",
    "satRemoveGarbage",
    "satModuleAdd",
    "satModuleUpdate",
    "satAntimatterAdd",
    "satCrystalsAdd",
    "satReinforcementAdd",
    "satSetResourcesCount",
    "satEnabledOrExtendPremiumAdvisor",
    "satStarShipAdd",
    "satStarShipUpgrade",
    "satUnitUpgrade",
    "satError",
    "satCrystalsJeckpotAdd",
    "",
    "",
    "",
    "",
};

} // namespace

bool syncActionTypeFromWire(int32_t wire, SyncActionType* out) {
    if (!game_logic::special_offers::SyncActionType_IsValid(wire)) return false;
    if (out) *out = SyncActionType(wire - 1);
    return true;
}

const char* syncActionTypeScriptName(int32_t type) {
    return type >= 0 && type < numSyncActionTypes ? kScriptNames[type] : "";
}

bool syncActionAppliesOnEventOwnBase(int32_t type) {
    return type == satCrystalsAdd;
}

bool settableResource(const game_logic::special_offers::SyncAction& action, int32_t* resourceType) {
    // Without a resource record the default instance would read as titan 0 and wipe the titan.
    if (!action.has_resource()) return false;
    resources::ResourceType type;
    if (!resources::resourceTypeFromWire(action.resource().type(), &type)) return false;
    if (type != resources::rtTitan && type != resources::rtEnergy) return false;
    if (resourceType) *resourceType = type;
    return true;
}

bool surfaceOfAction(const game_logic::special_offers::SyncAction& action, int32_t* surface) {
    if (action.surface_type() >= uint32_t(kNumSurfaces)) return false;
    if (surface) *surface = int32_t(action.surface_type());
    return true;
}

bool starShipPlace(const game_logic::special_offers::SyncAction& action, int32_t numShips, int32_t* place) {
    const uint32_t index = action.star_ship_index();
    if (index == 0 || numShips <= 0 || index > uint32_t(numShips)) return false;
    if (place) *place = int32_t(index - 1);
    return true;
}

bool extendedAdvisorTime(int64_t currentTimeLeft, uint32_t finishTimestamp, uint32_t now, int64_t* timeLeft) {
    const int64_t offered = int64_t(finishTimestamp) - int64_t(now);
    if (currentTimeLeft >= offered) return false;
    if (timeLeft) *timeLeft = offered;
    return true;
}

} // namespace special_offers
} // namespace gameAPI
