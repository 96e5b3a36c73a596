#include "sources/gameplay/techs_logic/tech_update_logic.h"
#include "sources/gameplay/update_logic/building_update_logic.h"

#include "tests/sources/gameplay/techs_logic/tech_fixture.h"
#include "tests/support/log_capture.h"

#include <cmath>
#include <limits>

namespace tech_update_logic_test {

using techs_logic::TechModule;
using techs_logic::TechUpdateLogic;
using test::Lines;
constexpr float kStep = test::kTechStep;

// A kind that notes its step effects and ends.
class ProbeTech : public techs_logic::TechUpdateLogicForDefensers {
public:
    using TechUpdateLogicForDefensers::TechUpdateLogicForDefensers;
    bool stepEffect(float) override {
        events.push_back("step");
        return true;
    }
    void end() override { events.push_back("end"); }
    int getTechType() const override { return type; }

    int type = ttFury;
    Lines events;
};

class ProbeAreaTech : public techs_logic::TechUpdateLogicForAttackers {
public:
    using TechUpdateLogicForAttackers::TechUpdateLogicForAttackers;
    bool stepEffect(float) override {
        techs_logic::forEachUnit([this](const techs_logic::TechUnit& unit) {
            visitArea(unit, techs_logic::attackDPS, [](const techs_logic::TechUnit& u, bool had) {
                if (!had) techs_logic::world().addBuff(u.uid, techs_logic::attackDPS, 1.0f, 0.0f);
                return true;
            });
        });
        return true;
    }
    void end() override { releaseUnits(techs_logic::attackDPS); }
    int getTechType() const override { return ttFury; }
};

class TechBaseTest : public test::TechFixture {};

TEST_F(TechBaseTest, TheCountdownRunsTheEffectEachStepAndEndsOnceWhenTheTimeRunsOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float liveTime;
        float dt;
        Lines perStep; // what each step ran
    };
    const Case cases[] = {
        {1.0f, 0.5f, {"step", "step", "step end", "", ""}}, // exactly 0 after two steps is not below 0
        {0.0f, 0.5f, {"step end", ""}},                     // never set: one step
        {0.05f, kStep, {"step", "step end", ""}},
        {-1.0f, 0.5f, {"", ""}}, // already ended
        {nan, 0.5f, {"", ""}},
    };
    for (const Case& c : cases) {
        auto tech = make<ProbeTech>({10.0f, 10.0f});
        tech->setLiveTime(c.liveTime);
        Lines perStep;
        for (size_t i = 0; i < c.perStep.size(); ++i) {
            tech->events.clear();
            EXPECT_TRUE(tech->update(c.dt));
            std::string ran;
            for (const std::string& e : tech->events)
                ran += (ran.empty() ? "" : " ") + e;
            perStep.push_back(ran);
        }
        EXPECT_EQ(perStep, c.perStep) << "live time " << c.liveTime << " dt " << c.dt;
    }
}

TEST_F(TechBaseTest, TheLevelSetsLiveTimeAndRadiusWithTheModulesBonuses) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float duration;
        float radius;
        std::map<int, int> module; // empty: none
        float liveTime;
        float range;
    };
    const Case cases[] = {
        {10.0f, 4.0f, {}, 10.0f, 4.0f},
        {10.0f, 4.0f, {{TechModule::aDuration, 20}, {TechModule::aRange, 50}}, 12.0f, 6.0f},
        {10.0f, 4.0f, {{TechModule::aDamage, 80}}, 10.0f, 4.0f},
        // Values that would never end or turn into healing are refused.
        {-5.0f, nan, {}, 0.0f, 0.0f},
        {10.0f, 4.0f, {{TechModule::aDuration, -300}}, 0.0f, 4.0f},
    };
    for (const Case& c : cases) {
        world.modules.clear();
        if (!c.module.empty()) world.setModule(TechUpdateLogic::ttFury, c.module);
        level("fury", 2).addFloat("duration", c.duration);
        level("fury", 2).addFloat("radius", c.radius);
        auto tech = make<ProbeTech>({10.0f, 10.0f});
        tech->setLevel(2);
        EXPECT_EQ(tech->getLevel(), 2);
        EXPECT_FLOAT_EQ(tech->getLiveTime(), c.liveTime) << c.duration;
        EXPECT_FLOAT_EQ(tech->getDuration(), c.liveTime) << c.duration;
        EXPECT_FLOAT_EQ(tech->getRange(), c.range) << c.duration;
        EXPECT_EQ(tech->getModule().present, !c.module.empty());
    }
    // A missing level record reads as 0: one step and an end.
    auto missing = make<ProbeTech>({10.0f, 10.0f});
    missing->setLevel(7);
    EXPECT_EQ(missing->getLiveTime(), 0.0f);
    EXPECT_EQ(missing->getRange(), 0.0f);
}

