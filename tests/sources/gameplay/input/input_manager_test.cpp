/*
 * Drives the input manager with made-up touches and checks how it selects, double-taps, drags,
 * pans and places buildings in the editor. Map objects are backed by Lua tables whose fields
 * decide their answers and whose calls are written to journal, which a test reads and empties
 * through journal(). Time comes from gNow, which tap() moves on, so the gap between two taps is
 * exact. Later tests cover objects that end while selected, and check that the map's queue takes
 * map objects and nothing else.
 */
#include "sources/gameplay/input/input_manager.h"

#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/game/shaker/shaker.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"
#include "sources/gameplay/map/base_border.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "tests/sources/gameplay/camera/camera_fixture.h"
#include "tests/support/log_capture.h"

#include <string>
#include <vector>

namespace input_manager_test {

using test::touchEvent;

// Script objects answer from their fields and write the calls that change something to journal;
// they do not move their map object.
constexpr const char* kScript = R"(
function Vec2(x, y) return {x = x, y = y} end
journal = {}
local function note(text) journal[#journal + 1] = text end
-- An object whose field removeOn names one of its methods removes itself from inside that call.
function LuaCreateGameObject(typeName, native)
    local o = {name = typeName, native = native, inside = false, drag = false, establish = true,
               single = true, double = true, proxy = false}
    local function maybeRemove(self, method)
        if self.removeOn == method then self.native:removeSelf() end
    end
    function o:getInside(tap) maybeRemove(self, "getInside") return self.inside end
    function o:canDrag() maybeRemove(self, "canDrag") return self.drag end
    function o:canEstablishHere() return self.establish end
    function o:isProxy() return self.proxy end
    function o:isBuilding() return true end
    function o:isHidden() return false end
    function o:singleTapped() note(self.name .. ":single") return self.single end
    function o:doubleTapped() note(self.name .. ":double") return self.double end
    function o:setSelected(on) note(self.name .. ":selected " .. tostring(on)) end
    function o:establishHere() note(self.name .. ":establish") end
    function o:setPosition(cell)
        note(string.format("%s:position %g %g", self.name, cell.x, cell.y))
    end
    function o:destroy()
        if self.onDestroy then self.onDestroy(self) end
    end
    return o
end
function setField(object, key, value) object[key] = value end
)";

// Counted in counter ticks, not milliseconds. It stands still between calls of tap(), so touches
// that a test sends by hand all happen at the same moment.
int64_t gNow = 0;
int64_t clock() {
    return gNow;
}

class InputTest : public test::CameraFixture {
protected:
    // The order matters: the clock is replaced before the systems that may read it start, and the
    // queues and the Lua state exist before the map that uses them.
    void SetUp() override {
        CameraFixture::SetUp();
        gNow = 1000 * kiv_time::kCounterFrequency;
        kiv_time::detail::setCounterSource(&clock);
        vary::init();
        luaKiv::create(nullptr);
        ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), kScript), 0);
        map::init();
        pathfinder::init(84, 84, false);
        input_manager::init();
    }
    // The map ends while Lua is still alive, because ending an object calls its script's destroy
    // method. The fake clock is removed last so that it does not leak into other tests.
    void TearDown() override {
        input_manager::shutdown();
        map::shutdown();
        pathfinder::shutdown();
        luaKiv::destroy();
        vary::shutdown();
        kiv_time::detail::setCounterSource(nullptr);
        CameraFixture::TearDown();
    }
    // corner is the object's low corner. With the default size of 2, an object at {20, 20} covers
    // cells 20 and 21 both ways and has its centre at {21, 21}, the point many tests touch. The
    // map owns the object returned.
    static GameLuaObject* object(const char* name, math::Vec2 corner, int size = 2) {
        GameLuaObject* o = map::createGameObject(name);
        o->getGamePosition()->setSize(size);
        o->getGamePosition()->setPosition(corner);
        return o;
    }
    // Calls the script's setField with the object's own table, found through its registry
    // reference. A failed ASSERT leaves this helper, not the test that called it. A string literal
    // as value selects the overload below, as that match is better than a conversion to bool.
    static void set(GameLuaObject* o, const char* key, bool value) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "setField");
        lua_rawgeti(L, LUA_REGISTRYINDEX, o->getLuaObj().ref);
        lua_pushstring(L, key);
        lua_pushboolean(L, value);
        ASSERT_EQ(lua_pcall(L, 3, 0, 0), 0);
    }
    // A string field, or a function field given as Lua source ("function(self) ... end").
    static void set(GameLuaObject* o, const char* key, const char* value, bool isCode = false) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "setField");
        lua_rawgeti(L, LUA_REGISTRYINDEX, o->getLuaObj().ref);
        lua_pushstring(L, key);
        // The chunk "return function..." leaves the function on the stack, exactly where the third
        // argument of setField belongs.
        if (isCode)
            ASSERT_EQ(luaL_dostring(L, (std::string("return ") + value).c_str()), 0);
        else
            lua_pushstring(L, value);
        ASSERT_EQ(lua_pcall(L, 3, 0, 0), 0);
    }
    // Compares addresses and does not look inside o, so it can be asked about an object that has
    // already ended.
    static bool isOnMap(const GameLuaObject* o) {
        unsigned count = 0;
        Vary** items = map::getGameObjects(&count);
        // The list may be null, so it is tested before the first item is read.
        for (unsigned i = 0; items && i < count; ++i)
            if (map::toGameObject(items[i]) == o) return true;
        return false;
    }
    // Returns the calls since the last reading, joined by ", ", and starts an empty table. Tests
    // also call it just to discard lines they do not check.
    static std::string journal() {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "journal");
        std::string text;
        const int n = int(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            text += std::string(i > 1 ? ", " : "") + lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        luaL_dostring(L, "journal = {}");
        return text;
    }
    // The screen point over a map cell.
    static math::Vec2 screenOf(math::Vec2 cell) {
        return cameraorl::convertWorldToScreen(map::cellToPos(cell));
    }
    // afterMs is the time since the previous tap. It is added before the touch, and touch and lift
    // then share that moment. The default of one second is too long for a double tap.
    static void tap(math::Vec2 screen, double afterMs = 1000.0) {
        gNow += int64_t(afterMs * kiv_time::kCounterFrequency / 1000.0);
        input_manager::onInput(touchEvent(app::ieTouchBegan, {screen}));
        input_manager::onInput(touchEvent(app::ieTouchEnded, {screen}));
    }
};

