// Services of the game shell and the application root that the game model calls; their owners
// install the hooks (tests install fakes). Without a hook the game counts as not started and the
// chat is not reconnected.
#pragma once

namespace game {

bool isInited(); // the game shell has started its scripts
void setIsInitedHook(bool (*hook)());

} // namespace game

namespace root {

// Disconnects the chat; once disconnected the root tells the scripts and connects again.
void reconnectChat();
void setReconnectChatHook(void (*hook)());

} // namespace root
