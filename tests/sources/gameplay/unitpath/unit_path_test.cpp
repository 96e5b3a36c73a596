/*
 * Checks how Path turns a request into a list of points, walks a unit along them, replays a
 * recorded way and keeps the grid's destination counts in step. Most tests draw a grid as rows of
 * text, send a path over it and compare its points, result and heading. The fixture replaces the
 * search clock, so the time budget of a search runs out only where a test asks for it. It also
 * installs a move log shared by all paths, which stays silent until a test switches recording on.
 */
#include "sources/gameplay/unitpath/unit_path.h"

#include <gtest/gtest.h>

#include "native/common/config.h"
#include "native/core/plist/element.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "tests/sources/gameplay/pathfinder/path_fixture.h"
#include "tests/support/log_capture.h"

#include <cmath>
#include <memory>

namespace unit_path_test {

using test::joined;
using test::PathFixture;

constexpr float kPi = 3.14159265358979f;

struct Move {
    int unitId;
    math::Vec2 position;
    std::vector<math::Vec2> points;
    float angle;
};

// Keeps the moves it is told about so that a test can compare them. The recording flag is public
// so that a test can flip it between two requests.
class RecordingLog : public MoveLog {
public:
    bool isRecording() override { return recording; }
    void unitMove(int unitId, math::Vec2 position, const math::Vec2* points, int count,
                  float angle) override {
        // The points are copied, so an entry can still be compared after the path has replaced its
        // way. A count of 0 gives an entry with no points, which is how a standstill appears.
        moves.push_back({unitId, position, std::vector<math::Vec2>(points, points + count), angle});
    }
    bool recording = true;
    std::vector<Move> moves;
};

// No time passes during a search, so the budget cannot run out and the results do not depend on
// the speed of the machine.
double stoppedClock() {
    return 0.0;
}
double gFakeSeconds = 0.0;
// Time advances by the number of readings and not by the wall clock: two readings around a search
// are at least 0.02 s apart, however fast it ran.
double budgetClock() {
    gFakeSeconds += 0.02; // one search spends the whole budget
    return gFakeSeconds;
}

class UnitPathTest : public PathFixture {
protected:
    void SetUp() override {
        PathFixture::SetUp();
        plist::init();
        task::init();
        config::init();
        // Set for each test, since the test of postponed requests installs budgetClock and does
        // not put this one back itself.
        pathfinder::setSearchClock(&stoppedClock);
        Path::setMoveLog(&mLog);
        mLog.recording = false;
    }
    void TearDown() override {
        // The log is set on the class and not on one path, while mLog ends with the fixture. Left
        // in place, the pointer would dangle for paths made by later tests.
        Path::setMoveLog(nullptr);
        config::shutdown();
        task::shutdown();
        PathFixture::TearDown();
    }
    // Builds the expected points along one grid row: row({0, 1}, 5) gives (0, 5) and (1, 5).
    static std::vector<math::Vec2> row(std::initializer_list<float> xs, float y) {
        std::vector<math::Vec2> points;
        for (float x : xs)
            points.emplace_back(x, y);
        return points;
    }
    RecordingLog mLog;
};

TEST_F(UnitPathTest, WayStartsAndEndsAtTheExactPositions) {
    grid(std::vector<std::string>(10, std::string(30, '.')));
    Path path(math::Vec2(10.4f, 5.0f), 2.0f, 3, pathfinder::kDefaulWalker, nullptr);
    // With shooting over walls on, as in the next test, the way would end as soon as the goal is
    // in range. Tests that expect a way right up to the goal switch it off.
    path.setShootOverWall(false);
    EXPECT_TRUE(path.gotoPos(math::Vec2(20.5f, 5.0f)));
    EXPECT_EQ(path.getResult(), pathfinder::kPathFound);
    EXPECT_FALSE(path.isFinished());
    // The search ran from cell (11, 5) to cell (20, 5); its ends became the exact positions.
    EXPECT_EQ(path.getPoints(), row({10.4f, 12, 13, 14, 15, 16, 17, 18, 19, 20.5f}, 5.0f));
    // The first segment runs from 10.4 to 12 and is 1.6 long, so a speed of 2 covers 2 / 1.6 =
    // 1.25 of it in a second. The step speed is a share of the segment, not a distance.
    EXPECT_FLOAT_EQ(path.getStepSpeed(), 2.0f / 1.6f);
    EXPECT_EQ(path.getDir(), 0u);
}

TEST_F(UnitPathTest, ShootingOverWallsStopsWithinRangeOfTheGoal) {
    grid(std::vector<std::string>(10, std::string(30, '.')));
    Path path(math::Vec2(2.0f, 5.0f), 2.0f, 3, pathfinder::kDefaulWalker, nullptr);
    EXPECT_TRUE(path.gotoPos(math::Vec2(20.0f, 5.0f)));
    // The goal is at 20 and the range is 3, so the way ends at 20 - 3 = 17.
    EXPECT_EQ(path.getPoints().back(), math::Vec2(17, 5));
    EXPECT_EQ(path.getPoints().front(), math::Vec2(2, 5));
}

TEST_F(UnitPathTest, RequestToTheCurrentPositionFinishesAndLogsOneStandstill) {
    grid(std::vector<std::string>(5, std::string(5, '.')));
    mLog.recording = true;
    Path path(math::Vec2(2.0f, 2.0f), 2.0f, 1, pathfinder::kDefaulWalker, nullptr);
    path.setUnitID(10007);
    // False here means that there is nothing to walk. The result is still kPathFound, so the
    // return value alone does not tell a caller that the goal is out of reach.
    EXPECT_FALSE(path.gotoPos(math::Vec2(2.0f, 2.0f)));
    EXPECT_TRUE(path.isFinished());
    EXPECT_EQ(path.getResult(), pathfinder::kPathFound);
    EXPECT_FALSE(path.meetsAnObstacle());
    // Repeating the request gives the same answer but no second entry, so a unit that is told
    // again and again to stay does not fill the log.
    EXPECT_FALSE(path.gotoPos(math::Vec2(2.0f, 2.0f)));
    ASSERT_EQ(mLog.moves.size(), 1u);
    EXPECT_EQ(mLog.moves[0].unitId, 10007);
    EXPECT_TRUE(mLog.moves[0].points.empty());
}

TEST_F(UnitPathTest, WaysAreRecordedDuringAnAttackUnlessTheWalkerMayNotWrite) {
    grid(std::vector<std::string>(5, std::string(8, '.')));
    mLog.recording = true;
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, pathfinder::kDefaulWalker, nullptr);
    path.setShootOverWall(false);
    path.setUnitID(10001);
    ASSERT_TRUE(path.gotoPos(math::Vec2(3.0f, 0.0f)));
    ASSERT_EQ(mLog.moves.size(), 1u);
    EXPECT_EQ(mLog.moves[0].points, row({0, 1, 2, 3}, 0.0f));
    EXPECT_EQ(mLog.moves[0].position, math::Vec2(0, 0));
    path.setCanWriteToLog(false);
    // The goal differs from the one before, so a new way is built; it is only the entry that is
    // missing.
    ASSERT_TRUE(path.gotoPos(math::Vec2(5.0f, 0.0f)));
    EXPECT_EQ(mLog.moves.size(), 1u);
    // Now the other condition is closed: the path may write, but the log is not recording. Both
    // have to hold for an entry to be made.
    mLog.recording = false;
    path.setCanWriteToLog(true);
    ASSERT_TRUE(path.gotoPos(math::Vec2(6.0f, 0.0f)));
    EXPECT_EQ(mLog.moves.size(), 1u);
}

