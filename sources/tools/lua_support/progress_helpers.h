// The script classes of the progress screens: AchievementsHelper (the current base's achievements
// and their rewards), QuestsHelper (its quests, and the class Quest of each), TutorialHelper and
// TutorialManagerHelper (the tutorial and its themes) and UnlocksHelper (the state of each
// unlock). The helpers' methods ignore self.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/quests/quest.h"

namespace lua_support {
struct AchievementsHelper {};
struct QuestsHelper {};
struct TutorialHelper {};
struct TutorialManagerHelper {};
struct UnlocksHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::AchievementsHelper, "AchievementsHelper");
KIV_LUA_CLASS(lua_support::QuestsHelper, "QuestsHelper");
KIV_LUA_CLASS(gameAPI::Quest, "Quest");
KIV_LUA_CLASS(lua_support::TutorialHelper, "TutorialHelper");

namespace gameAPI {
// A quest reaches scripts once they first get it; its handle goes dead when it is destroyed.
luaKiv::ObjectHandle attachForScripts(Quest* quest);
} // namespace gameAPI
KIV_LUA_CLASS(lua_support::TutorialManagerHelper, "TutorialManagerHelper");
KIV_LUA_CLASS(lua_support::UnlocksHelper, "UnlocksHelper");
