/*
 * Answers the technologies' questions about units and heroes from the battle's registries, and
 * passes their buffs, heals and hero effects on to the unit logics. Reads by index or by UID fill
 * a plain TechUnit through describe. Changes name their target by UID and go through callUnit,
 * which hands the logic found to the battle's call helper. A missing unit or hero answers false or
 * zero, and a change that returns nothing is dropped without a message.
 */
#include "sources/gameplay/techs_logic/unit_tech_world.h"

#include "native/core/log.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/logic_call.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"

namespace techs_logic {
namespace {

constexpr int kHeroUnitType = 10;

// BuffType::NUM marks the end of the range and is no buff itself: -1 and int(BuffType::NUM) are
// both refused. The callers test this before they cast the number to BuffType.
bool validBuff(int type) {
    if (type >= 0 && type < int(::BuffType::NUM)) return true;
    KIV_LOG_ERROR("UnitTechWorld: refused the buff type %d\n", type);
    return false;
}

// A call into the logic of a unit or hero found by its UID, through the call helper: false when
// there is none in play or the call answers false.
template <class T, class Op> bool callUnit(T* found, Op&& op) {
    // A failed search stops here, before getHandle is reached. The operation does not run then, so
    // a bad buff type sent to a missing unit is not logged.
    return found && battle::callLogic<T>({}, found->getHandle(), op).answer;
}

} // namespace

TechUnit UnitTechWorld::describe(const UnitTarget& target) {
    TechUnit unit;
    unit.uid = target.getUID();
    unit.center = target.getCenterPosition();
    unit.state = target.getState();
    unit.unitType = target.isHero() ? kHeroUnitType : target.getUnitType();
    unit.enemy = target.isEnemy();
    unit.hacked = target.isHacked();
    unit.luaObject = target.getLuaObject();
    // The cast gives null for a target that is no hero, and heroKind then keeps the value TechUnit
    // starts with.
    if (const auto* hero = dynamic_cast<const HeroUpdateLogic*>(&target)) unit.heroKind = hero->getHeroType();
    return unit;
}

int UnitTechWorld::getUnitsCount() {
    return UnitTarget::getUnitsCount();
}

bool UnitTechWorld::getUnit(int index, TechUnit* unit) {
    const UnitTarget* target = UnitTarget::getUnit(index);
    if (!target) return false;
    *unit = describe(*target);
    return true;
}

int UnitTechWorld::getHeroesCount() {
    return HeroUpdateLogic::getHeroesCount();
}

bool UnitTechWorld::getHero(int index, TechUnit* unit) {
    if (index < 0 || index >= HeroUpdateLogic::getHeroesCount()) return false;
    const HeroUpdateLogic* hero = HeroUpdateLogic::getHero(index);
    if (!hero) return false;
    *unit = describe(*hero);
    return true;
}

bool UnitTechWorld::findUnit(int uid, TechUnit* unit) {
    const int count = UnitTarget::getUnitsCount();
    // The registry is walked in order, so the first unit with this UID wins; without a match the
    // caller's TechUnit stays untouched.
    for (int i = 0; i < count; ++i) {
        const UnitTarget* target = UnitTarget::getUnit(i);
        if (target && target->getUID() == uid) {
            *unit = describe(*target);
            return true;
        }
    }
    return false;
}

bool UnitTechWorld::addBuff(int uid, int type, float value, float time) {
    return callUnit(UnitUpdateLogic::findByUID(uid), [&](UnitUpdateLogic& unit) {
        return validBuff(type) && unit.addBuff(::BuffType(type), value, time);
    });
}

bool UnitTechWorld::hasBuff(int uid, int type) {
    const UnitUpdateLogic* unit = UnitUpdateLogic::findByUID(uid);
    return unit && validBuff(type) && unit->hasBuff(::BuffType(type));
}

// A unit that rises lets go of its heal marks itself; the technology that marked it lets go
// afterwards, of a buff no longer held.
bool UnitTechWorld::removeBuff(int uid, int type) {
    return callUnit(UnitUpdateLogic::findByUID(uid), [&](UnitUpdateLogic& unit) {
        return validBuff(type) && unit.hasBuff(::BuffType(type)) && unit.removeBuff(::BuffType(type));
    });
}

bool UnitTechWorld::heal(int uid, float amount) {
    return callUnit(UnitUpdateLogic::findByUID(uid),
                    [&](UnitUpdateLogic& unit) { return unit.heal(amount); });
}

float UnitTechWorld::getMaxHealth(int uid) {
    const HeroUpdateLogic* hero = HeroUpdateLogic::getHeroByUID(uid);
    // Zero stands for no such hero, so a caller that divides by the result must test it first.
    return hero ? hero->getMaxHealth() : 0.0f;
}

void UnitTechWorld::addEmpBlock(int uid, float seconds) {
    callUnit(HeroUpdateLogic::getHeroByUID(uid), [&](HeroUpdateLogic& hero) { hero.addEmpBlock(seconds); });
}

void UnitTechWorld::addHacking(int uid, float seconds, float performance) {
    callUnit(HeroUpdateLogic::getHeroByUID(uid),
             [&](HeroUpdateLogic& hero) { hero.addHacking(seconds, performance); });
}

UnitTechWorld& unitTechWorld() {
    static UnitTechWorld world;
    return world;
}

} // namespace techs_logic
