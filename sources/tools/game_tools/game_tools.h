// Small services of the game: the scheduled restart of the game side, the sector of an angle and
// animation frame groups built from numbered materials.
#pragma once

#include "native/tools/simple_string.h"

namespace game_tools {

// Schedules one restart of the game side (reload from the server) on the root update queue;
// calls before it runs join it. It runs outside the caller, so the caller may be destroyed by it.
void restartGame();
bool isRestartScheduled();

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
