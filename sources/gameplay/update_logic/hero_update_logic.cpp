/*
 * Steps heroes through a battle and answers their star-base questions through a replaceable model.
 * The constructor enters a hero in msHeroes and listens for attack status changes; leaveBattle
 * undoes both and removes the 3-D entity. In update, the block and hacking timers come first, then
 * the unit's own step, then the abilities, which read the performance set by addHacking. Script
 * calls along the way can end the hero or the battle, so the code checks the hero again after them
 * and puts off deleting abilities that are being stepped. The model follows the unit's first
 * sprite and is reached through checked handles.
 */
#include "sources/gameplay/update_logic/hero_update_logic.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/core/seams.h"
#include "native/game/gamesound/gamesound.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/3d/entity.h"
#include "native/graphics/render.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/buildings/military/hero_pad.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/hero3d/hero3d.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "sources/gameplay/update_logic/battle_model.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

// The star-base model

namespace hero_battle {
namespace {

// Looks the star base up anew on each call and keeps no pointer to it, so a change of base needs
// no notice here. Without a base the queries fall back to neutral answers: mode -1, no heroes, no
// pads.
class StarBaseHeroModel : public HeroBaseModel {
public:
    bool hasStarBase() override { return gameAPI::getStarBase() != nullptr; }
    int getBaseMode() override {
        const gameAPI::StarBase* base = gameAPI::getStarBase();
        return base ? int(base->getMode()) : -1;
    }
    bool getAbilityConfig(int abilityType, AbilityConfig* out) override {
        const char* name = abilityType >= 0 && abilityType < HeroAbility::numTypes
                               ? gameAPI::Hero::getAbilityTypeName(abilityType)
                               : "";
        const int index = config::getIndexByName("heroes");
        const plist::Elem record =
            index >= 0 ? config::get(index).getElement("abilities").getElement(name) : plist::Elem();
        // On failure out is left untouched, so the caller keeps whatever values it had. With a
        // valid record, a missing key reads as zero.
        if (!KIV_REPORT_MSG(record.isValid(), "attr.isValid()")) return false;
        out->firstStartCountdown = record.getElement("first_start_countdown").getFloat(0.0f);
        out->reloadCountdown = record.getElement("reload_countdown").getFloat(0.0f);
        out->duration = record.getElement("duration").getFloat(0.0f);
        out->dpsCoef = record.getElement("dps_coef").getFloat(0.0f);
        out->shotsCount = record.getElement("shots_count").getInt(0);
        out->shield = record.getElement("shield").getFloat(0.0f);
        out->radius = record.getElement("radius").getFloat(0.0f);
        out->hpRecover = record.getElement("hp_recover").getFloat(0.0f);
        return true;
    }
    void heroAbility(int heroUid, int abilityType, float firstStart, float duration, float reload) override {
        if (gameAPI::StarBase* base = gameAPI::getStarBase())
            base->getAttackInfo()->heroAbility(heroUid, abilityType, firstStart, duration, reload);
    }
    int getOwnedHeroesCount() override {
        gameAPI::StarBase* base = gameAPI::getStarBase();
        return base ? base->getHeroesInventory()->getHeroesCount() : 0;
    }
    // The limit comes from the config, with 10 as the fallback when the key is absent; the spawn
    // delay falls back to 1.0 in the same way.
    int getMaxHeroesInDefend() override {
        return heroesConfig().getElement("max_heroes_in_defend").getInt(10);
    }
    float getDefendersSpawnDelay() override {
        return heroesConfig().getElement("defenders_spawn_delay").getFloat(1.0f);
    }
    bool isHeroPad(int uid) override { return pad(uid) != nullptr; }
    bool padHasHero(int uid) override { return pad(uid) && pad(uid)->getHero() != nullptr; }
    int getPadHeroesSize(int uid) override { return pad(uid) ? pad(uid)->getHeroesSize() : 0; }
    // A UID that belongs to no hero pad gives numTypes, one past the last kind, so callers must
    // compare against it before using the result as an index.
    int getPadHeroType(int uid) override {
        return pad(uid) ? pad(uid)->getHeroType() : int(gameAPI::Hero::numTypes);
    }
    void playSound(const char* name) override { GameSound::play(name, nullptr); }

private:
    static plist::Elem heroesConfig() {
        const int index = config::getIndexByName("heroes");
        return index >= 0 ? config::get(index) : plist::Elem();
    }
    // Null covers three cases: no star base, no building with that UID, and a building of another
    // kind. A dynamic_cast of a null pointer stays null, so the lookup needs no check of its own.
    static gameAPI::HeroPad* pad(int uid) {
        gameAPI::StarBase* base = gameAPI::getStarBase();
        return base ? dynamic_cast<gameAPI::HeroPad*>(base->getBuildingByUID(uid)) : nullptr;
    }
};

StarBaseHeroModel gDefaultModel;
// The last argument tells whether a model other than the default is installed.
seams::Slot<HeroBaseModel*> gModel({"hero_battle::installModel", seams::kNone, seams::kScene,
                                    "a test double: the default is the star base's"},
                                   &gDefaultModel,
                                   [](HeroBaseModel* const& model) { return model != &gDefaultModel; });

} // namespace

// Only the pointer is stored, so the installed model stays the caller's and must live until
// another one, or null, is installed.
void installModel(HeroBaseModel* model) {
    gModel = model ? model : &gDefaultModel;
}

HeroBaseModel& model() {
    return *gModel;
}

} // namespace hero_battle

