// The offline tutorial: a player without a saved account plays the first tutorial chapters
// without the game server. The mode answers a fixed set of star-base requests from answer files
// of the game data, keeps the progress (finished themes, the buildings placed, the resources held)
// in the protected state file "om", and once the last offline theme is finished lets requests go
// to the server again and rebuilds the offline base in the real one. The state file is outside
// input: its values are checked and clamped before they touch the base. Main thread only.
#pragma once

#include "native/core/plist/elem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GSProtocol {
struct Queue;
struct Request;
} // namespace GSProtocol

namespace offline_mode {

constexpr const char* kStateFile = "om";           // in the documents storage
constexpr uint32_t kDefaultStateKey = 0x6F6D3437u; // the state file's XOR key unless set
constexpr float kAnswerDelay = 0.1f;               // seconds of active time before a local answer

// The state file's key (the ORLQ_OFFLINE_STATE_KEY setting); set before init.
void setStateKey(uint32_t key);
uint32_t getStateKey();

// The requests answered from files, and those answered with an empty body.
constexpr const char* kOwnerEnterPath = "proto_gs_api/star_base/owner/enter";
constexpr const char* kAttackPreviewPath = "proto_gs_api/tutorial/attack/preview";
constexpr const char* kEmptyAnswerPaths[] = {
    "proto_gs_api/star_base/owner/apply_actions",
    "proto_gs_api/tutorial/attack/enter",
    "proto_gs_api/tutorial/attack/apply_actions",
    "proto_gs_api/tutorial/attack/finish",
};

// What a state file may restore at most: the tutorial never gives more, and the base holds no
// more titan or energy than its storages do.
constexpr int kMaxSavedBuildings = 64;
constexpr int kMaxRestoredCrystals = 1000;
constexpr int kMaxRestoredResource = 100000;
constexpr uint32_t kMaxRestoredThemes = 128; // entries of "completed_tutorial" read
// Entries read of "builds", which holds one per building kind; each kind's "others" list is read
// up to kMaxSavedBuildings. The rest of a longer list is left unread with a log line.
constexpr uint32_t kMaxReadBuildEntries = 128;
// A larger state file is refused unread: the program writes a few kilobytes, and a file that
// names a theme more than the cap holds stays far below it.
constexpr uint32_t kMaxStateFileSize = 4u << 20;

void init();     // loads the state ("om"); a new account starts with a fresh one
void shutdown(); // drops what is installed; the state file stays
bool isActive();
bool isCompleted();
bool loadState();
void saveState();
void remove(); // the state and its file go; requests reach the server again
void onError(const char* what);
void complete();
void requestSkip(); // the tutorial is skipped at the next scene

// The request proxy: a handle of a local answer, or null to let the server answer. The handles
// are small numbers, only compared: held until their answer has been sent; a cancelled one is
// announced as cancelled at once and gets no answer.
GSProtocol::Request* proxyCallback(const char* path, GSProtocol::Queue* queue);
bool holdsRequest(const GSProtocol::Request* request);
bool cancelRequest(GSProtocol::Request* request); // false: not a handle of the mode
void onEvent(uint8_t eventId, void* data);
void update(float dt);

// The answer file of an answered path for an answer index.
std::string answerFile(const char* path, int index);
int getOwnerEnterIndex();
int getAttackPreviewIndex();
int getPendingCount();
plist::Elem getState(); // invalid while none is loaded

// The offline base of a state document, checked: entries of unknown or wrong types and of kinds
// that cannot be placed are left out, positions clamped to the map, amounts to the limits above
// (absent amounts are -1: the base keeps its own).
struct SavedBuilding {
    int type;
    int x;
    int y;
};
struct SavedBase {
    std::vector<SavedBuilding> builds;
    int crystals = -1;
    int titan = -1;
    int energy = -1;
};
SavedBase readSavedBase(plist::Elem state);

} // namespace offline_mode
