// The cells of the pathfinding grid: per cell whether it can be walked and is free for placing,
// the map object on it, the space platform under it, a script-chosen type code, the wall weight
// and two counters the battle keeps (unit paths ending in the cell, attackers on its wall). One
// grid exists between init and shutdown; the map keeps it in step with the base. Out-of-grid
// cells are ignored by the setters and read as empty (weight 1) by the getters.
#pragma once

#include "native/lua/converters.h"
#include "native/math/vec.h"

#include <cstdint>

class GameLuaObject;

namespace pathfinder {

// Walker kinds; scripts see them as the table "pathFinder".
enum WalkerKind {
    kDefaulWalker = 0,
    kFlyWalker = 1,
    kCivilianWalker = 2,
    kRoboMineWalker = 3,
    kHeroDefencer = 4
};

constexpr int kRootQueue = 9; // the update queue whose passes renew the search time budget

// Every cell walkable and free unless spaceMap; the search arrays are sized to the grid.
void init(int width, int height, bool spaceMap);
void shutdown();
bool isInited();
// Tells grids apart: a new number at each init, 0 without a grid.
uint32_t getGridId();
int getWidth();  // 0 without a grid
int getHeight(); // 0 without a grid
bool isSpaceMap();

void setWalkable(int x, int y, bool walkable);
bool isWalkable(int x, int y);
void setFree(int x, int y, bool free);
bool isFree(int x, int y);
void setObject(int x, int y, GameLuaObject* object); // a space platform is not stored
GameLuaObject* getObjectAt(int x, int y);
bool setSpacePlatform(int x, int y, GameLuaObject* platform); // false: refused (reported)
GameLuaObject* getSpacePlatform(int x, int y);
// Releases every cell that names the object (as its object or its space platform): a destroyed
// object leaves no cell naming it.
void forgetObject(const GameLuaObject* object);
void setObjectType(int x, int y, int code); // the low 8 bits
int getObjectType(int x, int y);
void setWeight(int x, int y, float weight);
float getWeight(int x, int y);
bool isWall(int x, int y); // weight above 1

// Whether a walker of that kind may enter the cell: robo mines everywhere, fliers anywhere on a
// ground base and on platforms in space, the others where the cell is walkable.
bool isWalkableFor(int x, int y, int walkerKind);

// Attackers assigned to the wall in the cell (signed; scripts add and remove).
void changeWallTargetsNum(int x, int y, bool increase);
int getWallTargetsNum(int x, int y);
// Unit paths ending in the cell of the point (truncated): between 0 and 255, saturating at both
// ends; points outside the grid are ignored and read 0.
void changeDestinationCount(math::Vec2 point, bool increase);
uint8_t getDestinationCount(math::Vec2 point);

// The wall nearest to the position along the enabled straight lines through its cell (an object
// whose script answers "isWall" true); a scan replaces an earlier one only when strictly nearer.
// The wall's script reference (not a new share), or an empty one.
luaKiv::LuaRef findClosestWallOnAttackLines(math::Vec2 position, bool towardsLowerY, bool towardsHigherY,
                                            bool towardsLowerX, bool towardsHigherX);

// The cell of a point: each coordinate truncated toward zero; false outside the grid.
bool cellOf(math::Vec2 point, int& x, int& y);

} // namespace pathfinder
