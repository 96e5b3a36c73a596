/*
 * Turns touches on the map into selecting and dragging objects, spawning units, armies and heroes,
 * using technologies and moving the camera. onInput sends began, moved and ended events to
 * onTouch, onMove and onUntouch, which share the state below; update adds the time a finger is
 * held and spawns repeatedly from it. gSpawnType and gTechType, set from outside, decide what a
 * touch does in an attack, with a spawn type taking precedence during moves. Objects are kept as
 * handles and resolved again after script calls, since a script can end them.
 */
#include "sources/gameplay/input/input_manager.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/math/math.h"
#include "native/math/random.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/pages/base_page.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/map/base_border.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace input_manager {
namespace {

using gameAPI::AttackInfo;

// gSpawnType holds three kinds in one number: 101 is the mercenary army, 1000 and up a hero (1002
// is hero type 2), and other values from 0 up a unit type.
constexpr int kMercenaryArmy = 101;
constexpr int kHeroBase = 1000;
// Holding a finger does not spawn this unit type; update shows its trajectory instead, and the
// release spawns it.
constexpr int kRoboMine = 4;

// dragging is set when a touch lands on the selected object, dragStarted once the finger has gone
// far enough. offset is in world units and touchStartScreen in screen units. startPosition is the
// cell the object had when selected; it outlives the touch because selectObject may put the object
// back there.
struct Drag {
    bool dragging = false;
    bool dragStarted = false;
    math::Vec2 offset{0.0f, 0.0f};
    math::Vec2 startPosition{0.0f, 0.0f};
    math::Vec2 touchStartScreen{0.0f, 0.0f};
};

// onUntouch resets this whole struct, so prebuilder mode lasts until the next release. A
// scrollElem of -1 means that no element is chosen.
struct Editor {
    bool prebuilderMode = false;
    int scrollElem = -1;
    math::Vec2 buildingCell{-1.0f, -1.0f};
};

// The selection and the last tapped object by checked handle: scripts may end either at any time.
luaKiv::ObjectHandle gSelectedObject;
// Cleared by a release and also when the camera starts to move, which stops update from counting
// the hold.
bool gTouchActive = false;
float gHoldTime = 0.0f;
bool gRobomineShown = false;
bool gHoldSpawn = false;
// True from the useTech call until the finger is lifted or cancelTech runs.
bool gTechPending = false;
// These flags limit each kind of notice to one at a time. onTouch clears the first on each touch
// in an attack, the two "empty" ones only when no touch was active.
bool gSpawnErrorShown = false;
bool gEmptyUnitsShown = false;
bool gEmptyTechShown = false;
int gSpawnType = -1;
int gTechType = -1;
int64_t gLastUntouchTime = 0;
luaKiv::ObjectHandle gLastTapped;
Drag gDrag;
// The cells under the fingers as of the last collected event; update spawns at them while no new
// event comes in.
std::vector<math::Vec2> gTouchCells;
math::Vec2 gTechTouchStart{0.0f, 0.0f};
Editor gEditor;
seams::Slot<TeleportUse> gTeleportUse({"input_manager::setTeleportUse", seams::kNone, seams::kScene,
                                       "a teleport's logic fills it when the first starts in an attack"});

void reset() {
    gSelectedObject = {};
    gTouchActive = false;
    gHoldTime = 0.0f;
    gRobomineShown = gHoldSpawn = gTechPending = false;
    gSpawnErrorShown = gEmptyUnitsShown = gEmptyTechShown = false;
    gSpawnType = gTechType = -1;
    gLastUntouchTime = 0;
    gLastTapped = {};
    gDrag = Drag();
    gTouchCells.clear();
    gEditor = Editor();
}

// The map object a handle names while it stays on the map: null once it is removed or gone. Every
// script call may end it, so it is resolved again after each one.
GameLuaObject* alive(luaKiv::ObjectHandle handle) {
    return map::liveObject(handle);
}

luaKiv::ObjectHandle handleOf(GameLuaObject* object) {
    return object ? luaKiv::findObjectHandle(object) : luaKiv::ObjectHandle{};
}

// Two unset handles do not match, so clearing one never makes it equal to another. The generation
// tells apart two objects that used the same slot.
bool sameObject(luaKiv::ObjectHandle a, luaKiv::ObjectHandle b) {
    return a.isSet() && a.slot == b.slot && a.generation == b.generation;
}

GameLuaObject* selected() {
    return alive(gSelectedObject);
}

// A question or a request to the object a handle names, through the object's own guarded method
// (it holds the object across the script call); false or nothing once the object is gone.
template <class... P, class... A>
bool ask(luaKiv::ObjectHandle handle, bool (GameLuaObject::*question)(P...), A... args) {
    GameLuaObject* object = alive(handle);
    return object && (object->*question)(args...);
}

template <class... P, class... A>
void tell(luaKiv::ObjectHandle handle, void (GameLuaObject::*request)(P...), A... args) {
    if (GameLuaObject* object = alive(handle)) (object->*request)(args...);
}

gameAPI::StarBase* starBase() {
    return gameAPI::getStarBase();
}

bool attackMode() {
    gameAPI::StarBase* base = starBase();
    return base && base->getMode() == gameAPI::StarBase::modeAttack;
}

// Code that has seen attackMode() uses the result without a null test, so a base in attack mode
// must have its attack info.
AttackInfo* attack() {
    gameAPI::StarBase* base = starBase();
    return base ? base->getAttackInfo() : nullptr;
}

bool inBattle() {
    return attackMode() && attack()->inBattle();
}

// Prefers the touches that changed and falls back to all current ones, with the count held within
// kMaxTouches. The pointer leads into the event and is valid only as long as it is.
int eventPoints(const app::InputEvent& e, const math::Vec2** points) {
    if (e.numChangedTouches > 0) {
        *points = e.changedTouches;
        return std::min(e.numChangedTouches, app::kMaxTouches);
    }
    *points = e.touches;
    return std::clamp(e.numTouches, 0, app::kMaxTouches);
}

math::Vec2 firstPoint(const app::InputEvent& e) {
    const math::Vec2* points = nullptr;
    return eventPoints(e, &points) > 0 ? points[0] : math::Vec2(0.0f, 0.0f);
}

void collectCells(const app::InputEvent& e) {
    gTouchCells.clear();
    const math::Vec2* points = nullptr;
    const int n = eventPoints(e, &points);
    for (int i = 0; i < n; ++i) {
        if (!KIV_REPORT_MSG(int(gTouchCells.size()) < kMaxTouchCells, "canAdd()")) break;
        gTouchCells.push_back(map::posToCell(cameraorl::convertScreenToWorld(points[i])));
    }
}

// An object too large for the range (high below low) stays at its low end.
float evenCell(float c, float low, float high) {
    c = std::clamp(c, low, std::max(low, high));
    // Rounds down to an even cell: 13.7 loses 1.7 and becomes 12.
    return c - std::fmod(c, 2.0f);
}

void notify(const char* function) {
    luaKiv::callLuaProc(nullptr, function);
}

void notifyOnce(const char* function, bool* shown) {
    if (!*shown) notify(function);
    *shown = true;
}

// Calls the same script function as a normal release in onUntouch, but with (-1, -1) in place of
// the touched cell.
void cancelTech() {
    gTechPending = false;
    luaKiv::callLuaProc("TechnologyHelper", "untouch", math::Vec2(0.0f, 0.0f), math::Vec2(-1.0f, -1.0f));
}

int spawnedOf(AttackInfo* ai, int unitType) {
    return ai->getSumByUnitType(unitType, &AttackInfo::getUnitGroupNumSpawned, false);
}

int availableOf(AttackInfo* ai, int unitType) {
    return ai->getSumByUnitType(unitType, &AttackInfo::getUnitGroupCount, false);
}

// Starts the battle from the preview; a spawn outside the preview and the battle is refused with
// a notification. True when the attack is in battle.
bool battleStartCheck() {
    AttackInfo* ai = attack();
    const int status = ai->getStatus();
    // A preview whose timer is already enabled takes neither branch: nothing starts and no notice
    // is given. The battle state is asked again at the end because goToBattle may have changed it.
    if (!ai->getTimerEnabled() && status == AttackInfo::sPreview)
        ai->goToBattle();
    else if (status != AttackInfo::sPreview && status != AttackInfo::sBattle)
        notifyOnce("spawnUnitWrongState", &gSpawnErrorShown);
    return ai->inBattle();
}

// On success cell may have moved to a nearby free one, and the caller must spawn there. On failure
// the border is shown each time, the message only once until the flag is cleared.
bool validateSpawnCell(math::Vec2& cell, int places, map::TeleportZone** teleport) {
    if (findSpawnCell(cell, places, teleport)) return true;
    starbase_border::show();
    if (!gSpawnErrorShown) {
        // A zone with 3 places left and a unit needing 5 gets the teleport message, if the script
        // has one; other refusals get the general one.
        if (*teleport && places > (*teleport)->getPlacesLeft() &&
            luaKiv::isFunctionExists("TechnologyHelper", "spawnUnitFromTeleportError"))
            luaKiv::callLuaProc("TechnologyHelper", "spawnUnitFromTeleportError");
        else
            notify("spawnUnitWrongPlace");
    }
    gSpawnErrorShown = true;
    return false;
}

// The battle is started last, so an empty group or a refused cell leaves the preview running. A
// successful spawn clears the error flag, and the next bad cell is reported again.
void trySpawnUnit(int unitType, math::Vec2 cell, bool isTap) {
    AttackInfo* ai = attack();
    if (spawnedOf(ai, unitType) >= availableOf(ai, unitType)) {
        notifyOnce("spawnUnitEmptyUnitGroups", &gEmptyUnitsShown);
        return;
    }
    const int places = gameAPI::units::getInfo_placesCount(unitType, 1);
    map::TeleportZone* teleport = nullptr;
    if (!validateSpawnCell(cell, places, &teleport)) return;
    if (!battleStartCheck()) return;
    if (teleport && gTeleportUse) gTeleportUse(teleport, places);
    luaKiv::callLuaProc(nullptr, "spawnUnit", unitType, cell, isTap);
    gSpawnErrorShown = false;
}

void trySpawnArmy(math::Vec2 cell, int armyType) {
    AttackInfo* ai = attack();
    const int places = getArmyPlaces(armyType);
    map::TeleportZone* teleport = nullptr;
    if (!validateSpawnCell(cell, places, &teleport)) return;
    if (ai->isArmySpawned(armyType)) {
        notifyOnce("spawnUnitEmptyUnitGroups", &gEmptyUnitsShown);
        return;
    }
    if (!battleStartCheck()) return;
    // One spawn call is made for each unit of each group, so a group of 4 makes 4 calls with the
    // same group index.
    for (int g = 0; g < ai->getNumUnitGroups(armyType); ++g)
        for (int u = 0; u < ai->getUnitGroupCount(armyType, g); ++u) {
            // Scatters the units around the chosen cell. dy is drawn before dx; swapping the draws
            // would change the cells that a given random sequence yields.
            const int dy = math::logicRandom().nextInt(-1, 1);
            const int dx = math::logicRandom().nextInt(-1, 1);
            math::Vec2 c = cell + math::Vec2(float(dx), float(dy));
            // A shifted cell that is blocked or belongs to the base falls back to the checked one.
            if (!map::isCellPassable(c) || map::isBaseCell(c, places)) c = cell;
            if (armyType >= AttackInfo::atReinf && armyType <= AttackInfo::atDailyUnits)
                luaKiv::callLuaProc(nullptr, "spawnSpecialUnit", armyType, g, c);
            gSpawnErrorShown = false;
        }
    // The teleport is charged once for the whole army. getArmyPlaces answers -1 for an army
    // without places, which must not be charged.
    if (teleport && places > 0 && gTeleportUse) gTeleportUse(teleport, places);
}

void trySpawnHero(int heroType, math::Vec2 cell) {
    if (heroType < 0 || heroType > 2) {
        if (!(map::isCellPassable(cell) && map::isBaseCell(cell, 0)))
            notifyOnce("spawnUnitWrongState", &gSpawnErrorShown);
        return;
    }
    if (!attack()->canSpawnHero(heroType)) {
        notifyOnce("spawnUnitEmptyUnitGroups", &gEmptyUnitsShown);
        return;
    }
    map::TeleportZone* teleport = nullptr;
    const math::Vec2 touched = cell;
    // A hero counts as 0 places, so adjustSpawnCell skips its teleport search and no zone is
    // charged.
    if (!findSpawnCell(cell, 0, &teleport)) {
        starbase_border::show();
        if (!gSpawnErrorShown)
            notify(map::isInTeleportZone(touched) ? "spawnHeroTeleport" : "spawnUnitWrongPlace");
        gSpawnErrorShown = true;
        return;
    }
    if (!battleStartCheck()) return;
    luaKiv::callLuaProc(nullptr, "spawnHero", heroType, cell);
    gSpawnErrorShown = false;
}

void tryUseTech(int techType, math::Vec2 tap) {
    AttackInfo* ai = attack();
    // A type without a group gives 0 used of 0, and 0 >= 0 reports it as used up.
    const int group = ai->getTechGroupByType(AttackInfo::atOwn, techType);
    const int used = group >= 0 ? ai->getTechGroupNumUsed(AttackInfo::atOwn, group) : 0;
    const int size = group >= 0 ? ai->getTechGroupSize(AttackInfo::atOwn, group) : 0;
    gTechPending = false;
    if (used >= size) {
        notifyOnce("useTechEmptyTechGroups", &gEmptyTechShown);
        return;
    }
    // Unlike a spawn, a technology does not start the battle from the preview.
    if (!ai->inBattle()) return;
    gTechPending = true;
    luaKiv::callLuaProc(nullptr, "useTech", techType, tap);
}

void onTouch(const app::InputEvent& e) {
    const math::Vec2 first = firstPoint(e);
    const math::Vec2 tap = cameraorl::convertScreenToWorld(first);
    gDrag.touchStartScreen = first;
    const luaKiv::ObjectHandle s = gSelectedObject;
    // Only the object already selected can be dragged; a touch on another one can select it on
    // release.
    if (ask(s, &GameLuaObject::getInside, tap) && ask(s, &GameLuaObject::canDrag)) {
        if (GameLuaObject* object = alive(s)) {
            // Keeps the grabbed point under the finger: an object at 100 touched at 110 gives -10,
            // and with the finger at 150 it goes to 140.
            gDrag.offset = map::cellToPos(object->getPosition()) - tap;
            gDrag.dragging = true;
        }
    }
    if (!attackMode()) return;
    collectCells(e);
    gSpawnErrorShown = false;
    if (!gTouchActive) gEmptyUnitsShown = gEmptyTechShown = false;
    gTouchActive = true;
    if (gTechType >= 0) {
        // Another touch while a technology is pending cancels it instead of using a second one.
        if (gTechPending)
            cancelTech();
        else if (gTouchCells.size() == 1 && e.numTouches == 1) {
            gTechTouchStart = first;
            tryUseTech(gTechType, tap);
        }
    }
}

void onMove(const app::InputEvent& e, bool& canMoveCamera) {
    const math::Vec2 first = firstPoint(e);
    const math::Vec2 tap = cameraorl::convertScreenToWorld(first);
    if (gEditor.prebuilderMode) {
        // The added half moves the switch to the next even cell from 14 down to 13.5: 13.6 becomes
        // 14.1 and then 14, while 13.4 becomes 13.9 and then 12.
        const math::Vec2 c = map::posToCell(tap + gDrag.offset) + math::Vec2(0.5f, 0.5f);
        gEditor.buildingCell = math::Vec2(evenCell(c.x, 6.0f, 74.0f), evenCell(c.y, 6.0f, 74.0f));
        canMoveCamera = false;
        tell(gSelectedObject, &GameLuaObject::setPosition, gEditor.buildingCell);
    }
    if (GameLuaObject* s = selected(); s && gDrag.dragging) {
        canMoveCamera = false;
        if (!gDrag.dragStarted) {
            const math::Vec2 d = gDrag.touchStartScreen - first;
            // Compares squares, 1521 being 39 * 39, so a shaky tap does not move the object: a
            // shift of (30, 25) gives 1525 and starts the drag, (30, 24) gives 1476 and does not.
            // Once started, it stays so even if the finger returns.
            gDrag.dragStarted = d.x * d.x + d.y * d.y > 1521.0f;
        }
        if (gDrag.dragStarted) {
            const math::Vec2 c = map::posToCell(tap + gDrag.offset) + math::Vec2(0.5f, 0.5f);
            // The far edge stays within cell 78: an object of size 4 can start at 74 at most.
            const float high = float(78 - s->getSize());
            const math::Vec2 cell(evenCell(c.x, 6.0f, high), evenCell(c.y, 6.0f, high));
            s->setPosition(cell);
            starbase_border::hide();
        }
    }
    if (!attackMode()) return;
    if (gSpawnType >= 0) {
        // During a hold spawn the finger steers the spawn cells and the camera stays still. Before
        // that, a moving camera means the touch is a pan, and ending it here keeps update from
        // spawning.
        if (gHoldSpawn) {
            collectCells(e);
            canMoveCamera = false;
        } else if (cameraorl::isMoving()) {
            gTouchActive = false;
            gHoldTime = 0.0f;
            gHoldSpawn = false;
        }
    } else if (gTechType >= 0) {
        if (gTechPending) {
            gTouchCells.clear();
            // A pending technology bears a drift of up to 20 screen units; beyond that it is
            // cancelled, and the move goes to the camera.
            if (glm::length(gTechTouchStart - first) > 20.0f) {
                cancelTech();
            } else {
                collectCells(e);
                canMoveCamera = false;
            }
        }
        if (!gTechPending && cameraorl::isMoving()) {
            gTouchActive = false;
            gHoldTime = 0.0f;
            gTechPending = false;
        }
    }
}

// The tapped object: an unset handle when none is.
luaKiv::ObjectHandle pickObject(math::Vec2 tap) {
    luaKiv::ObjectHandle best;
    float bestDistance = 0.0f;
    std::vector<luaKiv::ObjectHandle> candidates;
    // Works on a list of handles taken beforehand, because each getInside question may run a
    // script that ends objects.
    map::takeGameObjectHandles(&candidates);
    for (luaKiv::ObjectHandle h : candidates) {
        if (!ask(h, &GameLuaObject::getInside, tap)) continue;
        const GameLuaObject* o = alive(h);
        if (!o) continue;
        const math::Vec2 d = tap - map::cellToPos(o->getCenterPosition());
        float distance = d.x * d.x + d.y * d.y;
        // Lets an object standing on a platform win when both are near: a squared distance of 8
        // beats a platform touched at its centre, which counts as 10.
        if (o->isSpacePlatform()) distance += 10.0f;
        if (!best.isSet() || distance < bestDistance) {
            best = h;
            bestDistance = distance;
        }
    }
    return alive(best) ? best : luaKiv::ObjectHandle{};
}

// The tap is ignored when it ends a camera move, an editor placement or a touch with a proxy
// selected, but the touch state at the end is reset in each case.
void onUntouch(const app::InputEvent& e) {
    const bool skip =
        gEditor.prebuilderMode || cameraorl::isMoving() || ask(gSelectedObject, &GameLuaObject::isProxy);
    if (!skip) {
        int64_t now = 0;
        const double elapsed = kiv_time::getElapsedMsSince(gLastUntouchTime, &now);
        gLastUntouchTime = now;
        const math::Vec2 tap = cameraorl::convertScreenToWorld(firstPoint(e));
        if (!gDrag.dragStarted) {
            if (const luaKiv::ObjectHandle p = pickObject(tap); p.isSet()) {
                // A double tap needs the same object, a short enough gap and the object's consent;
                // if one fails, the tap is tried as a single one. A double tap clears gLastTapped,
                // so a third quick tap counts as a first.
                const bool twice = sameObject(p, gLastTapped) && elapsed <= kDoubleTapMs &&
                                   ask(p, &GameLuaObject::doubleTapped);
                const bool single = !twice && ask(p, &GameLuaObject::singleTapped);
                gLastTapped = twice ? luaKiv::ObjectHandle{} : p;
                GameLuaObject* picked = alive(p);
                // Tapping the selected object deselects it. In battle a tap on an object leaves
                // the selection alone.
                if (single && !inBattle() && picked) selectObject(picked == selected() ? nullptr : picked);
            } else {
                selectObject(nullptr);
                gLastTapped = {};
            }
        }
        if (attackMode()) {
            if (gSpawnType >= 0) {
                collectCells(e);
                const math::Vec2 c = map::posToCell(tap);
                // Rounds to the nearest cell and keeps it on the map: 83.7 rounds to 84 and is
                // clamped to 83.
                const math::Vec2 cell(std::clamp(std::round(c.x), 0.0f, 83.0f),
                                      std::clamp(std::round(c.y), 0.0f, 83.0f));
                if (gSpawnType == kMercenaryArmy) {
                    trySpawnArmy(cell, AttackInfo::atMerc);
                } else if (gSpawnType >= kHeroBase) {
                    KIV_LOG_INFO("GET HERO TYPE = %d\n", gSpawnType);
                    trySpawnHero(gSpawnType - kHeroBase, cell);
                } else {
                    trySpawnUnit(gSpawnType, cell, true);
                }
            }
            if (gTechType >= 0 && gTechPending) {
                collectCells(e);
                luaKiv::callLuaProc("TechnologyHelper", "untouch", tap, map::posToCell(tap));
            }
        }
    }
    gDrag.dragging = gDrag.dragStarted = false;
    gDrag.offset = math::Vec2(0.0f, 0.0f);
    gTouchActive = false;
    gHoldTime = 0.0f;
    if (gRobomineShown) luaKiv::callLuaProc("RobomineTrajectory", "hide");
    gRobomineShown = gHoldSpawn = gTechPending = false;
    gEditor = Editor();
}

bool robominesLeft(AttackInfo* ai) {
    return spawnedOf(ai, kRoboMine) < availableOf(ai, kRoboMine);
}

} // namespace

