// The space variant of the base border: the platforms and the strips beside them.
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/spacebase/spaceplatforms.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/base_border.h"
#include "sources/gameplay/map/map.h"

#include <algorithm>

namespace {

// Grades each block by its distance from the space platforms and keeps a sprite on the graded
// strips. recreate() resets the grid to kFar, lowers it to 1 on platforms and to 2 through 6 on
// the strips beside them, then adds, updates or removes sprites to match. isBaseCell() reads the
// same grid, so its answers are as old as the last recreate().
constexpr int kStrips = 5;
constexpr float kStripAlpha[5] = {1.0f, 0.8f, 0.67f, 0.45f, 0.31f};

} // namespace

StarBaseBorderVisualizatorSpace::StarBaseBorderVisualizatorSpace()
    : mCellValues(size_t(kBlocks * kBlocks), 0), mSpawnZoneSprites(size_t(kBlocks * kBlocks), nullptr) {}

StarBaseBorderVisualizatorSpace::~StarBaseBorderVisualizatorSpace() {
    for (Sprite*& sprite : mSpawnZoneSprites) {
        Sprite::remove(sprite);
        sprite = nullptr;
    }
}

int StarBaseBorderVisualizatorSpace::getValue(int col, int row) const {
    if (col < 0 || row < 0 || col >= mWidth || row >= mHeight) return -1;
    return mCellValues[size_t(row * mWidth + col)];
}

Sprite* StarBaseBorderVisualizatorSpace::getSpawnZoneSprite(int col, int row) const {
    if (col < 0 || row < 0 || col >= mWidth || row >= mHeight) return nullptr;
    return mSpawnZoneSprites[size_t(row * mWidth + col)];
}

bool StarBaseBorderVisualizatorSpace::isBaseCell(math::Vec2 cell) {
    int col, row;
    // Only kFar counts as base: platform blocks and their strips answer false.
    return blockOf(cell, &col, &row) && getValue(col, row) == kFar;
}

void StarBaseBorderVisualizatorSpace::recreate() {
    std::fill(mCellValues.begin(), mCellValues.end(), kFar);
    auto lower = [&](int col, int row, int value) {
        if (col < 0 || row < 0 || col >= mWidth || row >= mHeight) return;
        uint8_t& cell = mCellValues[size_t(row * mWidth + col)];
        // The smaller value wins, so the order of the platforms does not matter: a block on strip
        // 4 of one (5) and strip 2 of another (3) ends at 3.
        cell = uint8_t(std::min(int(cell), value));
    };
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    const int half = gameAPI::Building::getSizeByType(map::kBtSpacePlatform) / 2;
    // Without a base the count is 0, so every block stays kFar and the last loop removes all
    // sprites.
    const int platforms = base ? base->getSpacePlatforms()->getNumPlatforms() : 0;
    for (int i = 0; i < platforms; ++i) {
        const gameAPI::Building* platform = base->getSpacePlatforms()->getPlatform(i);
        if (!platform) continue;
        const math::Vec2 p = platform->getPosition();
        if (!map::isSaneCoordinate(p.x) || !map::isSaneCoordinate(p.y)) continue;
        const int c = map::cellIndex(p.x) / 2, r = map::cellIndex(p.y) / 2;
        for (int row = r; row < r + half; ++row)
            for (int col = c; col < c + half; ++col)
                lower(col, row, 1);
        // Strips run straight out from the four sides; the blocks diagonal to a corner are not
        // lowered. With c = 10 and half = 4, d = 1 gives columns 9 and 14 the value 2, and d = 5
        // gives columns 5 and 18 the value 6.
        for (int d = 1; d <= kStrips; ++d)
            for (int k = 0; k < half; ++k) {
                lower(c + k, r - d, d + 1);
                lower(c + k, r + half - 1 + d, d + 1);
                lower(c - d, r + k, d + 1);
                lower(c + half - 1 + d, r + k, d + 1);
            }
    }
    for (int row = 0; row < mHeight; ++row)
        for (int col = 0; col < mWidth; ++col) {
            const int value = mCellValues[size_t(row * mWidth + col)];
            Sprite*& sprite = mSpawnZoneSprites[size_t(row * mWidth + col)];
            if (value == 1 || value == kFar) {
                Sprite::remove(sprite);
                sprite = nullptr;
                continue;
            }
            // A sprite from an earlier call is kept and only its alpha changes.
            if (!sprite) {
                const math::Vec2 q =
                    map::cellToPos(math::Vec2(2.0f * float(col) + 0.5f, 2.0f * float(row) + 0.5f));
                sprite = tools::createSprite("platform_spawn_zone", int(1000.0f + q.y - 50.0f),
                                             math::Vec2(0.0f, 0.0f), 0, 0, false);
                if (sprite) sprite->setCenterPosition(q);
            }
            // Values 2 to 6 map to indices 0 to 4, so the strip next to a platform is opaque and
            // the fifth has alpha 0.31.
            if (sprite) sprite->setAlpha(kStripAlpha[std::clamp(value - 2, 0, 4)]);
        }
}
