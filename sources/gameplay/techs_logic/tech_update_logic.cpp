/*
 * Drives the life of a technology: registration, level data, countdown and end, plus the
 * bookkeeping of units and targets for the derived kinds. The constructor adds the object to a
 * shared list, and leaving play or destruction takes it out. Setting a level fills the live time
 * and radius, after which each update counts down, runs the kind's step and ends it when time is
 * up. Kinds that buff attackers remember unit UIDs; kinds aimed at the defender keep handles or
 * hero UIDs and resolve them at each use, so a target that has gone is skipped.
 */
#include "sources/gameplay/techs_logic/tech_update_logic.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/lua/luakiv.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/techs_logic/support_techs.h"
#include "sources/gameplay/techs_logic/tech_values.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/building_update_logic.h"

#include <algorithm>

namespace techs_logic {

// Plain pointers in creation order; NanoHealUpdateLogic::isHealing() depends on that order.
std::vector<TechUpdateLogic*> TechUpdateLogic::msTechs;
int TechUpdateLogic::sNextUID = 0;

// A technology over the limit is reported and still takes a UID, but stays out of the list, so
// findByUID() and hasAliveTech() do not see it.
TechUpdateLogic::TechUpdateLogic(GamePosition* position) : mUID(sNextUID++), mPosition(position) {
    if (KIV_REPORT_MSG(int(msTechs.size()) < kMaxTechs, "canAdd()")) msTechs.push_back(this);
}

TechUpdateLogic::~TechUpdateLogic() {
    if (!hasLeftPlay()) leaveRegistry();
}

void TechUpdateLogic::onLeavePlay() {
    leaveRegistry();
    UpdateLogic::onLeavePlay();
}

void TechUpdateLogic::leaveRegistry() {
    auto it = std::find(msTechs.begin(), msTechs.end(), this);
    if (it != msTechs.end()) msTechs.erase(it);
}

bool TechUpdateLogic::update(float dt) {
    // Written as a negation so that a NaN live time also counts as ended.
    if (!(mLiveTime >= 0.0f)) return true; // ended
    mLiveTime -= dt;
    // The step runs after the time is taken off and before end(), so the update that crosses zero
    // still does a last step. With 0.03 left and a dt of 0.05, the step sees -0.02 and end()
    // follows. Exactly 0 is not yet the end.
    stepEffect(dt);
    if (mLiveTime < 0.0f) end();
    return true;
}

void TechUpdateLogic::setLevel(int level) {
    setBaseLevel(level);
}

// Overrides call this first and stop on false, since a negative level changes nothing. The module
// is read before the duration and radius, which both depend on it.
bool TechUpdateLogic::setBaseLevel(int level) {
    if (level < 0) {
        KIV_LOG_ERROR("Wrong Tech level(%d)!\n", level);
        return false;
    }
    mLevel = level;
    const int type = getTechType();
    mModule = world().getModule(type);
    float duration = gameAPI::techs::getInfo_duration(type, level);
    // The module value is a percentage on top: a duration of 20 with 15 becomes 23. The radius
    // below works the same way.
    if (mModule.present) duration = duration + duration * float(mModule.get(TechModule::aDuration)) * 0.01f;
    setLiveTime(tech_values::usable(duration, "duration"));
    float radius = gameAPI::techs::getInfo_radius(type, level);
    if (mModule.present) radius = radius + radius * float(mModule.get(TechModule::aRange)) * 0.01f;
    mRadius = tech_values::usable(radius, "radius");
    return true;
}

void TechUpdateLogic::forceEnd() {
    world().techFinish(mUID);
    // The live time is not touched here, so a later update() can reach end() again; an override of
    // end() has to bear a second call.
    end();
}

math::Vec2 TechUpdateLogic::getCenterPosition() const {
    return mPosition ? mPosition->getCenterPosition() : math::Vec2(-1.0f, -1.0f);
}

void TechUpdateLogic::setPosition(math::Vec2 corner) {
    if (mPosition) mPosition->setPosition(corner);
}

// Sets the values directly, leaving the level and the module as they are.
void TechUpdateLogic::setState(float radius, float liveTime, float value) {
    mRadius = radius;
    setLiveTime(liveTime);
    mValue = value;
}

void TechUpdateLogic::setType(int type) {
    if (type < 0 || type >= numTechTypes) {
        KIV_LOG_ERROR("Wrong Tech Type(%d)!\n", type);
        return;
    }
    mTechType = type;
}

bool TechUpdateLogic::isInside(math::Vec2 center) const {
    const math::Vec2 d = getCenterPosition() - center;
    // Compares squares to spare the root. The rim is outside: radius 5 and an offset of (3, 4)
    // compare 25 > 25, which is false. A radius of 0 holds nothing.
    return mRadius * mRadius > d.x * d.x + d.y * d.y;
}

float TechUpdateLogic::unitRate(plist::Elem levelRecord, const TechUnit& unit) {
    const int group = unit.isHero() ? gameAPI::techs::getObjectsGroupByHeroType(unit.heroKind)
                                    : gameAPI::techs::getObjectsGroupByUnitType(unit.unitType);
    if (group < 0 || group >= gameAPI::techs::numObjectsGroups) return 1.0f;
    const char* key = gameAPI::techs::getObjectsGroupName(group);
    // A group without an entry in the level's rates gets 1, the same as a unit without a valid
    // group.
    return tech_values::rate(levelRecord.getElement("rates").getElement(key).getFloat(1.0f), key);
}

void TechUpdateLogic::resetUIDs() {
    // Numbering starts again at 0, so a technology still registered could share its UID with a new
    // one, and findByUID() returns the first it meets.
    sNextUID = 0;
    NanoHealUpdateLogic::resetTimer();
}

int TechUpdateLogic::getTechsCount() {
    return int(msTechs.size());
}

TechUpdateLogic* TechUpdateLogic::getTech(int index) {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(msTechs.size()),
                        "index >= 0 && index < (int)msTechs.size()")) {
        KIV_LOG_ERROR("TechUpdateLogic::getTech - invalid index: %d", index);
        return nullptr;
    }
    return msTechs[size_t(index)];
}