// Construction and registry

std::vector<HeroUpdateLogic*> HeroUpdateLogic::msHeroes;

HeroUpdateLogic::HeroUpdateLogic(GamePosition* position, Path* path) : UnitUpdateLogic(position, path, true) {
    msHeroes.push_back(this);
    const int status = battle::model().getAttackStatus();
    // sInvalid is tested on its own, so the answer does not depend on where its value sorts
    // against sBattle. A hero created once the battle runs does not wait.
    mWaitForBattle = status == battle::sInvalid || status < battle::sBattle;
    event::registerListener(kEventAttackStatusChanged, this);
}

// A hero that already left play has been through leaveBattle by way of onLeavePlay, so it is not
// repeated. The abilities are not deleted on leaving play, because that can happen from a script
// called by one of them.
HeroUpdateLogic::~HeroUpdateLogic() {
    if (!hasLeftPlay()) leaveBattle();
    destroyAbilities(); // owned, and possibly running when the hero left play
}

// The hero's part goes first: destroyModel still needs the unit's listed sprite to detach the
// entity from it.
void HeroUpdateLogic::onLeavePlay() {
    leaveBattle();
    UnitUpdateLogic::onLeavePlay();
}

void HeroUpdateLogic::leaveBattle() {
    auto it = std::find(msHeroes.begin(), msHeroes.end(), this);
    // Erasing moves later heroes down by one, so an index for getHero holds only until a hero
    // leaves; use the UID to remember a hero.
    if (it != msHeroes.end()) msHeroes.erase(it);
    destroyModel();
    event::unregisterListener(kEventAttackStatusChanged, this);
}

HeroUpdateLogic* HeroUpdateLogic::getHero(int index) {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(msHeroes.size()),
                        "index >= 0 && index < msHeroes.size()")) {
        KIV_LOG_ERROR("HeroUpdateLogic::getUnit - invalid index: %d\n", index);
        return nullptr;
    }
    return msHeroes[size_t(index)];
}

int HeroUpdateLogic::getHeroesCount() {
    return int(msHeroes.size());
}

HeroUpdateLogic* HeroUpdateLogic::getHeroByUID(int uid) {
    for (HeroUpdateLogic* hero : msHeroes)
        if (hero->getUID() == uid) return hero;
    return nullptr;
}

// kNumHeroTypes itself is accepted and stands for no kind, which is also the initial value. Other
// values outside the range leave the type as it was.
void HeroUpdateLogic::setHeroType(int type) {
    if (!KIV_REPORT_MSG(type >= 0 && type <= kNumHeroTypes, "type < gameAPI::Hero::numTypes")) return;
    mHeroType = type;
}

