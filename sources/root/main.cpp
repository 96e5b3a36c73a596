// Program entry: applies the operator's settings from the environment, then hands control to the
// platform layer with the game's caption, window size and its start and stop callbacks.
#include "platform/kiv_win32.h"
#include "sources/root/program_settings.h"
#include "sources/root/root.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

} // namespace

int main() {
    if (!orlq::applySettings()) return 1;
    orlq::installWindowCalls();
    return kiv_win32::main("ORLQ v4.0.1", kWidth, kHeight, kWidth, kHeight, &root::init, &root::shutdown);
}
