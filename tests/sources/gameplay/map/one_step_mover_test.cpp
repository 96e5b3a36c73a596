#include "sources/gameplay/map/one_step_mover.h"

#include <gtest/gtest.h>

#include "sources/gameplay/map/map_lua.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"

#include <random>
#include <string>

namespace one_step_mover_test {

using one_step_mover::Rect;
using test::JournalLogic;
using test::MapFixture;

// What the passes did to a group.
struct Passes {
    std::vector<uint32_t> order;
    int passes = 0;     // those that settled something
    bool cycle = false; // a pass settled nothing
    uint64_t tests = 0; // overlap tests
};

// The settle order made as the mover's rule states it, pass after pass: the entries visited by
// index, each settled when no other waiting entry's start covers its footprint now (tested in
// list order up to the first that does), the later ones moving down; a pass that settles nothing
// leaves the rest in registration order.
Passes passAfterPass(const std::vector<Rect>& now, const std::vector<Rect>& start) {
    Passes made;
    std::vector<uint32_t> pending(now.size());
    for (uint32_t i = 0; i < pending.size(); ++i)
        pending[i] = i;
    while (!pending.empty()) {
        bool settled = false;
        for (size_t i = 0; i < pending.size();) {
            bool blocked = false;
            for (size_t j = 0; j < pending.size() && !blocked; ++j)
                if (j != i) {
                    ++made.tests;
                    blocked = one_step_mover::overlaps(now[pending[i]], start[pending[j]]);
                }
            if (blocked) {
                ++i;
                continue;
            }
            made.order.push_back(pending[i]);
            pending.erase(pending.begin() + std::ptrdiff_t(i));
            settled = true;
        }
        made.passes += settled ? 1 : 0;
        if (!settled) {
            made.cycle = true;
            made.order.insert(made.order.end(), pending.begin(), pending.end());
            pending.clear();
        }
    }
    return made;
}

class OneStepMoverTest : public MapFixture {
protected:
    void TearDown() override {
        one_step_mover::clear();
        MapFixture::TearDown();
    }
    // A building of the given size at corner (x, y) whose "establishHere" is journalled.
    GameLuaObject* building(const char* name, int x, int y, int size,
                            UpdateLogic::LogicType type = UpdateLogic::ltBuilding) {
        GameLuaObject* o = object(name, false);
        o->createUpdateLogic<JournalLogic>(&mSteps, type);
        o->getGamePosition()->setSize(size);
        moveTo(o, x, y);
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, o->getLuaObj().ref);
        lua_setglobal(L, "object");
        run("object.establishHere = function(self) journal[#journal + 1] = self.typeName .. ':establishHere' "
            "end");
        return o;
    }
    static void moveTo(GameLuaObject* o, int x, int y) {
        o->getGamePosition()->setPosition(math::Vec2(float(x), float(y)));
    }
    // Makes the building a script's "makeBuilding"(name, x, y) asks for: size 1 at corner (x, y).
    void letScriptsMakeBuildings() {
        gMaker = this;
        lua_register(L(), "makeBuilding", [](lua_State* L) {
            GameLuaObject* o = gMaker->building(luaL_checkstring(L, 1), int(luaL_checkinteger(L, 2)),
                                                int(luaL_checkinteger(L, 3)), 1);
            luaKiv::toLua(L, o);
            return 1;
        });
    }
    std::vector<float> mSteps;
    static inline OneStepMoverTest* gMaker = nullptr;
};

