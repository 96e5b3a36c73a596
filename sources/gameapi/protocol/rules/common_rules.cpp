/*
 * Converts between server grid coordinates and map cells, and copies corporation logos into the
 * client's emblem record. Both cell directions go through one range-checked addition, and the
 * results are handed over only after both axes have passed, so a failed conversion leaves the
 * outputs untouched. The logo copy instead fills what it can and reports a dropped colour through
 * its result.
 */
#include "sources/gameapi/protocol/rules/common_rules.h"

#include "native/core/log.h"
#include "proto/common.pb.h"

#include <limits>
#include <string>

namespace gameAPI {
namespace common {

namespace {

bool shifted(int32_t value, int32_t offset, int32_t* out) {
    // The sum needs 64 bits because signed 32-bit overflow is undefined: 2147483646 + 2 gives
    // 2147483648, which is refused.
    const int64_t result = int64_t(value) + offset;
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        return false;
    *out = int32_t(result);
    return true;
}

bool copyColor(const std::string& text, const char* key, SimpleString<kLogoColorMax + 1>* out) {
    // Cleared before the length test, so a refused colour cannot leave an earlier logo's text in a
    // reused emblem.
    out->clear();
    if (text.size() > kLogoColorMax) {
        KIV_LOG_WARNING("Corporation logo colour '%s' is %u bytes long, more than %u: left out\n", key,
                        unsigned(text.size()), unsigned(kLogoColorMax));
        return false;
    }
    out->assign(text.data(), uint32_t(text.size()));
    return true;
}

} // namespace

bool mapCellFromServer(int32_t x, int32_t y, MapCell* out) {
    MapCell cell;
    if (!shifted(x, kServerCellOffset, &cell.x) || !shifted(y, kServerCellOffset, &cell.y)) return false;
    if (out) *out = cell;
    return true;
}

bool mapCellFromServer(const game_logic::common::Position& position, MapCell* out) {
    return mapCellFromServer(position.x(), position.y(), out);
}

bool serverCellFromMap(MapCell cell, int32_t* x, int32_t* y) {
    int32_t sx = 0, sy = 0;
    if (!shifted(cell.x, -kServerCellOffset, &sx) || !shifted(cell.y, -kServerCellOffset, &sy)) return false;
    if (x) *x = sx;
    if (y) *y = sy;
    return true;
}

bool emblemFromLogo(const game_logic::common::CorporationLogo& logo, CorporationEmblem* out) {
    out->background = logo.background();
    out->foreground = logo.foreground();
    out->shape = logo.shape();
    bool ok = copyColor(logo.bg_color(), "bg_color", &out->backgroundColor);
    // The copy stands left of && so that it still runs after an earlier colour has failed.
    ok = copyColor(logo.fg_color(), "fg_color", &out->foregroundColor) && ok;
    ok = copyColor(logo.shape_color(), "shape_color", &out->shapeColor) && ok;
    return ok;
}

} // namespace common
} // namespace gameAPI
