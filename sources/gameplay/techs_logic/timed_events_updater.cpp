#include "sources/gameplay/techs_logic/timed_events_updater.h"

#include "native/lua/luakivprivate.h"

bool TimedEventsUpdater::update(float dt) {
    // A failing call is logged and answers nil; an answer that is no boolean is warned about and
    // read the script's way.
    return luaKiv::callLuaObjFunc<bool>(getLuaObject(), "update", dt);
}
