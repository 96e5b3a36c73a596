/*
 * Runs a battle unit's step and passes what happens to it on to its script object, which holds the
 * health and has the last word on damage. The step works through shield, buffs, path and sprites
 * in that order, while hits arrive separately through receiveDamage and use the same shield flags
 * and buff slots. Shield and buff changes go through setShieldActive, addBuff and removeBuff so
 * that the script hears of them. A script call can end the unit, which is why the hit code asks
 * isInPlay again after such calls. In a replay the unit doesn't raise or time its shield itself;
 * the replay hooks do that.
 */
#include "sources/gameplay/update_logic/unit_update_logic.h"

#include "native/core/call_gate.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/graphics/2d/animsprite.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/services/debug_logic.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "sources/gameplay/update_logic/battle_model.h"

#include <cmath>

// Shared by all units: the first registered one gets 10000, the next 10001.
int UnitUpdateLogic::msNextUID = UnitUpdateLogic::kFirstUID;

namespace unit_logic {

constexpr int kDefaultRobomineDeadZone = 25;

// No star base counts as no replay.
bool isReplayBase() {
    const gameAPI::StarBase* base = gameAPI::getStarBase();
    return base && base->getMode() == gameAPI::StarBase::modeReplay;
}

// The unsigned cast checks both ends at once: -1 becomes 4294967295 and fails like any type that
// is too large.
bool validBuffType(BuffType type) {
    return uint32_t(type) < uint32_t(BuffType::NUM);
}

} // namespace unit_logic

// An unregistered unit keeps UID 0 and uses up no number, so the numbering of the registered ones
// doesn't depend on it. Whether this is a replay is read once, here.
UnitUpdateLogic::UnitUpdateLogic(GamePosition* position, Path* path, bool registerAsUnit)
    : UnitTarget(registerAsUnit), mPath(path), mPosition(position), mIsReplay(unit_logic::isReplayBase()) {
    if (registerAsUnit) mUID = msNextUID++;
}

// The path and position are only pointed to, not owned, so nothing is deleted here.
UnitUpdateLogic::~UnitUpdateLogic() = default;

// Existing units keep their numbers. Call it only when none are registered, or new units repeat
// UIDs and findByUID returns whichever comes first in the registry.
void UnitUpdateLogic::resetUIDs() {
    msNextUID = kFirstUID;
}

UnitUpdateLogic* UnitUpdateLogic::findByUID(int uid) {
    const int count = getUnitsCount();
    for (int i = 0; i < count; ++i) {
        // The registry holds the base type, so an entry that isn't a UnitUpdateLogic is passed
        // over.
        auto* unit = dynamic_cast<UnitUpdateLogic*>(getUnit(i));
        if (unit && unit->mUID == uid) return unit;
    }
    return nullptr;
}

// Averages the centres of living enemy units: (2, 4) and (6, 8) give (4, 6). With none, it returns
// false and leaves the output as it was, which also avoids dividing by zero.
bool UnitUpdateLogic::getArmyCentre(math::Vec2* centre) {
    math::Vec2 sum(0.0f, 0.0f);
    int count = 0;
    const int units = getUnitsCount();
    for (int i = 0; i < units; ++i) {
        const UnitTarget* unit = getUnit(i);
        if (!unit->isEnemy() || !unit->isAlive()) continue;
        sum += unit->getCenterPosition();
        ++count;
    }
    if (count == 0) return false;
    *centre = sum / float(count);
    return true;
}

math::Vec2 UnitUpdateLogic::getCenterPosition() const {
    return mPosition ? mPosition->getCenterPosition() : math::Vec2(-1.0f, -1.0f);
}

int UnitUpdateLogic::getRotationIndex() const {
    return mPath ? int(mPath->getDir()) : 0;
}

void UnitUpdateLogic::call(const char* method) {
    battle::call(getLuaObject(), method);
}

// The step

