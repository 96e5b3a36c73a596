// The holder of the script's game API event handler: a registry reference to the script object
// and one method per event, named as the script method it calls. Each raise looks the method up
// on the object again and calls it protected; a failing script method is logged and does not
// reach the caller. Without a reference nothing is called.
#pragma once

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

    // One value handed to the script: a number, a text (null gives nil) or an object's uid.
    struct ScriptArg {
        enum Kind { kNil, kNumber, kText };
        ScriptArg(int value) : kind(kNumber), number(value) {}
        ScriptArg(uint32_t value) : kind(kNumber), number(value) {}
        ScriptArg(const char* value) : kind(value ? kText : kNil), text(value) {}
        ScriptArg(Object object);
        Kind kind;
        double number = 0;
        const char* text = nullptr;
    };

    GameAPIEventHandler() = default;
    GameAPIEventHandler(const GameAPIEventHandler&) = delete;
    GameAPIEventHandler& operator=(const GameAPIEventHandler&) = delete;

    // The reference is not released when the holder goes: equal values share one reference.
    void setHandlerRef(LuaRef ref) { mHandlerRef = ref; }
    LuaRef getHandlerRef() const { return mHandlerRef; }

    // The script binding's map-object routines; none installed answers true. Null uninstalls.
    static void setMapObjectHooks(MapObjectHook building, MapObjectHook decoration);

    // clang-format off
    // One line per event: its name and the game-side argument types.
#define KIV_GAME_API_EVENT0(name) void name() const { raise(#name, {}); }
#define KIV_GAME_API_EVENT1(name, T1) void name(T1 a1) const { raise(#name, {a1}); }
#define KIV_GAME_API_EVENT2(name, T1, T2) void name(T1 a1, T2 a2) const { raise(#name, {a1, a2}); }
#define KIV_GAME_API_EVENT3(name, T1, T2, T3) void name(T1 a1, T2 a2, T3 a3) const { raise(#name, {a1, a2, a3}); }
    KIV_GAME_API_EVENT0(onChangeResourcesCount)
    KIV_GAME_API_EVENT0(onRankChanged)
    KIV_GAME_API_EVENT0(onExpChanged)
    KIV_GAME_API_EVENT0(onDronesStateChanged)
    KIV_GAME_API_EVENT1(onSpawnAdditionalDron, int) // drone uid
    KIV_GAME_API_EVENT1(onRemoveAdditionalDrone, int)
    KIV_GAME_API_EVENT0(onCorporationLevelChanged)
    KIV_GAME_API_EVENT0(onCorporationExpChanged)
    KIV_GAME_API_EVENT1(onCorporationCrystalsChanged, int) // new balance
    KIV_GAME_API_EVENT1(onHeroLevelUpStarted, int) // hero type
    KIV_GAME_API_EVENT0(onDailyRewardsLoaded)
    KIV_GAME_API_EVENT1(onDailyRewardsDayReached, int) // day index
    KIV_GAME_API_EVENT1(onDailyRewardsBuildBuilding, int) // building type
    KIV_GAME_API_EVENT0(onDailyRewardsTimeIsUp)
    KIV_GAME_API_EVENT1(onCurrentDuelStateLoaded, int) // players changed (0 or 1)
    KIV_GAME_API_EVENT0(onDuelHistoryLoaded)
    KIV_GAME_API_EVENT1(onBuildingExpired, UID)
    KIV_GAME_API_EVENT1(onUpgradeComplete, UID)
    KIV_GAME_API_EVENT1(onUpgradeCancel, UID)
    KIV_GAME_API_EVENT1(onMineBoostFinished, UID)
    KIV_GAME_API_EVENT1(onMineBoostStarted, UID)
    KIV_GAME_API_EVENT1(onMercenariesCooldownExpired, UID)
    KIV_GAME_API_EVENT2(onStarshipUpgradeComplete, UID, int) // star port, ship index
    KIV_GAME_API_EVENT1(onGarbageRemoved, Object)
    KIV_GAME_API_EVENT1(onDecorationSold, Object)
    KIV_GAME_API_EVENT1(onHeroLevelUpCancel, int) // hero type
    KIV_GAME_API_EVENT1(onHeroLevelUpComplete, int)
    KIV_GAME_API_EVENT1(onHeroRepairCallback, int)
    KIV_GAME_API_EVENT1(onProductionTroopsStart, UID) // star port
    KIV_GAME_API_EVENT1(onProductionTroopCompete, UID)
    KIV_GAME_API_EVENT1(onProductionTroopsFinish, UID)
    KIV_GAME_API_EVENT1(onProductionTechsStart, UID) // tech centre
    KIV_GAME_API_EVENT1(onProductionTechsCompete, UID)
    KIV_GAME_API_EVENT1(onProductionTechsFinish, UID)
    KIV_GAME_API_EVENT2(onStarshipUpgradeStart, UID, int) // star port, ship index
    KIV_GAME_API_EVENT2(onUnitUpgradeStarted, UID, int) // research building, unit type
    KIV_GAME_API_EVENT2(onTechUpgradeStarted, UID, int) // tech centre, technology type
    KIV_GAME_API_EVENT3(onUnitAddedToProduction, UID, int, int) // star port, unit type, count
    KIV_GAME_API_EVENT3(onTechAddedToProduction, UID, int, int) // tech centre, technology type, count
#undef KIV_GAME_API_EVENT0
#undef KIV_GAME_API_EVENT1
#undef KIV_GAME_API_EVENT2
#undef KIV_GAME_API_EVENT3
    // clang-format on

    // A null reason reaches the script as "not specified".
    void onCrystalsChange(int change, const char* reason) const;
    // Establishes the building's map object first; raised with its uid only when that succeeded.
    void onBuildingCreated(gameAPI::BaseObjectUID* building) const;
    // Calls no script method: establishes the decoration's map object; false when it could not be
    // (the decoration has then been deleted).
    bool onDecorationCreated(gameAPI::BaseObjectUID* decoration) const;

private:
    // object:method(args...) with up to four values, when a reference is held.
    void raise(const char* method, std::initializer_list<ScriptArg> args) const;

    LuaRef mHandlerRef; // -1 (none) at construction
};
