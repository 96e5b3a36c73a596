// The rows of the script class Hero: its state, checks and player operations. A call on the value
// of a hero that is gone is refused with a warning.
#include "sources/gameapi/logic/heroes/hero_lua.h"

using gameAPI::Hero;

// clang-format off
KIV_LUA_METHOD_IN_BATTLE(Hero, getType, &Hero::getType, outside);
// This row and the next use the class-function macro, while the other rows of the table bind
// methods of a hero. They still carry the battle word as their last argument.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Hero, getTypeName, &Hero::getTypeName, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Hero, getAbilityTypeName, &Hero::getAbilityTypeName, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getHeroAbility, &Hero::getHeroAbility, outside);
// The script name and the C++ member are given separately in a row. Renaming the member therefore
// leaves scripts working as long as the second argument keeps its spelling.
KIV_LUA_METHOD_IN_BATTLE(Hero, getGrade, &Hero::getGrade, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getLevel, &Hero::getLevel, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getMaxLevel, &Hero::getMaxLevel, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getAttackSlotNumber, &Hero::getAttackSlotNumber, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, isEnabledForAttack, &Hero::isEnabledForAttack, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, isEnabledForDefense, &Hero::isEnabledForDefense, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, isNeedShowNewLevel, &Hero::isNeedShowNewLevel, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, isLevelUpAvailable, &Hero::isLevelUpAvailable, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, isUpgradeAvailable, &Hero::isUpgradeAvailable, outside);

// Level-up.
KIV_LUA_METHOD_IN_BATTLE(Hero, canLevelUp, &Hero::canLevelUp, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, canLevelUpInstantly, &Hero::canLevelUpInstantly, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, canFinishLevelUp, &Hero::canFinishLevelUp, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, isLevelUpInProgress, &Hero::isLevelUpInProgress, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, hasDrone, &Hero::hasDrone, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getLevelUpRemainedTime, &Hero::getLevelUpRemainedTime, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getLevelUpTotalTime, &Hero::getLevelUpTotalTime, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getNumCrystalsForFinishLevelUp, &Hero::getNumCrystalsForFinishLevelUp, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getNumCrystalsForLevelUpInstantly, &Hero::getNumCrystalsForLevelUpInstantly, outside);
// The four operations from here carry refused, where the questions above carry outside. The word
// is the row's own battle rule, and the moment it is judged by comes from the hero's star base
// through BattleRows. Nothing is inherited from a neighbouring row, so a new operation has to
// state its word itself.
KIV_LUA_METHOD_IN_BATTLE(Hero, startLevelUp, &Hero::startLevelUp, refused);
KIV_LUA_METHOD_IN_BATTLE(Hero, cancelLevelUp, &Hero::cancelLevelUp, refused);
KIV_LUA_METHOD_IN_BATTLE(Hero, finishLevelUp, &Hero::finishLevelUp, refused);
KIV_LUA_METHOD_IN_BATTLE(Hero, levelUpInstantly, &Hero::levelUpInstantly, refused);
// Unlike the four operations above, this row carries outside, so it does not share their battle
// rule.
KIV_LUA_METHOD_IN_BATTLE(Hero, newLevelShowed, &Hero::newLevelShowed, outside);

// Grade, repair and the attack slot.
KIV_LUA_METHOD_IN_BATTLE(Hero, canUpgrade, &Hero::canUpgrade, outside);
// The question canUpgrade and the operation upgrade differ in their battle word, so an answer to
// the first does not settle whether the second is accepted during a battle.
KIV_LUA_METHOD_IN_BATTLE(Hero, upgrade, &Hero::upgrade, refused);
KIV_LUA_METHOD_IN_BATTLE(Hero, isRepairInProgress, &Hero::isRepairInProgress, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, canFinishRepair, &Hero::canFinishRepair, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getFinishRepairTimestamp, &Hero::getFinishRepairTimestamp, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getRepairRemainedTime, &Hero::getRepairRemainedTime, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getRepairTotalTime, &Hero::getRepairTotalTime, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getNumCrystalsForFinishRepair, &Hero::getNumCrystalsForFinishRepair, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, finishRepair, &Hero::finishRepair, refused);
// Like upgrade and finishRepair, this row carries refused.
KIV_LUA_METHOD_IN_BATTLE(Hero, setToAttack, &Hero::setToAttack, refused);
// clang-format on
