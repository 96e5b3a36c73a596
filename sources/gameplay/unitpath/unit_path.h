// A walker's way across the base: asks the path search for a way to a point or a target, keeps
// its points and moves the walker along them at a constant speed, facing each segment with its
// heading quantised to 16 directions. During an attack each new way is recorded in the attack
// log; in a replay a recorded way is followed instead. Scripts make paths with "createPath" and
// delete them with their method "destroy". Main thread only.
#pragma once

#include "native/core/object_handles.h"
#include "native/math/vec.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"

#include <cstdint>
#include <vector>

class GameLuaObject;

// Where ways are recorded while the star base is in an attack. The default records into the
// current star base's attack info.
class MoveLog {
public:
    virtual ~MoveLog() = default;
    virtual bool isRecording() = 0; // the base is in attack mode
    virtual void unitMove(int unitId, math::Vec2 position, const math::Vec2* points, int count,
                          float angle) = 0;
};

class Path {
public:
    // The most points a recorded way may bring (the game's grid).
    static constexpr int kMaxRecordedPoints = 84 * 84;
    // The most paths "createPath" keeps alive at once in one script state: above every walker a
    // battle fields (the largest army, the defenders and the heroes).
    static constexpr int kMaxLivePaths = 8192;
    // The most way points all live paths keep room for: the cap's paths at 1,024 points each, where
    // a way across the open grid holds at most 168. A way that would take the room past it is
    // refused (no path), with one line each time the bound is reached.
    static constexpr size_t kMaxLivePoints = size_t(kMaxLivePaths) * 1024;

    // attackRange is a whole number of cells; way progression and attacker factor come from the
    // attack configuration's "pathfinding".
    Path(math::Vec2 position, float speed, int attackRange, int walkerType, GameLuaObject* owner);
    ~Path();
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    bool gotoPos(math::Vec2 goal);
    bool gotoTarget(GameLuaObject* target);
    bool rebuild(); // repeats the last request while it is postponed
    bool build(math::Vec2 goal, GameLuaObject* target, bool continued);
    math::Vec2 update(float dt); // the new position
    // Follows a recorded way: count pairs of signed 8-bit cells, the last replaced by end.
    void followRecordedPath(math::Vec2 start, math::Vec2 end, const int8_t* data, int count, float angle);
    void clear(); // stops where it is

    void setPosition(math::Vec2 p); // moves the owner's corner cell too
    void setStepSpeed(math::Vec2 s, math::Vec2 e);
    void setAngle(float radians);
    void setAngleTowards(math::Vec2 s, math::Vec2 e);
    // "way_progression_coef" of the named entry of the attack configuration's "pathfinding".
    void updateWayProgressionCoef(const char* name);

    bool isNotPostponed() const { return mResult.status != pathfinder::kPostponed; }
    math::Vec2 getPosition() const { return mPosition; }
    int getResult() const { return mResult.status; }
    bool meetsAnObstacle() const { return mResult.hasObstacle; }
    GameLuaObject* getObstacle() const; // null once it is gone
    bool isFinished() const { return mFinished; }
    float getAngle() const { return mAngle; }
    float getAngleDegrees() const { return mAngle * 57.295773f; }
    uint32_t getDir() const { return mDir; }
    const std::vector<math::Vec2>& getPoints() const { return mPoints; }
    int getStepIndex() const { return mStepIndex; }
    float getStepProgress() const { return mStepProgress; }
    float getStepSpeed() const { return mStepSpeed; }

    // Values that are not finite numbers are refused with a log line (the constructor's speed is then 0).
    void setSpeed(float speed);
    void setDPS(float dps);
    void setAttackRange(float range);
    void setWalkerType(int type) { mWalkerType = type; }
    int getWalkerType() const { return mWalkerType; }
    void setShootOverWall(bool on) { mShootOverWall = on; }
    bool doesShootOverWall() const { return mShootOverWall; }
    void setBypassWallsPriority(bool on) { mBypassWallsPriority = on; }
    void setIsAfterBattle(bool on) { mIsAfterBattle = on; }
    void setUnitID(int id) { mUnitID = id; }
    void setCanWriteToLog(bool on) { mCanWriteToLog = on; }
    void setWayProgressionCoef(float coef) { mWayProgressionCoef = coef; }
    float getWayProgressionCoef() const { return mWayProgressionCoef; }
    float getAttackerFactor() const { return mAttackerFactor; }

    // Replaces where ways are recorded (null: the star base's attack info).
    static void setMoveLog(MoveLog* log);
    // The paths "createPath" made in the current script state and not yet destroyed; the state's
    // close destroys the rest.
    static int liveCount();
    static size_t livePoints(); // the way points the live paths keep room for

private:
    // Counts the way's end in its cell (none for an empty way), giving back the earlier count.
    void claimDestination();
    void releaseDestination(); // gives back the count, when it is still the same grid's
    // Whether the path may keep room for a way of this many points within kMaxLivePoints.
    bool roomFor(size_t points);
    void keepRoom(size_t before); // counts the room's change since it was `before` points

    std::vector<math::Vec2> mPoints; // room for the longest way it has held, no more
    pathfinder::PathResult mResult;
    math::Vec2 mPosition;
    math::Vec2 mGoal{0.0f, 0.0f};
    int32_t mStepIndex = 0;
    float mStepProgress = 0.0f;
    float mSpeed;
    float mDPS = 1.0f;
    float mWayProgressionCoef = 0.0f;
    float mAttackerFactor = 1.0f;
    int32_t mWalkerType;
    float mAttackRange;
    bool mFinished = true;
    float mStepSpeed = 0.0f;
    uint32_t mDir = 0;
    float mAngle = 0.0f;
    bool mStopLogged = false;
    bool mShootOverWall = true;
    bool mBypassWallsPriority = false;
    bool mSearchDone = false;
    // Map objects are held by handle: one that goes reads as null.
    luaKiv::ObjectHandle mOwner;
    luaKiv::ObjectHandle mTarget;
    luaKiv::ObjectHandle mObstacle;
    int32_t mUnitID = -1;
    bool mIsAfterBattle = false;
    bool mCanWriteToLog = true;
    uint32_t mDestinationGrid = 0; // the grid where mDestination is counted, 0: none
    math::Vec2 mDestination{0.0f, 0.0f};
};