TEST_F(UnitPathTest, HeadingsInSixteenDirections) {
    struct Case {
        float angle;
        uint32_t dir;
    };
    // A direction is pi/8 wide and centred on its heading, so direction 1 begins at pi/16, and
    // 0.01 less still gives 0. A heading just below zero gives 16 and not 0, so the values seen
    // here run from 0 to 16. Whole turns drop out, as -5 pi gives 8 like pi, and NaN gives 0.
    const Case cases[] = {
        {0.0f, 0},     {kPi / 2, 4},          {-0.01f, 16},     {kPi, 8},      {-kPi / 2, 12}, {kPi / 8, 1},
        {kPi / 16, 1}, {kPi / 16 - 0.01f, 0}, {3 * kPi / 4, 6}, {-5 * kPi, 8}, {NAN, 0},
    };
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
    for (const Case& c : cases) {
        path.setAngle(c.angle);
        EXPECT_EQ(path.getDir(), c.dir) << c.angle;
    }
    // From (3, 3) to (3, 1) the angle is atan2(-2, 0), or -pi/2. The direction counts on round the
    // circle to 12, while the degrees keep their sign: -90, not 270.
    path.setAngleTowards(math::Vec2(3, 3), math::Vec2(3, 1));
    EXPECT_EQ(path.getDir(), 12u);
    EXPECT_FLOAT_EQ(path.getAngleDegrees(), -90.0f);
}