// Groups drawn at random on a small patch, most buildings moved onto another one's start: the
// mover's order is the passes' order on every group, chains, cycles and free moves alike, with at
// most one overlap test per ordered pair.
TEST(OneStepMoverOrderTest, IsTheOrderOfPassAfterPass) {
    std::mt19937 random(20261229);
    const auto draw = [&](int below) { return int(random() % unsigned(below)); };
    int acyclic = 0, longChains = 0, cycles = 0;
    for (int group = 0; group < 4000; ++group) {
        const int n = 1 + draw(14);
        std::vector<Rect> start, now;
        for (int i = 0; i < n; ++i) {
            const int last = draw(3);
            start.push_back({draw(18), draw(18), last, last});
        }
        for (int i = 0; i < n; ++i) {
            const Rect& onto = start[size_t(draw(n))];
            now.push_back(draw(3) ? Rect{onto.x + draw(2), onto.y, start[size_t(i)].w, start[size_t(i)].h}
                                  : Rect{draw(30), draw(30), start[size_t(i)].w, start[size_t(i)].h});
        }
        const Passes expected = passAfterPass(now, start);
        const uint64_t before = one_step_mover::getOverlapTestCount();
        EXPECT_EQ(one_step_mover::settleOrder(now, start), expected.order)
            << "group " << group << " of " << n;
        EXPECT_LE(one_step_mover::getOverlapTestCount() - before, uint64_t(n) * uint64_t(n - 1)) << group;
        acyclic += expected.cycle ? 0 : 1;
        longChains += !expected.cycle && expected.passes >= 4 ? 1 : 0;
        cycles += expected.cycle ? 1 : 0;
    }
    // The draw holds enough groups of each kind to mean something.
    EXPECT_GT(acyclic, 1000);
    EXPECT_GT(longChains, 100);
    EXPECT_GT(cycles, 100);
}

TEST(OneStepMoverRectTest, SharedCellsOverlapTouchingEdgesDoNot) {
    struct Case {
        one_step_mover::Rect a, b;
        bool overlap;
    };
    const Case cases[] = {
        {{10, 10, 2, 2}, {13, 10, 2, 2}, false}, // a ends at column 12, b starts at 13
        {{10, 10, 2, 2}, {12, 12, 2, 2}, true},  // one shared corner cell
        {{10, 10, 2, 2}, {10, 13, 2, 2}, false},        {{10, 10, 0, 0}, {10, 10, 0, 0}, true},
        {{10, 10, 3, 3}, {11, 11, 0, 0}, true},         {{13, 13, 1, 1}, {10, 10, 2, 2}, false},
        {{2147483640, 0, 100, 0}, {0, 0, 2, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(one_step_mover::overlaps(c.a, c.b), c.overlap) << c.a.x << "," << c.a.y << " " << c.b.x;
        EXPECT_EQ(one_step_mover::overlaps(c.b, c.a), c.overlap) << c.a.x << "," << c.a.y << " " << c.b.x;
    }
}

TEST_F(OneStepMoverTest, SettleOrderNeverCoversCellsStillHeldByAnother) {
    struct Placed {
        const char* name;
        int x0, y0, x1, y1; // corner before and after the move
    };
    struct Case {
        const char* what;
        std::vector<Placed> group;
        const char* order;
    };
    const Case cases[] = {
        {"a chain A onto B, B onto C, C onto free cells",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 16, 10}, {"C", 16, 10, 30, 30}},
         "C:establishHere B:establishHere A:establishHere"},
        {"free cells right next to another building of the group",
         {{"A", 10, 10, 10, 20}, {"B", 20, 20, 13, 20}},
         "A:establishHere B:establishHere"},
        {"two buildings trading places: the registration order",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 10, 10}},
         "A:establishHere B:establishHere"},
        {"a cycle left after the others",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 10, 10}, {"C", 40, 40, 50, 50}, {"D", 20, 20, 22, 22}},
         "C:establishHere D:establishHere A:establishHere B:establishHere"},
        {"a chain waiting on a cycle",
         {{"A", 10, 10, 13, 10}, {"B", 13, 10, 10, 10}, {"C", 30, 10, 11, 12}},
         "A:establishHere B:establishHere C:establishHere"},
    };
    for (const Case& c : cases) {
        run("journal = {}");
        std::vector<GameLuaObject*> objects;
        for (const Placed& p : c.group) {
            objects.push_back(building(p.name, p.x0, p.y0, 3));
            one_step_mover::add(objects.back());
        }
        for (size_t i = 0; i < objects.size(); ++i)
            moveTo(objects[i], c.group[i].x1, c.group[i].y1);
        one_step_mover::establish();
        EXPECT_EQ(journal(), c.order) << c.what;
        EXPECT_EQ(one_step_mover::getPendingCount(), 0) << c.what;
        for (GameLuaObject* o : objects)
            map::destroyGameObject(o);
    }
    EXPECT_EQ(mAsserts->count(), 0u);
}

