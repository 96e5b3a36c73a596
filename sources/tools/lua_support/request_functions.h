// The script functions that change scenes and drive the game: star-base requests, game control
// and the replay listener. Most of their work belongs to the game shell and to the replay
// listener, which install their calls here when they start and remove them when they stop.
// Without the shell's calls the requests still go out, but the arrival of the star base reaches
// no one, and the control functions do nothing.
#pragma once

#include "sources/gameapi/logic/attack/attack_log.h"

#include <cstdint>

namespace lua_support {

// The game shell's side.
struct GameShellCalls {
    // Receives the star-base-ready event of a request a script made (the registration for it is
    // made and dropped here).
    void (*onEvent)(uint8_t eventId, void* data);
    bool (*isLoadingTimeExceeded)(); // the last attack scene took too long to load
    void (*clearLoadingTimeExceeded)();
    void (*shutdown)();
    void (*startListenInput)();
    void (*update)(float seconds);
    void (*saveProfile)();
    void (*setCanReceiveDownloadSize)(bool enabled);
    void (*updateCorporationChatRoomAddress)();
    void (*requestSpaceStarBase)(); // switches the own base between ground and space
};
void setGameShellCalls(const GameShellCalls* calls); // null removes them; the table must outlive its use
void shutdownGame(); // the shell's shutdown, as the scripts' gameShutdown asks it; nothing without the shell

// The game's replay listener: made for a script's setupReplayListener, destroyed by
// shutdownReplayListener.
struct ReplayListenerCalls {
    gameAPI::AttackLog::ReplayListener* (*create)();
    void (*destroy)(gameAPI::AttackLog::ReplayListener* listener);
};
void setReplayListenerCalls(const ReplayListenerCalls* calls); // null removes them

bool isReplayListening();      // a listener made by setupReplayListener exists
void shutdownReplayListener(); // detaches and destroys it; nothing without one

} // namespace lua_support
