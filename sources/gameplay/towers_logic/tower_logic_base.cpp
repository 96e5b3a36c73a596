/*
 * Holds what the tower kinds share: the list of towers in battle, the attack loop, the bullets,
 * the timed EMP and hacking states, the artifacts and the attack sound. A subclass calls
 * updateBullets, updateAttack and updateIdleRotation from its own update as it needs them, and the
 * attack loop calls its shoot. In replay mode the loop neither searches, reloads nor fires; shots
 * come in through shootAtTarget instead. Scripts run in the middle of many of these steps and may
 * end the tower, so its bullets are kept until the destructor.
 */
#include "sources/gameplay/towers_logic/tower_logic_base.h"

#include "native/core/call_gate.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/math/random.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/towers_logic/logical_bullet.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <algorithm>
#include <cmath>

using battle::ScriptArg;

namespace towers_logic {
namespace {

constexpr float kTwoPi = 6.2831855f;

// A uniform value in [a, b] from the engine's seeded source; idle turning is cosmetic.
float uniform(float a, float b) {
    return a + (b - a) * float(math::random15()) / float(math::kRandomMax);
}

// Brings an angle into the range from 0 up to, but not including, a full turn: -1 becomes about
// 5.283. Infinite values and values that are not numbers become 0, so they do not reach the
// direction frames.
float wrapAngle(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < 0.0f) wrapped += kTwoPi;
    // A tiny negative angle plus a full turn can round to exactly a full turn, which is the same
    // direction as 0.
    return wrapped >= kTwoPi ? 0.0f : wrapped;
}

// Always returns false, so a setter can log and fail in one statement.
bool refuse(const char* what, float value) {
    KIV_LOG_ERROR("TowerLogicBase: refused %s %f\n", what, double(value));
    return false;
}

} // namespace

std::vector<TowerLogicBase*> TowerLogicBase::msTowers;
bool TowerLogicBase::msReplayMode = false;

TowerLogicBase::TowerLogicBase(GamePosition* position) : BuildingUpdateLogic(position) {
    mRotation = uniform(0.0f, kTwoPi);
    // A tower over the limit still exists but is not listed, so getTower and findTowerByUID do not
    // see it. The tower is added before the pool is sized, so that its own bullets are counted.
    if (KIV_REPORT_MSG(int(msTowers.size()) < kMaxTowers, "canAdd()")) msTowers.push_back(this);
    // The most bullets the battle's towers can have in flight are ready before the first shot.
    mBullets.reserve(kMaxBullets);
    LogicalBullet::reservePool(getTowersCount() * kMaxBullets);
}

TowerLogicBase::~TowerLogicBase() {
    if (!hasLeftPlay()) leaveBattle();
    deleteBullets(); // owned, and possibly running when the tower left play
}

void TowerLogicBase::onLeavePlay() {
    leaveBattle();
    BuildingUpdateLogic::onLeavePlay();
}

// Reached from onLeavePlay, or from the destructor when the tower had not left play before. The
// bullets are not touched here, because one of them may be running the script that ended the
// tower.
void TowerLogicBase::leaveBattle() {
    auto it = std::find(msTowers.begin(), msTowers.end(), this);
    if (it != msTowers.end()) {
        *it = msTowers.back();
        // The last tower takes the free place, so indices into the list do not stay valid when a
        // tower leaves.
        msTowers.pop_back();
    }
    if (mAttackSound) GameSound::remove(mAttackSound);
    mAttackSound = nullptr;
    // The script object is going too: its plate goes with it.
    releaseSprites();
}

bool TowerLogicBase::update(float dt) {
    // The test for a positive time makes the removal script run once, in the step that uses up the
    // rest. Subclasses that call this at the end of their update still have their target cleared
    // in that step.
    if (mEmpBlockTime > 0.0f) {
        mEmpBlockTime -= dt;
        if (mEmpBlockTime <= 0.0f) battle::call(getLuaObject(), "removeEmpBlock");
    }
    if (mHackingTime > 0.0f) {
        mHackingTime -= dt;
        if (mHackingTime <= 0.0f) {
            // While hacked the tower aimed at buildings, so that target must go before it returns
            // to units.
            mTarget.clear(mBaseTowerUid);
            mTarget.setMode(Target::kUnitsMode);
            battle::call(getLuaObject(), "removeHacking");
        }
    }
    return BuildingUpdateLogic::update(dt);
}

bool TowerLogicBase::setDPS(float dps) {
    if (!battle::isUsableAmount(dps)) return refuse("dps", dps);
    mDPS = dps;
    return true;
}

