// The unit logic's target searches and the free places it finds near itself and its targets.
#include "sources/gameplay/update_logic/unit_update_logic.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/math/math.h"
#include "native/math/random.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace unit_search {

// The priority group a unit's script names when it prefers no kind of building. findClosestTarget
// then lets a hero in range win over everything else.
constexpr int kBgNone = 0;
constexpr int kBgWall = 3;
constexpr int kBtPlasmaTower = 21;
constexpr int kBtPlasmaTowerAm = 31;
constexpr int kBtSpacePlasmaTower = 48;
constexpr int kNearTargetReach = 10; // cells each side of the point

// Squared distance, which spares the root while ordering points the same way. Callers must compare
// it with a squared range.
float distance2(math::Vec2 a, math::Vec2 b) {
    const math::Vec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

// Whether an enemy unit may pick this building. The three plasma tower types count only once they
// have appeared. Walls count only for a unit whose priority group is walls: with group 0 a wall
// (3) is refused, with group 3 it passes.
bool isCandidateBuilding(const BuildingUpdateLogic* b, int group) {
    if (!b->hasGameAPIBuilding() || b->isStateDestroyed()) return false;
    const int type = b->getBuildingType();
    if ((type == kBtPlasmaTower || type == kBtPlasmaTowerAm || type == kBtSpacePlasmaTower) &&
        !b->hasAppeared())
        return false;
    const int own = b->getBuildingGroup();
    return own == group || own != kBgWall;
}

// A null object gives an unset handle, so callers need no null check of their own.
luaKiv::ObjectHandle handleOf(GameLuaObject* object) {
    return object ? luaKiv::findObjectHandle(object) : luaKiv::ObjectHandle();
}

bool sameHandle(luaKiv::ObjectHandle a, luaKiv::ObjectHandle b) {
    return a.slot == b.slot && a.generation == b.generation;
}

} // namespace unit_search

// An enemy unit looks for buildings, any other unit for living enemy units. The range limits only
// the hero searches; the building or unit returned may be farther away.
luaKiv::LuaRef UnitUpdateLogic::findClosestTarget(float range) {
    const int group = getPriorityBuildingGroup();
    if (group == unit_search::kBgNone) {
        const luaKiv::LuaRef hero = findNearestHero(range);
        if (hero.isValid()) return hero;
    }
    const math::Vec2 centre = getCenterPosition();
    if (mIsEnemy) {
        const BuildingUpdateLogic* best = nullptr;
        bool bestMatches = false;
        float bestScore = std::numeric_limits<float>::infinity();
        bool foundPriority = false;
        const int count = BuildingUpdateLogic::getBuildingsCount();
        for (int i = 0; i < count; ++i) {
            const BuildingUpdateLogic* b = BuildingUpdateLogic::getBuilding(i);
            if (!b || !unit_search::isCandidateBuilding(b, group)) continue;
            const bool matches = b->getBuildingGroup() == group;
            const float r = b->getRadius();
            // The radius lets large buildings count as nearer. At distance 5 with radius 3 the
            // score is 25 - 9 = 16, which beats distance 4.5 with radius 1 at 20.25 - 1 = 19.25.
            const float score = unit_search::distance2(b->getCenterPosition(), centre) - r * r;
            // Score decides between buildings of equal standing, and a tie keeps the earlier one.
            // Otherwise a building of the priority group replaces any other regardless of
            // distance, and is never replaced by one outside the group.
            bool take = false;
            if (!best)
                take = true;
            else if (group == unit_search::kBgNone || matches == bestMatches)
                take = score < bestScore;
            else
                take = matches;
            if (take) {
                best = b;
                bestMatches = matches;
                bestScore = score;
                foundPriority = matches && group != unit_search::kBgNone;
            }
        }
        // With no building of the priority group left, a hero in range goes before the best
        // ordinary building found above.
        if (group != unit_search::kBgNone && !foundPriority) {
            const luaKiv::LuaRef hero = findNearestHero(range);
            if (hero.isValid()) return hero;
        }
        return best ? best->getLuaObject() : luaKiv::LuaRef();
    }
    const UnitTarget* best = nullptr;
    float bestD2 = 0.0f;
    const int count = getUnitsCount();
    for (int i = 0; i < count; ++i) {
        const UnitTarget* u = getUnit(i);
        if (u == this || u->getState() != stateAlive || !u->isEnemy()) continue;
        // A hacked hero of the enemy side is no target here; findNearestHero offers it to enemy
        // units instead.
        if (u->isHero() && u->isHacked()) continue;
        if (!u->canBeAttackedBy(mTargetType)) continue;
        const float d2 = unit_search::distance2(u->getCenterPosition(), centre);
        // The strict comparison keeps the unit created first when two are equally far, so the
        // result follows registry order.
        if (!best || bestD2 > d2) {
            best = u;
            bestD2 = d2;
        }
    }
    return best ? best->getLuaObject() : luaKiv::LuaRef();
}

