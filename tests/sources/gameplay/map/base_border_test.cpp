/*
 * Builds a small scripted map, lets the base border visualizer mark the blocks around its
 * buildings, and checks the marks, meshes, fades and drawn pixels. BorderWorld holds the shared
 * set-up, which BorderTest runs on a DirectX fixture and BorderPixels on an OpenGL one. A typical
 * test creates the border, places objects, then calls recreate, since it is recreate that reads
 * the map and rebuilds the marks and meshes. Map objects get their answers from the Lua script
 * below, so a recreate also runs script code, and the later tests use that to end objects in the
 * middle of it.
 */
#include "sources/gameplay/map/base_border.h"

#include "native/core/call_gate.h"
#include "native/core/vary.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace base_border_test {

using Asserts = std::vector<std::string>;
using Blocks = std::set<std::pair<int, int>>;

// The same index goes to createQueue and GameSprite::init, so the sprites are updated by the queue
// that start() creates.
constexpr int kEffectsQueue = 12;

// Stands in for the game's scripts. A "hidden" object still answers true to isBuilding, so only
// isHidden can exclude it, while a "decoration" fails isBuilding itself. Only a "disruptor" calls
// the global disrupt, so that function needs registering just in the test that places one.
constexpr const char* kScript = R"(
function Vec2(x, y) return {x = x, y = y} end
function LuaCreateGameObject(typeName, native)
    local object = {building = typeName ~= "decoration", hidden = typeName == "hidden"}
    object.isBuilding = function(self)
        if typeName == "disruptor" then disrupt() end
        return self.building
    end
    object.isHidden = function(self) return self.hidden end
    object.destroy = function(self) end
    return object
end
)";

// The map, its script objects and the game sprites' queue over whichever renderer runs.
class BorderWorld {
public:
    // The order matters: the queue exists before GameSprite is given its index, and the script is
    // loaded before any object is placed, because LuaCreateGameObject has to be defined by then.
    // Assertions are captured only from the last line on, so those raised during set-up are not in
    // the list.
    void start() {
        vary::init();
        vary::QueueInfo info = {256, 0.0f, 1.0f, "effects"};
        vary::createQueue(kEffectsQueue, info);
        GameSprite::init(kEffectsQueue);
        luaKiv::create(nullptr);
        ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), kScript), 0);
        map::init();
        // With two cells to a block, 84 cells a side give blocks 0 to 41, which is why the
        // far-edge case below ends at block 41.
        pathfinder::init(84, 84, false);
        asserts = std::make_unique<test::AssertCapture>();
    }
    // The border goes before the map it reads, and the Lua state outlives the map, whose objects
    // have script halves. The capture stays in place while the border, map and pathfinder shut
    // down.
    void stop() {
        starbase_border::destroy();
        map::shutdown();
        pathfinder::shutdown();
        asserts.reset();
        luaKiv::destroy();
        GameSprite::shutdown();
        vary::shutdown();
    }
    // A map object of that kind ("building", "hidden", "decoration") with its corner cell and size.
    static void place(const char* kind, int x, int y, int size) {
        // A fatal assertion here leaves only place(), not the test that called it.
        GameLuaObject* object = map::createGameObject(kind);
        ASSERT_NE(object, nullptr);
        object->getGamePosition()->setSize(size);
        object->getGamePosition()->setPosition(math::Vec2(float(x), float(y)));
    }
    // The cast holds only after create(false); create(true) makes the space type, which its own
    // test casts separately. The result is null once the border is destroyed.
    static StarBaseBorderVisualizator* planet() {
        return static_cast<StarBaseBorderVisualizator*>(starbase_border::get());
    }
    // Needs a live planet border. The scan runs one block past the grid on every side, from -1 to
    // 42, so a mark reported outside 0 to 41 would show up as a difference.
    static Blocks marked() {
        Blocks blocks;
        for (int row = -1; row <= 42; ++row)
            for (int col = -1; col <= 42; ++col)
                if (planet()->isMarked(col, row)) blocks.insert({col, row});
        return blocks;
    }
    static Blocks square(int col0, int row0, int cols, int rows) {
        Blocks blocks;
        for (int row = row0; row < row0 + rows; ++row)
            for (int col = col0; col < col0 + cols; ++col)
                blocks.insert({col, row});
        return blocks;
    }
    // Empties the list as it reads it, so each check covers only what was raised since the
    // previous one.
    std::vector<std::string> takeAsserts() {
        std::vector<std::string> raised = asserts->expressions();
        asserts->clear();
        return raised;
    }

    std::unique_ptr<test::AssertCapture> asserts;
};

