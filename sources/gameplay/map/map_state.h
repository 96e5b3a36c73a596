// The map's module state: everything of one battle that lives beside the grid, reset by
// map::init. Private to the map's files.
#pragma once

#include "native/core/plist/elem.h"
#include "native/math/vec.h"
#include "native/tools/simple_array.h"

#include <vector>

class Sprite;

namespace map {

class TeleportZone;

struct Teleport {
    TeleportZone* zone;
    float range;
    float radius2; // range² at registration
};

struct State {
    plist::Elem loadedInfo;         // configs/map.plist
    SimpleArray<Sprite*, 32> tiles; // the background tiles, owned
    std::vector<Teleport> teleports;
    bool queueFullTold = false; // one log line while the object queue stays full
};

State& state();

} // namespace map
