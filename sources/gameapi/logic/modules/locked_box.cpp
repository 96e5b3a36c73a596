/*
 * Loads a locked box from the player's record and answers questions about its tiers and price.
 * Loading converts the record, then the wire tier, and fills missing guarantee tiers from the
 * Inventory's static getters, which need that tier. Every box is attached to the script handles on
 * construction and detached on destruction.
 */
#include "sources/gameapi/logic/modules/locked_box.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/object_handles.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/modules/inventory.h"

namespace gameAPI {

LockedBox::LockedBox() {
    luaKiv::attachObject(this);
}

LockedBox::LockedBox(int uid, int tier) : LockedBox() {
    mData.id = uint32_t(uid);
    // A tier outside 0 to numTiers - 1 is stored as numTiers, for which getSalePrice reports and
    // gives 0.
    mData.tier = tier >= 0 && tier < Module::numTiers ? Module::Tier(tier) : Module::numTiers;
}

LockedBox::~LockedBox() {
    luaKiv::detachObject(this);
}

bool LockedBox::load(const game_logic::modules::LockedBox* info, Module::BadValues* bad) {
    if (!KIV_REPORT(info)) return false;
    Module::RecordChecks check(bad, info->box_id());
    // A failed check is reported or counted but does not stop the load, which still returns true.
    check(modules::lockedBoxFromProto(*info, &mData, !bad), "mGuaranteeItemTiers.canAdd()");
    // Wire 1 becomes tier 0 and an unknown wire value numTiers. This must come before the item
    // lookups below, which take the tier.
    mData.tier = Module::Tier(check.fromProto(info->tier(), Module::numTiers, "moduleTier < numTiers"));
    if (mData.numGuaranteeTiers > 0) return true;
    const int items = Inventory::getInfo_getModulePackItemsCount(mData.tier);
    for (int item = 0; item < items; ++item) {
        // The first item past the limit is reported and ends the loop; the tiers already added
        // stay.
        if (!KIV_REPORT_MSG(mData.numGuaranteeTiers < modules::kMaxGuaranteeTiers,
                            "mGuaranteeItemTiers.canAdd()"))
            break;
        const int tier = Inventory::getInfo_getModulePackItemGuaranteeTier(mData.tier, item);
        mData.guaranteeTiers[mData.numGuaranteeTiers++] = Module::Tier(tier);
    }
    return true;
}

int LockedBox::getGuaranteeItemTier(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && uint32_t(index) < mData.numGuaranteeTiers,
                        "index >= 0 && index < mGuaranteeItemTiers.size()"))
        return Module::numTiers;
    return mData.guaranteeTiers[size_t(index)];
}

int LockedBox::getInfo_salePrice(int tier) {
    if (!KIV_REPORT_MSG(tier >= 0 && tier < Module::numTiers, "tier < Module::numTiers")) return 0;
    const plist::Elem valueElem = config::get(config::getIndexByName("modules"))
                                      .getElement("locked_box_sale_price")
                                      .getElement(Module::getTierName(tier));
    KIV_REPORT(valueElem.isValid());
    return valueElem.getInt(0);
}

} // namespace gameAPI