// The fixture is set up first and torn down last, so the renderer is there for the whole life of
// the world.
class BorderTest : public test::DXRenderFixture, public BorderWorld {
protected:
    void SetUp() override {
        DXRenderFixture::SetUp();
        start();
    }
    void TearDown() override {
        stop();
        DXRenderFixture::TearDown();
    }
};

// A building marks the blocks it covers plus one block around them, cut off at the grid. Size 2 at
// cell 10 covers block 5 and marks 4 to 6; size 6 at cell 20 covers blocks 10 to 12 and marks 9 to
// 13. The fill takes 6 vertices per marked block and the outline 6 per open side: a 3 x 3 square
// has 9 blocks and 12 sides, while two such squares side by side have 18 blocks and 18 sides,
// because the shared edge gets no band.
TEST_F(BorderTest, BuildingsMarkTheirBlocksAndAMargin) {
    struct Placed {
        const char* kind;
        int x, y, size;
    };
    const struct {
        const char* name;
        std::vector<Placed> objects;
        Blocks blocks;
        unsigned fill, outline; // vertices
    } cases[] = {
        {"one building", {{"building", 10, 10, 2}}, square(4, 4, 3, 3), 9 * 6, 12 * 6},
        {"a larger one", {{"building", 20, 30, 6}}, square(9, 14, 5, 5), 25 * 6, 20 * 6},
        {"one block apart: merged, no band between",
         {{"building", 10, 10, 2}, {"building", 16, 10, 2}},
         square(4, 4, 6, 3),
         18 * 6,
         18 * 6},
        {"at the grid's corner", {{"building", 0, 0, 2}}, square(0, 0, 2, 2), 4 * 6, 8 * 6},
        {"at the far edge", {{"building", 82, 82, 2}}, square(40, 40, 2, 2), 4 * 6, 8 * 6},
        {"hidden and decorations leave no mark",
         {{"hidden", 10, 10, 2}, {"decoration", 30, 30, 2}},
         {},
         0,
         0},
    };
    for (const auto& c : cases) {
        // A fresh map for each row, so objects of the row before leave no marks.
        map::shutdown();
        map::init();
        starbase_border::create(false);
        for (const Placed& p : c.objects)
            place(p.kind, p.x, p.y, p.size);
        starbase_border::recreate();
        EXPECT_EQ(marked(), c.blocks) << c.name;
        EXPECT_EQ(planet()->getVertexCount(0), c.fill) << c.name;
        EXPECT_EQ(planet()->getVertexCount(1), c.outline) << c.name;
        // With nothing marked there is no mesh at all, not an empty one, so the sprite checks
        // below are skipped for that row.
        EXPECT_EQ(planet()->getMeshSprite(0) != nullptr, c.fill > 0) << c.name;
        if (MeshSprite* fill = planet()->getMeshSprite(0)) {
            EXPECT_TRUE(fill->hasFlag(256)) << c.name;
            EXPECT_FALSE(planet()->getMeshSprite(1)->hasFlag(256)) << c.name;
            // A recreate builds the meshes hidden; they appear through show or the always-visible
            // setting.
            EXPECT_FALSE(fill->isVisible()) << c.name;
            EXPECT_EQ(fill->getLayer(), 1020) << c.name;
        }
        EXPECT_EQ(takeAsserts(), Asserts{}) << c.name;
    }
}

