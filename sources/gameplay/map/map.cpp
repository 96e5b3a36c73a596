/*
 * Keeps the pathfinding grid in step with what stands on the base, and makes and ends the
 * script-backed objects that stand there. Fractional cells become grid indices through cellIndex.
 * The fill and release functions then write the cells of a footprint clipped to the grid, and the
 * placement checks read the same grid back. The queue, the loaded info and the teleports last from
 * init to shutdown, so init must run before objects are created and loadFromPlist after it.
 * Platforms must be filled before the objects on them and released after them, because both write
 * the same free and walkable flags.
 */
#include "sources/gameplay/map/map.h"

#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/vary.h"
#include "native/graphics/render.h"
#include "native/game/effects/map_objects.h"
#include "native/core/call_gate.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map_state.h"
#include "sources/gameplay/map/walls_host.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/input/input_manager.h"
#include "sources/gameplay/techs_logic/tech_update_logic.h"
#include "sources/gameplay/techs_logic/unit_tech_world.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace map {
namespace {

// Half the width and half the height of a cell's diamond, in map points. One column further adds
// kCellW to x and takes kCellH from y; one row further adds both. The origin is the point of cell
// (0, 0).
constexpr float kCellW = 35.4717f;
constexpr float kCellH = 20.503145f;
constexpr float kOriginX = 177.8868f;
constexpr float kOriginY = 1784.0251f;

// The columns i and rows j of a footprint that lie on the grid, relative to its corner.
struct Footprint {
    // The corner itself may lie off the grid. The ranges are half open, so equal ends mean that no
    // column or row is left.
    int x0, y0;
    int iBegin, iEnd, jBegin, jEnd;
};

// On a grid 84 wide, corner column -2 with size 4 gives iBegin 2 and iEnd 4, so only columns 0 and
// 1 are visited. Corner column 90 gives 0 and 0, an empty range. A negative size counts as zero.
Footprint footprint(math::Vec2 corner, int size) {
    Footprint f{cellIndex(corner.x), cellIndex(corner.y), 0, 0, 0, 0};
    // The sums are done in 64 bits because cellIndex can saturate: negating INT32_MIN, or
    // subtracting it from the width, would overflow an int.
    const int64_t w = pathfinder::getWidth(), h = pathfinder::getHeight();
    const int64_t s = size > 0 ? size : 0;
    f.iBegin = int(std::clamp<int64_t>(-int64_t(f.x0), 0, s));
    f.iEnd = int(std::clamp<int64_t>(w - f.x0, 0, s));
    f.jBegin = int(std::clamp<int64_t>(-int64_t(f.y0), 0, s));
    f.jEnd = int(std::clamp<int64_t>(h - f.y0, 0, s));
    return f;
}

// The visitor gets the grid cell and also its offset from the unclipped corner, so a footprint
// hanging over the map's edge still knows which of its cells are rim and which are inner.
template <class F> void forEachCell(math::Vec2 corner, int size, F&& visit) {
    const Footprint f = footprint(corner, size);
    for (int i = f.iBegin; i < f.iEnd; ++i)
        for (int j = f.jBegin; j < f.jEnd; ++j)
            visit(f.x0 + i, f.y0 + j, i, j);
}

bool editorCheckEstablishHere(const math::Vec2& cell, int size) {
    return checkEstablishHere(cell, size);
}

// The cell under the middle of the screen, as the camera shows it (fractional).
math::Vec2 screenCentreCell() {
    const Render* render = Render::getInstance();
    // Without a renderer the screen counts as 0 x 0, so the answer is the cell under the screen
    // point (0, 0).
    const glm::vec2 screen = render ? render->getScreenSize() : glm::vec2(0.0f, 0.0f);
    return posToCell(cameraorl::convertScreenToWorld(math::Vec2(screen.x * 0.5f, screen.y * 0.5f)));
}

// The map's side of the editor's queries, with the input manager's prebuilder and the camera's
// screen centre.
const gameAPI::EditorMapQueries kEditorQueries = {&input_manager::editorIsPrebuilderMode,
                                                  &input_manager::editorGetBuildingCell, &screenCentreCell,
                                                  &editorCheckEstablishHere};

// The health of a unit's or hero's map object, from its script.
bool unitHealth(const GameLuaObject* object, double* hp) {
    // The cast also gives null when the object has no update logic; hp is then left as the caller
    // had it.
    const auto* unit = dynamic_cast<const UnitUpdateLogic*>(object->getUpdateLogic());
    if (!unit) return false;
    *hp = double(unit->getHealth());
    return true;
}

// What sprite effects read of map objects.
const effects::MapObjectCalls kEffectCalls = {
    &cellToPos,
    [](const GameLuaObject* o) { return o->getCenterPosition(); },
    [](const GameLuaObject* o) { return o->getZ(); },
    [](const GamePosition* p) { return p->getCenterPosition(); },
    [](const GameLuaObject* o) { return o->getUpdateLogic() ? int(o->getUpdateLogic()->getType()) : -1; },
    &unitHealth,
};

// Cells along one side of a platform. When it is not positive, getSpacePlatformPositions lists
// nothing and openSpacePlatformApproaches opens nothing.
int platformSize() {
    return gameAPI::Building::getSizeByType(kBtSpacePlatform);
}

bool isMapObject(const Vary* item) {
    return dynamic_cast<const GameLuaObject*>(item) != nullptr;
}

} // namespace

