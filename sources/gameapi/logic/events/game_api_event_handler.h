// The holder of the script's game API event handler: a registry reference to the script object
// and one method per event, named as the script method it calls. Each raise looks the method up
// on the object again and calls it protected; a failing script method is logged and does not
// reach the caller. Without a reference, or when it names no table, nothing is called.
// The events are notifications: while a call into the model runs (luaKiv::NotifyHold) they are
// held, their texts copied, and delivered in order when that call returns, each to the handler
// its base holds then; those of a base released meanwhile are dropped. With no hold open, and
// for an element (valid during the call only), a raise calls at once.
#pragma once

#include "native/core/plist/elem.h"
#include "native/lua/converters.h"

#include <cstdint>
#include <initializer_list>

namespace gameAPI {
class BaseObjectUID;
}

// Creates the script map object of a building or decoration; false when it could not be
// established (the routine has then deleted the object).
typedef bool (*MapObjectHook)(gameAPI::BaseObjectUID* object);

class GameAPIEventHandler {
public:
    typedef luaKiv::LuaRef LuaRef;
    typedef const gameAPI::BaseObjectUID* Object; // handed to the script as its uid
    typedef uint32_t UID;

    // One value handed to the script: a number, a boolean, a text (null gives nil), an object's
    // uid or an element (valid during the call only).
    struct ScriptArg {
        enum Kind { kNil, kNumber, kBool, kText, kElem };
        ScriptArg() : kind(kNil) {}
        ScriptArg(int value) : kind(kNumber), number(value) {}
        ScriptArg(uint32_t value) : kind(kNumber), number(value) {}
        ScriptArg(float value) : kind(kNumber), number(value) {}
        ScriptArg(bool value) : kind(kBool), number(value ? 1 : 0) {}
        ScriptArg(const char* value) : kind(value ? kText : kNil), text(value) {}
        ScriptArg(Object object);
        ScriptArg(plist::Elem value) : kind(kElem), elem(value) {}
        Kind kind;
        double number = 0;
        const char* text = nullptr;
        plist::Elem elem;
    };

    GameAPIEventHandler() = default;
    ~GameAPIEventHandler(); // gives its share of the reference back
    GameAPIEventHandler(const GameAPIEventHandler&) = delete;
    GameAPIEventHandler& operator=(const GameAPIEventHandler&) = delete;

    // Takes one share of the reference (equal values share one); a previous one is given back.
    void setHandlerRef(LuaRef ref);
    // Its base let it go: it raises nothing more. After the base's release a raise is a caller
    // that went on after a handler ended the base, reported; after another handler was set (the
    // scene torn down or built again) the base lives and a raise is only dropped.
    enum class Retired { kNot, kReplaced, kReleased };
    // A replaced handler names the one that took its place: its held events go there.
    void retire(Retired why, const GameAPIEventHandler* successor = nullptr) {
        mRetired = why;
        mSuccessor = successor;
    }
    LuaRef getHandlerRef() const { return mHandlerRef; }

    // The script binding's map-object routines; none installed answers true. Null uninstalls.
    static void setMapObjectHooks(MapObjectHook building, MapObjectHook decoration);
    // Creates the object's map object through the installed routine; false when it could not be
    // established (the object is then deleted). True without a routine.
    static bool establishMapObject(gameAPI::BaseObjectUID* object, bool decoration);

