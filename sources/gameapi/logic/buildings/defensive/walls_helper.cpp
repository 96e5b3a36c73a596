#include "sources/gameapi/logic/buildings/defensive/walls_helper.h"
#include "native/core/seams.h"

namespace gameAPI {
namespace {
KIV_SEAM(kWallsHostSeam, {"gameAPI::WallsHelper::setHost", seams::kProgram, seams::kScene,
                          "the map (map::init)", [] { return WallsHelper::getInstance()->hasHost(); }});
} // namespace

WallsHelper* WallsHelper::getInstance() {
    static WallsHelper helper;
    return &helper;
}

void WallsHelper::addWall(Handle position, Handle sprite, const math::Vec2& offset) {
    if (!mHost) return;
    if (!mRedMaterial) mRedMaterial = mHost->findMaterial("ground_rect_red");
    if (!mGreenMaterial) mGreenMaterial = mHost->findMaterial("ground_rect_green");
    mWalls.push_back({position, sprite, mHost->createSprite(mGreenMaterial, kGroundLayer), offset});
}

void WallsHelper::setPosition(const math::Vec2& cursor) {
    if (!mHost) return;
    for (const DependWall& wall : mWalls) {
        const math::Vec2 cell(cursor.x + wall.offset.x, cursor.y + wall.offset.y);
        if (!mHost->setPosition(wall.position, cell)) continue;
        if (!mHost->setSpriteCenter(wall.sprite, mHost->cellToPos(cell))) continue;
        const Handle wanted = mHost->checkEstablishHere(cell, 2) ? mGreenMaterial : mRedMaterial;
        Handle material = 0;
        if (!mHost->getSpriteMaterial(wall.groundRect, &material)) continue;
        if (material != wanted) mHost->setSpriteMaterial(wall.groundRect, wanted);
        mHost->setSpriteCenter(wall.groundRect, mHost->cellToPos(math::Vec2(cell.x + 0.5f, cell.y + 0.5f)));
    }
}

void WallsHelper::clearAll() {
    if (mHost)
        for (const DependWall& wall : mWalls)
            mHost->destroySprite(wall.groundRect);
    mWalls.clear();
    mRedMaterial = 0;
    mGreenMaterial = 0;
}

} // namespace gameAPI
