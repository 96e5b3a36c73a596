// The script classes Artifact and ArtifactList (metatables "luaL_Artifact", "luaL_ArtifactList").
// A script that keeps an artifact past its removal, or a list past its star base, gets nil from it.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/artifact/artifact_list.h"

KIV_LUA_CLASS(gameAPI::Artifact, "Artifact");
KIV_LUA_CLASS(gameAPI::ArtifactList, "ArtifactList");