TEST_F(OneStepMoverTest, RefusesWhatIsNoMovableBuilding) {
    class PlatformLogic : public JournalLogic {
    public:
        using JournalLogic::JournalLogic;
        int getBuildingType() const override { return 55; }
    };
    GameLuaObject* platform = object("platform", true);
    platform->createUpdateLogic<PlatformLogic>(&mSteps, UpdateLogic::ltBuilding);
    GameLuaObject* bare = object("bare", true);
    GameLuaObject* candidates[] = {
        nullptr,
        bare,
        building("unit", 1, 1, 1, UpdateLogic::ltUnit),
        building("hero", 2, 2, 1, UpdateLogic::ltHero),
        building("tech", 3, 3, 1, UpdateLogic::ltTech),
        platform,
    };
    for (GameLuaObject* o : candidates) {
        mAsserts->clear();
        one_step_mover::add(o);
        EXPECT_TRUE(mAsserts->has("Invalid object for use with one step mover!"));
    }
    EXPECT_EQ(one_step_mover::getPendingCount(), 0);

    GameLuaObject* a = building("A", 10, 10, 2);
    mAsserts->clear();
    one_step_mover::add(a);
    one_step_mover::add(a);
    EXPECT_EQ(mAsserts->expressions(), std::vector<std::string>{"Duplicate object found in one step mover!"});
    EXPECT_EQ(one_step_mover::getPendingCount(), 1);
    one_step_mover::clear();
    EXPECT_EQ(one_step_mover::getPendingCount(), 0);
}

TEST_F(OneStepMoverTest, ObjectsGoneBeforeSettlingAreLeftOut) {
    run("journal = {}");
    GameLuaObject* a = building("A", 10, 10, 2);
    GameLuaObject* b = building("B", 20, 20, 2);
    one_step_mover::add(a);
    one_step_mover::add(b);
    map::destroyGameObject(a);
    run("journal = {}");
    one_step_mover::establish();
    EXPECT_EQ(journal(), "B:establishHere");
}

TEST_F(OneStepMoverTest, ScriptsRegisterAndSettle) {
    GameLuaObject* a = building("A", 10, 10, 3);
    GameLuaObject* b = building("B", 13, 10, 3);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, a);
    lua_setglobal(L, "a");
    luaKiv::toLua(L, b);
    lua_setglobal(L, "b");
    run("journal = {} oneStepMover_add(a) oneStepMover_add(b)");
    moveTo(a, 13, 10);
    moveTo(b, 16, 10);
    run("oneStepMover_establish()");
    EXPECT_EQ(journal(), "B:establishHere A:establishHere");
    run("journal = {} oneStepMover_add(a) oneStepMover_clear() oneStepMover_establish()");
    EXPECT_EQ(journal(), "");
}

