/*
 * Holds a player's modules and locked boxes as owned objects, fills them from a server record and
 * answers queries over them. A load empties the old content, reads and sorts the modules, sets the
 * hero table from that sorted list, then reads the boxes and hands the same record to the hero
 * cards. The hero table borrows its pointers from the module list, so the two must be emptied
 * together. Slot counting and hero placement run on plain data copied from the objects, while
 * prices, level limits and chest contents come straight from the "modules" config.
 */
#include "sources/gameapi/logic/modules/inventory.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/tools/simple_string.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <algorithm>

namespace gameAPI {

namespace inventory_impl {

// The root is looked up by name on each call and nothing is kept here, so a reader gets whatever
// the config holds at that moment.
plist::Elem modulesConfigRoot() {
    return config::get(config::getIndexByName("modules"));
}

// The item list of one box tier in "chests_content", reported when absent.
plist::Elem chestItems(int tier) {
    // A missing tier is reported but the invalid element is still returned, so callers go on to
    // ask it for its elements.
    const plist::Elem tierElem =
        modulesConfigRoot().getElement("chests_content").getElement(Module::getTierName(tier));
    KIV_REPORT(tierElem.isValid());
    return tierElem;
}

// Null when nothing matches, without a report. With several matches the earliest in list order
// wins, so the sorting done in load() decides which one a caller sees.
template <class Item, class Pred> Item* firstOf(const std::vector<Item*>& items, Pred pred) {
    const auto it = std::find_if(items.begin(), items.end(), pred);
    return it == items.end() ? nullptr : *it;
}

template <class Item, class Pred> int countOf(const std::vector<Item*>& items, Pred pred) {
    return int(std::count_if(items.begin(), items.end(), pred));
}

} // namespace inventory_impl

namespace inv_impl = inventory_impl;

Inventory::Inventory(StarBase* starBase) : StarBaseModule(starBase) {
    // The check reports but does not stop construction, which is why load() tests mStarBase again
    // before using it.
    KIV_REPORT(mStarBase);
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
    luaKiv::attachObject(this);
}

// Takes the object away from scripts and events before its content is freed, so neither can reach
// it half destroyed.
Inventory::~Inventory() {
    luaKiv::detachObject(this);
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
    clear();
    mStarBase = nullptr;
}

// Deletes the modules and boxes, so pointers handed out earlier by the getters dangle afterwards.
// Both the destructor and load() rely on it.
void Inventory::clear() {
    mLastBoughtSupplyPackSlots.clear();
    for (Module* module : mModules)
        delete module;
    mModules.clear();
    for (LockedBox* box : mLockedBoxes)
        delete box;
    mLockedBoxes.clear();
    // These entries point at the modules just deleted and own nothing, so they are set to null,
    // not deleted.
    for (auto& hero : mHeroes)
        std::fill(std::begin(hero), std::end(hero), nullptr);
    mNumSlots = 0;
}

bool Inventory::load(const game_logic::modules::PlayerModules* info) {
    // A null record is refused before clear(), so the content of the previous load stays in place.
    if (!KIV_REPORT(info)) return false;
    clear();
    const plist::Elem config = inv_impl::modulesConfigRoot();
    const int maxLevel = config.getElement("module_max_level").getInt(0);
    // The general limit is the default for the legendary one: with module_max_level 10 and no
    // legendary entry, both are 10.
    const int legendaryMaxLevel = config.getElement("module_legendary_max_level").getInt(maxLevel);
    modules::LevelCeilings ceilings;
    // Limits that fail the check are reported and not passed on, so Module keeps those it had, and
    // the load goes on.
    if (KIV_REPORT_MSG(modules::levelCeilings(maxLevel, legendaryMaxLevel, &ceilings),
                       "maxLevel > 0 && legendaryMaxLevel > 0"))
        Module::setMaxLevels(unsigned(maxLevel), unsigned(legendaryMaxLevel));
    // The record's count is unsigned and mNumSlots is an int: 3000000000 is cut to 2147483647
    // where a plain cast would turn negative.
    mNumSlots = int(std::min<uint32_t>(info->num_slots(), INT32_MAX));
    Module::BadValues badModules;
    for (const game_logic::modules::Module& record : info->modules()) {
        Module* module = new Module();
        const bool loadRes = module->load(&record, &badModules);
        // Two kinds of record are dropped here: one that fails to load, with a report, and one
        // that loads but has no attribute, silently. Neither makes load() return false.
        if (!KIV_REPORT(loadRes) || !module->hasAnyAttribute()) {
            delete module;
            continue;
        }
        mModules.push_back(module);
    }
    if (!KIV_REPORT_MSG(!badModules.records, badModules.firstCheck))
        KIV_LOG_WARNING("The inventory: %d module records hold values the game has no name for (the first, "
                        "module %u: %s)\n",
                        badModules.records.count(), badModules.firstId,
                        badModules.firstCheck); // One stable sort places them as inserting each in turn
                                                // would: tier, then level, arrival
    // order among equals.
    std::stable_sort(mModules.begin(), mModules.end(), [](const Module* module, const Module* other) {
        return modules::ranksBefore(module->data(), other->data());
    });
    // Must follow the sort, because the placement rule is given the modules in list order.
    placeHeroModules();
    Module::BadValues badBoxes;
    for (int i = 0; i < info->locked_boxes_size(); ++i) {
        // The limit is compared with the boxes kept so far, not with the records read, so a record
        // that failed to load does not use up a place.
        if (!readsRecord(i, info->locked_boxes_size(), int(mLockedBoxes.size()), kMaxLockedBoxes,
                         [](int rest) {
                             KIV_LOG_WARNING(
                                 "The inventory keeps %d locked boxes: %d further records are passed over\n",
                                 kMaxLockedBoxes, rest);
                         }))
            break;
        LockedBox* box = new LockedBox();
        const bool loadRes = box->load(&info->locked_boxes(i), &badBoxes);
        if (!KIV_REPORT(loadRes)) {
            delete box;
            continue;
        }
        mLockedBoxes.push_back(box);
    }
    if (!KIV_REPORT_MSG(!badBoxes.records, badBoxes.firstCheck))
        KIV_LOG_WARNING("The inventory: %d locked box records hold values the game has no name for (the "
                        "first, box %u: %s)\n",
                        badBoxes.records.count(), badBoxes.firstId,
                        badBoxes.firstCheck); // Higher tier first, arrival order among equals, as inserting
                                              // each in turn would place them.
    std::stable_sort(
        mLockedBoxes.begin(), mLockedBoxes.end(),
        [](const LockedBox* box, const LockedBox* other) { return other->getTier() < box->getTier(); });
    if (mStarBase) mStarBase->getHeroesInventory()->loadHeroCards(*info);
    markLoaded();
    return true;
}

// Fills mHeroes from the indices the rule returns; a negative index means an empty slot.
void Inventory::placeHeroModules() {
    modules::HeroModuleSlots slots;
    // moduleData() keeps the order of mModules, so a returned index fits both lists. The list must
    // not change between this call and the lookups below.
    modules::placeHeroModules(moduleData(), &slots);
    for (int hero = 0; hero < kHeroTypes; ++hero)
        for (int slot = 0; slot < HERO_MODULE_SLOTS_NUM; ++slot) {
            const int32_t index = slots[size_t(hero)][size_t(slot)];
            mHeroes[hero][slot] = index >= 0 ? mModules[size_t(index)] : nullptr;
        }
    // The modules the rule left without a slot (it logged them) are reported once for the load.
    bool outOfRange = false;
    bool taken = false;
    for (Module* module : mModules) {
        const int heroType = module->getHeroTypeMatching();
        if (!module->isActive() || heroType >= kHeroTypes) continue;
        const uint32_t slotIndex = module->data().hasSlotIndex ? module->data().slotIndex : 0;
        // A module without a slot index counts as asking for slot 0. If two active modules of one
        // hero both ask for slot 1, the table holds one of them; the other fails this comparison
        // and sets taken.
        if (slotIndex < modules::kHeroModuleSlots && mHeroes[heroType][slotIndex] == module) continue;
        (slotIndex < modules::kHeroModuleSlots ? taken : outOfRange) = true;
    }
    KIV_REPORT_MSG(!outOfRange, "slotIndex >= 0 && slotIndex < Hero::HERO_MODULE_SLOTS_NUM");
    KIV_REPORT_MSG(!taken, "!mHeroes[heroType][slotIndex]");
    KIV_REPORT_MSG(!outOfRange && !taken, "Too match active modules for hero!");
}

// Copies the data in list order, entry i belonging to mModules[i]; placeHeroModules() depends on
// that match.
std::vector<modules::GameModule> Inventory::moduleData() const {
    std::vector<modules::GameModule> out;
    out.reserve(mModules.size());
    for (const Module* module : mModules)
        out.push_back(module->data());
    return out;
}

std::vector<modules::GameLockedBox> Inventory::lockedBoxData() const {
    std::vector<modules::GameLockedBox> out;
    out.reserve(mLockedBoxes.size());
    for (const LockedBox* box : mLockedBoxes)
        out.push_back(box->data());
    return out;
}

Module* Inventory::getModule(unsigned index) const {
    if (!KIV_REPORT(index < mModules.size())) return nullptr;
    return mModules[index];
}

Module* Inventory::getModuleByUID(int uid) const {
    return inv_impl::firstOf(mModules, [uid](const Module* module) { return module->getUID() == uid; });
}

Module* Inventory::getActiveModuleByType(int type) const {
    // The check only reports; the search runs for an out-of-range type as well.
    KIV_REPORT(type < Module::numTypes);
    return inv_impl::firstOf(
        mModules, [type](const Module* module) { return module->getType() == type && module->isActive(); });
}

Module* Inventory::getFirstInactiveModuleByType(int type) const {
    KIV_REPORT(type < Module::numTypes);
    return inv_impl::firstOf(
        mModules, [type](const Module* module) { return module->getType() == type && !module->isActive(); });
}

Module* Inventory::getModuleWithRequireUserAction() const {
    return inv_impl::firstOf(mModules, [](const Module* module) { return module->isRequireUserAction(); });
}

// Null has two meanings here: a bad hero or slot, which is reported, and a valid slot with nothing
// in it, which is not.
Module* Inventory::getModuleFromHero(int heroType, unsigned slotID) const {
    if (!KIV_REPORT_MSG(heroType >= 0 && heroType < kHeroTypes, "heroType < Hero::numTypes")) return nullptr;
    if (!KIV_REPORT_MSG(slotID < unsigned(HERO_MODULE_SLOTS_NUM), "slotID < Hero::HERO_MODULE_SLOTS_NUM"))
        return nullptr;
    return mHeroes[heroType][slotID];
}

int Inventory::getNumNewModules() const {
    return inv_impl::countOf(mModules, [](const Module* module) { return !module->isPlayerSeenSetup(); });
}

int Inventory::getNumModulesWithRequireUserAction() const {
    return inv_impl::countOf(mModules, [](const Module* module) { return module->isRequireUserAction(); });
}

// Compares addresses, not UIDs, so a second object with the same UID counts as not contained. Null
// is never contained.
bool Inventory::containsModule(const Module* module) const {
    return module && std::find(mModules.begin(), mModules.end(), module) != mModules.end();
}

LockedBox* Inventory::getLockedBox(unsigned index) const {
    if (!KIV_REPORT(index < mLockedBoxes.size())) return nullptr;
    return mLockedBoxes[index];
}

LockedBox* Inventory::getLockedBoxByUID(int uid) const {
    return inv_impl::firstOf(mLockedBoxes, [uid](const LockedBox* box) { return box->getUID() == uid; });
}

LockedBox* Inventory::getLockedBoxByTier(int tier) const {
    KIV_REPORT(tier < Module::numTiers);
    return inv_impl::firstOf(mLockedBoxes, [tier](const LockedBox* box) { return box->getTier() == tier; });
}

LockedBox* Inventory::getLockedBoxWithRequireUserAction() const {
    return inv_impl::firstOf(mLockedBoxes, [](const LockedBox* box) { return box->isRequireUserAction(); });
}

int Inventory::getNumNewLockedBoxs() const {
    return inv_impl::countOf(mLockedBoxes, [](const LockedBox* box) { return !box->isPlayerSeen(); });
}

int Inventory::getNumLockedBoxesWithRequireUserAction() const {
    return inv_impl::countOf(mLockedBoxes, [](const LockedBox* box) { return box->isRequireUserAction(); });
}

bool Inventory::containsLockedBox(const LockedBox* box) const {
    return box && std::find(mLockedBoxes.begin(), mLockedBoxes.end(), box) != mLockedBoxes.end();
}

// Modules and boxes share the same mNumSlots. More used slots than owned ones are reported before
// the count is worked out.
int Inventory::getNumFreeSlots() const {
    const std::vector<modules::GameModule> modules = moduleData();
    const std::vector<modules::GameLockedBox> boxes = lockedBoxData();
    // The lower bound of 0 comes before the unsigned cast; without it a count of -1 would become a
    // huge number of slots.
    const bool enough = modules::usedSlots(modules, boxes) <= uint64_t(std::max(mNumSlots, 0));
    KIV_REPORT_MSG(enough, "numFreeSlots >= 0");
    return int(modules::freeSlots(uint32_t(std::max(mNumSlots, 0)), modules, boxes));
}

int Inventory::getSupplyPackSlotType(int index) const {
    // numSlotTypes stands for "no such slot", and boughtSlot() tests for it instead of repeating
    // the range check.
    if (!KIV_REPORT_MSG(index >= 0 && index < getBoughtSupplyPackSlotsNum(),
                        "index >= 0 && index < getBoughtSupplyPackSlotsNum()"))
        return ModulesSupplyPacks::numSlotTypes;
    return mLastBoughtSupplyPackSlots[size_t(index)].type;
}

// Null for a bad index or for a slot of another type, both reported. The pointer leads into
// mLastBoughtSupplyPackSlots and holds until that list changes.
const Inventory::SupplyPackSlot* Inventory::boughtSlot(int index, int type) const {
    if (getSupplyPackSlotType(index) == ModulesSupplyPacks::numSlotTypes) return nullptr;
    const SupplyPackSlot& slot = mLastBoughtSupplyPackSlots[size_t(index)];
    const bool isModule = type == ModulesSupplyPacks::stModule;
    if (!KIV_REPORT_MSG(
            slot.type == type,
            isModule ? "mLastBoughtSupplyPackSlots[index].type == ModulesSupplyPacks::SlotType::stModule"
                     : "mLastBoughtSupplyPackSlots[index].type == "
                       "ModulesSupplyPacks::SlotType::stHeroCards"))
        return nullptr;
    return &slot;
}

Module* Inventory::getSupplyPackSlotModule(int index) const {
    const SupplyPackSlot* slot = boughtSlot(index, ModulesSupplyPacks::stModule);
    // The slot keeps a UID, not a pointer, so the result is also null when no module in the
    // inventory has that UID.
    return slot ? getModuleByUID(slot->moduleUID) : nullptr;
}

int Inventory::getSupplyPackSlotHeroCardsType(int index) const {
    const SupplyPackSlot* slot = boughtSlot(index, ModulesSupplyPacks::stHeroCards);
    // kHeroTypes, one past the last hero type, is the answer when there is no such slot.
    return slot ? slot->heroCardsType : kHeroTypes;
}

int Inventory::getSupplyPackSlotHeroCardsCount(int index) const {
    const SupplyPackSlot* slot = boughtSlot(index, ModulesSupplyPacks::stHeroCards);
    return slot ? slot->heroCardsCount : 0;
}

// On true the inventory owns the module and will delete it; on false it stays with the caller. The
// module goes to the end of the list without a new sort, and the hero table is not touched.
bool Inventory::addModule(Module* module, bool allowTemporarySlot) {
    if (!KIV_REPORT(module)) return false;
    if (!KIV_REPORT_MSG(!containsModule(module), "Invalid module to insert!")) return false;
    // Read before the insertion, since the new module would otherwise be counted against the very
    // slot it needs.
    const bool hadFreeSlot = hasFreeSlots();
    mModules.push_back(module);
    // With a free slot both flags are false. In a full inventory exactly one is set: the temporary
    // slot if the caller allows it, otherwise the demand for a user action.
    module->_setInTemporarySlot(!hadFreeSlot && allowTemporarySlot);
    module->_setRequireUserAction(!hadFreeSlot && !allowTemporarySlot);
    return true;
}

// Ownership passes as in addModule(), but a box has no temporary slot: in a full inventory it is
// still added and marked as requiring a user action.
bool Inventory::addLockedBox(LockedBox* lockedBox) {
    if (!KIV_REPORT(lockedBox)) return false;
    if (!KIV_REPORT_MSG(!containsLockedBox(lockedBox), "Invalid locked box to insert!")) return false;
    const bool hadFreeSlot = hasFreeSlots();
    mLockedBoxes.push_back(lockedBox);
    lockedBox->_setRequireUserAction(!hadFreeSlot);
    return true;
}

// Reads the config anew with the same fallback as load(), so it does not depend on an inventory
// having been loaded.
int Inventory::getInfo_getMaxModuleLevel(int tier) {
    const plist::Elem config = inv_impl::modulesConfigRoot();
    const int maxLevel = config.getElement("module_max_level").getInt(0);
    return tier == Module::tLegendary ? config.getElement("module_legendary_max_level").getInt(maxLevel)
                                      : maxLevel;
}

int Inventory::getInfo_getSlotPriceCrystalsCount() {
    const plist::Elem priceElem = inv_impl::modulesConfigRoot().getElement("buy_slot_price_crystals");
    KIV_REPORT(priceElem.isValid());
    return priceElem.getInt(0);
}

int Inventory::getInfo_getLockedBoxKeyPriceCrystalsCount(int tier) {
    SimpleString<64> key;
    // The tier name forms the middle of the key. A key cut at the buffer's size would not be found
    // and would end as an absent price, reported and returned as 0.
    key.appendFormatTruncated("unlock_%s_box_crystals_price", Module::getTierName(tier));
    const plist::Elem priceElem = inv_impl::modulesConfigRoot().getElement(key.c_str());
    KIV_REPORT(priceElem.isValid());
    return priceElem.getInt(0);
}

int Inventory::getInfo_getModulePackItemsCount(int tier) {
    return int(inv_impl::chestItems(tier).getNumElems());
}

int Inventory::getInfo_getModulePackItemGuaranteeTier(int tier, int itemIndex) {
    const plist::Elem tierElem = inv_impl::chestItems(tier);
    // The negative test comes first because the cast would turn -1 into 4294967295.
    if (KIV_REPORT_MSG(itemIndex >= 0 && uint32_t(itemIndex) < tierElem.getNumElems(),
                       "itemIndex >= 0 && itemIndex < tierElem.getNumElems()")) {
        const plist::Elem item = tierElem.getElementAt(uint32_t(itemIndex));
        // Tiers are tried from tSimple upwards and the first with a positive count wins: counts of
        // 0, 1 and 3 for the first three tiers give the second.
        for (int t = Module::tSimple; t < Module::numTiers; ++t)
            if (item.getElement(Module::getTierName(t)).getInt(0) > 0) return t;
    }
    // Reached for a bad index, which is then reported twice, and for an item with no positive
    // count. Both return numTiers.
    KIV_REPORT_MSG(false, "No guarantee tiers in module pack!!!");
    return Module::numTiers;
}

} // namespace gameAPI
