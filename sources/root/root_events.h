// The root's reactions to program-wide engine events: game-server errors become one modal message
// that restarts the game side when it closes, request retries go to the start funnel, the chat
// reconnects after a country change, and account changes reach the scripts. Also the support and
// report mails. Main thread only.
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>

namespace GSProtocol {
struct Response;
}

namespace root {

using CloseAction = void (*)();

// Events the root listens to from start-up to exit.
void subscribeEvents();
void unsubscribeEvents();
void onEvent(uint8_t eventId, void* data);

// The second start-up stage: once the initial loading is complete (or a host's mini game ended)
// the root's own steps run, the game starts and the home information line appears. Nothing while
// a mini game still runs.
void startSecondStage();

// One modal error message at a time: later ones are dropped (logged) while it is open. With
// resetGame the pages and the profile go down until the close action brings them back.
void showErrorMessage(const char* title, const char* text, CloseAction onClose, bool resetGame);
bool isErrorMessageShown();
void clearErrorMessageShown(); // the restart of the game side

// How the root answers one game-server error.
enum class ErrorAction {
    none,         // nothing shown
    cheater,      // the scripts' cheater callback
    updateNeeded, // the update message; its close opens the update page or restarts
    message,      // a message whose close restarts the game side
};
struct ErrorReaction {
    ErrorAction action = ErrorAction::none;
    const char* report = nullptr; // the name handed to the scripts' onNetworkError, or null
    SimpleString<256> title;
    SimpleString<1024> text;
    bool reset = false;
};
// The reaction to error code of response with networkType (0: no network); localised texts are
// looked up, never used as format strings.
ErrorReaction errorReaction(const GSProtocol::Response& response, int networkType);

// The mails to support; a platform without mail shows where to write instead.
void sendSupportEmail(int kind, const char* text);
void sendCorporationReportEmail(const char* uid, const char* name, const char* description);
const char* getSupportAddress();

// The sounds config's index and the profiler statistic of the drawn sprites.
constexpr int kSoundsConfig = 2;
constexpr const char* kSpritesStat = "sprites";

// Drops every game sound, sound template and sound group, then loads the groups and templates of
// the sounds config again (its "groups" and "sounds").
void reloadSounds();

// The forgotten purchases wait to be collected: cleared once the store accepted the collection.
bool isPurchaseCollectPending();

// The reconnection of the chat for another country: false without a star base.
bool reconnectChatForCountry();

// Tests: the request-attempt funnel budget and the update address go back to their start values.
void _resetEventState();

} // namespace root
