// The attack side of a star base: the live attack or replay state, match logs, revenge,
// corporation wars, war games and recruiting.
#pragma once

#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"

#include <cstdint>

namespace game_logic::profile_data {
class ProfileData;
class AttackModeData;
} // namespace game_logic::profile_data

namespace gameAPI {

#define KIV_ATTACK_MODULE(Name)                                                                              \
    class Name : public StarBaseModule {                                                                     \
    public:                                                                                                  \
        using StarBaseModule::StarBaseModule;                                                                \
        void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }                            \
    };
KIV_ATTACK_MODULE(Revenge)
KIV_ATTACK_MODULE(WarGames)
#undef KIV_ATTACK_MODULE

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