TEST_F(BorderTest, BaseCellsAreAnsweredForTheMapWhileTheVisualizerLives) {
    starbase_border::create(false);
    place("building", 10, 10, 2);
    starbase_border::recreate();
    // Blocks 4 to 6 cover cells from 8 up to but not including 14, so 13.9 is inside and 14 is
    // out. The last rows feed positions off the grid, a huge value and NaN, which must answer
    // false.
    const struct {
        math::Vec2 cell;
        bool base;
    } cases[] = {
        {{8, 8}, true},       {{13.9f, 13.9f}, true}, {{14, 13}, false},   {{7.9f, 10}, false},
        {{-0.5f, 10}, false}, {{84, 10}, false},      {{10, 1e9f}, false}, {{0.0f / 0.0f, 10}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(starbase_border::isBaseCell(c.cell), c.base) << c.cell.x << ", " << c.cell.y;
        EXPECT_EQ(map::isBaseCell(c.cell, 1), c.base) << c.cell.x << ", " << c.cell.y;
    }
    starbase_border::destroy();
    EXPECT_FALSE(starbase_border::isBaseCell({10, 10}));
    EXPECT_FALSE(map::isBaseCell({10, 10}, 1)) << "the map's test goes with the visualizer";
}

TEST_F(BorderTest, ShowFadesInHoldsAndFadesOut) {
    starbase_border::create(false);
    // The first argument is the time held at full alpha, between the two fades.
    starbase_border::setup(1.0f, 0xFF102030u, 0xFFFF0000u);
    starbase_border::show();
    EXPECT_EQ(takeAsserts(), Asserts{"mMeshSprites[0] != 0 && mMeshSprites[1] != 0"}) << "no meshes yet";
    place("building", 10, 10, 2);
    starbase_border::recreate();
    starbase_border::show();
    MeshSprite* fill = planet()->getMeshSprite(0);
    MeshSprite* edge = planet()->getMeshSprite(1);
    ASSERT_NE(planet()->getFadeSprite(0), nullptr);
    EXPECT_TRUE(fill->isVisible());
    // Each fade lasts 0.25 s, to 0.15 for the fill and 0.6 for the outline. At 0.125 s both are at
    // half, from 0.25 to 1.25 s they hold, at 1.375 s they are at half again, and they end at 1.5
    // s. The last step lands at 1.625 s, past the end, and must leave both hidden.
    const struct {
        float dt;
        float fill, edge;
        bool visible;
    } steps[] = {
        {0.125f, 0.075f, 0.3f, true}, {0.125f, 0.15f, 0.6f, true},  {0.5f, 0.15f, 0.6f, true},
        {0.5f, 0.15f, 0.6f, true},    {0.125f, 0.075f, 0.3f, true}, {0.25f, 0.0f, 0.0f, false},
    };
    float time = 0.0f;
    for (const auto& s : steps) {
        vary::update(s.dt);
        time += s.dt;
        EXPECT_EQ(fill->isVisible(), s.visible) << time;
        EXPECT_EQ(edge->isVisible(), s.visible) << time;
        if (s.visible) {
            EXPECT_NEAR(fill->getAlpha(), s.fill, 0.002f) << time;
            EXPECT_NEAR(edge->getAlpha(), s.edge, 0.002f) << time;
        }
    }
    // Fade sprites exist only while a show is running, so a null here means the sequence has ended
    // and cleaned up after itself.
    EXPECT_EQ(planet()->getFadeSprite(0), nullptr);
    EXPECT_EQ(planet()->getFadeSprite(1), nullptr);
    // hide stops a running fade at once.
    starbase_border::show();
    // 0.5 s falls in the hold, so hide has to end a sequence that still has its fade-out to come.
    vary::update(0.5f);
    starbase_border::hide();
    EXPECT_FALSE(fill->isVisible());
    EXPECT_FALSE(edge->isVisible());
    EXPECT_EQ(planet()->getFadeSprite(0), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(BorderTest, AlwaysVisibleShowsWithoutFadingAndIgnoresHide) {
    starbase_border::create(false);
    place("building", 10, 10, 2);
    // Set before the recreate, which then shows the new meshes at full alpha with no fade sprites.
    starbase_border::setAlwaysVisible(true);
    starbase_border::recreate(); // shows at once
    MeshSprite* fill = planet()->getMeshSprite(0);
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_FLOAT_EQ(fill->getAlpha(), 0.15f);
    EXPECT_FLOAT_EQ(planet()->getMeshSprite(1)->getAlpha(), 0.6f);
    EXPECT_EQ(planet()->getFadeSprite(0), nullptr);
    starbase_border::hide();
    // Far longer than a whole show sequence, so a pending fade-out would have hidden the fill by
    // now.
    vary::update(10.0f);
    EXPECT_TRUE(fill->isVisible());
}

TEST_F(BorderTest, SpaceBasesIgnoreSetupAndCountBlocksAwayFromPlatforms) {
    starbase_border::create(true);
    auto* space = static_cast<StarBaseBorderVisualizatorSpace*>(starbase_border::get());
    // The single assertion expected below comes from recreate, so setup, show and hide must pass
    // on this type without raising any.
    starbase_border::setup(5.0f, 1, 2);
    starbase_border::show();
    starbase_border::hide();
    starbase_border::recreate(); // no star base: every block is far from a platform
    EXPECT_EQ(takeAsserts(), Asserts{"gStarBase != nullptr"});
    // With no platform to measure from, a block inside the grid reads 99; column 42 is just past
    // the last one and reads -1.
    EXPECT_EQ(space->getValue(10, 10), 99);
    EXPECT_EQ(space->getValue(42, 0), -1);
    EXPECT_TRUE(starbase_border::isBaseCell({20, 20}));
    EXPECT_TRUE(map::isBaseCell({20, 20}, 1));
    EXPECT_FALSE(starbase_border::isBaseCell({-1, 20}));
    EXPECT_EQ(space->getSpawnZoneSprite(10, 10), nullptr);
}

TEST_F(BorderTest, ScriptsDriveTheVisualizer) {
    starbase_border::create(false);
    place("building", 10, 10, 2);
    // The same calls through their Lua names. The hide has no effect because always-visible is on,
    // and the second setup is refused whole for its negative time, so the green fill of the first
    // one stays.
    ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), R"(
        starbase_border_setup(3, 0xFF00FF00, 0xFF0000FF)
        starbase_border_dev_setAlwaysVisible(true)
        starbase_border_recreate()
        starbase_border_hide()
        starbase_border_setup(-1, 0, 0)
        starbase_border_show()
    )"),
              0);
    MeshSprite* fill = planet()->getMeshSprite(0);
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_EQ(fill->getColorARGB() & 0x00FFFFFFu, 0x0000FF00u) << "a negative visible time is refused";
}