// The statuses are compared by order, so a jump straight to sFinishing both ends the wait and
// drops the abilities.
void HeroUpdateLogic::onEvent(uint8_t eventId, void*) {
    if (eventId != kEventAttackStatusChanged) return;
    const int status = battle::model().getAttackStatus();
    if (status >= battle::sBattle) mWaitForBattle = false;
    if (status >= battle::sFinishing) {
        // Deleting now would free the ability whose update is still on the call stack. The flag
        // stops the loop in update, which then does the deletion.
        if (mSteppingAbilities)
            mDropAbilities = true;
        else
            destroyAbilities();
    }
}

// The step

bool HeroUpdateLogic::update(float dt) {
    if (mStopped) return true;
    if (mWaitForBattle) {
        // A waiting hero is still drawn and its model still turns, but no timer, unit step or
        // ability runs.
        if (mState != stateDead) updateSprites(dt);
        return true;
    }
    const bool inPlay = mState == stateAlive || mState == stateDurability;
    if (!mIsReplay && inPlay) {
        // The block comes before hacking and returns early, so hacking time stands still while a
        // block lasts. The step in which the block runs out is lost too: with 0.05 left and a dt
        // of 0.1 the block is removed, yet the unit moves only on the next update.
        if (mEmpBlockTime > 0.0f) {
            mEmpBlockTime -= dt;
            if (mEmpBlockTime <= 0.0f) removeEmpBlock();
            updateSprites(dt);
            return true;
        }
        // Unlike the block, hacking does not hold up the unit. When it runs out here, the
        // performance is back at 1 before the abilities of this same step read it.
        if (mHackingTime > 0.0f) {
            mHackingTime -= dt;
            if (mHackingTime <= 0.0f) removeHacking();
        }
    }
    // A hero ended from a script inside the unit step is not touched again.
    const LogicHandle self = getHandle();
    UnitUpdateLogic::update(dt);
    // The handle is compared instead of reading a member, since the object may no longer be usable
    // after the unit step.
    if (logic_handles::resolve(self) != this) return true;
    // The state is read again because the unit step may have changed it; inPlay above describes
    // the time before the step.
    const bool stillInPlay = mState == stateAlive || mState == stateDurability;
    if (!mIsReplay && stillInPlay && !isEmpBlocked() && !mStopped) {
        const float performance = mHackingPerformance;
        // The end of the battle may arrive from inside an ability's script call: the abilities
        // go once the loop is through.
        mSteppingAbilities = true;
        // The size is read on each round and the drop flag ends the loop, so no further ability
        // fires after the battle has ended.
        for (uint32_t i = 0; i < mAbilities.size() && !mDropAbilities; ++i) {
            mAbilities[i]->update(dt, performance);
            // Returns without clearing mSteppingAbilities, as no member may be touched once the
            // hero is gone.
            if (logic_handles::resolve(self) != this) return true;
        }
        mSteppingAbilities = false;
        if (mDropAbilities) destroyAbilities();
    }
    return true;
}

void HeroUpdateLogic::setState(int state) {
    UnitUpdateLogic::setState(state);
    // A rising hero starts clean. Only effects with time left are lifted, so their removal scripts
    // do not run for a hero that had none.
    if (state == stateRising) {
        if (mEmpBlockTime > 0.0f) removeEmpBlock();
        if (mHackingTime > 0.0f) removeHacking();
    }
}

// The effects fire on the change, not on the position: a defender entering a wall cell starts the
// effect once, and leaving it finishes it once. The flag is kept for other walker types as well,
// but they call no script.
void HeroUpdateLogic::updateWallPortal() {
    if (!mPath) return;
    const math::Vec2 p = mPath->getPosition();
    const bool inWall = pathfinder::isWall(int(p.x), int(p.y));
    if (mPath->getWalkerType() == pathfinder::kHeroDefencer) {
        if (inWall && !mInWallPortal)
            call("onSpawnWallPortalFX");
        else if (mInWallPortal && !inWall)
            call("onFinishWallPortalFX");
    }
    mInWallPortal = inWall;
}

// Abilities

HeroAbility* HeroUpdateLogic::findAbility(int type) const {
    for (uint32_t i = 0; i < mAbilities.size(); ++i)
        if (mAbilities[i]->getType() == type) return mAbilities[i];
    return nullptr;
}

