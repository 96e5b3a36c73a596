// What effects need of the base map and its objects. The map sits in a higher layer: it installs
// these calls when it starts (map::init) and removes them when it stops. Effects that follow map
// objects are refused while no calls are installed. Targets are held by their script handles, so
// an effect whose target went away sees null instead of freed memory.
#pragma once

#include "native/core/object_handles.h"

#include <glm/vec2.hpp>

#include <cstdint>

class GameLuaObject;
class GamePosition;

namespace effects {

struct MapObjectCalls {
    glm::vec2 (*cellToPos)(glm::vec2 cell);                          // a cell position in map points
    glm::vec2 (*getObjectCenter)(const GameLuaObject* object);       // in cells
    int16_t (*getObjectZ)(const GameLuaObject* object);              // the object's draw order
    glm::vec2 (*getPositionCenter)(const GamePosition* position);    // in cells
    int (*getLogicType)(const GameLuaObject* object);                // UpdateLogic::LogicType, -1: none
    bool (*getLogicHealth)(const GameLuaObject* object, double* hp); // false: not known (may be null)
};

void setMapObjectCalls(const MapObjectCalls* calls); // null removes them
const MapObjectCalls* getMapObjectCalls();

// A non-owning reference to an object scripts can reach: null once the object is gone.
template <class T> class Target {
public:
    Target() = default;
    explicit Target(T* object)
        : mHandle(object ? luaKiv::findObjectHandle(object) : luaKiv::ObjectHandle{}) {}
    T* get() const { return mHandle.isSet() ? static_cast<T*>(luaKiv::resolveHandle(mHandle)) : nullptr; }
    bool isSet() const { return mHandle.isSet(); } // given at creation (it may be gone since)

private:
    luaKiv::ObjectHandle mHandle;
};

} // namespace effects