bool UnitUpdateLogic::update(float dt) {
    // Set by removeAllSpritesFromUpdateList; from then on the step does nothing at all.
    if (mStopped) return true;
    if (mState == stateAlive || mState == stateDurability) {
        // An armed shield comes up on the first acting step, before its time is counted below.
        if (mHasShield && !mUseShield && !mIsReplay) setShieldActive(true);
        // An update that returns false ends in removeBuff, so the script gets its onRemoveBuff.
        for (int i = 0; i < int(BuffType::NUM); ++i)
            if (!mBuffs[size_t(i)].update(dt)) removeBuff(BuffType(i));
        // An EMP block stops only the walking; the shield and the buffs keep running.
        if (!isEmpBlocked() && mPath && !mPath->isFinished()) {
            if (mPath->isNotPostponed()) {
                mPath->update(dt);
                updateWallPortal();
                if (mPath->isFinished()) call("onDestinationReached");
            } else {
                // A postponed path is built in this step and walked from a later one. The result
                // can be a failure or a path that is already finished, and the script must hear of
                // either now, since a finished path is skipped by the check above.
                mPath->rebuild();
                if (mPath->getResult() == pathfinder::kNoPath)
                    call("onDestinationFailed");
                else if (mPath->isFinished())
                    call("onDestinationReached");
            }
        }
        if (mUseShield && !mIsReplay) {
            // The step that raised the shield counts too: a time of 2 with steps of 0.5 ends on
            // the fourth step.
            mShieldTime -= dt;
            if (mShieldTime <= 0.0f) setShieldActive(false);
        }
        if (mIsEnemy && getUnitType() == gameAPI::units::utProtoplasmemitter)
            battle::call(getLuaObject(), "onMakeHeal", {battle::ScriptArg::num(dt)});
    }
    // A dead unit's sprites stay where they are; a rising or paused unit skips the block above but
    // still has its sprites placed.
    if (mState != stateDead) updateSprites(dt);
    return true;
}

void UnitUpdateLogic::setState(int state) {
    // A unit that rises starts a new life: the healing areas that marked it forget it, so the
    // holders they gave are released here.
    if (state == stateRising && mState != stateRising) {
        UnitBuff& heal = mBuffs[size_t(BuffType::healthRecover)];
        // Each add gave the slot a holder and removeBuff drops one at a time, so it repeats until
        // the slot is inactive.
        while (heal.isActive())
            removeBuff(BuffType::healthRecover);
    }
    // Assigned last, so the onRemoveBuff calls above still see the old state.
    mState = state;
}

void UnitUpdateLogic::updateSprites(float dt) {
    const int index = getRotationIndex();
    // The script is told only when the direction index changes. The stored index starts at 0, so a
    // unit first facing direction 0 causes no call.
    if (index != mRotationIndex) {
        battle::call(getLuaObject(), "onRotationIndexChanged",
                     {battle::ScriptArg::num(mPath ? mPath->getAngleDegrees() : 0.0f)});
        mRotationIndex = index;
    }
    // The sprite offsets are added after this conversion, so they are in the units of sprite
    // positions, not in cells.
    const math::Vec2 centre = map::cellToPos(getCenterPosition());
    const int z = mPosition ? mPosition->getZ() : 0;
    for (int i = 0; i < mSpriteCount; ++i) {
        const SpriteEntry& entry = mSprites[size_t(i)];
        auto* sprite = static_cast<Sprite*>(luaKiv::resolveHandle(entry.sprite));
        // A hidden sprite is neither moved nor animated; it takes its place on the first step
        // after it is shown.
        if (!sprite || !sprite->isVisible()) continue;
        sprite->setCenterPosition(centre + entry.offset);
        if (!entry.keepLayer) sprite->setLayer(listedSpriteLayer(z, entry.layerOffset));
        if (entry.animate) {
            auto* anim = dynamic_cast<AnimSprite*>(sprite);
            if (KIV_REPORT_MSG(anim, "aminSpr")) anim->update(dt);
        }
    }
}