State& state() {
    // Built on the first call and kept until the program ends, so nothing resets between two maps
    // unless init, shutdown or createGameObject does it by hand.
    static State instance;
    return instance;
}

void init() {
    State& s = state();
    // Info still valid here means the previous map was not shut down, or that loadFromPlist ran
    // too early.
    KIV_REPORT_MSG(!s.loadedInfo.isValid(), "!gLoadedInfo.isValid()");
    s.teleports.clear();
    vary::QueueInfo info{kQueueCapacity, 0.01f, 0.25f, "GAME_LUA_OBJECTS_VARY_QUEUE"};
    vary::createQueue(kQueue, info);
    // Scripts name queues too (a shaker, a template's sprites): the map's takes map objects only.
    vary::setAdmission(kQueue, &isMapObject);
    gameAPI::StarBaseEditor::setMapQueries(&kEditorQueries);
    gameAPI::WallsHelper::getInstance()->setHost(getWallsHost());
    effects::setMapObjectCalls(&kEffectCalls);
    // The battle's units and technologies start with the map: fresh UIDs, the technologies reach
    // the unit logics, and the camera follows the army.
    UnitUpdateLogic::resetUIDs();
    techs_logic::TechUpdateLogic::resetUIDs();
    techs_logic::installWorld(&techs_logic::unitTechWorld());
    cameraorl::setArmyCentreSource(&UnitUpdateLogic::getArmyCentre);
}

void loadFromPlist(const char* path, int storage) {
    State& s = state();
    uint32_t size = 0;
    void* data = path ? file::readData(storage, path, file::Reader::Document, &size) : nullptr;
    if (!data) KIV_LOG_INFO("file not found (%s)\n", path ? path : "");
    // The old info goes even when the new file could not be read, so getLoadedInfo never answers
    // with the previous map's data after a failed load.
    s.loadedInfo.destroy();
    if (data) {
        s.loadedInfo = plist::Elem(plist::load(data, size, plist::Kept::mapInfo));
        kiv_free(data);
    }
}

plist::Elem getLoadedInfo() {
    return state().loadedInfo;
}

