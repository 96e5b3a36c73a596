/*
 * Exposes garbage to scripts, giving each entry a word for its use in battle: the queries carry
 * outside, the calls that change a piece carry refused.
 */
#include "sources/gameapi/logic/garbage/garbage_lua.h"

using gameAPI::Garbage;

// clang-format off
KIV_LUA_METHOD_IN_BATTLE(Garbage, getUID, &Garbage::getUID, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getGarbageType, &Garbage::getGarbageType, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getNumCrystals, &Garbage::getNumCrystals, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getResourceType, &Garbage::getResourceType, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getResourceCount, &Garbage::getResourceCount, outside);
// This and getRemoveRemainedTime report and return 0 when the piece has no process, so a script
// should ask isRemoving first.
KIV_LUA_METHOD_IN_BATTLE(Garbage, getRemoveTime, &Garbage::getRemoveTime, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getRemoveRemainedTime, &Garbage::getRemoveRemainedTime, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, isRemoving, &Garbage::isRemoving, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, hasDrone, &Garbage::hasDrone, outside);
// Reads -1 while no removal runs.
KIV_LUA_METHOD_IN_BATTLE(Garbage, droneUID, &Garbage::droneUID, outside);
// Worth asking before startRemove, which reports a failed check.
KIV_LUA_METHOD_IN_BATTLE(Garbage, canRemove, &Garbage::canRemove, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, startRemove, &Garbage::startRemove, refused);
KIV_LUA_METHOD_IN_BATTLE(Garbage, cancelRemove, &Garbage::cancelRemove, refused);
KIV_LUA_METHOD_IN_BATTLE(Garbage, removeInstantly, &Garbage::removeInstantly, refused); // the value reads as gone after it
KIV_LUA_METHOD_IN_BATTLE(Garbage, setFallen, &Garbage::setFallen, refused);
KIV_LUA_METHOD_IN_BATTLE(Garbage, dev_setPosition, &Garbage::dev_setPosition, refused);
// Called on the class, with no garbage object needed.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Garbage, getTypeName, &Garbage::getTypeName, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Garbage, getTypeByName, &Garbage::getTypeByName, outside);
// clang-format on
