// Every bound class that derives from another bound class declares it as a base, so that scripts
// may pass its objects where the base is expected; and no class claims a class it does not derive from.
#include "native/lua/script_chat.h"
#include "native/lua/script_elem.h"
#include "native/lua/script_entity.h"
#include "native/lua/script_gamesprite.h"
#include "native/lua/script_material.h"
#include "native/lua/script_render.h"
#include "native/lua/script_response.h"
#include "native/lua/script_sound.h"
#include "native/lua/script_sprite.h"
#include "native/lua/script_time.h"
#include "native/ui/script/script_ui.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars_lua.h"
#include "sources/gameapi/logic/matchlogs/match_log_lua.h"
#include "sources/gameapi/logic/modules/inventory_lua.h"
#include "sources/gameapi/logic/modules/locked_box_lua.h"
#include "sources/gameapi/logic/modules/module_lua.h"
#include "sources/gameapi/logic/modules/supply_packs_lua.h"
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/specialoffers/special_offers_lua.h"
#include "sources/gameapi/logic/surfaces/surfaces_lua.h"
#include "sources/gameapi/logic/wargames/war_games_lua.h"
#include "sources/gameapi/protocol/protocol_action.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/unitpath/unit_path_lua.h"
#include "sources/pages/page_lua.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace script_class_bases_test {

// An empty tag that carries a list of types in its parameters, so a function can deduce the pack
// from an argument without constructing a bound class.
template <class... T> struct Classes {};

// The classes bound in headers, engine and game.
using Bound =
    Classes<Material, Texture, chat::AbstractMessageResponse, GameSound, GameSound::Affector, Entity,
            RenderHelper, Sprite, AnimSprite, kiv_time::TimeDate, GSProtocol::Response, luaKiv::ScriptElem,
            GameSprite, GameSprite::Affector, GameSpriteTemplate, UIElement, UIElement::Listener, UIPImage,
            UIPButton, UIPBar, UIPScaledBg, UIPScroller, UIPSlider, UIPTouchWall, UIPClipRect,
            UIPScreenResizable, Path, GameLuaObject, GamePosition, gameAPI::protocol::Action, gameAPI::Module,
            gameAPI::Inventory, gameAPI::ModulesSupplyPacks, gameAPI::LockedBox, gameAPI::OfferForAdvisor,
            gameAPI::WarGames, gameAPI::WarGames::AttackInfo, gameAPI::CorporateWars,
            gameAPI::CorporateWars::LogoInfo, gameAPI::SpecialOffers, gameAPI::SpecialOffersShopHelper,
            gameAPI::MiniBoostsHelper, gameAPI::Surfaces, gameAPI::AttackInfo, gameAPI::MatchLog,
            gameAPI::PlayerInfo, gameAPI::PlayerLeague, gameAPI::PlayerRank, gameAPI::PlayerRating, BasePage>;

// Each entry reads "Derived -> Base"; a pair on which both sides agree enters neither list.
struct Faults {
    std::vector<std::string> missing; // derived natively, not declared
    std::vector<std::string> claimed; // declared, not derived
    int declared = 0;
};

// Compares two answers for one ordered pair: what the compiler knows from is_base_of and what the
// binding's cast accepts at run time. is_base_of also holds for indirect bases, so a grandparent
// has to be accepted too.
template <class D, class B> void checkPair(Faults& faults) {
    // is_base_of is true for a class and itself, so without this test a class would be checked as
    // its own base.
    if constexpr (!std::is_same_v<D, B>) {
        // Only receives the converted pointer; the verdict is the returned bool.
        void* result = nullptr;
        // The cast only converts the pointer: a null object answers for the class.
        const bool accepted = luaKiv::classInfo<D>()->cast(nullptr, luaKiv::classInfo<B>(), &result);
        const std::string pair =
            std::string(luaKiv::LuaClass<D>::kName) + " -> " + luaKiv::LuaClass<B>::kName;
        if (std::is_base_of_v<B, D> && !accepted) faults.missing.push_back(pair);
        if (!std::is_base_of_v<B, D> && accepted) faults.claimed.push_back(pair);
        faults.declared += accepted ? 1 : 0;
    }
}

// Fixes D and walks B through the whole list. The unnamed argument only lets B be deduced, and the
// comma fold runs left to right, so faults come out in list order.
template <class D, class... B> void checkDerived(Faults& faults, Classes<B...>) {
    (checkPair<D, B>(faults), ...);
}

// Pairs each class with the full list, so both directions are tried: three classes give nine
// pairs, of which the three of a class with itself are skipped.
template <class... D> Faults checkAll(Classes<D...> all) {
    Faults faults;
    (checkDerived<D>(faults, all), ...);
    return faults;
}

TEST(ScriptClassBases, EveryBoundBaseIsDeclaredAndNoOther) {
    const Faults faults = checkAll(Bound{});
    // Comparing with an empty vector makes a failure print the offending pairs.
    EXPECT_EQ(faults.missing, std::vector<std::string>{});
    EXPECT_EQ(faults.claimed, std::vector<std::string>{});
    // Two empty fault lists would also result from a list without related classes; one accepted
    // pair rules that out.
    EXPECT_GE(faults.declared, 1); // AnimSprite -> Sprite
}

} // namespace script_class_bases_test
