// What the program sets before the platform starts: the operator's settings from the environment
// (the servers' addresses, the certificate bundles, the built-in keys and salt, the swap interval;
// the README lists them) and the window operations of the developer hot keys.
#pragma once

namespace orlq {

// Applied before the engine starts: its start already asks the define service and the game
// server. False, logged, when a setting cannot be applied: the program then stops rather than
// fall back to the built-in servers the operator meant to replace.
bool applySettings();
void installWindowCalls();

} // namespace orlq