// What the first building's script does when the visualizer asks it whether it is a building.
enum class Disruption { endBorder, shutDownMap, removeOther };
// A plain Lua C function takes no captured state, so the test passes its choice and its target
// through these two globals, set before each recreate.
Disruption gDisruption = Disruption::endBorder;
GameLuaObject* gOther = nullptr;

// Runs inside recreate, from the isBuilding call of the "disruptor" object, while the visualizer
// is still going through the map's objects.
int disrupt(lua_State*) {
    switch (gDisruption) {
    case Disruption::endBorder:
        starbase_border::destroy();
        break;
    case Disruption::shutDownMap:
        map::shutdown();
        break;
    case Disruption::removeOther:
        map::destroyGameObject(gOther);
        break;
    }
    return 0;
}

// Ending the border stops the recreate and leaves no visualizer; shutting the map down leaves the
// border alive with no marks; removing the second object, not yet visited, leaves only the 3 x 3
// square of the first.
TEST_F(BorderTest, ARecreateStopsOrSkipsWhatItsScriptsEnded) {
    const struct {
        Disruption disruption;
        bool borderLives;
        Blocks marked; // with the border alive
    } cases[] = {
        {Disruption::endBorder, false, {}},
        {Disruption::shutDownMap, true, {}},
        {Disruption::removeOther, true, square(4, 4, 3, 3)}, // the first building alone
    };
    lua_register(luaKiv::getLuaState(), "disrupt", &disrupt);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.disruption));
        starbase_border::create(false);
        place("disruptor", 10, 10, 2);
        place("building", 30, 30, 2);
        unsigned count = 0;
        // The disruptor has to come first in this list, so that the object at index 1 is still
        // ahead when the script removes it.
        Vary** objects = map::getGameObjects(&count);
        ASSERT_EQ(count, 2u);
        gOther = map::toGameObject(objects[1]);
        gDisruption = c.disruption;
        {
            const luaKiv::CallScope call; // as a script's call of the recreate
            starbase_border::recreate();
        }
        ASSERT_EQ(starbase_border::get() != nullptr, c.borderLives);
        // marked() goes through the visualizer, so it can be called only if the border survived.
        if (c.borderLives) {
            EXPECT_EQ(marked(), c.marked);
        }
        starbase_border::destroy();
        map::shutdown();
        map::init();
    }
}