bool TowerLogicBase::setAttackRange(float range) {
    if (!battle::isUsableAmount(range)) return refuse("attack range", range);
    mAttackRange = range;
    return true;
}

bool TowerLogicBase::setDeadZone(float deadZone) {
    if (!battle::isUsableAmount(deadZone)) return refuse("dead zone", deadZone);
    mDeadZone = deadZone;
    return true;
}

bool TowerLogicBase::setAttackCycleTime(float seconds) {
    // A cycle of no time would make the shot loop fire for ever.
    if (!battle::isUsableAmount(seconds) || !(seconds > 0.0f)) return refuse("attack cycle time", seconds);
    mAttackCycleTime = seconds;
    return true;
}

void TowerLogicBase::setGameAPIBaseObjectUniqueID(unsigned uid) {
    battle::BattleModel& model = battle::model();
    // A uid that is not a tower is stored as -1. The favourite unit is reset before the early
    // return, so such a tower deals plain damage.
    mBaseTowerUid = model.isTower(int(uid)) ? int(uid) : -1;
    mFavoriteUnitType = battle::kNoUnitType;
    mFavoriteDamageCoef = 1.0f;
    if (mBaseTowerUid < 0) return;
    const int type = model.getBuildingType(mBaseTowerUid);
    const int level = model.getBuildingLevel(mBaseTowerUid);
    const int favorite = model.getFavoriteUnit(type, level);
    mFavoriteUnitType = favorite >= 0 && favorite < battle::kNoUnitType ? favorite : battle::kNoUnitType;
    const float coef = model.getFavoriteDamageCoef(type, level);
    if (battle::isUsableAmount(coef))
        mFavoriteDamageCoef = coef;
    else
        refuse("favourite damage coefficient", coef);
}

void TowerLogicBase::setDestroyed() {
    mDestroyed = true;
    stopAttackSound();
    setVisible(false);
}

void TowerLogicBase::pause() {
    // Pauses are counted: after two calls isActive stays false until unpause has been called
    // twice.
    ++mPaused;
    if (mAttackSound) mAttackSound->setPaused(true);
}

void TowerLogicBase::unpause() {
    --mPaused;
    if (!KIV_REPORT_MSG(mPaused >= 0, "mPaused >= 0"))
        KIV_LOG_ERROR("mPaused counter < 0 after unpause() call: mPaused: %d\n", mPaused);
    if (mAttackSound) mAttackSound->setPaused(false);
}

void TowerLogicBase::configureAttackSound(const char* templateName, bool loop) {
    if (!KIV_REPORT_MSG(templateName, "soundTemplName")) {
        KIV_LOG_ERROR("NULL passed as soundTemplName!\n");
        return;
    }
    mAttackSoundName = templateName;
    // The loop flag belongs to the template found by name, not to this tower. For an unknown name
    // only the name is kept.
    if (GameSoundTemplate* templ = GameSoundTemplate::get(templateName)) templ->setLoop(loop);
}

void TowerLogicBase::playAttackSound() {
    GameSoundTemplate* templ =
        mAttackSoundName.empty() ? nullptr : GameSoundTemplate::get(mAttackSoundName.c_str());
    if (!templ) return;
    const math::Vec2 point =
        getGamePosition() ? getGamePosition()->getCenterPositionInPoints() : math::Vec2(0, 0);
    // A sound that does not loop is started anew for each shot. A looping one is created once and
    // kept, so later shots leave it running until stopAttackSound lets go of it.
    if (!templ->isLoop()) {
        GameSound::play(mAttackSoundName.c_str(), &point);
    } else if (!mAttackSound) {
        mAttackSound = templ->create(&point);
        if (mAttackSound) mAttackSound->play();
    }
}

void TowerLogicBase::stopAttackSound() {
    if (!mAttackSound) return;
    mAttackSound->setPaused(true);
    mAttackSound->stop();
    GameSound::remove(mAttackSound);
    mAttackSound = nullptr;
}

// Splits the circle into eight sectors of an eighth of a turn, moved by half a sector so that each
// is centred on its direction. Rotation 0 gives 0.5625 of a turn, times 8 is 4.5, so direction 4;
// half a turn gives direction 0. The clamp covers a fraction that rounds up to 1.
int TowerLogicBase::getDirection() const {
    float w = (mRotation + 3.14159f + 0.39269876f) / 2.0f / 3.1415927f;
    w -= std::floor(w);
    return std::clamp(int(8.0f * w), 0, 7);
}

float TowerLogicBase::getTargetsAvg() const {
    return mShotsFired <= 0 ? 0.0f : float(mTargetsHit) / float(mShotsFired);
}