// A chain of 1,020 buildings, each moved onto the start of the next and registered in that
// order, settles last first. Pass after pass settles one building a pass, some n^3 / 6 overlap
// tests (177,387,520, 0.27 s); the mover tests each ordered pair once, what one pass takes
// (1,039,380).
TEST_F(OneStepMoverTest, AChainCostsTheOverlapTestsOfOnePass) {
    letScriptsMakeBuildings();
    const int n = 1020;
    ASSERT_TRUE(run(R"(
        journal = {}
        chain = {}
        for i = 0, 1019 do
            chain[i] = makeBuilding('b' .. i, i % 80, 2 + 3 * math.floor(i / 80))
            oneStepMover_add(chain[i])
        end
        for i = 0, 1018 do
            local to = chain[i + 1]:getPosition()
            chain[i]:getGamePosition():setPosition(to)
        end
        chain[1019]:getGamePosition():setPosition(Vec2(83, 83))
    )"));
    ASSERT_EQ(one_step_mover::getPendingCount(), n);
    const uint64_t before = one_step_mover::getOverlapTestCount();
    ASSERT_TRUE(run("journal = {} oneStepMover_establish()"));
    const uint64_t tests = one_step_mover::getOverlapTestCount() - before;
    EXPECT_LE(tests, uint64_t(n) * (n - 1));
    std::string order;
    for (int i = n - 1; i >= 0; --i)
        order += (i < n - 1 ? " b" : "b") + std::to_string(i) + ":establishHere";
    EXPECT_EQ(journal(), order);
    EXPECT_EQ(one_step_mover::getPendingCount(), 0);
    EXPECT_EQ(mAsserts->count(), 0u);
}

// A script that registers buildings and destroys them before they settle leaves a list near the
// buildings that stand: it grew by one a loop before. What still stands settles.
TEST_F(OneStepMoverTest, RegistrationsOfDestroyedBuildingsDoNotPileUp) {
    letScriptsMakeBuildings();
    ASSERT_TRUE(run(R"(
        journal = {}
        kept = {}
        for i = 1, 10 do
            kept[i] = makeBuilding('kept', 3 * i, 40)
            oneStepMover_add(kept[i])
        end
        function churn(loops)
            for i = 1, loops do
                local o = makeBuilding('gone', 5, 5)
                oneStepMover_add(o)
                o:removeSelf()
            end
        end
    )"));
    int most = 0;
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(run("churn(100)"));
        most = std::max(most, one_step_mover::getPendingCount());
    }
    EXPECT_LE(most, 64) << "5,000 registrations of buildings gone";
    run("journal = {} oneStepMover_establish()");
    std::string settled;
    for (int i = 0; i < 10; ++i)
        settled += i ? " kept:establishHere" : "kept:establishHere";
    EXPECT_EQ(journal(), settled);
    EXPECT_EQ(mAsserts->count(), 0u);
}

// The list holds what the map can: registrations past it are refused, with one line for all.
TEST_F(OneStepMoverTest, RegistrationsPastTheCapAreRefusedWithOneLine) {
    std::vector<GameLuaObject*> made;
    for (int i = 0; i < one_step_mover::kMaxPending; ++i) {
        made.push_back(building("b", i % 80, i / 80, 1));
        one_step_mover::add(made.back());
    }
    ASSERT_EQ(one_step_mover::getPendingCount(), one_step_mover::kMaxPending);
    test::LogCapture log;
    std::vector<std::unique_ptr<GameLuaObject>> beyond; // off the map, which is full
    for (int i = 0; i < 5; ++i) {
        beyond.push_back(std::make_unique<GameLuaObject>());
        beyond.back()->createUpdateLogic<JournalLogic>(&mSteps, UpdateLogic::ltBuilding);
        one_step_mover::add(beyond.back().get());
    }
    EXPECT_EQ(one_step_mover::getPendingCount(), one_step_mover::kMaxPending);
    EXPECT_EQ(log.countOf("holds 1024 buildings at most"), 1u) << log.text();
    map::destroyGameObject(made.back());
    one_step_mover::add(beyond.front().get());
    EXPECT_EQ(one_step_mover::getPendingCount(), one_step_mover::kMaxPending) << "the gone one made room";
    EXPECT_EQ(mAsserts->count(), 0u);
    one_step_mover::clear();
}

} // namespace one_step_mover_test