// The steps build on one another: the selection and the time of the last tap carry over, so their
// order must stay. Gaps up to 200 ms can make a double tap, while 500 ms is already too long. An
// accepted double tap also ends the pair, so the tap 100 ms after it counts as single.
TEST_F(InputTest, TapsSelectUnselectAndDoubleTap) {
    GameLuaObject* a = object("a", {20, 20});
    GameLuaObject* b = object("b", {30, 30});
    const struct {
        const char* name;
        bool aInside, bInside, aSingle, aDouble;
        double afterMs;
        const char* journal;
        // Null where nothing should be selected after the step.
        GameLuaObject* selected;
    } steps[] = {
        {"tap selects", true, false, true, true, 1000, "a:single, a:selected true", a},
        {"tap again unselects", true, false, true, true, 500, "a:single, a:selected false", nullptr},
        {"fast second tap is a double tap", true, false, true, true, 150, "a:double", nullptr},
        {"after a double tap a tap is single", true, false, true, true, 100, "a:single, a:selected true", a},
        {"a refused double tap counts single", true, false, true, false, 200,
         "a:double, a:single, a:selected false", nullptr},
        {"a refused single tap selects nothing", true, false, false, true, 1000, "a:single", nullptr},
        {"another object", false, true, true, true, 1000, "b:single, b:selected true", b},
        {"an empty spot unselects", false, false, true, true, 1000, "b:selected false", nullptr},
    };
    for (const auto& s : steps) {
        set(a, "inside", s.aInside);
        set(b, "inside", s.bInside);
        set(a, "single", s.aSingle);
        set(a, "double", s.aDouble);
        // The point stays the same in all steps; the inside fields set above decide which object
        // is hit, or that none is.
        tap({480, 320}, s.afterMs);
        EXPECT_EQ(journal(), s.journal) << s.name;
        EXPECT_EQ(input_manager::getSelectedObject(), s.selected) << s.name;
    }
}

