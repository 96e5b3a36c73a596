// The input record of EVENT_INPUT, shared by the application core that posts it and the layers
// that read it (the interface tree, the pages).
#pragma once

#include "native/math/vec.h"

#include <cstdint>

namespace app {

constexpr int kMaxTouches = 10;

// Kinds of input record.
enum InputEventType : int32_t {
    ieTouchBegan = 0,
    ieTouchMoved = 1,
    ieTouchEnded = 2,
    ieWheel = 3,
    ieKeyDown = 4,
    ieKeyUp = 5,
    iePointerMoved = 6, // moved without a pressed button
    iePointerHover = 7, // the hover step that precedes iePointerMoved
};

// Modifier bits of an input record.
constexpr int32_t kModCtrl = 1;
constexpr int32_t kModShift = 2;
constexpr int32_t kModAlt = 4;

// The data of EVENT_INPUT. Producers clear the whole record to zero before filling it; positions
// are window client pixels.
struct InputEvent {
    int32_t type = 0; // InputEventType
    math::Vec2 touches[kMaxTouches] = {};
    math::Vec2 prevTouches[kMaxTouches] = {};
    int32_t numTouches = 0;
    math::Vec2 changedTouches[kMaxTouches] = {};
    math::Vec2 prevChangedTouches[kMaxTouches] = {};
    int32_t numChangedTouches = 0;
    math::Vec2 scrollPos{0.0f, 0.0f};   // pointer position of an ieWheel
    math::Vec2 scrollDelta{0.0f, 0.0f}; // amount of an ieWheel, the same in both components
    int32_t key = 0;                    // key code of ieKeyDown and ieKeyUp
    int32_t modifiers = 0;              // kModCtrl | kModShift | kModAlt of the keys held
};

} // namespace app