TEST_F(TechBaseTest, ANegativeLevelIsLoggedAndChangesNothing) {
    level("fury", 1).addFloat("duration", 8.0f);
    auto tech = make<ProbeTech>({10.0f, 10.0f});
    tech->setLevel(1);
    test::LogCapture log;
    tech->setLevel(-1);
    EXPECT_TRUE(log.contains("Wrong Tech level(-1)!"));
    EXPECT_EQ(tech->getLevel(), 1);
    EXPECT_EQ(tech->getLiveTime(), 8.0f);
}

TEST_F(TechBaseTest, SetTypeStoresOnlyTheTableTypes) {
    struct Case {
        int type;
        int stored;
        bool logged;
    };
    const Case cases[] = {{3, 3, false}, {10, 3, true}, {-1, 3, true}, {0, 0, false}, {9, 9, false}};
    auto tech = make<ProbeTech>({10.0f, 10.0f});
    EXPECT_EQ(tech->getStoredType(), TechUpdateLogic::numTechTypes);
    for (const Case& c : cases) {
        test::LogCapture log;
        tech->setType(c.type);
        EXPECT_EQ(tech->getStoredType(), c.stored) << c.type;
        EXPECT_EQ(log.contains("Wrong Tech Type(" + std::to_string(c.type) + ")!"), c.logged) << c.type;
    }
}

TEST_F(TechBaseTest, UIDsCountFromTheResetAndTheRegistryKeepsItsOrder) {
    auto first = make<ProbeTech>({1.0f, 1.0f});
    auto second = make<ProbeTech>({2.0f, 2.0f});
    auto third = make<ProbeTech>({3.0f, 3.0f});
    EXPECT_EQ(first->getUID(), 0);
    EXPECT_EQ(second->getUID(), 1);
    EXPECT_EQ(TechUpdateLogic::findByUID(1), second.get());
    first.reset();
    EXPECT_EQ(second->getUID(), 1);
    EXPECT_EQ(TechUpdateLogic::getTechsCount(), 2);
    EXPECT_EQ(TechUpdateLogic::getTech(0), second.get());
    EXPECT_EQ(TechUpdateLogic::getTech(1), third.get());
    EXPECT_EQ(TechUpdateLogic::findByUID(0), nullptr);
    third->setUID(40);
    EXPECT_EQ(TechUpdateLogic::findByUID(40), third.get());
    test::LogCapture log;
    EXPECT_EQ(TechUpdateLogic::getTech(2), nullptr);
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"index >= 0 && index < (int)msTechs.size()"}));
    EXPECT_TRUE(log.contains("TechUpdateLogic::getTech - invalid index: 2"));
    TechUpdateLogic::resetUIDs();
    EXPECT_EQ(make<ProbeTech>({1.0f, 1.0f})->getUID(), 0);
}

TEST_F(TechBaseTest, TheRegistryHoldsThirtyTwoTechnologies) {
    std::vector<std::unique_ptr<ProbeTech>> techs;
    for (int i = 0; i < TechUpdateLogic::kMaxTechs + 1; ++i)
        techs.push_back(make<ProbeTech>({1.0f, 1.0f}));
    EXPECT_EQ(TechUpdateLogic::getTechsCount(), TechUpdateLogic::kMaxTechs);
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"canAdd()"}));
    EXPECT_EQ(TechUpdateLogic::findByUID(TechUpdateLogic::kMaxTechs), nullptr);
    techs.clear();
    EXPECT_EQ(TechUpdateLogic::getTechsCount(), 0);
}

TEST_F(TechBaseTest, AnAliveTechnologyIsOneWithLiveTimeLeft) {
    struct Case {
        float liveTime;
        int askedType;
        bool alive;
    };
    const Case cases[] = {{1.0f, TechUpdateLogic::ttFury, true},
                          {0.0f, TechUpdateLogic::ttFury, false},
                          {-0.5f, TechUpdateLogic::ttFury, false},
                          {1.0f, TechUpdateLogic::ttNanoHeal, false}};
    for (const Case& c : cases) {
        auto tech = make<ProbeTech>({1.0f, 1.0f});
        tech->setLiveTime(c.liveTime);
        EXPECT_EQ(TechUpdateLogic::hasAliveTech(c.askedType), c.alive) << c.liveTime;
    }
}