TEST_F(InputTest, TheNearestCentreWinsAmongOverlappingObjects) {
    object("far", {20, 20});
    GameLuaObject* near = object("near", {30, 30});
    unsigned count = 0;
    Vary** items = map::getGameObjects(&count);
    // Both objects claim the tap, so the distance to the centre has to decide. The tap at {31, 31}
    // lies on the centre of near, while the centre of far is at {21, 21}.
    for (unsigned i = 0; i < count; ++i)
        set(map::toGameObject(items[i]), "inside", true);
    tap(screenOf({31, 31}));
    EXPECT_EQ(journal(), "near:single, near:selected true") << "the first in queue order is farther";
    EXPECT_EQ(input_manager::getSelectedObject(), near);
}

TEST_F(InputTest, ADragMovesTheSelectedObjectToEvenCellsWithoutPanning) {
    GameLuaObject* a = object("a", {20, 20});
    set(a, "inside", true);
    set(a, "drag", true);
    set(a, "establish", false);
    // The finger grips the object one cell in from its corner {20, 20}, an offset of {1, 1} that
    // the drag keeps.
    const math::Vec2 start = screenOf({21, 21});
    // A drag needs an object that is already selected when the touch begins, so this tap comes
    // first.
    tap(start);
    EXPECT_EQ(journal(), "a:single, a:selected true");
    // Kept to show that the same finger movement goes to the object and not to the camera.
    const math::Vec2 camera = cameraorl::getPos();
    input_manager::onInput(touchEvent(app::ieTouchBegan, {start}));
    // The first move starts the drag without reporting a position; the next one moves the object.
    input_manager::onInput(touchEvent(app::ieTouchMoved, {start + math::Vec2(30, 0)}, {start}));
    EXPECT_EQ(journal(), "") << "39 pixels start a drag";
    const math::Vec2 to = screenOf({27.2f, 23.4f});
    input_manager::onInput(touchEvent(app::ieTouchMoved, {to}, {start + math::Vec2(30, 0)}));
    // The corner follows the finger by the grip's offset: (26.2, 22.4) + 0.5 made even.
    EXPECT_EQ(journal(), "a:position 26 22");
    EXPECT_EQ(cameraorl::getPos(), camera) << "the camera does not pan";
    EXPECT_FALSE(cameraorl::isMoving());
    input_manager::onInput(touchEvent(app::ieTouchEnded, {to}));
    EXPECT_EQ(journal(), "") << "a released drag taps nothing";
    a->getGamePosition()->setPosition({26, 22}); // where the script put it
    // Unselected where it cannot stand, it goes back to where it was selected.
    set(a, "inside", false);
    tap({10, 10});
    // The move back comes before the call that tells the script it is unselected.
    EXPECT_EQ(journal(), "a:position 20 20, a:selected false");
}