// Pixels of the border drawn by OpenGL: the 64 x 64 view centred on chosen map points.
class BorderPixels : public test::GLRenderFixture, public BorderWorld {
protected:
    void SetUp() override {
        GLRenderFixture::SetUp();
        // A fatal failure in the fixture's SetUp returns only from that call, so it is tested here
        // before the world is built on top.
        if (HasFatalFailure()) return;
        start();
    }
    void TearDown() override {
        stop();
        GLRenderFixture::TearDown();
    }
    // Centres the camera on the point and draws one frame, so the point lands in the middle of the
    // 64 x 64 view, at pixel (32, 32).
    test::Rgba at(math::Vec2 point) {
        render->getCamera()->setPosition(point);
        render->beginFrame();
        render->renderSprites();
        render->endFrame();
        return pixel(32, 32);
    }
    // The centre of a block's diamond.
    static math::Vec2 centre(int col, int row) {
        // Starts from the block's first cell, (2 * col, 2 * row), and moves right by 35.4717, half
        // of the 70.9434 that separates a block's centre from its left corner.
        return map::cellToPos(math::Vec2(float(2 * col), float(2 * row))) + math::Vec2(35.4717f, 0.0f);
    }
};

TEST_F(BorderPixels, TheFillAndTheOutlineAreDrawnWhereTheBaseIs) {
    starbase_border::create(false);
    starbase_border::setup(2.0f, 0xFFFF0000u, 0xFF00FF00u);
    starbase_border::setAlwaysVisible(true);
    place("building", 10, 10, 2); // blocks 4..6
    starbase_border::recreate();
    // The upper-left side of block (4, 5) is open: its band lies 8 points outward.
    const math::Vec2 upperLeftMid =
        (centre(4, 4) + math::Vec2(-70.9434f, 0.0f) + centre(4, 4) + math::Vec2(0.0f, -41.00629f)) * 0.5f;
    // Runs along the grid's other axis, parallel to the block's upper-right side, not at a right
    // angle to the band. Subtracting it steps up and left, out of the base.
    const math::Vec2 d2(0.8660f, 0.5006f); // about normalize(70.94, 41.01)
    // On a black background each channel is the colour times its alpha: 255 * 0.15 is about 38 and
    // 255 * 0.6 is 153. The outline point must show no red, so the fill stops short of it.
    const struct {
        const char* name;
        math::Vec2 point;
        int r, g, b;
    } cases[] = {
        {"inside", centre(5, 5), 38, 0, 0}, // red at 0.15
        {"inside the corner block", centre(4, 4), 38, 0, 0},
        {"outside", centre(20, 20), 0, 0, 0},
        {"on the outline", upperLeftMid - d2 * 8.0f, 0, 153, 0}, // green at 0.6
    };
    for (const auto& c : cases) {
        const test::Rgba p = at(c.point);
        // Colour channels only: the target's alpha follows the blend of the pass.
        EXPECT_NEAR(int(p.r), c.r, 2) << c.name;
        EXPECT_NEAR(int(p.g), c.g, 2) << c.name;
        EXPECT_NEAR(int(p.b), c.b, 2) << c.name;
    }
    // Always-visible goes off first, since hide is ignored while it is on.
    starbase_border::setAlwaysVisible(false);
    starbase_border::hide();
    starbase_border::recreate();
    const test::Rgba hidden = at(centre(5, 5));
    EXPECT_EQ(int(hidden.r) + int(hidden.g) + int(hidden.b), 0) << "hidden after a recreate";
}

} // namespace base_border_test
