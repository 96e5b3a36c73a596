// Building kinds of the tests that record the speed-ups asked of them ("kind uid seconds") and
// grant them while `accept` is set: a wall (for upgrades), a star port and a tech
// centre. Installed over the star base fixture's kinds for one test.
#pragma once

#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <vector>

namespace test {

struct SpeedUpLog {
    static inline std::vector<std::string> calls;
    static inline bool accept = true;
    static bool record(const char* kind, const gameAPI::Building& building, int seconds) {
        calls.push_back(std::string(kind) + " " + std::to_string(building.getUID()) + " " +
                        std::to_string(seconds));
        return accept;
    }
};

class SpeedUpBuilding : public gameAPI::Wall {
public:
    using Wall::Wall;
    bool speedUp(int seconds) override { return SpeedUpLog::record("upgrade", *this, seconds); }
};

class SpeedUpStarPort : public gameAPI::StarPort {
public:
    using StarPort::StarPort;
    bool speedUp(int seconds) override { return SpeedUpLog::record("upgrade", *this, seconds); }
    bool speedUpProduction(int seconds) override { return SpeedUpLog::record("units", *this, seconds); }
};

class SpeedUpTechCenter : public TestTechCenter {
public:
    using TestTechCenter::TestTechCenter;
    bool speedUp(int seconds) override { return SpeedUpLog::record("upgrade", *this, seconds); }
    bool speedUpProduction(int seconds) override { return SpeedUpLog::record("techs", *this, seconds); }
};

// Walls, star ports and tech centres record their speed-ups while on.
inline void registerSpeedUpKinds(bool on) {
    Building::registerMaker(Building::btWall, on ? &makeKind<SpeedUpBuilding> : nullptr);
    Building::registerMaker(Building::btStarPort, on ? &makeKind<SpeedUpStarPort> : &makeKind<TestStarPort>);
    Building::registerMaker(Building::btTechCenter,
                            on ? &makeKind<SpeedUpTechCenter> : &makeKind<TestTechCenter>);
    SpeedUpLog::calls.clear();
    SpeedUpLog::accept = true;
}

} // namespace test
