// The module inventory of a star base's owner: modules and locked boxes in tier order, the
// inventory slots, the modules worn in the three slots of each hero, and what the last purchase
// brought. Local changes are queued as star-base actions; purchases, unlocks, upgrades and the
// current contents are game-server requests whose replies reload the whole inventory.
#pragma once

#include "native/core/event.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/modules/locked_box.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/modules/supply_packs.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstdint>
#include <vector>

namespace game_logic::modules {
class PlayerModules;
class BuySupplyPackResponse;
} // namespace game_logic::modules
namespace gs_protocol {
class KeyValues;
}
namespace GSProtocol {
struct Request;
struct Response;
} // namespace GSProtocol

namespace gameAPI {

class Inventory : public StarBaseModule, public event::Listener {
public:
    static constexpr int kHeroTypes = 3;
    static constexpr int HERO_MODULE_SLOTS_NUM = int(modules::kHeroModuleSlots);
    // Locked boxes one load keeps, in the answer's order: a match brings at most
    // kMatchLogLockedBoxes (8) and each waits in an inventory slot until opened, so 1024 is 128
    // matches' boxes left unopened. Further records are passed over with one log line.
    static constexpr int kMaxLockedBoxes = 1024;

    // One slot of the last purchase: a module (by UID) or hero cards.
    struct SupplyPackSlot {
        int32_t type = ModulesSupplyPacks::numSlotTypes;
        int32_t moduleUID = 0;
        int32_t heroCardsType = 0;
        int32_t heroCardsCount = 0;
    };

    explicit Inventory(StarBase* starBase);
    ~Inventory() override;

    void clear();
    // Replaces the contents; false (unchanged) without a record.
    bool load(const game_logic::modules::PlayerModules* info);

    // Modules.
    int getNumModules() const { return int(mModules.size()); }
    Module* getModule(unsigned index) const;
    Module* getModuleByUID(int uid) const;
    Module* getActiveModuleByType(int type) const;
    Module* getFirstInactiveModuleByType(int type) const;
    Module* getModuleWithRequireUserAction() const;
    Module* getModuleFromHero(int heroType, unsigned slotID) const;
    int getNumNewModules() const;
    int getNumModulesWithRequireUserAction() const;
    bool containsModule(const Module* module) const;

    // Locked boxes.
    int getNumLockedBoxes() const { return int(mLockedBoxes.size()); }
    LockedBox* getLockedBox(unsigned index) const;
    LockedBox* getLockedBoxByUID(int uid) const;
    LockedBox* getLockedBoxByTier(int tier) const;
    LockedBox* getLockedBoxWithRequireUserAction() const;
    int getNumNewLockedBoxs() const;
    int getNumLockedBoxesWithRequireUserAction() const;
    bool containsLockedBox(const LockedBox* box) const;

    // Slots.
    int getNumSlots() const { return mNumSlots; }
    int getNumFreeSlots() const;
    bool hasFreeSlots() const { return getNumFreeSlots() != 0; }

    // The last purchase.
    int getBoughtSupplyPackSlotsNum() const { return int(mLastBoughtSupplyPackSlots.size()); }
    int getSupplyPackSlotType(int index) const;
    Module* getSupplyPackSlotModule(int index) const;
    int getSupplyPackSlotHeroCardsType(int index) const;
    int getSupplyPackSlotHeroCardsCount(int index) const;

    // Appended unsorted; without a free slot a module goes to the temporary slot (when allowed)
    // or waits for a user action, a box waits. The inventory owns what it accepts.
    bool addModule(Module* module, bool allowTemporarySlot);
    bool addLockedBox(LockedBox* box);

    // Values of the "modules" config.
    static int getInfo_getMaxModuleLevel(int tier);
    static int getInfo_getSlotPriceCrystalsCount();
    static int getInfo_getLockedBoxKeyPriceCrystalsCount(int tier);
    static int getInfo_getModulePackItemsCount(int tier);
    static int getInfo_getModulePackItemGuaranteeTier(int tier, int itemIndex);

    // Local changes, queued as star-base actions.
    bool canModify() const;
    bool canActivateModule(Module* module) const;
    bool activateModule(Module* module);
    bool activateModuleToHero(Module* module, int heroType, int slot);
    bool canDeactivateModule(Module* module) const;
    bool deactivateModule(Module* module);
    bool removeModuleFromHero(Module* module);
    bool clearHeroSlot(int heroType, int slot);
    bool canBuyNewSlot() const;
    bool buyNewSlot(int unblockObjectUID);
    bool setModulePlayerSeen(Module* module, bool seen);
    bool setModulePlayerSeenSetup(Module* module, bool seen);
    bool setLockedBoxPlayerSeen(LockedBox* box, bool seen);
    bool removeModule(Module* module, bool removeObject);
    bool removeLockedBox(LockedBox* box, bool removeObject);

    // Game-server requests; their replies reload the inventory.
    bool isRequestInProgress() const { return mRequestHandle || mBuySupplyPackRequestHandle; }
    bool requestCurrentModules();
    bool canOpenLockedBox(LockedBox* box) const;
    bool openLockedBox(LockedBox* box);
    bool canUpgradeModule(Module* first, Module* second) const;
    bool startUpgradeModule(Module* first, Module* second);
    bool canBuySupplyPack(const char* packName, bool isModuleTutorial) const;
    bool buySupplyPack(const char* packName, bool isModuleTutorial);
    bool buyModule(const char* instanceName, int count, int price);
    void onEvent(uint8_t eventId, void* data) override;

private:
    void placeHeroModules();
    // The purchase record at the index when it has the type; null after a report otherwise.
    const SupplyPackSlot* boughtSlot(int index, int type) const;
    bool _makeRequest(const char* name, gs_protocol::KeyValues& args);
    GSProtocol::Request* sendRequest(const char* name, const gs_protocol::KeyValues& args);
    // False when the payment failed or its handler released the base: then the caller stops.
    [[nodiscard]] bool payCrystals(int price, const char* reason);
    bool isBlocked(int objectUID) const; // the module or locked box of the UID waits for a slot
    // Takes the price of a pack; false as payCrystals.
    [[nodiscard]] bool paySupplyPack(const char* packName);
    void refundSupplyPack(const char* packName); // gives the price back: the pack was not bought
    void onInventoryReply(const GSProtocol::Response* response);
    void onPurchaseReply(const GSProtocol::Response* response);
    void reportUpdated(bool ok);
    std::vector<modules::GameModule> moduleData() const;
    std::vector<modules::GameLockedBox> lockedBoxData() const;

    int mNumSlots = 0;
    std::vector<Module*> mModules;
    std::vector<LockedBox*> mLockedBoxes;
    Module* mHeroes[kHeroTypes][HERO_MODULE_SLOTS_NUM] = {};
    protocol::HeldRequest mRequestHandle;
    protocol::HeldRequest mBuySupplyPackRequestHandle;
    std::vector<SupplyPackSlot> mLastBoughtSupplyPackSlots;
};

} // namespace gameAPI
