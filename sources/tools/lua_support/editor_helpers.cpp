// The base editor's facade for scripts (EditorHelper) with its stock entries
// (StarBaseEditor_BuildInfo, handed out as copies), and the getters and casts of garbage,
// decorations and heroes. The editor works on the current base, meant to be in the editor mode;
// without a base it answers false, 0, nil or (0, 0) and logs a line.
#include "sources/tools/lua_support/editor_helpers.h"

#include "native/core/log.h"
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameapi/logic/heroes/hero_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

namespace lua_support {
// An editor stock entry, or none (nil for scripts).
struct EditorEntry {
    // While this is false, info holds only a value-initialised filler; push tests found first and
    // never reads info in that case, and other code must do the same.
    bool found;
    gameAPI::StarBaseEditor::BuildInfo info;
};
} // namespace lua_support

// Lets a function return an entry by value and still answer nil. The nil branch pushes one value
// and returns 1, the number of results on the stack.
template <> struct luaKiv::ToLua<lua_support::EditorEntry> {
    static int push(lua_State* L, const lua_support::EditorEntry& entry) {
        if (entry.found) return luaKiv::toLua(L, entry.info);
        lua_pushnil(L);
        return 1;
    }
};
// The text after "o:" repeats the script name given to BuildInfo in the header, so renaming the
// class there means changing it here too.
template <> struct luaKiv::LuaKind<lua_support::EditorEntry> {
    static constexpr const char* kKind = "o:StarBaseEditor_BuildInfo";
};

using gameAPI::Decoration;
using gameAPI::Garbage;
using gameAPI::Hero;
using lua_support::EditorHelper;
using BuildInfo = gameAPI::StarBaseEditor::BuildInfo;

namespace editor_facades {

using gameAPI::StarBase;
using lua_support::EditorEntry;

// The current base; without one the call is logged by name.
StarBase* base(const char* call) {
    // The base is looked up anew at each call and not kept, so a facade does not work on a base
    // that was replaced between two script calls. The name passed in is the script's function
    // name, which can differ from the C++ one: isAllInstalled passes "isAllBuildingsInstalled".
    StarBase* starBase = gameAPI::getStarBase();
    if (!starBase) KIV_LOG_WARNING("EditorHelper.%s: no star base\n", call);
    return starBase;
}

int groupSize(int group) {
    StarBase* starBase = base("getGroupSize");
    return starBase ? starBase->editorGetGroupSize(group) : 0;
}
// Two cases end in nil: no base, which is logged, and a null answer from the editor for this group
// and index, which is not logged here. The entry is copied out at once, so the result does not
// depend on how long the editor keeps the one it pointed to.
EditorEntry groupBuilding(int group, int index) {
    StarBase* starBase = base("getGroupBuilding");
    const BuildInfo* info = starBase ? starBase->editorGetGroupBuilding(group, index) : nullptr;
    return info ? EditorEntry{true, *info} : EditorEntry{false, {}};
}
math::Vec2 position(bool isDecor, int uid) {
    StarBase* starBase = base("getPosition");
    return starBase ? starBase->editorGetPosition(isDecor, uid) : math::Vec2(0, 0);
}
// True only when the object was placed and its placement sent.
bool build(bool isDecor, int uid) {
    StarBase* starBase = base("build");
    return starBase && starBase->editorBuild(isDecor, uid);
}
bool isAllInstalled() {
    StarBase* starBase = base("isAllBuildingsInstalled");
    return starBase && starBase->editorIsAllBuildingsInstalled();
}
// The result says only that there was a base to pass the call to, through the pointer's conversion
// to bool; it carries no outcome of the publishing. The same holds for remove, removeAll, reset
// and resetPositions, whereas build and isAllInstalled return the editor's own answer.
bool publish() {
    StarBase* starBase = base("publish");
    if (starBase) starBase->editorPublish();
    return starBase;
}
bool remove(bool isDecor, int uid) {
    StarBase* starBase = base("remove");
    if (starBase) starBase->editorRemove(isDecor, uid);
    return starBase;
}
bool removeAll() {
    StarBase* starBase = base("removeAll");
    if (starBase) starBase->editorRemoveAll();
    return starBase;
}
bool reset() {
    StarBase* starBase = base("reset");
    if (starBase) starBase->editorReset();
    return starBase;
}
bool resetPositions() {
    StarBase* starBase = base("resetPositions");
    if (starBase) starBase->editorResetPositions();
    return starBase;
}

// This and the other entry getters read the script's own copy, so they answer as of the
// getGroupBuilding call that made it; a script must ask for the entry again to see later changes.
int entryType(BuildInfo& info) {
    return info.objectType;
}
int entryLevel(BuildInfo& info) {
    return info.level;
}
int entryUid(BuildInfo& info) {
    return info.uid;
}
bool entryIsDecor(BuildInfo& info) {
    return info.isDecor;
}
bool entryIsUpgrade(BuildInfo& info) {
    return info.isUpgrade;
}

// Returned by value: the script gets the position of this moment, which does not follow the object
// afterwards. decorationPosition works alike.
math::Vec2 garbagePosition(Garbage& garbage) {
    return garbage.getPosition();
}
// The binding has already converted the receiver to Garbage, so handing back its address gives the
// script the same object typed as Garbage, with nothing created.
Garbage* asGarbage(Garbage& garbage) {
    return &garbage;
}
math::Vec2 decorationPosition(Decoration& decoration) {
    return decoration.getPosition();
}
Decoration* asDecoration(Decoration& decoration) {
    return &decoration;
}
// The cast makes the uid unsigned: if a hero answered -1, this would return 4294967295, so a
// script cannot test for a negative number.
uint32_t heroPadUid(Hero& hero) {
    return uint32_t(hero.getHeroPadUID());
}

} // namespace editor_facades

