// The star-base action protocol: the one queue of player actions. Game code names an action by its
// index in one of six name tables; the protocol numbers it, builds it as a StarBaseUserAction and
// appends it to the pending list, which goes to the base's apply_actions path as one request on
// the send timer (one request in flight) or at once when a send is forced. It also keeps the
// online ping and the no-action countdown, and aggregates star-port additions and building hits.
#pragma once

#include "native/network/gsprotocol/held_request.h"
#include "native/tools/uni_param.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace gs_protocol {
class KeyValues;
}
namespace GSProtocol {
struct Queue;
struct Request;
} // namespace GSProtocol

namespace gameAPI {
namespace protocol {

typedef UniParam<40> Param;
constexpr int kMaxActionParams = 6;

// The action tables: enumerator and wire name, in table order.
// clang-format off
#define KIV_STAR_BASE_ACTIONS(X) \
    X(sbaAddBuilding, "add_building") \
    X(sbaAddBuildingWithDiscount, "add_building_with_discount") \
    X(sbaBuildingUpgradeStart, "building_upgrade_start") \
    X(sbaBuildingUpgradeCancel, "building_upgrade_cancel") \
    X(sbaBuildingUpgradeFinishNow, "building_upgrade_finish_now") \
    X(sbaBuildingSetPosition, "building_set_position") \
    X(sbaBuildingUpgradeForce, "building_upgrade_force") \
    X(sbaBuildingUpgradeInstantly, "building_upgrade_instantly") \
    X(sbaMineCollectResources, "mine_collect_resources") \
    X(sbaEnableBoost, "enable_boost") \
    X(sbaFillGenerator, "fill_generator") \
    X(sbaStarShipUpgradeStart, "star_ship_upgrade_start") \
    X(sbaStarShipUpgradeCancel, "star_ship_upgrade_cancel") \
    X(sbaStarShipUpgradeFinishNow, "star_ship_upgrade_finish_now") \
    X(sbaStarPortProductionAddUnit, "star_port_production_add_unit") \
    X(sbaStarPortProductionRemoveUnit, "star_port_production_remove_unit") \
    X(sbaStarPortProductionFinishNow, "star_port_production_finish_now") \
    X(sbaStarPortProductionForce, "star_port_production_force") \
    X(sbaUnitResearchStart, "unit_research_start") \
    X(sbaUnitResearchCancel, "unit_research_cancel") \
    X(sbaUnitResearchFinishNow, "unit_research_finish_now") \
    X(sbaUnitResearchInstantly, "unit_research_instantly") \
    X(sbaTechnologyProductionAdd, "technology_production_add") \
    X(sbaTechnologyProductionRemove, "technology_production_remove") \
    X(sbaTechnologyProductionFinishNow, "technology_production_finish_now") \
    X(sbaTechnologyProductionForce, "technology_production_force") \
    X(sbaTechnologyResearchStart, "technology_research_start") \
    X(sbaTechnologyResearchCancel, "technology_research_cancel") \
    X(sbaTechnologyResearchFinishNow, "technology_research_finish_now") \
    X(sbaTechnologyResearchInstantly, "technology_research_instantly") \
    X(sbaGarbageRemoveStart, "garbage_remove_start") \
    X(sbaGarbageRemoveCancel, "garbage_remove_cancel") \
    X(sbaGarbageMarkFalled, "garbage_mark_falled") \
    X(sbaShieldPurchase, "shield_purchase") \
    X(sbaBuyCrystals, "buy_crystals") \
    X(sbaResourceBuyV2, "resource_buy_v2") \
    X(sbaDecorationBuy, "decoration_buy") \
    X(sbaDecorationSell, "decoration_sell") \
    X(sbaDecorationSetPosition, "decoration_set_position") \
    X(sbaDecorationSet, "decoration_set") \
    X(sbaDecorationRemove, "decoration_remove") \
    X(sbaSetTutorialInfo, "set_tutorial_info") \
    X(sbaTutorialAddNecessaryResources, "tutorial_add_necessary_resources") \
    X(sbaRemoveBuilding, "remove_building") \
    X(sbaSetTutorialComplete, "set_tutorial_complete") \
    X(sbaSetHqLevel, "set_hq_level") \
    X(sbaBuyAdviserByCrystals, "buy_adviser_by_crystals") \
    X(sbaBuyOrExtendAdviserBySubscription, "buy_or_extend_adviser_by_subscription") \
    X(sbaFinancialAdviserResourceExchange, "financial_adviser_resource_exchange") \
    X(sbaBuyPremiumAdviser, "buy_premium_adviser") \
    X(sbaExtendPremiumAdviser, "extend_premium_adviser") \
    X(sbaAchievementClaimReward, "achievement_claim_reward") \
    X(sbaSetLocalisation, "set_localisation") \
    X(sbaQuestSetProgress, "quest_set_progress") \
    X(sbaQuestClaimReward, "quest_claim_reward") \
    X(sbaQuestSetIsFail, "quest_set_is_fail") \
    X(sbaRewardOnWatchVideo, "reward_on_watch_video") \
    X(sbaRewardForAdCrystals, "reward_for_ad_crystals") \
    X(sbaRewardForAdAntimatter, "reward_for_ad_antimatter") \
    X(sbaRewardForAdAdvisorTime, "reward_for_ad_advisor_time") \
    X(sbaApplyWarReward, "apply_war_reward") \
    X(sbaApplyTournamentReward, "apply_tournament_reward") \
    X(sbaApplyLeagueTournamentReward, "apply_league_tournament_reward") \
    X(sbaClaimReward, "claim_reward") \
    X(sbaRemoveReinforcementsFromStarport, "remove_reinforcements_from_starport") \
    X(sbaPurchaseBackground, "purchase_background") \
    X(sbaSetBackgroundId, "set_background_id") \
    X(sbaModulesBuySlot, "modules_buy_slot") \
    X(sbaModulesRemoveObject, "modules_remove_object") \
    X(sbaModulesSetPlayerSee, "modules_set_player_see") \
    X(sbaModulesSetPlayerSeeSetup, "modules_set_player_see_setup") \
    X(sbaModulesEnable, "modules_enable") \
    X(sbaModuleDisable, "module_disable") \
    X(sbaModulesDeleteObject, "modules_delete_object") \
    X(sbaSetLeagueSearch, "set_league_search") \
    X(sbaOnNewLeagueSee, "on_new_league_see") \
    X(sbaChatIgnoreUser, "chat_ignore_user") \
    X(sbaChatBlameUser, "chat_blame_user") \
    X(sbaMissionClaimReward, "mission_claim_reward") \
    X(sbaMissionSkip, "mission_skip") \
    X(sbaMissionPlayerSee, "mission_player_see") \
    X(sbaClaimDailyReward, "claim_daily_reward") \
    X(sbaUpdateDailyRewards, "update_daily_rewards") \
    X(sbaChipsBuy, "chips_buy") \
    X(sbaMiniBoostBuy, "mini_boost_buy") \
    X(sbaStartWatchVideo, "start_watch_video") \
    X(sbaFinishWatchVideo, "finish_watch_video") \
    X(sbaDisableWatchVideo, "disable_watch_video") \
    X(sbaGarbageRemoveForce, "garbage_remove_force") \
    X(sbaCloseRateWindow, "close_rate_window") \
    X(sbaSetUnlockState, "set_unlock_state") \
    X(sbaBuyCorpCrystals, "buy_corp_crystals") \
    X(sbaHeroResearchStart, "hero_research_start") \
    X(sbaHeroResearchCancel, "hero_research_cancel") \
    X(sbaHeroResearchFinishNow, "hero_research_finish_now") \
    X(sbaHeroResearchFinishInstantly, "hero_research_finish_instantly") \
    X(sbaClearShowNewHeroLevel, "clear_show_new_hero_level") \
    X(sbaHeroUpgrade, "hero_upgrade") \
    X(sbaHeroRepairFinishNow, "hero_repair_finish_now") \
    X(sbaHeroEnableToAttack, "hero_enable_to_attack") \
    X(sbaHeroDisableToAttack, "hero_disable_to_attack") \
    X(sbaHeroEnableToDefense, "hero_enable_to_defense") \
    X(sbaHeroDisableToDefense, "hero_disable_to_defense") \
    X(sbaUiAction, "ui_action") \
    X(sbaRemovePhantomObject, "remove_phantom_object") \
    X(sbaSpecialOfferPlayerRepeatSee, "special_offer_player_repeat_see") \
    X(sbaSeeAuthorizationSpecialOffer, "see_authorization_special_offer") \
    X(sbaClearMissionNotifications, "clear_mission_notifications") \
    X(sbaExchangeEventPoints, "exchange_event_points") \
    X(sbaClaimRewardByIndex, "claim_reward_by_index") \
    X(sbaDoAutoattack, "do_autoattack") \
    X(sbaShowFinishWindowSee, "show_finish_window_see") \
    X(sbaSetArtifactToUnitsById, "set_artifact_to_units_by_id") \
    X(sbaSetArtifactToHero, "set_artifact_to_hero") \
    X(sbaSetArtifactToTower, "set_artifact_to_tower") \
    X(sbaTakeoffArtifact, "takeoff_artifact") \
    X(sbaArtifactsSetPlayerSee, "artifacts_set_player_see") \
    X(sbaArtifactsSetPlayerSeeSetup, "artifacts_set_player_see_setup") \
    X(sbaUpgradeArtifacts, "upgrade_artifacts") \
    X(sbaAgreementsView, "agreements_view") \
    X(sbaPlayerSeeHeroesUnlockWindow, "player_see_heroes_unlock_window") \
    X(sbaPlayerSeeTemporaryDroneWindow, "player_see_temporary_drone_window") \
    X(sbaPlayerSeeDiscountV2, "player_see_discount_v2") \
    X(sbaBuildTile, "build_tile") \
    X(sbaMoveTile, "move_tile") \
    X(sbaBuildTileFinishNow, "build_tile_finish_now") \
    X(sbaDestroyTower, "destroy_tower")

#define KIV_STAR_BASE_DEVELOPER_ACTIONS(X) \
    X(sbdaAddBuilding, "add_building") \
    X(sbdaIncrBuildLevel, "incr_build_level") \
    X(sbdaDecrBuildLevel, "decr_build_level") \
    X(sbdaBuildingSetPosition, "building_set_position") \
    X(sbdaRemoveBuilding, "remove_building") \
    X(sbdaBuildingUpgradeFinishNow, "building_upgrade_finish_now") \
    X(sbdaAddStarShip, "add_star_ship") \
    X(sbdaRemoveStarShip, "remove_star_ship") \
    X(sbdaIncrStarShipLevel, "incr_star_ship_level") \
    X(sbdaDecrStarShipLevel, "decr_star_ship_level") \
    X(sbdaSetUnitsCount, "set_units_count") \
    X(sbdaStarShipUpgradeFinishNow, "star_ship_upgrade_finish_now") \
    X(sbdaStarPortProductionFinishNow, "star_port_production_finish_now") \
    X(sbdaIncrUnitsLevel, "incr_units_level") \
    X(sbdaDecrUnitsLevel, "decr_units_level") \
    X(sbdaUnitResearchFinishNow, "unit_research_finish_now") \
    X(sbdaAddGarbage, "add_garbage") \
    X(sbdaRemoveGarbage, "remove_garbage") \
    X(sbdaGarbageSetPosition, "garbage_set_position") \
    X(sbdaSetResource, "set_resource") \
    X(sbdaSetCrystals, "set_crystals") \
    X(sbdaSetAntimatter, "set_antimatter") \
    X(sbdaSetResourceToMineBuild, "set_resource_to_mine_build") \
    X(sbdaSetDebugUnitsCountForAttack, "set_debug_units_count_for_attack") \
    X(sbdaRemoveDebugUnitsGroupForAttack, "remove_debug_units_group_for_attack") \
    X(sbdaSetDebugTechnologiesCountForAttack, "set_debug_technologies_count_for_attack") \
    X(sbdaRemoveDebugTechnologiesGroupForAttack, "remove_debug_technologies_group_for_attack") \
    X(sbdaSetDebugHeroesCountForAttack, "set_debug_heroes_count_for_attack") \
    X(sbdaRemoveDebugHeroesGroupForAttack, "remove_debug_heroes_group_for_attack") \
    X(sbdaSetPlayerName, "set_player_name") \
    X(sbdaAddDecoration, "add_decoration") \
    X(sbdaRemoveDecoration, "remove_decoration") \
    X(sbdaDecorationSetPosition, "decoration_set_position") \
    X(sbdaAdviserEnableOrExtend, "adviser_enable_or_extend") \
    X(sbdaAdviserSetDuration, "adviser_set_duration") \
    X(sbdaAdviserSetExp, "adviser_set_exp") \
    X(sbdaAdviserDisable, "adviser_disable") \
    X(sbdaAdviserClear, "adviser_clear") \
    X(sbdaDropEpicState, "drop_epic_state") \
    X(sbdaBuildTile, "build_tile") \
    X(sbdaMoveTile, "move_tile") \
    X(sbdaBuildTileFinishNow, "build_tile_finish_now") \
    X(sbdaRemoveTile, "remove_tile")

#define KIV_STAR_BASE_EDITOR_ACTIONS(X) \
    X(sbeaBuildingSetPosition, "building_set_position") \
    X(sbeaBuildingRemovePosition, "building_remove_position") \
    X(sbeaRemoveAllPositions, "remove_all_positions") \
    X(sbeaResetPositions, "reset_positions") \
    X(sbeaDecorationSetPosition, "decoration_set_position") \
    X(sbeaDecorationRemovePosition, "decoration_remove_position")

#define KIV_TUTORIAL_ATTACK_ACTIONS(X) X(taaSetTutorialInfo, "set_tutorial_info")

#define KIV_ATTACK_ACTIONS(X) \
    X(aaUnitSpawn, "unit_spawn") \
    X(aaReinfSpawn, "reinf_spawn") \
    X(aaMercSpawn, "merc_spawn") \
    X(aaDailyRewardUnitsSpawn, "daily_reward_units_spawn") \
    X(aaTechnologySpawn, "technology_spawn") \
    X(aaBuildingHit, "building_hit") \
    X(aaAttackProgress, "attack_progress") \
    X(aaAdditionalUnitsSpawn, "additional_units_spawn") \
    X(aaHeroClonesSpawn, "hero_clones_spawn") \
    X(aaHeroDamage, "hero_damage")

#define KIV_MISCELLANEOUS_ACTIONS(X) \
    X(maSpecialOfferSetPlayerSee, "special_offer_set_player_see") \
    X(maSpecialOfferUse, "special_offer_use") \
    X(maSetCountryCode, "set_country_code") \
    X(maCollectCorporationJoinReward, "collect_corporation_join_reward")
// clang-format on

#define KIV_ACTION_ENUM(kind, name) kind,
enum StarBaseAction : int { KIV_STAR_BASE_ACTIONS(KIV_ACTION_ENUM) numStarBaseActions };
enum StarBaseDeveloperAction : int {
    KIV_STAR_BASE_DEVELOPER_ACTIONS(KIV_ACTION_ENUM) numStarBaseDeveloperActions
};
enum StarBaseEditorAction : int { KIV_STAR_BASE_EDITOR_ACTIONS(KIV_ACTION_ENUM) numStarBaseEditorActions };
enum TutorialAttackAction : int { KIV_TUTORIAL_ATTACK_ACTIONS(KIV_ACTION_ENUM) numTutorialAttackActions };
enum AttackAction : int { KIV_ATTACK_ACTIONS(KIV_ACTION_ENUM) numAttackActions };
enum MiscellaneousAction : int { KIV_MISCELLANEOUS_ACTIONS(KIV_ACTION_ENUM) numMiscellaneousActions };
#undef KIV_ACTION_ENUM

enum ActionTable : int {
    atStarBase,
    atDeveloper,
    atEditor,
    atTutorialAttack,
    atAttack,
    atMiscellaneous,
    numActionTables
};

// The wire name of a table entry; "" outside the table.
const char* getActionName(ActionTable table, int action);

// Damage and loot of one building during an attack, summed until the next send.
struct BuildingHitInfo {
    uint32_t buildingUID;
    double damage;
    double titan;
    double energy;
};

// Answers a request instead of the game server (the offline mode); null lets the server answer.
// Its handles are its own: the proxy tells which it still holds and drops one that is cancelled.
typedef GSProtocol::Request* (*RequestProxy)(const char* url, GSProtocol::Queue* queue);
typedef bool (*RequestProxyHolds)(const GSProtocol::Request* request);
typedef bool (*RequestProxyCancel)(GSProtocol::Request* request); // false: not one of its handles

// Life: startup and shutdown with the profile; init for each built base, reset at its release.
void startup();
void shutdown();
// Starts the actions of a mode towards actionsUrl, sent every sendDelayMs and numbered from
// firstActionNumber. A mode outside 0..numModes-1 or a null url is refused.
void init(int mode, bool onlineInAttack, const char* actionsUrl, int sendDelayMs, uint32_t firstActionNumber);
void reset(); // sends what is pending (but in modeDeveloper), then forgets mode, address and lists
bool isStarted();
int getMode();            // numModes while not started
bool needsOnlineStatus(); // the ping runs in this mode
void setActionsUrl(const char* newActionUrl);
const char* getActionsUrl(); // "" while not started
uint32_t getActionNumber();  // the number the next action will get
uint32_t getSendDelay();     // milliseconds
// The attack's report has one writer: while the protocol runs for an attack, the names the
// attack's own code queues (its spawns, hits, progress and log) and its own paths (the actions'
// path and the finish) are the program's alone.
bool isAttackReport(const char* actionName);
bool isAttackPath(const char* path);

// Senders: params holds count parameters (0 to kMaxActionParams). An action outside its table or
// a count outside 0..6 is refused (false), and so is an action with a parameter that has no wire
// form (a text refused when it was made, an unknown type): it is not queued and takes no number.
// Outside its mode an action is not queued: star-base actions run in modeOwn, developer actions
// in modeDeveloper, editor actions in modeEditor (these two assert the mode), attack and tutorial
// attack actions in modeAttack; the result is then true, but false for miscellaneous actions.
bool starBaseAction(int action, const Param* params, int count);
bool starBaseActionArray(int action, const Param* params, int count); // any number of parameters
bool starBaseDeveloperAction(int action, const Param* params, int count);
bool starBaseEditorAction(int action, const Param* params, int count);
bool attackAction(int action, const Param* params, int count); // building hits are refused here
bool tutorialAttackAction(int action, const Param* params, int count);
bool miscAction(int action, const Param* params, int count);

// The same with the parameters listed in the call.
inline bool starBaseAction(int action, std::initializer_list<Param> params = {}) {
    return starBaseAction(action, params.begin(), int(params.size()));
}
inline bool starBaseDeveloperAction(int action, std::initializer_list<Param> params = {}) {
    return starBaseDeveloperAction(action, params.begin(), int(params.size()));
}
inline bool starBaseEditorAction(int action, std::initializer_list<Param> params = {}) {
    return starBaseEditorAction(action, params.begin(), int(params.size()));
}
inline bool attackAction(int action, std::initializer_list<Param> params = {}) {
    return attackAction(action, params.begin(), int(params.size()));
}
inline bool miscAction(int action, std::initializer_list<Param> params = {}) {
    return miscAction(action, params.begin(), int(params.size()));
}

// The one path every action takes: time 0 means the server's current time; flushStarPort queues
// a pending star-port run first; resetCountdown restarts the no-action countdown; force queues
// even while actions are disabled. False only when the action was refused.
bool addAction(const char* name, const Param* params, int count, int time, bool flushStarPort,
               bool resetCountdown, bool force);
// Building hits of an attack, one action per building at the next send. Loot needs damage first.
bool addBuildingDamage(uint32_t buildingUID, double damage);
bool addBuildingLoot(uint32_t buildingUID, double titan, double energy);
size_t getNumBuildingHits(); // the buildings hit since the last send
// A chunk of the attack log as an "attack_log" action; false when it was not queued (outside
// modeAttack or while actions are disabled), so the caller sends it again later.
bool sendAttackLogData(const void* data, int size);
// Consecutive additions to one star port and unit type travel as one action with their sum.
bool starPortAddUnit(uint32_t starPortUID, int unitType, int count);

// deferred: the send timer sends on its next tick; else the pending actions go out now. True.
bool sendActions(bool deferred);
// Another game request: the pending actions go out first.
GSProtocol::Request* makeRequest(const char* url, const gs_protocol::KeyValues* args,
                                 GSProtocol::Queue* queue);
GSProtocol::Request* makeRequestDirect(const char* url, const gs_protocol::KeyValues* args,
                                       GSProtocol::Queue* queue);
// A null proxy answers nothing; its holds and cancel may stay for the handles it gave before.
void setRequestProxy(RequestProxy proxy, RequestProxyHolds holds = nullptr,
                     RequestProxyCancel cancel = nullptr);
// The handles makeRequest gave, whoever answers them; none of these reads through a handle.
// The serial tells a request from a later one at its address (0: none held there).
uint64_t getRequestSerial(const GSProtocol::Request* request);
bool isRequestHeld(const GSProtocol::Request* request, uint64_t serial);
bool cancelRequest(GSProtocol::Request* request); // announced as cancelled before it returns
bool isActionRequestActive();                     // any action request is in flight
void stopActions();                               // no further action is built until the next init
// The attack's log refused a record, so the battle ends there: from now until the next init,
// attack actions (building hits and loot among them) are refused and take no number, while the
// log's own bytes, the tutorial's actions and what was queued before still go.
void endAttackActions();
void resetNoActionTime();
void setActionsDisabled(bool disabled); // non-forced actions are dropped while set

// A handle makeRequest gave, kept until its answer.
using HeldRequest = GSProtocol::BasicHeldRequest<&isRequestHeld, &getRequestSerial>;

// The actions built and not yet sent, each under the key "action".
const gs_protocol::KeyValues& getPendingActions();

} // namespace protocol
} // namespace gameAPI