// The nearest hostile living hero within range, in hero registry order.
luaKiv::LuaRef UnitUpdateLogic::findNearestHero(float range) {
    const math::Vec2 centre = getCenterPosition();
    const UnitTarget* best = nullptr;
    float bestD2 = std::numeric_limits<float>::infinity();
    const int count = HeroUpdateLogic::getHeroesCount();
    for (int i = 0; i < count; ++i) {
        const HeroUpdateLogic* h = HeroUpdateLogic::getHero(i);
        if (h == this || h->getState() != stateAlive) continue;
        // Hacking turns a hero's side around for enemy units: they leave a hacked opposing hero
        // alone and attack a hacked one of their own side.
        const bool hostile =
            (mIsEnemy != h->isEnemy() && !h->isHacked()) || (mIsEnemy && h->isEnemy() && h->isHacked());
        if (!hostile || !h->canBeAttackedBy(mTargetType)) continue;
        const float d2 = unit_search::distance2(h->getCenterPosition(), centre);
        // The limit itself is in range: for range 5, a squared distance of 25 still counts.
        if (d2 <= range * range && d2 < bestD2) {
            best = h;
            bestD2 = d2;
        }
    }
    return best ? best->getLuaObject() : luaKiv::LuaRef();
}

luaKiv::LuaRef UnitUpdateLogic::findClosestTargetOnAttackLines(bool towardsLowerY, bool towardsHigherY,
                                                               bool towardsLowerX, bool towardsHigherX) {
    if (!mPosition) return luaKiv::LuaRef();
    return pathfinder::findClosestWallOnAttackLines(mPosition->getPosition(), towardsLowerY, towardsHigherY,
                                                    towardsLowerX, towardsHigherX);
}

// Scans a square grid around the centre, keeps the points that pass and draws one of them at
// random. Each failure returns the centre itself, so the caller can't tell it from a unit that
// should stay.
math::Vec2 UnitUpdateLogic::getFreePosNearInRange(float maxRange, float minRange, float step) {
    const math::Vec2 p = getCenterPosition();
    mCandidates.clear();
    if (!KIV_REPORT_MSG(maxRange > minRange, "maxRange > minRange")) return p;
    // A step that does not advance, or one so small that the scan would not end in time, is
    // refused: the unit stays where it is.
    if (!(step > 0.0f) || !std::isfinite(maxRange) || !std::isfinite(step) ||
        !(2.0f * maxRange / step < float(kMaxScanPoints))) {
        KIV_LOG_WARNING("UnitUpdateLogic::getFreePosNearInRange: refused the step %g for the range %g\n",
                        double(step), double(maxRange));
        return p;
    }
    const float min2 = minRange * minRange;
    for (float dx = -maxRange; dx <= maxRange; dx += step)
        for (float dy = -maxRange; dy <= maxRange; dy += step) {
            const math::Vec2 c = p + math::Vec2(dx, dy);
            // The square's corners lie beyond maxRange: for 4 they are about 5.66 away. Only
            // minRange is applied as a circle.
            if (minRange > 0.0f && unit_search::distance2(c, p) < min2) continue;
            if (!map::isCellPassable(c) || pathfinder::isWallBetween(p, c, nullptr)) continue;
            mCandidates.push_back(c);
        }
    // Returning before the draw also keeps the bounds valid, and leaves the shared random sequence
    // untouched when nothing was found.
    if (mCandidates.empty()) return p;
    return mCandidates[size_t(math::logicRandom().nextInt(0, int(mCandidates.size()) - 1))];
}

