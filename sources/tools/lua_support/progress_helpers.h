// The script classes of the progress screens: AchievementsHelper (the current base's achievements
// and their rewards), TutorialHelper and TutorialManagerHelper (the tutorial and its themes) and
// UnlocksHelper (the state of each unlock). Their methods ignore self.
#pragma once

#include "native/lua/binding.h"

namespace lua_support {
struct AchievementsHelper {};
struct TutorialHelper {};
struct TutorialManagerHelper {};
struct UnlocksHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::AchievementsHelper, "AchievementsHelper");
KIV_LUA_CLASS(lua_support::TutorialHelper, "TutorialHelper");
KIV_LUA_CLASS(lua_support::TutorialManagerHelper, "TutorialManagerHelper");
KIV_LUA_CLASS(lua_support::UnlocksHelper, "UnlocksHelper");