TEST_F(TechBaseTest, AnInterruptedTechnologyIsReportedAndEnds) {
    auto tech = make<ProbeTech>({1.0f, 1.0f});
    tech->setUID(7);
    tech->forceEnd();
    EXPECT_EQ(world.finished, std::vector<int>{7});
    EXPECT_EQ(tech->events, Lines{"end"});
    // The countdown still runs and ends it again when the time is used up.
    tech->events.clear();
    tech->update(0.5f);
    EXPECT_EQ(tech->events, (Lines{"step", "end"}));
    EXPECT_EQ(world.finished, std::vector<int>{7});
}

TEST_F(TechBaseTest, TargetsAreTheNamedBuildingsTheKindMayAffectAndDefendingHeroes) {
    model.addBuilding(50, 16);
    model.addBuilding(51, 4);
    model.addBuilding(52, 4, 0.0f); // destroyed
    std::vector<std::unique_ptr<BuildingUpdateLogic>> buildings;
    for (int uid : {50, 51, 52}) {
        buildings.push_back(std::make_unique<BuildingUpdateLogic>(place({5.0f, 5.0f})));
        buildings.back()->setLuaObject(luaKiv::LuaRef{uid});
        buildings.back()->setBuildingUID(unsigned(uid));
    }
    world.addHero(10005, {3.0f, 3.0f}, 0, false).luaObject = luaKiv::LuaRef{70};
    world.addHero(10006, {3.0f, 3.0f}, 1, true).luaObject = luaKiv::LuaRef{71};
    world.addHero(10007, {3.0f, 3.0f}, 2, false).luaObject = luaKiv::LuaRef{72};
    world.unit(10007).state = 1; // dead heroes are named all the same
    auto tech = make<ProbeTech>({1.0f, 1.0f});
    for (int ref : {51, 52, 70, 71, 72, 99, 50, 51, 70})
        tech->addTarget(luaKiv::LuaRef{ref});
    Lines named;
    for (const auto& target : tech->getTargets())
        named.push_back(std::to_string(target.luaObject.ref) +
                        (target.heroUid >= 0 ? " hero " + std::to_string(target.heroUid) : " building"));
    EXPECT_EQ(named, (Lines{"51 building", "70 hero 10005", "72 hero 10007", "50 building"}))
        << "a target named again is struck once";
}

TEST_F(TechBaseTest, TargetsStopAtTheirCapWithOneLine) {
    constexpr int kHeroes = int(techs_logic::TechUpdateLogicForDefensers::kMaxTargets) + 10;
    for (int i = 0; i < kHeroes; ++i)
        world.addHero(20000 + i, {3.0f, 3.0f}, 0, false).luaObject = luaKiv::LuaRef{1000 + i};
    auto tech = make<ProbeTech>({1.0f, 1.0f});
    test::LogCapture log;
    for (int i = 0; i < kHeroes; ++i)
        tech->addTarget(luaKiv::LuaRef{1000 + i});
    ASSERT_EQ(tech->getTargets().size(), techs_logic::TechUpdateLogicForDefensers::kMaxTargets);
    EXPECT_EQ(tech->getTargets().back().heroUid,
              20000 + int(techs_logic::TechUpdateLogicForDefensers::kMaxTargets) - 1);
    EXPECT_EQ(log.countOf("targets at most"), 1u);
}

TEST_F(TechBaseTest, AreaMarksFollowTheUnitsAndAnyUIDIsTracked) {
    // Units with UIDs beyond the first 2048 are buffed and released like the others.
    for (int uid : {10000, 12047, 12048, 20000})
        world.addUnit(uid, {10.0f, 10.0f});
    world.addUnit(10001, {10.0f, 10.0f}, 0, false); // a defender
    auto tech = make<ProbeAreaTech>({10.0f, 10.0f});
    tech->setState(3.0f, 5.0f, 0.0f);
    tech->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"addBuff 10000 2 1 0", "addBuff 12047 2 1 0", "addBuff 12048 2 1 0",
                                   "addBuff 20000 2 1 0"}));
    EXPECT_EQ(tech->getMarkedCount(), 4);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
    world.unit(12048).center = {20.0f, 20.0f};
    world.unit(20000).state = 1; // dead: keeps mark and buff
    tech->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"removeBuff 12048 2"}));
    tech->forceEnd();
    // Released in UID order; the dead unit keeps its buff.
    EXPECT_EQ(world.take(), (Lines{"removeBuff 10000 2", "removeBuff 12047 2"}));
    EXPECT_EQ(tech->getMarkedCount(), 0);
    EXPECT_EQ(world.holders(20000, 2), 1);
}

