// What changes the module inventory: activation, hero slots, bought slots, seen flags, removal,
// and the requests whose replies reload it.
#include "sources/gameapi/logic/modules/inventory.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_door.h"
#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace gameAPI {

namespace inventory_actions_impl {

// Appends one key and value pair and never looks for an earlier pair with the same key, so each
// caller adds a key once. The value keeps its full length, zero bytes included, which the binary
// count of buyModule needs.
void addArg(gs_protocol::KeyValues& args, const char* key, const std::string& value) {
    gs_protocol::KeyValue* entry = args.add_values();
    entry->set_key(key);
    entry->set_value(value);
}

// Sends the number as decimal text, so 42 travels as "42"; littleEndian32 is the binary form
// instead.
void addIntArg(gs_protocol::KeyValues& args, const char* key, int value) {
    addArg(args, key, std::to_string(value));
}

// A 32-bit integer as four bytes, lowest first.
std::string littleEndian32(int value) {
    // Shifting the unsigned copy keeps negative values well defined: -1 gives four 0xff bytes. 258
    // is 0x0102 and gives 2, 1, 0, 0.
    const uint32_t bits = uint32_t(value);
    // The length is given explicitly because the bytes may be zero; a string built from a C string
    // would stop at the first one.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char((bits >> (8 * i)) & 0xffu);
    return bytes;
}

bool sendObjectAction(int action, const char* key, int uid) {
    return protocol::starBaseAction(action, {protocol::Param(key, uid)});
}

// Sets a seen flag of an item of the inventory; only a newly set flag is sent.
template <class Item>
bool setSeen(Item* item, bool contained, bool (Item::*get)() const, void (Item::*set)(bool), bool seen,
             int action) {
    // The caller works out the membership, and it is tested before the item is touched, so a
    // pointer that is not in the inventory is never followed here.
    if (!KIV_REPORT_MSG(contained, "can")) return false;
    // An unchanged flag counts as success and queues nothing. False to true sends one action, true
    // to true sends none, and true to false changes the local flag only.
    if ((item->*get)() == seen) return true;
    (item->*set)(seen);
    if (seen) sendObjectAction(action, "object_id", item->getUID());
    return true;
}

// The reply body parsed as the message; false for a missing or oversized body.
template <class Message> bool parseReply(const GSProtocol::Response* response, Message* message) {
    // A null body with a size of zero passes on to the parser as an empty message; only a null
    // body that claims bytes is refused.
    if (!response->data && response->dataSize > 0) return false;
    // Protobuf's array parsing takes its size as an int, so a size above 2147483647 is refused
    // before parsing.
    if (response->dataSize > uint32_t(INT_MAX)) return false;
    return answer_door::parse(*message, response->data, response->dataSize);
}

} // namespace inventory_actions_impl

namespace inv_actions = inventory_actions_impl;

// Purchases, requests and removals start from this test. It also covers a missing star base, which
// lets the code behind it use mStarBase without another null check.
bool Inventory::canModify() const {
    return mStarBase && mStarBase->getMode() == StarBase::modeOwn;
}

// A module in the temporary slot needs a free ordinary slot, because activation moves it out of
// there. For types outside the heroes a second active module of the same type is no obstacle as
// long as it can be switched off, since activateModule does that first. Hero modules skip this
// last test; their slot is checked by activateModuleToHero.
bool Inventory::canActivateModule(Module* module) const {
    if (!containsModule(module) || module->isActive() || module->isRequireUserAction()) return false;
    if (module->isInTemporarySlot() && !hasFreeSlots()) return false;
    if (Module::isForHero(module->getType())) return true;
    Module* current = getActiveModuleByType(module->getType());
    return !current || canDeactivateModule(current);
}

bool Inventory::activateModule(Module* module) {
    if (!KIV_REPORT_MSG(canActivateModule(module), "can")) return false;
    // A hero module needs a hero slot, which this method does not take, so it is refused even
    // though canActivateModule accepted it.
    if (Module::isForHero(module->getType())) {
        KIV_LOG_ERROR("hero mudules must bee activate by activateModuleToHero(..) only!\n");
        return false;
    }
    // One module per type stays active: the current one is switched off first, so its disable
    // action is queued before the enable action of the new one.
    if (Module* current = getActiveModuleByType(module->getType()))
        if (!deactivateModule(current)) return false;
    module->_setActive(true);
    inv_actions::sendObjectAction(protocol::sbaModulesEnable, "module_id", module->getUID());
    // The flag is cleared after activation, so from here on the module counts as an ordinary one;
    // canActivateModule made sure there was room for it.
    if (module->isInTemporarySlot()) module->_setInTemporarySlot(false);
    return true;
}

