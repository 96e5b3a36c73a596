// StarBaseHelper: the star base itself, the player, resources and crystals, the shield, chat and
// analytics, and the feature objects the star base owns. The model checks the arguments (types,
// indices, modes) and reports what it refuses; the facade adds the answers without a star base.
#include "sources/tools/lua_support/star_base_helper.h"

#include "native/core/log.h"
#include "native/resources/localization.h"
#include "sources/ads/video_ads.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info_lua.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/specialoffers/special_offers_lua.h"
#include "sources/gameapi/logic/surfaces/surfaces_lua.h"
#include "sources/gameapi/logic/wargames/war_games_lua.h"
#include "sources/gameapi/profile/profile.h"

namespace star_base_helper {

StarBase* strictBase() {
    return gameAPI::getStarBaseChecked();
}

StarBase* tolerantBase(const char* function) {
    StarBase* base = gameAPI::getStarBase();
    if (!base) KIV_LOG_INFO("StarBaseHelper.%s: no star base\n", function);
    return base;
}

namespace {

using gameAPI::StarBaseHelper;
namespace resources = gameAPI::resources;

// Tolerant: each answers its own fallback without a star base.
int getMode() {
    StarBase* base = tolerantBase("getMode");
    return base ? base->getMode() : StarBase::numModes;
}
int getState() {
    StarBase* base = tolerantBase("getState");
    return base ? base->getState() : StarBase::numStates;
}
int getReplayType() {
    StarBase* base = tolerantBase("getReplayType");
    return base ? base->getReplayType() : StarBase::numReplayTypes;
}
gameAPI::CorporateWars* getCorporatWars() {
    StarBase* base = tolerantBase("getCorporatWars");
    return base ? base->getCorporateWars() : nullptr;
}
gameAPI::Surfaces* getSurfacesPtr() {
    StarBase* base = tolerantBase("getSurfacesPtr");
    return base ? base->getSurfaces() : nullptr;
}
gameAPI::CorporationInfo* getCorporationInfo() {
    StarBase* base = tolerantBase("getCorporationInfo");
    return base ? base->getCorporationInfo() : nullptr;
}
gameAPI::WarGames* getWarGames() {
    StarBase* base = tolerantBase("getWarGames");
    return base ? base->getWarGames() : nullptr;
}
// A missing text is refused (the converter has warned); nothing is sent.
void hudAnalytics(const char* eventType, const char* labelType) {
    StarBase* base = tolerantBase("hudAnalytics");
    if (base && eventType && labelType) base->hudAnalytics(eventType, labelType);
}

// Strict, served by the star base's modules.
int getNumMissions(StarBase& base) {
    return base.getSinglePlayer()->getNumMissions();
}
int getMissionNumStars(StarBase& base, int index) {
    return base.getSinglePlayer()->getMissionNumStars(index);
}
const char* getPlayerName(StarBase& base) {
    return base.getPlayerInfo()->getName();
}
gameAPI::PlayerRank* getPlayerRankHelper(StarBase& base) {
    return base.getPlayerInfo()->getPlayerRank();
}
gameAPI::PlayerLeague* getPlayerLeague(StarBase& base) {
    return base.getPlayerInfo()->getLeague();
}
// The attacker's crystals while attacking, the base's own otherwise.
int getCrystals(StarBase& base) {
    if (base.getMode() == StarBase::modeAttack)
        return base.getAttackInfo()->getAttackerPlayerInfo()->getCrystals();
    return base.getCrystals();
}
int getLanguage(StarBase&) {
    return localization::getLanguage();
}
int getAntimatter(StarBase& base) {
    return base.getResource(resources::rtAntimatter);
}
bool addAntimatter(StarBase& base, int count) {
    return base.addResource(resources::rtAntimatter, count);
}
bool canPurchase(StarBase& base, int shieldType) {
    return base.getShield()->canPurchase(shieldType);
}
bool cancel(StarBase& base) {
    return base.getShield()->cancel();
}
int getShieldFullTime(StarBase& base) {
    return base.getShield()->getShieldFullTime();
}
int getShieldRemainedTime(StarBase& base) {
    return base.getShield()->getShieldRemainedTime();
}
int getShieldReloadTime(StarBase& base, int shieldType) {
    return base.getShield()->getReloadTime(shieldType);
}
int getShieldRemainedTimeByType(StarBase& base, int shieldType) {
    return base.getShield()->getShieldRemainedTimeByType(shieldType);
}
const char* getTypeName(StarBase&, int shieldType) {
    return gameAPI::Shield::getTypeName(shieldType);
}
void blamePlayerInChat(StarBase& base, const char* playerId) {
    if (playerId) base.blamePlayerInChat(playerId);
}
void ignorePlayerInChat(StarBase& base, const char* playerId) {
    if (playerId) base.ignorePlayerInChat(playerId);
}
float getCorpBonusBuildingsDamageCoef(StarBase& base) {
    return base.getCorporationInfo()->getBuildingsDamageCoef();
}
float getCorpBonusBuildingsDefenseCoef(StarBase& base) {
    return base.getCorporationInfo()->getBuildingsDefenseCoef();
}

// Without a star base.
int getCrystalCost(int resourceType, int count) {
    return resources::getCrystalsForResources(resourceType, count);
}
int getNumCrystalsForFinishProcess(int seconds) {
    return resources::getCrystalsForTime(seconds);
}
int getVideoAdSpeedUpTimeSeconds() {
    return video_ads::getSpeedUpTimeSeconds();
}

} // namespace
} // namespace star_base_helper