// Sprites

Sprite* UnitUpdateLogic::getFirstListedSprite() const {
    for (int i = 0; i < mSpriteCount; ++i)
        if (auto* sprite = static_cast<Sprite*>(luaKiv::resolveHandle(mSprites[size_t(i)].sprite)))
            return sprite;
    return nullptr;
}

// A full list reports and drops the sprite. Duplicates aren't looked for: a sprite added twice has
// two entries and must be removed twice.
void UnitUpdateLogic::addSpriteToUpdateList(Sprite* sprite, math::Vec2 offset, int16_t layerOffset,
                                            bool keepLayer, bool animate) {
    if (!sprite) return;
    if (!KIV_REPORT_MSG(mSpriteCount < kMaxSprites, "canAdd()")) return;
    const luaKiv::ObjectHandle handle = luaKiv::findObjectHandle(sprite);
    if (!handle.isSet()) {
        KIV_LOG_WARNING("UnitUpdateLogic::addSpriteToUpdateList: the sprite is gone\n");
        return;
    }
    mSprites[size_t(mSpriteCount++)] = SpriteEntry{handle, offset, layerOffset, keepLayer, animate};
}

void UnitUpdateLogic::removeSpriteFromUpdateList(Sprite* sprite) {
    int index = -1;
    for (int i = 0; i < mSpriteCount && index < 0; ++i)
        if (sprite && luaKiv::resolveHandle(mSprites[size_t(i)].sprite) == sprite) index = i;
    if (!KIV_REPORT_MSG(index >= 0, "index >= 0")) return;
    // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
    // getFirstListedSprite may then return another sprite.
    mSprites[size_t(index)] = mSprites[size_t(mSpriteCount - 1)];
    --mSpriteCount;
}

void UnitUpdateLogic::removeAllSpritesFromUpdateList() {
    // This stops the whole step, path, shield and buffs included, not just the sprites.
    mStopped = true;
    mSpriteCount = 0;
}

// Cached values

int UnitUpdateLogic::getUnitType() const {
    if (mUnitType > gameAPI::units::utHeavyRobot || mUnitType < 0) {
        const int type = battle::scripts().callMethodInt(getLuaObject(), "getUnitCType");
        // An answer outside the types is kept as none, so it is asked again.
        mUnitType = type >= 0 && type < gameAPI::units::numUnitTypes ? type : gameAPI::units::numUnitTypes;
    }
    return mUnitType;
}

int UnitUpdateLogic::getPriorityBuildingGroup() const {
    // -1 means not asked yet, so a script that answers -1 is asked again on the next call.
    if (mPriorityBuildingGroup == -1)
        mPriorityBuildingGroup = battle::scripts().callMethodInt(getLuaObject(), "getPriorityBuildingGroup");
    return mPriorityBuildingGroup;
}

float UnitUpdateLogic::getRobomineDeadZone() const {
    // A negative value means not worked out yet. Only a robo mine reads the config: a missing
    // entry gives 25, and a value of zero or less gives 0, so the cached result is never negative.
    if (mRobomineDeadZone < 0.0f) {
        float zone = 0.0f;
        if (getUnitType() == gameAPI::units::utRoboMine) {
            const int index = config::getIndexByName("attack");
            const plist::Elem battleConfig =
                index >= 0 ? config::get(index).getElement("battle") : plist::Elem();
            const int value = battleConfig.isValid() ? battleConfig.getElement("robomine_dead_zone")
                                                           .getInt(unit_logic::kDefaultRobomineDeadZone)
                                                     : unit_logic::kDefaultRobomineDeadZone;
            zone = value > 0 ? float(value) : 0.0f;
        }
        mRobomineDeadZone = zone;
    }
    return mRobomineDeadZone;
}

// Health lives in the script and isn't cached, so each call asks for it anew.
float UnitUpdateLogic::getHealth() const {
    return float(battle::scripts().callMethodNumber(getLuaObject(), "getHealth"));
}

