/*
 * Gives scripts the screen size, the camera position, the layer bounds and the 2D debug drawing
 * calls. The first three look up the renderer on each call, so they can run before it exists or
 * after it is gone; the drawing calls go straight to debugDraw.
 */
#include "native/lua/script_render.h"

#include "native/graphics/render.h"
#include "native/graphics/debug_draw/debug_draw.h"

namespace {

// Without a renderer the bounds are kept nowhere and the positions are (0, 0).
void setLayerThresholds(int minLayer, int maxLayer) {
    if (Render* render = Render::getInstance()) render->setLayerThresholds(minLayer, maxLayer);
}

glm::vec2 getScreenSize() {
    Render* render = Render::getInstance();
    // The instance is fetched anew each time and not cached, so a renderer replaced between calls
    // is picked up.
    return render ? render->getScreenSize() : glm::vec2(0.0f);
}

glm::vec2 getCameraPos() {
    Render* render = Render::getInstance();
    return render ? render->getCamera()->getPosition() : glm::vec2(0.0f);
}

void drawPoint2D(glm::vec2 point) {
    debugDraw::drawPoint2D(point);
}

void drawCircle2D(glm::vec2 centre, float radius) {
    debugDraw::drawCircle2D(centre, radius);
}

void drawEllipse2D(glm::vec2 centre, glm::vec2 radii) {
    debugDraw::drawEllipse2D(centre, radii);
}

} // namespace

// RenderHelper is registered for its class function alone, which takes no object.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(RenderHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(RenderHelper, setLayerThresholds, &setLayerThresholds);

KIV_LUA_FUNCTION(render_getScreenSize, &getScreenSize);
KIV_LUA_FUNCTION(render_getCameraPos, &getCameraPos);
KIV_LUA_FUNCTION(debugDraw_drawPoint2D, &drawPoint2D);
KIV_LUA_FUNCTION(debugDraw_drawCircle2D, &drawCircle2D);
KIV_LUA_FUNCTION(debugDraw_drawEllipse2D, &drawEllipse2D);
KIV_LUA_FUNCTION(debugDraw_setColor, &debugDraw::setColor);
KIV_LUA_FUNCTION(debugDraw_setPointSize, &debugDraw::setPointSize);
