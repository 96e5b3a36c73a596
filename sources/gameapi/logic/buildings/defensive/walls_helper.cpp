/*
 * Keeps the walls that follow the cursor and moves them, with their ground rectangles, through the
 * host. addWall creates a rectangle for each wall, setPosition places and colours them, and
 * clearAll ends the placement. Adding and moving do nothing until a host is set. The helper
 * creates and destroys only the rectangles; the position and sprite handles come from the caller.
 */
#include "native/core/log.h"
#include "native/core/seams.h"
#include "sources/gameapi/logic/buildings/defensive/walls_helper.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {
namespace {
// The one helper's host.
seams::Slot<WallsHost*> gHost({"gameAPI::WallsHelper::setHost", seams::kProgram, seams::kScene,
                               "the map (map::init)"});
static_assert(WallsHelper::kMaxWalls == StarBase::kMaxBuildings, "the walls of a full base");
} // namespace

void WallsHelper::setHost(WallsHost* host) {
    gHost = host;
}

WallsHelper* WallsHelper::getInstance() {
    static WallsHelper helper;
    return &helper;
}

void WallsHelper::addWall(Handle position, Handle sprite, const math::Vec2& offset) {
    if (!gHost) return;
    if (mWalls.size() >= size_t(kMaxWalls)) {
        if (!mFullTold)
            KIV_LOG_WARNING("WallsHelper.addWall: %d walls follow the cursor, no more are added\n",
                            kMaxWalls);
        mFullTold = true;
        return;
    }
    // A material is looked up while its handle is 0, so one that was missing is tried again with
    // the next wall.
    if (!mRedMaterial) mRedMaterial = gHost->findMaterial("ground_rect_red");
    if (!mGreenMaterial) mGreenMaterial = gHost->findMaterial("ground_rect_green");
    mWalls.push_back({position, sprite, gHost->createSprite(mGreenMaterial, kGroundLayer), offset});
}

void WallsHelper::setPosition(const math::Vec2& cursor) {
    if (!gHost) return;
    for (const DependWall& wall : mWalls) {
        const math::Vec2 cell(cursor.x + wall.offset.x, cursor.y + wall.offset.y);
        if (!gHost->setPosition(wall.position, cell)) continue;
        if (!gHost->setSpriteCenter(wall.sprite, gHost->cellToPos(cell))) continue;
        const Handle wanted = gHost->checkEstablishHere(cell, 2) ? mGreenMaterial : mRedMaterial;
        Handle material = 0;
        if (!gHost->getSpriteMaterial(wall.groundRect, &material)) continue;
        if (material != wanted) gHost->setSpriteMaterial(wall.groundRect, wanted);
        // The centre is set after the material because a material change does not keep it. The
        // rectangle sits half a cell further on both axes: for cell (10, 4) it is centred on
        // (10.5, 4.5).
        gHost->setSpriteCenter(wall.groundRect, gHost->cellToPos(math::Vec2(cell.x + 0.5f, cell.y + 0.5f)));
    }
}

void WallsHelper::clearAll() {
    if (gHost)
        for (const DependWall& wall : mWalls)
            gHost->destroySprite(wall.groundRect);
    mWalls.clear();
    mFullTold = false;
    mRedMaterial = 0;
    mGreenMaterial = 0;
}

} // namespace gameAPI
