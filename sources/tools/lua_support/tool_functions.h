// The scripts' small services without a class of their own (their text, image and file tools
// are game_functions'): time, files and the platform, catalogue lookups over the configs and type tables, and
// the Steam content hand-over. Each is one global function; this header holds what native code and tests
// reach directly.
#pragma once

namespace game {

// The publisher's name copied into the shell's buffer; the buffer keeps its text without one.
const char* getWebPublisherName();
void registerForPushNotifications(); // asks the platform on the first call of the run only
bool hasNewSteamDLC();
bool applySteamDLC(); // always true

// Back to the state of program start (push registration not asked, empty publisher name). Tests only.
void resetToolFunctions();

} // namespace game