    // clang-format off
    // One line per event: its name and the game-side argument types.
#define KIV_GAME_API_EVENT0(name) void name() const { raise(#name, {}); }
#define KIV_GAME_API_EVENT1(name, T1) void name(T1 a1) const { raise(#name, {a1}); }
#define KIV_GAME_API_EVENT2(name, T1, T2) void name(T1 a1, T2 a2) const { raise(#name, {a1, a2}); }
#define KIV_GAME_API_EVENT3(name, T1, T2, T3) void name(T1 a1, T2 a2, T3 a3) const { raise(#name, {a1, a2, a3}); }
#define KIV_GAME_API_EVENT4(name, T1, T2, T3, T4) \
    void name(T1 a1, T2 a2, T3 a3, T4 a4) const { raise(#name, {a1, a2, a3, a4}); }
    KIV_GAME_API_EVENT0(onAccountServiceHasConnectedBase)
    KIV_GAME_API_EVENT2(onAdditionalDroneGainedTarget, int, UID) // drone uid, target
    KIV_GAME_API_EVENT0(onAllRewardsLoaded)
    KIV_GAME_API_EVENT1(onArtifactListUpdated, bool)
    KIV_GAME_API_EVENT1(onBattleTimerSecondsChanged, float)
    KIV_GAME_API_EVENT1(onBuildingApiUpdatedFromOffer, UID)
    KIV_GAME_API_EVENT1(onBuildingExpired, UID)
    KIV_GAME_API_EVENT2(onBuyMiniboost, int, int) // parameter type, target
    KIV_GAME_API_EVENT0(onChangeAccountInfo)
    KIV_GAME_API_EVENT1(onChangeOffer, int)
    KIV_GAME_API_EVENT0(onChangePlayerLeague)
    KIV_GAME_API_EVENT0(onChangeResourcesCount)
    KIV_GAME_API_EVENT0(onCloseOfferPopup)
    KIV_GAME_API_EVENT0(onCorpWarsLoaded)
    KIV_GAME_API_EVENT0(onCorporationChanged)
    KIV_GAME_API_EVENT1(onCorporationCrystalsChanged, int)
    KIV_GAME_API_EVENT0(onCorporationExpChanged)
    KIV_GAME_API_EVENT0(onCorporationLevelChanged)
    KIV_GAME_API_EVENT0(onCorporationsRatingResponse)
    KIV_GAME_API_EVENT0(onCountryRatingResponse)
    KIV_GAME_API_EVENT2(onCouponApplyResult, int, const char*) // crystals, error name
    KIV_GAME_API_EVENT1(onCurrentDuelStateLoaded, bool)
    KIV_GAME_API_EVENT1(onDailyRewardsBuildBuilding, int) // building type
    KIV_GAME_API_EVENT1(onDailyRewardsDayReached, int)
    KIV_GAME_API_EVENT0(onDailyRewardsLoaded)
    KIV_GAME_API_EVENT0(onDailyRewardsTimeIsUp)
    KIV_GAME_API_EVENT1(onDecorationSold, Object)
    KIV_GAME_API_EVENT0(onDronesStateChanged)
    KIV_GAME_API_EVENT0(onDuelHistoryLoaded)
    KIV_GAME_API_EVENT1(onEventMissionComplete, int)
    KIV_GAME_API_EVENT1(onEventMissionNew, int)
    KIV_GAME_API_EVENT0(onEventPointsChanged)
    KIV_GAME_API_EVENT1(onEventRewardCollected, int)
    KIV_GAME_API_EVENT0(onExpChanged)
    KIV_GAME_API_EVENT1(onFinishAdvisor, int) // advisor type
    KIV_GAME_API_EVENT1(onGarbageRemoved, Object)
    KIV_GAME_API_EVENT0(onGlobalRatingResponse)
    KIV_GAME_API_EVENT1(onHeroLevelUpCancel, int) // hero type
    KIV_GAME_API_EVENT1(onHeroLevelUpComplete, int)
    KIV_GAME_API_EVENT1(onHeroLevelUpStarted, int)
    KIV_GAME_API_EVENT1(onHeroRepairCallback, int)
    KIV_GAME_API_EVENT1(onHireAdvisor, int)
    KIV_GAME_API_EVENT0(onLoadingAttackFinish)
    KIV_GAME_API_EVENT0(onLoadingAttackStart)
    KIV_GAME_API_EVENT1(onMercenariesCooldownExpired, UID)
    KIV_GAME_API_EVENT1(onMineBoostFinished, UID)
    KIV_GAME_API_EVENT1(onMineBoostStarted, UID)
    KIV_GAME_API_EVENT2(onMiniBoostFinished, int, int)
    KIV_GAME_API_EVENT1(onMissionComplete, int)
    KIV_GAME_API_EVENT1(onMissionStateChanged, int)
    KIV_GAME_API_EVENT0(onMissionsLoaded)
    KIV_GAME_API_EVENT1(onModuleInventoryUpdated, bool)
    KIV_GAME_API_EVENT4(onNetworkError, const char*, const char*, const char*, int) // kind, code, message, number
    KIV_GAME_API_EVENT4(onOfferRewardAction, int, int, int, int) // action kind, three values (-1: none)
    KIV_GAME_API_EVENT2(onOffersCrystalPriceLoaded, bool, int)
    KIV_GAME_API_EVENT0(onPlayerProfileResponse)
    KIV_GAME_API_EVENT0(onPlayerRequestResponse)
    KIV_GAME_API_EVENT1(onProductionTechsCompete, UID) // tech centre
    KIV_GAME_API_EVENT1(onProductionTechsFinish, UID)
    KIV_GAME_API_EVENT1(onProductionTechsStart, UID)
    KIV_GAME_API_EVENT1(onProductionTroopCompete, UID) // star port
    KIV_GAME_API_EVENT1(onProductionTroopsFinish, UID)
    KIV_GAME_API_EVENT1(onProductionTroopsStart, UID)
    KIV_GAME_API_EVENT1(onPurchaseFailed, const char*) // store item
    KIV_GAME_API_EVENT1(onPurchaseStart, const char*)
    KIV_GAME_API_EVENT1(onPurchaseSuccess, const char*)
    KIV_GAME_API_EVENT1(onQuestCompleted, const char*)
    KIV_GAME_API_EVENT0(onQuestContentDownloadingComplete)
    KIV_GAME_API_EVENT1(onQuestRewardClaimed, const char*)
    KIV_GAME_API_EVENT0(onRankChanged)
    KIV_GAME_API_EVENT0(onRecruitingBoardStateResponse)
    KIV_GAME_API_EVENT1(onRemoveAdditionalDrone, int)
    KIV_GAME_API_EVENT1(onRewardsLoaded, bool)
    KIV_GAME_API_EVENT1(onSecretKeyInvalidated, const char*)
    KIV_GAME_API_EVENT2(onSecretKeyObtained, const char*, int) // key, time to live
    KIV_GAME_API_EVENT3(onSecretKeyValidated, const char*, int, int) // account id, level, rank
    KIV_GAME_API_EVENT1(onSpawnAdditionalDron, int)
    KIV_GAME_API_EVENT0(onSpecialOfferPurchaseFailed)
    KIV_GAME_API_EVENT0(onSpecialOfferStartApply)
    KIV_GAME_API_EVENT0(onSpecialOfferUpdate)
    KIV_GAME_API_EVENT2(onStarshipUpgradeComplete, UID, int) // star port, ship index
    KIV_GAME_API_EVENT2(onStarshipUpgradeStart, UID, int)
    KIV_GAME_API_EVENT3(onTechAddedToProduction, UID, int, int) // building, tech type, count
    KIV_GAME_API_EVENT2(onTechUpgradeStarted, UID, int)
    KIV_GAME_API_EVENT3(onUnitAddedToProduction, UID, int, int) // building, unit type, count
    KIV_GAME_API_EVENT2(onUnitUpgradeStarted, UID, int)
    KIV_GAME_API_EVENT1(onUnitsRecreationFinish, bool)
    KIV_GAME_API_EVENT1(onUpgradeCancel, UID)
    KIV_GAME_API_EVENT1(onUpgradeComplete, UID)
    KIV_GAME_API_EVENT1(onVideoAdAvailabilityChange, int)
    KIV_GAME_API_EVENT1(onVideoForLuckyWheelCallback, int)
    KIV_GAME_API_EVENT1(onVideoPackReady, const char*)
    KIV_GAME_API_EVENT1(onWarRatingLoaded, plist::Elem) // the caller keeps the element
#undef KIV_GAME_API_EVENT0
#undef KIV_GAME_API_EVENT1
#undef KIV_GAME_API_EVENT2
#undef KIV_GAME_API_EVENT3
#undef KIV_GAME_API_EVENT4
    // clang-format on

    // A null reason reaches the script as "not specified".
    void onCrystalsChange(int change, const char* reason) const;
    // Establishes the building's map object first; raised with its uid only when that succeeded.
    // False when the building is gone (its map object failed): the caller must not use it again.
    bool onBuildingCreated(gameAPI::BaseObjectUID* building) const;
    // Calls no script method: establishes the decoration's map object; false when it could not be
    // (the decoration has then been deleted).
    bool onDecorationCreated(gameAPI::BaseObjectUID* decoration) const;
    // An event named at run time (the services' answers), held like the others.
    void notify(const char* method, std::initializer_list<ScriptArg> args) const {
        raise(method, args);
    }

private:
    struct Held;
    // object:method(args...) with up to four values, when a reference to a table is held; held
    // while a NotifyHold is open.
    void raise(const char* method, std::initializer_list<ScriptArg> args) const;
    void call(const char* method, const ScriptArg* args, size_t count) const; // at once
    bool isTable() const;                                                     // the reference names a table

    LuaRef mHandlerRef; // -1 (none) at construction
    Retired mRetired = Retired::kNot;
    const GameAPIEventHandler* mSuccessor = nullptr; // freed no earlier than this one
};