namespace {
using gameAPI::StarBase;
using gameAPI::StarBaseHelper;
using star_base_helper::Strict;
namespace sbh = star_base_helper;
} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(StarBaseHelper, classFunctions);

// The star base and its state.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getMode, &sbh::getMode);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getState, &sbh::getState);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getReplayType, &sbh::getReplayType);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, canManageOwnStarBase, &Strict<&StarBase::canManageOwnStarBase>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, canManageOtherStarBase,
                       &Strict<&StarBase::canManageOtherStarBase>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, canManageMission, &Strict<&StarBase::canManageMission>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getIsEpicBase, &Strict<&StarBase::getIsEpicBase>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, hasSpaceStarBase, &Strict<&StarBase::hasSpaceStarBase>::call);
KIV_LUA_CLASS_FUNCTION_AS(StarBaseHelper, getHeroesDiscountDuration,
                          &Strict<&StarBase::getHeroesDiscountDuration>::call, int64_t());
KIV_LUA_CLASS_FUNCTION_AS(StarBaseHelper, getEndHeroesDiscountTimestamp,
                          &Strict<&StarBase::getEndHeroesDiscountTimestamp>::call, int64_t());
KIV_LUA_CLASS_FUNCTION_AS(StarBaseHelper, getLastRatingsUpdateTime,
                          &Strict<&StarBase::getLastRatingsUpdateTime>::call, int64_t());
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getNumMissionsNeedToCompleteForMultiplayer,
                       &Strict<&StarBase::getNumMissionsNeedToCompleteForMultiplayer>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getNumMissions, &Strict<&sbh::getNumMissions>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getMissionNumStars, &Strict<&sbh::getMissionNumStars>::call);

// The player.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getPlayerId, &Strict<&StarBase::getPlayerId>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getPlayerName, &Strict<&sbh::getPlayerName>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getPlayerRank, &Strict<&StarBase::getRank>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getPlayerRankHelper, &Strict<&sbh::getPlayerRankHelper>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getPlayerLeague, &Strict<&sbh::getPlayerLeague>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getExp, &Strict<&StarBase::getExp>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getExpForRankUp, &Strict<&StarBase::getExpForRankUp>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTrophies, &Strict<&StarBase::getTrophies>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getCrystals, &Strict<&sbh::getCrystals>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getAvailableLootCrystalsThisMission,
                       &Strict<&StarBase::getCrystals>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getLanguage, &Strict<&sbh::getLanguage>::call);

// Resources and crystals.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getResource, &Strict<&StarBase::getResource>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getAntimatter, &Strict<&sbh::getAntimatter>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getResourceCapacity, &Strict<&StarBase::getResourceCapacity>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, addResource, &Strict<&StarBase::addResource>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, addAntimatter, &Strict<&sbh::addAntimatter>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, addCrystals, &Strict<&StarBase::addCrystals>::call);
KIV_LUA_CLASS_FUNCTION_AS(
    StarBaseHelper, canBuyResource,
    &Strict<static_cast<bool (StarBase::*)(int, int) const>(&StarBase::canBuyResource)>::call,
    bool(int, int));
KIV_LUA_CLASS_FUNCTION_AS(StarBaseHelper, buyResource,
                          &Strict<static_cast<bool (StarBase::*)(int, int)>(&StarBase::buyResource)>::call,
                          bool(int, int));
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getCrystalCost, &sbh::getCrystalCost);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getNumCrystalsForFinishProcess, &sbh::getNumCrystalsForFinishProcess);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getVideoAdSpeedUpTimeSeconds, &sbh::getVideoAdSpeedUpTimeSeconds);

// The shield.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, canPurchase, &Strict<&sbh::canPurchase>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, cancel, &Strict<&sbh::cancel>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getShieldFullTime, &Strict<&sbh::getShieldFullTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getShieldRemainedTime, &Strict<&sbh::getShieldRemainedTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getShieldReloadTime, &Strict<&sbh::getShieldReloadTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getShieldRemainedTimeByType,
                       &Strict<&sbh::getShieldRemainedTimeByType>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTypeName, &Strict<&sbh::getTypeName>::call);

// Chat and analytics.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, blamePlayerInChat, &Strict<&sbh::blamePlayerInChat>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, ignorePlayerInChat, &Strict<&sbh::ignorePlayerInChat>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getIgnoredPlayerInChat,
                       &Strict<&StarBase::getIgnoredPlayerInChat>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getNumIgnoredPlayersInChat,
                       &Strict<&StarBase::getNumIgnoredPlayersInChat>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, hudAnalytics, &sbh::hudAnalytics);

// The feature objects the star base owns.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getCorporatWars, &sbh::getCorporatWars);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getCorpBonus_buildingsDamageCoef,
                       &Strict<&sbh::getCorpBonusBuildingsDamageCoef>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getCorpBonus_buildingsDefenseCoef,
                       &Strict<&sbh::getCorpBonusBuildingsDefenseCoef>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getSpecialOffersPtr, &Strict<&StarBase::getSpecialOffers>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getSurfacesPtr, &sbh::getSurfacesPtr);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getCorporationInfo, &sbh::getCorporationInfo);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getWarGames, &sbh::getWarGames);
