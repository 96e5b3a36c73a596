// The player's technologies: their types, target types and the object groups their effects are
// rated on, the protocol numbers, and each level's parameters from the config "technologies".
// Keeps no state: every getter reads the config again.
#pragma once

#include "native/core/plist/elem.h"
#include "sources/gameapi/protocol/rules/technology_rules.h"

namespace gameAPI {
namespace techs {

// TechType and ObjectsGroup come with the rules.
enum TargetType : int { ttAny = 0, ttBase = 1, ttUnits = 2, numTargetTypes = 3 };

constexpr int kTechnologiesConfig = 14;

// Entry `level` of the technology's level array; a null handle when there is none.
plist::Elem getInfo(int techType, int level);

int getInfo_capacity(int techType, int level);
float getInfo_dps(int techType, int level);
float getInfo_damage(int techType, int level);
float getInfo_duration(int techType, int level);
float getInfo_hps(int techType, int level);
float getInfo_perfomance(int techType, int level);
int getInfo_placesCount(int techType, int level);
float getInfo_prodTime(int techType, int level); // whole seconds of the duration text
float getInfo_radius(int techType, int level);
int getInfo_researchCost(int techType, int level);
int getInfo_researchCostResource(int techType, int level); // a resource type
float getInfo_researchTime(int techType, int level);       // whole seconds of the duration text
int getInfo_researcherLevel(int techType, int level);
int getInfo_prodCost(int techType, int level);
int getInfo_prodCostResource(int techType, int level); // a resource type
float getInfo_shield(int techType, int level);
int getInfo_favoriteTarget(int techType, int level); // a TargetType
int getInfo_workTime(int techType, int level);
int getInfo_techMaxLevel(int techType);          // level entries minus 1; -1 without any
int getInfo_researcher(int techType, int level); // always the tech centre's building type

int getTechOrder(int techType); // display order; numTechTypes outside the types
const char* getTechTypeName(int techType);
int getTechTypeByName(const char* name);
int typeToProto(int techType);
int typeFromProto(int value);

int getTargetTypeByName(const char* name);
const char* getTargetTypeName(int targetType);

int getObjectsGroupByBuildingType(int buildingType);
int getObjectsGroupByUnitType(int unitType);
int getObjectsGroupByHeroType(int heroType);
const char* getObjectsGroupName(int objectsGroup); // its rate key
int getObjectsGroupByName(const char* objectsGroupName);
int objectsGroupToProto(int objectsGroup);
int objectsGroupFromProto(int value);

} // namespace techs
} // namespace gameAPI
