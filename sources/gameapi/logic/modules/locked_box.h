// A locked box of the player's module inventory: a box of one tier, opened later for crystals,
// listing the tier each of its items is guaranteed to have. Script handles of a box die with it.
#pragma once

#include "sources/gameapi/logic/modules/module.h"

namespace game_logic::modules {
class LockedBox;
}

namespace gameAPI {

class LockedBox {
public:
    LockedBox();
    LockedBox(int uid, int tier);
    LockedBox(const LockedBox&) = delete; // boxes are held by pointer and never copied
    LockedBox& operator=(const LockedBox&) = delete;
    ~LockedBox();

    // From the player's box record; without guarantee tiers they come from "chests_content".
    bool load(const game_logic::modules::LockedBox* info, Module::BadValues* bad = nullptr);
    const modules::GameLockedBox& data() const { return mData; }

    int getUID() const { return int(mData.id); }
    int getTier() const { return mData.tier; }
    bool isPlayerSeen() const { return mData.playerSee; }
    bool isRequireUserAction() const { return mData.requireUserAction; }
    int getGuaranteeItemTiersCount() const { return int(mData.numGuaranteeTiers); }
    int getGuaranteeItemTier(int index) const; // numTiers outside the list
    int getSalePrice() const { return getInfo_salePrice(mData.tier); }

    // Inventory only.
    void _setPlayerSeen(bool value) { mData.playerSee = value; }
    void _setRequireUserAction(bool value) { mData.requireUserAction = value; }

    // "locked_box_sale_price" of the tier; 0 outside the tiers or when absent.
    static int getInfo_salePrice(int tier);

private:
    modules::GameLockedBox mData;
};

} // namespace gameAPI
