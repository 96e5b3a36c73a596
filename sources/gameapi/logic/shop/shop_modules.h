// The shop side of a star base: the module inventory, the mini boosts and the special-offers shop.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"

#include <utility>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
class AttackModeData;
} // namespace game_logic::profile_data
namespace game_logic::modules {
class PlayerModules;
}

namespace gameAPI {

// An active module of the player: its type and its attribute values by attribute number.
struct ActiveModule {
    static constexpr int kHealthAttribute = 1;
    int type = 0;
    std::vector<std::pair<int, float>> attributes;
    // False when the module lacks the attribute.
    bool getAttribute(int attribute, float* value) const {
        for (const auto& entry : attributes)
            if (entry.first == attribute) return *value = entry.second, true;
        return false;
    }
};

class Inventory : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::modules::PlayerModules&) { markLoaded(); }
    // The player's active module of the type; null when there is none.
    const ActiveModule* getActiveModule(int moduleType) const {
        for (const ActiveModule& module : mActive)
            if (module.type == moduleType) return &module;
        return nullptr;
    }
    // Adds an active module as it would be loaded (tests and rewards).
    void addActiveModule(const ActiveModule& module) { mActive.push_back(module); }
    // Asks the server for the player's modules.
    bool requestCurrentModules() {
        recordCall("Inventory::requestCurrentModules", 0);
        return true;
    }

private:
    std::vector<ActiveModule> mActive;
};

struct MiniBoost {
    mini_boosts::MiniBoostRecord record;
    int getValue() const { return int(record.value); }
};

class MiniBoosts : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    // The boosts of the profile that count for the mode: the own list, or in an attack or replay
    // the attack data's.
    void load(int mode, const game_logic::profile_data::ProfileData* profile,
              const game_logic::profile_data::AttackModeData* attackData);
    void update(float) {}
    // The active boost with the key; null when there is none.
    MiniBoost* findBoost(const mini_boosts::MiniBoostKey& key);
    // Buys the boost of the key (paying: for crystals); its shop comes with the shop module.
    void buy(const mini_boosts::MiniBoostKey& key, bool paying) {
        recordCall("MiniBoosts::buy", key.param, key.target, int(paying));
    }
    // Adds a boost as it would be loaded (tests and rewards).
    void addBoost(const mini_boosts::MiniBoostRecord& record) { mBoosts.push_back({record}); }
    // The configured duration of the boost with the key, in seconds; 0 when none is known.
    int getBoostDuration(const mini_boosts::MiniBoostKey& key) const {
        for (const auto& entry : mDurations)
            if (entry.first == key) return entry.second;
        return 0;
    }
    // Sets the duration of a key as the boosts' configuration would give it.
    void setBoostDuration(const mini_boosts::MiniBoostKey& key, int seconds) {
        mDurations.push_back({key, seconds});
    }

private:
    std::vector<MiniBoost> mBoosts;
    std::vector<std::pair<mini_boosts::MiniBoostKey, int>> mDurations;
};

namespace special_offers_shop {
void load();
void reset();
bool isActive();
bool isLoaded();
void onItemPurchased(const char* purchaseItem, const char* transactionId);
} // namespace special_offers_shop

} // namespace gameAPI