void shutdown() {
    // The address of the table tells whose hook is installed: it is taken out only while it is
    // still this map's, so a hook another owner has set since stays. The effect calls, the army
    // centre and the technology world below follow the same rule.
    if (gameAPI::StarBaseEditor::getMapQueries() == &kEditorQueries)
        gameAPI::StarBaseEditor::setMapQueries(nullptr);
    // The walls being placed stand on this map: their ground rectangles go with it.
    gameAPI::WallsHelper::getInstance()->clearAll();
    gameAPI::WallsHelper::getInstance()->setHost(nullptr);
    if (effects::getMapObjectCalls() == &kEffectCalls) effects::setMapObjectCalls(nullptr);
    if (cameraorl::getArmyCentreSource() == &UnitUpdateLogic::getArmyCentre)
        cameraorl::setArmyCentreSource(nullptr);
    if (&techs_logic::world() == &techs_logic::unitTechWorld()) techs_logic::installWorld(nullptr);
    vary::destroyQueue(kQueue);
    state().loadedInfo.destroy();
    state().teleports.clear();
}

GameLuaObject* createGameObject(const char* typeName) {
    // The queue's room is checked before the script makes anything for the object.
    if (vary::getNumObjects(kQueue) >= vary::getCapacity(kQueue)) {
        // The exchange makes the warning appear once per spell of fullness. With 1024 objects
        // queued, the next call warns and later ones fail silently; once a place is free, a call
        // that gets past this check arms the warning again.
        if (!std::exchange(state().queueFullTold, true))
            KIV_LOG_WARNING("The map holds %d objects at most: '%s' and later objects are not made\n",
                            vary::getCapacity(kQueue), typeName ? typeName : "");
        return nullptr;
    }
    state().queueFullTold = false;
    auto* object = new GameLuaObject();
    // The hook may remove the object it is handed: it then goes as the hold ends, with its
    // script object told, and the caller gets null.
    luaKiv::CallScope hold;
    const luaKiv::LuaRef ref =
        luaKiv::callLuaFunc<luaKiv::LuaRef>(nullptr, "LuaCreateGameObject", typeName ? typeName : "", object);
    // The reference is stored before the removed test, so an object that the hook has already
    // removed still has a script object to tell.
    object->setLuaObj(ref);
    if (object->isRemoved()) return nullptr;
    // Only an admitted object is handed out; one the queue refuses is destroyed here, so the
    // caller has nothing to clean up after null.
    if (!KIV_REPORT_MSG(vary::add(object, kQueue), "res")) {
        object->destroy();
        return nullptr;
    }
    return object;
}

Vary** getGameObjects(unsigned* count) {
    int n = 0;
    Vary** objects = vary::getObjects(kQueue, &n);
    // The count is written only when the queue has an array. Callers start it at 0 and test the
    // pointer too, as takeGameObjectHandles does.
    if (objects && count) *count = unsigned(n);
    return objects;
}

GameLuaObject* toGameObject(Vary* item) {
    return dynamic_cast<GameLuaObject*>(item);
}

void takeGameObjectHandles(std::vector<luaKiv::ObjectHandle>* handles) {
    handles->clear();
    unsigned count = 0;
    Vary** items = getGameObjects(&count);
    for (unsigned i = 0; items && i < count; ++i)
        if (GameLuaObject* object = toGameObject(items[i]); object && !object->isRemoved())
            handles->push_back(luaKiv::findObjectHandle(object));
}

GameLuaObject* liveObject(luaKiv::ObjectHandle handle) {
    // The cast does no check of its own: the handle must have been taken from a GameLuaObject, as
    // takeGameObjectHandles does.
    auto* object = static_cast<GameLuaObject*>(luaKiv::resolveHandle(handle));
    return object && !object->isRemoved() ? object : nullptr;
}

GameLuaObject* getObjectAt(math::Vec2 cell) {
    return pathfinder::getObjectAt(cellIndex(cell.x), cellIndex(cell.y));
}

void destroyGameObject(GameLuaObject* object) {
    if (!object) return;
    // The object leaves the queue before its destruction starts, so a walk over the queue begun
    // from within destroy no longer meets it.
    vary::remove(object);
    object->destroy();
}

// Cell (3, 5) is 8 steps of kCellW right of the origin and 5 - 3 = 2 steps of kCellH from it in y,
// which gives about (461.66, 1825.03).
math::Vec2 cellToPos(math::Vec2 c) {
    return math::Vec2((kOriginX + c.x * kCellW) + c.y * kCellW, (kOriginY + c.y * kCellH) - c.x * kCellH);
}