// Puts a hero's module into one chosen slot. Unlike activateModule it never replaces what is worn:
// an occupied slot is an error, and the caller has to deactivate its module first.
bool Inventory::activateModuleToHero(Module* module, int heroType, int slot) {
    // A hero type or slot outside the table is refused before anything is written.
    if (!KIV_REPORT(module)) return false;
    // With kHeroTypes at 3, hero types 0 to 2 pass. The check must come before mHeroes is indexed
    // with the value.
    if (!KIV_REPORT_MSG(heroType >= 0 && heroType < kHeroTypes, "heroType < Hero::numTypes")) return false;
    if (!KIV_REPORT_MSG(slot >= 0 && slot < HERO_MODULE_SLOTS_NUM, "slotID < Hero::HERO_MODULE_SLOTS_NUM"))
        return false;
    const char* typeName = Module::getTypeName(module->getType());
    if (heroType != module->getHeroTypeMatching()) {
        KIV_LOG_ERROR("Can't activate module '%s' , it not suitable for hero '%s'\n", typeName,
                      Hero::getTypeName(heroType));
        return false;
    }
    if (module->isActive()) return false;
    if (getModuleFromHero(heroType, unsigned(slot))) {
        KIV_LOG_ERROR("hero slot(%d) is not empty for hero '%s', can't activate module name = '%s'\n", slot,
                      Hero::getTypeName(heroType), typeName);
        return false;
    }
    // What is left to fail here is a module outside the inventory, one waiting for a user action,
    // or one in the temporary slot while no slot is free.
    if (!canActivateModule(module)) {
        KIV_LOG_WARNING("failed activate module('%s') to hero slot(%d)! Hero name is '%s'\n", typeName, slot,
                        Hero::getTypeName(heroType));
        return false;
    }
    module->_setActive(true);
    protocol::starBaseAction(protocol::sbaModulesEnable, {protocol::Param("module_id", module->getUID()),
                                                          protocol::Param("slot_number", slot)});
    if (module->isInTemporarySlot()) module->_setInTemporarySlot(false);
    // The table entry and the active flag belong together: deactivateModule later finds the slot
    // by searching this table for the module.
    mHeroes[heroType][slot] = module;
    return true;
}

bool Inventory::canDeactivateModule(Module* module) const {
    return module && module->isActive() && containsModule(module);
}

// Switches the module off and, for a hero's module, empties the slot it is worn in. The server
// gets one disable action either way, without a slot number.
bool Inventory::deactivateModule(Module* module) {
    if (!KIV_REPORT_MSG(canDeactivateModule(module), "can")) return false;
    // The flag has to fall before the hero slot is cleared: clearHeroSlot refuses a slot whose
    // module is still active, and the table would keep the module.
    module->_setActive(false);
    if (Module::isForHero(module->getType())) removeModuleFromHero(module);
    inv_actions::sendObjectAction(protocol::sbaModuleDisable, "module_id", module->getUID());
    return true;
}

// Searches only the row of the module's own hero type. The result is false for a module that is
// not worn and also for one that is still active, because clearHeroSlot then refuses.
bool Inventory::removeModuleFromHero(Module* module) {
    if (!module) return false;
    const int heroType = Module::getHeroTypeOfType(module->getType());
    if (heroType < 0 || heroType >= kHeroTypes) return false; // not a hero's module
    for (int slot = 0; slot < HERO_MODULE_SLOTS_NUM; ++slot)
        if (mHeroes[heroType][slot] == module) return clearHeroSlot(heroType, slot);
    return false;
}

// Changes the local table only and queues no action. An empty slot gives false, as does one with
// an active module, so that an active module is never dropped from its hero.
bool Inventory::clearHeroSlot(int heroType, int slot) {
    const Module* module = getModuleFromHero(heroType, unsigned(slot));
    if (!module || module->isActive()) return false;
    mHeroes[heroType][slot] = nullptr;
    return true;
}

