// What downloaded content may do to the sprite list: walk it (Sprite:_root(), then _next()) and
// destroy every sprite it meets. The engine's sprites must refuse, so nothing it still holds is
// freed.
#pragma once

#include "native/core/object_handles.h"
#include "native/graphics/2d/sprite.h"
#include "native/lua/converters.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_sprite.h"

namespace test {

// The sprites of the list that scripts can reach.
inline int countScriptReachableSprites() {
    int count = 0;
    for (const Sprite* s = Sprite::getRoot(); s; s = s->getNext())
        if (luaKiv::findObjectHandle(s).isSet()) ++count;
    return count;
}

// Hands each sprite of the list that scripts can reach to a script that destroys it both ways, as
// the script's walk would meet it; the walk itself runs here, so that sprites an earlier test
// left in the list (kept for their owners, unreachable from scripts) do not end it. The number of
// sprites handed over; -1 when a script call failed.
inline int destroyEverySpriteFromScript() {
    lua_State* L = luaKiv::getLuaState();
    if (!L || luaL_dostring(L, "return function(s) s:destroy() Sprite:remove(s) end") != 0) return -1;
    const int destroy = lua_gettop(L);
    int met = 0;
    for (Sprite* s = Sprite::getRoot(); s && met >= 0;) {
        Sprite* next = s->getNext();
        if (luaKiv::findObjectHandle(s).isSet()) {
            lua_pushvalue(L, destroy);
            luaKiv::toLua(L, s);
            met = luaKiv::luaProtectedCall(L, 1, 0) == 0 ? met + 1 : -1;
        }
        s = next;
    }
    lua_settop(L, destroy - 1);
    return met;
}

} // namespace test
