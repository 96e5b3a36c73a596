// Game-side tools the model calls: the scheduled restart of the game side.
#pragma once

namespace game_tools {

// Schedules one restart of the game side (reload from the server) on the root update queue;
// calls before it runs join it. It runs outside the caller, so the caller may be destroyed by it.
void restartGame();
bool isRestartScheduled();

} // namespace game_tools