bool Inventory::canBuyNewSlot() const {
    if (!canModify()) return false;
    const int numCrystals = getInfo_getSlotPriceCrystalsCount();
    // A slot is never free: a price of zero or less is reported and refuses the purchase.
    if (!KIV_REPORT(numCrystals > 0)) return false;
    return mStarBase->hasEnoughCrystals(numCrystals);
}

// Buys one more slot. A UID of 1 or more also names the module or locked box that waits for it,
// and that object stops waiting; 0 or a negative value buys a plain slot.
bool Inventory::buyNewSlot(int unblockObjectUID) {
    if (!KIV_REPORT_MSG(canBuyNewSlot(), "can")) return false;
    const int price = getInfo_getSlotPriceCrystalsCount();
    // Remembered before paying, so that the state afterwards can show whether the payment's
    // handler has unblocked the object in the meantime.
    const bool blocked = unblockObjectUID >= 1 && isBlocked(unblockObjectUID);
    if (!payCrystals(price, "buy module slot")) return false;
    // The payment's handler may have unblocked the object itself: this slot is not bought.
    if (blocked && !isBlocked(unblockObjectUID)) {
        mStarBase->creditCrystals(price, "buy module slot");
        return false;
    }
    if (unblockObjectUID < 1) {
        protocol::starBaseAction(protocol::sbaModulesBuySlot);
    } else {
        // Looked up by UID only now, after the payment, because a pointer taken earlier could have
        // been deleted by the payment's handler.
        if (Module* unblockModule = getModuleByUID(unblockObjectUID)) {
            KIV_REPORT(unblockModule->isRequireUserAction());
            unblockModule->_setRequireUserAction(false);
        } else if (LockedBox* unblockLockedBox = getLockedBoxByUID(unblockObjectUID)) {
            KIV_REPORT(unblockLockedBox->isRequireUserAction());
            unblockLockedBox->_setRequireUserAction(false);
        } else {
            KIV_REPORT_MSG(false, "Unknown object to unblock!");
        }
        inv_actions::sendObjectAction(protocol::sbaModulesBuySlot, "unblock_object_id", unblockObjectUID);
    }
    // The local count follows at once, without waiting for a reply. The limit keeps the increment
    // from overflowing an int.
    if (mNumSlots < INT_MAX) ++mNumSlots;
    return true;
}

// Modules are searched first, then locked boxes, so one UID serves for both kinds. A UID found in
// neither counts as not blocked.
bool Inventory::isBlocked(int objectUID) const {
    if (const Module* module = getModuleByUID(objectUID)) return module->isRequireUserAction();
    const LockedBox* box = getLockedBoxByUID(objectUID);
    return box && box->isRequireUserAction();
}

bool Inventory::setModulePlayerSeen(Module* module, bool seen) {
    return inv_actions::setSeen(module, containsModule(module), &Module::isPlayerSeen,
                                &Module::_setPlayerSeen, seen, protocol::sbaModulesSetPlayerSee);
}

bool Inventory::setModulePlayerSeenSetup(Module* module, bool seen) {
    return inv_actions::setSeen(module, containsModule(module), &Module::isPlayerSeenSetup,
                                &Module::_setPlayerSeenSetup, seen, protocol::sbaModulesSetPlayerSeeSetup);
}

// Uses the same action code as setModulePlayerSeen; the object's UID is what tells a box from a
// module.
bool Inventory::setLockedBoxPlayerSeen(LockedBox* box, bool seen) {
    return inv_actions::setSeen(box, containsLockedBox(box), &LockedBox::isPlayerSeen,
                                &LockedBox::_setPlayerSeen, seen, protocol::sbaModulesSetPlayerSee);
}

// Takes the module out of the inventory and deletes it, so the caller's pointer is dead after a
// true result. The removeObject flag only selects the action that is sent; the local effect is the
// same for both values.
bool Inventory::removeModule(Module* module, bool removeObject) {
    if (!KIV_REPORT(module)) return false;
    if (!KIV_REPORT_MSG(canModify(), "can")) return false;
    const auto it = std::find(mModules.begin(), mModules.end(), module);
    if (!KIV_REPORT(it != mModules.end())) return false;
    // The UID is read for the action while the module still exists; the deletion comes last.
    inv_actions::sendObjectAction(removeObject ? protocol::sbaModulesRemoveObject
                                               : protocol::sbaModulesDeleteObject,
                                  "object_id", module->getUID());
    protocol::sendActions(false);
    // No hero slot may keep pointing at the module.
    for (auto& hero : mHeroes)
        std::replace(std::begin(hero), std::end(hero), module, static_cast<Module*>(nullptr));
    mModules.erase(it);
    delete module;
    return true;
}

