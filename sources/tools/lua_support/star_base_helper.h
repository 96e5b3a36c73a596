// The script facade StarBaseHelper: class-level functions acting on the current star base. Between
// scenes there is none: a strict function reports "gStarBase != nullptr" and answers its fallback
// (the neutral value of its result unless its row says otherwise); a tolerant one logs a line
// and answers its own fallback.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <type_traits>

namespace gameAPI {
struct StarBaseHelper {};
} // namespace gameAPI

KIV_LUA_CLASS(gameAPI::StarBaseHelper, "StarBaseHelper");

namespace star_base_helper {
luaKiv::BattleMoment battleMoment(); // of the current star base (gameAPI::battleMoment)
} // namespace star_base_helper

// The facade is a battle's: each of its rows says what it does in a battle.
template <> struct luaKiv::BattleRows<gameAPI::StarBaseHelper> {
    static BattleMoment momentNow() { return star_base_helper::battleMoment(); }
};

namespace star_base_helper {

using gameAPI::StarBase;

StarBase* strictBase();                       // reported when there is none
StarBase* tolerantBase(const char* function); // logged when there is none

// The fallback of a result without a star base: 0, false, null or "".
struct Neutral {};
template <class R, auto Fallback> R fallback() {
    if constexpr (!std::is_same_v<std::remove_cv_t<decltype(Fallback)>, Neutral>)
        return R(Fallback);
    else if constexpr (std::is_same_v<R, const char*>)
        return "";
    else
        return R{};
}

// Strict<Fn, Fallback>::call: Fn on the current star base, which is a member function of the star
// base or a function taking it first; the fallback without one.
template <auto Fn, auto Fallback = Neutral{}> struct Strict;
template <class R, class... A, R (StarBase::*Fn)(A...), auto Fallback> struct Strict<Fn, Fallback> {
    static R call(A... a) {
        (void)&luaKiv::Forwards<&Strict::call, Fn>::registrar;
        StarBase* base = strictBase();
        if constexpr (std::is_void_v<R>) {
            if (base) (base->*Fn)(a...);
        } else {
            return base ? (base->*Fn)(a...) : fallback<R, Fallback>();
        }
    }
};
template <class R, class... A, R (StarBase::*Fn)(A...) const, auto Fallback> struct Strict<Fn, Fallback> {
    static R call(A... a) {
        (void)&luaKiv::Forwards<&Strict::call, Fn>::registrar;
        StarBase* base = strictBase();
        return base ? (base->*Fn)(a...) : fallback<R, Fallback>();
    }
};
template <class R, class... A, R (*Fn)(StarBase&, A...), auto Fallback> struct Strict<Fn, Fallback> {
    static R call(A... a) {
        (void)&luaKiv::Forwards<&Strict::call, Fn>::registrar;
        StarBase* base = strictBase();
        if constexpr (std::is_void_v<R>) {
            if (base) Fn(*base, a...);
        } else {
            return base ? Fn(*base, a...) : fallback<R, Fallback>();
        }
    }
};

} // namespace star_base_helper
