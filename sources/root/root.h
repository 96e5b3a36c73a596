// The application root: starts the game's modules in a fixed order when the platform layer is up
// and stops them, in the reverse order, when its run loop ends.
#pragma once

namespace root {

struct Module {
    const char* name;
    void (*init)();
    void (*shutdown)();
};

bool init();
void shutdown();

// A restart of the game side.
void startGame();

} // namespace root