float UnitUpdateLogic::getMaxHealth() const {
    return float(battle::scripts().callMethodNumber(getLuaObject(), "getMaxHealth"));
}

bool UnitUpdateLogic::heal(float amount) {
    // Written as a negation so that NaN is refused along with zero, negative and tiny amounts.
    if (!(double(amount) > 0.001) || !battle::isUsableAmount(amount)) return false;
    return battle::call(getLuaObject(), "heal", {battle::ScriptArg::num(amount)});
}

void UnitUpdateLogic::onHealEffect() {
    call("onHealEffect");
}

// Damage intake

bool UnitUpdateLogic::receiveDamage(float damage, luaKiv::LuaRef attacker) {
    // Damage out of range never heals (a negative hit would raise the armour) nor reaches a script.
    if (!battle::isUsableAmount(damage)) {
        KIV_LOG_WARNING("UnitUpdateLogic::receiveDamage: refused damage %f\n", double(damage));
        return false;
    }
    // Any script called below may end this unit (or the attacker): nothing is freed before the
    // hit is through, and the hit stops once the unit is out of play.
    luaKiv::CallScope hold;
    // A hit without an attacker object can't break the shield and doesn't set off the artifacts.
    const bool byObject = attacker.isValid();
    bool breaker = false;
    // In this debug mode a building of an allowed type strips an active shield. The breaker flag
    // also keeps a shield that is only armed from rising further down for this hit.
    if (byObject && debug_logic::getTowerShieldAttackType() == 2 && battle::call(attacker, "isBuilding")) {
        breaker = debug_logic::canUseTowerShieldAttackFor(
            battle::scripts().callMethodInt(attacker, "getBuildingType"));
        if (!isInPlay()) return false;
        if (breaker && mHasShield && mUseShield) setShieldActive(false);
    }
    if (!isInPlay()) return false;
    if (mHasShield && mUseShield && byObject && battle::call(attacker, "isBuilding") && isInPlay() &&
        battle::call(attacker, "canDeactivateShield") && isInPlay())
        setShieldActive(false);
    if (!isInPlay()) return false;
    // A shield broken above can't return here, because switching it off also clears mHasShield.
    if (mHasShield && !mUseShield && !mIsReplay && !breaker) setShieldActive(true);
    if (!isInPlay()) return false;
    // Tested after the shield steps, so even a hit on an invulnerable unit can raise or break its
    // shield.
    if (hasBuff(BuffType::invulnerability) && damage > 0.0f) return false;

    // Read after the shield has settled: an active shield or the durability state rules out both
    // artifacts. Clearing a flag once its artifact has been tried limits each to one try per hit.
    bool quantum = mHasQuantumArtifact && !mUseShield && byObject && mState != stateDurability;
    bool reflection = mHasReflectionArtifact && !mUseShield && byObject && mState != stateDurability;
    // The armours absorb in this order. A hit of 50 against 30 and 40 uses up the first, leaves
    // 20, and the second stops that and drops to 20.
    for (BuffType type : {BuffType::kineticArmor, BuffType::kineticArmorHeroAbility}) {
        UnitBuff& buff = mBuffs[size_t(type)];
        if (!buff.isActive()) continue;
        if (quantum && damage > 0.0f) {
            quantum = false;
            // If the script uses the artifact, the whole hit is dropped before any armour is worn.
            if (battle::call(getLuaObject(), "tryToUseQuantumArtifact") || !isInPlay()) return false;
        }
        if (reflection && damage > 0.0f) {
            // This runs before the first active armour takes its share, so the script is given the
            // full damage.
            battle::call(getLuaObject(), "tryToUseReflectionArtifact",
                         {battle::ScriptArg::num(damage), battle::ScriptArg::obj(attacker)});
            if (!isInPlay()) return false;
            reflection = false;
        }
        // Equal values don't stop here: armour of 20 against a hit of 20 is removed, and the
        // remaining 0 ends at the threshold below.
        if (buff.getValue() > damage) {
            // Behind an active shield, armour that covers the hit isn't worn down by it.
            if (mUseShield) return false;
            buff.setValue(buff.getValue() - damage);
            battle::call(getLuaObject(), "onUpdateBuff",
                         {battle::ScriptArg::num(int(type)), battle::ScriptArg::num(buff.getValue()),
                          battle::ScriptArg::num(buff.getInitialValue())});
            return false;
        }
        damage -= buff.getValue();
        removeBuff(type);
        if (!isInPlay()) return false;
    }
    // Reached with the flag still set only when no armour was active, so the artifacts get their
    // try here instead.
    if (quantum && damage > 0.0f) {
        if (battle::call(getLuaObject(), "tryToUseQuantumArtifact") || !isInPlay()) return false;
    }
    if (reflection && damage > 0.0f) {
        battle::call(getLuaObject(), "tryToUseReflectionArtifact",
                     {battle::ScriptArg::num(damage), battle::ScriptArg::obj(attacker)});
        if (!isInPlay()) return false;
    }
    // What remains after the armours must exceed 0.001 to reach the script, whose answer becomes
    // the result.
    if (double(damage) > 0.001)
        return battle::call(getLuaObject(), "receiveDamage",
                            {battle::ScriptArg::num(damage), battle::ScriptArg::obj(attacker)});
    return false;
}

