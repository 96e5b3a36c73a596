/*
 * Takes an event from its native method to the script in two stages. A raise either goes straight
 * to the call or is packed into a Held record, which later picks the handler to deliver to and
 * joins the same path. The call checks the handler's retirement and its reference before it
 * touches the script, and the ToLua specialization turns each value into a Lua one at the end. New
 * buildings and decorations first pass through a pair of installed routines shared by all
 * handlers.
 */
#include "sources/gameapi/logic/events/game_api_event_handler.h"

#include "native/core/seams.h"
#include "sources/gameapi/logic/baseobject/base_object.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/lua/script_elem.h"
#include "sources/tools/lua_support/lua_call.h"

#include <memory>
#include <string>

namespace luaKiv {
// Lets a ScriptArg be passed to a script call like any plain value. Whatever the kind, exactly one
// value is pushed, as the returned 1 promises.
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
            // Lua copies the string, so the text has to live only until this push. It is not null
            // here: the constructor turns a null text into kNil.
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
    // Numbers, booleans and nil push without allocating.
    static bool quiet(const GameAPIEventHandler::ScriptArg& arg) {
        return arg.kind == GameAPIEventHandler::ScriptArg::kNumber ||
               arg.kind == GameAPIEventHandler::ScriptArg::kBool ||
               arg.kind == GameAPIEventHandler::ScriptArg::kNil;
    }
};
} // namespace luaKiv

namespace {

struct MapObjectHooks {
    MapObjectHook building = nullptr;
    MapObjectHook decoration = nullptr;
};
// The condition given to the slot holds only when both routines are present; a pair with just one
// of them fails it.
seams::Slot<MapObjectHooks> gHooks({"GameAPIEventHandler::setMapObjectHooks", seams::kProgram, seams::kScene,
                                    "the game shell, from its scene's map-object walk to its teardown"},
                                   [](const MapObjectHooks& hooks) {
                                       return hooks.building && hooks.decoration;
                                   });

} // namespace

// The uid is read now, so a held event no longer needs the object when it is delivered.
GameAPIEventHandler::ScriptArg::ScriptArg(Object object)
    : kind(object ? kNumber : kNil), number(object ? object->getUID() : 0) {}

void GameAPIEventHandler::setMapObjectHooks(MapObjectHook building, MapObjectHook decoration) {
    gHooks = MapObjectHooks{building, decoration};
}

bool GameAPIEventHandler::establishMapObject(gameAPI::BaseObjectUID* object, bool decoration) {
    if (!object) return false;
    const MapObjectHook hook = decoration ? gHooks->decoration : gHooks->building;
    // A missing routine is reported to the slot but counts as success, so onBuildingCreated still
    // raises its event.
    if (!hook) gHooks.reachedEmpty();
    return !hook || hook(object);
}

// Held events keep a plain pointer to their handler, so it must not be destroyed before they have
// been delivered.
GameAPIEventHandler::~GameAPIEventHandler() {
    luaKiv::unref(mHandlerRef);
}

void GameAPIEventHandler::setHandlerRef(LuaRef ref) {
    // Going on with an equal value could give back the last share and then store a dead reference.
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
    // Restores the height saved above, so the check leaves the script stack as it found it.
    lua_settop(L, top);
    return table;
}

// A held event: its values with their texts copied, the method name copied too.
struct GameAPIEventHandler::Held {
    const GameAPIEventHandler* handler;
    std::string method;
    size_t count;
    // The text pointers copied in here may be dead by delivery; deliver replaces them with those
    // of texts.
    ScriptArg args[4];
    std::string texts[4];

    void deliver() const {
        // The handler its base holds now: a replaced one hands on to its successor; the handler
        // of a released base hears nothing more. Retired handlers are freed only at the safe
        // point, after every hold open when they were retired has delivered.
        const GameAPIEventHandler* to = handler;
        // Follows the whole chain: if A was replaced by B and B by C, an event held for A goes to
        // C. A replaced handler without a successor ends the walk and is dropped below.
        while (to->mRetired == Retired::kReplaced && to->mSuccessor)
            to = to->mSuccessor;
        if (to->mRetired != Retired::kNot) {
            KIV_LOG_INFO("'%s' was held for a base that has let its handler go: dropped\n", method.c_str());
            return;
        }
        // Works on a copy because deliver is const; the strings stay alive in this record
        // throughout the call.
        ScriptArg values[4] = {args[0], args[1], args[2], args[3]};
        for (size_t i = 0; i < count; ++i)
            if (values[i].kind == ScriptArg::kText) values[i].text = texts[i].c_str();
        // Uses call rather than raise, so the event cannot be held a second time.
        to->call(method.c_str(), values, count);
    }
};

void GameAPIEventHandler::raise(const char* method, std::initializer_list<ScriptArg> args) const {
    bool element = false;
    for (const ScriptArg& arg : args)
        element = element || arg.kind == ScriptArg::kElem;
    // An element would not outlive the call, and a retired handler's raise is logged at once
    // instead of queued. More than four values would overrun the arrays of Held; call reports
    // them.
    if (element || mRetired != Retired::kNot || args.size() > 4 || !luaKiv::isNotifyHeld()) {
        call(method, args.begin(), args.size());
        return;
    }
    // The closure shares one record, so copying it does not copy the texts.
    auto held = std::make_shared<Held>();
    held->handler = this;
    // A std::string must not be built from a null pointer.
    held->method = method ? method : "";
    held->count = args.size();
    size_t i = 0;
    for (const ScriptArg& arg : args) {
        held->args[i] = arg;
        if (arg.kind == ScriptArg::kText) held->texts[i] = arg.text;
        ++i;
    }
    luaKiv::holdNotification([held] { held->deliver(); });
}

void GameAPIEventHandler::call(const char* method, const ScriptArg* a, size_t count) const {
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
    // Having no handler set is a normal state and stays silent, unlike a reference that names
    // something other than a table.
    if (!mHandlerRef.isValid()) return;
    if (!isTable()) {
        KIV_LOG_ERROR("The game API event handler is no table: '%s' not raised\n", method);
        return;
    }
    // The script call takes its values as separate arguments, so the array is spread by count.
    // Allowing a fifth needs a case here, larger arrays in Held and a new limit in raise.
    switch (count) {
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
        KIV_LOG_ERROR("'%s' has %d values, at most 4 reach a script method\n", method, int(count));
        break;
    }
}

void GameAPIEventHandler::onCrystalsChange(int change, const char* reason) const {
    // A change of -50 without a reason reaches the script as (-50, "not specified").
    raise("onCrystalsChange", {change, reason ? reason : "not specified"});
}

bool GameAPIEventHandler::onBuildingCreated(gameAPI::BaseObjectUID* building) const {
    if (!building) return false;
    // A building that cannot be established is deleted by the hook: its uid is taken before.
    const UID uid = building->getUID();
    // The map object must exist before the event, so that a script method that looks it up by uid
    // can find it.
    if (!establishMapObject(building, false)) return false;
    raise("onBuildingCreated", {uid});
    // Tells that the building exists, not that the script has heard of it: the event may still be
    // held.
    return true;
}

bool GameAPIEventHandler::onDecorationCreated(gameAPI::BaseObjectUID* decoration) const {
    return establishMapObject(decoration, true);
}
