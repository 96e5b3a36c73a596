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
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/profile/profile.h"

namespace star_base_helper {

// The lookup for functions that count a missing base as an error: the checked getter reports it,
// where tolerantBase only writes an info line.
StarBase* strictBase() {
    return gameAPI::getStarBaseChecked();
}

// Uses the unchecked getter, so asking for the moment makes no report when there is no base. The
// argument can therefore be null, and gameAPI::battleMoment has to accept that.
luaKiv::BattleMoment battleMoment() {
    return gameAPI::battleMoment(gameAPI::getStarBase());
}

// The name passed in serves only the log line, which reads for example "StarBaseHelper.getMode: no
// star base". Callers must still test the result, because the call carries on after the message.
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
    // Without a base the count of modes is returned, so a script can tell this answer from a real
    // mode; 0 might be taken for one. getState and getReplayType use their own counts in the same
    // way.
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
// The spelling without the "e" is the name scripts call and the name in the log line; only the
// base's own method is spelled in full. Correcting it in the registration would break scripts that
// use it.
gameAPI::CorporateWars* getCorporatWars() {
    StarBase* base = tolerantBase("getCorporatWars");
    return base ? base->getCorporateWars() : nullptr;
}
// The object belongs to the base and is only lent. This getter, like the others that return
// feature objects, gives null without a base.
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
    // The base is looked up before the texts are tested, so a missing base is logged even when a
    // text is missing too.
    StarBase* base = tolerantBase("hudAnalytics");
    if (base && eventType && labelType) base->hudAnalytics(eventType, labelType);
}

// Strict, served by the star base's modules.
int getNumMissions(StarBase& base) {
    // From here to getCorpBonusBuildingsDefenseCoef the functions take the base by reference. They
    // rely on the caller having found one and make no null check of their own.
    return base.getSinglePlayer()->getNumMissions();
}
// The index is passed on as the script gave it; the range check is left to the single player
// module.
int getMissionNumStars(StarBase& base, int index) {
    return base.getSinglePlayer()->getMissionNumStars(index);
}
// Returns the pointer player info gives, without making a copy.
const char* getPlayerName(StarBase& base) {
    return base.getPlayerInfo()->getName();
}
// Returns the rank object. The script's getPlayerRank is a different function and goes straight to
// StarBase::getRank.
gameAPI::PlayerRank* getPlayerRankHelper(StarBase& base) {
    return base.getPlayerInfo()->getPlayerRank();
}
gameAPI::PlayerLeague* getPlayerLeague(StarBase& base) {
    return base.getPlayerInfo()->getLeague();
}
// The attacker's crystals while attacking, the base's own otherwise.
int getCrystals(StarBase& base) {
    // The mode decides whose crystals are counted. If the attacker has 50 and the base 300, the
    // answer is 50 in modeAttack and 300 in each other mode.
    if (base.getMode() == StarBase::modeAttack)
        return base.getAttackInfo()->getAttackerPlayerInfo()->getCrystals();
    return base.getCrystals();
}
// The base is unnamed because the language doesn't depend on it. The parameter is there so that
// the function fits Strict like its neighbours, which also means the call needs a base.
int getLanguage(StarBase&) {
    return localization::getLanguage();
}
// A shorthand for getResource with the antimatter type filled in, so scripts need not know that
// type's number.
int getAntimatter(StarBase& base) {
    return base.getResource(resources::rtAntimatter);
}
// Goes the same way as addResource, so the checks and the result are those of the base's method.
bool addAntimatter(StarBase& base, int count) {
    return base.addResource(resources::rtAntimatter, count);
}
// The script name doesn't mention it, but this asks about buying a shield of the given type. The
// same holds for cancel, which ends in the shield's own cancel.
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
// Takes a shield type, as getShieldRemainedTimeByType does; the full and remaining times above are
// asked of the shield as a whole.
int getShieldReloadTime(StarBase& base, int shieldType) {
    return base.getShield()->getReloadTime(shieldType);
}
int getShieldRemainedTimeByType(StarBase& base, int shieldType) {
    return base.getShield()->getShieldRemainedTimeByType(shieldType);
}
// The name comes from a static function, so the base is required by the signature but not read.
const char* getTypeName(StarBase&, int shieldType) {
    return gameAPI::Shield::getTypeName(shieldType);
}
void blamePlayerInChat(StarBase& base, const char* playerId) {
    // A missing id ends the call quietly, and as nothing is returned the script gets no sign of
    // it. ignorePlayerInChat follows the same rule.
    if (playerId) base.blamePlayerInChat(playerId);
}
void ignorePlayerInChat(StarBase& base, const char* playerId) {
    if (playerId) base.ignorePlayerInChat(playerId);
}
// Both coefficients come from the base's corporation info, so a script can read them without
// fetching that object first.
float getCorpBonusBuildingsDamageCoef(StarBase& base) {
    return base.getCorporationInfo()->getBuildingsDamageCoef();
}
float getCorpBonusBuildingsDefenseCoef(StarBase& base) {
    return base.getCorporationInfo()->getBuildingsDefenseCoef();
}

