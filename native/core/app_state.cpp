/*
 * Two independent atomics hold the start number and running flag, so a reader can briefly see a
 * mixed pair.
 */
#include "native/core/app_state.h"

#include <atomic>

namespace app {
namespace {

std::atomic<int> gGeneration{0};
std::atomic<bool> gRunning{false};

} // namespace

int getGeneration() {
    return gGeneration.load();
}

bool isRunning() {
    return gRunning.load();
}

void setRunState(int generation, bool running) {
    gGeneration.store(generation);
    gRunning.store(running);
}

} // namespace app
