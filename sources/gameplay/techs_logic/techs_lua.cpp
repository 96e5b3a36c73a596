/*
 * Binds the technologies to Lua so that battle scripts can set them up, start them and end them.
 * Two macros build the bindings: one gives a kind the shared methods, the other adds addTarget for
 * the kinds that strike chosen targets. Small adapter functions stand between the script and the
 * C++ methods where a call needs a common entry or has to release a reference.
 */
#include "sources/gameplay/techs_logic/techs_lua.h"

#include "sources/gameplay/map/map_lua.h"

namespace {

using techs_logic::TechUpdateLogic;

// start is virtual, so this one function, taking the base reference, runs the start of whichever
// kind the script holds; techEnd and techForceEnd work the same way.
void techStart(TechUpdateLogic& tech) {
    tech.start();
}
void techEnd(TechUpdateLogic& tech) {
    tech.end();
}
// Unlike techEnd, this way out also goes through the technology-finished record before the kind's
// end runs.
void techForceEnd(TechUpdateLogic& tech) {
    tech.forceEnd();
}

// The script keeps its reference to the object it names.
void techAddTarget(techs_logic::TechUpdateLogicForDefensers& tech, luaKiv::LuaRef object) {
    // addTarget leaves the passed reference with its caller, so it is released here, on accepted
    // and refused targets alike; otherwise each call would leave one behind. The release has to
    // come second, as addTarget still compares the object through that reference.
    tech.addTarget(object);
    luaKiv::unref(object);
}
// The unnamed technology is there only so that scripts can call the test as a method; the answer
// comes from the point and radius passed, not from that object's own circle.
bool teleportIsCanPlaceHere(techs_logic::TeleportUpdateLogic&, math::Vec2 point, float radius) {
    return techs_logic::TeleportUpdateLogic::isCanPlaceTeleportHere(point, radius);
}

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(BasicUpdateLogic, reportsAndDefers);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(TimedEventsUpdater, reportsAndDefers);

// The base class offers fewer methods than the kinds do: forceEnd, setPosition, getLevel,
// getLiveTime and getRange are bound per kind in the macro below.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(TechUpdateLogic, reportsAndDefers);
KIV_LUA_METHOD(TechUpdateLogic, end, &techEnd);
KIV_LUA_METHOD(TechUpdateLogic, getCenterPosition, &TechUpdateLogic::getCenterPosition);
KIV_LUA_METHOD(TechUpdateLogic, getTechType, &TechUpdateLogic::getTechType);
// A class function takes no object, so a script can ask whether a technology of a type is alive
// without holding one.
KIV_LUA_CLASS_FUNCTION(TechUpdateLogic, hasAliveTech, &TechUpdateLogic::hasAliveTech);
KIV_LUA_METHOD(TechUpdateLogic, setLevel, &TechUpdateLogic::setLevel);
KIV_LUA_METHOD(TechUpdateLogic, setLiveTime, &TechUpdateLogic::setLiveTime);
KIV_LUA_METHOD(TechUpdateLogic, setRange, &TechUpdateLogic::setRange);
KIV_LUA_METHOD(TechUpdateLogic, setState, &TechUpdateLogic::setState);
KIV_LUA_METHOD(TechUpdateLogic, setType, &TechUpdateLogic::setType);
KIV_LUA_METHOD(TechUpdateLogic, setUID, &TechUpdateLogic::setUID);
KIV_LUA_METHOD(TechUpdateLogic, start, &techStart);

// The methods every kind has.
#define KIV_TECH_METHODS(Type)                                                                               \
    KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Type, reportsAndDefers);                                   \
    KIV_LUA_METHOD(Type, end, &techEnd);                                                                     \
    KIV_LUA_METHOD(Type, forceEnd, &techForceEnd);                                                           \
    KIV_LUA_METHOD(Type, getCenterPosition, &TechUpdateLogic::getCenterPosition);                            \
    KIV_LUA_METHOD(Type, getLevel, &TechUpdateLogic::getLevel);                                              \
    KIV_LUA_METHOD(Type, getLiveTime, &TechUpdateLogic::getLiveTime);                                        \
    KIV_LUA_METHOD(Type, getRange, &TechUpdateLogic::getRange);                                              \
    KIV_LUA_METHOD(Type, getTechType, &TechUpdateLogic::getTechType);                                        \
    KIV_LUA_METHOD(Type, setLevel, &TechUpdateLogic::setLevel);                                              \
    KIV_LUA_METHOD(Type, setLiveTime, &TechUpdateLogic::setLiveTime);                                        \
    KIV_LUA_METHOD(Type, setPosition, &TechUpdateLogic::setPosition);                                        \
    KIV_LUA_METHOD(Type, setRange, &TechUpdateLogic::setRange);                                              \
    KIV_LUA_METHOD(Type, setState, &TechUpdateLogic::setState);                                              \
    KIV_LUA_METHOD(Type, setType, &TechUpdateLogic::setType);                                                \
    KIV_LUA_METHOD(Type, setUID, &TechUpdateLogic::setUID);                                                  \
    KIV_LUA_METHOD(Type, start, &techStart)

// Type must derive from TechUpdateLogicForDefensers, since techAddTarget takes that reference. The
// last binding has no semicolon because each use supplies it.
#define KIV_STRIKE_METHODS(Type)                                                                             \
    KIV_TECH_METHODS(Type);                                                                                  \
    KIV_LUA_METHOD(Type, addTarget, &techAddTarget)

KIV_STRIKE_METHODS(techs_logic::AirStrikeUpdateLogic);
KIV_STRIKE_METHODS(techs_logic::DurtyBombUpdateLogic);
KIV_STRIKE_METHODS(techs_logic::EarthquakeUpdateLogic);
KIV_STRIKE_METHODS(techs_logic::EmpStrikeUpdateLogic);
KIV_STRIKE_METHODS(techs_logic::HackingUpdateLogic);
// These five kinds take no targets from the script, so addTarget is not bound for them.
KIV_TECH_METHODS(techs_logic::EnergyShieldUpdateLogic);
KIV_TECH_METHODS(techs_logic::FuryUpdateLogic);
KIV_TECH_METHODS(techs_logic::KineticArmorUpdateLogic);
KIV_TECH_METHODS(techs_logic::NanoHealUpdateLogic);
KIV_TECH_METHODS(techs_logic::TeleportUpdateLogic);
KIV_LUA_METHOD(techs_logic::TeleportUpdateLogic, isCanPlaceTeleportHere, &teleportIsCanPlaceHere);
