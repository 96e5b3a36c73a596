// The application root: starts the game's modules in a fixed order when the platform layer is up
// and stops the started ones, in a stop order of its own, when its run loop ends.
#pragma once

namespace root {

// Developer builds (no NDEBUG) carry the developer's tools: hot keys and the admin-panel link.
#ifdef NDEBUG
constexpr bool kDeveloperBuild = false;
#else
constexpr bool kDeveloperBuild = true;
#endif

struct Module {
    const char* name;
    void (*init)();
    void (*shutdown)();
};

// False when the texture test refused the start (the modules after it did not start).
bool init();
void shutdown();

// The game's Vary queues (9 root, 12 game effects, 15 particles, 14 attack log, 16 game tools):
// made and destroyed with the root (its "vary queues" module).
void createVaryQueues();
void destroyVaryQueues();

// The page a restart of the game side opens.
constexpr const char* kHudScript = "scripts/ui/HUD.lua";
constexpr int kHudLayer = 10000;

// A restart of the game side. Both close the pages and with them the script state: asked while a
// call into that state runs, they are done in the order asked once the outermost call has
// returned, at the safe point.
void startGame();
// Takes the game side down until the next restart: the pages (with a star base) and the profile.
void stopGameSide();
// Once the program is ending (the run loop has returned, or the root has stopped), both are
// dropped with one line until the next start.
void _forgetStop(); // tests: restarts are done again, as after the next start

} // namespace root
