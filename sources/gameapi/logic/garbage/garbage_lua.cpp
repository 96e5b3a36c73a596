#include "sources/gameapi/logic/garbage/garbage_lua.h"

using gameAPI::Garbage;

// clang-format off
KIV_LUA_METHOD(Garbage, getUID, &Garbage::getUID);
KIV_LUA_METHOD(Garbage, getGarbageType, &Garbage::getGarbageType);
KIV_LUA_METHOD(Garbage, getNumCrystals, &Garbage::getNumCrystals);
KIV_LUA_METHOD(Garbage, getResourceType, &Garbage::getResourceType);
KIV_LUA_METHOD(Garbage, getResourceCount, &Garbage::getResourceCount);
KIV_LUA_METHOD(Garbage, getRemoveTime, &Garbage::getRemoveTime);
KIV_LUA_METHOD(Garbage, getRemoveRemainedTime, &Garbage::getRemoveRemainedTime);
KIV_LUA_METHOD(Garbage, isRemoving, &Garbage::isRemoving);
KIV_LUA_METHOD(Garbage, hasDrone, &Garbage::hasDrone);
KIV_LUA_METHOD(Garbage, droneUID, &Garbage::droneUID);
KIV_LUA_METHOD(Garbage, canRemove, &Garbage::canRemove);
KIV_LUA_METHOD(Garbage, startRemove, &Garbage::startRemove);
KIV_LUA_METHOD(Garbage, cancelRemove, &Garbage::cancelRemove);
KIV_LUA_METHOD(Garbage, removeInstantly, &Garbage::removeInstantly); // the value reads as gone after it
KIV_LUA_METHOD(Garbage, setFallen, &Garbage::setFallen);
KIV_LUA_METHOD(Garbage, dev_setPosition, &Garbage::dev_setPosition);
KIV_LUA_CLASS_FUNCTION(Garbage, getTypeName, &Garbage::getTypeName);
KIV_LUA_CLASS_FUNCTION(Garbage, getTypeByName, &Garbage::getTypeByName);
// clang-format on
