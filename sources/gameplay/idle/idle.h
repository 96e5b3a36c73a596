// Ambient objects of the base view outside the battle (clouds), described by type in an idle
// configuration and placed by the map configuration's "idles" array. They are stepped in queue 13.
// Main thread only.
#pragma once

#include "native/core/plist/elem.h"

namespace idle {

constexpr int kQueue = 13; // GAME_IDLES_VARY_QUEUE

void init(const char* path);        // creates queue 13 and loads the configuration
void create(plist::Elem placement); // the objects of one placement: "type", "x", "y"
void shutdown();                    // destroys the queue with its objects, then the configuration

} // namespace idle