// Inverse of cellToPos: u is column plus row and v is row minus column. For u = 8 and v = 2 the
// cell is ((8 - 2) / 2, (2 + 8) / 2) = (3, 5).
math::Vec2 posToCell(math::Vec2 p) {
    const float u = (p.x - kOriginX) / kCellW;
    const float v = (p.y - kOriginY) / kCellH;
    return math::Vec2((u - v) / 2.0f, (v + u) / 2.0f);
}

// For offsets between cells, so the origin is left out: (1, 1) becomes about (70.94, 0), a purely
// horizontal move.
math::Vec2 scaleCellToMap(math::Vec2 d) {
    return math::Vec2(kCellW * d.x + kCellW * d.y, kCellH * d.y - kCellH * d.x);
}

math::Vec2 getCellSizes() {
    return math::Vec2(kCellW, kCellH);
}

math::Vec2 getMapSize() {
    return math::Vec2(float(kGridSize), float(kGridSize));
}

math::Vec2 getMapSizeInPoints() {
    return math::Vec2(6144.0f, 3601.0f);
}

math::Vec2 clampCellToMap(math::Vec2 c) {
    const float w = float(kGridSize), h = float(kGridSize);
    const bool xInside = c.x >= 0.0f && c.x < w;
    const bool yInside = c.y >= 0.0f && c.y < h;
    // Only a cell outside on exactly one axis is moved: (-3, 10) becomes (0, 10) and (90, 10)
    // becomes (83, 10), while (-3, 90) comes back unchanged. The result is therefore not certain
    // to be on the map.
    if (xInside == yInside) return c;
    if (yInside) {
        if (c.x < 0.0f)
            c.x = 0.0f;
        else if (c.x >= w)
            c.x = w - 1.0f;
    } else {
        if (c.y < 0.0f)
            c.y = 0.0f;
        else if (c.y >= h)
            c.y = h - 1.0f;
    }
    return c;
}

bool isCellOutOfSpace(math::Vec2 c) {
    // Written as a negated inside test so that NaN counts as outside. The value is not truncated
    // first: -0.5 is outside here, though cellIndex would make it column 0.
    return !(c.x >= 0.0f && c.x < float(pathfinder::getWidth()) && c.y >= 0.0f &&
             c.y < float(pathfinder::getHeight()));
}

bool isCellPassable(math::Vec2 c) {
    const int x = cellIndex(c.x), y = cellIndex(c.y);
    // Walls are asked for separately, so a cell flagged walkable is still not passable while a
    // wall stands on it.
    return pathfinder::isWalkable(x, y) && !pathfinder::isWall(x, y);
}

int convertFromServer(int value) {
    return value + kServerOffset;
}

int convertToServer(int value) {
    return value - kServerOffset;
}

math::Vec2 getCellFromServer(int x, int y) {
    return math::Vec2(float(x + kServerOffset), float(y + kServerOffset));
}

int cellIndex(float value) {
    // Converting NaN or a value beyond the int range is undefined in C++, so these cases are
    // settled before the cast. float(INT32_MAX) rounds up to 2147483648, which is why the upper
    // test includes equality.
    if (std::isnan(value)) return 0;
    if (value <= float(INT32_MIN)) return INT32_MIN;
    if (value >= float(INT32_MAX)) return INT32_MAX;
    return int(value);
}

bool isSaneCoordinate(float value) {
    return std::isfinite(value) && std::fabs(value) < 1.0e6f;
}

