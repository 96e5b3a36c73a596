// The root's own start-up steps beside its module list: the hooks it installs into the platform
// table and the pages, the first-run marker, the device statistics, the storage statistics and
// what the second stage (the initial loading is complete) adds. Main thread only.
#pragma once

#include <cstdint>

namespace root {

constexpr const char* kFirstRunMarker = "4.0.1.installed"; // in the documents storage
constexpr const char* kFirstRunMarkerContent = "yay!";     // 4 bytes, no terminator
constexpr const char* kUpdateContent = "update_4.0.1";
constexpr int kAssertionTextSize = 4096; // 4,095 characters and the terminator
constexpr int kNumConfigs = 51;          // 4 engine and 47 game configs

// The assertion display, the background lifetime and the Lua error display.
void installHooks();
void removeHooks();

// The blocking boxes of assertion reports and Lua errors show only while this switch is on. It
// starts as the build's KIV_ERROR_BOXES option (off unless asked for, whatever NDEBUG says); off,
// a report stays in the log with its script traceback and play goes on.
void setErrorBoxes(bool on);
bool getErrorBoxes();

// Shows an engine assertion in a message box "Assertion fault" while the boxes are on; off the main
// thread only the log (written by the assertion itself) has it.
void showAssertion(const char* file, int line, const char* expression, const char* luaTraceback);
// Seconds the application may keep running in the background: 0 without a star base, else the
// star base's answer, which outside a battle and a content download is getRunInBackgroundTime.
int getBackgroundLifetime();
// The main config's "network.run_in_bg", 0 when absent.
int getRunInBackgroundTime();

// A script error: reported to the analytics, counted, logged, and shown while the boxes are on
// unless a Lua error box is open.
void onLuaError(const char* text);
int getLuaErrorCount();

// A first run of this version (no marker) resets the texture cache and writes the marker; a
// failed write is reported as the assertion "res" and the start goes on.
void checkFirstRun();
// All configs must be registered.
void checkConfigCount();
// The device's levels (rated by a start and stop of the performance manager), memory, network,
// largest texture and texture format, handed to the platform's report parameters.
void reportDeviceStatistics();
// The free space of the persistent storage and the documents in whole MiB, logged.
void logStorageStatistics();

// The profiler overlay shows the drawn-sprite statistic below its frame rate.
void setupProfilerOverlay();

// Hosts that run a web mini game while content downloads ask for the faster download and the
// profile's mini-game mode; no mini game runs on this platform.
bool isWebMiniGameRunning();
void applyWebMiniGameMode();
// A host's mini game started: the paused start-up goes on with the content download.
void _onWebMiniGameStarted();
// A host's mini game ended: the second stage runs.
void _onWebMiniGameFinished();

// The second stage's own steps, run once when the application may start: the start funnel event
// (once per process), the sounds config again, the update content and the click sound.
void initialLoadingComplete();
// Closes the update content the second stage opened.
void closeUpdateContent();

// Tests: the Lua error count and box, the funnel mark and the admin link last logged go back to
// their start values.
void _resetStartState();

} // namespace root