// Fails on a full array, on a type the hero already has and on a type createAbility does not know.
// One ability per type is a rule findAbility and useAbility depend on, since they pick by type
// alone.
bool HeroUpdateLogic::addAbility(int type, int level) {
    if (!KIV_REPORT_MSG(mAbilities.canAdd(), "mAbilities.canAdd()")) return false;
    KIV_REPORT_MSG(type < HeroAbility::numTypes, "type < gameAPI::Hero::numAbilityTypes");
    if (findAbility(type)) return false;
    HeroAbility* ability = HeroAbility::createAbility(type, this);
    if (!ability) return false;
    mAbilities.add(ability);
    // The result is not checked: an ability without a config record stays on the hero with its
    // construction countdowns. Setup has to come before logToAttack, which records the countdowns.
    ability->setup(level);
    if (hero_battle::model().getBaseMode() == hero_battle::kModeAttack) ability->logToAttack(getUID());
    return true;
}

void HeroUpdateLogic::destroyAbilities() {
    // Cleared here, so a pending drop is spent whichever path does the deletion.
    mDropAbilities = false;
    for (uint32_t i = 0; i < mAbilities.size(); ++i)
        delete mAbilities[i];
    mAbilities.clear();
}

bool HeroUpdateLogic::addBuffForce(int type, float value, float duration) {
    if (type < 0 || type >= int(BuffType::NUM)) {
        KIV_LOG_ERROR("Wrong Buff type(%d)!\n", type);
        return false;
    }
    // The value must be finite, while an infinite duration is let through; only a duration that is
    // not a number is refused.
    if (!std::isfinite(value) || std::isnan(duration)) {
        KIV_LOG_ERROR("HeroUpdateLogic::addBuffForce: refused the value %g and time %g of buff %d\n",
                      double(value), double(duration), type);
        return false;
    }
    // The script hears of the buff only when the slot accepted it.
    if (!buffSlot(BuffType(type)).init(BuffType(type), value, duration)) return false;
    battle::call(
        getLuaObject(), "onAddBuff",
        {battle::ScriptArg::num(type), battle::ScriptArg::num(value), battle::ScriptArg::num(duration)});
    return true;
}

// EMP block and hacking

namespace {

// A time that is not a number would block for ever or never; it is refused.
bool usableTime(float seconds, const char* function) {
    if (std::isfinite(seconds)) return true;
    KIV_LOG_ERROR("%s: refused the time %g\n", function, double(seconds));
    return false;
}

} // namespace

void HeroUpdateLogic::addEmpBlock(float seconds) {
    if (!usableTime(seconds, "HeroUpdateLogic::addEmpBlock")) return;
    // Taken before the time is overwritten, so the script can tell a renewed block from a new one.
    const bool already = mEmpBlockTime > 0.0f;
    const math::Vec2 centre = mPosition ? mPosition->getCenterPositionInPoints() : math::Vec2(0.0f, 0.0f);
    battle::call(getLuaObject(), "addEmpBlock",
                 {battle::ScriptArg::pt(centre), battle::ScriptArg::boolean(already)});
    if (!isInPlay()) return; // the script ended this hero
    // An activation in progress is cut off and its next one waits for a full reload, so a block
    // costs more than its own length.
    if (mState == stateAlive && !mStopped)
        for (uint32_t i = 0; i < mAbilities.size(); ++i)
            mAbilities[i]->reset();
    // The new time replaces the rest of the old one: a block of 2 on a hero with 5 left ends after
    // 2.
    mEmpBlockTime = seconds;
    startIdleAnimation();
}

void HeroUpdateLogic::removeEmpBlock() {
    call("removeEmpBlock");
    mEmpBlockTime = 0.0f;
}

