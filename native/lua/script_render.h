// The script class RenderHelper (a class table only: setLayerThresholds), the renderer's global
// functions render_getScreenSize and render_getCameraPos, and the debugDraw_ functions.
#pragma once

#include "native/lua/binding.h"

// The engine's RenderHelper: it has no instances; its class function reaches the renderer.
struct RenderHelper {};

KIV_LUA_CLASS(RenderHelper, "RenderHelper");