TEST_F(UnitPathTest, UpdateCarriesTheExcessIntoTheNextSegment) {
    grid(std::vector<std::string>(5, std::string(5, '.')));
    Path path(math::Vec2(0.0f, 0.0f), 2.0f, 1, 0, nullptr);
    // Coordinates come in pairs, x before y, so these six bytes are the points (0, 0), (1, 0) and
    // (3, 0). The count passed with them is in points, not bytes.
    const int8_t data[] = {0, 0, 1, 0, 3, 0};
    path.followRecordedPath(math::Vec2(0, 0), math::Vec2(3, 0), data, 3, 0.0f);
    ASSERT_FLOAT_EQ(path.getStepSpeed(), 2.0f);
    // 0.75 s at 2 segments a second is a progress of 1.5. The first segment takes 1, and the 0.5
    // left over counts as a share of the next one, which is 2 long: x = 1 + 0.5 * 2 = 2. Carried
    // over as a distance it would end at 1.5.
    EXPECT_EQ(path.update(0.75f), math::Vec2(2.0f, 0.0f)); // half of the segment (1, 0) .. (3, 0)
    EXPECT_EQ(path.getStepIndex(), 1);
    EXPECT_FLOAT_EQ(path.getStepProgress(), 0.5f);
    EXPECT_FALSE(path.isFinished());
    // The next step speed was taken from where the walker stood: 2 / |(3, 0) - (0, 0)|.
    EXPECT_FLOAT_EQ(path.getStepSpeed(), 2.0f / 3.0f);
    // Progress 0.5 + 0.75 * 2/3 = 1 completes the last segment. Later updates leave the walker at
    // the end.
    path.update(0.75f);
    EXPECT_TRUE(path.isFinished());
    EXPECT_EQ(path.getPosition(), math::Vec2(3, 0));
    EXPECT_EQ(path.update(1.0f), math::Vec2(3, 0));
}

TEST_F(UnitPathTest, NonFiniteValuesAreRefused) {
    grid(std::vector<std::string>(5, std::string(5, '.')));
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* name;
        void (Path::*set)(float);
        float value;
    } cases[] = {
        {"speed NaN", &Path::setSpeed, nan},       {"speed infinite", &Path::setSpeed, -inf},
        {"DPS NaN", &Path::setDPS, nan},           {"DPS infinite", &Path::setDPS, inf},
        {"range NaN", &Path::setAttackRange, nan}, {"range infinite", &Path::setAttackRange, inf},
    };
    const int8_t data[] = {0, 0, 2, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path with a speed of 2, so a value taken by mistake cannot affect
        // the next case.
        Path path(math::Vec2(0.0f, 0.0f), 2.0f, 1, 0, nullptr);
        test::LogCapture log;
        (path.*c.set)(c.value);
        EXPECT_TRUE(log.contains("refused")) << log.text();
        path.followRecordedPath(math::Vec2(0, 0), math::Vec2(2, 0), data, 2, 0.0f);
        EXPECT_FLOAT_EQ(path.getStepSpeed(), 1.0f) << "the speed of 2 kept over a segment of 2";
        // One second at speed 2 walks the whole segment of 2. In the DPS and range cases this
        // shows that the refusal left walking alone.
        path.update(1.0f);
        EXPECT_TRUE(path.isFinished());
    }
    // A path made with a speed that is not a number stands.
    Path standing(math::Vec2(0.0f, 0.0f), nan, 1, 0, nullptr);
    // A setter can keep the value it had, but a constructor has none to fall back on. The step
    // speed is therefore 0, and the walker stays at its start.
    standing.followRecordedPath(math::Vec2(0, 0), math::Vec2(2, 0), data, 2, 0.0f);
    EXPECT_EQ(standing.getStepSpeed(), 0.0f);
    EXPECT_EQ(standing.update(1.0f), math::Vec2(0, 0));
}

