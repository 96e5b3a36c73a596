/*
 * Answers questions about the module packs straight from the config and keeps no state of its own.
 * A query finds its pack by name through packParamsOf, reads one key and falls back to a default
 * when the key is absent. Slot queries go one step further, into the pack's "slots_info" array. A
 * wrong name or slot is reported but does not stop the query: an invalid element is handed on down
 * the chain, and the caller gets the default.
 */
#include "sources/gameapi/logic/modules/supply_packs.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/resources/resources.h"

#include <cstring>

namespace gameAPI {

namespace supply_packs_impl {

plist::Elem packs() {
    return config::get(config::getIndexByName("supply_packs")).getElement("module_packs");
}

// A null name skips the lookup and gives an invalid element, so callers have one failure case to
// handle instead of two.
plist::Elem _getPackParams(const char* name) {
    const plist::Elem attr = name ? packs().getElement(name) : plist::Elem();
    KIV_REPORT(attr.isValid());
    return attr;
}

// The pack's parameters, reported when there are none (every key then reads as absent).
plist::Elem packParamsOf(const char* name) {
    const plist::Elem packParams = _getPackParams(name);
    KIV_REPORT(packParams.isValid());
    return packParams;
}

// The sign is tested before the cast, because a slot of -1 would otherwise turn into index
// 4294967295. The upper end is left to the validity check on the element.
plist::Elem slotOf(const char* name, int slot) {
    const plist::Elem slotsArray = packParamsOf(name).getElement("slots_info");
    const plist::Elem slotElem = slot >= 0 ? slotsArray.getElementAt(uint32_t(slot)) : plist::Elem();
    KIV_REPORT(slotElem.isValid());
    return slotElem;
}

// The key is "min_val" or "max_val". A pack, slot or key that is missing gives 0, so a 0 alone
// does not prove that the config says 0.
int heroCardCount(const char* name, int slot, const char* key) {
    const plist::Elem heroCardCountElem = slotOf(name, slot).getElement("hero_cards_count");
    KIV_REPORT(heroCardCountElem.isValid());
    return heroCardCountElem.getElement(key).getInt(0);
}

// The highest (rarest) or lowest tier with a chance above 0; tSimple for a slot without chances.
int slotTier(const char* name, int slot, bool rarest) {
    const plist::Elem slotsArray = packParamsOf(name).getElement("slots_info");
    KIV_REPORT(slotsArray.isValid());
    // The range is checked before the element is fetched, so a bad slot is reported here and
    // answered with tSimple.
    if (!KIV_REPORT_MSG(slot >= 0 && uint32_t(slot) < slotsArray.getNumElems(),
                        "index >= 0 && index < slotsArray.getNumElems()"))
        return Module::tSimple;
    const plist::Elem chances = slotsArray.getElementAt(uint32_t(slot)).getElement("tier_type_chance");
    // Without this return the loop would not run, and a search for the lowest tier would hand back
    // its start value, tLegendary.
    if (chances.getNumElems() == 0) return Module::tSimple;
    // The search starts at the end opposite to its goal, so the first accepted entry can replace
    // the start value. With tSimple at 0 and tLegendary at 0.5, both searches give tLegendary, as
    // the tSimple entry is skipped. If no entry is accepted, the start value itself is returned.
    int found = rarest ? Module::tSimple : Module::tLegendary;
    for (uint32_t i = 0; i < chances.getNumElems(); ++i) {
        const plist::Elem entry = chances.getElementAt(i);
        const char* tierName = entry.getName();
        // An entry without a name is given numTiers directly, so the check below reports it and
        // moves on to the next entry.
        const int tierType = tierName && *tierName ? Module::getTierByName(tierName) : Module::numTiers;
        if (!KIV_REPORT_MSG(tierType < Module::numTiers, "tierType < Module::Tier::numTiers")) continue;
        // Written as a negated comparison so that a chance that is not a number is skipped too,
        // along with 0 and negative ones.
        if (!(entry.getFloat(0.0f) > 0.0f)) continue;
        found = rarest ? (tierType > found ? tierType : found) : (tierType < found ? tierType : found);
    }
    return found;
}

} // namespace supply_packs_impl

namespace packs_impl = supply_packs_impl;

int ModulesSupplyPacks::getPacksCount() {
    return int(packs_impl::packs().getNumElems());
}

// Turns a position from 0 to getPacksCount() - 1 into the name that the other queries take as
// their key.
const char* ModulesSupplyPacks::getPackName(int index) {
    const plist::Elem elem = index >= 0 ? packs_impl::packs().getElementAt(uint32_t(index)) : plist::Elem();
    if (!KIV_REPORT(elem.isValid())) return "";
    const char* name = elem.getName();
    return name ? name : "";
}

int ModulesSupplyPacks::getPackCost(const char* name) {
    return packs_impl::packParamsOf(name).getElement("cost").getInt(0);
}

// The result can equal numResourceTypes, so check it before using it as an index. A pack priced in
// crystals gives that value as well; isPackByCrystals tells it from an unknown resource.
int ModulesSupplyPacks::getPackCostType(const char* name) {
    const int resType = resources::getResourceTypeByName(
        packs_impl::packParamsOf(name).getElement("cost_resource").getString(""));
    KIV_REPORT_MSG(resType < resources::numResourceTypes,
                   "resType < resources::ResourceType::numResourceTypes");
    return resType;
}

bool ModulesSupplyPacks::isPackByCrystals(const char* name) {
    const char* resource = packs_impl::packParamsOf(name).getElement("cost_resource").getString("");
    return std::strcmp(resource, resources::getCrystalsResourceName()) == 0;
}

// The validity test keeps a missing key apart from a text, so callers have to check the pointer
// before they read it.
const char* ModulesSupplyPacks::getPackModuleType(const char* name) {
    const plist::Elem type = packs_impl::packParamsOf(name).getElement("module_type");
    return type.isValid() ? type.getString("") : nullptr;
}

int ModulesSupplyPacks::getPackOrder(const char* name) {
    return packs_impl::packParamsOf(name).getElement("order").getInt(1);
}

int ModulesSupplyPacks::getPackTier(const char* name) {
    const int tierType =
        Module::getTierByName(packs_impl::packParamsOf(name).getElement("tier").getString(""));
    KIV_REPORT_MSG(tierType < Module::numTiers, "tierType < Module::Tier::numTiers");
    return tierType;
}

int ModulesSupplyPacks::getPackTimestamp(const char* name) {
    return packs_impl::packParamsOf(name).getElement("timestamp").getInt(0);
}

bool ModulesSupplyPacks::isPackVisible(const char* name) {
    return packs_impl::packParamsOf(name).getElement("visible").getBool(false);
}

int ModulesSupplyPacks::getPackSlotsNum(const char* name) {
    return int(packs_impl::packParamsOf(name).getElement("slots_info").getNumElems());
}

int ModulesSupplyPacks::getPackSlotHeroCardCountMin(const char* name, int slot) {
    return packs_impl::heroCardCount(name, slot, "min_val");
}

int ModulesSupplyPacks::getPackSlotHeroCardCountMax(const char* name, int slot) {
    return packs_impl::heroCardCount(name, slot, "max_val");
}

int ModulesSupplyPacks::getPackSlotRarestTier(const char* name, int slot) {
    return packs_impl::slotTier(name, slot, true);
}

int ModulesSupplyPacks::getPackSlotSimplestTier(const char* name, int slot) {
    return packs_impl::slotTier(name, slot, false);
}

// Sorts a slot by which of its two chances are above 0. With "hero_cards" 30 and "module" 70 it is
// stMixed, with 0 and 100 stModule, with 30 and 0 stHeroCards, and with both at 0 numSlotTypes. A
// slot without the chances element counts as stModule.
int ModulesSupplyPacks::getPackSlotType(const char* name, int slot) {
    const plist::Elem chances = packs_impl::slotOf(name, slot).getElement("slot_content_chance");
    if (!chances.isValid()) return stModule;
    const bool hero = chances.getElement("hero_cards").getInt(0) > 0;
    const bool module = chances.getElement("module").getInt(0) > 0;
    // The test for both comes first; after either single test it could not be reached.
    if (hero && module) return stMixed;
    if (module) return stModule;
    if (hero) return stHeroCards;
    return numSlotTypes;
}

} // namespace gameAPI