// The names registered here are repeated as texts in the base() calls above; a function renamed
// for scripts needs both changed, or the log will name the old one.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(EditorHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(EditorHelper, getGroupSize, &editor_facades::groupSize);
KIV_LUA_CLASS_FUNCTION(EditorHelper, getGroupBuilding, &editor_facades::groupBuilding);
KIV_LUA_CLASS_FUNCTION(EditorHelper, getPosition, &editor_facades::position);
KIV_LUA_CLASS_FUNCTION(EditorHelper, build, &editor_facades::build);
KIV_LUA_CLASS_FUNCTION(EditorHelper, isAllBuildingsInstalled, &editor_facades::isAllInstalled);
KIV_LUA_CLASS_FUNCTION(EditorHelper, publish, &editor_facades::publish);
KIV_LUA_CLASS_FUNCTION(EditorHelper, remove, &editor_facades::remove);
KIV_LUA_CLASS_FUNCTION(EditorHelper, removeAll, &editor_facades::removeAll);
KIV_LUA_CLASS_FUNCTION(EditorHelper, reset, &editor_facades::reset);
KIV_LUA_CLASS_FUNCTION(EditorHelper, resetPositions, &editor_facades::resetPositions);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(BuildInfo, memberOwned);
KIV_LUA_METHOD(BuildInfo, getType, &editor_facades::entryType);
KIV_LUA_METHOD(BuildInfo, getLevel, &editor_facades::entryLevel);
KIV_LUA_METHOD(BuildInfo, getUid, &editor_facades::entryUid);
KIV_LUA_METHOD(BuildInfo, isDecor, &editor_facades::entryIsDecor);
KIV_LUA_METHOD(BuildInfo, isUpgrade, &editor_facades::entryIsUpgrade);

// Garbage, Decoration and Hero register their methods in the in-battle form, marked outside, while
// EditorHelper and BuildInfo use the plain form.
KIV_LUA_REGISTER_CLASS(Garbage);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getPosition, &editor_facades::garbagePosition, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getDecal, &Garbage::getDecal, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getSprite, &Garbage::getSprite, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, getPhantomDronePadDroneUID, &Garbage::getPhantomDronePadDroneUID, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, hasFallen, &Garbage::hasFallen, outside);
KIV_LUA_METHOD_IN_BATTLE(Garbage, asGarbage, &editor_facades::asGarbage, outside);

KIV_LUA_REGISTER_CLASS(Decoration);
KIV_LUA_METHOD_IN_BATTLE(Decoration, getPosition, &editor_facades::decorationPosition, outside);
KIV_LUA_METHOD_IN_BATTLE(Decoration, asDecoration, &editor_facades::asDecoration, outside);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Hero, memberOwned);
KIV_LUA_METHOD_IN_BATTLE(Hero, getHeroPadUID, &editor_facades::heroPadUid, outside);
KIV_LUA_METHOD_IN_BATTLE(Hero, getReceiveDamage, &Hero::getReceiveDamage, outside);