// The marks' set: each UID once, in ascending order whatever the order of the marks.
TEST(UidSet, KeepsEachUidOnceInOrder) {
    const struct {
        const char* name;
        std::vector<int> insert;
        std::vector<int> erase;
        std::vector<int> left;
    } cases[] = {
        {"out of order", {20000, 10000, 12048, 10001}, {}, {10000, 10001, 12048, 20000}},
        {"twice", {10005, 10005, 10002}, {}, {10002, 10005}},
        {"erased, and one never there", {10000, 10001, 10002}, {10001, 99}, {10000, 10002}},
        {"more than the block reserved", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        techs_logic::UidSet set;
        std::vector<int> inserted = c.insert, left = c.left;
        if (inserted.empty()) // down from the top, past the reserve
            for (int uid = 10000 + int(techs_logic::UidSet::kReserved) * 2; uid > 10000; --uid) {
                inserted.push_back(uid);
                left.insert(left.begin(), uid);
            }
        for (int uid : inserted)
            set.insert(uid);
        for (int uid : c.erase)
            set.erase(uid);
        EXPECT_EQ(set.size(), int(left.size()));
        for (int uid : left)
            EXPECT_TRUE(set.contains(uid)) << uid;
        for (int uid : c.erase)
            EXPECT_FALSE(set.contains(uid)) << uid;
        techs_logic::UidSet other;
        other.swap(set);
        std::vector<int> held;
        for (int i = 0; i < other.size(); ++i)
            held.push_back(other.at(i));
        EXPECT_EQ(held, left);
        EXPECT_EQ(set.size(), 0);
    }
}

TEST_F(TechBaseTest, ARisingUnitLosesTheBuffWithItsMark) {
    world.addUnit(10000, {10.0f, 10.0f});
    auto tech = make<ProbeAreaTech>({10.0f, 10.0f});
    tech->setState(3.0f, 5.0f, 0.0f);
    tech->update(kStep);
    world.unit(10000).state = 1; // dies inside
    tech->update(kStep);
    world.unit(10000).state = 2; // rises
    tech->update(kStep);
    EXPECT_FALSE(tech->isUnitMarked(10000));
    EXPECT_EQ(world.holders(10000, 2), 0);
    world.unit(10000).state = 0; // alive inside again: one hold, which leaving takes back
    tech->update(kStep);
    world.unit(10000).center = {30.0f, 30.0f};
    tech->update(kStep);
    EXPECT_EQ(world.holders(10000, 2), 0);
    EXPECT_EQ(world.take(), (Lines{"addBuff 10000 2 1 0", "removeBuff 10000 2", "addBuff 10000 2 1 0",
                                   "removeBuff 10000 2"}));
}

TEST_F(TechBaseTest, ScriptObjectsAreNamedByTheirValueWhateverTheirReference) {
    createState();
    lua_State* L = luaKiv::getLuaState();
    ASSERT_TRUE(LuaFixture::run("tower = {} hero = {} other = {}"));
    std::vector<luaKiv::LuaRef> refs;
    auto refOf = [&](const char* global) {
        lua_getglobal(L, global);
        refs.push_back(luaKiv::fromLua<luaKiv::LuaRef>(L, -1));
        lua_pop(L, 1);
        return refs.back();
    };
    auto tower = makeBuilding(50, 16, {5.0f, 5.0f});
    tower->setLuaObject(refOf("tower"));
    world.addHero(10005, {3.0f, 3.0f}, 0, false).luaObject = refOf("hero");
    auto tech = make<ProbeTech>({1.0f, 1.0f});
    for (const char* named : {"other", "hero", "tower"})
        tech->addTarget(refOf(named)); // a reference of its own for each
    ASSERT_EQ(tech->getTargets().size(), 2u);
    EXPECT_EQ(tech->getTargets()[0].heroUid, 10005);
    EXPECT_EQ(tech->getTargets()[0].luaObject, world.unit(10005).luaObject);
    EXPECT_EQ(tech->getTargets()[1].luaObject, tower->getLuaObject());
    for (luaKiv::LuaRef& ref : refs)
        luaKiv::unref(ref);
}

} // namespace tech_update_logic_test
