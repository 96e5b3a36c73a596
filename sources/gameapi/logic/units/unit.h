// The player's units: their types and the small enumerations of how units fight (army kinds,
// attack, damage, priority-target and target types), the protocol numbers, and each level's
// parameters from the config "units". Keeps no state: every getter reads the config again.
#pragma once

#include "native/core/plist/elem.h"
#include "sources/gameapi/protocol/rules/units_rules.h"

namespace gameAPI {
namespace units {

// UnitType comes with the rules.
enum ArmyType : int { atOwn = 0, atReinf = 1, atMerc = 2, atDailyUnits = 3, numArmyTypes = 4 };
enum AttackType : int { atDamage = 0, atHeal = 1, numAttackTypes = 2 };
enum DamageType : int { dtUnit = 0, dtSplash = 1, numDamageTypes = 2 };
enum PriorityTargetType : int { pttClosest = 0, pttFavorite = 1, numPriorityTargetTypes = 2 };
enum TargetType : int { ttGround = 0, ttAir = 1, ttAll = 2, numTargetTypes = 3 };

constexpr int kUnitsConfig = 12;
constexpr int kBuildingLevelLimitsConfig = 48;

// Entry `level` of the unit's level array; a null handle when there is none.
plist::Elem getInfo(int unitType, int level);
// Whether the configs hold the type's level, without a report (a load tells of its refusals once).
bool hasInfo(int unitType, int level);

float getInfo_attackSpeed(int unitType, int level);
int getInfo_dps(int unitType, int level);
int getInfo_favoriteTarget(int unitType, int level); // a building group; 7 when empty
float getInfo_favoriteDamageCoef(int unitType, int level);
int getInfo_health(int unitType, int level);
int getInfo_placesCount(int unitType, int level);
int getInfo_priority(int unitType, int level); // a PriorityTargetType
float getInfo_prodTime(int unitType, int level);
float getInfo_range(int unitType, int level);
int getInfo_researchCost(int unitType, int level);
int getInfo_researchCostResource(int unitType, int level);
float getInfo_researchTime(int unitType, int level);
int getInfo_researcher(int unitType, int level); // a building type; "academy" when empty
int getInfo_researcherLevel(int unitType, int level);
int getInfo_prodCost(int unitType, int level);
int getInfo_prodCostResource(int unitType, int level);
bool getInfo_shootOverWall(int unitType, int level);
float getInfo_speed(int unitType, int level);
float getInfo_splashSize(int unitType, int level);
int getInfo_target(int unitType, int level); // a TargetType
int getInfo_unitMaxLevel(int unitType);
int getInfo_unitMaxLevelForUI(int unitType); // lowered to "building_level_limits"."units"

int getUnitTypeByName(const char* name);
int getAttackTypeByName(const char* name);
int getDamageTypeByName(const char* name);
int getPriorityTargetTypeByName(const char* name);
int getTargetTypeByName(const char* name);
const char* getUnitTypeName(int unitType);
const char* getArmyTypeName(int armyType);
const char* getAttackTypeName(int attackType);
const char* getDamageTypeName(int damageType);
const char* getPriorityTargetTypeName(int priorityTargetType);
const char* getTargetTypeName(int targetType);
int typeToProto(int unitType);
int typeFromProto(int value);

} // namespace units
} // namespace gameAPI