TEST_F(UnitPathTest, ReplayFollowsTheRecordedWay) {
    grid(std::vector<std::string>(10, std::string(10, '.')));
    GameLuaObject* owner = object("unit", true);
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, owner);
    const int8_t data[] = {2, 2, 3, 2, 4, 3, 5, 5};
    path.followRecordedPath(math::Vec2(2.4f, 2.0f), math::Vec2(5.5f, 5.5f), data, 4, 1.0f);
    // The last recorded cell, (5, 5), gives way to the exact end (5.5, 5.5). The first point stays
    // the recorded (2, 2), and the exact start appears only as the walker's position.
    EXPECT_EQ(path.getPoints(), (std::vector<math::Vec2>{{2, 2}, {3, 2}, {4, 3}, math::Vec2(5.5f, 5.5f)}));
    EXPECT_EQ(path.getPosition(), math::Vec2(2.4f, 2.0f));
    EXPECT_EQ(path.getResult(), pathfinder::kPathFound);
    EXPECT_FALSE(path.isFinished());
    // The bound keeps a walker that never arrives from hanging the test. It allows 10 s at speed 1
    // for a way between 5 and 6 long.
    for (int i = 0; i < 100 && !path.isFinished(); ++i)
        path.update(0.1f);
    EXPECT_TRUE(path.isFinished());
    EXPECT_EQ(path.getPosition(), math::Vec2(5.5f, 5.5f));
    EXPECT_EQ(owner->getPosition(), math::Vec2(5.5f, 5.5f));

    // One pair: finished at once, at the end, with the recorded heading.
    const int8_t one[] = {7, 7};
    // The end position replaces the only pair, so (7, 7) is not seen again. With no segment to
    // take a heading from, the angle passed in decides: pi gives direction 8.
    path.followRecordedPath(math::Vec2(1, 1), math::Vec2(6, 6), one, 1, kPi);
    EXPECT_TRUE(path.isFinished());
    EXPECT_EQ(path.getPoints(), std::vector<math::Vec2>{math::Vec2(6, 6)});
    EXPECT_EQ(path.getDir(), 8u);
}

TEST_F(UnitPathTest, ReplayBoundsTheRecordedCount) {
    grid(std::vector<std::string>(10, std::string(10, '.')));
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
    // The buffer holds exactly kMaxRecordedPoints pairs, so taking the count of 1000000 at its
    // word would read far past its end. It is filled with 1, so a last point of (2, 2) shows that
    // the end position is applied after the cut.
    std::vector<int8_t> data(size_t(2 * Path::kMaxRecordedPoints), 1);
    path.followRecordedPath(math::Vec2(0, 0), math::Vec2(2, 2), data.data(), 1000000, 0.0f);
    EXPECT_EQ(path.getPoints().size(), size_t(Path::kMaxRecordedPoints));
    EXPECT_EQ(path.getPoints().back(), math::Vec2(2, 2));
    // A negative count drops the way held before and leaves the path finished. Null data with a
    // positive count leaves no points either.
    path.followRecordedPath(math::Vec2(0, 0), math::Vec2(2, 2), data.data(), -5, 0.5f);
    EXPECT_TRUE(path.getPoints().empty());
    EXPECT_TRUE(path.isFinished());
    path.followRecordedPath(math::Vec2(0, 0), math::Vec2(2, 2), nullptr, 3, 0.5f);
    EXPECT_TRUE(path.getPoints().empty());
}

