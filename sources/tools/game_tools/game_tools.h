// Small services of the game: the scheduled restart of the game side, the server's clock, plist
// documents from memory, the sector of an angle, angle stepping, animation frame groups built
// from numbered materials and the player's page in the administration panel.
#pragma once

#include "native/core/platform.h"
#include "native/tools/simple_string.h"

#include <cstdint>
#include <glm/vec2.hpp>

namespace plist {
class Allocator;
class Element;
} // namespace plist

namespace game_tools {

// Schedules one restart of the game side (reload from the server) on the root update queue;
// calls before it runs join it. It runs outside the caller, so the caller may be destroyed by it,
// and waits while the application is inactive.
void restartGame();
bool isRestartScheduled();

// Seconds since 1970 on the server's clock once an answer has set it, else on the local clock.
int64_t getServerTime();

// The document in data, or null: a failure is reported to analytics as "file:line, what" with the
// caller's source file name (without its folders), line and description.
plist::Element* loadPlistFromMemory(const void* data, uint32_t size, plist::Allocator* allocator,
                                    const char* what, const char* file, int line);
// The text of such a report: "file:line, what", the file's folders left out.
SimpleString<512> plistLoadReport(const char* what, const char* file, int line);

// Steps the angle from (degrees) towards to by step; false, out untouched, when they are already
// within 0.01 degrees or a whole number of turns apart. The result lies in -180..180.
bool rotateTowards(float from, float to, float step, float* out);
// The same for the directions of two vectors; out is the unit vector of the new direction.
bool rotateVectorTowards(glm::vec2 from, glm::vec2 to, float step, glm::vec2* out);

bool showMessageBox(const char* title, const char* text, platform::MessageBoxCallback onClose);

// The deployment's hosts of the administration panel: game servers in `domain` whose address
// holds `gameHost` + "/" have it replaced by `adminHost`; others get "://admin-" and lose ".dev".
// Empty (the default): the panel lies beside the game server.
struct AdminPanelHosts {
    const char* domain;
    const char* gameHost;
    const char* adminHost;
};
void setAdminPanelHosts(const AdminPanelHosts& hosts); // the texts are kept by the caller
// The address of the current player's page in the administration panel.
void getAdminPanelUrl(SimpleString<512>* out);

// The sector of angle (radians) among count equal sectors counted from angle 0: 0 to count - 1;
// 0 for a count below 1 or an angle that is not finite.
int rotationToIntRange(float angle, int count);

constexpr int kMaxAnimFrames = 1024; // frames of one group; a longer sequence is cut
using AnimFramesError = SimpleString<2048>;

// A frame storage of the materials named by nameFormat (one integer field) with the numbers first
// (1 when negative) to last (up to the first missing one, at most 1024, when negative), upwards or,
// with last below first, downwards; with pingPong the frames again backwards without the last.
// A missing material ends the sequence; without ignoreNonExistentMats and with a last given it
// is also reported. The storage id, or -1; the reasons are appended to error when given.
int _loadAnimFrames(const char* nameFormat, int first, int last, bool pingPong, bool ignoreNonExistentMats,
                    AnimFramesError* error);

} // namespace game_tools
