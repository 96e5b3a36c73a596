// The battle map's camera: one position (the scaled-world point at the screen centre, kept in the
// renderer's Camera2D) and one uniform zoom factor. Pans and zooms from touches, pinches, the
// wheel and the arrow keys, glides on with inertia after a drag, animates toward scripted
// positions and scales, and can follow the attacking army. Main thread only.
#pragma once

#include "native/core/input_event.h"
#include "native/math/vec.h"

namespace cameraorl {

enum Action : int {
    aAnimate = 1, // set the target only; the update glides to it
    aForce = 2,   // apply at once and set the target
    numActions = 3,
};

// Centre cell of the attacking army's living units; false when there is none. Installed by the
// unit logic's registry when the map starts; without it the camera never follows.
using ArmyCentreSource = bool (*)(math::Vec2* centreCell);
void setArmyCentreSource(ArmyCentreSource source);
ArmyCentreSource getArmyCentreSource();

void init();     // after the map; the shell then places the camera at the map's centre
void shutdown(); // unregisters from the screen-size event, gives back the layer scale
void update(float dt);
void onInput(const app::InputEvent& e); // input the input manager did not consume
bool isMoving();                        // the current touch has become a drag

void setPos(float x, float y, Action action);                 // scaled-world position
void setScale(float scale, math::Vec2 anchor, Action action); // anchor: screen point kept fixed
void setScaleAndCenter(float scale, math::Vec2 worldPoint);   // glides, centring the point

math::Vec2 convertScreenToWorld(math::Vec2 screen);
math::Vec2 convertWorldToScreen(math::Vec2 world);
math::Vec2 getPos(); // now, not the target
float getScale();
float getMinScale();
float getMaxScale();
float getTargetScale();
math::Vec2 getTargetPos();
math::Vec2 getVelocity();
float getScalePrc(); // 0 at the smallest scale, 1 at the largest

void enableFollowingArmy(bool enable);
void setFreeze(bool freeze); // ignores touch, wheel and keys; freezing also ends a drag
void setScaleSlow(bool slow);

} // namespace cameraorl
