// The home build-info line: one line of build and device facts at the bottom of the screen, red
// against the production server, yellow against a local network one. Main thread only.
#pragma once

#include "native/tools/simple_string.h"

namespace root {

struct HomeInfoFacts {
    const char* deviceName; // empty: no device line
    const char* baseUrl;    // the game server
    const char* accountId;
    int memLevel, perfLevel; // 0..2; other values read "error"
    const char* textureExtension;
    const char* configSource; // empty: not named
};
SimpleString<256> homeInfoText(const HomeInfoFacts& facts);

// The colour of the line for a server address: 0 default, 1 red (production), 2 yellow (local).
int homeInfoColour(const char* baseUrl);

void updateHomeBuildInfo();
void destroyHomeBuildInfo();
void setHomeInfoVisible(bool visible);
// A Ctrl-click strictly inside the line opens the player's admin-panel page (developer builds).
void onHomeInfoInput(const void* inputEvent);
// Tests: forgets the account and server the admin link was last logged for.
void _resetHomeInfo();

} // namespace root
