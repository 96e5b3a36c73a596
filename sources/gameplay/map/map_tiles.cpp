// The background tiles of the base.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/surfaces/surfaces.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/map/map_state.h"

namespace map {
namespace {

constexpr int kNumTiles = 6;
constexpr float kTileLattice = 2048.0f;

struct Theme {
    const char* prefix;
    int layer;
};

Theme themeOf(int surface) {
    switch (surface) {
    case gameAPI::Surfaces::surfaceCrystals:
        return {"crystals_", 1000};
    case gameAPI::Surfaces::surfaceWinter:
        return {"winter_", 1000};
    case gameAPI::Surfaces::surfaceLava:
        return {"lava_", 1000};
    case gameAPI::Surfaces::surfaceDesert:
        return {"desert_", 1000};
    case gameAPI::Surfaces::surfaceSpace:
        return {"space_", 999};
    default:
        return {"", 1000};
    }
}

} // namespace

bool createSprites(int surface) {
    State& s = state();
    if (!KIV_REPORT_MSG(s.loadedInfo.isValid(), "gLoadedInfo.isValid()")) return false;
    const Theme theme = themeOf(surface);
    bool result = true;
    for (int k = 0; k < kNumTiles; ++k) {
        SimpleString<64> name;
        name.format("%smap_tile_%d", theme.prefix, k);
        Material* tileMat = Material::get(name.c_str());
        if (!KIV_REPORT(tileMat)) {
            result = false;
            continue;
        }
        Sprite* sprite = Sprite::create(tileMat, theme.layer);
        if (!sprite) {
            result = false;
            continue;
        }
        sprite->setSize(sprite->getSize() * 1.0f);
        sprite->setPosition(math::Vec2(kTileLattice * float(k % 3), kTileLattice * float(k / 3)));
        if (surface == gameAPI::Surfaces::surfaceSpace) sprite->addFlag(sfScreenSpace);
        if (!KIV_REPORT_MSG(s.tiles.canAdd(), "canAdd()")) {
            Sprite::remove(sprite); // the list is full: the tile is not kept
            continue;
        }
        s.tiles.add(sprite);
    }
    return result;
}

void destroySprites() {
    State& s = state();
    for (Sprite* sprite : s.tiles)
        Sprite::remove(sprite);
    s.tiles.clear();
}

int getTileCount() {
    return int(state().tiles.size());
}

bool createMapContent() {
    bool result = KIV_REPORT_MSG(state().loadedInfo.isValid(), "gLoadedInfo.isValid()");
    int surface = gameAPI::Surfaces::surfaceDefault;
    if (gameAPI::StarBase* base = gameAPI::profile::getStarBase())
        if (gameAPI::Surfaces* surfaces = base->getSurfaces())
            surface =
                surfaces->getCurrentSurfaceTypeForLoad(base->getState() == gameAPI::StarBase::stateSpace);
    return createSprites(surface) && result;
}

} // namespace map