void HeroUpdateLogic::addHacking(float seconds, float performance) {
    if (!usableTime(seconds, "HeroUpdateLogic::addHacking")) return;
    // Zero performance is allowed; a negative or non-finite one is refused before the script or
    // the abilities notice anything.
    if (!std::isfinite(performance) || performance < 0.0f) {
        KIV_LOG_ERROR("HeroUpdateLogic::addHacking: refused the performance %g\n", double(performance));
        return;
    }
    const bool already = mHackingTime > 0.0f;
    const math::Vec2 centre = mPosition ? mPosition->getCenterPositionInPoints() : math::Vec2(0.0f, 0.0f);
    battle::call(getLuaObject(), "addHacking",
                 {battle::ScriptArg::pt(centre), battle::ScriptArg::boolean(already)});
    if (!isInPlay()) return; // the script ended this hero
    if (mState == stateAlive && !mStopped)
        for (uint32_t i = 0; i < mAbilities.size(); ++i)
            mAbilities[i]->reset();
    mHackingTime = seconds;
    mHackingPerformance = performance;
}

void HeroUpdateLogic::removeHacking() {
    // Time and performance are put back before the script call, so a script that asks isHacked
    // already gets false.
    mHackingTime = 0.0f;
    mHackingPerformance = 1.0f;
    call("removeHacking");
}

// Replay hooks

bool HeroUpdateLogic::setEmpBlocked(int uid, bool blocked) {
    HeroUpdateLogic* hero = getHeroByUID(uid);
    if (!hero) return false;
    // The time is only a large positive number that marks the hero as blocked. On a replay hero
    // update does not count it down, so the block ends with the matching call that passes false.
    // setHacked works the same way, with a neutral performance of 1.
    if (blocked)
        hero->addEmpBlock(999.0f);
    else
        hero->removeEmpBlock();
    return true;
}

bool HeroUpdateLogic::setHacked(int uid, bool hacked) {
    HeroUpdateLogic* hero = getHeroByUID(uid);
    if (!hero) return false;
    if (hacked)
        hero->addHacking(999.0f, 1.0f);
    else
        hero->removeHacking();
    return true;
}

// Replaces the countdowns of an ability the hero already has; an unknown UID or a type not yet
// added gives false and changes nothing.
bool HeroUpdateLogic::useAbility(int uid, int type, float firstStart, float duration, float reload) {
    HeroUpdateLogic* hero = getHeroByUID(uid);
    HeroAbility* ability = hero ? hero->findAbility(type) : nullptr;
    if (!ability) return false;
    ability->setCountdowns(firstStart, duration, reload);
    return true;
}

bool HeroUpdateLogic::replay_goToHeroPad() {
    call("replay_goToHeroPad");
    return true;
}

// Sprites and model

namespace hero_logic {

// The muzzle flicker draws from a stream of its own, so that models never move the battle's
// seeded stream.
uint32_t gFlickerState = 1;

// A linear congruential step on a wrapping unsigned state; 15 of the upper bits make a fraction
// from 0 to 1, both ends included. From state 1 the next state is 1103527590, the bits give 16838,
// the fraction is about 0.514, and the range -0.5 to 1 yields about 0.27.
float flickerFloat(float min, float max) {
    gFlickerState = gFlickerState * 1103515245u + 12345u;
    const float unit = float((gFlickerState >> 16) & 0x7fffu) / 32767.0f;
    return min + unit * (max - min);
}

} // namespace hero_logic

// While the hero is marked as moving, the layer set by setMovingZ overrides the one the unit would
// work out.
int HeroUpdateLogic::listedSpriteLayer(int z, int16_t layerOffset) const {
    return mMoving ? mMovingZ : UnitUpdateLogic::listedSpriteLayer(z, layerOffset);
}

void HeroUpdateLogic::updateSprites(float dt) {
    // The sprites go first, because updateModel takes its position and layer from the first of
    // them.
    UnitUpdateLogic::updateSprites(dt);
    updateModel(dt);
}

// The cast is unchecked, so pass only handles made from an Entity, as those in mModel are.
Entity* HeroUpdateLogic::entityOf(const luaKiv::ObjectHandle& handle) const {
    return static_cast<Entity*>(luaKiv::resolveHandle(handle));
}

Entity* HeroUpdateLogic::getHeroEntity() const {
    return entityOf(mModel.entity);
}

// Closes part of the gap along the shorter way round, the full gap from a dt of 0.1 up and at
// least one hundredth. From 350 towards 10 with a dt of 0.05, the difference -340 becomes 20, half
// of it is taken and the result is 360. The heading is not wrapped back, since the next call folds
// the difference again.
float HeroUpdateLogic::turnHeading(float heading, float target, float dt) {
    const float k = std::clamp(dt / 0.1f, 0.01f, 1.0f);
    float d = target - heading;
    while (d > 180.0f)
        d -= 360.0f;
    while (d < -180.0f)
        d += 360.0f;
    return heading + d * k;
}