bool TowerLogicBase::isActive() const {
    return mPaused <= 0 && !(mBaseTowerUid >= 0 && battle::model().isUpgrading(mBaseTowerUid));
}

int TowerLogicBase::getArtifact(int type) const {
    auto it = mArtifacts.find(type);
    return it == mArtifacts.end() ? -1 : it->second;
}

// Builds the map from artifact type to artifact that getArtifact reads. If two artifacts share a
// type, the later one stays.
void TowerLogicBase::applyModules() {
    battle::BattleModel& model = battle::model();
    mArtifacts.clear();
    if (!hasGameAPIBuilding()) return;
    const int uid = getBuildingUID();
    int artifacts[32];
    const int count = model.getArtifactsForTower(model.getBuildingType(uid), artifacts, 32);
    for (int i = 0; i < count; ++i)
        mArtifacts[model.getArtifactType(artifacts[i])] = artifacts[i];
    const int durability = getArtifact(battle::kArtTowersDurability);
    if (durability >= 0)
        mDurabilityDuration = float(std::max(model.getArtifactValue(durability, "duration"), 0));
    const int quantum = getArtifact(battle::kArtTowersQuantum);
    mHasQuantum = quantum >= 0 && model.artifactHasProbability(quantum);
    const int rampage = getArtifact(battle::kArtTowersRampage);
    mRampage = rampage >= 0 && model.artifactHasProbability(rampage);
    if (mRampage && model.artifactTryToUse(rampage)) {
        // A value of 25 gives 1.25, which raises health and maximum health here and the damage in
        // getDamagePerShot. At -100 or below the factor would not be positive; it is refused and
        // both stay as they were.
        const float coef = 1.0f + float(model.getArtifactValue(rampage, "coef")) * 0.01f;
        if (!(coef > 0.0f)) {
            refuse("rampage coefficient", coef);
            return;
        }
        mRampageCoef = coef;
        const float health = model.getHealth(uid);
        model.setMaxHealth(uid, int(health * coef));
        model.setHealth(uid, health * coef);
    }
}

// This makes a try at using the artifact in the model, while hasDurabilityArtifact only looks in
// the map.
bool TowerLogicBase::canUseDurabilityArtifact() {
    const int artifact = getArtifact(battle::kArtTowersDurability);
    return artifact >= 0 && battle::model().artifactTryToUse(artifact);
}

bool TowerLogicBase::hasDurabilityArtifact() const {
    return getArtifact(battle::kArtTowersDurability) >= 0;
}

bool TowerLogicBase::isUsingArtifact(int artifactType) {
    const int artifact = getArtifact(artifactType);
    return artifact >= 0 && battle::model().artifactIsUsing(artifact);
}

bool TowerLogicBase::receiveDamage(float damage, luaKiv::LuaRef attacker) {
    // Damage out of range never heals nor reaches the artifacts' scripts.
    if (!battle::isUsableAmount(damage)) {
        KIV_LOG_WARNING("TowerLogicBase::receiveDamage: refused damage %f\n", double(damage));
        return false;
    }
    // A script called below may end this tower: nothing is freed before the hit is through, and
    // the hit stops once the tower is out of play.
    luaKiv::CallScope hold;
    // The artifacts take their turn in a fixed order. Absorption and reflection only call scripts
    // and leave the damage whole; quantum cancels the hit, so the base class does not see it.
    if (mArtifactsEnabled) {
        battle::BattleModel& model = battle::model();
        const int absorption = getArtifact(battle::kArtTowersAbsorption);
        if (absorption >= 0 && model.artifactTryToUse(absorption)) {
            // A restore_coef of 50 and a DPS of 200 give 1; the size of the hit plays no part.
            const double amount = model.getArtifactValue(absorption, "restore_coef") * 0.01 * mDPS * 0.01;
            battle::call(getLuaObject(), "absorbDamageFromTarget",
                         {ScriptArg::obj(attacker), ScriptArg::num(amount)});
            if (!isInPlay()) return false;
        }
        const int reflection = getArtifact(battle::kArtTowersReflection);
        if (reflection >= 0 && model.artifactTryToUse(reflection)) {
            // A hit of 80 with a damage_coef of 25 sends back 20.
            const double amount = double(damage) * model.getArtifactValue(reflection, "damage_coef") * 0.01;
            battle::call(getLuaObject(), "tryToUseReflectionArtifact",
                         {ScriptArg::obj(attacker), ScriptArg::num(amount)});
            if (!isInPlay()) return false;
        }
        const int quantum = getArtifact(battle::kArtTowersQuantum);
        // A hit of zero damage does not try the artifact.
        if (mHasQuantum && damage > 0.0f && quantum >= 0 && model.artifactTryToUse(quantum)) {
            battle::call(getLuaObject(), "startQuantumFX");
            model.towerStartQuantumEffect(std::max(mBaseTowerUid, 0));
            return false;
        }
    }
    return BuildingUpdateLogic::receiveDamage(damage, attacker);
}

