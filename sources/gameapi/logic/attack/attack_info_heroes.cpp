// The attack state's heroes: the attacker's heroes spawned from its inventory, their damage, and
// the defended base's heroes that leave its hero pads.
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/game.h"

namespace gameAPI {

namespace {

bool validHeroType(int heroType) {
    return KIV_REPORT_MSG(heroType >= 0 && heroType < Hero::numTypes, "type < Hero::numTypes");
}

// "max_heroes_in_battle" of the heroes config: -1 when missing, 10 when it holds no number.
int maxHeroesInBattle() {
    const plist::Elem limit =
        config::get(config::getIndexByName("heroes")).getElement("max_heroes_in_battle");
    return limit.isValid() ? limit.getInt(10) : -1;
}

} // namespace

AttackInfo::SpawnedUnit* AttackInfo::getSpawnedHero(int unitId) {
    SpawnedUnit* hero = getSpawnedUnit(unitId);
    if (hero) KIV_REPORT_MSG(hero->isHero, "heroPtr->isHero");
    return hero;
}

bool AttackInfo::appendHero(bool isDefender, float maxHealth, int cloneUID) {
    return mSpawnedUnits.append(
        {true, isDefender, -1, 0, maxHealth, maxHealth, math::Vec2(0.0f, 0.0f), -1, cloneUID});
}

bool AttackInfo::canSpawnHero(int heroType) {
    if (!validHeroType(heroType)) return false;
    if (!isModeReplay()) {
        const int limit = maxHeroesInBattle();
        int inBattle = 0;
        for (const HeroCounter& counter : mHeroCounters)
            inBattle += counter.inBattle;
        if (inBattle >= limit) return false;
    }
    return mAvailableHeroes[heroType] >= 1;
}

bool AttackInfo::spawnHero(int heroType, math::Vec2 position) {
    if (!inBattle() || !canSpawnHero(heroType)) return false;
    Hero* hero = mAttackerHeroes.getFirstAvailableHero(heroType);
    if (!KIV_REPORT_MSG(hero, "There is no hero to spawn!")) return false;
    // The entry first: a hero the battle has no room for, or whose record the attack log would
    // refuse, is neither reported nor taken.
    if (isModeAttack() && !mAttackLog.admit({attack_log::laHeroSpawn})) return false;
    if (!appendHero(false, float(Hero::getInfo_health(heroType, hero->getLevel(), hero->getGrade())),
                    hero->getCloneUID()))
        return false;
    if (isModeAttack()) {
        if (!mAttackerHeroes.isTutorial())
            protocol::attackAction(protocol::aaHeroClonesSpawn,
                                   {protocol::Param("hero_type", Hero::typeToProto(heroType)),
                                    protocol::Param("clone_uid", hero->getCloneUID())});
        mAttackLog.heroSpawn(heroType, position);
    }
    --mAvailableHeroes[heroType];
    hero->setSpawnedInAttack(true);
    ++mHeroCounters[heroType].inBattle;
    return true;
}

bool AttackInfo::hitHero(int heroType, int unitId, int healthPercent) {
    if (!inBattle()) return false;
    if (isDefenderHero(unitId)) {
        if (!replayFinds(SceneAsk::heroOfId, unitId) || !mAttackLog.admit({attack_log::laHeroHealth}))
            return false;
        mAttackLog.heroHealth(unitId, healthPercent);
        // The entry keeps whether the hero is alive, so a repeated report of its death does not
        // let the hero pads send another defender.
        SpawnedUnit& defender = *getSpawnedUnit(unitId);
        if (defender.health <= 0.0f) return true;
        if (healthPercent <= 0) {
            defender.health = 0.0f;
            game::defenderHeroDied();
        } else {
            defender.health = 0.01f * float(healthPercent) * defender.maxHealth;
        }
        return true;
    }
    SpawnedUnit* hero = getSpawnedHero(unitId);
    if (!KIV_REPORT_MSG(hero, "sup")) return false;
    const bool attacking = hero->isHero && !hero->isDefender;
    KIV_REPORT_MSG(attacking, "sup->isHero && !sup->isDefender");
    if (hero->health <= 0.0f || !attacking || !validHeroType(heroType)) return false;
    if (!replayFinds(SceneAsk::heroOfId, unitId) || !mAttackLog.admit({attack_log::laHeroHealth}))
        return false;
    mAttackLog.heroHealth(unitId, healthPercent);
    if (!mAttackerHeroes.isTutorial()) {
        protocol::Param params[3] = {protocol::Param("hero_type", Hero::typeToProto(heroType)),
                                     protocol::Param("hero_health_percent", healthPercent),
                                     protocol::Param("clone_uid", hero->cloneUID)};
        if (hero->cloneUID != 0) KIV_REPORT_MSG(hero->cloneUID >= 2, "cloneHeroUID >= 2");
        protocol::attackAction(protocol::aaHeroDamage, params, hero->cloneUID != 0 ? 3 : 2);
    }
    hero->health = 0.01f * float(healthPercent) * hero->maxHealth;
    if (hero->health <= 0.001f) {
        hero->health = 0.0f;
        ++mHeroCounters[heroType].dead;
        --mHeroCounters[heroType].inBattle;
    }
    return true;
}

namespace {

seams::Slot<AttackInfo::SceneHook>
    gSceneHook({"gameAPI::AttackInfo::setSceneHook", seams::kProgram, seams::kScene,
                "the game shell, while its scene stands: its hero pads, heroes, units and buildings"});

} // namespace

bool AttackInfo::replayFinds(SceneAsk ask, int id) {
    if (!gSceneHook) {
        gSceneHook.reachedEmpty();
        return true;
    }
    if (gSceneHook(ask, id)) return true;
    switch (ask) {
    case SceneAsk::padOfHeroType:
        KIV_LOG_WARNING("A defender of hero type %d is refused: the battle's scene has no pad of its type\n",
                        id);
        break;
    case SceneAsk::heroOfId:
        KIV_LOG_WARNING("A hero's record is refused: the battle's scene has no hero %d\n", id);
        break;
    case SceneAsk::unitOfId:
        KIV_LOG_WARNING("A unit's record is refused: the battle's scene has no unit %d\n", id);
        break;
    case SceneAsk::buildingOfUid:
        KIV_LOG_WARNING("A tower's record is refused: the battle's scene has no building %d\n", id);
        break;
    case SceneAsk::unitOrBuildingOfId:
        KIV_LOG_WARNING("A heal effect is refused: the battle's scene has no unit or building %d\n", id);
        break;
    case SceneAsk::padSpawned:
        break;
    }
    return false;
}

void AttackInfo::setSceneHook(SceneHook hook) {
    gSceneHook = hook;
}

bool AttackInfo::defenderSpawn(math::Vec2, int heroType, int level, int grade) {
    if (!inBattle() || !replayFinds(SceneAsk::padOfHeroType, heroType) ||
        !mAttackLog.admit({attack_log::laHeroSpawnAtPad}))
        return false;
    if (!appendHero(true, float(Hero::getInfo_health(heroType, level, grade)), -1)) return false;
    mAttackLog.heroSpawnAtPad(heroType);
    replayFinds(SceneAsk::padSpawned, heroType);
    return true;
}

// A defender at the start joins as one sent from its pad: its log's pad spawn is what gives the
// replay its unit, so in a replay the call adds none of its own.
bool AttackInfo::onDefenderStartBattle(int heroType, int unitId) {
    if (!inBattle()) return false;
    if (isModeReplay()) {
        KIV_LOG_WARNING("A defender of hero type %d at the start is refused in a replay: its log's pad "
                        "spawn adds it\n",
                        heroType);
        return false;
    }
    if (!replayFinds(SceneAsk::padOfHeroType, heroType)) return false;
    if (!KIV_REPORT_MSG(int64_t(unitId) - mBaseObjectIdOffset == int64_t(mSpawnedUnits.size()),
                        "Defender UID is not in a valid position!"))
        return false;
    const Hero* hero = mStarBase->getHeroesInventory()->getHeroByType(heroType);
    if (!KIV_REPORT_MSG(hero, "Hero is invalid!")) return false;
    if (!mAttackLog.admit({attack_log::laHeroSpawnAtPad})) return false;
    if (!appendHero(true, float(Hero::getInfo_health(heroType, hero->getLevel(), hero->getGrade())), -1))
        return false;
    mAttackLog.heroSpawnAtPad(heroType);
    replayFinds(SceneAsk::padSpawned, heroType);
    return true;
}

int AttackInfo::getAvailableHeroesSizeByType(int heroType) const {
    return heroType >= 0 && heroType < Hero::numTypes ? mAvailableHeroes[heroType] : 0;
}

const AttackInfo::HeroCounter* AttackInfo::getHeroCounter(int heroType) const {
    return heroType >= 0 && heroType < Hero::numTypes ? &mHeroCounters[heroType] : nullptr;
}

int AttackInfo::getHeroLevelByType(int heroType) const {
    const Hero* hero = getHeroByType(heroType);
    return hero ? hero->getLevel() : -1;
}

int AttackInfo::getHeroGradeByType(int heroType) const {
    const Hero* hero = getHeroByType(heroType);
    return hero ? hero->getGrade() : -1;
}

} // namespace gameAPI
