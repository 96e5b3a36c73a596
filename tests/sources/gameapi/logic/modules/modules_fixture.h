// Support of the module inventory tests: a small "modules" config whose stat values name their
// tier, level and attribute, module and box records, and an own base over the star-base fixture
// whose requests get handles from the action recorder and whose replies the test delivers.
#pragma once

#include "native/core/event.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/modules/inventory_lua.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <initializer_list>
#include <string>

namespace test {

namespace gm = game_logic::modules;
using gameAPI::Module;

// The config value of a stat: 1000 for a hero's, then tier + 1, level and attribute as digits.
inline int statValue(bool forHero, int tier, int level, int attribute) {
    return (forHero ? 100000 : 0) + (tier + 1) * 1000 + level * 100 + attribute;
}

// Levels 0 to 9 of both stat tables, prices, sale prices and the chest contents of every tier.
inline void fillModulesConfig(plist::Elem root, int maxLevel = 5, int legendaryMaxLevel = 3) {
    if (maxLevel >= 0) root.addInt("module_max_level", maxLevel);
    if (legendaryMaxLevel >= 0) root.addInt("module_legendary_max_level", legendaryMaxLevel);
    for (bool forHero : {false, true}) {
        plist::Elem stats = root.addArray(forHero ? "module_stat_for_hero" : "module_stat");
        for (int level = 0; level <= 9; ++level) {
            plist::Elem entry = stats.addDict(nullptr);
            for (int tier = 0; tier < Module::numTiers; ++tier)
                for (int attribute = 0; attribute < Module::numAttributes; ++attribute) {
                    const std::string key =
                        "tier" + std::to_string(tier + 1) + "_" + Module::getAttributeName(attribute);
                    entry.addInt(key.c_str(), statValue(forHero, tier, level, attribute));
                }
        }
    }
    plist::Elem sale = root.addDict("module_sale_price");
    plist::Elem boxSale = root.addDict("locked_box_sale_price");
    plist::Elem chests = root.addDict("chests_content");
    for (int tier = 0; tier < Module::numTiers; ++tier) {
        const char* name = Module::getTierName(tier);
        plist::Elem prices = sale.addArray(name);
        for (int level = 0; level <= 9; ++level)
            prices.addInt(nullptr, (tier + 1) * 100 + level);
        boxSale.addInt(name, (tier + 1) * 50);
        root.addInt(("unlock_" + std::string(name) + "_box_crystals_price").c_str(), (tier + 1) * 10);
        // Item i of a chest guarantees the tier min(i, chest tier).
        plist::Elem items = chests.addArray(name);
        for (int item = 0; item <= tier; ++item)
            items.addDict(nullptr).addInt(Module::getTierName(item), 1);
    }
    root.addString("module_sale_resource", "energy");
    root.addInt("buy_slot_price_crystals", 25);
}

// A module record: attributes by game value; slot < 0 sends no slot index.
inline gm::Module moduleRecord(uint32_t id, int type, int tier, uint32_t level, bool enabled,
                               std::initializer_list<int> attributes = {Module::aDamage}, int slot = -1) {
    gm::Module record;
    record.set_module_id(id);
    record.set_module_type(gm::ModuleType(type + 1));
    record.set_tier(gm::TierType(tier + 1));
    record.set_module_level(level);
    record.set_enabled(enabled);
    for (int attribute : attributes)
        record.add_module_attributes(gm::ModuleAttribute(attribute + 1));
    if (slot >= 0) record.set_slot_index(uint32_t(slot));
    return record;
}

inline gm::LockedBox boxRecord(uint32_t id, int tier, std::initializer_list<int> guaranteeTiers = {}) {
    gm::LockedBox record;
    record.set_box_id(id);
    record.set_tier(gm::TierType(tier + 1));
    for (int guarantee : guaranteeTiers)
        record.add_guarantee_tiers(gm::TierType(guarantee + 1));
    return record;
}

inline gm::PlayerModules playerModules(uint32_t slots, std::initializer_list<gm::Module> modules = {},
                                       std::initializer_list<gm::LockedBox> boxes = {}) {
    gm::PlayerModules record;
    record.set_aux_value(0);
    record.set_num_slots(slots);
    for (const gm::Module& module : modules)
        *record.add_modules() = module;
    for (const gm::LockedBox& box : boxes)
        *record.add_locked_boxes() = box;
    return record;
}

class ModulesFixture : public StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        fillModulesConfig(install(config::getIndexByName("modules")));
        Module::_resetMaxLevels();
        event::registerCallback(EVENT_GAME_SERVER_ERROR_ID, &onServerError);
        sServerErrors = 0;
    }
    void TearDown() override {
        event::unregisterCallback(EVENT_GAME_SERVER_ERROR_ID, &onServerError);
        StarBaseFixture::TearDown();
        Module::_resetMaxLevels();
    }

    // An own base with crystals and the given modules; its request path is the own one.
    gameAPI::Inventory* ownInventory(const gm::PlayerModules& modules, uint32_t crystals = 1000,
                                     pd::ModeType mode = pd::MODE_OWN) {
        ProfileBuilder builder(mode);
        builder.crystals(crystals);
        *builder.edit().mutable_star_base()->mutable_player_modules() = modules;
        if (mode != pd::MODE_OWN) builder.modeRecords();
        gameAPI::StarBase* base = make(builder.build());
        gameAPI::profile::switchOwnBaseUrl();
        takeAsserts();
        return base->getInventory();
    }

    // Delivers the completion of the last request made, with a body.
    void reply(int status, const std::string& body) {
        GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, "", 200, nullptr);
        response.status = status;
        response.data = body.data();
        response.dataSize = uint32_t(body.size());
        event::send(EVENT_GS_REQUEST_FINISHED, &response);
    }

    static constexpr uint8_t EVENT_GAME_SERVER_ERROR_ID = 129;
    static void onServerError(uint8_t, void*) { ++sServerErrors; }
    static inline int sServerErrors = 0;
};

} // namespace test