// Searches the 21 by 21 cells around point for the least crowded, nearest place from which the
// target is in range, and remembers what it handed out for the current target.
math::Vec2 UnitUpdateLogic::gotoAnotherPointNearTarget(math::Vec2 point, GameLuaObject* target, float range) {
    const math::Vec2 none(-1.0f, -1.0f);
    if (!target || !map::isSaneCoordinate(point.x) || !map::isSaneCoordinate(point.y)) return none;
    // A unit without a path is treated as one that shoots over walls.
    const bool overWalls = mPath ? mPath->doesShootOverWall() : true;
    math::Vec2 best = none;
    float bestDist = -1.0f;
    int bestCount = -1;
    for (int dx = -unit_search::kNearTargetReach; dx <= unit_search::kNearTargetReach; ++dx)
        for (int dy = -unit_search::kNearTargetReach; dy <= unit_search::kNearTargetReach; ++dy) {
            const math::Vec2 c = point + math::Vec2(float(dx), float(dy));
            if (c == point || !map::isCellPassable(c)) continue;
            if (!pathfinder::targetInRange(target, c, range, overWalls)) continue;
            if (pathfinder::isWallBetween(point, c, nullptr)) continue;
            const float dist = std::sqrt(unit_search::distance2(point, c));
            const int count = pathfinder::getDestinationCount(c);
            // A later cell must be no worse in both crowding and distance. Against a best of count
            // 1 at distance 2, a free cell at distance 3 loses. Equal cells replace the best, so
            // scan order matters. The -1 can't be a real distance, since point itself is skipped.
            if (bestDist == -1.0f || (count <= bestCount && dist <= bestDist)) {
                best = c;
                bestDist = dist;
                bestCount = count;
            }
        }
    if (bestDist == -1.0f) return none;
    math::logicRandom()
        .next15(); // the draw picks from a list holding best alone; it is kept for the sequence
    const luaKiv::ObjectHandle handle = unit_search::handleOf(target);
    // The remembered points belong to one target, so a new target, or one without a handle, starts
    // an empty list.
    if (!unit_search::sameHandle(mNearTarget, handle) || !mNearTarget.isSet()) {
        mNearTarget = handle;
        mNearTargetCount = 0;
    }
    // Being offered a point a second time means the choices have run out: the list is dropped and
    // the caller gets none, so the next call starts afresh.
    for (int i = 0; i < mNearTargetCount; ++i)
        if (mNearTargetPoints[size_t(i)] == best) {
            mNearTargetCount = 0;
            mNearTarget = luaKiv::ObjectHandle();
            return none;
        }
    // With the list full the point is still returned, only not remembered.
    if (KIV_REPORT_MSG(mNearTargetCount < kMaxNearTargetPoints, "canAdd()"))
        mNearTargetPoints[size_t(mNearTargetCount++)] = best;
    return best;
}

// True when at least two other registered units stand on exactly this centre, whatever their side
// or state. One companion gives a count of 1 and is tolerated.
bool UnitUpdateLogic::mayBeNeedAnotherPosNearTarget(GameLuaObject*) {
    const math::Vec2 centre = getCenterPosition();
    int count = 0;
    const int units = getUnitsCount();
    for (int i = 0; i < units; ++i) {
        const UnitTarget* u = getUnit(i);
        if (u == this || u->getCenterPosition() != centre) continue;
        if (++count > 1) return true;
    }
    return false;
}
