// The map's global script functions and the methods of its script classes. Cell arguments that
// the map truncates to whole cells must be finite and within a million cells; others are refused
// with a warning and answer the neutral value.
#include "sources/gameplay/map/map_lua.h"

#include "native/core/log.h"
#include "native/lua/script_gamesprite.h"
#include "native/lua/traceback.h"
#include "sources/gameplay/map/map.h"

namespace {

// Both coordinates must pass, so a NaN from a script's division of zero by zero stops here. Past
// this point cellIndex would turn it into 0 and the call would act on a real column or row of the
// grid.
bool saneCell(math::Vec2 cell, const char* function) {
    if (map::isSaneCoordinate(cell.x) && map::isSaneCoordinate(cell.y)) return true;
    KIV_WARN_WITH_TRACEBACK("%s: refused the cell (%f, %f)\n", function, double(cell.x), double(cell.y));
    return false;
}

// A refused cell answers false, the same as a place where nothing may be established, so a script
// needs no separate error case.
bool checkEstablishHere(math::Vec2 corner, int size) {
    return saneCell(corner, "checkEstablishHere") && map::checkEstablishHere(corner, size);
}

bool checkEstablishHereVec2(math::Vec2 corner, math::Vec2 footprint) {
    return saneCell(corner, "checkEstablishHereVec2") && map::checkEstablishHereVec2(corner, footprint);
}

bool checkEstablishPlatformHere(math::Vec2 corner, int size) {
    // Scripts always ask with the neighbour rule on: the first platform may stand anywhere in the
    // base area, later ones must leave no platform without one beside it.
    return saneCell(corner, "checkEstablishPlatformHere") &&
           map::checkEstablishPlatformHere(corner, size, true);
}

// A refused cell leaves the grid untouched; the other fill and release wrappers below work the
// same way. The map's own functions clip the footprint, so a finite cell off the grid is accepted
// and writes only the part that lies on it.
void fillCellsWithObject(math::Vec2 corner, int size, GameLuaObject* object) {
    if (saneCell(corner, "fillCellsWithObject")) map::fillCellsWithObject(corner, size, object);
}

void fillCellsWithObjectType(math::Vec2 corner, int size, int type) {
    if (saneCell(corner, "fillCellsWithObjectType")) map::fillCellsWithObjectType(corner, size, type);
}

void fillCellsWithSpacePlatform(math::Vec2 corner, int size, GameLuaObject* platform) {
    if (saneCell(corner, "fillCellsWithSpacePlatform"))
        map::fillCellsWithSpacePlatform(corner, size, platform);
}

void fillCellsWithWeight(math::Vec2 corner, int size, int weight, GameLuaObject* object) {
    if (saneCell(corner, "fillCellsWithWeight")) map::fillCellsWithWeight(corner, size, weight, object);
}

void releaseCellsWithObject(math::Vec2 corner, int size) {
    if (saneCell(corner, "releaseCellsWithObject")) map::releaseCellsWithObject(corner, size);
}

void releaseCellsWithSpacePlatform(math::Vec2 corner, int size) {
    if (saneCell(corner, "releaseCellsWithSpacePlatform")) map::releaseCellsWithSpacePlatform(corner, size);
}

void releaseCellsWithWeight(math::Vec2 corner, int size) {
    if (saneCell(corner, "releaseCellsWithWeight")) map::releaseCellsWithWeight(corner, size);
}

// No check of the cell is needed: the map compares the floats without truncating them, and NaN
// answers true.
bool isCellOutOfSpace(math::Vec2 cell) {
    return map::isCellOutOfSpace(cell);
}

GameLuaObject* getObjectAt(math::Vec2 cell) {
    // The warning carries the name scripts call, map_getObjectAt, not the name of this wrapper. A
    // refused cell gives null, like a cell without an object.
    return saneCell(cell, "map_getObjectAt") ? map::getObjectAt(cell) : nullptr;
}

bool isBaseCell(math::Vec2 cell, int places) {
    // Scripts get only the yes or no; the parameter naming the covering teleport keeps its null
    // default.
    return saneCell(cell, "isBaseCell") && map::isBaseCell(cell, places);
}

GameLuaObject* createGameObject(const char* typeName) {
    return map::createGameObject(typeName);
}

bool destroyUpdateLogic(GameLuaObject& object) {
    return object.destroyUpdateLogic();
}

// Registered below as a method: the object the script calls it on arrives as the first argument.
// destroyUpdateLogic is bound in the same way.
GamePosition* getGamePosition(GameLuaObject& object) {
    return object.getGamePosition();
}

// A nil object leaves the sprite without a listener.
void setGameLuaObjectAsListener(GameSprite* sprite, GameLuaObject* object) {
    // A missing or no longer valid sprite is ignored before the object is looked at, so its
    // listener is neither set nor cleared.
    if (!sprite || !sprite->isValid()) return;
    if (object)
        object->listenTo(sprite);
    else
        sprite->setListener(nullptr);
}

// GameSprite:setListener takes a map object as gamesprite_setGameLuaObjectAsListener does: the
// sprite tells it while both live, and an ended map object leaves the sprite.
bool listenAsMapObject(void* object, GameSprite* sprite) {
    // The cast from void* holds only because this function is registered under GameLuaObject's own
    // metatable; registering it for another class would misread the pointer.
    static_cast<GameLuaObject*>(object)->listenTo(sprite);
    return true;
}

// The constant exists for its initialiser, which registers the listener class when the program's
// statics are set up. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool kMapObjectsListen =
    luaKiv::registerGameSpriteListenerClass(luaKiv::LuaClass<GameLuaObject>::kMetatable, &listenAsMapObject);

} // namespace