// Without a star base.
int getCrystalCost(int resourceType, int count) {
    // The cost is worked out from the arguments alone, so scripts can ask for prices before a base
    // exists. The time price below works the same way.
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
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getMode, &sbh::getMode, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getState, &sbh::getState, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getReplayType, &sbh::getReplayType, outside);
// Strict is given the base's method directly when no adapting is needed. It also takes free
// functions whose first parameter is the base, which is how the sbh functions are bound.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, canManageOwnStarBase,
                                 &Strict<&StarBase::canManageOwnStarBase>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, canManageOtherStarBase,
                                 &Strict<&StarBase::canManageOtherStarBase>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, canManageMission, &Strict<&StarBase::canManageMission>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getIsEpicBase, &Strict<&StarBase::getIsEpicBase>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, hasSpaceStarBase, &Strict<&StarBase::hasSpaceStarBase>::call,
                                 outside);
// The AS form spells out the signature the script sees. Here and for the two timestamps below it
// fixes the result as a 64-bit integer.
KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(StarBaseHelper, getHeroesDiscountDuration,
                                    &Strict<&StarBase::getHeroesDiscountDuration>::call, int64_t(), outside);
KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(StarBaseHelper, getEndHeroesDiscountTimestamp,
                                    &Strict<&StarBase::getEndHeroesDiscountTimestamp>::call, int64_t(),
                                    outside);
KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(StarBaseHelper, getLastRatingsUpdateTime,
                                    &Strict<&StarBase::getLastRatingsUpdateTime>::call, int64_t(), outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumMissionsNeedToCompleteForMultiplayer,
                                 &Strict<&StarBase::getNumMissionsNeedToCompleteForMultiplayer>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumMissions, &Strict<&sbh::getNumMissions>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getMissionNumStars, &Strict<&sbh::getMissionNumStars>::call,
                                 outside);

// The player.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getPlayerId, &Strict<&StarBase::getPlayerId>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getPlayerName, &Strict<&sbh::getPlayerName>::call, outside);
// Bound to the base itself, while getPlayerRankHelper below goes through player info for the rank
// object.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getPlayerRank, &Strict<&StarBase::getRank>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getPlayerRankHelper,
                                 &Strict<&sbh::getPlayerRankHelper>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getPlayerLeague, &Strict<&sbh::getPlayerLeague>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getExp, &Strict<&StarBase::getExp>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getExpForRankUp, &Strict<&StarBase::getExpForRankUp>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTrophies, &Strict<&StarBase::getTrophies>::call, outside);
