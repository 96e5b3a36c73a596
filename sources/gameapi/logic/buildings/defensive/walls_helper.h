// Placing a row of walls: the walls follow a cursor at fixed offsets, each over a ground
// rectangle coloured green where it may stand and red where it may not. The map and the sprites
// are reached through WallsHost, which the map and rendering supply; every object is named by a
// handle the host checks, so a wall whose position or sprite is gone is skipped.
#pragma once

#include "native/math/vec.h"

#include <cstdint>
#include <vector>

namespace gameAPI {

class WallsHost {
public:
    typedef uint64_t Handle; // 0: none
    virtual ~WallsHost() = default;
    virtual Handle findMaterial(const char* name) = 0; // no reference taken; 0 when missing
    virtual Handle createSprite(Handle material, int layer) = 0;
    virtual void destroySprite(Handle sprite) = 0;
    // False for a sprite that is gone.
    virtual bool getSpriteMaterial(Handle sprite, Handle* material) = 0;
    virtual bool setSpriteMaterial(Handle sprite, Handle material) = 0; // its centre not kept
    virtual bool setSpriteCenter(Handle sprite, const math::Vec2& point) = 0;
    // The wall's map position takes the cell as its corner cell; false when it is gone.
    virtual bool setPosition(Handle position, const math::Vec2& cell) = 0;
    virtual math::Vec2 cellToPos(const math::Vec2& cell) = 0;
    virtual bool checkEstablishHere(const math::Vec2& cell, int size) = 0;
};

class WallsHelper {
public:
    typedef WallsHost::Handle Handle;
    static constexpr int kGroundLayer = 1001;
    // The most walls that follow the cursor: no more than the base holds buildings. Past it a wall
    // is not added, with one line until the list is cleared.
    static constexpr int kMaxWalls = 84 * 84;

    static WallsHelper* getInstance();
    // The map's host; null leaves the helper without effect.
    void setHost(WallsHost* host);

    void addWall(Handle position, Handle sprite, const math::Vec2& offset); // up to kMaxWalls
    // Moves every wall to cursor + its offset and recolours its ground rectangle.
    void setPosition(const math::Vec2& cursor);
    // Destroys the ground rectangles and forgets the walls and the materials.
    void clearAll();
    int getNumWalls() const { return int(mWalls.size()); }

private:
    struct DependWall {
        Handle position;
        Handle sprite;
        Handle groundRect;
        math::Vec2 offset;
    };
    WallsHelper() { mWalls.reserve(250); }

    std::vector<DependWall> mWalls;
    Handle mRedMaterial = 0;
    Handle mGreenMaterial = 0;
    bool mFullTold = false;
};

} // namespace gameAPI