// A large object leaves no room to move between the ends of the range, and the low end, 6, must
// win. Without a limit the corner would go to 38 38: 40.2 - 1 + 0.5 = 39.7 and 40.4 - 1 + 0.5 =
// 39.9, both taken down to an even cell.
TEST_F(InputTest, ADraggedObjectTooLargeForTheRangeStaysAtItsLowEnd) {
    const struct {
        int size;
        const char* moved;
    } cases[] = {{72, "a:position 6 6"}, {73, "a:position 6 6"}, {84, "a:position 6 6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        GameLuaObject* a = object("a", {20, 20});
        a->getGamePosition()->setSize(c.size);
        set(a, "inside", true);
        set(a, "drag", true);
        set(a, "establish", false);
        const math::Vec2 start = screenOf({21, 21});
        tap(start);
        journal();
        input_manager::onInput(touchEvent(app::ieTouchBegan, {start}));
        input_manager::onInput(touchEvent(app::ieTouchMoved, {start + math::Vec2(30, 0)}, {start}));
        const math::Vec2 to = screenOf({40.2f, 40.4f});
        input_manager::onInput(touchEvent(app::ieTouchMoved, {to}, {start + math::Vec2(30, 0)}));
        EXPECT_EQ(journal(), c.moved);
        input_manager::onInput(touchEvent(app::ieTouchEnded, {to}));
        // The object may not stand here, so unselecting it also writes a move back to its old
        // corner; the next line discards both entries.
        input_manager::selectObject(nullptr);
        journal();
        // Left on the map, this object would still answer as inside and compete for the next
        // case's tap.
        a->removeSelf();
    }
}

TEST_F(InputTest, APannedTouchNeitherSelectsNorTaps) {
    GameLuaObject* a = object("a", {20, 20});
    set(a, "inside", true);
    // The object answers as inside for any point, so a plain tap here would select it; the empty
    // journal below is therefore due to the pan.
    const math::Vec2 start(400, 300);
    input_manager::onInput(touchEvent(app::ieTouchBegan, {start}));
    // The second list holds where the finger was before, so this is a move of 100 pixels to the
    // left.
    input_manager::onInput(touchEvent(app::ieTouchMoved, {{300, 300}}, {start}));
    input_manager::onInput(touchEvent(app::ieTouchMoved, {{250, 300}}, {{300, 300}}));
    EXPECT_TRUE(cameraorl::isMoving());
    input_manager::onInput(touchEvent(app::ieTouchEnded, {{250, 300}}));
    EXPECT_EQ(journal(), "");
    EXPECT_EQ(input_manager::getSelectedObject(), nullptr);
    EXPECT_FALSE(cameraorl::isMoving()) << "the lift reaches the camera";
}

// The first two cells check the rounding, which agrees with that of a drag: 30.7 + 0.5 = 31.2 goes
// down to 30, and 21.6 + 0.5 = 22.1 to 22. The other two lie outside the base and are held between
// 6 and 74 on each axis.
TEST_F(InputTest, ThePrebuilderFollowsTheFingerOnEvenCellsInsideTheBase) {
    const struct {
        math::Vec2 cell;
        math::Vec2 expected;
    } cases[] = {
        {{20.2f, 30.7f}, {20, 30}}, {{21.6f, 30.2f}, {22, 30}}, {{2, 90}, {6, 74}}, {{80, -5}, {74, 6}}};
    for (const auto& c : cases) {
        // The lift at the end of a case leaves the mode, so each case has to enter it again.
        input_manager::editorSetPrebuilderMode();
        input_manager::editorSelectScrollElem(3);
        EXPECT_TRUE(input_manager::editorIsBuilderMode());
        const math::Vec2 p = screenOf(c.cell);
        input_manager::onInput(touchEvent(app::ieTouchBegan, {p}));
        // A move to the same point is enough to place the building; the finger need not travel.
        input_manager::onInput(touchEvent(app::ieTouchMoved, {p}, {p}));
        EXPECT_EQ(input_manager::editorGetBuildingCell(), c.expected) << c.cell.x << ", " << c.cell.y;
        input_manager::onInput(touchEvent(app::ieTouchEnded, {p}));
        EXPECT_FALSE(input_manager::editorIsPrebuilderMode()) << "until the lift";
        // The cell -1 -1 means that there is no building to place.
        EXPECT_EQ(input_manager::editorGetBuildingCell(), math::Vec2(-1, -1));
    }
}

TEST_F(InputTest, TheStarBaseEditorReadsThePrebuilderCellThroughTheMap) {
    // The table holds functions, not values, so the pointer fetched here can be asked again after
    // the mode has changed.
    const gameAPI::EditorMapQueries* queries = gameAPI::StarBaseEditor::getMapQueries();
    ASSERT_NE(queries, nullptr);
    ASSERT_NE(queries->isPrebuilderMode, nullptr);
    ASSERT_NE(queries->getBuildingCell, nullptr);
    EXPECT_FALSE(queries->isPrebuilderMode());
    EXPECT_EQ(queries->getBuildingCell(), math::Vec2(-1, -1));
    // No scroll element is chosen in this test; the prebuilder mode alone is enough for the cell
    // to follow the finger.
    input_manager::editorSetPrebuilderMode();
    const math::Vec2 p = screenOf({20.2f, 30.7f});
    input_manager::onInput(touchEvent(app::ieTouchBegan, {p}));
    input_manager::onInput(touchEvent(app::ieTouchMoved, {p}, {p}));
    EXPECT_TRUE(queries->isPrebuilderMode());
    EXPECT_EQ(queries->getBuildingCell(), math::Vec2(20, 30));
    input_manager::onInput(touchEvent(app::ieTouchEnded, {p}));
    EXPECT_FALSE(queries->isPrebuilderMode());
}

TEST_F(InputTest, ScriptFunctionsSetTheModes) {
    GameLuaObject* a = object("a", {20, 20});
    // A failed assert inside the chunk is a Lua error, which makes luaL_dostring return something
    // other than 0. Builder mode needs both steps: the prebuilder mode first, then a chosen scroll
    // element.
    ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), R"(
        input_setSpawnType(1001)
        input_setTechType(3)
        assert(not input_editorIsPrebuilderMode())
        input_editorSetPrebuilderMode()
        assert(input_editorIsPrebuilderMode() and not input_editorIsBuilderMode())
        input_selectScrollElem(2)
        assert(input_editorIsBuilderMode())
        assert(input_getSelectedObject() == nil)
    )"),
              0);
    EXPECT_EQ(input_manager::getSpawnType(), 1001);
    EXPECT_EQ(input_manager::getTechType(), 3);
    // Selected from C++ and then read and unselected from Lua, which shows that both sides share
    // one selection.
    input_manager::selectObject(a);
    EXPECT_EQ(luaL_dostring(luaKiv::getLuaState(),
                            "assert(input_getSelectedObject() ~= nil) input_unselectObject()"),
              0);
    EXPECT_EQ(input_manager::getSelectedObject(), nullptr);
    EXPECT_EQ(journal(), "a:selected true, a:selected false");
}

