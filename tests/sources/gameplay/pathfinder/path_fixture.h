// Pathfinding on small ASCII grids: each fixture grid is the whole pathfinding grid, its size
// taken from the rows. Cells: '.' open, 'x' blocked by a building, '#' a wall of weight 10 (the
// wall object answers "isWall" true), 'w' a wall of weight 2, 'S' and 'E' open cells that name the
// start and the end, 'T' a cell of the target building (blocked). Paths are drawn back with '*'.
#pragma once

#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "tests/sources/gameplay/map/map_fixture.h"

#include <string>
#include <vector>

namespace test {

class PathFixture : public MapFixture {
protected:
    void TearDown() override {
        pathfinder::setSearchClock(nullptr);
        pathfinder::resetSearchBudget();
        MapFixture::TearDown();
    }

    // Makes the grid from rows; the target building covers the 'T' cells' bounding square.
    void grid(const std::vector<std::string>& rows, bool space = false) {
        mRows = rows;
        if (!vary::hasQueue(pathfinder::kRootQueue)) {
            vary::QueueInfo info = {16, 0.0f, 1.0f, "root"};
            vary::createQueue(pathfinder::kRootQueue, info);
        }
        pathfinder::shutdown();
        pathfinder::init(int(rows[0].size()), int(rows.size()), space);
        if (!mBlock) {
            mBlock = object("block", false);
            mWall = object("wall", true);
            setMethod(mWall, "isWall", "return true");
            mTarget = object("target", false);
        }
        int tx0 = 1 << 20, ty0 = 1 << 20, tx1 = -1;
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[size_t(y)].size()); ++x) {
                switch (rows[size_t(y)][size_t(x)]) {
                case 'x':
                    pathfinder::setObject(x, y, mBlock);
                    pathfinder::setWalkable(x, y, false);
                    break;
                case '#':
                    pathfinder::setObject(x, y, mWall);
                    pathfinder::setWeight(x, y, 10.0f);
                    break;
                case 'w':
                    pathfinder::setObject(x, y, mWall);
                    pathfinder::setWeight(x, y, 2.0f);
                    break;
                case 'T':
                    pathfinder::setObject(x, y, mTarget);
                    pathfinder::setWalkable(x, y, false);
                    tx0 = std::min(tx0, x), ty0 = std::min(ty0, y), tx1 = std::max(tx1, x);
                    break;
                case 'S':
                    mStart = {x, y};
                    break;
                case 'E':
                    mEnd = {x, y};
                    break;
                default:
                    break;
                }
            }
        if (tx1 >= 0) {
            mTarget->getGamePosition()->setSize(tx1 - tx0 + 1);
            mTarget->getGamePosition()->setPosition(math::Vec2(float(tx0), float(ty0)));
        }
    }

    // The grid with the points drawn as '*'.
    std::vector<std::string> draw(const std::vector<math::Vec2>& points) const {
        std::vector<std::string> rows = mRows;
        for (const math::Vec2& p : points)
            rows[size_t(p.y)][size_t(p.x)] = '*';
        return rows;
    }

    static void setMethod(GameLuaObject* o, const char* name, const char* body) {
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, o->getLuaObj().ref);
        lua_setglobal(L, "object");
        const std::string code = std::string("object.") + name + " = function(self) " + body + " end";
        run(code.c_str());
    }

    struct Cell {
        int x = -1, y = -1;
    };
    std::vector<std::string> mRows;
    Cell mStart, mEnd;
    GameLuaObject* mTarget = nullptr;
};

inline std::string joined(const std::vector<std::string>& rows) {
    std::string text = "\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

} // namespace test