// A way's points are copied out of the search's list: a path has room for the longest way it held,
// not for one over the whole grid, and a shorter way after it takes no new room.
TEST_F(UnitPathTest, PointsHaveRoomForTheLongestWayHeldOnly) {
    grid(std::vector<std::string>(5, std::string(30, '.')));
    Path path(math::Vec2(2.0f, 2.0f), 1.0f, 1, 0, nullptr);
    path.setShootOverWall(false);
    struct Case {
        float goalX;
        size_t room;
    };
    // A way along the row from x = 2 to x = 20 has 19 points. The 9 points to x = 10 reuse that
    // room, the 27 to x = 28 enlarge it, and the 4 to x = 5 fit again. The capacity is compared
    // exactly, so growing by doubling, from 19 to 38, would fail.
    const Case cases[] = {{20.0f, 19}, {10.0f, 19}, {28.0f, 27}, {5.0f, 27}};
    for (const Case& c : cases) {
        ASSERT_TRUE(path.gotoPos(math::Vec2(c.goalX, 2.0f))) << c.goalX;
        EXPECT_EQ(path.getPoints().size(), size_t(c.goalX) - 1) << c.goalX;
        EXPECT_EQ(path.getPoints().capacity(), c.room) << c.goalX;
    }
    // A recorded way shares the same storage: its 4 points leave the room at 27.
    std::vector<int8_t> data(8, 1);
    path.followRecordedPath(math::Vec2(0, 0), math::Vec2(1, 1), data.data(), 4, 0.0f);
    EXPECT_EQ(path.getPoints().capacity(), size_t(27));
}

TEST_F(UnitPathTest, PostponedRequestKeepsTheOldWayUntilRebuilt) {
    grid(std::vector<std::string>(5, std::string(10, '.')));
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
    path.setShootOverWall(false);
    ASSERT_TRUE(path.gotoPos(math::Vec2(4.0f, 0.0f)));
    const std::vector<math::Vec2> first = path.getPoints();
    path.update(0.5f);
    const math::Vec2 at = path.getPosition();

    pathfinder::setSearchClock(&budgetClock);
    // The budget is renewed so that the next request is sure to search and use it up, leaving
    // nothing for the one after it.
    pathfinder::resetSearchBudget();
    ASSERT_TRUE(path.gotoPos(math::Vec2(0.0f, 4.0f))); // this search spends the budget
    ASSERT_TRUE(path.gotoPos(math::Vec2(8.0f, 4.0f)));
    EXPECT_EQ(path.getResult(), pathfinder::kPostponed);
    EXPECT_FALSE(path.isNotPostponed());
    // A postponed walker stands still: a whole second of update does not move it along the way it
    // still holds.
    EXPECT_EQ(path.update(1.0f), at);
    // True means that the request is still open, not that a way is ready. Callers have to look at
    // getResult to tell the two apart.
    EXPECT_TRUE(path.rebuild());
    EXPECT_EQ(path.getResult(), pathfinder::kPostponed);

    vary::update(0.1f); // the root queue renews the budget
    ASSERT_TRUE(path.rebuild());
    EXPECT_EQ(path.getResult(), pathfinder::kPathFound);
    EXPECT_EQ(path.getPoints().back(), math::Vec2(8, 4));
    EXPECT_NE(path.getPoints(), first);
}

TEST_F(UnitPathTest, RebuildAfterACompletedSearchDoesNotSearchAgain) {
    grid({"S.x..", "..x..", "..x.."});
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
    path.setShootOverWall(false);
    // Column 2 is blocked in every row, so the goal cannot be reached. Unlike a request to the
    // current position, which also returns false, this one leaves isFinished false and the result
    // at kNoPath.
    EXPECT_FALSE(path.gotoPos(math::Vec2(4.0f, 1.0f)));
    EXPECT_EQ(path.getResult(), pathfinder::kNoPath);
    EXPECT_FALSE(path.isFinished());
    EXPECT_TRUE(path.getPoints().empty());
    pathfinder::setWalkable(2, 1, true); // a way opens, but the request was answered
    EXPECT_FALSE(path.rebuild());
    EXPECT_TRUE(path.gotoPos(math::Vec2(4.0f, 1.0f))); // a fresh request searches
}

TEST_F(UnitPathTest, DestinationCountFollowsTheWaysEnd) {
    grid(std::vector<std::string>(6, std::string(10, '.')));
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
    path.setShootOverWall(false);
    struct Step {
        float x, y;
    };
    const Step goals[] = {{5, 0}, {5, 3}, {8, 5}};
    // A negative x marks the first round, which has no earlier goal to check.
    math::Vec2 previous(-1, -1);
    for (const Step& g : goals) {
        ASSERT_TRUE(path.gotoPos(math::Vec2(g.x, g.y)));
        EXPECT_EQ(pathfinder::getDestinationCount(math::Vec2(g.x, g.y)), 1) << g.x << "," << g.y;
        if (previous.x >= 0) {
            EXPECT_EQ(pathfinder::getDestinationCount(previous), 0) << g.x << "," << g.y;
        }
        // The cell the walker started from is not lowered below what it held.
        EXPECT_EQ(pathfinder::getDestinationCount(math::Vec2(0, 0)), 0);
        previous = math::Vec2(g.x, g.y);
        // Walking to the end makes the next request start on the cell whose count has to fall from
        // 1 to 0.
        while (!path.isFinished())
            path.update(0.25f);
    }
}