void TowerLogicBase::addEmpBlock(float duration) {
    const bool wasBlocked = mEmpBlockTime > 0.0f;
    battle::call(
        getLuaObject(), "addEmpBlock",
        {ScriptArg::pt(getGamePosition() ? getGamePosition()->getCenterPositionInPoints() : math::Vec2(0, 0)),
         ScriptArg::boolean(wasBlocked)});
    // The new duration replaces what was left instead of adding to it: 3 seconds left and a new
    // block of 1 make 1. An infinite time would never run out, so it becomes 0.
    mEmpBlockTime = std::isfinite(duration) ? duration : 0.0f;
}

void TowerLogicBase::addHacking(float duration, float damageCoef) {
    const bool wasHacked = mHackingTime > 0.0f;
    battle::call(
        getLuaObject(), "addHacking",
        {ScriptArg::pt(getGamePosition() ? getGamePosition()->getCenterPositionInPoints() : math::Vec2(0, 0)),
         ScriptArg::boolean(wasHacked)});
    mHackingTime = std::isfinite(duration) ? duration : 0.0f;
    mHackingDamageCoef = battle::isUsableAmount(damageCoef) ? damageCoef : 1.0f;
    // The old target belongs to units mode and is dropped before the switch; update undoes the
    // switch when the time is over.
    mTarget.clear(mBaseTowerUid);
    mTarget.setMode(Target::kBuildingsMode);
}

void TowerLogicBase::recordShot() {
    if (!KIV_REPORT_MSG(mBaseTowerUid >= 0, "tower")) return;
    battle::model().towerShoot(mBaseTowerUid);
}

void TowerLogicBase::updateAttack(float dt) {
    if (!canAct()) return;
    if (!msReplayMode) {
        mTarget.searchTarget(getCenterPosition(), mBaseTowerUid, mAttackRange, mDeadZone);
        // The countdown stops once it is below zero, so a tower waiting without a target does not
        // save up shots: 0.01 left and a step of 0.1 leave -0.09, however long the wait.
        if (mReloadTime >= 0.0f) mReloadTime -= dt;
    }
    // This comes after the search, so a blocked tower loses the target it has just found and
    // cannot fire.
    if (mEmpBlockTime > 0.0f) mTarget.clear(mBaseTowerUid);
    if (!mTarget.hasTarget()) {
        stopAttackSound();
        return;
    }
    setRotation(mTarget.getAngleFrom(getCenterPosition()));
    if (msReplayMode || !isReadyToShoot()) return;
    for (int shots = 0; mReloadTime < 0.0f && isTargetValid(); ++shots) {
        if (shots == kMaxShotsPerStep) {
            mReloadTime = 0.0f;
            break;
        }
        // The cycle is added rather than set, so lateness carries over: a shot fired at -0.1 with
        // a cycle of 1 is followed by a wait of 0.9. A long step can fire several shots, each
        // after a new check of the target.
        mReloadTime += mAttackCycleTime;
        recordShot();
        playAttackSound();
        shoot();
    }
}

void TowerLogicBase::updateIdleRotation(float dt) {
    if (mPaused > 0 || mDestroyed || mTarget.hasTarget() || mReloadTime > 0.0f) return;
    mIdleTime += dt;
    if (mIdleTime > 10.0f) {
        // The clock restarts between 0 and 7, so the next turn comes after 3 to 10 idle seconds.
        // The turn itself is at most about 0.628, a tenth of a circle, to either side.
        mIdleTime = uniform(0.0f, 7.0f);
        setRotation(mRotation + 0.628318f - uniform(0.0f, 1.256636f));
    }
}

void TowerLogicBase::setRotation(float angle) {
    mRotation = wrapAngle(angle);
}

// A shot record without a target record before it fires nothing.
void TowerLogicBase::shootAtTarget() {
    if (!KIV_REPORT_MSG(mTarget.hasTarget(), "mTarget.hasTarget()")) return;
    // The tesla tower answers false here, as its sound belongs to the strike and is played by the
    // bullet.
    if (soundsAtShot()) playAttackSound();
    shoot();
}

