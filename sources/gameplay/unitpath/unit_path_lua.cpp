// The script class Path, its constructor "createPath", the walker kinds "pathFinder" and the
// pathfinding grid's script functions.
#include "sources/gameplay/unitpath/unit_path_lua.h"

#include "native/core/log.h"
#include "native/lua/state_objects.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"

namespace {

// Scripts read these as fields of pathFinder and pass them to createPath or setWalkerType. The
// strings are the names scripts use, so changing a spelling breaks the scripts that read it.
constexpr luaKiv::EnumEntry kWalkerKinds[] = {
    {"pathFinder", "kDefaulWalker", pathfinder::kDefaulWalker},
    {"pathFinder", "kFlyWalker", pathfinder::kFlyWalker},
    {"pathFinder", "kCivilianWalker", pathfinder::kCivilianWalker},
    {"pathFinder", "kRoboMineWalker", pathfinder::kRoboMineWalker},
    {"pathFinder", "kHeroDefencer", pathfinder::kHeroDefencer},
};

// After the state's close: a unit's logic that walked it reads it as gone.
void endScriptPath(void* object) {
    // The cast relies on the registry holding what createPath made, which are Path objects.
    delete static_cast<Path*>(object);
}

// Ties the cap, the text that explains it, the script call that frees a path and the deleter for
// the leftovers into one registry.
luaKiv::StateClass
    gScriptPaths("paths", Path::kMaxLivePaths,
                 "above every walker a battle fields: the largest army, the defenders and the heroes",
                 "Path:destroy", &endScriptPath);

// Nil once the state holds kMaxLivePaths: a script that never destroys its paths is held to the
// cap, with one line each time it reaches it.
Path* createPath(math::Vec2 position, float speed, int attackRange, int walkerType, GameLuaObject* owner) {
    // Construction is passed as a lambda, so makeForState decides whether a Path is built.
    return luaKiv::makeForState(gScriptPaths, "createPath",
                                [&] { return new Path(position, speed, attackRange, walkerType, owner); });
}

void destroy(Path& path) {
    // The destructor gives back the path's point room and its destination count, so a script that
    // destroys its paths frees budget for others.
    delete &path;
}

// The 2 x 2 block from (x, y); cells beyond the int range are left out.
void setWallTargetsNumAt(Path&, int x, int y, bool increase) {
    // Sums are made in 64 bits because x + 1 would overflow an int at its maximum. For x =
    // 2147483647 the two cells at x + 1 are dropped and the two at x are still counted. The path
    // itself plays no part; the counts belong to the grid.
    const int64_t cells[4][2] = {
        {x, y}, {int64_t(x) + 1, y}, {x, int64_t(y) + 1}, {int64_t(x) + 1, int64_t(y) + 1}};
    for (const auto& c : cells)
        if (c[0] <= INT32_MAX && c[1] <= INT32_MAX)
            pathfinder::changeWallTargetsNum(int(c[0]), int(c[1]), increase);
}

void updateWayProgressionCoef(Path& path, const char* name) {
    path.updateWayProgressionCoef(name);
}

} // namespace

int Path::liveCount() {
    // Covers the paths made by createPath, whereas livePoints also counts those built directly in
    // C++.
    return int(gScriptPaths.liveCount());
}

KIV_LUA_ENUMS(kWalkerKinds);
KIV_LUA_FUNCTION_IN_BATTLE(createPath, &createPath, outside);
KIV_LUA_FUNCTION(pathFinder_getObjectAt, &pathfinder::getObjectAt);
KIV_LUA_FUNCTION(pathFinder_isCellAttackable, &pathfinder::isCellAttackable);
KIV_LUA_FUNCTION(pathFinder_findClosestWallOnAttackLines, &pathfinder::findClosestWallOnAttackLines);
KIV_LUA_FUNCTION_IN_BATTLE(getClosestPointToTarget, &pathfinder::getClosestPointToTarget, outside);
KIV_LUA_FUNCTION_IN_BATTLE(targetInRange, &pathfinder::targetInRange, outside);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Path, heldByHandle);
// Stepping is not offered to scripts: update, rebuild and followRecordedPath are left out of this
// list.
KIV_LUA_METHOD(Path, clear, &Path::clear);
KIV_LUA_METHOD_OR(Path, destroy, &destroy, noop);
// Returns true for a postponed search too, so a script needs getResult to tell it from a way that
// was found.
KIV_LUA_METHOD(Path, gotoPos, &Path::gotoPos);
KIV_LUA_METHOD_IN_BATTLE(Path, gotoTarget, &Path::gotoTarget, outside);
KIV_LUA_METHOD(Path, isFinished, &Path::isFinished);
KIV_LUA_METHOD(Path, getResult, &Path::getResult);
KIV_LUA_METHOD(Path, meetsAnObstacle, &Path::meetsAnObstacle);
KIV_LUA_METHOD(Path, getObstacle, &Path::getObstacle);
KIV_LUA_METHOD(Path, getPosition, &Path::getPosition);
// Moves the owner as well but leaves the points alone, so while a way is held the next update that
// is not postponed places the walker on it again.
KIV_LUA_METHOD(Path, setPosition, &Path::setPosition);
KIV_LUA_METHOD(Path, getAngle, &Path::getAngle);
KIV_LUA_METHOD(Path, getAngleDegrees, &Path::getAngleDegrees);
KIV_LUA_METHOD(Path, setAngle, &Path::setAngle);
KIV_LUA_METHOD(Path, getDir, &Path::getDir);
// Takes hold at the next segment, since the step speed was worked out when the current one began.
KIV_LUA_METHOD(Path, setSpeed, &Path::setSpeed);
KIV_LUA_METHOD(Path, setDPS, &Path::setDPS);
// Like the damage rate, walker type and wall settings, this is read when a search is made and does
// not change a way already found.
KIV_LUA_METHOD(Path, setAttackRange, &Path::setAttackRange);
KIV_LUA_METHOD(Path, setWalkerType, &Path::setWalkerType);
KIV_LUA_METHOD(Path, setShootOverWall, &Path::setShootOverWall);
KIV_LUA_METHOD(Path, doesShootOverWall, &Path::doesShootOverWall);
KIV_LUA_METHOD(Path, setBypassWallsPriority, &Path::setBypassWallsPriority);
KIV_LUA_METHOD(Path, setIsAfterBattle, &Path::setIsAfterBattle);
KIV_LUA_METHOD(Path, setUnitID, &Path::setUnitID);
KIV_LUA_METHOD(Path, setCanWriteToLog, &Path::setCanWriteToLog);
KIV_LUA_METHOD(Path, setWayProgressionCoef, &Path::setWayProgressionCoef);
KIV_LUA_METHOD(Path, updateWayProgressionCoef, &updateWayProgressionCoef);
KIV_LUA_METHOD(Path, setWallTargetsNumAt, &setWallTargetsNumAt);
