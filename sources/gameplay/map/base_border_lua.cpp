// The base border's script functions. A visible time that is not a finite number of seconds at
// least 0 is refused with a warning.
#include "native/core/log.h"
#include "native/lua/binding.h"
#include "native/lua/traceback.h"
#include "sources/gameplay/map/base_border.h"

#include <cmath>

namespace {

void setup(float visibleTime, unsigned int fillColor, unsigned int edgeColor) {
    if (!(std::isfinite(visibleTime) && visibleTime >= 0.0f)) {
        KIV_WARN_WITH_TRACEBACK("starbase_border_setup: refused the visible time %f\n", double(visibleTime));
        return;
    }
    starbase_border::setup(visibleTime, fillColor, edgeColor);
}

} // namespace

KIV_LUA_FUNCTION(starbase_border_setup, &setup);
KIV_LUA_FUNCTION(starbase_border_show, &starbase_border::show);
KIV_LUA_FUNCTION(starbase_border_hide, &starbase_border::hide);
KIV_LUA_FUNCTION(starbase_border_recreate, &starbase_border::recreate);
KIV_LUA_FUNCTION(starbase_border_dev_setAlwaysVisible, &starbase_border::setAlwaysVisible);
