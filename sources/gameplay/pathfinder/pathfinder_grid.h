// The cells of the pathfinding grid: per cell whether it can be walked and is free for placing,
// the map object on it, the space platform under it, a script-chosen type code and the wall
// weight. One grid exists between init and shutdown; the map keeps it in step with the base.
// Out-of-grid cells are ignored by the setters and read as empty (weight 1) by the getters.
#pragma once

#include <cstdint>

class GameLuaObject;

namespace pathfinder {

void init(int width, int height, bool spaceMap); // every cell walkable and free unless spaceMap
void shutdown();
bool isInited();
int getWidth();  // 0 without a grid
int getHeight(); // 0 without a grid

void setWalkable(int x, int y, bool walkable);
bool isWalkable(int x, int y);
void setFree(int x, int y, bool free);
bool isFree(int x, int y);
void setObject(int x, int y, GameLuaObject* object); // a space platform is not stored
GameLuaObject* getObjectAt(int x, int y);
bool setSpacePlatform(int x, int y, GameLuaObject* platform); // false: refused (reported)
GameLuaObject* getSpacePlatform(int x, int y);
void setObjectType(int x, int y, int code); // the low 8 bits
int getObjectType(int x, int y);
void setWeight(int x, int y, float weight);
float getWeight(int x, int y);
bool isWall(int x, int y); // weight above 1

} // namespace pathfinder
