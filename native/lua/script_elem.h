// The script class Elem: a plist element handle as a script value. A value names its element by
// a generation-checked identity, checked on every use, and carries the checked handle of what
// keeps its tree alive (the script-owned root, or the object that lent it): once the element is
// destroyed (replaced, cleared) or its owner is gone, the value reads as an invalid element.
#pragma once

#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/lua/binding.h"

namespace luaKiv {

struct ScriptElem {
    plist::ElementRef ref;
    ObjectHandle owner; // unset: the tree's life is native code's business

    ScriptElem() = default;
    ScriptElem(plist::Elem elem, ObjectHandle owner = {})
        : ref(elem.isValid() ? elem.getElement()->getRef() : plist::ElementRef{}), owner(owner) {}

    // The element, or an invalid handle once it is gone or its owner is.
    plist::Elem get() const;
};

// Frees the tree when the value holds the root of a tree the script owns (every value of it reads
// as invalid from then on); false, and nothing freed, for any other value.
bool freeScriptTree(const ScriptElem& value);

} // namespace luaKiv

KIV_LUA_CLASS(luaKiv::ScriptElem, "Elem");

// Native code passes and receives plain plist::Elem handles.
template <> struct luaKiv::ToLua<plist::Elem> {
    static int push(lua_State* L, const plist::Elem& elem) {
        return toLua(L, ScriptElem{elem, ObjectHandle{}});
    }
};
template <> struct luaKiv::FromLua<plist::Elem> {
    static plist::Elem get(lua_State* L, int index) { return FromLua<ScriptElem>::get(L, index).get(); }
};
template <> struct luaKiv::LuaKind<plist::Elem> { static constexpr const char* kKind = "o:Elem"; };
