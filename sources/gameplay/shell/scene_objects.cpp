#include "sources/gameplay/shell/scene_objects.h"

#include "native/core/log.h"
#include "native/core/call_gate.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/drones/drones.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/logic_factories.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/map/map_object_setup.h"
#include "sources/gameplay/shell/shell.h"

#include <vector>

namespace game {
namespace {

using gameAPI::Building;

// Makes the map object of the type name, lets bind hand it its star-base object, then
// establishes it at the cell; the star-base object goes when that fails.
template <class T, class Bind>
bool createMapObject(T* object, const char* typeName, math::Vec2 cell, Bind bind) {
    if (!object || !typeName) return false;
    // A script called on the way may remove the map object (it goes once this is done), end the
    // star-base object or release its base: then nothing more is made for it.
    const gameAPI::BaseObject::Watch watch(object);
    GameLuaObject* mapObject = map::createGameObject(typeName);
    if (mapObject && watch.holds()) bind(mapObject);
    if (mapObject && !watch.holds()) {
        map::destroyGameObject(mapObject);
        return false;
    }
    const bool established = mapObject && map::setupLuaMapObject(mapObject, typeName, cell);
    // A scene a script tore down on the way refused nothing: the object waits for the next one.
    if (!established && watch.holds() && sceneStands()) T::destroy(object);
    return established;
}

bool isMine(int type) {
    return type == Building::btTitanMine || type == Building::btEnergyGenerator ||
           type == Building::btTitanMine_am || type == Building::btEnergyGenerator_am;
}

using gameAPI::profile::BaseWatch;

// What the walk makes map objects for: the base's buildings and decorations as the walk begins, in
// the walk's order. What a script buys or is given on the way gets its map object from the model's
// hooks, which stand before the walk, so the walk passes it by.
struct WalkList {
    std::vector<Building*> buildings;
    std::vector<gameAPI::Decoration*> decorations;
};

void listBuildingsOfType(gameAPI::StarBase* base, int type, WalkList* list) {
    for (int i = 0; i < base->getBuildingsCount(type); ++i)
        if (Building* building = base->getBuildingOfType(type, i)) list->buildings.push_back(building);
}

// The ship is there strictly inside its period on the server's clock, or when forced.
bool eventShipVisits(const gameAPI::StarBase::EventShipPeriod& period) {
    const int64_t now = GSProtocol::getServerTimeCurrent();
    return period.forced || (period.start < now && now < period.end);
}

// A boosting mine's map object hears of its boost once it stands.
void createListedBuilding(gameAPI::StarBase* base, Building* building, const BaseWatch& watch) {
    if (!createBuildingMapObject(building) || !watch.holds() || building->isEnded()) return;
    auto* mine = isMine(building->getBuildingType()) ? dynamic_cast<gameAPI::BaseMine*>(building) : nullptr;
    GameAPIEventHandler* handler = base->getEventHandler();
    if (handler && mine && mine->isBoosting()) handler->onMineBoostStarted(building->getUID());
}

// Whether the walk goes on: a script on the way may release the base or tear the scene down.
bool walking(const BaseWatch& watch) {
    return watch.holds() && sceneStands();
}

// Makes the map objects of the list in order; an object a script ended on the way is passed over
// (the walk's call scope keeps it allocated).
template <class T, class Make> void walk(const std::vector<T*>& objects, const BaseWatch& watch, Make make) {
    for (T* object : objects) {
        if (!walking(watch)) return;
        if (!object->isEnded()) make(object);
    }
}

void walkBuildings(gameAPI::StarBase* base, const WalkList& list, const BaseWatch& watch) {
    walk(list.buildings, watch, [&](Building* building) { createListedBuilding(base, building, watch); });
}

// Garbage has no map-object hook: its walk goes over the live list, so garbage a script makes on
// the way (appended) is walked too. One whose map object fails left the list.
void walkGarbage(gameAPI::StarBase* base, const BaseWatch& watch) {
    for (int i = 0; walking(watch) && i < base->getGarbageCount();) {
        gameAPI::Garbage* garbage = base->getGarbageByIndex(i);
        i += createGarbageMapObject(garbage) && walking(watch) && i < base->getGarbageCount() &&
             base->getGarbageByIndex(i) == garbage;
    }
}

// The base's handler at each telling: a hook may have set another one.
void createGroundObjects(gameAPI::StarBase* base, const BaseWatch& watch) {
    WalkList list;
    for (int type = Building::btHeadquarters; type <= Building::btHeroPad; ++type)
        listBuildingsOfType(base, type, &list);
    for (int i = 0; i < base->getDecorationsCount(); ++i)
        if (gameAPI::Decoration* decoration = base->getDecoration(i)) list.decorations.push_back(decoration);
    const bool own = base->getMode() == gameAPI::StarBase::modeOwn;
    gameAPI::Drones* drones = base->getDrones();
    if (own)
        for (int i = 0; watch.holds() && i < drones->getAdditionalDronesCount(); ++i)
            if (const gameAPI::Drones::DroneInfo* drone = drones->getAdditionalDrone(i)) {
                const int uid = drone->uid;
                const int target = drone->targetUID;
                if (GameAPIEventHandler* handler = base->getEventHandler())
                    handler->onSpawnAdditionalDron(uid);
                if (target == -1 || !watch.holds()) continue;
                if (GameAPIEventHandler* handler = base->getEventHandler())
                    handler->onAdditionalDroneGainedTarget(uid, target);
            }
    walkBuildings(base, list, watch);
    walkGarbage(base, watch);
    walk(list.decorations, watch, &createDecorationMapObject);
    if (!own || !walking(watch)) return;
    if (!base->hasMercenariesBuildings()) base->finishStarPortsMercenariesProcesses();
    if (!walking(watch)) return;
    if (eventShipVisits(base->getEventShipPeriod())) map::createGameObject("event_ship");
}

void createSpaceObjects(gameAPI::StarBase* base, const BaseWatch& watch) {
    WalkList list;
    listBuildingsOfType(base, Building::btSpacePlatform, &list);
    for (int type = Building::btGenerator_TT_am; type <= Building::btGenerator_TE_am; ++type)
        listBuildingsOfType(base, type, &list);
    listBuildingsOfType(base, Building::btSpaceAmplifyingTower, &list);
    walkBuildings(base, list, watch);
}

} // namespace

bool createBuildingMapObject(Building* building) {
    if (!building) return false;
    return createMapObject(building, Building::getTypeName(building->getBuildingType()),
                           building->getPosition(),
                           [building](GameLuaObject* object) { map::setBuildingAPI(object, building); });
}

bool createDecorationMapObject(gameAPI::Decoration* decoration) {
    if (!decoration) return false;
    return createMapObject(decoration, gameAPI::Decoration::getTypeName(decoration->getType()),
                           decoration->getPosition(),
                           [decoration](GameLuaObject* object) { object->setAPI(decoration); });
}

bool createGarbageMapObject(gameAPI::Garbage* garbage) {
    if (!garbage) return false;
    return createMapObject(garbage, gameAPI::Garbage::getTypeName(garbage->getType()), garbage->getPosition(),
                           [garbage](GameLuaObject* object) { object->setAPI(garbage); });
}

bool buildingMapObjectHook(gameAPI::BaseObjectUID* object) {
    return createBuildingMapObject(dynamic_cast<Building*>(object));
}

bool decorationMapObjectHook(gameAPI::BaseObjectUID* object) {
    return createDecorationMapObject(dynamic_cast<gameAPI::Decoration*>(object));
}

void createStarBaseMapObjects() {
    // A hook on the way may release the base or end its objects: they are freed once the build
    // is done, and the build stops at a release without touching the base again.
    const luaKiv::CallScope hold;
    const BaseWatch watch;
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!base) {
        KIV_LOG_WARNING("createStarBaseMapObjects: no star base\n");
        return;
    }
    if (base->getState() == gameAPI::StarBase::stateSpace)
        createSpaceObjects(base, watch);
    else
        createGroundObjects(base, watch);
}

} // namespace game
