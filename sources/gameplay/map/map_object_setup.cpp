#include "sources/gameplay/map/map_object_setup.h"

#include "native/core/log.h"
#include "native/core/call_gate.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"

#include <cstring>

namespace map {

bool setupLuaMapObject(GameLuaObject* object, const char* typeName, math::Vec2 cell) {
    if (!object || !typeName) {
        KIV_LOG_ERROR("setupLuaMapObject: no %s\n", object ? "type name" : "map object");
        return false;
    }
    const int size = object->getSize();
    bool fits;
    if (std::strcmp(typeName, kSpacePlatformTypeName) == 0) {
        const gameAPI::StarBase* starBase = gameAPI::getStarBase();
        fits = checkEstablishPlatformHere(cell, size, starBase && starBase->isStarted());
    } else {
        fits = checkEstablishHere(cell, size);
    }
    if (!fits) {
        KIV_LOG_ERROR("%s cannot establish (%0.f:%0.f, %d)\n", typeName, double(cell.x), double(cell.y),
                      size);
        destroyGameObject(object);
        return false;
    }
    // A script object that removes itself during its set-up is not established; it is deleted
    // once this call is done, and the caller hears it failed.
    luaKiv::CallScope hold;
    object->setupWithAPI();
    if (object->isRemoved()) return false;
    object->establishHere();
    return !object->isRemoved();
}

} // namespace map
