// A battle on the fake model: towers and buildings on positions of their own, enemy units placed
// by hand, and steps of the fixed 1/30 s.
#pragma once

#include "native/core/call_gate.h"
#include "native/math/random.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace test {

using Lines = std::vector<std::string>;
constexpr float kStep = 1.0f / 30.0f;

class TowerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        math::seedRandom(7);
        math::logicRandom().seed(7);
    }
    void TearDown() override { towers_logic::TowerLogicBase::setReplayMode(false); }

    GamePosition* place(math::Vec2 center, int size = 2) {
        positions.push_back(makePosition(center, size));
        return positions.back().get();
    }
    // A tower of a kind on the star-base tower uid (type), script object uid too.
    template <class T>
    std::unique_ptr<T> makeTower(int uid, int type, math::Vec2 center, float range = 10.0f) {
        model.addBuilding(uid, type);
        auto tower = std::make_unique<T>(place(center));
        tower->setLuaObject(luaKiv::LuaRef{uid});
        tower->setBuildingUID(unsigned(uid));
        tower->setGameAPIBaseObjectUniqueID(unsigned(uid));
        tower->setAttackRange(range);
        tower->setDPS(30.0f);
        return tower;
    }
    std::unique_ptr<BuildingUpdateLogic> makeBuilding(int uid, int type, math::Vec2 center) {
        model.addBuilding(uid, type);
        auto building = std::make_unique<BuildingUpdateLogic>(place(center));
        building->setLuaObject(luaKiv::LuaRef{uid});
        building->setBuildingUID(unsigned(uid));
        return building;
    }
    FakeUnit* addUnit(int uid, math::Vec2 center, int unitType = 0, bool flying = false) {
        units.push_back(std::make_unique<FakeUnit>(uid, center, unitType, flying));
        return units.back().get();
    }
    // As a script ends a logic's map object: out of play at once, freed at the safe point.
    template <class T> static void endLogic(std::unique_ptr<T>& logic) {
        if (!logic) return;
        logic->leavePlay();
        luaKiv::deleteLater(static_cast<UpdateLogic*>(logic.release()));
    }
    void removeUnit(FakeUnit* unit) {
        const auto it = std::find_if(units.begin(), units.end(),
                                     [unit](const std::unique_ptr<FakeUnit>& u) { return u.get() == unit; });
        if (it == units.end()) return;
        endLogic(*it);
        units.erase(it);
    }
    // Steps the logics n times; returns the step numbers (from 1) at which the log grew by shots.
    template <class... L> void run(int steps, L*... logics) {
        for (int i = 0; i < steps; ++i) {
            ++model.step;
            (logics->update(kStep), ...);
        }
    }
    Lines shotsAndTargets() {
        Lines out;
        for (const std::string& line : model.takeLog())
            out.push_back(std::to_string(model.step) + ":" + line);
        return out;
    }

    FakeBattleModel model;
    FakeScripts scripts;
    std::vector<std::unique_ptr<GamePosition>> positions;
    std::list<std::unique_ptr<FakeUnit>> units;
};

// Steps the tower and returns the steps (from 1) in which it wrote a shot.
template <class T> std::vector<int> shotSteps(FakeBattleModel& model, T* tower, int steps) {
    std::vector<int> result;
    for (int i = 1; i <= steps; ++i) {
        ++model.step;
        tower->update(kStep);
        for (const std::string& line : model.takeLog())
            if (line.rfind("shot ", 0) == 0) result.push_back(i);
    }
    return result;
}

} // namespace test
