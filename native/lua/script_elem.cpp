#include "native/lua/script_elem.h"

#include "native/core/file.h"
#include "native/core/plist/element.h"
#include "native/lua/state_objects.h"
#include "native/tools/tools.h"

#include <string>

namespace luaKiv {

plist::Elem ScriptElem::get() const {
    if (owner.isSet() && !resolveHandle(owner)) return plist::Elem();
    return plist::Elem(plist::Element::resolve(ref));
}

bool freeScriptTree(const ScriptElem& value) {
    plist::Elem elem = value.get();
    if (!elem.isValid() || !value.owner.isSet() || resolveHandle(value.owner) != elem.getElement())
        return false;
    detachObject(elem.getElement());
    elem.destroy();
    return true;
}

} // namespace luaKiv

namespace {

using luaKiv::ScriptElem;

// Results keep the owner of the element they came from.
ScriptElem derived(const ScriptElem& from, plist::Elem elem) {
    return ScriptElem(elem, from.owner);
}

// Adds through the script; a member of the same name is replaced, and values of it go invalid.
template <class... V>
ScriptElem added(ScriptElem& e, const char* key, plist::Elem (plist::Elem::*add)(const char*, V...) const,
                 V... v) {
    return derived(e, (e.get().*add)(key, v...));
}

// clang-format off
bool isValid(ScriptElem& e) { return e.get().isValid(); }
int getType(ScriptElem& e) { return e.get().getType(); }
const char* getName(ScriptElem& e) { return e.get().getName(); }
unsigned int getNumElems(ScriptElem& e) { return e.get().getNumElems(); }
bool getBool(ScriptElem& e) { return e.get().getBool(false); }
int getInt(ScriptElem& e) { return e.get().getInt(0); }
float getFloat(ScriptElem& e) { return e.get().getFloat(0.0f); }
const char* getString(ScriptElem& e) { return e.get().getString(""); }
ScriptElem getElem(ScriptElem& e, const char* key) { return derived(e, e.get().getElement(key)); }
ScriptElem getElemByPath(ScriptElem& e, const char* path) { return derived(e, e.get().getElementByPath(path)); }
ScriptElem addArray(ScriptElem& e, const char* key) { return added(e, key, &plist::Elem::addArray); }
ScriptElem addDict(ScriptElem& e, const char* key) { return added(e, key, &plist::Elem::addDict); }
ScriptElem addBool(ScriptElem& e, const char* key, bool v) { return added(e, key, &plist::Elem::addBool, v); }
ScriptElem addInt(ScriptElem& e, const char* key, int v) { return added<int32_t>(e, key, &plist::Elem::addInt, v); }
ScriptElem addFloat(ScriptElem& e, const char* key, float v) { return added(e, key, &plist::Elem::addFloat, v); }
ScriptElem addString(ScriptElem& e, const char* key, const char* v) { return added(e, key, &plist::Elem::addString, v); }
// clang-format on

// Frees the tree only when this value holds the root of a tree the script owns: a child still
// sits in its parent's table and a lent tree belongs to its lender, so there the value is only
// made invalid. Every other value of the freed tree reads as invalid from then on.
void clear(ScriptElem& e) {
    const bool valid = e.get().isValid();
    if (!luaKiv::freeScriptTree(e) && valid)
        KIV_LOG_WARNING(
            "Elem:clear on an element that is not the root of a script-owned tree; only the value is "
            "cleared\n");
    e.ref = plist::ElementRef{};
}

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(ScriptElem, value);
KIV_LUA_METHOD(ScriptElem, isValid, &isValid);
KIV_LUA_METHOD(ScriptElem, getType, &getType);
KIV_LUA_METHOD(ScriptElem, getName, &getName);
KIV_LUA_METHOD(ScriptElem, getNumElems, &getNumElems);
KIV_LUA_METHOD(ScriptElem, getBool, &getBool);
KIV_LUA_METHOD(ScriptElem, getInt, &getInt);
KIV_LUA_METHOD(ScriptElem, getFloat, &getFloat);
KIV_LUA_METHOD(ScriptElem, getString, &getString);
KIV_LUA_METHOD(ScriptElem, getElem, &getElem);
KIV_LUA_METHOD(ScriptElem, getElemByPath, &getElemByPath);
KIV_LUA_METHOD(ScriptElem, addArray, &addArray);
KIV_LUA_METHOD(ScriptElem, addDict, &addDict);
KIV_LUA_METHOD(ScriptElem, addBool, &addBool);
KIV_LUA_METHOD(ScriptElem, addInt, &addInt);
KIV_LUA_METHOD(ScriptElem, addFloat, &addFloat);
KIV_LUA_METHOD(ScriptElem, addString, &addString);
KIV_LUA_METHOD(ScriptElem, clear, &clear);

// Paths from scripts name plain files inside a storage (never stNone, absolute or "..").
bool isScriptPath(int storage, const char* path) {
    file::Path full;
    return file::getCheckedFullPath(storage, path, full);
}

// After the state's close: freed as Elem:clear frees it.
void endScriptDocument(void* object) {
    auto* root = static_cast<plist::Element*>(object);
    luaKiv::detachObject(root);
    plist::Elem(root).destroy();
}

luaKiv::StateClass
    gScriptDocuments("documents", 8192,
                     "far above what a page keeps: its settings, its lists and its popups' information",
                     "Elem:clear", &endScriptDocument);

// The tree make gives, made once the state has room for one more document and handed to it; an
// invalid element, with nothing made, at the cap.
template <class Make> ScriptElem ownedTree(const char* factory, Make&& make) {
    plist::Element* root = luaKiv::makeForState(gScriptDocuments, factory, make);
    if (!root) return ScriptElem{};
    return ScriptElem(plist::Elem(root), luaKiv::findObjectHandle(root));
}

// A new document, or nil for none (past the cap), as the other classes' factories answer.
struct NewDocument {
    ScriptElem elem;
};

NewDocument plistCreateNewDict() {
    // Charged as what scripts keep, piece by piece as the script fills it.
    return {ownedTree("plist_createNewDict",
                      [] { return plist::createKeptOnHeap(plist::tDict, plist::Kept::scripts); })};
}

ScriptElem plistLoadFromFile(const char* path, int storage) {
    if (!isScriptPath(storage, path)) return ScriptElem{};
    return ownedTree("plist_loadFromFile",
                     [&] { return tools::loadPlistFromFile(path, storage, plist::Kept::scripts); });
}

bool plistSaveToFile(const char* path, int storage, plist::Elem root, bool binary) {
    if (!isScriptPath(storage, path) || !file::isWritableStorage(storage) ||
        !file::scriptMayTouch(storage, path, "plist_saveToFile"))
        return false;
    // Only what plist_loadFromFile takes within the scripts' whole share is written; a refusal is the
    // save's one line. That load comes later, under what the scripts hold then, and may still refuse
    // the file: it gives an invalid element and leaves the file as it is.
    return tools::savePlistToFile(path, storage, root.getElement(), binary, plist::Kept::scripts);
}

ScriptElem plistGetElemByIndex(ScriptElem elem, int index) {
    if (index < 0) return ScriptElem{};
    return derived(elem, elem.get().getElementAt(uint32_t(index)));
}

std::string plistElemToString(plist::Elem elem) {
    return plist::elemToString(elem);
}

} // namespace

template <> struct luaKiv::ToLua<NewDocument> {
    static int push(lua_State* L, const NewDocument& document) {
        if (document.elem.get().isValid()) return toLua(L, document.elem);
        lua_pushnil(L);
        return 1;
    }
};
template <> struct luaKiv::LuaKind<NewDocument> { static constexpr const char* kKind = "o:Elem"; };

KIV_LUA_FUNCTION(plist_createNewDict, &plistCreateNewDict);
KIV_LUA_FUNCTION(plist_loadFromFile, &plistLoadFromFile);
KIV_LUA_FUNCTION(plist_saveToFile, &plistSaveToFile);
KIV_LUA_FUNCTION(plist_getElemByIndex, &plistGetElemByIndex);
KIV_LUA_FUNCTION(plist_elemToString, &plistElemToString);