TEST_F(UnitPathTest, DestinationCountIsGivenBackWhenTheWayGoes) {
    const math::Vec2 end(5, 0);
    struct Case {
        const char* name;
        void (*action)(std::unique_ptr<Path>& path);
    };
    // Each action makes the first path lose its way while the second path keeps an equal claim on
    // the same end. The count has to go from 2 to 1: staying at 2 would mean that nothing was
    // given back, and 0 that the second path's share went too.
    const Case cases[] = {
        {"destroyed", [](std::unique_ptr<Path>& path) { path.reset(); }},
        {"no way on the next request",
         [](std::unique_ptr<Path>& path) { EXPECT_FALSE(path->gotoPos(math::Vec2(9, 2))); }},
        {"replaced by a recorded way",
         [](std::unique_ptr<Path>& path) {
             const int8_t data[] = {0, 1, 3, 1};
             path->followRecordedPath(math::Vec2(0, 1), math::Vec2(3, 1), data, 2, 0.0f);
         }},
    };
    for (const Case& c : cases) {
        // The grid is drawn anew for each case, so the counts start from zero. Cell (9, 2), the
        // goal of the second case, is blocked, so that request ends without a way.
        grid({"..........", "..........", ".......xxx", ".......x.x", ".......xxx"});
        std::unique_ptr<Path> first = std::make_unique<Path>(math::Vec2(0, 0), 1.0f, 1, 0, nullptr);
        Path second(math::Vec2(0, 1), 1.0f, 1, 0, nullptr);
        first->setShootOverWall(false);
        second.setShootOverWall(false);
        ASSERT_TRUE(first->gotoPos(end)) << c.name;
        ASSERT_TRUE(second.gotoPos(end)) << c.name;
        ASSERT_EQ(pathfinder::getDestinationCount(end), 2) << c.name;
        c.action(first);
        EXPECT_EQ(pathfinder::getDestinationCount(end), 1) << c.name;
        // After the first case the pointer is already empty. In the other two the destructor now
        // runs on a path that has given its count back, and must not lower it again.
        first.reset(); // nothing is given back twice
        EXPECT_EQ(pathfinder::getDestinationCount(end), 1) << c.name;
    }
}

TEST_F(UnitPathTest, DestinationCountOfAnEarlierGridIsNotGivenBackToANewOne) {
    grid(std::vector<std::string>(3, std::string(8, '.')));
    const math::Vec2 end(5, 0);
    auto old = std::make_unique<Path>(math::Vec2(0, 0), 1.0f, 1, 0, nullptr);
    old->setShootOverWall(false);
    ASSERT_TRUE(old->gotoPos(end));
    // A new grid starts with fresh counts, but the old path still remembers raising one at (5, 0).
    // The new path raises it to 1, and if the old path gave back its claim on destruction, the
    // count would wrongly fall to 0.
    grid(std::vector<std::string>(3, std::string(8, '.'))); // another base
    Path fresh(math::Vec2(0, 2), 1.0f, 1, 0, nullptr);
    fresh.setShootOverWall(false);
    ASSERT_TRUE(fresh.gotoPos(end));
    ASSERT_EQ(pathfinder::getDestinationCount(end), 1);
    old.reset();
    EXPECT_EQ(pathfinder::getDestinationCount(end), 1);
}