// Shield

void UnitUpdateLogic::setupShield(float time) {
    // The negated comparison also refuses NaN, and an endless shield is refused too. Otherwise the
    // shield is only armed here; the script hears nothing until it rises.
    if (!(time > 0.0f) || !std::isfinite(time)) return;
    mHasShield = true;
    mUseShield = false;
    mShieldTime = time;
}

// The checks only report; the change is made regardless. The flags are set before the script is
// called, so it already sees the new state.
void UnitUpdateLogic::setShieldActive(bool on) {
    KIV_REPORT_MSG(mHasShield, "mHasShield == true");
    if (on) {
        KIV_REPORT_MSG(mShieldTime > 0.0f, "mShieldTime > 0");
        KIV_REPORT_MSG(!mUseShield, "mUseShield == false");
        mUseShield = true;
        call("onShieldActivated");
    } else {
        mUseShield = false;
        // Dropping this as well makes the shield single use until setupShield arms it again.
        mHasShield = false;
        mShieldTime = -1.0f;
        call("onShieldIsOver");
    }
}

// Buffs

const UnitBuff* UnitUpdateLogic::getBuff(BuffType type) const {
    return unit_logic::validBuffType(type) ? &mBuffs[size_t(type)] : nullptr;
}

bool UnitUpdateLogic::addBuff(BuffType type, float value, float time) {
    if (!unit_logic::validBuffType(type)) {
        KIV_LOG_ERROR("Wrong Buff type(%d)!\n", int(type));
        return false;
    }
    // An amount that is not a number, or an endless one, would absorb or mark forever.
    if (std::isnan(value) || std::isinf(value) || std::isnan(time)) {
        KIV_LOG_ERROR("UnitUpdateLogic::addBuff: refused the value %g and time %g of buff %d\n",
                      double(value), double(time), int(type));
        return false;
    }
    UnitBuff& buff = mBuffs[size_t(type)];
    // Must be read before init, which can make the slot active. Renewing an attackDPS buff that is
    // already running is not announced to the script.
    const bool notify = !(type == BuffType::attackDPS && buff.isActive());
    const bool result = buff.init(type, value, time);
    if (notify)
        battle::call(getLuaObject(), "onAddBuff",
                     {battle::ScriptArg::num(int(type)), battle::ScriptArg::num(buff.getValue()),
                      battle::ScriptArg::num(buff.getTime())});
    return result;
}

bool UnitUpdateLogic::hasBuff(BuffType type) const {
    if (!unit_logic::validBuffType(type)) {
        KIV_LOG_ERROR("Wrong Buff type(%d)!\n", int(type));
        return false;
    }
    return mBuffs[size_t(type)].isActive();
}

