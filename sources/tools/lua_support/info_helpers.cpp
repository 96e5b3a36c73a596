// UnitsHelper, HeroesHelper, TechsHelper and MineBoostHelper: each row forwards its arguments to
// the config reader of the model, which reports bad types, levels and names and answers its
// default. Unit and technology levels index their records from 0, hero levels and grades from 1.
#include "sources/tools/lua_support/info_helpers.h"

#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"

namespace lua_support::info_helpers {

using gameAPI::Hero;
namespace units = gameAPI::units;
namespace techs = gameAPI::techs;

// The production cost the current base asks (nothing for the first marines of the tutorial);
// the configured one without a base.
int unitResourceCount(int unitType, int level) {
    // The base's answer wins when there is one, since it can differ from the configured price.
    // Without a base the same type and level go to the config reader, so scripts get the
    // configured price and not a plain 0.
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base ? base->getUnitResourceCount(unitType, level) : units::getInfo_prodCost(unitType, level);
}

// The level-up cost and time less the drones' discount of the current base; 0 without one.
int heroLevelUpCost(int heroType, int level) {
    // There is no fallback to a configured figure as in unitResourceCount: a 0 here can mean that
    // there is no base, not that the level-up is free.
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getHeroLevelUpCost(heroType, level) : 0;
}
int heroLevelUpTime(int heroType, int level) {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getHeroLevelUpTime(heroType, level) : 0;
}

using U = UnitsHelper;
using H = HeroesHelper;
using T = TechsHelper;

// clang-format off
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(UnitsHelper, classFunctions);
// Each row ties the name scripts call (second argument) to a C++ function (third), so renaming the
// second breaks scripts while the third can change unseen by them. UnitsHelper is an empty struct:
// no row has object state to read.
KIV_LUA_CLASS_FUNCTION(U, getUnitAttackSpeed, &units::getInfo_attackSpeed);
KIV_LUA_CLASS_FUNCTION(U, getUnitDPS, &units::getInfo_dps);
KIV_LUA_CLASS_FUNCTION(U, getUnitFavoriteTarget, &units::getInfo_favoriteTarget);
KIV_LUA_CLASS_FUNCTION(U, getUnitFavoriteTargetDamageCoef, &units::getInfo_favoriteDamageCoef);
KIV_LUA_CLASS_FUNCTION(U, getUnitHealth, &units::getInfo_health);
KIV_LUA_CLASS_FUNCTION(U, getUnitMaxLevel, &units::getInfo_unitMaxLevel);
// A reader separate from getUnitMaxLevel; nothing here makes the two answers equal, so one row
// can't stand in for the other.
KIV_LUA_CLASS_FUNCTION(U, getUnitMaxLevelForUI, &units::getInfo_unitMaxLevelForUI);
// Goes from type to name; getUnitType at the end of this block goes the other way, from name to
// type.
KIV_LUA_CLASS_FUNCTION(U, getUnitName, &units::getUnitTypeName);
KIV_LUA_CLASS_FUNCTION(U, getUnitPlacesCount, &units::getInfo_placesCount);
KIV_LUA_CLASS_FUNCTION(U, getUnitPriorityTargetType, &units::getInfo_priority);
KIV_LUA_CLASS_FUNCTION(U, getUnitProductionTime, &units::getInfo_prodTime);
KIV_LUA_CLASS_FUNCTION(U, getUnitRange, &units::getInfo_range);
// The resource of the research, whereas getUnitResourceType below answers the resource of the
// production.
KIV_LUA_CLASS_FUNCTION(U, getUnitResearchResouceType, &units::getInfo_researchCostResource);
KIV_LUA_CLASS_FUNCTION(U, getUnitResearcher, &units::getInfo_researcher);
KIV_LUA_CLASS_FUNCTION(U, getUnitResearcherLevel, &units::getInfo_researcherLevel);
// Bound to the function above and not to the config reader, so the answer can change with the
// state of the base. The resource type in the next row comes from the configuration alone.
KIV_LUA_CLASS_FUNCTION(U, getUnitResourceCount, &unitResourceCount);
KIV_LUA_CLASS_FUNCTION(U, getUnitResourceType, &units::getInfo_prodCostResource);
KIV_LUA_CLASS_FUNCTION(U, getUnitShootOverWall, &units::getInfo_shootOverWall);
KIV_LUA_CLASS_FUNCTION(U, getUnitSpeed, &units::getInfo_speed);
KIV_LUA_CLASS_FUNCTION(U, getUnitSplashSize, &units::getInfo_splashSize);
KIV_LUA_CLASS_FUNCTION(U, getUnitTargetType, &units::getInfo_target);
KIV_LUA_CLASS_FUNCTION(U, getUnitType, &units::getUnitTypeByName);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(HeroesHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(H, getAbilityTypeByHeroType, &Hero::getAbilityTypeByHeroType);
KIV_LUA_CLASS_FUNCTION(H, getDamageTypeName, &Hero::getDamageTypeName);
// Two rows for one kind of parameter, as a C++ function has a single return type; the script picks
// the one that fits the parameter.
KIV_LUA_CLASS_FUNCTION(H, getHeroAbilityParameterInt, &Hero::getInfo_abilityParameterInt);
KIV_LUA_CLASS_FUNCTION(H, getHeroAbilityParameterFloat, &Hero::getInfo_abilityParameterFloat);
KIV_LUA_CLASS_FUNCTION(H, getHeroAttackSpeed, &Hero::getInfo_attackSpeed);
KIV_LUA_CLASS_FUNCTION(H, getHeroDPS, &Hero::getInfo_dps);
KIV_LUA_CLASS_FUNCTION(H, getHeroFavoriteTarget, &Hero::getInfo_favoriteTarget);
KIV_LUA_CLASS_FUNCTION(H, getHeroFavoriteTargetDamageCoef, &Hero::getInfo_favoriteDamageCoef);
KIV_LUA_CLASS_FUNCTION(H, getHeroHealth, &Hero::getInfo_health);
// This and getHeroLevelUpTime go through the base. Without one they give 0, while
// getHeroLevelUpResourceType still reads the configuration.
KIV_LUA_CLASS_FUNCTION(H, getHeroLevelUpCost, &heroLevelUpCost);
KIV_LUA_CLASS_FUNCTION(H, getHeroLevelUpResourceType, &Hero::getInfo_levelUpResourceType);
KIV_LUA_CLASS_FUNCTION(H, getHeroLevelUpTime, &heroLevelUpTime);
KIV_LUA_CLASS_FUNCTION(H, getHeroPriorityTargetType, &Hero::getInfo_priorityTargetType);
KIV_LUA_CLASS_FUNCTION(H, getHeroRange, &Hero::getInfo_range);
KIV_LUA_CLASS_FUNCTION(H, getHeroShootOverWall, &Hero::getInfo_shootOverWall);
KIV_LUA_CLASS_FUNCTION(H, getHeroSpeed, &Hero::getInfo_speed);
KIV_LUA_CLASS_FUNCTION(H, getHeroSplashSize, &Hero::getInfo_splashSize);
KIV_LUA_CLASS_FUNCTION(H, getHeroTargetType, &Hero::getInfo_targetType);
KIV_LUA_CLASS_FUNCTION(H, getMaxGrade, &Hero::getInfo_maxGrade);
KIV_LUA_CLASS_FUNCTION(H, getMaxLevel, &Hero::getInfo_maxLevel);
// The number of cards is the configured upgrade price.
KIV_LUA_CLASS_FUNCTION(H, getNumCardForUpgrade, &Hero::getInfo_upgradePrice);
KIV_LUA_CLASS_FUNCTION(H, getNumModuleSlot, &Hero::getInfo_numModuleSlots);

// All the technology rows go straight to the config readers, so their answers don't depend on a
// current base. The first level of a technology is 0, where a hero's is 1.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(TechsHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(T, getTechCapacity, &techs::getInfo_capacity);
KIV_LUA_CLASS_FUNCTION(T, getTechDPS, &techs::getInfo_dps);
KIV_LUA_CLASS_FUNCTION(T, getTechDamage, &techs::getInfo_damage);
KIV_LUA_CLASS_FUNCTION(T, getTechDuration, &techs::getInfo_duration);
KIV_LUA_CLASS_FUNCTION(T, getTechHPS, &techs::getInfo_hps);
KIV_LUA_CLASS_FUNCTION(T, getTechMaxLevel, &techs::getInfo_techMaxLevel);
KIV_LUA_CLASS_FUNCTION(T, getTechName, &techs::getTechTypeName);
KIV_LUA_CLASS_FUNCTION(T, getTechOrder, &techs::getTechOrder);
KIV_LUA_CLASS_FUNCTION(T, getTechPerfomance, &techs::getInfo_perfomance);
KIV_LUA_CLASS_FUNCTION(T, getTechPlacesCount, &techs::getInfo_placesCount);
KIV_LUA_CLASS_FUNCTION(T, getTechProductionTime, &techs::getInfo_prodTime);
// The range given to scripts is the configured radius.
KIV_LUA_CLASS_FUNCTION(T, getTechRange, &techs::getInfo_radius);
// The cost of researching; the cost of producing is getTechResourceCount below.
KIV_LUA_CLASS_FUNCTION(T, getTechResearchResouceCount, &techs::getInfo_researchCost);
KIV_LUA_CLASS_FUNCTION(T, getTechResearchResouceType, &techs::getInfo_researchCostResource);
KIV_LUA_CLASS_FUNCTION(T, getTechResearchTime, &techs::getInfo_researchTime);
KIV_LUA_CLASS_FUNCTION(T, getTechResearcher, &techs::getInfo_researcher);
KIV_LUA_CLASS_FUNCTION(T, getTechResearcherLevel, &techs::getInfo_researcherLevel);
// Bound directly, unlike getUnitResourceCount: the configured production cost is given even when a
// base exists.
KIV_LUA_CLASS_FUNCTION(T, getTechResourceCount, &techs::getInfo_prodCost);
KIV_LUA_CLASS_FUNCTION(T, getTechResourceType, &techs::getInfo_prodCostResource);
KIV_LUA_CLASS_FUNCTION(T, getTechShield, &techs::getInfo_shield);
// Answers the favorite target; the units have separate rows for target and favorite target.
KIV_LUA_CLASS_FUNCTION(T, getTechTarget, &techs::getInfo_favoriteTarget);
KIV_LUA_CLASS_FUNCTION(T, getTechType, &techs::getTechTypeByName);
KIV_LUA_CLASS_FUNCTION(T, getTechWorkTime, &techs::getInfo_workTime);

// Written with its full name because the class lives in gameAPI and has no short alias here,
// unlike the three helpers above.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(gameAPI::MineBoostHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(gameAPI::MineBoostHelper, getInfo_crystalCost, &gameAPI::MineBoostHelper::getInfo_crystalCost);
// clang-format on

} // namespace lua_support::info_helpers