TechUpdateLogic* TechUpdateLogic::findByUID(int uid) {
    for (TechUpdateLogic* tech : msTechs)
        if (tech->mUID == uid) return tech;
    return nullptr;
}

bool TechUpdateLogic::hasAliveTech(int techType) {
    // Needs time strictly above zero, while update() still works at exactly 0.
    for (const TechUpdateLogic* tech : msTechs)
        if (tech->getTechType() == techType && tech->mLiveTime > 0.0f) return true;
    return false;
}

void TechUpdateLogicForAttackers::setUnitMarked(int uid, bool marked) {
    if (marked)
        mUnits.insert(uid);
    else
        mUnits.erase(uid);
}

void TechUpdateLogicForAttackers::releaseUnits(int buffType) {
    mReleasing.clear();
    // Swapping empties mUnits before the first buff is removed, so the loop runs over a list that
    // later marking does not change, and a second call finds nothing to release.
    mReleasing.swap(mUnits);
    TechWorld& w = world();
    for (int i = 0; i < mReleasing.size(); ++i) {
        const int uid = mReleasing.at(i);
        TechUnit unit;
        // Units that are dead or no longer found are just forgotten.
        if (w.findUnit(uid, &unit) && unit.isAlive()) w.removeBuff(uid, buffType);
    }
    mReleasing.clear();
}

bool TechUpdateLogicForDefensers::canAffect(const BuildingUpdateLogic* building) const {
    return building && !building->isStateDestroyed();
}

void TechUpdateLogicForDefensers::addTarget(luaKiv::LuaRef object) {
    for (int i = 0; i < BuildingUpdateLogic::getBuildingsCount(); ++i) {
        BuildingUpdateLogic* building = BuildingUpdateLogic::getBuilding(i);
        if (!building || !isSameObject(building->getLuaObject(), object)) continue;
        // The search ends at the matching building even if canAffect() refuses it. Only an object
        // that matches no building is looked for among the heroes.
        if (canAffect(building)) holdTarget(Target{building->getHandle(), -1, building->getLuaObject()});
        return;
    }
    TechWorld& w = world();
    TechUnit hero;
    for (int i = 0; i < w.getHeroesCount(); ++i) {
        // The attacker's heroes are passed over, so they cannot be named as targets.
        if (!w.getHero(i, &hero) || hero.enemy || !isSameObject(hero.luaObject, object)) continue;
        holdTarget(Target{LogicHandle{}, hero.uid, hero.luaObject});
        return;
    }
}