TEST_F(InputTest, ADestroyedSelectionIsForgotten) {
    GameLuaObject* a = object("a", {20, 20});
    input_manager::selectObject(a);
    map::destroyGameObject(a);
    EXPECT_EQ(input_manager::getSelectedObject(), nullptr);
    journal();
    // If the input manager still held the object, this tap on an empty spot would unselect it and
    // write to the journal.
    tap({10, 10});
    EXPECT_EQ(journal(), "");
}

// The input manager asks the selection several questions when a touch begins, and the object may
// end during the first. drag is true, so nothing but the removal can keep the drag from starting.
TEST_F(InputTest, ASelectionThatRemovesItselfOnTouchIsAskedNothingMore) {
    GameLuaObject* a = object("a", {20, 20});
    set(a, "inside", true);
    set(a, "drag", true);
    input_manager::selectObject(a);
    journal();
    set(a, "removeOn", "getInside");
    const math::Vec2 start = screenOf({21, 21});
    input_manager::onInput(touchEvent(app::ieTouchBegan, {start}));
    // The object ended when its script call returned.
    EXPECT_FALSE(isOnMap(a));
    EXPECT_EQ(input_manager::getSelectedObject(), nullptr) << "a removed object is no longer selected";
    // No drag was armed: the move pans the camera.
    input_manager::onInput(touchEvent(app::ieTouchMoved, {start + math::Vec2(60, 0)}, {start}));
    input_manager::onInput(touchEvent(app::ieTouchEnded, {start + math::Vec2(60, 0)}));
    // Nothing was written since the journal was emptied, so the removed object did not get a
    // setSelected(false) call either.
    EXPECT_EQ(journal(), "");
}

// Ending the map runs the scripts' destroy methods while objects are going away one by one. Were
// the selection kept until then, a's script would still find it, and b's call to unselect would
// reach an object that has already ended.
TEST_F(InputTest, TheEndOfTheMapForgetsTheSelectionBeforeAnyScriptHearsOfIt) {
    GameLuaObject* a = object("a", {20, 20});
    GameLuaObject* b = object("b", {30, 30});
    input_manager::selectObject(a);
    journal();
    set(a, "onDestroy", R"(function(self)
            journal[#journal + 1] = "a:destroy, selected " .. tostring(input_getSelectedObject() ~= nil)
        end)",
        true);
    // A later object's script unselects while the queue ends its objects one by one.
    set(b, "onDestroy", "function(self) input_unselectObject() end", true);
    // TearDown calls this a second time, so shutdown has to accept a map that is already gone.
    map::shutdown();
    EXPECT_EQ(journal(), "a:destroy, selected false");
    EXPECT_EQ(input_manager::getSelectedObject(), nullptr);
}

// The game sprites' queue and a picture for them, so scripts can make what they then try to put
// into the map's queue.
class ForeignQueueTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // Gives game sprites a queue of their own, so that being refused by the map's queue is the
        // one reason for a template to yield nothing.
        ASSERT_TRUE(vary::createQueue(kEffectsQueue, vary::QueueInfo{64, 0.0f, 1.0f, "effects"}));
        GameSprite::init(kEffectsQueue);
        Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, "fx");
        // The scripts fetch this material by its name, "fx".
        ASSERT_NE(Material::create(texture, "fx", nullptr), nullptr);
    }
    // Runs before the base fixture ends the queues and Lua. The border and the shaker are also
    // ended inside the test's loop; doing it here again covers a test that a failed ASSERT cuts
    // short.
    void TearDown() override {
        starbase_border::destroy();
        shaker::shutdown();
        vary::clearQueue(kEffectsQueue);
        GameSprite::shutdown();
        InputTest::TearDown();
    }
    static constexpr int kEffectsQueue = 12;
};

