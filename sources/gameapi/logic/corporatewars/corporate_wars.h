// The corporation war of the current star base.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class CorporateWars : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }
    int32_t getSelectedBase() const { return mSelectedBase; } // the war base chosen for the attack
    void setSelectedBase(int32_t base) { mSelectedBase = base; }
    // The current attack target came from the corporation war request.
    static void setWarAttack(bool warAttack) { sWarAttack = warAttack; }
    static bool isWarAttack() { return sWarAttack; }

private:
    int32_t mSelectedBase = 0;
    static inline bool sWarAttack = false;
};

} // namespace gameAPI
