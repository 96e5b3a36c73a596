// The shop side of a star base: the module inventory and the special-offers shop; the mini boosts
// come with it.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "sources/gameapi/logic/specialoffers/special_offers_shop.h"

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

} // namespace gameAPI
