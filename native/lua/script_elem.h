// The script class Elem: a plist element handle as a script value. A value carries the handle
// and the checked handle of what keeps its tree alive (the script-owned root, or the object that
// lent it); once that is gone the value reads as an invalid element.
#pragma once

#include "native/core/plist/elem.h"
#include "native/lua/binding.h"

namespace luaKiv {

// Counts the script adds that replaced (and so destroyed) a member of the same name.
uint32_t getReplacementCount();

struct ScriptElem {
    plist::Elem elem;
    ObjectHandle owner;                   // unset: the tree's life is native code's business
    const plist::Element* root = nullptr; // the tree the element was reached from; null: elem is its root
    uint32_t replacements = getReplacementCount(); // when the value was made

    // The element, or an invalid handle once its owner is gone or it left its tree (replaced).
    plist::Elem get() const;
};

// Pushes an element that lives as long as the attached owner object.
int pushElem(lua_State* L, plist::Elem elem, const void* owner);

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
