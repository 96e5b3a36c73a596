// The resources of a star base: their types, config names and protocol numbers, the two crystal
// prices of the economy (an amount of a resource, a remaining time), a few economy constants and
// the items of the resource-pack shop. Keeps no state: every call reads the configs again.
#pragma once

#include "native/core/plist/elem.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"

namespace gameAPI {
namespace resources {

// ResourceType (rtTitan, rtEnergy, rtAntimatter, numResourceTypes) comes with the rules. Crystals
// are no resource type; configs that price something in crystals name "crystals".

// Config indexes read here.
constexpr int kResourcesConfig = 18;
constexpr int kResourcePackShopConfig = 24;
constexpr int kResourceCrystalsConfig = 28;

// Crystal price of an amount: 0 for 0; -1 for a refused type or count or an unusable price table.
int getCrystalsForResources(int resourceType, int resourceCount);
// Crystal price of finishing that many seconds at once; 0 for 0 seconds.
int getCrystalsForTime(int seconds);

int getCancelResourceRestorePercent();        // percent of a cost given back on a cancel
int getFreeTimeForUpgradingBuildingAndShip(); // minutes; upgrades not longer than this are free
int getExpPerRank();
const char* getCrystalsResourceName(); // "crystals"

// "titan", "energy", "antimatter" (exact comparison); numResourceTypes when unknown.
int getResourceTypeByName(const char* name);
const char* getResourceTypeName(int resourceType); // "" outside the types
int typeToProto(int resourceType);                 // 0 -> 1, 1 -> 2, 2 -> 4; 0 otherwise
int typeFromProto(int protoType);                  // 1 -> 0, 2 -> 1, 4 -> 2; numResourceTypes otherwise

// Items of the resource-pack shop, keyed by name.
plist::Elem getShopItem(const char* name); // a null handle when there is none
int getShopItemResourceType(const char* name);
int getShopItemSize(const char* name);  // percent of the storage capacity; -1 when missing
const char* getShopItemName(int index); // "" past the end

} // namespace resources
} // namespace gameAPI