void setTeleportUse(TeleportUse use) {
    gTeleportUse = use;
}

// The pages send every touch to the map while the editor places buildings.
const pages::EditorModes kEditorModes = {&editorIsPrebuilderMode, &editorIsBuilderMode};

void init() {
    reset();
    pages::setEditorModes(&kEditorModes);
}

void shutdown() {
    pages::setEditorModes(nullptr);
    reset();
}

// Only a move can be withheld from the camera; began and ended events reach it each time. It gets
// the event after the handlers, so their isMoving() tests see the camera as it was before this
// event.
void onInput(const app::InputEvent& e) {
    bool canMoveCamera = true;
    switch (e.type) {
    case app::ieTouchBegan:
        onTouch(e);
        break;
    case app::ieTouchMoved:
        onMove(e, canMoveCamera);
        break;
    case app::ieTouchEnded:
        onUntouch(e);
        break;
    default:
        break;
    }
    if (canMoveCamera) cameraorl::onInput(e);
}

void update(float dt) {
    if (!attackMode() || !gTouchActive) return;
    gHoldTime += dt;
    // Only types 0 to 99 react to holding, which leaves armies and heroes to the release.
    if (gHoldTime <= 0.3f || gSpawnType < 0 || gSpawnType >= 100) return;
    AttackInfo* ai = attack();
    if (gSpawnType == kRoboMine) {
        if (!robominesLeft(ai)) return;
        // The first pass after the delay only marks the hold, which makes onMove follow the
        // finger; the trajectory is drawn from the next pass on.
        if (!gHoldSpawn) {
            gHoldSpawn = gRobomineShown = true;
        } else if (!gTouchCells.empty() && ai->inBattle()) {
            math::Vec2 c = gTouchCells[0];
            const bool outside = map::isCellOutOfSpace(c);
            if (outside) c = map::clampCellToMap(c);
            const int places = gameAPI::units::getInfo_placesCount(kRoboMine, 1);
            if (outside || map::isBaseCell(c, places))
                luaKiv::callLuaProc("RobomineTrajectory", "hide");
            else
                luaKiv::callLuaProc("RobomineTrajectory", "showAtCell", c);
        }
        return;
    }
    gHoldSpawn = true;
    // A copy, so that the loop stays valid if a script called by a spawn leads to a change of
    // gTouchCells.
    const std::vector<math::Vec2> cells = gTouchCells;
    for (const math::Vec2& cell : cells) {
        const int dy = math::logicRandom().nextInt(-1, 1);
        const int dx = math::logicRandom().nextInt(-1, 1);
        const math::Vec2 c(std::clamp(cell.x + float(dx), 0.0f, 83.0f),
                           std::clamp(cell.y + float(dy), 0.0f, 83.0f));
        trySpawnUnit(gSpawnType, c, false);
    }
    // Sets the pace of repeated spawns: a hold time of 0.32 falls to 0.22 and needs more than 0.08
    // to pass the 0.3 limit again. One call makes one round at most, however large dt is.
    gHoldTime -= 0.1f;
}