void fillCellsWithObject(math::Vec2 corner, int size, GameLuaObject* object) {
    if (!object) return;
    if (!KIV_REPORT_MSG(!object->isSpacePlatform(), "!\"Try to fill cells with space platform!\"")) return;
    const bool answer = object->isWalkable();
    forEachCell(corner, size, [&](int x, int y, int i, int j) {
        // Objects of size 3 and up keep a walkable rim: at size 3 only the middle cell takes the
        // object's answer, at size 4 the middle 2 x 2. Smaller ones have no inner cell, so all
        // their cells take it. The rim is still not free, so nothing can be established there.
        const bool inner = i > 0 && i < size - 1 && j > 0 && j < size - 1;
        const bool walkable = size <= 2 || inner ? answer : true;
        pathfinder::setObject(x, y, object);
        pathfinder::setFree(x, y, false);
        pathfinder::setWalkable(x, y, walkable);
    });
}

void fillCellsWithObjectType(math::Vec2 corner, int size, int objectType) {
    forEachCell(corner, size, [&](int x, int y, int, int) { pathfinder::setObjectType(x, y, objectType); });
}

void fillCellsWithSpacePlatform(math::Vec2 corner, int size, GameLuaObject* platform) {
    if (!platform) return;
    if (!KIV_REPORT_MSG(platform->isSpacePlatform(), "!\"Try to fill cells with object!\"")) return;
    // A platform at level 0 is entered in the grid but its cells stay closed to walking and
    // building; it has to be filled again once its level rises. Its update logic must exist by
    // now.
    const bool open = platform->getUpdateLogic()->getBuildingLevel() > 0;
    forEachCell(corner, size, [&](int x, int y, int, int) {
        pathfinder::setSpacePlatform(x, y, platform);
        pathfinder::setFree(x, y, open);
        pathfinder::setWalkable(x, y, open);
    });
}

// Walkability is left alone here, unlike in fillCellsWithObject; the cells get a weight instead.
// Release them with releaseCellsWithWeight, which resets that weight.
void fillCellsWithWeight(math::Vec2 corner, int size, int weight, GameLuaObject* object) {
    forEachCell(corner, size, [&](int x, int y, int, int) {
        pathfinder::setObject(x, y, object);
        pathfinder::setFree(x, y, false);
        pathfinder::setWeight(x, y, float(weight));
    });
}

void releaseCellsWithObject(math::Vec2 corner, int size) {
    forEachCell(corner, size, [&](int x, int y, int, int) {
        pathfinder::setObject(x, y, nullptr);
        pathfinder::setWalkable(x, y, true);
        pathfinder::setFree(x, y, true);
    });
}

// Without a platform the cells are closed again. An object released on them afterwards would make
// them walkable and free, so objects go first.
void releaseCellsWithSpacePlatform(math::Vec2 corner, int size) {
    forEachCell(corner, size, [&](int x, int y, int, int) {
        pathfinder::setSpacePlatform(x, y, nullptr);
        pathfinder::setWalkable(x, y, false);
        pathfinder::setFree(x, y, false);
    });
}

void releaseCellsWithWeight(math::Vec2 corner, int size) {
    forEachCell(corner, size, [&](int x, int y, int, int) {
        pathfinder::setObject(x, y, nullptr);
        pathfinder::setFree(x, y, true);
        pathfinder::setWeight(x, y, 0.0f);
    });
}

bool checkEstablishHere(math::Vec2 corner, int size) {
    return checkEstablishHereVec2(corner, math::Vec2(float(size), float(size)));
}

bool checkEstablishHereVec2(math::Vec2 corner, math::Vec2 footprint) {
    const int x0 = cellIndex(corner.x), y0 = cellIndex(corner.y);
    const float w = footprint.x, h = footprint.y;
    if (x0 < kBaseFirst || y0 < kBaseFirst) return false;
    // Compared as floats, as the footprint is; NaN never passes.
    if (!(float(x0) + w - 1.0f < float(kBaseLast + 1)) || !(float(y0) + h - 1.0f < float(kBaseLast + 1)))
        return false;
    for (int i = 0; float(i) < w; ++i)
        for (int j = 0; float(j) < h; ++j)
            if (!pathfinder::isWalkable(x0 + i, y0 + j) || !pathfinder::isFree(x0 + i, y0 + j)) return false;
    return true;
}