bool UnitUpdateLogic::removeBuff(BuffType type) {
    if (!unit_logic::validBuffType(type)) {
        KIV_LOG_ERROR("Wrong Buff type(%d)!\n", int(type));
        return false;
    }
    // When nothing was destroyed the script isn't told, so an onRemoveBuff always follows a real
    // removal.
    if (!mBuffs[size_t(type)].destroy()) return false;
    battle::call(getLuaObject(), "onRemoveBuff", {battle::ScriptArg::num(int(type))});
    return true;
}

// Replay hooks

void UnitUpdateLogic::replay_absorbDamage() {
    // The replay hooks from here to the quantum effect only forward to the script; no field of the
    // unit changes.
    call("replay_absorbDamage");
}
void UnitUpdateLogic::replay_anabiosis() {
    call("replay_anabiosis");
}
void UnitUpdateLogic::replay_attackTarget() {
    call("replay_attackTarget");
}
void UnitUpdateLogic::replay_durability(bool value) {
    battle::call(getLuaObject(), "replay_durability", {battle::ScriptArg::boolean(value)});
}
void UnitUpdateLogic::replay_onHealEffect() {
    call("replay_onHealEffect");
}
void UnitUpdateLogic::replay_onTargetCrit() {
    call("replay_onTargetCrit");
}
void UnitUpdateLogic::replay_startReactivity(float value) {
    battle::call(getLuaObject(), "replay_startReactivity", {battle::ScriptArg::num(value)});
}
void UnitUpdateLogic::replay_receiveDamage(int value) {
    battle::call(getLuaObject(), "replay_receiveDamage", {battle::ScriptArg::num(value)});
}
void UnitUpdateLogic::replay_respawn() {
    call("replay_respawn");
}
void UnitUpdateLogic::replay_startReversibility() {
    call("replay_startReversibility");
}
void UnitUpdateLogic::replay_setHealthPercent(int percent) {
    battle::call(getLuaObject(), "replay_setHealthPercent", {battle::ScriptArg::num(percent)});
}
void UnitUpdateLogic::replay_onUnitReflectionDamage(int value) {
    battle::call(getLuaObject(), "replay_onUnitReflectionDamage", {battle::ScriptArg::num(value)});
}
void UnitUpdateLogic::replay_onUnitStartBerserkEffect() {
    call("replay_onUnitStartBerserkEffect");
}
void UnitUpdateLogic::replay_onUnitStartQuantumEffect() {
    call("replay_onUnitStartQuantumEffect");
}

void UnitUpdateLogic::gotoNewDestination(math::Vec2 start, math::Vec2 end, const int8_t* data, int count,
                                         float angle) {
    // The path takes the recorded route first, so the script finds it in place when called.
    // Without a path the script is still told.
    if (mPath) mPath->followRecordedPath(start, end, data, count, angle);
    call("gotoNewDestination");
}

void UnitUpdateLogic::replay_setTargetByUID(int uid, bool flag) {
    // With the flag set no target is looked up. The script then gets nil beside the UID, just as
    // it does for a UID no registered unit has.
    const UnitUpdateLogic* target = flag ? nullptr : findByUID(uid);
    battle::call(getLuaObject(), "replay_setTargetByUID",
                 {battle::ScriptArg::num(uid),
                  target ? battle::ScriptArg::obj(target->getLuaObject()) : battle::ScriptArg::nil()});
}

// Tells the script alone: the native slot stays as it is, so hasBuff doesn't follow a replayed
// change. The value and time are sent as 0.
void UnitUpdateLogic::replay_buffChanged(BuffType type, bool added) {
    battle::call(getLuaObject(), added ? "onAddBuff" : "onRemoveBuff",
                 {battle::ScriptArg::num(int(type)), battle::ScriptArg::num(0), battle::ScriptArg::num(0)});
}
