// The player's own base as the services see it, and their calls into its script handler.
#pragma once

#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/tools/lua_support/lua_call.h"

namespace gameAPI {
namespace services {

// The current base when it is in modeOwn; null otherwise.
inline StarBase* ownBase() {
    StarBase* base = profile::getStarBase();
    return base && base->getMode() == profile::modeOwn ? base : nullptr;
}

// handler:method(args...) on the own base's script handler, held like its other events; nothing
// without one.
template <class... A> void callOwnBaseHandler(const char* method, const A&... args) {
    const StarBase* base = ownBase();
    const GameAPIEventHandler* handler = base ? base->getEventHandler() : nullptr;
    if (handler && handler->getHandlerRef().isValid())
        handler->notify(method, {GameAPIEventHandler::ScriptArg(args)...});
}

} // namespace services
} // namespace gameAPI
