// A stand-in for the base map in effect tests: map objects with a centre in cells, a draw order,
// a battle logic kind and a health, attached to scripts as real map objects are, and the map's
// calls installed for as long as a FakeMap lives. Cells become points as (10 x, 10 y) + (100, 200).
#pragma once

#include "native/core/object_handles.h"
#include "native/game/effects/map_objects.h"

#include <glm/vec2.hpp>

#include <cstdint>

namespace test {

struct FakeMapObject {
    explicit FakeMapObject(glm::vec2 cell = glm::vec2(0.0f), int16_t drawOrder = 0, int logic = -1)
        : centre(cell), z(drawOrder), logicType(logic) {
        luaKiv::attachObject(this);
    }
    ~FakeMapObject() { luaKiv::detachObject(this); }
    FakeMapObject(const FakeMapObject&) = delete;
    FakeMapObject& operator=(const FakeMapObject&) = delete;

    GameLuaObject* object() { return reinterpret_cast<GameLuaObject*>(this); }
    GamePosition* position() { return reinterpret_cast<GamePosition*>(this); }

    glm::vec2 centre;
    int16_t z;
    int logicType;
    double health = 100.0;
};

inline glm::vec2 fakeCellToPos(glm::vec2 cell) {
    return cell * 10.0f + glm::vec2(100.0f, 200.0f);
}

inline const FakeMapObject* fakeOf(const void* object) {
    return static_cast<const FakeMapObject*>(object);
}

inline constexpr effects::MapObjectCalls kFakeMapCalls = {
    &fakeCellToPos,
    [](const GameLuaObject* o) { return fakeOf(o)->centre; },
    [](const GameLuaObject* o) { return fakeOf(o)->z; },
    [](const GamePosition* p) { return fakeOf(p)->centre; },
    [](const GameLuaObject* o) { return fakeOf(o)->logicType; },
    [](const GameLuaObject* o, double* health) {
        *health = fakeOf(o)->health;
        return true;
    },
};

class FakeMap {
public:
    FakeMap() { effects::setMapObjectCalls(&kFakeMapCalls); }
    ~FakeMap() { effects::setMapObjectCalls(nullptr); }
    FakeMap(const FakeMap&) = delete;
    FakeMap& operator=(const FakeMap&) = delete;
};

} // namespace test