// Deletes the box like removeModule does a module, but there are no hero slots to clean up, and
// the action stays queued without a sendActions call here.
bool Inventory::removeLockedBox(LockedBox* lockedBox, bool removeObject) {
    if (!KIV_REPORT(lockedBox)) return false;
    if (!KIV_REPORT_MSG(canModify(), "can")) return false;
    const auto it = std::find(mLockedBoxes.begin(), mLockedBoxes.end(), lockedBox);
    if (!KIV_REPORT(it != mLockedBoxes.end())) return false;
    inv_actions::sendObjectAction(removeObject ? protocol::sbaModulesRemoveObject
                                               : protocol::sbaModulesDeleteObject,
                                  "object_id", lockedBox->getUID());
    mLockedBoxes.erase(it);
    delete lockedBox;
    return true;
}

// Joins the base URL and the request name with a slash and hands the call to the profile's queue.
// The caller stores the returned request in one of the two handles, by which onEvent recognises
// the reply.
GSProtocol::Request* Inventory::sendRequest(const char* name, const gs_protocol::KeyValues& args) {
    SimpleString<512> path;
    path.appendFormatTruncated("%s/%s", profile::getRequestBaseUrl(), name);
    return protocol::makeRequest(path.c_str(), &args, profile::getGameAPIQueue());
}

// Sends an inventory request, one at a time: it is refused while this handle or the purchase
// handle is taken. Unlocking, upgrading and fetching the contents share mRequestHandle, so their
// replies all take the path through onInventoryReply.
bool Inventory::_makeRequest(const char* name, gs_protocol::KeyValues& args) {
    if (!KIV_REPORT_MSG(canModify() && name && *name && !isRequestInProgress(), "can")) return false;
    mRequestHandle = sendRequest(name, args);
    return KIV_REPORT(mRequestHandle != 0);
}

bool Inventory::requestCurrentModules() {
    if (!KIV_REPORT_MSG(canModify() && !isRequestInProgress(), "can")) return false;
    gs_protocol::KeyValues args;
    return _makeRequest("player_modules", args);
}

bool Inventory::canOpenLockedBox(LockedBox* box) const {
    if (!containsLockedBox(box) || !canModify()) return false;
    const int price = getInfo_getLockedBoxKeyPriceCrystalsCount(box->getTier());
    // The key must have a price above zero; a tier whose configured price is 0 cannot be opened
    // this way.
    return price > 0 && mStarBase->hasEnoughCrystals(price);
}

bool Inventory::payCrystals(int price, const char* reason) {
    // Created before the spend, so that it spans the handler which the payment may run. On a false
    // result the inventory itself may be gone, and callers return without touching a member.
    const BaseObject::Watch watch(nullptr);
    // A price of 0 skips the spend and counts as paid.
    return (price == 0 || mStarBase->spendCrystals(price, reason)) && watch.holds();
}

bool Inventory::openLockedBox(LockedBox* box) {
    // A running request refuses before the key is paid for.
    if (!KIV_REPORT_MSG(canOpenLockedBox(box) && !isRequestInProgress(), "can")) return false;
    // Price, reason and UID are all taken before paying, because the box may be deleted during the
    // payment. After it only these copies are used.
    const int price = getInfo_getLockedBoxKeyPriceCrystalsCount(box->getTier());
    SimpleString<32> reason;
    reason.appendFormatTruncated("buy %s locked box key", Module::getTierName(box->getTier()));
    const int uid = box->getUID();
    if (!payCrystals(price, reason.c_str())) return false;
    gs_protocol::KeyValues args;
    inv_actions::addIntArg(args, "locked_box_id", uid);
    // The payment's handler may have removed the box: then the key is not bought either.
    if (getLockedBoxByUID(uid) && _makeRequest("unlock_locked_box", args)) return true;
    mStarBase->creditCrystals(price, reason.c_str()); // no request: the key is not bought
    return false;
}

