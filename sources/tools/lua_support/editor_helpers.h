// The script classes of the base editor: its facade EditorHelper (class functions only) and the
// stock entry StarBaseEditor_BuildInfo, handed to scripts as a copy.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"

namespace lua_support {
struct EditorHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::EditorHelper, "EditorHelper");
KIV_LUA_CLASS(gameAPI::StarBaseEditor::BuildInfo, "StarBaseEditor_BuildInfo");