TEST_F(UnitPathTest, BypassingWallsFirstLooksForAWayWithoutThem) {
    // A cheap wall on the short way and a long way round.
    const std::vector<std::string> rows = {"SwE", ".x.", "..."};
    struct Case {
        bool bypass;
        std::vector<std::string> expected;
    };
    // Without the option the way goes straight through the wall at (1, 0), which a DPS of 100
    // makes cheap. With it the way runs (0, 0), (0, 1), (1, 2), (2, 1), (2, 0), longer but clear
    // of the wall.
    const Case cases[] = {
        {false, {"***", ".x.", "..."}},
        {true, {"*w*", "*x*", ".*."}},
    };
    for (const Case& c : cases) {
        grid(rows);
        Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
        path.setShootOverWall(false);
        path.setDPS(100.0f);
        path.setBypassWallsPriority(c.bypass);
        ASSERT_TRUE(path.gotoPos(math::Vec2(2.0f, 0.0f)));
        EXPECT_EQ(joined(draw(path.getPoints())), joined(c.expected)) << c.bypass;
    }
    // No way round: the second search crosses the wall.
    grid({"SwE", "xxx"});
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
    path.setShootOverWall(false);
    // The option is a preference and not a ban: when the search without walls finds nothing, a
    // goal behind a wall is still reached by going through it.
    path.setBypassWallsPriority(true);
    ASSERT_TRUE(path.gotoPos(math::Vec2(2.0f, 0.0f)));
    EXPECT_EQ(joined(draw(path.getPoints())), joined({"***", "xxx"}));
}

TEST_F(UnitPathTest, GoingToATargetBuildingStopsWithinRange) {
    grid({"S.........", "......TT..", "......TT.."});
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 2, 0, nullptr);
    path.setShootOverWall(false);
    ASSERT_TRUE(path.gotoTarget(mTarget));
    EXPECT_EQ(path.getResult(), pathfinder::kPathFound);
    // The goal is the middle of the footprint, (7, 2); the way stops 2 cells from the building.
    const math::Vec2 last = path.getPoints().back();
    const math::Vec2 closest = pathfinder::getClosestPointToTarget(mTarget, last);
    EXPECT_LE(std::hypot(last.x - closest.x, last.y - closest.y), 2.0f);
    // The lower bound shows that the way stops as soon as the range of 2 allows and does not run
    // on up to the building.
    EXPECT_GT(std::hypot(last.x - closest.x, last.y - closest.y), 1.0f);
}

TEST_F(UnitPathTest, AlreadyInRangeGivesAWayOfOneCellFacingTheGoal) {
    grid({"..........", "......TT..", "......TT.."});
    Path path(math::Vec2(4.0f, 1.0f), 1.0f, 2, 0, nullptr);
    path.setShootOverWall(false);
    // True although there is nothing to walk: the way of one cell counts as found and is finished
    // at once, whereas gotoPos to the current position returns false.
    ASSERT_TRUE(path.gotoTarget(mTarget)); // goal (7, 2), two cells from the building
    EXPECT_EQ(path.getPoints(), std::vector<math::Vec2>{math::Vec2(4, 1)});
    EXPECT_TRUE(path.isFinished());
    EXPECT_EQ(path.getResult(), pathfinder::kPathFound);
    // Facing from the rounded start (4, 1) to the goal (7, 2).
    EXPECT_FLOAT_EQ(path.getAngle(), std::atan2(1.0f, 3.0f));
}

TEST_F(UnitPathTest, ConfigurationGivesProgressionAndAttackerFactor) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem pathfinding = plist::Elem(root).addDict("pathfinding");
    pathfinding.addFloat("way_progression_coef", 0.25f);
    pathfinding.addFloat("attacker_factor", 2.0f);
    pathfinding.addDict("heavy").addFloat("way_progression_coef", 0.75f);
    pathfinding.addDict("empty");
    // The configuration is set before the path is made, so the 0.25 and 2.0 read first come from
    // this dictionary.
    config::set(config::getIndexByName("attack"), root, "");
    Path path(math::Vec2(0.0f, 0.0f), 1.0f, 1, 0, nullptr);
    EXPECT_FLOAT_EQ(path.getWayProgressionCoef(), 0.25f);
    EXPECT_FLOAT_EQ(path.getAttackerFactor(), 2.0f);
    // A section without the key and a section that does not exist both leave 0.25 in place, so a
    // unit type needs an entry only where it differs, as "heavy" does with 0.75.
    path.updateWayProgressionCoef("empty");
    path.updateWayProgressionCoef("");
    path.updateWayProgressionCoef("missing");
    EXPECT_FLOAT_EQ(path.getWayProgressionCoef(), 0.25f);
    path.updateWayProgressionCoef("heavy");
    EXPECT_FLOAT_EQ(path.getWayProgressionCoef(), 0.75f);
}

} // namespace unit_path_test
