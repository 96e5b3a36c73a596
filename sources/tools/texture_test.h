// A developer tool that checks the downloadable textures of one memory level: it switches the
// performance manager to the level, deletes the downloaded content, lets the scripts queue every
// resource, downloads it, then loads and creates every texture of every downloaded archive and
// reports sizes, time, progress and failures to the script table "TestToolsHUD".
#pragma once

#include <cstdint>
#include <string>

namespace texture_test {

constexpr uint8_t kEventStaticContentInfo = 139; // the performance manager's content query answered
constexpr int kNumMemLevels = 3; // "low", "med", "high"

// What the tool needs of the performance manager, which installs it when it starts.
struct PerfManagerCalls {
    int (*getMemLevel)();
    void (*setMemLevel)(int level);
    void (*queryContent)(); // answered with kEventStaticContentInfo
    void (*cancelDownload)();
};
void setPerfManagerCalls(const PerfManagerCalls* calls); // null removes them

bool init(); // true: start-up goes on
void onInitialLoadingComplete();
void shutdown(); // stops listening

// Starts a test of the memory level (0..2); false, logged, for another level or without the
// performance manager.
bool start(int memLevel);
void onEvent(uint8_t eventId, void* data);
void run(); // the checks of every downloaded archive, then the final report
// Loads and creates one texture of the game data; a name of no texture type passes. The bytes
// of a created texture are added to totalBytes; a failure's text goes to error.
bool testTexture(const char* name, int64_t* totalBytes, std::string* error);

} // namespace texture_test
