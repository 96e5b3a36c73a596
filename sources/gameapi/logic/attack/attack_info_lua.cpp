#include "sources/gameapi/logic/attack/attack_info_lua.h"

#include "sources/gameapi/logic/heroes/heroes_inventory_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"

namespace gameAPI {

luaKiv::BattleMoment battleMoment(const AttackInfo& attack) {
    if (attack.isBattleHeld()) return luaKiv::BattleMoment::fight;
    return attack.holdsForRecord() ? luaKiv::BattleMoment::beforeFight : luaKiv::BattleMoment::none;
}

luaKiv::BattleMoment battleMoment(const StarBase* base) {
    return base ? battleMoment(*base->getAttackInfo()) : luaKiv::BattleMoment::none;
}

} // namespace gameAPI

namespace {

using gameAPI::AttackInfo;
using luaKiv::EnumEntry;

// A script hands at most one path point: count 0 is a standstill, 1 a step to the point. A
// larger count would name points the script never gave.
bool unitMove(AttackInfo& attack, int unitId, math::Vec2 position, math::Vec2 point, int count, float angle) {
    if (!KIV_REPORT_MSG(count == 0 || count == 1, "count == 0 || count == 1")) return false;
    return attack.unitMove(unitId, position, count == 1 ? &point : nullptr, count, angle);
}

// A copy that the script's value owns: it keeps the heroes it shares after the attack is gone.
gameAPI::HeroesInventory heroesInventoryCopy(AttackInfo& attack) {
    return *attack.getHeroesInventory();
}

constexpr EnumEntry kAttackEnums[] = {
    {"AttackInfo", "sInvalid", AttackInfo::sInvalid},
    {"AttackInfo", "sInited", AttackInfo::sInited},
    {"AttackInfo", "sPreview", AttackInfo::sPreview},
    {"AttackInfo", "sGoingToBattle", AttackInfo::sGoingToBattle},
    {"AttackInfo", "sBattle", AttackInfo::sBattle},
    {"AttackInfo", "sFinishing", AttackInfo::sFinishing},
    {"AttackInfo", "sFinished", AttackInfo::sFinished},
    {"units", "atOwn", AttackInfo::atOwn},
    {"units", "atReinf", AttackInfo::atReinf},
    {"units", "atMerc", AttackInfo::atMerc},
    {"units", "atDailyUnits", AttackInfo::atDailyUnits},
    {"units", "numArmyTypes", AttackInfo::numArmyTypes},
};

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(AttackInfo, memberOwned);
// Status and timers.
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, startPreview, &AttackInfo::startPreview, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, goToBattle, &AttackInfo::goToBattle, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getStatus, &AttackInfo::getStatus, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, isValid, &AttackInfo::isValid, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, inBattle, &AttackInfo::inBattle, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getTimerEnabled, &AttackInfo::getTimerEnabled, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getBattleTime, &AttackInfo::getBattleTime, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, canSearchOther, &AttackInfo::canSearchOther, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getHasNext, &AttackInfo::getHasNext, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, isTechsValid, &AttackInfo::isTechsValid, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getHQLevel, &AttackInfo::getHQLevel, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getAttackerInfoPtr, &AttackInfo::getAttackerInfoPtr, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(AttackInfo, getInfo_MercenrariesCooldownTime,
                                 &AttackInfo::getInfo_MercenrariesCooldownTime, outside);
// Armies and technologies.
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, addUnitGroupTutorial, &AttackInfo::addUnitGroupTutorial, untilStart);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, clearUnitGroups, &AttackInfo::clearUnitGroups, untilStart);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getNumUnitGroups, &AttackInfo::getNumUnitGroups, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getUnitGroupByType, &AttackInfo::getUnitGroupByType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getUnitGroupType, &AttackInfo::getUnitGroupType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getUnitGroupLevel, &AttackInfo::getUnitGroupLevel, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getNumTechGroups, &AttackInfo::getNumTechGroups, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getTechGroupByType, &AttackInfo::getTechGroupByType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getTechGroupType, &AttackInfo::getTechGroupType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getTechGroupLevel, &AttackInfo::getTechGroupLevel, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getTechGroupSize, &AttackInfo::getTechGroupSize, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getTechGroupNumUsed, &AttackInfo::getTechGroupNumUsed, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, isAnyTechUsed, &AttackInfo::isAnyTechUsed, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, isAllTechsUsed, &AttackInfo::isAllTechsUsed, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, techUse, &AttackInfo::techUse, recorded);
// Star ports.
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getNumStarports, &AttackInfo::getNumStarports, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getStarPortUID, &AttackInfo::getStarPortUID, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getStarPortUnitsCapacity, &AttackInfo::getStarPortUnitsCapacity,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, selectStartPort, &AttackInfo::selectStartPort, untilStart);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getSelectedStarPortIndex, &AttackInfo::getSelectedStarPortIndex,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getMercenariesCooldown, &AttackInfo::getMercenariesCooldown, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, setMaxMercenariesCooldown, &AttackInfo::setMaxMercenariesCooldown,
                         untilStart);
// Heroes.
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getAvailableHeroesSizeByType, &AttackInfo::getAvailableHeroesSizeByType,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getNumHeroes, &AttackInfo::getNumHeroes, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getNumHeroesByType, &AttackInfo::getNumHeroesByType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getHeroLevelByType, &AttackInfo::getHeroLevelByType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getHeroGradeByType, &AttackInfo::getHeroGradeByType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getHeroByID, &AttackInfo::getHeroByID, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getHeroByType, &AttackInfo::getHeroByType, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getHeroesInventory, &heroesInventoryCopy, outside);
// Loot and destruction.
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getAvailableResource, &AttackInfo::getAvailableResource, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getLootedResource, &AttackInfo::getLootedResource, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getLootedResourceWithBonuses, &AttackInfo::getLootedResourceWithBonuses,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getResultResource, &AttackInfo::getResultResource, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getDestroyedPercent, &AttackInfo::getDestroyedPercent, outside);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, getIgnoreResourceLootCoef, &AttackInfo::getIgnoreResourceLootCoef,
                         outside);
// Battle events forwarded to the attack log.
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, unitAttack, &AttackInfo::unitAttack, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, unitMove, &unitMove, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, unitTarget, &AttackInfo::unitTarget, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, unitTargetCrit, &AttackInfo::unitTargetCrit, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, unitReflectDamage, &AttackInfo::unitReflectDamage, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, unitStartBerserkEffect, &AttackInfo::unitStartBerserkEffect, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, unitStartQuantumEffect, &AttackInfo::unitStartQuantumEffect, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, heroGoToHeroPad, &AttackInfo::heroGoToHeroPad, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, towerReflectDamage, &AttackInfo::towerReflectDamage, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, towerStartBerserkEffect, &AttackInfo::towerStartBerserkEffect, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, techAction, &AttackInfo::techAction, recorded);
KIV_LUA_METHOD_IN_BATTLE(AttackInfo, techUpdateBuff, &AttackInfo::techUpdateBuff, recorded);
KIV_LUA_ENUMS(kAttackEnums);