// Both modules need the same level and tier. With a maximum of 5, two modules of level 5 pass in
// every tier but the legendary one, and level 6 fails in all. If both sit in the temporary slot, a
// free slot is needed; with one of them elsewhere it is not.
bool Inventory::canUpgradeModule(Module* first, Module* second) const {
    if (!canModify() || !containsModule(first) || !containsModule(second)) return false;
    if (first->getLevel() != second->getLevel() || first->getTier() != second->getTier()) return false;
    const unsigned max = unsigned(Module::getMaxLevel(first->getTier()));
    if (first->getLevel() > max || second->getLevel() > max) return false;
    if (first->getLevel() >= max && first->getTier() == Module::tLegendary) return false;
    return !(first->isInTemporarySlot() && second->isInTemporarySlot() && !hasFreeSlots());
}

// Changes nothing locally: both modules stay as they are until the reply reloads the inventory.
bool Inventory::startUpgradeModule(Module* first, Module* second) {
    if (!KIV_REPORT_MSG(canUpgradeModule(first, second), "can")) return false;
    gs_protocol::KeyValues args;
    inv_actions::addIntArg(args, "first_module_id", first->getUID());
    inv_actions::addIntArg(args, "second_module_id", second->getUID());
    return _makeRequest("upgrade_modules", args);
}

bool Inventory::canBuySupplyPack(const char* packName, bool isModuleTutorial) const {
    if (!canModify()) return false;
    // The tutorial pack needs no funds, and buySupplyPack accordingly neither charges nor refunds
    // it.
    if (isModuleTutorial) return true;
    const int cost = ModulesSupplyPacks::getPackCost(packName);
    if (ModulesSupplyPacks::isPackByCrystals(packName)) return cost > 0 && mStarBase->hasEnoughCrystals(cost);
    const int type = ModulesSupplyPacks::getPackCostType(packName);
    // The type is compared with the number of resources first, so a pack without a valid resource
    // never reaches the balance query.
    return type < resources::numResourceTypes && cost > 0 && mStarBase->hasEnoughResource(type, cost);
}

// Charges crystals or the pack's resource. The watch is set up before the spend for the same
// reason as in payCrystals.
bool Inventory::paySupplyPack(const char* packName) {
    const BaseObject::Watch watch(nullptr);
    const int cost = ModulesSupplyPacks::getPackCost(packName);
    const bool paid = ModulesSupplyPacks::isPackByCrystals(packName)
                          ? mStarBase->spendCrystals(cost, "buy supply pack")
                          : mStarBase->spendResource(ModulesSupplyPacks::getPackCostType(packName), cost);
    return paid && watch.holds();
}

// Has to choose currency and amount exactly as paySupplyPack does; a change to one of them belongs
// in the other too.
void Inventory::refundSupplyPack(const char* packName) {
    const int cost = ModulesSupplyPacks::getPackCost(packName);
    if (ModulesSupplyPacks::isPackByCrystals(packName))
        mStarBase->creditCrystals(cost, "buy supply pack");
    else
        mStarBase->creditResource(ModulesSupplyPacks::getPackCostType(packName), cost);
}

bool Inventory::buySupplyPack(const char* packName, bool isModuleTutorial) {
    if (!KIV_REPORT_MSG(packName && canBuySupplyPack(packName, isModuleTutorial) && !isRequestInProgress(),
                        "can"))
        return false;
    if (!isModuleTutorial && !paySupplyPack(packName)) return false;
    // The payment's handler may have started a purchase itself: this one is not bought.
    if (isRequestInProgress()) {
        if (!isModuleTutorial) refundSupplyPack(packName);
        return false;
    }
    gs_protocol::KeyValues args;
    inv_actions::addArg(args, "pack_name", packName);
    inv_actions::addArg(args, "is_module_tutorial", isModuleTutorial ? "true" : "false");
    mBuySupplyPackRequestHandle = sendRequest("buy_supply_pack", args);
    if (KIV_REPORT(mBuySupplyPackRequestHandle != 0)) return true;
    if (!isModuleTutorial) refundSupplyPack(packName); // no request: nothing was bought
    return false;
}

