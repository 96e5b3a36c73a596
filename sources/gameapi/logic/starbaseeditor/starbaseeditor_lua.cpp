// The script class StarBaseEditor: the editor's build group of a building type, from the class table.
#include "native/lua/binding.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"

KIV_LUA_CLASS(gameAPI::StarBaseEditor, "StarBaseEditor");

namespace starbaseeditor_lua {

using gameAPI::StarBaseEditor;

// Every value outside the tower, wall and resource types, out of range included, is a building.
int buildGroup(int buildingType) {
    return StarBaseEditor::getBuildGroup(buildingType);
}

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(StarBaseEditor, memberOwned);
KIV_LUA_CLASS_FUNCTION(StarBaseEditor, getBuildGroup, &buildGroup);

} // namespace starbaseeditor_lua
