/*
 * Exposes the tower classes to Lua, so that a tower's script can set its attack values, manage its
 * sprites and read its state. One macro binds the methods the towers share and is expanded for
 * each class; the lines after an expansion add what only some kinds offer. A bound name leads
 * either straight to a member function or to a small free function that adapts types, drops a
 * result or forwards to the class's own setter. No state is kept here: each call works on the
 * tower it is given. The bindings stand at file scope, so no function has to be called to make
 * them.
 */
#include "sources/gameplay/towers_logic/towers_lua.h"

#include "native/lua/script_sprite.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/update_logic/building_update_logic_lua.h"

namespace {

using towers_logic::TowerLogicBase;

// The result is the same object seen as its base class, not a copy, so it is valid only as long as
// the tower. Scripts need it where a plain building logic is expected.
BuildingUpdateLogic* towerAsBuildingUpdateLogic(TowerLogicBase& tower) {
    return &tower;
}
// Scripts give whole points, which are widened to the float that heal takes: 25 becomes 25.0. The
// result of heal goes back to the script.
bool towerHeal(TowerLogicBase& tower, int amount) {
    return tower.heal(float(amount));
}
void towerSetGameAPIBaseObjectUniqueID(TowerLogicBase& tower, unsigned uid) {
    tower.setGameAPIBaseObjectUniqueID(uid);
}
// Values from scripts are checked by the setters, which log a refusal; scripts get no result.
void towerSetDPS(TowerLogicBase& tower, float value) {
    // A refused value such as -5 leaves the old DPS in force. A script that has to know can read
    // getDPS afterwards.
    tower.setDPS(value);
}
void towerSetAttackRange(TowerLogicBase& tower, float value) {
    tower.setAttackRange(value);
}
void towerSetDeadZone(TowerLogicBase& tower, float value) {
    tower.setDeadZone(value);
}
void towerSetAttackCycleTime(TowerLogicBase& tower, float value) {
    // Here 0 is refused as well, while the DPS, range and dead zone setters take it. No getter for
    // the cycle time is bound, so a script learns of a refusal only from the log.
    tower.setAttackCycleTime(value);
}
// Bound with a capital I, unlike the other shared methods, so scripts have to spell it
// IsAttackShieldDeactivate.
bool towerIsAttackShieldDeactivate(TowerLogicBase& tower) {
    return tower.isAttackShieldDeactivate();
}
template <class T> void towerSetBulletSpeed(T& tower, float value) {
    // The base class has no setBulletSpeed, so the template calls the setter of the concrete
    // class. Instantiating it for a class without one fails at compile time.
    tower.setBulletSpeed(value);
}
template <class T> void towerSetSplashRange(T& tower, float value) {
    tower.setSplashRange(value);
}
// No template is needed, as only the multi-rocket is bound with a time to target.
void towerSetTimeToTarget(towers_logic::MultiRocketUpdateLogic& tower, float value) {
    tower.setTimeToTarget(value);
}
template <class T> void towerSetShootingAnimationTotalTime(T& tower, float value) {
    tower.setShootingAnimationTotalTime(value);
}
// The strings are copied into the tower's own fixed buffers, so they need not outlive the call.
// Call this, and setCanRotate, before createSprites, which reads the formats, the rate and the
// frame limit only while it runs.
void towerConfigureAnimation(TowerLogicBase& tower, const char* towerFormat, const char* shadowFormat,
                             glm::vec2 offset, float fps, int frames, float shadowAlpha) {
    tower.configureAnimation(towerFormat, shadowFormat, offset, fps, frames, shadowAlpha);
}
// Changes the two formats and leaves offset, rate, frame limit and alpha alone. The new look
// appears after the next createSprites.
void towerSetSpriteNames(TowerLogicBase& tower, const char* towerFormat, const char* shadowFormat) {
    tower.setSpriteNames(towerFormat, shadowFormat);
}
void towerCreateSprites(TowerLogicBase& tower) {
    // The method is virtual, so the call reaches the kind's own version, which adjusts the sprites
    // after the base has made them.
    tower.createSprites();
}
void towerDestroySprites(TowerLogicBase& tower) {
    // This calls back into the tower's script, which gets "destroyPlate" before the call returns.
    tower.destroySprites();
}
AnimSprite* towerGetSprite(TowerLogicBase& tower) {
    // Null before createSprites, after destroySprites or when no frames were found. The tower
    // keeps ownership and createSprites replaces the sprite, so a script should ask again rather
    // than store the result.
    return tower.getSprite();
}
Sprite* towerGetShadowSprite(TowerLogicBase& tower) {
    return tower.getShadowSprite();
}
void towerSetLightningsDelays(towers_logic::TeslaUpdateLogic& tower, float first, float child) {
    tower.setLightningsDelays(first, child);
}
void towerSetAdditionalAttackRange(towers_logic::TeslaUpdateLogic& tower, float value) {
    tower.setAdditionalAttackRange(value);
}

} // namespace

