// Sync actions: the client's numbering of the server's state changes and the checks that keep
// their values within the game's ranges.
#pragma once

#include "sources/gameapi/protocol/rules/surface_count.h"

#include <cstdint>

namespace game_logic::special_offers {
class SyncAction;
} // namespace game_logic::special_offers

namespace gameAPI {
namespace special_offers {

// The client's sync-action types (script table SpecialOffers); 15 to 18 have no script name.
enum SyncActionType : int32_t {
    satBuildAdd = 0,
    satBuildUpgrade = 1,
    satRemoveGarbage = 2,
    satModuleAdd = 3,
    satModuleUpdate = 4,
    satAntimatterAdd = 5,
    satCrystalsAdd = 6,
    satReinforcementAdd = 7,
    satSetResourcesCount = 8,
    satEnabledOrExtendPremiumAdvisor = 9,
    satStarShipAdd = 10,
    satStarShipUpgrade = 11,
    satUnitUpgrade = 12,
    satError = 13,
    satCrystalsJeckpotAdd = 14,
    satAction16 = 15,
    satDroneAdd = 16,
    satHeroCardsAdd = 17,
    satSurfaceAdd = 18,
    numSyncActionTypes = 19,
};

// Reported once to onOfferRewardAction, with three -1, when a list reported no action.
constexpr int32_t kNoOfferRewardAction = numSyncActionTypes;

// The client type of a protocol SyncActionType (value − 1); false outside 1 to 19.
bool syncActionTypeFromWire(int32_t wire, SyncActionType* out);
// The script name ("satBuildAdd" …); "" for the types without one and outside.
const char* syncActionTypeScriptName(int32_t type);
// Whether the action takes effect on the own base of an event (crystals only).
bool syncActionAppliesOnEventOwnBase(int32_t type);
// The game resource a SET_RESOURCES_COUNT action sets (titan or energy); false for any other and
// for an action without a resource record.
bool settableResource(const game_logic::special_offers::SyncAction& action, int32_t* resourceType);
// The surface a SURFACE_ADD action buys; false when it names no surface.
bool surfaceOfAction(const game_logic::special_offers::SyncAction& action, int32_t* surface);
// The place (from 0) of the ship a STAR_SHIP_UPGRADE names (counted from 1); false when it is 0
// or beyond the star port's ships.
bool starShipPlace(const game_logic::special_offers::SyncAction& action, int32_t numShips, int32_t* place);
// The premium advisor's new time left for an ENABLED_OR_EXTEND_PREMIUM_ADVISOR action; false
// when the advisor already has at least that much left.
bool extendedAdvisorTime(int64_t currentTimeLeft, uint32_t finishTimestamp, uint32_t now, int64_t* timeLeft);

} // namespace special_offers
} // namespace gameAPI