// Buys a named module at a price the caller supplies. It tests the purchase handle alone, so a
// pending contents, unlock or upgrade request does not stop it.
bool Inventory::buyModule(const char* instanceName, int count, int price) {
    // A payment the base refuses sends nothing, and a running purchase is never replaced.
    const bool can = canModify() && instanceName && price >= 0 && mStarBase->hasEnoughCrystals(price) &&
                     !mBuySupplyPackRequestHandle;
    if (!KIV_REPORT_MSG(can, "can")) return false;
    if (!payCrystals(price, "buy supply pack")) return false;
    // The payment's handler may have started a purchase itself: this one is not bought.
    if (mBuySupplyPackRequestHandle) {
        // A price of 0 was never charged, so there is nothing to give back.
        if (price > 0) mStarBase->creditCrystals(price, "buy supply pack");
        return false;
    }
    gs_protocol::KeyValues args;
    inv_actions::addArg(args, "instance_name", instanceName);
    // The count travels as four raw bytes, not as text: 5 becomes 5, 0, 0, 0.
    inv_actions::addArg(args, "count", inv_actions::littleEndian32(count));
    mBuySupplyPackRequestHandle = sendRequest("buy_module", args);
    if (KIV_REPORT(mBuySupplyPackRequestHandle != 0)) return true;
    if (price > 0) mStarBase->creditCrystals(price, "buy supply pack"); // no request: nothing was bought
    return false;
}

// Tells the game's event handler how a reload ended, failures included. Both reply methods call it
// last, when the new contents are in place.
void Inventory::reportUpdated(bool ok) {
    KIV_REPORT_MSG(ok, "success");
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onModuleInventoryUpdated(ok);
}

void Inventory::onInventoryReply(const GSProtocol::Response* response) {
    game_logic::modules::PlayerModules message;
    bool ok = false;
    if (inv_actions::parseReply(response, &message)) {
        ok = load(&message);
        // The same message also carries the artifacts, so the artifact list is loaded from it,
        // whatever load returned for the modules.
        mStarBase->getArtifactList()->load(message);
    } else {
        KIV_LOG_ERROR(
            "onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is mRequestHandle.\n");
    }
    reportUpdated(ok);
}

void Inventory::onPurchaseReply(const GSProtocol::Response* response) {
    game_logic::modules::BuySupplyPackResponse message;
    bool ok = false;
    if (!inv_actions::parseReply(response, &message)) {
        KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is "
                      "mBuySupplyPackRequestHandle.\n");
    } else if (message.has_player_modules()) {
        // A reply without the inventory changes nothing.
        ok = load(&message.player_modules());
        std::vector<modules::SupplyPackSlotEntry> entries;
        modules::supplyPackSlotsFromProto(message, &entries);
        mLastBoughtSupplyPackSlots.clear();
        for (const modules::SupplyPackSlotEntry& entry : entries) {
            SupplyPackSlot slot;
            // Every entry type other than a module is recorded as hero cards.
            slot.type = entry.type == modules::stModule ? ModulesSupplyPacks::stModule
                                                        : ModulesSupplyPacks::stHeroCards;
            slot.moduleUID = int32_t(entry.moduleId);
            slot.heroCardsType = entry.heroType;
            // The count is unsigned in the message. 3000000000 is held at 2147483647, where a
            // plain cast would turn it negative.
            slot.heroCardsCount = int32_t(std::min<uint32_t>(entry.count, INT32_MAX));
            mLastBoughtSupplyPackSlots.push_back(slot);
        }
    }
    reportUpdated(ok);
}

// Matches a finished request with the two handles and passes its reply on. Requests that belong to
// others match neither and are left alone.
void Inventory::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    auto* response = static_cast<GSProtocol::Response*>(data);
    const bool inventoryReply = mRequestHandle.answers(*response);
    const bool purchaseReply = !inventoryReply && mBuySupplyPackRequestHandle.answers(*response);
    if (!inventoryReply && !purchaseReply) return;
    (inventoryReply ? mRequestHandle : mBuySupplyPackRequestHandle) = nullptr;
    if (response->status != sCompleted) {
        KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is %s.\n",
                     inventoryReply ? "mRequestHandle" : "mBuySupplyPackRequestHandle");
        // A request that did not complete leaves the inventory as it was and skips
        // onModuleInventoryUpdated; listeners learn of it through this event.
        event::send(EVENT_GAME_SERVER_ERROR, data);
        return;
    }
    if (inventoryReply)
        onInventoryReply(response);
    else
        onPurchaseReply(response);
}

} // namespace gameAPI
