#include "sources/gameapi/logic/events/game_api_event_handler.h"

#include "sources/gameapi/logic/baseobject/base_object.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/lua/script_elem.h"
#include "sources/tools/lua_support/lua_call.h"

namespace luaKiv {
template <> struct ToLua<GameAPIEventHandler::ScriptArg> {
    static int push(lua_State* L, const GameAPIEventHandler::ScriptArg& arg) {
        switch (arg.kind) {
        case GameAPIEventHandler::ScriptArg::kNumber:
            lua_pushnumber(L, lua_Number(arg.number));
            break;
        case GameAPIEventHandler::ScriptArg::kBool:
            lua_pushboolean(L, arg.number != 0);
            break;
        case GameAPIEventHandler::ScriptArg::kText:
            lua_pushstring(L, arg.text);
            break;
        case GameAPIEventHandler::ScriptArg::kElem:
            toLua(L, arg.elem);
            break;
        default:
            lua_pushnil(L);
            break;
        }
        return 1;
    }
};
} // namespace luaKiv

namespace {

MapObjectHook gBuildingHook = nullptr;
MapObjectHook gDecorationHook = nullptr;

} // namespace

GameAPIEventHandler::ScriptArg::ScriptArg(Object object)
    : kind(object ? kNumber : kNil), number(object ? object->getUID() : 0) {}

void GameAPIEventHandler::setMapObjectHooks(MapObjectHook building, MapObjectHook decoration) {
    gBuildingHook = building;
    gDecorationHook = decoration;
}

bool GameAPIEventHandler::establishMapObject(gameAPI::BaseObjectUID* object, bool decoration) {
    if (!object) return false;
    const MapObjectHook hook = decoration ? gDecorationHook : gBuildingHook;
    return !hook || hook(object);
}

GameAPIEventHandler::~GameAPIEventHandler() {
    luaKiv::unref(mHandlerRef);
}

void GameAPIEventHandler::setHandlerRef(LuaRef ref) {
    if (ref == mHandlerRef) return; // the reference held already
    luaKiv::unref(mHandlerRef);
    mHandlerRef = ref;
}

bool GameAPIEventHandler::isTable() const {
    lua_State* L = luaKiv::getLuaState();
    if (!L || !mHandlerRef.isValid()) return false;
    const int top = lua_gettop(L);
    luaKiv::toLua(L, mHandlerRef);
    const bool table = lua_type(L, -1) == LUA_TTABLE;
    lua_settop(L, top);
    return table;
}

void GameAPIEventHandler::raise(const char* method, std::initializer_list<ScriptArg> args) const {
    if (mRetired == Retired::kReplaced) {
        KIV_LOG_INFO("'%s' raised on a handler its base let go: not called\n", method);
        return;
    }
    if (mRetired == Retired::kReleased) {
        KIV_LOG_WARNING("'%s' raised on the handler of a released base: not called\n", method);
#ifndef NDEBUG
        KIV_ASSERT_MSG(false, "a retired handler raised");
#endif
        return;
    }
    if (!mHandlerRef.isValid()) return;
    if (!isTable()) {
        KIV_LOG_ERROR("The game API event handler is no table: '%s' not raised\n", method);
        return;
    }
    const ScriptArg* a = args.begin();
    switch (args.size()) {
    case 0:
        lua_support::callLuaObjProc(mHandlerRef, method);
        break;
    case 1:
        lua_support::callLuaObjProc(mHandlerRef, method, a[0]);
        break;
    case 2:
        lua_support::callLuaObjProc(mHandlerRef, method, a[0], a[1]);
        break;
    case 3:
        lua_support::callLuaObjProc(mHandlerRef, method, a[0], a[1], a[2]);
        break;
    case 4:
        lua_support::callLuaObjProc(mHandlerRef, method, a[0], a[1], a[2], a[3]);
        break;
    default:
        KIV_LOG_ERROR("'%s' has %d values, at most 4 reach a script method\n", method, int(args.size()));
        break;
    }
}

void GameAPIEventHandler::onCrystalsChange(int change, const char* reason) const {
    raise("onCrystalsChange", {change, reason ? reason : "not specified"});
}

bool GameAPIEventHandler::onBuildingCreated(gameAPI::BaseObjectUID* building) const {
    if (!building) return false;
    // A building that cannot be established is deleted by the hook: its uid is taken before.
    const UID uid = building->getUID();
    if (!establishMapObject(building, false)) return false;
    raise("onBuildingCreated", {uid});
    return true;
}

bool GameAPIEventHandler::onDecorationCreated(gameAPI::BaseObjectUID* decoration) const {
    return establishMapObject(decoration, true);
}
