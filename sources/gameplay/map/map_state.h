// The map's module state: everything of one battle that lives beside the grid, reset by
// map::init. Private to the map's files.
#pragma once

#include "native/core/plist/elem.h"

#include <vector>

class UpdateLogic;

namespace map {

struct Teleport {
    UpdateLogic* logic;
    float radius2; // the range² it was registered with
};

struct State {
    plist::Elem loadedInfo; // configs/map.plist
    std::vector<Teleport> teleports;
};

State& state();

} // namespace map
