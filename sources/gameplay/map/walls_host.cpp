#include "sources/gameplay/map/walls_host.h"

#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/lua/script_sprite.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/map/map_lua.h"

namespace map {

namespace {

using gameAPI::WallsHelper;
using Handle = gameAPI::WallsHost::Handle;

Handle pack(luaKiv::ObjectHandle handle) {
    return handle.isSet() ? (Handle(handle.slot) << 32) | handle.generation : 0;
}
Handle packObject(const void* object) {
    return object ? pack(luaKiv::findObjectHandle(object)) : 0;
}
// The object a handle names while it lives; null once it is gone.
template <class T> T* resolve(Handle handle) {
    if (!handle) return nullptr;
    return static_cast<T*>(luaKiv::resolveHandle({uint32_t(handle >> 32), uint32_t(handle)}));
}

class MapWallsHost final : public gameAPI::WallsHost {
public:
    Handle findMaterial(const char* name) override { return packObject(Material::get(name)); }
    Handle createSprite(Handle material, int layer) override {
        Material* found = resolve<Material>(material);
        if (!found) {
            KIV_LOG_WARNING("WallsHelper: no material for the ground rectangle\n");
            return 0;
        }
        return packObject(Sprite::create(found, layer));
    }
    void destroySprite(Handle sprite) override { Sprite::remove(resolve<Sprite>(sprite)); }
    bool getSpriteMaterial(Handle sprite, Handle* material) override {
        const Sprite* found = resolve<Sprite>(sprite);
        if (!found) return false;
        *material = packObject(found->getMaterial());
        return true;
    }
    bool setSpriteMaterial(Handle sprite, Handle material) override {
        Sprite* found = resolve<Sprite>(sprite);
        Material* wanted = resolve<Material>(material);
        if (!found || !wanted) return false;
        found->setMaterial(wanted, true);
        return true;
    }
    bool setSpriteCenter(Handle sprite, const math::Vec2& point) override {
        Sprite* found = resolve<Sprite>(sprite);
        if (!found) return false;
        found->setCenterPosition(point);
        return true;
    }
    bool setPosition(Handle position, const math::Vec2& cell) override {
        GamePosition* found = resolve<GamePosition>(position);
        if (!found) return false;
        found->setPosition(cell);
        return true;
    }
    math::Vec2 cellToPos(const math::Vec2& cell) override { return map::cellToPos(cell); }
    bool checkEstablishHere(const math::Vec2& cell, int size) override {
        return map::checkEstablishHere(cell, size);
    }
};

} // namespace

gameAPI::WallsHost* getWallsHost() {
    static MapWallsHost host;
    return &host;
}

gameAPI::WallsHost::Handle wallsHandle(const GamePosition* position) {
    return packObject(position);
}
gameAPI::WallsHost::Handle wallsHandle(const Sprite* sprite) {
    return packObject(sprite);
}

} // namespace map

// The script class WallsHelper: the one wall-placement helper. Every row ignores self.
KIV_LUA_CLASS(gameAPI::WallsHelper, "WallsHelper");

namespace gameAPI {
luaKiv::ObjectHandle attachForScripts(WallsHelper* helper) {
    return luaKiv::attachObject(helper);
}
} // namespace gameAPI

namespace map_walls_lua {

using gameAPI::WallsHelper;

WallsHelper* getInstance() {
    return WallsHelper::getInstance();
}
// A wall needs its map position and its sprite, and an offset a cell can be made of.
void addWall(GamePosition* position, Sprite* sprite, math::Vec2 offset) {
    const gameAPI::WallsHost::Handle positionHandle = map::wallsHandle(position);
    const gameAPI::WallsHost::Handle spriteHandle = map::wallsHandle(sprite);
    if (!positionHandle || !spriteHandle || !map::isSaneCoordinate(offset.x) ||
        !map::isSaneCoordinate(offset.y)) {
        KIV_LOG_WARNING("WallsHelper.addWall: a wall needs a position, a sprite and a finite offset\n");
        return;
    }
    WallsHelper::getInstance()->addWall(positionHandle, spriteHandle, offset);
}
void clearAll() {
    WallsHelper::getInstance()->clearAll();
}
void setPosition(math::Vec2 cursor) {
    if (!map::isSaneCoordinate(cursor.x) || !map::isSaneCoordinate(cursor.y)) {
        KIV_LOG_WARNING("WallsHelper.setPosition: the position is not a cell\n");
        return;
    }
    WallsHelper::getInstance()->setPosition(cursor);
}

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(WallsHelper, memberOwned);
KIV_LUA_CLASS_FUNCTION(WallsHelper, addWall, &addWall);
KIV_LUA_CLASS_FUNCTION(WallsHelper, clearAll, &clearAll);
KIV_LUA_CLASS_FUNCTION(WallsHelper, getInstance, &getInstance);
KIV_LUA_CLASS_FUNCTION(WallsHelper, setPosition, &setPosition);

} // namespace map_walls_lua
