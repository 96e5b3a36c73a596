#include "sources/gameplay/map/game_lua_object.h"

#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/core/call_gate.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_gamesprite.h"
#include "sources/gameplay/input/input_manager.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBtSpacePlatform = 55;

} // namespace

math::Vec2 GamePosition::getPosition() const {
    return mCenter - math::Vec2(offset(), offset());
}

namespace {

bool inRange(math::Vec2 p, const char* function) {
    if (std::fabs(p.x) < GamePosition::kMaxCoordinate && std::fabs(p.y) < GamePosition::kMaxCoordinate)
        return true;
    KIV_LOG_WARNING("GamePosition::%s: refused position (%g, %g)\n", function, double(p.x), double(p.y));
    return false;
}

} // namespace

void GamePosition::setPosFromCenter(math::Vec2 center) {
    if (inRange(center, "setPosFromCenter")) mCenter = center;
}

void GamePosition::setPosition(math::Vec2 corner) {
    if (inRange(corner, "setPosition")) mCenter = corner + math::Vec2(offset(), offset());
}

void GamePosition::setSize(int size) {
    // The footprint's scans run over its cells: no footprint is larger than the grid.
    if (size < 0 || size > map::kGridSize) {
        KIV_LOG_WARNING("GamePosition::setSize: refused size %d\n", size);
        return;
    }
    mSize = size;
}

math::Vec2 GamePosition::getCenterPositionInPoints() const {
    return map::cellToPos(mCenter);
}

math::Vec2 GamePosition::getPositionInPoints() const {
    return map::cellToPos(getPosition());
}

int16_t GamePosition::getZ() const {
    const float z = 1000.0f + map::cellToPos(getPosition()).y;
    // A position far off the map keeps to the range of the draw order.
    if (!(z > -32768.0f)) return INT16_MIN;
    if (!(z < 32767.0f)) return INT16_MAX;
    return int16_t(z);
}

GameLuaObject::GameLuaObject() {
    luaKiv::attachObject(this);
    luaKiv::attachObject(&mPosition);
}

GameLuaObject::~GameLuaObject() {
    // Ended before (destroy): only the object's own memory is left. A direct delete ends it
    // here; under a call that is a missed end, reported.
    if (!mEnding) {
        luaKiv::reportFreeUnderCall("map object");
        end();
    }
    // The end's marks go with the object.
    luaKiv::detachObject(this);
    luaKiv::detachObject(&mPosition);
    for (UpdateLogic* logic : mRetiredLogics)
        luaKiv::freeOwned(logic, "map object logic");
    luaKiv::unref(mLuaObj);
}

void GameLuaObject::destroy() {
    if (mEnding) return; // already waiting for the safe point
    // Inside a script call the object may be on the stack below: it ends at once and is deleted
    // when the outermost call returns.
    end();
    luaKiv::deleteLater(this);
}

void GameLuaObject::end() {
    mRemoved = true;
    mEnding = true;
    // The one place that tells the modules holding map objects that this one goes.
    input_manager::onObjectDestroyed(this);
    // The script object's "destroy" may still read the object (to release its cells), but not
    // remove it a second time.
    {
        luaKiv::CallScope hold;
        if (mLuaObj.isValid()) luaKiv::callLuaObjProc(mLuaObj, "destroy");
    }
    dropEvents();
    // Cells the script object did not release name nothing any more.
    pathfinder::forgetObject(this);
    // A sprite that outlives its listener must not call it.
    for (luaKiv::ObjectHandle handle : mSprites)
        if (auto* sprite = static_cast<GameSprite*>(luaKiv::resolveHandle(handle)))
            if (sprite->getListener() == this) sprite->setListener(nullptr);
    mSprites.clear();
    luaKiv::endObject(this);
    luaKiv::endObject(&mPosition);
    if (UpdateLogic* logic = mUpdateLogic) {
        mUpdateLogic = nullptr;
        retireLogic(logic);
    }
}

void GameLuaObject::retireLogic(UpdateLogic* logic) {
    luaKiv::endObject(logic);
    logic->leavePlay();
    mRetiredLogics.push_back(logic);
}

void GameLuaObject::dropEvents() {
    if (!mEvents.empty())
        KIV_LOG_WARNING("map object %p leaves %d event registrations\n", (void*)this, int(mEvents.size()));
    for (uint8_t id : mEvents)
        event::unregisterListener(id, this);
    mEvents.clear();
}

void GameLuaObject::setLuaObj(luaKiv::LuaRef ref) {
    if (ref == mLuaObj) return;
    luaKiv::unref(mLuaObj);
    mLuaObj = ref;
    if (mUpdateLogic) mUpdateLogic->setLuaObject(mLuaObj);
    // Ended before it had its script object (its creation hook removed it): the script object
    // hears it now.
    if (mEnding && mLuaObj.isValid()) {
        luaKiv::CallScope hold;
        luaKiv::callLuaObjProc(mLuaObj, "destroy");
    }
}

void GameLuaObject::setUpdateLogic(UpdateLogic* logic) {
    if (logic == mUpdateLogic) return;
    if (UpdateLogic* old = mUpdateLogic) {
        mUpdateLogic = nullptr;
        // A logic replaced inside a script call or its own step may still be running: it leaves
        // play now and is freed with its owner, or at the safe point.
        if (mEnding) {
            retireLogic(old);
        } else {
            luaKiv::endObject(old);
            old->leavePlay();
            luaKiv::deleteLater(old);
        }
    }
    mUpdateLogic = logic;
    if (logic) {
        logic->setLuaObject(mLuaObj);
        logic->setOwner(luaKiv::findObjectHandle(this));
        luaKiv::attachObject(logic);
    }
}