bool checkEstablishPlatformHere(math::Vec2 corner, int s, bool requireNeighbour) {
    // 64 bits keep the far corner from overflowing when the near one is saturated or the size is
    // huge.
    const int64_t x0 = cellIndex(corner.x), y0 = cellIndex(corner.y);
    const int64_t x1 = x0 + s - 1, y1 = y0 + s - 1;
    if (x0 < kBaseFirst || y0 < kBaseFirst || x1 > kBaseLast || y1 > kBaseLast || s <= 0) return false;
    // Four corners are enough when the platforms already placed have the same size: two equal
    // squares cannot overlap without a corner of the new one lying in the old one.
    if (pathfinder::getSpacePlatform(int(x0), int(y0)) || pathfinder::getSpacePlatform(int(x1), int(y0)) ||
        pathfinder::getSpacePlatform(int(x0), int(y1)) || pathfinder::getSpacePlatform(int(x1), int(y1)))
        return false;
    if (!requireNeighbour) return true;
    std::vector<math::Vec2> list = getSpacePlatformPositions();
    if (list.empty()) return true;
    list.push_back(corner);
    // Every platform, the new one included, must share part of an edge with another. With s = 4,
    // (10, 10) and (14, 12) touch, as dx is 4 and dy is 2; (14, 14) meets only at a corner and
    // does not count. Comparing a platform with itself gives 0 and 0, which never matches.
    // Separate groups pass as long as none is a single platform.
    for (const math::Vec2& a : list) {
        const int ax = cellIndex(a.x), ay = cellIndex(a.y);
        bool found = false;
        for (const math::Vec2& b : list) {
            const int dx = std::abs(ax - cellIndex(b.x)), dy = std::abs(ay - cellIndex(b.y));
            if ((dx == s && dy < s) || (dy == s && dx < s)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

GameLuaObject* getSpacePlatformAt(math::Vec2 cell) {
    return pathfinder::getSpacePlatform(cellIndex(cell.x), cellIndex(cell.y));
}

std::vector<math::Vec2> getSpacePlatformPositions() {
    std::vector<math::Vec2> list;
    const int p = platformSize();
    if (p <= 0) return list;
    // Stepping by the platform's size meets each platform once, even one off the lattice: with
    // size 4 the columns are 6, 10, 14, and a platform on columns 8 to 11 is met at 10 only. A
    // step of 0 would never end, hence the guard above.
    for (int y = kBaseFirst; y < kBaseLast + 1; y += p)
        for (int x = kBaseFirst; x < kBaseLast + 1; x += p)
            if (GameLuaObject* platform = pathfinder::getSpacePlatform(x, y))
                list.push_back(platform->getPosition());
    return list;
}

void openSpacePlatformApproaches() {
    const int p = platformSize();
    const int w = pathfinder::getWidth(), h = pathfinder::getHeight();
    // Cells of a neighbouring platform are skipped, so one still closed at level 0 is not opened
    // by the platform beside it.
    auto open = [](int x, int y) {
        if (!pathfinder::getSpacePlatform(x, y)) pathfinder::setWalkable(x, y, true);
    };
    for (const math::Vec2& corner : getSpacePlatformPositions()) {
        const int x = cellIndex(corner.x), y = cellIndex(corner.y);
        const int x1 = x + p - 1, y1 = y + p - 1;
        // Opens a strip ten cells deep on each side, as wide as the platform; the areas diagonal
        // to its corners stay as they were. A platform of size 4 at (20, 20) opens rows 10 to 19
        // and 24 to 33 over columns 20 to 23, then the same to its left and right.
        for (int k = 1; k <= 10; ++k)
            for (int c = x; c <= x1; ++c) {
                if (y - k >= 0) open(c, y - k);
                if (y1 + k < h) open(c, y1 + k);
            }
        for (int k = 1; k <= 10; ++k)
            for (int r = y; r <= y1; ++r) {
                if (x - k >= 0) open(x - k, r);
                if (x1 + k < w) open(x1 + k, r);
            }
    }
}

} // namespace map