// The methods every tower class has.
#define KIV_TOWER_METHODS(Type)                                                                              \
    KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Type, reportsAndDefers);                                   \
    KIV_LUA_METHOD_OR(Type, asBuildingUpdateLogic, &towerAsBuildingUpdateLogic, nil);                        \
    KIV_LUA_METHOD(Type, clearTarget, &TowerLogicBase::clearTarget);                                         \
    KIV_LUA_METHOD(Type, configureAnimation, &towerConfigureAnimation);                                      \
    KIV_LUA_METHOD(Type, configureAttackSound, &TowerLogicBase::configureAttackSound);                       \
    KIV_LUA_METHOD(Type, createSprites, &towerCreateSprites);                                                \
    KIV_LUA_METHOD(Type, destroySprites, &towerDestroySprites);                                              \
    KIV_LUA_METHOD(Type, getDPS, &TowerLogicBase::getDPS);                                                   \
    KIV_LUA_METHOD(Type, getDirection, &TowerLogicBase::getDirection);                                       \
    KIV_LUA_METHOD(Type, getRotation, &TowerLogicBase::getRotation);                                         \
    KIV_LUA_METHOD(Type, getShadowSprite, &towerGetShadowSprite);                                            \
    KIV_LUA_METHOD(Type, getSprite, &towerGetSprite);                                                        \
    KIV_LUA_METHOD(Type, getTargetsAvg, &TowerLogicBase::getTargetsAvg);                                     \
    KIV_LUA_METHOD(Type, heal, &towerHeal);                                                                  \
    KIV_LUA_METHOD(Type, isActive, &TowerLogicBase::isActive);                                               \
    KIV_LUA_METHOD(Type, pause, &TowerLogicBase::pause);                                                     \
    KIV_LUA_METHOD(Type, setAttackCycleTime, &towerSetAttackCycleTime);                                      \
    KIV_LUA_METHOD(Type, setAttackRange, &towerSetAttackRange);                                              \
    KIV_LUA_METHOD(Type, setAttackShieldDeactivate, &TowerLogicBase::setAttackShieldDeactivate);             \
    KIV_LUA_METHOD(Type, setCanRotate, &TowerLogicBase::setCanRotate);                                       \
    KIV_LUA_METHOD(Type, setDPS, &towerSetDPS);                                                              \
    KIV_LUA_METHOD(Type, setDeadZone, &towerSetDeadZone);                                                    \
    KIV_LUA_METHOD(Type, setDestroyed, &TowerLogicBase::setDestroyed);                                       \
    KIV_LUA_METHOD(Type, setGameAPIBaseObjectUniqueID, &towerSetGameAPIBaseObjectUniqueID);                  \
    KIV_LUA_METHOD(Type, setNeedExternalUpdate, &TowerLogicBase::setNeedExternalUpdate);                     \
    KIV_LUA_METHOD(Type, setSpriteNames, &towerSetSpriteNames);                                              \
    KIV_LUA_METHOD(Type, setTargetType, &TowerLogicBase::setTargetType);                                     \
    KIV_LUA_METHOD(Type, setVisible, &TowerLogicBase::setVisible);                                           \
    KIV_LUA_METHOD(Type, updateSpritePosition, &TowerLogicBase::updateSpritePosition);                       \
    KIV_LUA_METHOD(Type, IsAttackShieldDeactivate, &towerIsAttackShieldDeactivate)

