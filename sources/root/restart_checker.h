// The restart checker: after the application spent longer in the background than the star base
// may live there, the game side restarts (and asks the server for the base again) at the first
// frame without running loads. Main thread only.
#pragma once

#include <cstdint>

namespace GameRestartChecker {

constexpr int kDefaultTimeout = 5; // seconds, "network.starbase_lifetime_in_bg" when absent

// What the checker reads and does; the program's by default, tests install their own.
struct Environment {
    bool (*isActive)(); // the application is in the foreground
    int64_t (*now)();   // seconds since 1970
    bool (*hasStarBase)();
    bool (*isBusy)();      // resources load or the static content is queried or downloaded
    void (*cancelLoads)(); // asks running loads and downloads to stop
    void (*blockActions)();
    void (*restartGame)();
};
void setEnvironment(const Environment* environment); // null restores the program's

void init(int queue, int timeout);
void shutdown();
void arm(bool armed);     // the application went to the background
void resetInactiveTime(); // the scene of a star base is built: the inactive time starts now
bool takeRestartedFlag(); // also the star base's fresh-start hook while the checker runs
void updateHandler(float dt);
bool isArmed();
bool isRestarting();

// The configured background lifetime of the star base.
int configuredTimeout();

} // namespace GameRestartChecker
