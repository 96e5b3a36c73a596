// The map's side of the wall-placement helper: walls, their sprites and the ground rectangles are
// named by the checked handles scripts hold, so a wall whose map object or sprite is gone is
// skipped. The map installs it when it starts and removes it when it stops.
#pragma once

#include "sources/gameapi/logic/buildings/defensive/walls_helper.h"

class GamePosition;
class Sprite;

namespace map {

gameAPI::WallsHost* getWallsHost();
// The handle a wall's position or sprite is known by; 0 for null or an object scripts cannot reach.
gameAPI::WallsHost::Handle wallsHandle(const GamePosition* position);
gameAPI::WallsHost::Handle wallsHandle(const Sprite* sprite);

} // namespace map