void HeroUpdateLogic::updateModel(float dt) {
    Entity* entity = getHeroEntity();
    if (!entity) return;
    Sprite* sprite = getFirstListedSprite();
    if (!sprite) return;
    sprite->setAttachedEntities(entity);
    const glm::vec2 c = sprite->getCenterPosition();
    entity->setPosition(glm::vec3(c.x, c.y, 1000.0f - 2.0f * c.y) + mModel.offset);
    if (Render* render = Render::getInstance()) render->setSplitLayer(sprite->getLayer());
    const float target = (mPath ? mPath->getAngleDegrees() : 0.0f) + 45.0f;
    // An infinite target would keep the loops in turnHeading running for ever, and one that is not
    // a number would stay in the heading for good.
    if (std::isfinite(target)) mModel.heading = turnHeading(mModel.heading, target, dt);
    // The rightmost rotation acts first: the model is turned by -90 degrees about x, then by its
    // heading about y, then tilted by 30 degrees about x.
    const glm::quat q = glm::angleAxis(glm::radians(30.0f), glm::vec3(1.0f, 0.0f, 0.0f)) *
                        glm::angleAxis(glm::radians(180.0f - mModel.heading), glm::vec3(0.0f, 1.0f, 0.0f)) *
                        glm::angleAxis(glm::radians(-90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    entity->setRotation(q);
    if (mModel.firing) {
        for (const luaKiv::ObjectHandle& handle : mModel.emitters) {
            Entity* emitter = entityOf(handle);
            if (!emitter) continue;
            // Four separate statements fix the order of the draws; as call arguments their order
            // would be up to the compiler.
            const float a = hero_logic::flickerFloat(-0.5f, 1.0f);
            const float b = hero_logic::flickerFloat(0.1f, 0.3f);
            const float g = hero_logic::flickerFloat(0.3f, 1.0f);
            const float r = hero_logic::flickerFloat(0.0f, 0.3f);
            emitter->setColor(r, g, b, a);
        }
    }
    // Walks the entity list from the model onwards and updates the model and its direct children,
    // skipping unrelated entities in between.
    for (Entity* e = entity; e; e = e->getNext())
        if (e == entity || e->getParent() == entity) e->update(dt);
}

Entity* HeroUpdateLogic::addHeroEntity(math::Vec2 offset, float scale) {
    // Must come before the state is reset, which would lose the handle of the old entity and leave
    // it in the scene.
    destroyModel();
    mModel = HeroModelState();
    Entity* entity = hero3d::createHero(offset);
    if (entity) {
        mModel.entity = luaKiv::findObjectHandle(entity);
        if (Sprite* sprite = getFirstListedSprite()) sprite->setAttachedEntities(entity);
        mModel.offset = glm::vec3(offset.x, offset.y, 0.0f);
        auto anim = [](int which) {
            const int index = hero3d::getAnimIndex(which);
            // A missing animation becomes kNoAnim, 255, which playAnimation and setAnimationSpeed
            // refuse because it is not below kNumAnimSpeeds.
            return index >= 0 && index < kNoAnim ? uint8_t(index) : kNoAnim;
        };
        mModel.idleAnim = anim(hero3d::animIdle);
        mModel.walkAnim = anim(hero3d::animWalk);
        mModel.fireAnim = anim(hero3d::animFire);
        if (std::isfinite(scale)) entity->setScale(glm::vec3(scale));
    }
    Entity* left = Entity::getEntityByName(entity, "fireLeft");
    Entity* right = Entity::getEntityByName(entity, "fireRigt");
    if (!left) KIV_LOG_WARNING("fireLeft NOT FOUND!\n");
    if (!right) KIV_LOG_WARNING("fireRigt NOT FOUND!\n");
    mModel.emitters[0] = luaKiv::findObjectHandle(left);
    mModel.emitters[1] = luaKiv::findObjectHandle(right);
    return entity;
}

void HeroUpdateLogic::destroyModel() {
    Entity* entity = getHeroEntity();
    if (!entity) return;
    // The sprite may carry another entity by now; only this one is detached.
    if (Sprite* sprite = getFirstListedSprite())
        if (sprite->getAttachedEntities() == entity) sprite->setAttachedEntities(nullptr);
    // The children are collected first, because removing an entity while walking the list would
    // break the walk.
    Entity* children[16];
    int count = 0;
    for (Entity* e = entity->getNext(); e && count < 16; e = e->getNext())
        if (e->getParent() == entity) children[count++] = e;
    for (int i = 0; i < count; ++i)
        Entity::remove(children[i]);
    Entity::remove(entity);
    mModel.entity = luaKiv::ObjectHandle();
}

// The factor 4 applies here only: 0.5 gives an entity scale of 2, whereas addHeroEntity uses its
// scale as passed.
void HeroUpdateLogic::setHeroScale(float scale) {
    Entity* entity = getHeroEntity();
    if (entity && std::isfinite(scale)) entity->setScale(glm::vec3(4.0f * scale));
}

void HeroUpdateLogic::setMainAnimationsSpeed(float idle, float walk, float fire) {
    setAnimationSpeed(mModel.idleAnim, idle);
    setAnimationSpeed(mModel.walkAnim, walk);
    setAnimationSpeed(mModel.fireAnim, fire);
}

// Only stores the speed; it reaches the entity at the next playAnimation of that index.
void HeroUpdateLogic::setAnimationSpeed(int index, float speed) {
    if (!getHeroEntity() || index < 0 || index >= kNumAnimSpeeds || !std::isfinite(speed)) return;
    if (std::fabs(mModel.animSpeeds[size_t(index)] - speed) > 0.001f)
        mModel.animSpeeds[size_t(index)] = speed;
}

void HeroUpdateLogic::playAnimation(int index, bool loop, float blend) {
    Entity* entity = getHeroEntity();
    if (!entity || index < 0 || index >= kNumAnimSpeeds) return;
    // A different animation is stopped before the new one starts, and fire is stopped even when it
    // follows itself, so each call restarts it. Idle or walk asked for again is not stopped.
    if (mModel.currentAnim >= 0 && (index != mModel.currentAnim || mModel.currentAnim == mModel.fireAnim)) {
        entity->stop(mModel.currentAnim, 0);
        mModel.currentAnim = -1;
    }
    entity->play(index, 0, blend);
    entity->setAnimLoop(index, loop);
    const size_t i = size_t(index);
    // After a stop currentAnim is -1, so the speed is sent again; a repeated idle or walk sends it
    // only when it has changed by more than 0.001.
    if (std::fabs(mModel.animSpeeds[i] - mModel.appliedAnimSpeeds[i]) > 0.001f ||
        index != mModel.currentAnim) {
        entity->setAnimSpeedCoef(index, mModel.animSpeeds[i]);
        mModel.appliedAnimSpeeds[i] = mModel.animSpeeds[i];
    }
    mModel.currentAnim = index;
}

void HeroUpdateLogic::showEmitters(bool shown) {
    // Unused emitter slots and emitters already removed resolve to null and are skipped.
    for (const luaKiv::ObjectHandle& handle : mModel.emitters)
        if (Entity* emitter = entityOf(handle)) emitter->setHidden(!shown);
}

void HeroUpdateLogic::startFireAnimation() {
    if (!getHeroEntity()) return;
    playAnimation(mModel.fireAnim, true, mModel.blendTime);
    // This flag makes updateModel recolour the emitters on each step; the idle and walk starts
    // clear it and hide them.
    mModel.firing = true;
    showEmitters(true);
}

void HeroUpdateLogic::startIdleAnimation() {
    if (!getHeroEntity()) return;
    playAnimation(mModel.idleAnim, true, mModel.blendTime);
    mModel.firing = false;
    showEmitters(false);
}

void HeroUpdateLogic::startWalkAnimation() {
    if (!getHeroEntity()) return;
    playAnimation(mModel.walkAnim, true, mModel.blendTime);
    mModel.firing = false;
    showEmitters(false);
}