std::pair<uint64_t, int> TechUpdateLogicForDefensers::keyOf(const Target& target) {
    if (target.heroUid >= 0) return {0, target.heroUid};
    // The slot fills the upper 32 bits and the generation the lower: slot 3, generation 7 gives
    // 0x300000007. A slot reused with a new generation is thus a new target, and the -1 keeps
    // buildings apart from heroes.
    return {uint64_t(target.building.slot) << 32 | target.building.generation, -1};
}

bool TechUpdateLogicForDefensers::holdTarget(const Target& target) {
    const std::pair<uint64_t, int> key = keyOf(target);
    // A target already held counts as success and is not added twice; false means only that the
    // list is full.
    if (mTargetKeys.count(key)) return true;
    if (mTargets.size() >= kMaxTargets) {
        if (!mCapLogged)
            KIV_LOG_WARNING("Technology %d strikes %d targets at most; more are not taken\n", getTechType(),
                            int(kMaxTargets));
        mCapLogged = true;
        return false;
    }
    mTargetKeys.insert(key);
    mTargets.push_back(target);
    return true;
}

void TechUpdateLogicForDefensers::removeHeroTarget(int uid) {
    // The key must go too, or holdTarget() would take the returning hero for one already held.
    // Later targets move down, so an index into mTargets does not survive this call.
    mTargetKeys.erase({0, uid});
    std::erase_if(mTargets, [uid](const Target& t) { return t.heroUid == uid; });
}

bool TechUpdateLogicForDefensers::isSameObject(luaKiv::LuaRef a, luaKiv::LuaRef b) {
    if (!a.isValid() || !b.isValid()) return false;
    if (a == b) return true;
    // Each reference has a slot of its own: compare the values they hold.
    lua_State* L = luaKiv::getLuaState();
    if (!L) return false;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, a.ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, b.ref);
    // Raw comparison runs no metamethod. Testing one value for nil is enough, since two nils would
    // otherwise count as the same object.
    const bool same = !lua_isnil(L, -1) && lua_rawequal(L, -1, -2) != 0;
    // Puts the stack back to its height on entry, whatever the comparison gave.
    lua_settop(L, top);
    return same;
}

BuildingUpdateLogic* TechUpdateLogicForDefensers::buildingOf(const Target& target) {
    UpdateLogic* logic = logic_handles::resolve(target.building);
    // The type test is what allows the static cast; a handle that no longer resolves gives null.
    return logic && logic->getType() == ltBuilding ? static_cast<BuildingUpdateLogic*>(logic) : nullptr;
}

bool TechUpdateLogicForDefensers::defendingHeroOf(const Target& target, TechUnit* hero) {
    // The hero is looked up by UID at each use, so its state is current. Whether it is alive is
    // not tested here.
    return target.heroUid >= 0 && world().findUnit(target.heroUid, hero) && hero->isHero() && !hero->enemy;
}

BuildingUpdateLogic* TechUpdateLogicForDefensers::hittableBuildingOf(const Target& target) {
    BuildingUpdateLogic* building = buildingOf(target);
    return building && !building->isStateDestroyed() && building->hasAppeared() ? building : nullptr;
}

void TechUpdateLogicForDefensers::hit(const Target& target, float amount, const float* rates) const {
    TechUnit hero;
    // Heroes come first, with their rates after those of the buildings. An amount of 300 at rate
    // 0.4 inflicts 120.
    if (defendingHeroOf(target, &hero)) {
        inflict(hero.luaObject, amount * rates[kFirstHeroRate + hero.heroKind]);
        return;
    }
    BuildingUpdateLogic* building = hittableBuildingOf(target);
    if (!building) return;
    // A building logic without a star-base building has no rate: no hit.
    const int type = building->getBuildingType();
    if (type < 0 || type >= kFirstHeroRate) return;
    inflict(building->getLuaObject(), amount * rates[type]);
}

// The script runs during this call and may name more targets, so a caller looping over mTargets
// has to go by index and work on a copy.
void TechUpdateLogicForDefensers::inflict(luaKiv::LuaRef object, float damage) {
    const battle::ScriptArg args[] = {battle::ScriptArg::obj(object), battle::ScriptArg::num(damage)};
    battle::scripts().callGlobal("inflictDamageToDefenser", args, 2);
    battle::scripts().callGlobal("techDebug_inflictDamageToDefenser", args, 2);
}

} // namespace techs_logic
