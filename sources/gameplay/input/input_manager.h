// What a touch on the base map means: taps and double taps on map objects, selection and
// dragging of the selected object, the editor's prebuilder, and in an attack the drops of units,
// heroes and special armies and the arming of technologies. The scripts do the drops and strikes
// (called by name); refusals go to named script notifications. What it does not consume goes on
// to the camera. Main thread only.
#pragma once

#include "native/core/input_event.h"
#include "native/math/vec.h"

class GameLuaObject;

namespace map {
class TeleportZone;
}

namespace input_manager {

constexpr int kMaxTouchCells = 12;
constexpr double kDoubleTapMs = 200.0;

// Takes that many unit places from a teleport that let units land. Installed by the teleport
// technology's logic; without it the places are not counted down.
using TeleportUse = void (*)(map::TeleportZone* teleport, int places);
void setTeleportUse(TeleportUse use);

void init();                            // resets every piece of state
void shutdown();                        // the same
void onInput(const app::InputEvent& e); // the touches the interface did not take
void update(float dt);
void onObjectDestroyed(GameLuaObject* object);

bool editorIsPrebuilderMode();
bool editorIsBuilderMode();
void editorSetPrebuilderMode();
void editorSelectScrollElem(int element);
math::Vec2 editorGetBuildingCell(); // (-1, -1) when unset

int getSpawnType();
void setSpawnType(int type); // 0..99 a unit type, 101 the mercenaries, 1000 + h a hero; -1 none
int getTechType();
void setTechType(int type);
int getArmyPlaces(int armyType); // -1 (reported) for an army with no places

void selectObject(GameLuaObject* object);
GameLuaObject* getSelectedObject();

// The cell a unit needing that many places is dropped on near the cell; false when none may be.
bool findSpawnCell(math::Vec2& cell, int places, map::TeleportZone** teleport);
math::Vec2 adjustSpawnCell(math::Vec2 cell, int places);

} // namespace input_manager