// What a script names the map's queue for is refused there: the queue's users find the map
// objects and nothing else.
TEST_F(ForeignQueueTest, ScriptsPutNothingButMapObjectsIntoTheMapQueue) {
    GameLuaObject* a = object("a", {20, 20});
    GameLuaObject* b = object("b", {40, 40});
    set(a, "inside", true);
    // The order is that of creation, and the comparisons below depend on it.
    const std::vector<const GameLuaObject*> onMap = {a, b};
    const struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"the shaker's handler", "shaker_init(11)"},
        {"a template's game sprite", R"(
            local t = GameSpriteTemplate_create("foreign", 1)
            t:addMaterial(Material:get("fx"))
            t:setQueue(11)
            assert(t:obtain() == nil, "a game sprite was made in the map's queue")
            GameSpriteTemplate_remove(t))"},
        {"a particle template's game sprite", R"(
            local t = createGameSpriteTemplateForParticle("foreign", 1)
            t:addMaterial(Material:get("fx"))
            t:setQueue(11)
            assert(t:obtain() == nil, "a game sprite was made in the map's queue")
            GameSpriteTemplate_remove(t))"},
    };
    lua_State* L = luaKiv::getLuaState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the message has to come from this script and not from an
        // earlier one.
        test::LogCapture log;
        ASSERT_EQ(luaL_dostring(L, c.script), 0) << lua_tostring(L, -1);
        EXPECT_TRUE(log.contains("Vary queue 11 (GAME_LUA_OBJECTS_VARY_QUEUE) holds one kind of object"));
        // Lets the queues run once after the refusal, before the walks look at what they hold.
        vary::update(0.1f);
        // The program's walks over the queue: the handles, the tap's pick and the base border.
        std::vector<luaKiv::ObjectHandle> handles;
        map::takeGameObjectHandles(&handles);
        std::vector<const GameLuaObject*> live;
        for (luaKiv::ObjectHandle h : handles)
            live.push_back(map::liveObject(h));
        EXPECT_EQ(live, onMap);
        // tap() moves the clock on by a second, so this counts as a single tap in each case.
        tap(screenOf({21, 21}));
        EXPECT_EQ(journal(), "a:single, a:selected true");
        EXPECT_EQ(input_manager::getSelectedObject(), a);
        // With the object still selected, the next case's tap would unselect it instead.
        // Unselecting writes a line, which the next call discards.
        input_manager::selectObject(nullptr);
        journal();
        starbase_border::create(false);
        starbase_border::recreate();
        // The first two cells lie inside the two objects and the third is far from both, so the
        // border follows the map objects alone.
        EXPECT_TRUE(starbase_border::isBaseCell({21, 21}));
        EXPECT_TRUE(starbase_border::isBaseCell({41, 41}));
        EXPECT_FALSE(starbase_border::isBaseCell({60, 60}));
        starbase_border::destroy();
        // The queue's items, counted and cast.
        unsigned count = 0;
        Vary** items = map::getGameObjects(&count);
        std::vector<const GameLuaObject*> cast;
        for (unsigned i = 0; items && i < count; ++i)
            cast.push_back(map::toGameObject(items[i]));
        EXPECT_EQ(cast, onMap);
        shaker::shutdown();
    }
    // A refusal is reported in the log and does not trigger an assertion.
    EXPECT_TRUE(asserts().empty());
}

TEST_F(InputTest, AnItemOfAnotherKindIsNoMapObject) {
    // An item the map knows nothing about, sharing just the Vary base with map objects. The cast
    // must answer null for it instead of treating its memory as a map object.
    struct Foreign : Vary {
        bool update(float) override { return true; }
        void destroy() override {}
    } foreign;
    vary::VaryHandler handler(&shaker::update);
    GameLuaObject* a = object("a", {20, 20});
    EXPECT_EQ(map::toGameObject(&foreign), nullptr);
    EXPECT_EQ(map::toGameObject(&handler), nullptr);
    // The counter-check: a real map object comes back as the same pointer.
    EXPECT_EQ(map::toGameObject(a), a);
}

} // namespace input_manager_test
