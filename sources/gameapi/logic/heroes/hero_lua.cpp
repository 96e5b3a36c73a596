// The rows of the script class Hero: its state, checks and player operations. A call on the value
// of a hero that is gone is refused with a warning.
#include "sources/gameapi/logic/heroes/hero_lua.h"

using gameAPI::Hero;

// clang-format off
KIV_LUA_METHOD(Hero, getType, &Hero::getType);
KIV_LUA_CLASS_FUNCTION(Hero, getTypeName, &Hero::getTypeName);
KIV_LUA_CLASS_FUNCTION(Hero, getAbilityTypeName, &Hero::getAbilityTypeName);
KIV_LUA_METHOD(Hero, getHeroAbility, &Hero::getHeroAbility);
KIV_LUA_METHOD(Hero, getGrade, &Hero::getGrade);
KIV_LUA_METHOD(Hero, getLevel, &Hero::getLevel);
KIV_LUA_METHOD(Hero, getMaxLevel, &Hero::getMaxLevel);
KIV_LUA_METHOD(Hero, getAttackSlotNumber, &Hero::getAttackSlotNumber);
KIV_LUA_METHOD(Hero, isEnabledForAttack, &Hero::isEnabledForAttack);
KIV_LUA_METHOD(Hero, isEnabledForDefense, &Hero::isEnabledForDefense);
KIV_LUA_METHOD(Hero, isNeedShowNewLevel, &Hero::isNeedShowNewLevel);
KIV_LUA_METHOD(Hero, isLevelUpAvailable, &Hero::isLevelUpAvailable);
KIV_LUA_METHOD(Hero, isUpgradeAvailable, &Hero::isUpgradeAvailable);

// Level-up.
KIV_LUA_METHOD(Hero, canLevelUp, &Hero::canLevelUp);
KIV_LUA_METHOD(Hero, canLevelUpInstantly, &Hero::canLevelUpInstantly);
KIV_LUA_METHOD(Hero, canFinishLevelUp, &Hero::canFinishLevelUp);
KIV_LUA_METHOD(Hero, isLevelUpInProgress, &Hero::isLevelUpInProgress);
KIV_LUA_METHOD(Hero, hasDrone, &Hero::hasDrone);
KIV_LUA_METHOD(Hero, getLevelUpRemainedTime, &Hero::getLevelUpRemainedTime);
KIV_LUA_METHOD(Hero, getLevelUpTotalTime, &Hero::getLevelUpTotalTime);
KIV_LUA_METHOD(Hero, getNumCrystalsForFinishLevelUp, &Hero::getNumCrystalsForFinishLevelUp);
KIV_LUA_METHOD(Hero, getNumCrystalsForLevelUpInstantly, &Hero::getNumCrystalsForLevelUpInstantly);
KIV_LUA_METHOD(Hero, startLevelUp, &Hero::startLevelUp);
KIV_LUA_METHOD(Hero, cancelLevelUp, &Hero::cancelLevelUp);
KIV_LUA_METHOD(Hero, finishLevelUp, &Hero::finishLevelUp);
KIV_LUA_METHOD(Hero, levelUpInstantly, &Hero::levelUpInstantly);
KIV_LUA_METHOD(Hero, newLevelShowed, &Hero::newLevelShowed);

// Grade, repair and the attack slot.
KIV_LUA_METHOD(Hero, canUpgrade, &Hero::canUpgrade);
KIV_LUA_METHOD(Hero, upgrade, &Hero::upgrade);
KIV_LUA_METHOD(Hero, isRepairInProgress, &Hero::isRepairInProgress);
KIV_LUA_METHOD(Hero, canFinishRepair, &Hero::canFinishRepair);
KIV_LUA_METHOD(Hero, getFinishRepairTimestamp, &Hero::getFinishRepairTimestamp);
KIV_LUA_METHOD(Hero, getRepairRemainedTime, &Hero::getRepairRemainedTime);
KIV_LUA_METHOD(Hero, getRepairTotalTime, &Hero::getRepairTotalTime);
KIV_LUA_METHOD(Hero, getNumCrystalsForFinishRepair, &Hero::getNumCrystalsForFinishRepair);
KIV_LUA_METHOD(Hero, finishRepair, &Hero::finishRepair);
KIV_LUA_METHOD(Hero, setToAttack, &Hero::setToAttack);
// clang-format on
