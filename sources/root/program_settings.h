// What the program sets before the platform starts: the operator's settings from the environment
// (ORLQ_DEFINE_URL, ORLQ_SERVER_URL, ORLQ_CA_FILE, ORLQ_OFFLINE_STATE_KEY, ORLQ_SWAP_INTERVAL) and
// the window operations of the developer hot keys.
#pragma once

namespace orlq {

// Applied before the engine starts: its start already asks the define service and the game
// server. False, logged, when a setting cannot be applied: the program then stops rather than
// fall back to the built-in servers the operator meant to replace.
bool applySettings();
void installWindowCalls();

} // namespace orlq