bool GameLuaObject::destroyUpdateLogic() {
    setUpdateLogic(nullptr);
    return true;
}

bool GameLuaObject::update(float dt) {
    if (mRemoved) return false;
    if (!mUpdateLogic) return true;
    // Whatever the steps end (this object included) waits until they are done.
    luaKiv::CallScope hold;
    // One step of the logic installed now; a removal or a failed step ends the pass.
    auto step = [this](float length) {
        UpdateLogic* logic = mUpdateLogic;
        if (!logic) return !mRemoved;
        return logic->update(length) && !mRemoved;
    };
    bool ok = true;
    if (dt <= kStep) {
        ok = step(dt);
    } else {
        const float steps = dt / kStep;
        const int n = steps < float(kMaxSteps) ? int(steps) : kMaxSteps; // NaN takes the most
        for (int i = 0; i < n && ok; ++i)
            ok = step(kStep);
        if (ok) ok = step(dt - float(n) * kStep);
    }
    // Removed meanwhile, the object has left its queue already and goes as the hold ends.
    return ok || mRemoved;
}

bool GameLuaObject::isSpacePlatform() const {
    return mUpdateLogic && mUpdateLogic->getType() == UpdateLogic::ltBuilding &&
           mUpdateLogic->getBuildingType() == kBtSpacePlatform;
}

void GameLuaObject::onEvent(uint8_t eventId, void*) {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "onEvent", int(eventId));
}

void GameLuaObject::onGameSpriteFinish(GameSprite* sprite) {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "onGameSpriteFinish", sprite);
}

void GameLuaObject::listenTo(GameSprite* sprite) {
    // A sprite this object is the listener of has its entry already.
    if (!sprite || !sprite->isValid() || sprite->getListener() == this) return;
    const luaKiv::ObjectHandle handle = luaKiv::findObjectHandle(sprite);
    if (!handle.isSet()) return;
    // The entries are pruned when they have doubled since the last prune: a walk of them for as
    // many listens.
    if (mSprites.size() >= mSpritesPruneAt) pruneSprites();
    sprite->setListener(this);
    mSprites.push_back(handle);
}

void GameLuaObject::pruneSprites() {
    // Kept: one entry for each live sprite that tells this object. The first entry of a sprite
    // takes its listener away until the walk ends, so that another entry of it (listened to, left
    // and listened to again) goes.
    mSpritesWalked += mSprites.size();
    size_t kept = 0;
    for (const luaKiv::ObjectHandle handle : mSprites) {
        auto* sprite = static_cast<GameSprite*>(luaKiv::resolveHandle(handle));
        if (!sprite || sprite->getListener() != this) continue;
        sprite->setListener(nullptr);
        mSprites[kept++] = handle;
    }
    mSprites.resize(kept);
    for (const luaKiv::ObjectHandle handle : mSprites)
        static_cast<GameSprite*>(luaKiv::resolveHandle(handle))->setListener(this);
    mSpritesPruneAt = std::max(kMinSpritesPrune, 2 * kept);
}

void GameLuaObject::regEvent(int eventId) {
    if (mRemoved) return;
    if (eventId < 0 || eventId > 255) {
        KIV_LOG_ERROR("event id %d is out of range\n", eventId);
        return;
    }
    if (std::find(mEvents.begin(), mEvents.end(), uint8_t(eventId)) != mEvents.end()) {
        KIV_LOG_WARNING("event id %d is registered already\n", eventId);
        return;
    }
    event::registerListener(uint8_t(eventId), this);
    mEvents.push_back(uint8_t(eventId));
}

void GameLuaObject::unregEvent(int eventId) {
    auto it = std::find(mEvents.begin(), mEvents.end(), eventId);
    if (eventId < 0 || eventId > 255 || it == mEvents.end()) return; // not registered
    mEvents.erase(it);
    event::unregisterListener(uint8_t(eventId), this);
}

void GameLuaObject::removeSelf() {
    if (mRemoved) return;
    vary::remove(this);
    destroy();
}

bool GameLuaObject::ask(const char* method) {
    if (mRemoved) return false;
    return luaKiv::callLuaObjFunc<bool>(mLuaObj, method);
}

bool GameLuaObject::canDrag() {
    return ask("canDrag");
}

bool GameLuaObject::canEstablishHere() {
    return ask("canEstablishHere");
}

bool GameLuaObject::singleTapped() {
    return ask("singleTapped");
}

bool GameLuaObject::doubleTapped() {
    return ask("doubleTapped");
}

bool GameLuaObject::isProxy() {
    return ask("isProxy");
}

bool GameLuaObject::isWalkable() {
    return ask("isWalkable");
}

bool GameLuaObject::getInside(math::Vec2 point) {
    if (mRemoved) return false;
    return luaKiv::callLuaObjFunc<bool>(mLuaObj, "getInside", point);
}

void GameLuaObject::setupWithAPI() {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "setupWithAPI");
}

void GameLuaObject::establishHere() {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "establishHere");
}

void GameLuaObject::setSelected(bool selected) {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "setSelected", selected);
}

void GameLuaObject::setPosition(math::Vec2 cell) {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "setPosition", cell);
}

void GameLuaObject::setPosFromCenter(math::Vec2 cell) {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "setPosFromCenter", cell);
}

void GameLuaObject::setSize(int size) {
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "setSize", size);
}