// Bound to the function above that switches to the attacker's crystals during an attack, not to
// the base's method of the same name.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCrystals, &Strict<&sbh::getCrystals>::call, outside);
// Calls the base's getCrystals directly and so skips the attack branch. With 50 crystals for the
// attacker and 300 in the base, this gives 300 during an attack while the script's getCrystals
// gives 50.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAvailableLootCrystalsThisMission,
                                 &Strict<&StarBase::getCrystals>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getLanguage, &Strict<&sbh::getLanguage>::call, outside);

// Resources and crystals.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getResource, &Strict<&StarBase::getResource>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAntimatter, &Strict<&sbh::getAntimatter>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getResourceCapacity,
                                 &Strict<&StarBase::getResourceCapacity>::call, outside);
// The three registrations marked refused are this one, addAntimatter and buyResource; the others
// in this file are marked outside. addAntimatter has to match this one, since it adds through the
// same method.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, addResource, &Strict<&StarBase::addResource>::call, refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, addAntimatter, &Strict<&sbh::addAntimatter>::call, refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, addCrystals, &Strict<&StarBase::addCrystals>::call, outside);
// canBuyResource is overloaded: the shop facade calls it with a pack name, this one takes two
// numbers. The cast picks the numeric form, as the bare name would be ambiguous as a template
// argument.
KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(
    StarBaseHelper, canBuyResource,
    &Strict<static_cast<bool (StarBase::*)(int, int) const>(&StarBase::canBuyResource)>::call, bool(int, int),
    outside);
// The cast chooses the numeric overload again, this time without const because buying changes the
// base.
KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(
    StarBaseHelper, buyResource,
    &Strict<static_cast<bool (StarBase::*)(int, int)>(&StarBase::buyResource)>::call, bool(int, int),
    refused);
// This and the next two are bound without Strict, so a missing base doesn't stop them.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCrystalCost, &sbh::getCrystalCost, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumCrystalsForFinishProcess,
                                 &sbh::getNumCrystalsForFinishProcess, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getVideoAdSpeedUpTimeSeconds,
                                 &sbh::getVideoAdSpeedUpTimeSeconds, outside);

// The shield.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, canPurchase, &Strict<&sbh::canPurchase>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, cancel, &Strict<&sbh::cancel>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getShieldFullTime, &Strict<&sbh::getShieldFullTime>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getShieldRemainedTime,
                                 &Strict<&sbh::getShieldRemainedTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getShieldReloadTime,
                                 &Strict<&sbh::getShieldReloadTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getShieldRemainedTimeByType,
                                 &Strict<&sbh::getShieldRemainedTimeByType>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTypeName, &Strict<&sbh::getTypeName>::call, outside);

// Chat and analytics.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, blamePlayerInChat, &Strict<&sbh::blamePlayerInChat>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, ignorePlayerInChat, &Strict<&sbh::ignorePlayerInChat>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getIgnoredPlayerInChat,
                                 &Strict<&StarBase::getIgnoredPlayerInChat>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumIgnoredPlayersInChat,
                                 &Strict<&StarBase::getNumIgnoredPlayersInChat>::call, outside);
// Not wrapped in Strict because the function looks up the base itself; a missing base is logged
// and the event dropped.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, hudAnalytics, &sbh::hudAnalytics, outside);

// The feature objects the star base owns.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCorporatWars, &sbh::getCorporatWars, outside);
// The underscore exists only in the script name; the native function is written without it.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCorpBonus_buildingsDamageCoef,
                                 &Strict<&sbh::getCorpBonusBuildingsDamageCoef>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCorpBonus_buildingsDefenseCoef,
                                 &Strict<&sbh::getCorpBonusBuildingsDefenseCoef>::call, outside);
// Goes through Strict, unlike the getters for surfaces, corporation info, war games and corporate
// wars, which use the tolerant lookup.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getSpecialOffersPtr,
                                 &Strict<&StarBase::getSpecialOffers>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getSurfacesPtr, &sbh::getSurfacesPtr, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCorporationInfo, &sbh::getCorporationInfo, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getWarGames, &sbh::getWarGames, outside);
