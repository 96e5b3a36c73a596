// The camera's script functions and its action constants. Positions and scales from scripts
// must be finite; others are refused with a warning and change nothing.
#include "native/core/log.h"
#include "native/lua/binding.h"
#include "native/lua/traceback.h"
#include "sources/gameplay/camera/cameraorl.h"

#include <cmath>

namespace {

constexpr luaKiv::EnumEntry kActions[] = {
    {"cameraorl", "aAnimate", cameraorl::aAnimate},
    {"cameraorl", "aForce", cameraorl::aForce},
    {"cameraorl", "numActions", cameraorl::numActions},
};

// The third value defaults to 0, which passes, so a position needs only two. The check matters
// most for scales: the camera stores its target scale unclamped, and with a NaN there the distance
// test in its update is false, so the zoom would stand still until another scale is set.
bool finite(const char* function, float a, float b, float c = 0.0f) {
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) return true;
    KIV_WARN_WITH_TRACEBACK("%s: refused a value that is not finite\n", function);
    return false;
}

// Any value other than aForce animates; a value that is not a number reads 0.
cameraorl::Action readAction(lua_State* L, int index) {
    const int value = luaKiv::truncateToInt32(luaKiv::readNumber(L, index, "number"));
    // So 0, 1 and 3 all become aAnimate, and numActions never reaches the camera as an action.
    return value == cameraorl::aForce ? cameraorl::aForce : cameraorl::aAnimate;
}

// Returns nothing to the script even when the values are refused; the warning is the only sign.
int setPos(lua_State* L) {
    callClock::countSteps(L, 1);
    const float x = luaKiv::fromLua<float>(L, 1);
    const float y = luaKiv::fromLua<float>(L, 2);
    const cameraorl::Action action = readAction(L, 3);
    if (finite("camera_setPos", x, y)) cameraorl::setPos(x, y, action);
    return 0;
}

int setScale(lua_State* L) {
    callClock::countSteps(L, 1);
    const float scale = luaKiv::fromLua<float>(L, 1);
    const glm::vec2 anchor = luaKiv::fromLua<glm::vec2>(L, 2);
    const cameraorl::Action action = readAction(L, 3);
    // The anchor is checked along with the scale because a forced zoom computes the new camera
    // position from it.
    if (finite("camera_setScale", scale, anchor.x, anchor.y)) cameraorl::setScale(scale, anchor, action);
    return 0;
}

void setScaleAndCenter(float scale, glm::vec2 point) {
    if (finite("camera_setScaleAndCenter", scale, point.x, point.y))
        cameraorl::setScaleAndCenter(scale, point);
}

} // namespace

// The three setters that take positions or scales are bound to the checking wrappers above, the
// rest directly to the camera. A new setter for such values needs a wrapper too.
KIV_LUA_ENUMS(kActions);
KIV_LUA_FUNCTION(camera_convertScreenToWorld, &cameraorl::convertScreenToWorld);
KIV_LUA_FUNCTION(camera_convertWorldToScreen, &cameraorl::convertWorldToScreen);
KIV_LUA_FUNCTION(camera_enableFollowingArmy, &cameraorl::enableFollowingArmy);
KIV_LUA_FUNCTION(camera_getMaxScale, &cameraorl::getMaxScale);
KIV_LUA_FUNCTION(camera_getPos, &cameraorl::getPos);
KIV_LUA_FUNCTION(camera_getScale, &cameraorl::getScale);
KIV_LUA_FUNCTION(camera_getScalePrc, &cameraorl::getScalePrc);
KIV_LUA_FUNCTION(camera_setFreeze, &cameraorl::setFreeze);
KIV_LUA_RAW_FUNCTION(camera_setPos, &setPos);
KIV_LUA_RAW_FUNCTION(camera_setScale, &setScale);
KIV_LUA_FUNCTION(camera_setScaleAndCenter, &setScaleAndCenter);
KIV_LUA_FUNCTION(camera_setScaleSlow, &cameraorl::setScaleSlow);
