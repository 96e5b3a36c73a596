// ArtifactsHelper and DroneBonusesHelper on the current star base. Without a base the queries
// answer 0, false or nil and changes are refused, after the report of the missing base.
#include "sources/tools/lua_support/artifact_helpers.h"

#include "native/core/assert.h"
#include "sources/gameapi/logic/advisors/advisor.h"
#include "sources/gameapi/logic/artifact/artifact_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

namespace lua_support::artifact_helpers {

using gameAPI::Artifact;
using gameAPI::ArtifactList;
using gameAPI::PremiumAdvisor;

ArtifactList* ownList() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getArtifactList() : nullptr;
}
ArtifactList* attackerList() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getAttackInfo()->getArtifactList() : nullptr;
}

// Sets an artifact of the own list on a unit type, hero type or tower; an artifact of another
// list (the attacker's, an older base's) is refused.
template <bool (ArtifactList::*Activate)(Artifact*, int)> bool activate(Artifact* artifact, int owner) {
    ArtifactList* list = ownList();
    if (!list) return false;
    if (artifact && !KIV_REPORT_MSG(list->contains(artifact), "artifact")) return false;
    return (list->*Activate)(artifact, owner);
}

// A query of the own or the attacker's list; `none` without a base.
template <ArtifactList* (*List)(), class R, R (ArtifactList::*Query)(int, int) const, R None>
R query(int type, int owner) {
    const ArtifactList* list = List();
    return list ? (list->*Query)(type, owner) : None;
}

// Takes an artifact of the own list off its owner; nil or another list's artifact is refused.
bool deactivate(Artifact* artifact) {
    ArtifactList* list = ownList();
    if (!list || !KIV_REPORT_MSG(list->contains(artifact), "artifact")) return false;
    return list->deactivateArtifact(artifact);
}

// Marks an artifact of the own list seen; the list refuses any other.
template <bool (ArtifactList::*Set)(Artifact*, bool)> bool setSeen(Artifact* artifact, bool seen) {
    ArtifactList* list = ownList();
    return list && (list->*Set)(artifact, seen);
}

bool upgrade(int upgradeUID, int donorUID) {
    ArtifactList* list = ownList();
    return list && list->upgradeArtifact(upgradeUID, donorUID);
}

int numNewArtifacts() {
    const ArtifactList* list = ownList();
    return list ? list->getNumNewArtifacts() : 0;
}

// The drones' percent for a drone count, or for the drone pods of the current base (0 without one).
template <int (*Bonus)(int)> int currentBonus() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? Bonus(base->getBuildingsCount(gameAPI::Building::btDronPod)) : 0;
}

using A = ArtifactsHelper;
using D = DroneBonusesHelper;
using L = ArtifactList;
constexpr auto own = &ownList;
constexpr auto attacker = &attackerList;

// clang-format off
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(ArtifactsHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(A, activateArtifactForUnit, &activate<&L::activateArtifactForUnit>);
KIV_LUA_CLASS_FUNCTION(A, activateArtifactForHero, &activate<&L::activateArtifactForHero>);
KIV_LUA_CLASS_FUNCTION(A, activateArtifactForTower, &activate<&L::activateArtifactForTower>);
KIV_LUA_CLASS_FUNCTION(A, checkArtifactWithParams, (&query<own, bool, &L::checkArtifactWithParams, false>));
KIV_LUA_CLASS_FUNCTION(A, checkArtifactWithParamsForHero, (&query<own, bool, &L::checkArtifactWithParamsForHero, false>));
KIV_LUA_CLASS_FUNCTION(A, checkArtifactWithParamsForTower, (&query<own, bool, &L::checkArtifactWithParamsForTower, false>));
KIV_LUA_CLASS_FUNCTION(A, checkAttackerArtifactWithParams, (&query<attacker, bool, &L::checkArtifactWithParams, false>));
KIV_LUA_CLASS_FUNCTION(A, checkAttackerArtifactWithParamsForHero, (&query<attacker, bool, &L::checkArtifactWithParamsForHero, false>));
KIV_LUA_CLASS_FUNCTION(A, checkAttackerArtifactWithParamsForTower, (&query<attacker, bool, &L::checkArtifactWithParamsForTower, false>));
KIV_LUA_CLASS_FUNCTION(A, getArtifactLevelForUnit, (&query<own, int, &L::getArtifactLevelForUnit, 0>));
KIV_LUA_CLASS_FUNCTION(A, getArtifactLevelForHero, (&query<own, int, &L::getArtifactLevelForHero, 0>));
KIV_LUA_CLASS_FUNCTION(A, getArtifactLevelForTower, (&query<own, int, &L::getArtifactLevelForTower, 0>));
KIV_LUA_CLASS_FUNCTION(A, getAttackerArtifactLevelForUnit, (&query<attacker, int, &L::getArtifactLevelForUnit, 0>));
KIV_LUA_CLASS_FUNCTION(A, getAttackerArtifactLevelForHero, (&query<attacker, int, &L::getArtifactLevelForHero, 0>));
KIV_LUA_CLASS_FUNCTION(A, getArtifactList, &ownList);
KIV_LUA_CLASS_FUNCTION(A, getAttackerArtifactList, &attackerList);
KIV_LUA_CLASS_FUNCTION(A, getNumNewArtifacts, &numNewArtifacts);
KIV_LUA_CLASS_FUNCTION(A, deactivateArtifact, &deactivate);
KIV_LUA_CLASS_FUNCTION(A, setArtifactPlayerSeen, &setSeen<&L::setArtifactPlayerSeen>);
KIV_LUA_CLASS_FUNCTION(A, setArtifactPlayerSeenSetup, &setSeen<&L::setArtifactPlayerSeenSetup>);
KIV_LUA_CLASS_FUNCTION(A, upgradeArtifact, &upgrade);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(DroneBonusesHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(D, getBuildingUpgradeCostBonus, &PremiumAdvisor::getDronesBuildCostDecreasePercent);
KIV_LUA_CLASS_FUNCTION(D, getBuildingUpgradeTimeBonus, &PremiumAdvisor::getDronesBuildTimeSpeedupPercent);
KIV_LUA_CLASS_FUNCTION(D, getUnitResearchCostBonus, &PremiumAdvisor::getDronesUnitsUpgradeCostDecreasePercent);
KIV_LUA_CLASS_FUNCTION(D, getUnitResearchTimeBonus, &PremiumAdvisor::getDronesUnitsUpgradeTimeSpeedupPercent);
KIV_LUA_CLASS_FUNCTION(D, getCurrentBuildingUpgradeCostBonus, &currentBonus<&PremiumAdvisor::getDronesBuildCostDecreasePercent>);
KIV_LUA_CLASS_FUNCTION(D, getCurrentBuildingUpgradeTimeBonus, &currentBonus<&PremiumAdvisor::getDronesBuildTimeSpeedupPercent>);
KIV_LUA_CLASS_FUNCTION(D, getCurrentUnitResearchCostBonus, &currentBonus<&PremiumAdvisor::getDronesUnitsUpgradeCostDecreasePercent>);
KIV_LUA_CLASS_FUNCTION(D, getCurrentUnitResearchTimeBonus, &currentBonus<&PremiumAdvisor::getDronesUnitsUpgradeTimeSpeedupPercent>);
// clang-format on

} // namespace lua_support::artifact_helpers
