#include "sources/gameapi/logic/attack/attack_info_lua.h"

#include "sources/gameapi/logic/heroes/heroes_inventory_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"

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
KIV_LUA_METHOD(AttackInfo, startPreview, &AttackInfo::startPreview);
KIV_LUA_METHOD(AttackInfo, goToBattle, &AttackInfo::goToBattle);
KIV_LUA_METHOD(AttackInfo, getStatus, &AttackInfo::getStatus);
KIV_LUA_METHOD(AttackInfo, isValid, &AttackInfo::isValid);
KIV_LUA_METHOD(AttackInfo, inBattle, &AttackInfo::inBattle);
KIV_LUA_METHOD(AttackInfo, getTimerEnabled, &AttackInfo::getTimerEnabled);
KIV_LUA_METHOD(AttackInfo, getBattleTime, &AttackInfo::getBattleTime);
KIV_LUA_METHOD(AttackInfo, canSearchOther, &AttackInfo::canSearchOther);
KIV_LUA_METHOD(AttackInfo, getHasNext, &AttackInfo::getHasNext);
KIV_LUA_METHOD(AttackInfo, isTechsValid, &AttackInfo::isTechsValid);
KIV_LUA_METHOD(AttackInfo, getHQLevel, &AttackInfo::getHQLevel);
KIV_LUA_METHOD(AttackInfo, getAttackerInfoPtr, &AttackInfo::getAttackerInfoPtr);
KIV_LUA_CLASS_FUNCTION(AttackInfo, getInfo_MercenrariesCooldownTime,
                       &AttackInfo::getInfo_MercenrariesCooldownTime);
// Armies and technologies.
KIV_LUA_METHOD(AttackInfo, addUnitGroupTutorial, &AttackInfo::addUnitGroupTutorial);
KIV_LUA_METHOD(AttackInfo, clearUnitGroups, &AttackInfo::clearUnitGroups);
KIV_LUA_METHOD(AttackInfo, getNumUnitGroups, &AttackInfo::getNumUnitGroups);
KIV_LUA_METHOD(AttackInfo, getUnitGroupByType, &AttackInfo::getUnitGroupByType);
KIV_LUA_METHOD(AttackInfo, getUnitGroupType, &AttackInfo::getUnitGroupType);
KIV_LUA_METHOD(AttackInfo, getUnitGroupLevel, &AttackInfo::getUnitGroupLevel);
KIV_LUA_METHOD(AttackInfo, getNumTechGroups, &AttackInfo::getNumTechGroups);
KIV_LUA_METHOD(AttackInfo, getTechGroupByType, &AttackInfo::getTechGroupByType);
KIV_LUA_METHOD(AttackInfo, getTechGroupType, &AttackInfo::getTechGroupType);
KIV_LUA_METHOD(AttackInfo, getTechGroupLevel, &AttackInfo::getTechGroupLevel);
KIV_LUA_METHOD(AttackInfo, getTechGroupSize, &AttackInfo::getTechGroupSize);
KIV_LUA_METHOD(AttackInfo, getTechGroupNumUsed, &AttackInfo::getTechGroupNumUsed);
KIV_LUA_METHOD(AttackInfo, isAnyTechUsed, &AttackInfo::isAnyTechUsed);
KIV_LUA_METHOD(AttackInfo, isAllTechsUsed, &AttackInfo::isAllTechsUsed);
KIV_LUA_METHOD(AttackInfo, techUse, &AttackInfo::techUse);
// Star ports.
KIV_LUA_METHOD(AttackInfo, getNumStarports, &AttackInfo::getNumStarports);
KIV_LUA_METHOD(AttackInfo, getStarPortUID, &AttackInfo::getStarPortUID);
KIV_LUA_METHOD(AttackInfo, getStarPortUnitsCapacity, &AttackInfo::getStarPortUnitsCapacity);
KIV_LUA_METHOD(AttackInfo, selectStartPort, &AttackInfo::selectStartPort);
KIV_LUA_METHOD(AttackInfo, getSelectedStarPortIndex, &AttackInfo::getSelectedStarPortIndex);
KIV_LUA_METHOD(AttackInfo, getMercenariesCooldown, &AttackInfo::getMercenariesCooldown);
KIV_LUA_METHOD(AttackInfo, setMaxMercenariesCooldown, &AttackInfo::setMaxMercenariesCooldown);
// Heroes.
KIV_LUA_METHOD(AttackInfo, getAvailableHeroesSizeByType, &AttackInfo::getAvailableHeroesSizeByType);
KIV_LUA_METHOD(AttackInfo, getNumHeroes, &AttackInfo::getNumHeroes);
KIV_LUA_METHOD(AttackInfo, getNumHeroesByType, &AttackInfo::getNumHeroesByType);
KIV_LUA_METHOD(AttackInfo, getHeroLevelByType, &AttackInfo::getHeroLevelByType);
KIV_LUA_METHOD(AttackInfo, getHeroGradeByType, &AttackInfo::getHeroGradeByType);
KIV_LUA_METHOD(AttackInfo, getHeroByID, &AttackInfo::getHeroByID);
KIV_LUA_METHOD(AttackInfo, getHeroByType, &AttackInfo::getHeroByType);
KIV_LUA_METHOD(AttackInfo, getHeroesInventory, &heroesInventoryCopy);
// Loot and destruction.
KIV_LUA_METHOD(AttackInfo, getAvailableResource, &AttackInfo::getAvailableResource);
KIV_LUA_METHOD(AttackInfo, getLootedResource, &AttackInfo::getLootedResource);
KIV_LUA_METHOD(AttackInfo, getLootedResourceWithBonuses, &AttackInfo::getLootedResourceWithBonuses);
KIV_LUA_METHOD(AttackInfo, getResultResource, &AttackInfo::getResultResource);
KIV_LUA_METHOD(AttackInfo, getDestroyedPercent, &AttackInfo::getDestroyedPercent);
KIV_LUA_METHOD(AttackInfo, getIgnoreResourceLootCoef, &AttackInfo::getIgnoreResourceLootCoef);
// Battle events forwarded to the attack log.
KIV_LUA_METHOD(AttackInfo, unitAttack, &AttackInfo::unitAttack);
KIV_LUA_METHOD(AttackInfo, unitMove, &unitMove);
KIV_LUA_METHOD(AttackInfo, unitTarget, &AttackInfo::unitTarget);
KIV_LUA_METHOD(AttackInfo, unitTargetCrit, &AttackInfo::unitTargetCrit);
KIV_LUA_METHOD(AttackInfo, unitReflectDamage, &AttackInfo::unitReflectDamage);
KIV_LUA_METHOD(AttackInfo, unitStartBerserkEffect, &AttackInfo::unitStartBerserkEffect);
KIV_LUA_METHOD(AttackInfo, unitStartQuantumEffect, &AttackInfo::unitStartQuantumEffect);
KIV_LUA_METHOD(AttackInfo, heroGoToHeroPad, &AttackInfo::heroGoToHeroPad);
KIV_LUA_METHOD(AttackInfo, towerReflectDamage, &AttackInfo::towerReflectDamage);
KIV_LUA_METHOD(AttackInfo, towerStartBerserkEffect, &AttackInfo::towerStartBerserkEffect);
KIV_LUA_METHOD(AttackInfo, techAction, &AttackInfo::techAction);
KIV_LUA_METHOD(AttackInfo, techUpdateBuff, &AttackInfo::techUpdateBuff);
KIV_LUA_ENUMS(kAttackEnums);