// The object must still have its handle when this is called, since the stored ones are compared
// with it.
void onObjectDestroyed(GameLuaObject* object) {
    const luaKiv::ObjectHandle handle = handleOf(object);
    if (sameObject(handle, gSelectedObject)) gSelectedObject = {};
    if (sameObject(handle, gLastTapped)) gLastTapped = {};
}

bool editorIsPrebuilderMode() {
    return gEditor.prebuilderMode;
}

bool editorIsBuilderMode() {
    return gEditor.prebuilderMode && gEditor.scrollElem != -1;
}

void editorSetPrebuilderMode() {
    gEditor.prebuilderMode = true;
}

void editorSelectScrollElem(int element) {
    gEditor.scrollElem = element;
}

math::Vec2 editorGetBuildingCell() {
    return gEditor.buildingCell;
}

int getSpawnType() {
    return gSpawnType;
}

void setSpawnType(int type) {
    gSpawnType = type;
}

int getTechType() {
    return gTechType;
}

void setTechType(int type) {
    gTechType = type;
}

// Sums units times places: 10 units of 2 places and 3 of 5 give 35. No attack, an army type out of
// range or an army without units gives 0, which is reported and answered with -1, so callers must
// expect a negative value.
int getArmyPlaces(int armyType) {
    int64_t sum = 0; // counts are capped by the attack state, places by nothing: 64 bits
    AttackInfo* ai = attack();
    if (ai && armyType >= AttackInfo::atReinf && armyType <= AttackInfo::atDailyUnits)
        for (int g = 0; g < ai->getNumUnitGroups(armyType); ++g)
            sum += int64_t(ai->getUnitGroupCount(armyType, g)) *
                   gameAPI::units::getInfo_placesCount(ai->getUnitGroupType(armyType, g), 1);
    if (!KIV_REPORT_MSG(sum != 0, "Logic error!!!")) return -1;
    return int(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void selectObject(GameLuaObject* object) {
    // Any script call may end either object: both are named by handle from here on.
    const luaKiv::ObjectHandle next =
        object && !object->isRemoved() ? handleOf(object) : luaKiv::ObjectHandle{};
    if (const luaKiv::ObjectHandle s = gSelectedObject; alive(s)) {
        const GameLuaObject* o = nullptr;
        // An object dragged to a spot it cannot take goes back to the cell it had when selected.
        // It is resolved anew after each question, as the answer may come from a script that ended
        // it.
        if (ask(s, &GameLuaObject::canDrag) && (o = alive(s)) && o->getPosition() != gDrag.startPosition &&
            !ask(s, &GameLuaObject::canEstablishHere) && alive(s)) {
            tell(s, &GameLuaObject::setPosition, gDrag.startPosition);
            starbase_border::show();
        }
        // The position is made final only in these modes, and only after a bad one has been undone
        // above.
        gameAPI::StarBase* base = starBase();
        const int mode = base ? base->getMode() : -1;
        if (mode == gameAPI::StarBase::modeOwn || mode == gameAPI::StarBase::modeDeveloper ||
            mode == gameAPI::StarBase::modeEditor)
            tell(s, &GameLuaObject::establishHere);
        tell(s, &GameLuaObject::setSelected, false);
    }
    // The calls for the old selection may have ended the new object, so it is checked once more.
    gSelectedObject = alive(next) ? next : luaKiv::ObjectHandle{};
    if (GameLuaObject* o = selected()) {
        // Recorded before setSelected, so that it holds the position from before the selection.
        gDrag.startPosition = o->getPosition();
        o->setSelected(true);
    }
}

GameLuaObject* getSelectedObject() {
    return selected();
}

// Refuses a base cell and leaves cell as it was. teleport can be filled even then, which
// validateSpawnCell uses to choose its message.
bool findSpawnCell(math::Vec2& cell, int places, map::TeleportZone** teleport) {
    if (map::isBaseCell(cell, places, teleport)) return false;
    cell = adjustSpawnCell(cell, places);
    return true;
}

// Tries the cells 1, then 2, then 3 steps away along the axes: with (10, 10) and (11, 10) blocked,
// a free (9, 10) is taken. The second pass accepts base cells too. If nothing fits, a unit with
// places asks for a free teleport cell, and otherwise the blocked cell itself comes back.
math::Vec2 adjustSpawnCell(math::Vec2 cell, int places) {
    if (map::isCellPassable(cell)) return cell;
    static const math::Vec2 kOffsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 0}, {-2, 0},
                                          {0, 2}, {0, -2}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}};
    for (const math::Vec2& o : kOffsets)
        if (!map::isBaseCell(cell + o, places) && map::isCellPassable(cell + o)) return cell + o;
    for (const math::Vec2& o : kOffsets)
        if (map::isCellPassable(cell + o)) return cell + o;
    if (places > 0) map::findFreeCellInTeleportZone(cell);
    return cell;
}

} // namespace input_manager
