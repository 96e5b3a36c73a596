// Grid cells and corporation emblems of the common records.
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>

namespace game_logic::common {
class Position;
class CorporationLogo;
} // namespace game_logic::common

namespace gameAPI {
namespace common {

// The server's grid coordinates are the map cells less this offset in each direction.
constexpr int32_t kServerCellOffset = 2;
// Bytes of one emblem colour text.
constexpr uint32_t kLogoColorMax = 16;

struct MapCell {
    int32_t x = 0;
    int32_t y = 0;
};

// The emblem record of a corporation as the views keep it.
struct CorporationEmblem {
    uint32_t background = 0;
    uint32_t foreground = 0;
    uint32_t shape = 0;
    SimpleString<kLogoColorMax + 1> backgroundColor;
    SimpleString<kLogoColorMax + 1> foregroundColor;
    SimpleString<kLogoColorMax + 1> shapeColor;
};

// The map cell of server coordinates (each plus 2); false when a coordinate has no map cell.
bool mapCellFromServer(int32_t x, int32_t y, MapCell* out);
bool mapCellFromServer(const game_logic::common::Position& position, MapCell* out);
// The server coordinates of a map cell (each less 2), as actions report them in "x" and "y".
bool serverCellFromMap(MapCell cell, int32_t* x, int32_t* y);
// Copies a logo. A colour longer than kLogoColorMax bytes is left empty (logged), never cut;
// false when one was left out.
bool emblemFromLogo(const game_logic::common::CorporationLogo& logo, CorporationEmblem* out);

} // namespace common
} // namespace gameAPI
