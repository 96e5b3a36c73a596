// The map objects of a star base's scene: one scripted map object per building, garbage object and
// decoration, bound to its star-base object and established at its cell. An object that cannot be
// established goes, with its star-base object.
#pragma once

namespace gameAPI {
class BaseObjectUID;
class Building;
class Decoration;
class Garbage;
} // namespace gameAPI

namespace game {

// True when the object was established; false removes the star-base object from its base.
bool createBuildingMapObject(gameAPI::Building* building);
bool createDecorationMapObject(gameAPI::Decoration* decoration);
bool createGarbageMapObject(gameAPI::Garbage* garbage);

// The model's map-object hooks: the map object of a building or decoration the model places while
// the scene stands; false for an object of another class.
bool buildingMapObjectHook(gameAPI::BaseObjectUID* object);
bool decorationMapObjectHook(gameAPI::BaseObjectUID* object);

// The current star base's walk: a ground base's drones, buildings (headquarters to hero pads),
// garbage and decorations; a space base's platforms, then its space buildings. It walks the
// buildings and decorations the base held as it began: the model's map-object hooks stand before
// it, and make the map object of whatever a script buys or is given on the way. Garbage, which has
// no hook, is walked as its list stands, garbage made on the way included. The walk stops once a
// script released the base or tore the scene down; what it has not reached waits for the next
// scene.
void createStarBaseMapObjects();

} // namespace game