float TowerLogicBase::getDamagePerShot() const {
    // A DPS of 50 with a cycle of 0.5 gives 25 per shot; a rampage factor of 1.25 makes it 31.25.
    // A slower cycle therefore means stronger shots, not less damage over time.
    float damage = mDPS * mAttackCycleTime * mRampageCoef;
    if (isHacking()) damage *= mHackingDamageCoef;
    return damage;
}

float TowerLogicBase::getDamagePerShot(int unitType) const {
    float damage = getDamagePerShot();
    // The first test keeps kNoUnitType, which stands for no favourite, from matching a unit type
    // passed in.
    if (mFavoriteUnitType < battle::kNoUnitType && mFavoriteUnitType == unitType)
        damage *= mFavoriteDamageCoef;
    return damage;
}

void TowerLogicBase::spawnBullet(float flightTime, float damage, BuildingUpdateLogic* building) {
    addBullet(new LogicalBullet(flightTime, damage, building, this));
}

void TowerLogicBase::spawnBullet(float flightTime, float damage, UnitTarget* unit) {
    addBullet(new LogicalBullet(flightTime, damage, unit, this));
}

void TowerLogicBase::addBullet(LogicalBullet* bullet) {
    if (!KIV_REPORT_MSG(bullet, "bullet")) {
        KIV_LOG_ERROR("tried to add bullet == NULL!\n");
        return;
    }
    // Ownership is taken before the limit is checked, so a bullet that finds no room is freed on
    // return.
    std::unique_ptr<LogicalBullet> owned(bullet);
    if (!KIV_REPORT_MSG(int(mBullets.size()) < kMaxBullets, "mBullets.canAdd()")) {
        KIV_LOG_ERROR("trying to add bullet, but no space left in bullet array!\n");
        return;
    }
    mBullets.push_back(std::move(owned));
}

void TowerLogicBase::updateBullets(float dt) {
    // The size is read on each pass because a bullet may add others to the list while it updates.
    for (size_t i = 0; i < mBullets.size(); ++i) {
        if (mBullets[i]->update(dt)) continue;
        // The finished bullet is held here until the list is in order again, and is destroyed only
        // then.
        std::unique_ptr<LogicalBullet> finished = std::move(mBullets[i]);
        mBullets[i] = std::move(mBullets.back());
        mBullets.pop_back();
    }
}

void TowerLogicBase::deleteBullets() {
    mBullets.clear();
}

float TowerLogicBase::getCritFactor() const {
    const int artifact = getArtifact(battle::kArtTowersDestruction);
    if (artifact < 0) return 1.0f;
    // A critCoef of 50 gives a factor of 1.5.
    const int coef = battle::model().getArtifactValue(artifact, "critCoef");
    // A negative percentage would lower the damage of a critical hit, or turn it into healing.
    return 1.0f + float(std::max(coef, 0)) * 0.01f;
}

bool TowerLogicBase::rollCritical(float damage, float* dealt) {
    *dealt = damage;
    // The plain damage is already in dealt, so the caller can use it whatever this returns.
    const int artifact = getArtifact(battle::kArtTowersDestruction);
    if (artifact < 0 || !battle::model().artifactTryToUse(artifact)) return false;
    *dealt = damage * getCritFactor();
    return true;
}

void TowerLogicBase::reportAnalytics(float damage) {
    const int type = getBuildingType();
    const ScriptArg args[] = {ScriptArg::num(damage), ScriptArg::num(battle::model().typeToProto(type))};
    battle::scripts().callGlobal("onAnalyticsReceiveDamage", args, 2);
}

float TowerLogicBase::distanceToTarget() const {
    const math::Vec2 d = mTarget.getTargetPosition() - getCenterPosition();
    return std::sqrt(d.x * d.x + d.y * d.y);
}

int TowerLogicBase::getTowersCount() {
    return int(msTowers.size());
}

TowerLogicBase* TowerLogicBase::getTower(unsigned index) {
    // The index is unsigned, so a negative number passed in becomes a huge one and is refused too.
    if (!KIV_REPORT_MSG(index < msTowers.size(), "index < msTowers.size()")) {
        KIV_LOG_ERROR("Invalid index: %d\n", int(index));
        return nullptr;
    }
    return msTowers[index];
}

// A tower without a base uid counts as 0, so a search for 0 can return one of those, and a search
// for -1 finds none.
TowerLogicBase* TowerLogicBase::findTowerByUID(int uid) {
    for (TowerLogicBase* tower : msTowers)
        if (std::max(tower->mBaseTowerUid, 0) == uid) return tower;
    return nullptr;
}

} // namespace towers_logic
