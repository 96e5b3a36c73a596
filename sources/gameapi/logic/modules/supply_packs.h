// Read-only queries on the "supply_packs" config: the module packs on sale, their price and what
// each slot of a pack may hold. Keyed by the pack's name; every call reads the config again.
#pragma once

namespace gameAPI {

class ModulesSupplyPacks {
public:
    enum SlotType { stModule = 0, stHeroCards = 1, stMixed = 2, numSlotTypes = 3 };

    static int getPacksCount();
    static const char* getPackName(int index); // "" past the end
    static int getPackCost(const char* name);
    static int getPackCostType(const char* name); // resource type; 3 for "crystals" or unknown
    static bool isPackByCrystals(const char* name);
    static const char* getPackModuleType(const char* name); // null without "module_type"
    static int getPackOrder(const char* name);              // 1 by default
    static int getPackTier(const char* name);               // Module::Tier; numTiers when unknown
    static int getPackTimestamp(const char* name);
    static bool isPackVisible(const char* name);
    static int getPackSlotsNum(const char* name);
    static int getPackSlotHeroCardCountMin(const char* name, int slot);
    static int getPackSlotHeroCardCountMax(const char* name, int slot);
    static int getPackSlotRarestTier(const char* name, int slot);
    static int getPackSlotSimplestTier(const char* name, int slot);
    static int getPackSlotType(const char* name, int slot);
};

} // namespace gameAPI
