/*
 * Supports the attacker with a one-time shield, a periodic heal and a landing zone with limited
 * places. The shield is handed out with its own duration and needs no cleanup here. The heal marks
 * units by a buff in each step and heals the marked ones on a timer that all its instances share.
 * The landing zone registers itself with the map and receives its use through a callback given to
 * the input manager, so it has to be taken off the map before the object goes.
 */
#include "sources/gameplay/techs_logic/support_techs.h"

#include "native/game/gamesound/gamesound.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameplay/input/input_manager.h"
#include "sources/gameplay/techs_logic/tech_values.h"
#include "sources/gameplay/update_logic/battle_model.h"

#include <limits>

namespace techs_logic {

void KineticArmorUpdateLogic::setLevel(int level) {
    if (!setBaseLevel(level)) return;
    mValue = tech_values::usable(gameAPI::techs::getInfo_shield(ttKineticArmor, level), "shield");
}

void KineticArmorUpdateLogic::start() {
    TechWorld& w = world();
    if (w.isReplay()) return;
    const plist::Elem record = tech_values::levelRecord(ttKineticArmor, mLevel);
    const float bonus =
        mModule.present ? tech_values::percentFactor(mModule.get(TechModule::aShieldCapacity)) : 1.0f;
    bool dropped = false;
    forEachUnit([&](const TechUnit& unit) {
        // Only living attackers inside at this moment get the armour; units that walk in later do
        // not. A hacked hero is left out.
        if (!unit.isAlive() || !unit.enemy || (unit.isHero() && unit.hacked) || !isInside(unit.center))
            return;
        const float rate = unitRate(record, unit) * bonus;
        // A new armour replaces an older one.
        if (w.hasBuff(unit.uid, kineticArmor)) w.removeBuff(unit.uid, kineticArmor);
        // The buff carries the live time as its own duration. A value of 200, rate 0.5 and bonus
        // 1.1 give a shield of 110.
        w.addBuff(unit.uid, kineticArmor, mValue * rate, mLiveTime);
        dropped = true;
    });
    if (dropped) GameSound::play("tech_kinetic_armor_drop", nullptr);
}

float NanoHealUpdateLogic::sTimer = 1.0f;

NanoHealUpdateLogic::~NanoHealUpdateLogic() {
    if (!hasLeftPlay()) NanoHealUpdateLogic::end();
}

void NanoHealUpdateLogic::onLeavePlay() {
    NanoHealUpdateLogic::end();
    TechUpdateLogicForAttackers::onLeavePlay();
}

void NanoHealUpdateLogic::resetTimer() {
    sTimer = 1.0f;
}

void NanoHealUpdateLogic::setLevel(int level) {
    if (!setBaseLevel(level)) return;
    mHps = tech_values::usable(gameAPI::techs::getInfo_hps(ttNanoHeal, level), "hps");
}

// Technologies are registered in creation order, so the search from the back finds the newest nano
// heal. Once that one leaves the registry, the one before it takes over in its next step.
bool NanoHealUpdateLogic::isHealing() const {
    for (int i = getTechsCount() - 1; i >= 0; --i) {
        const TechUpdateLogic* tech = getTech(i);
        if (tech && tech->getTechType() == ttNanoHeal) return tech == this;
    }
    return false;
}

bool NanoHealUpdateLogic::stepEffect(float dt) {
    if (world().isReplay()) return true;
    forEachUnit([this](const TechUnit& unit) {
        visitArea(unit, healthRecover, [](const TechUnit& u, bool had) {
            // The buff has strength 0 and no time limit: it only marks the unit for healTick(),
            // and has to be taken away explicitly.
            if (!had) world().addBuff(u.uid, healthRecover, 0.0f, std::numeric_limits<float>::infinity());
            return true;
        });
    });
    // Only one nano heal may move the shared timer; otherwise two at once would make it run twice
    // as fast.
    if (!isHealing()) return true;
    sTimer -= dt;
    if (sTimer <= 0.0f) {
        // Adding keeps the overshoot, so the ticks do not drift: 0.02 left and a dt of 0.05 give
        // -0.03, then 0.97.
        sTimer += 1.0f;
        healTick();
    }
    return true;
}

// Every unit that carries the buff, whichever nano heal gave it, at this one's amounts.
void NanoHealUpdateLogic::healTick() {
    const plist::Elem record = tech_values::levelRecord(ttNanoHeal, mLevel);
    const float bonus = mModule.present ? tech_values::percentFactor(mModule.get(TechModule::aHealth)) : 1.0f;
    TechWorld& w = world();
    forEachUnit([&](const TechUnit& unit) {
        if (!unit.isAlive() || !unit.enemy || !w.hasBuff(unit.uid, healthRecover)) return;
        // With mHps 30, group rate 0.5 and bonus 1.2 the unit gets 18. Overlapping circles do not
        // add up, as the unit is visited once a tick.
        w.heal(unit.uid, mHps * (unitRate(record, unit) * bonus));
    });
}

void NanoHealUpdateLogic::start() {
    GameSound::play("tech_area_loop", nullptr);
}

void NanoHealUpdateLogic::end() {
    releaseUnits(healthRecover);
}

namespace {

// The callback gets only the zone, so the cast finds the teleport behind it; a zone of another
// class is ignored.
void useTeleport(map::TeleportZone* zone, int places) {
    if (auto* teleport = dynamic_cast<TeleportUpdateLogic*>(zone)) teleport->useCapacity(places);
}

} // namespace

TeleportUpdateLogic::~TeleportUpdateLogic() {
    // The map was given this object's address, so the zone must be removed before the object is
    // gone.
    if (!hasLeftPlay()) TeleportUpdateLogic::end();
}

void TeleportUpdateLogic::onLeavePlay() {
    TeleportUpdateLogic::end();
    TechUpdateLogic::onLeavePlay();
}

void TeleportUpdateLogic::setLevel(int level) {
    if (!setBaseLevel(level)) return;
    const int places = gameAPI::techs::getInfo_capacity(ttTeleport, level);
    mCapacity =
        mModule.present
            ? tech_values::count(
                  tech_values::percentFactor(mModule.get(TechModule::aCapacity)) * float(places), "capacity")
            : places;
    // Setting a level refills the teleport, whatever was used before.
    mCapacityLeft = mCapacity;
}

bool TeleportUpdateLogic::stepEffect(float) {
    // The selection number picks the source of the cost: below 100 a unit type, 101 the mercenary
    // army, from 1000 a hero type, so 1002 asks for hero 2. Any other value needs 0 places.
    const int selected = input_manager::getSpawnType();
    int needed = 0;
    if (selected >= 0 && selected < 100)
        needed = gameAPI::units::getInfo_placesCount(selected, 1);
    else if (selected == 101)
        needed = input_manager::getArmyPlaces(gameAPI::units::atMerc);
    else if (selected >= 1000)
        needed = gameAPI::Hero::getInfo_placesCount(selected - 1000, 1);
    const bool active = mCapacityLeft >= needed;
    // The script is told only when the answer changes. mActive begins as true, so a selection that
    // fits at first causes no call.
    if (active != mActive) battle::call(getLuaObject(), "setActive", {battle::ScriptArg::boolean(active)});
    mActive = active;
    return true;
}

void TeleportUpdateLogic::start() {
    input_manager::setTeleportUse(&useTeleport);
    // A repeated start() sends the capacity again but does not register the zone twice.
    if (!mOpen) {
        map::addTeleport(this); // also sets the zones' radius to this one's
        mOpen = true;
    }
    battle::call(getLuaObject(), "setCapacity",
                 {battle::ScriptArg::num(mCapacityLeft), battle::ScriptArg::num(mCapacity)});
}

void TeleportUpdateLogic::end() {
    if (!mOpen) return;
    map::removeTeleport(this);
    mOpen = false;
}

void TeleportUpdateLogic::forceEnd() {
    battle::call(getLuaObject(), "forceEnd");
    // The base ends the technology through the virtual end(), which closes the zone.
    TechUpdateLogic::forceEnd();
}

void TeleportUpdateLogic::useCapacity(int places) {
    // The count may go below zero: 3 places left and 5 used give -2, which also ends the teleport.
    // The script gets the new count before that end.
    mCapacityLeft -= places;
    battle::call(getLuaObject(), "setCapacity",
                 {battle::ScriptArg::num(mCapacityLeft), battle::ScriptArg::num(mCapacity)});
    if (mCapacityLeft <= 0) forceEnd();
}

bool TeleportUpdateLogic::isCanPlaceTeleportHere(math::Vec2 point, float radius) {
    return map::canPlaceTeleport(point, radius);
}

} // namespace techs_logic