// The functions here that take a map object carry a battle mode, while those working on cells,
// numbers or names alone use the plain macro. A new function taking a GameLuaObject belongs with
// the first kind.
KIV_LUA_FUNCTION_IN_BATTLE(gamesprite_setGameLuaObjectAsListener, &setGameLuaObjectAsListener, outside);
// The conversions are bound straight to the map's functions: they only calculate with floats and
// never index the grid, so they need no check of the cell.
KIV_LUA_FUNCTION(cellToPos, &map::cellToPos);
KIV_LUA_FUNCTION(posToCell, &map::posToCell);
KIV_LUA_FUNCTION(scaleCellToMap, &map::scaleCellToMap);
KIV_LUA_FUNCTION(getCellSizes, &map::getCellSizes);
KIV_LUA_FUNCTION(getMapSize, &map::getMapSize);
KIV_LUA_FUNCTION(checkEstablishHere, &checkEstablishHere);
KIV_LUA_FUNCTION(checkEstablishHereVec2, &checkEstablishHereVec2);
KIV_LUA_FUNCTION(checkEstablishPlatformHere, &checkEstablishPlatformHere);
// Scripts get null when the map's queue is full, when the creation hook removed the new object, or
// when the queue refused it, so the result has to be tested before use.
KIV_LUA_FUNCTION(createGameObject, &createGameObject);
KIV_LUA_FUNCTION_IN_BATTLE(fillCellsWithObject, &fillCellsWithObject, outside);
KIV_LUA_FUNCTION(fillCellsWithObjectType, &fillCellsWithObjectType);
KIV_LUA_FUNCTION_IN_BATTLE(fillCellsWithSpacePlatform, &fillCellsWithSpacePlatform, outside);
KIV_LUA_FUNCTION_IN_BATTLE(fillCellsWithWeight, &fillCellsWithWeight, outside);
KIV_LUA_FUNCTION(releaseCellsWithObject, &releaseCellsWithObject);
KIV_LUA_FUNCTION(releaseCellsWithSpacePlatform, &releaseCellsWithSpacePlatform);
KIV_LUA_FUNCTION(releaseCellsWithWeight, &releaseCellsWithWeight);
KIV_LUA_FUNCTION(isCellOutOfSpace, &isCellOutOfSpace);
// The script name differs from the C++ one here; renaming it means changing the text passed to
// saneCell as well.
KIV_LUA_FUNCTION(map_getObjectAt, &getObjectAt);
KIV_LUA_FUNCTION(isBaseCell, &isBaseCell);
KIV_LUA_FUNCTION(map_createSprites, &map::createSprites);
KIV_LUA_FUNCTION(map_destroySprites, &map::destroySprites);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(GameLuaObject, reportsAndDefers);
// Methods that move, resize, remove or strip the object of its update logic are marked recorded;
// the getters and the event registrations are marked outside. A new method that changes the object
// should follow the first group.
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, getCenterPosition, &GameLuaObject::getCenterPosition, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, getPosition, &GameLuaObject::getPosition, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, getSize, &GameLuaObject::getSize, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, getZ, &GameLuaObject::getZ, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, getGamePosition, &getGamePosition, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, getLuaObj, &GameLuaObject::getLuaObj, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, setPosition, &GameLuaObject::setPosition, recorded);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, setPosFromCenter, &GameLuaObject::setPosFromCenter, recorded);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, setSize, &GameLuaObject::setSize, recorded);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, regEvent, &GameLuaObject::regEvent, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, unregEvent, &GameLuaObject::unregEvent, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, removeSelf, &GameLuaObject::removeSelf, recorded);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, destroyUpdateLogic, &destroyUpdateLogic, recorded);

// Scripts reach this class through GameLuaObject's getGamePosition. Its methods use the plain
// macro, without a battle mode, even where they share a name with the object's own.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(GamePosition, memberOwned);
KIV_LUA_METHOD(GamePosition, getCenterPosition, &GamePosition::getCenterPosition);
KIV_LUA_METHOD(GamePosition, getCenterPositionInPoints, &GamePosition::getCenterPositionInPoints);
KIV_LUA_METHOD(GamePosition, getPosition, &GamePosition::getPosition);
KIV_LUA_METHOD(GamePosition, getPositionInPoints, &GamePosition::getPositionInPoints);
KIV_LUA_METHOD(GamePosition, getRadius, &GamePosition::getRadius);
KIV_LUA_METHOD(GamePosition, getSize, &GamePosition::getSize);
KIV_LUA_METHOD(GamePosition, getZ, &GamePosition::getZ);
KIV_LUA_METHOD(GamePosition, setPosFromCenter, &GamePosition::setPosFromCenter);
KIV_LUA_METHOD(GamePosition, setPosition, &GamePosition::setPosition);
KIV_LUA_METHOD(GamePosition, setSize, &GamePosition::setSize);