// The type has to derive from TowerLogicBase, because the shared entries are its members or
// functions taking a reference to it. The gatling needs nothing beyond them.
KIV_TOWER_METHODS(towers_logic::GatlingUpdateLogic);

KIV_TOWER_METHODS(towers_logic::RocketLauncherUpdateLogic);
// The template argument is written out because a bare function address gives the compiler no tower
// argument to deduce it from.
KIV_LUA_METHOD(towers_logic::RocketLauncherUpdateLogic, setBulletSpeed,
               &towerSetBulletSpeed<towers_logic::RocketLauncherUpdateLogic>);
KIV_LUA_METHOD(towers_logic::RocketLauncherUpdateLogic, setShootingAnimationTotalTime,
               &towerSetShootingAnimationTotalTime<towers_logic::RocketLauncherUpdateLogic>);

KIV_TOWER_METHODS(towers_logic::PlasmaUpdateLogic);
KIV_LUA_METHOD(towers_logic::PlasmaUpdateLogic, setBulletSpeed,
               &towerSetBulletSpeed<towers_logic::PlasmaUpdateLogic>);
// The appearing methods are bound as member pointers without a wrapper, so changing their
// signatures in the class changes what scripts must pass.
KIV_LUA_METHOD(towers_logic::PlasmaUpdateLogic, setAppearDelay,
               &towers_logic::PlasmaUpdateLogic::setAppearDelay);
KIV_LUA_METHOD(towers_logic::PlasmaUpdateLogic, setAppeared, &towers_logic::PlasmaUpdateLogic::setAppeared);
KIV_LUA_METHOD(towers_logic::PlasmaUpdateLogic, hasAppeared, &towers_logic::PlasmaUpdateLogic::hasAppeared);
KIV_LUA_METHOD(towers_logic::PlasmaUpdateLogic, startAppearTowerSprite,
               &towers_logic::PlasmaUpdateLogic::startAppearTowerSprite);

// Each extra method here is also bound for another kind, so a change to one of these templates
// affects more than this tower.
KIV_TOWER_METHODS(towers_logic::AntiAirUpdateLogic);
KIV_LUA_METHOD(towers_logic::AntiAirUpdateLogic, setBulletSpeed,
               &towerSetBulletSpeed<towers_logic::AntiAirUpdateLogic>);
KIV_LUA_METHOD(towers_logic::AntiAirUpdateLogic, setSplashRange,
               &towerSetSplashRange<towers_logic::AntiAirUpdateLogic>);
KIV_LUA_METHOD(towers_logic::AntiAirUpdateLogic, setShootingAnimationTotalTime,
               &towerSetShootingAnimationTotalTime<towers_logic::AntiAirUpdateLogic>);

// This kind is tuned by flight time instead of speed: it has setTimeToTarget and no
// setBulletSpeed, so scripts for the other rocket towers cannot be reused unchanged.
KIV_TOWER_METHODS(towers_logic::MultiRocketUpdateLogic);
KIV_LUA_METHOD(towers_logic::MultiRocketUpdateLogic, setTimeToTarget, &towerSetTimeToTarget);
KIV_LUA_METHOD(towers_logic::MultiRocketUpdateLogic, setSplashRange,
               &towerSetSplashRange<towers_logic::MultiRocketUpdateLogic>);
KIV_LUA_METHOD(towers_logic::MultiRocketUpdateLogic, setPrepareForAttackState,
               &towers_logic::MultiRocketUpdateLogic::setPrepareForAttackState);
KIV_LUA_METHOD(towers_logic::MultiRocketUpdateLogic, setShootingAnimationTotalTime,
               &towerSetShootingAnimationTotalTime<towers_logic::MultiRocketUpdateLogic>);

KIV_TOWER_METHODS(towers_logic::TeslaUpdateLogic);
// Both delays are set in one call, the first lightning's before the child's. Swapped arguments
// would pass unnoticed here, as both are plain floats.
KIV_LUA_METHOD(towers_logic::TeslaUpdateLogic, setLightningsDelays, &towerSetLightningsDelays);
KIV_LUA_METHOD(towers_logic::TeslaUpdateLogic, setAdditionalAttackRange, &towerSetAdditionalAttackRange);
