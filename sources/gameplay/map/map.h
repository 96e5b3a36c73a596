// The base map: the 84 x 84 grid of cells drawn as an isometric diamond. Conversions between
// cells and map points, the map objects' update queue, the cell occupancy operations that keep
// the pathfinding grid in step with what stands on the base, the placement checks built on them,
// the space platforms' lattice and the teleport zones. Main thread only.
#pragma once

#include "native/core/object_handles.h"
#include "native/core/plist/elem.h"
#include "native/math/vec.h"

#include <vector>

class GameLuaObject;
class Vary;
class UpdateLogic;

namespace map {

constexpr int kQueue = 11; // GAME_LUA_OBJECTS_VARY_QUEUE
constexpr int kQueueCapacity = 1024;
constexpr int kGridSize = 84;
constexpr int kBaseFirst = 6;    // first column and row of the base area
constexpr int kBaseLast = 77;    // last column and row of the base area
constexpr int kServerOffset = 2; // server cells are the client's minus 2
constexpr int kBtSpacePlatform = 55;

// Lifecycle. init resets every piece of battle-wide map state (queue, teleports).
void init();
void loadFromPlist(const char* path, int storage);
plist::Elem getLoadedInfo();
void shutdown();
// The background tiles of the star base's surface (the space surface in the space state); false
// when a tile is missing or the configuration is not loaded.
bool createMapContent();
bool createSprites(int surface); // adds six tiles of that surface; false when one is missing
void destroySprites();
int getTileCount();

// Map objects. createGameObject gives null when the object cannot be queued.
GameLuaObject* createGameObject(const char* typeName);
// The queue's own array, in queue order. The queue admits map objects only; toGameObject gives
// null for any other item all the same.
Vary** getGameObjects(unsigned* count);
GameLuaObject* toGameObject(Vary* item);
// The map objects not removed, as handles: a walk that calls scripts takes them first, as those
// calls may end objects or the map, and resolves each with liveObject (null once it ended).
void takeGameObjectHandles(std::vector<luaKiv::ObjectHandle>* handles);
GameLuaObject* liveObject(luaKiv::ObjectHandle handle);
GameLuaObject* getObjectAt(math::Vec2 cell);
void destroyGameObject(GameLuaObject* object);

// Coordinates: cells in cell units, positions in map points.
math::Vec2 cellToPos(math::Vec2 cell);
math::Vec2 posToCell(math::Vec2 pos); // fractional
math::Vec2 scaleCellToMap(math::Vec2 offset);
math::Vec2 getCellSizes();
math::Vec2 getMapSize();
math::Vec2 getMapSizeInPoints();
math::Vec2 clampCellToMap(math::Vec2 cell);
bool isCellOutOfSpace(math::Vec2 cell);
bool isCellPassable(math::Vec2 cell);
int convertFromServer(int value);
int convertToServer(int value);
math::Vec2 getCellFromServer(int x, int y);
// Truncation toward zero of a cell coordinate; values beyond the int range saturate, NaN is 0.
int cellIndex(float value);
// A coordinate a script may hand over: finite and within a million cells.
bool isSaneCoordinate(float value);

// Cell occupancy over the size x size footprint whose corner is the truncated cell.
void fillCellsWithObject(math::Vec2 corner, int size, GameLuaObject* object);
void fillCellsWithObjectType(math::Vec2 corner, int size, int objectType);
void fillCellsWithSpacePlatform(math::Vec2 corner, int size, GameLuaObject* platform);
void fillCellsWithWeight(math::Vec2 corner, int size, int weight, GameLuaObject* object);
void releaseCellsWithObject(math::Vec2 corner, int size);
void releaseCellsWithSpacePlatform(math::Vec2 corner, int size);
void releaseCellsWithWeight(math::Vec2 corner, int size);

// Placement checks.
bool checkEstablishHere(math::Vec2 corner, int size);
bool checkEstablishHereVec2(math::Vec2 corner, math::Vec2 footprint);
bool checkEstablishPlatformHere(math::Vec2 corner, int size, bool requireNeighbour);
GameLuaObject* getSpacePlatformAt(math::Vec2 cell);
std::vector<math::Vec2> getSpacePlatformPositions(); // corner cells, in row order
void openSpacePlatformApproaches();

// Teleport zones: circles in which units may land on base cells while the teleport has places.
class TeleportZone {
public:
    virtual ~TeleportZone() = default;
    virtual math::Vec2 getZoneCenter() const = 0; // centre cell
    virtual float getZoneRange() const = 0;       // radius in cells
    virtual int getPlacesLeft() const = 0;        // unit places it can still take
};
void addTeleport(TeleportZone* teleport);    // its radius is its range at registration
void removeTeleport(TeleportZone* teleport); // the first entry; the others keep their order
int getTeleportCount();
// Whether units needing that many places may not be dropped on the cell; teleport names the
// first covering zone with enough places, else the last covering one (places > 0 only).
bool isBaseCell(math::Vec2 cell, int places, TeleportZone** teleport = nullptr);
bool isInTeleportZone(math::Vec2 cell);
// Moves the cell to the first passable cell of a zone that covers it; false leaves it.
bool findFreeCellInTeleportZone(math::Vec2& cell);
// A teleport of that radius here would cover a passable cell and a blocked base cell.
bool canPlaceTeleport(math::Vec2 centre, float radius);
// The base border's test of a cell; without one no cell belongs to the base.
typedef bool (*BaseCellTest)(math::Vec2 cell);
void setBaseCellTest(BaseCellTest test);

} // namespace map
