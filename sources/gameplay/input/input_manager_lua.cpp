// The input manager's script functions.
#include "native/lua/binding.h"
#include "sources/gameplay/input/input_manager.h"
#include "sources/gameplay/map/map_lua.h"

namespace {

// Registers input manager functions under script names; nearly all bind straight through, so
// scripts read and set the same selection and spawn state as native callers. Clearing the
// selection goes through this wrapper, which selects null and so needs no argument from the
// script.
void unselectObject() {
    input_manager::selectObject(nullptr);
}

} // namespace

KIV_LUA_FUNCTION(input_editorIsBuilderMode, &input_manager::editorIsBuilderMode);
KIV_LUA_FUNCTION(input_editorIsPrebuilderMode, &input_manager::editorIsPrebuilderMode);
KIV_LUA_FUNCTION(input_editorSetPrebuilderMode, &input_manager::editorSetPrebuilderMode);
KIV_LUA_FUNCTION(input_getSelectedObject, &input_manager::getSelectedObject);
KIV_LUA_FUNCTION_IN_BATTLE(input_selectObject, &input_manager::selectObject, outside);
KIV_LUA_FUNCTION(input_selectScrollElem, &input_manager::editorSelectScrollElem);
KIV_LUA_FUNCTION(input_setSpawnType, &input_manager::setSpawnType);
KIV_LUA_FUNCTION(input_setTechType, &input_manager::setTechType);
KIV_LUA_FUNCTION(input_unselectObject, &unselectObject);
