// The profile module: the game API's request queue, the update queue the star base runs in, and
// the one current star base the game model works on (null while none is built). init and
// shutdown start and stop it with the game side; whoever builds a base sets it here.
#pragma once

namespace GSProtocol {
struct Queue;
}

namespace gameAPI {

class StarBase;

namespace profile {

constexpr int kRootVaryQueue = 9;     // "VARY_ROOT_QUEUE", made by the application root
constexpr int kGameAPIVaryQueue = 10; // "VARY_GAME_API_QUEUE", made here: the star base runs in it

// Makes the request queue and update queue 10 and starts the action protocol. Reports a second
// start ("!gInited", "gGameAPIQueue == 0") and then does nothing.
void init();
void shutdown(); // releases the base, then removes both queues; nothing when not started
bool isInited();

// The queue every game-logic request passes to the game-server client; null while stopped.
GSProtocol::Queue* getGameAPIQueue();

StarBase* getStarBase();        // null while there is no base
StarBase* getStarBaseChecked(); // reports "gStarBase != nullptr" when there is none
void setStarBase(StarBase* starBase);
// Forgets the base when it is the current one (called as a base is destroyed).
void releaseStarBase(const StarBase* starBase);

} // namespace profile

// The current base, as the game code reads it everywhere.
inline StarBase* getStarBase() {
    return profile::getStarBase();
}
inline StarBase* getStarBaseChecked() {
    return profile::getStarBaseChecked();
}

} // namespace gameAPI
