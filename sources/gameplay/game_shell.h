// Services of the game shell and the application root that the game model calls, through hooks
// their owners install: the shell (sources/gameplay/shell) its own when it starts, tests fakes.
// Without a hook the game counts as not started and the chat is not reconnected.
#pragma once

#include "native/core/plist/elem.h"

namespace game {

bool isInited(); // the game shell has started its scripts
void setIsInitedHook(bool (*hook)());

// The advisor offer's share of the game's start and of the profile's load and save (after the
// scripts' own handlers). Load and save act only with a star base in the own or attack mode.
void initOfferForAdvisor(); // reads the offer's config
// Reads the countdowns of the local, then of the server profile's "offer_for_advisor" record.
bool loadOfferForAdvisor(plist::Elem localProfile, plist::Elem serverProfile);
// Writes the countdowns as the server profile's "offer_for_advisor" record.
bool saveOfferForAdvisor(plist::Elem serverProfile);

} // namespace game

namespace root {

// Disconnects the chat; once disconnected the root tells the scripts and connects again.
void reconnectChat();
void setReconnectChatHook(void (*hook)());

} // namespace root
