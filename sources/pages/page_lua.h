// The script class of the game's pages: scripts get a page (a popup found by its root element) and
// may hand it on wherever an interface listener is expected.
#pragma once

#include "native/ui/script/script_ui.h"
#include "sources/pages/base_page.h"

KIV_LUA_CLASS(BasePage, "BasePage", UIElement::Listener);

namespace page_lua {

// A number argument read with the "number" warning; saturated to 32 bits.
struct Number {
    int32_t value;
};
// A text argument that may be nil (null) without a warning.
struct OptionalText {
    const char* text;
};

} // namespace page_lua

template <> struct luaKiv::FromLua<page_lua::Number> {
    static page_lua::Number get(lua_State* L, int index) {
        return {truncateToInt32(readNumber(L, index, "number"))};
    }
};

template <> struct luaKiv::FromLua<page_lua::OptionalText> {
    static page_lua::OptionalText get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index)) return {nullptr};
        return {FromLua<const char*>::get(L, index)};
    }
};
template <> struct luaKiv::LuaKind<page_lua::Number> { static constexpr const char* kKind = "n"; };
template <> struct luaKiv::LuaKind<page_lua::OptionalText> { static constexpr const char* kKind = "s"; };
