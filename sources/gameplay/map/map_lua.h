// The script classes of the map: GameLuaObject and GamePosition (userdata that do not own their
// object and read as destroyed once it is gone).
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/map/game_lua_object.h"

#include <optional>

KIV_LUA_CLASS(GameLuaObject, "GameLuaObject");
KIV_LUA_CLASS(GamePosition, "GamePosition");

namespace map {

// Keeps the map object of a logic in use while a script's call runs an operation of the logic that
// may call back into scripts: ending the object or replacing its logic from such a callback then
// waits until the queue's next step instead of freeing the logic under the operation.
class LogicCallHold {
public:
    explicit LogicCallHold(const UpdateLogic* logic);
    LogicCallHold(const LogicCallHold&) = delete;
    LogicCallHold& operator=(const LogicCallHold&) = delete;

private:
    std::optional<GameLuaObject::Busy> mBusy;
};

} // namespace map
