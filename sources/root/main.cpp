// Program entry: hands control to the platform layer with the game's caption, window size and
// its start and stop callbacks.
#include "platform/kiv_win32.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

// The game's start and stop; the game's modules join here as they are built.
bool rootInit() {
    return true;
}

void rootExit() {}

} // namespace

int main() {
    return kiv_win32::main("ORLQ v4.0.1", kWidth, kHeight, kWidth, kHeight, &rootInit, &rootExit);
}
