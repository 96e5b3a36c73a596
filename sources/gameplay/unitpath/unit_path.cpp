/*
 * Turns move requests into a list of points and advances a walker's position along it. gotoPos and
 * gotoTarget enter build, which runs the search; while the answer is postponed the earlier points
 * stay and update holds still, and rebuild asks again. An answered way must fit the point budget
 * shared by the live paths, then it is copied in, counted at its destination cell in the grid and
 * reported to the move log. followRecordedPath fills the same points and step state from recorded
 * bytes, so update plays both alike. Owner, target and obstacle are resolved from handles at each
 * use.
 */
#include "sources/gameplay/unitpath/unit_path.h"
#include "native/core/seams.h"

#include "native/common/config.h"
#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <algorithm>
#include <cmath>

namespace {

// Records into the current star base's attack info while it is in attack mode.
class StarBaseMoveLog : public MoveLog {
public:
    bool isRecording() override {
        const gameAPI::StarBase* base = gameAPI::getStarBase();
        return base && base->getMode() == gameAPI::StarBase::modeAttack;
    }
    void unitMove(int unitId, math::Vec2 position, const math::Vec2* points, int count,
                  float angle) override {
        // Looks the base up again, so a call made without one is dropped.
        if (gameAPI::StarBase* base = gameAPI::getStarBase())
            base->getAttackInfo()->unitMove(unitId, position, points, count, angle);
    }
};

// With 8192 paths the build stops as soon as kMaxArmyUnits reaches 7192.
static_assert(Path::kMaxLivePaths > gameAPI::AttackInfo::kMaxArmyUnits + 1000,
              "room for the defenders' and the heroes' walkers beside the largest army");

StarBaseMoveLog gStarBaseMoveLog;
seams::Slot<MoveLog*> gMoveLog({"Path::setMoveLog", seams::kNone, seams::kScene,
                                "a test double: tests record the moves"});
// Counts vector capacity, not points in use. keepRoom adjusts it and the destructor takes the rest
// off, so a change of mPoints' capacity that skips keepRoom would leave the total wrong for every
// path.
size_t gLivePoints = 0;   // the room the live paths keep for their ways, in points
bool gPointsTold = false; // the bound's line was written since the bound was last reached

// The slot starts empty; null stands for the star base's log.
MoveLog* moveLog() {
    return gMoveLog ? gMoveLog : &gStarBaseMoveLog;
}

plist::Elem pathfindingConfig() {
    const int index = config::getIndexByName("attack"); // -1 while no configs are loaded
    return index >= 0 ? config::get(index).getElement("pathfinding") : plist::Elem();
}

// A cell coordinate for the search: truncated toward zero; -1 (outside every grid) for values
// that are not numbers or lie far off the grid.
int cell(float value) {
    // The negated form also catches NaN, which fails both comparisons, and the upper limit keeps
    // the conversion to int defined. -0.5 passes and becomes 0, while -1.0 gives -1.
    if (!(value > -1.0f && value < 1.0e6f)) return -1;
    return int(value);
}

float length(math::Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

luaKiv::ObjectHandle handleOf(GameLuaObject* object) {
    return object ? luaKiv::findObjectHandle(object) : luaKiv::ObjectHandle();
}

GameLuaObject* resolve(luaKiv::ObjectHandle handle) {
    // The downcast holds because the handles resolved here were made by handleOf from a
    // GameLuaObject.
    return handle.isSet() ? static_cast<GameLuaObject*>(luaKiv::resolveHandle(handle)) : nullptr;
}

// The target must not be null; gotoTarget has checked it by then.
bool isUnitLike(const GameLuaObject* target) {
    const UpdateLogic* logic = target->getUpdateLogic();
    return logic && (logic->getType() == UpdateLogic::ltUnit || logic->getType() == UpdateLogic::ltHero);
}

} // namespace

void Path::setMoveLog(MoveLog* log) {
    gMoveLog = log;
}

namespace {

bool finite(float value, const char* function) {
    if (std::isfinite(value)) return true;
    KIV_LOG_WARNING("Path::%s: refused %g\n", function, double(value));
    return false;
}

} // namespace

void Path::setSpeed(float speed) {
    if (finite(speed, "setSpeed")) mSpeed = speed;
}

void Path::setDPS(float dps) {
    if (finite(dps, "setDPS")) mDPS = dps;
}

void Path::setAttackRange(float range) {
    if (finite(range, "setAttackRange")) mAttackRange = range;
}

Path::Path(math::Vec2 position, float speed, int attackRange, int walkerType, GameLuaObject* owner)
    : mPosition(position), mSpeed(finite(speed, "Path") ? speed : 0.0f), mWalkerType(walkerType),
      mAttackRange(float(attackRange)), mOwner(handleOf(owner)) {
    luaKiv::attachObject(this);
    const plist::Elem pathfinding = pathfindingConfig();
    // Without the entry the class defaults stay: progression 0, attacker factor 1.
    if (pathfinding.isValid()) {
        mWayProgressionCoef = pathfinding.getElement("way_progression_coef").getFloat(0.0f);
        mAttackerFactor = pathfinding.getElement("attacker_factor").getFloat(0.0f);
    }
}

Path::~Path() {
    // Must run here, while the vector still has its capacity; the grid's count is given back as
    // well, or the cell would stay claimed by a deleted walker.
    gLivePoints -= mPoints.capacity();
    releaseDestination();
    luaKiv::detachObject(this);
}

size_t Path::livePoints() {
    return gLivePoints;
}

bool Path::roomFor(size_t points) {
    const size_t room = mPoints.capacity();
    // The path's own room is already in the total, so it is taken off before the new size is
    // added. With 8,388,600 points live, a path with room for 50 that asks for 60 would make
    // 8,388,610, above the limit of 8,388,608, and is refused; a way of 50 needs no new room and
    // passes.
    if (points <= room || gLivePoints - room + points <= kMaxLivePoints) {
        gPointsTold = false;
        return true;
    }
    if (!gPointsTold)
        KIV_LOG_WARNING("Path: the live paths keep room for %zu way points; a way of %zu is refused\n",
                        gLivePoints, points);
    gPointsTold = true;
    return false;
}

void Path::keepRoom(size_t before) {
    // Callers read the capacity before they change the vector: a total of 300 with a change from
    // 20 to 32 becomes 312.
    gLivePoints = gLivePoints - before + mPoints.capacity();
}

GameLuaObject* Path::getObstacle() const {
    return resolve(mObstacle);
}

void Path::updateWayProgressionCoef(const char* name) {
    if (!name || !*name) return;
    const plist::Elem coef = pathfindingConfig().getElement(name).getElement("way_progression_coef");
    // A missing coefficient leaves the current one in force.
    if (coef.isValid()) mWayProgressionCoef = coef.getFloat(mWayProgressionCoef);
}

bool Path::gotoPos(math::Vec2 goal) {
    return build(goal, nullptr, false);
}

bool Path::gotoTarget(GameLuaObject* target) {
    if (!target) {
        KIV_LOG_WARNING("Path::gotoTarget: no target\n");
        return false;
    }
    math::Vec2 goal;
    if (isUnitLike(target)) {
        goal = target->getCenterPosition();
    } else {
        // Other objects are placed by their corner, so half the size leads to the middle: size 3
        // at (10, 10) gives (11.5, 11.5).
        const float half = float(target->getSize()) * 0.5f;
        goal = target->getPosition() + math::Vec2(half, half);
    }
    return build(goal, target, false);
}

bool Path::rebuild() {
    // The goal is the point taken at the first request, even if the target has moved since; a
    // target that has gone is passed as null.
    return build(mGoal, resolve(mTarget), true);
}

bool Path::build(math::Vec2 goal, GameLuaObject* target, bool continued) {
    if (!continued) mSearchDone = false;
    mGoal = goal;
    mTarget = handleOf(target);
    MoveLog* log = moveLog();
    // Already there: the stop is logged as a way without points, once, because clear sets
    // mStopLogged until another way is recorded. The return is false although getResult then reads
    // kPathFound.
    if (mPosition == goal) {
        if (!mStopLogged && mCanWriteToLog && log->isRecording())
            log->unitMove(mUnitID, mPosition, nullptr, 0, mAngle);
        clear();
        return false;
    }

    // The request's list is the search's own; a way that is answered is copied out of it, so a
    // path holds its own way's points and no room for the grid's.
    std::vector<math::Vec2>& points = pathfinder::wayBuffer();
    // The buffer is shared between searches and may still hold another path's way.
    points.clear();
    // Rounds each coordinate toward the goal so that the way does not begin with a step back: from
    // 3.4 the search starts at 4 for goal 8 and at 3 for goal 1.
    const math::Vec2 start(mPosition.x > goal.x ? std::floor(mPosition.x) : std::ceil(mPosition.x),
                           mPosition.y > goal.y ? std::floor(mPosition.y) : std::ceil(mPosition.y));
    const int startX = cell(start.x), startY = cell(start.y), endX = cell(goal.x), endY = cell(goal.y);
    pathfinder::PathResult answer;
    if (!continued || !mSearchDone) {
        pathfinder::findPath(answer, startX, startY, endX, endY, points, mAttackRange, mWalkerType, target,
                             mShootOverWall, !mBypassWallsPriority, mSpeed, mDPS, mAttackerFactor,
                             mWayProgressionCoef, mIsAfterBattle);
        if (answer.status != pathfinder::kPostponed) mSearchDone = true;
    }
    // With the priority on, the first search ran with the flag after mShootOverWall false. Only
    // when that finds no way is it repeated with the flag true and neutral factors.
    if (mBypassWallsPriority && answer.status == pathfinder::kNoPath)
        pathfinder::findPath(answer, startX, startY, endX, endY, points, mAttackRange, mWalkerType, target,
                             mShootOverWall, true, mSpeed, mDPS, 1.0f, 0.0f, false);

    // Fit the ends to the exact positions.
    if (answer.status == pathfinder::kPathFound && !points.empty() && length(points[0] - mPosition) > 0.01f) {
        // The first cell gives way to the exact position; a lone point is kept as the end and the
        // position goes in front of it.
        if (points.size() >= 2)
            points[0] = mPosition;
        else
            points.insert(points.begin(), mPosition);
    }
    if (answer.status == pathfinder::kPathFound && points.size() >= 2) {
        // A way that stops a cell or more short of the goal keeps its own end.
        if (length(points.back() - goal) < 1.0f) points.back() = goal;
    } else if (answer.status == pathfinder::kPathFound && points.size() == 1) {
        const float d = length(goal - points[0]);
        if (d > 0.1f && d < 1.0f) points.push_back(goal);
    }

    // Checked before the path's state changes, so a refused way is handled below like any search
    // that found none.
    if (answer.status != pathfinder::kPostponed && !roomFor(points.size())) {
        answer = pathfinder::PathResult();
        answer.status = pathfinder::kNoPath;
        points.clear();
    }

    // A postponed request also reads as unfinished, so it is not mistaken for an arrival.
    mFinished = false;
    mResult = answer;
    mObstacle = handleOf(answer.obstacle);
    if (answer.status != pathfinder::kPostponed) {
        const size_t room = mPoints.capacity();
        mPoints.assign(points.begin(), points.end()); // allocates only for a way longer than any before
        keepRoom(room);
        mStepIndex = 0;
        mStepProgress = 0.0f;
        // Needs the new points in place, since it counts the last of them.
        claimDestination();
    }
    if (answer.status == pathfinder::kPathFound) {
        if (mPoints.size() >= 2) {
            setStepSpeed(mPosition, mPoints[1]);
        } else {
            // No segment to walk: the walker stands on the point, finished, and turns toward the
            // goal.
            if (mPoints.size() == 1) setPosition(mPoints[0]);
            mFinished = true;
            setAngleTowards(start, goal);
        }
        // Comes after the heading is set, so the log gets the angle of the new way.
        if (!mPoints.empty() && log->isRecording()) {
            if (mCanWriteToLog)
                log->unitMove(mUnitID, mPosition, mPoints.data(), int(mPoints.size()), mAngle);
            mStopLogged = false;
        }
    }
    // True also covers a postponed search; isNotPostponed tells the two apart.
    return answer.status != pathfinder::kNoPath;
}

void Path::claimDestination() {
    // Giving back first keeps a path from being counted in two cells.
    releaseDestination();
    if (mPoints.empty() || !pathfinder::isInited()) return;
    mDestination = mPoints.back();
    mDestinationGrid = pathfinder::getGridId();
    pathfinder::changeDestinationCount(mDestination, true);
}

void Path::releaseDestination() {
    // A count belongs to the grid it was made in; taking it from a later grid would remove one
    // that was never added there. Zeroing the id makes a second release do nothing.
    if (mDestinationGrid != 0 && mDestinationGrid == pathfinder::getGridId())
        pathfinder::changeDestinationCount(mDestination, false);
    mDestinationGrid = 0;
}

math::Vec2 Path::update(float dt) {
    if (mResult.status == pathfinder::kPostponed) return mPosition;
    const int count = int(mPoints.size());
    if (!mFinished) {
        // Progress is a fraction of the segment. At speed 2 on a segment 4 long, mStepSpeed is
        // 0.5, so a dt of 0.5 adds 0.25; from 0.9 that gives 1.15, which moves to the next point
        // with 0.15 carried over.
        mStepProgress += dt * mStepSpeed;
        if (mStepProgress >= 1.0f) {
            mStepProgress -= 1.0f;
            ++mStepIndex;
            if (mStepIndex >= count - 1)
                mFinished = true;
            else
                setStepSpeed(mPosition, mPoints[size_t(mStepIndex + 1)]);
        }
    }
    if (count > 0) {
        if (mFinished) {
            setPosition(mPoints[size_t(std::clamp(mStepIndex, 0, count - 1))]);
        } else if (mStepIndex < count - 1) {
            const math::Vec2 a = mPoints[size_t(mStepIndex)], b = mPoints[size_t(mStepIndex + 1)];
            setPosition(a + (b - a) * mStepProgress);
        }
    }
    return mPosition;
}

void Path::followRecordedPath(math::Vec2 start, math::Vec2 end, const int8_t* data, int count, float angle) {
    mPosition = start;
    mTarget = luaKiv::ObjectHandle();
    mPoints.clear();
    releaseDestination(); // a replayed way is not counted
    // From here count is at least 0; data must hold two bytes for each point.
    if (!data || count < 0) count = 0;
    if (count > kMaxRecordedPoints) {
        KIV_LOG_WARNING("Path::followRecordedPath: %d points, %d kept\n", count, kMaxRecordedPoints);
        count = kMaxRecordedPoints;
    }
    if (!roomFor(size_t(count))) count = 0;
    const size_t room = mPoints.capacity();
    mPoints.reserve(size_t(count));
    keepRoom(room);
    for (int i = 0; i < count; ++i)
        mPoints.emplace_back(float(data[2 * i]), float(data[2 * i + 1]));
    // Recorded cells are whole numbers, so the exact end is put back here.
    if (count > 0) mPoints.back() = end;
    mStepProgress = 0.0f;
    mStepIndex = 0;
    mFinished = false;
    mResult = pathfinder::PathResult();
    mResult.status = pathfinder::kPathFound;
    mObstacle = luaKiv::ObjectHandle();
    if (mPoints.size() < 2) {
        mFinished = true;
        setAngle(angle);
        return;
    }
    // The heading is taken from the start's cell, (4, 7) for (4.6, 7.2). If that is also the
    // second point, the exact start is used, as setStepSpeed refuses equal ends.
    math::Vec2 s(std::trunc(mPosition.x), std::trunc(mPosition.y));
    if (s == mPoints[1]) s = mPosition;
    setStepSpeed(s, mPoints[1]);
}

void Path::clear() {
    // Finished together with kPathFound reads as an arrival, not as a failed search.
    mFinished = true;
    mResult = pathfinder::PathResult();
    mResult.status = pathfinder::kPathFound;
    mObstacle = luaKiv::ObjectHandle();
    mStopLogged = true;
}

void Path::setPosition(math::Vec2 p) {
    mPosition = p;
    // The path keeps its position even when the owner has gone.
    if (GameLuaObject* owner = resolve(mOwner)) owner->getGamePosition()->setPosition(p);
}

void Path::setStepSpeed(math::Vec2 s, math::Vec2 e) {
    // Equal ends have no direction and would divide by zero below; the earlier speed and heading
    // stay.
    if (s == e) {
        KIV_LOG_ERROR("s == e, mStepSpeed = %.f, mAngle = %.f, mDir = %u, s=(%.2f,%.2f) e=(%.2f,%.2f)\n",
                      double(mStepSpeed), double(mAngle), mDir, double(s.x), double(s.y), double(e.x),
                      double(e.y));
        return;
    }
    setAngleTowards(s, e);
    mStepSpeed = mSpeed / length(e - s);
}

void Path::setAngleTowards(math::Vec2 s, math::Vec2 e) {
    setAngle(std::atan2(e.y - s.y, e.x - s.x));
}

void Path::setAngle(float radians) {
    mAngle = radians;
    // Adding 4π lifts negative headings before the remainder is taken. -π/2 becomes 1.5π, which is
    // 12 steps of π/8; the added half step rounds to the nearest direction.
    double turn = std::fmod(double(radians) + 12.566370614359172, 6.283185307179586);
    if (!std::isfinite(turn)) turn = 0.0;
    if (turn < 0.0) turn += 6.283185307179586; // headings below -4π
    mDir = uint32_t(std::trunc(turn / 0.39269908169872414 + 0.5));
}
