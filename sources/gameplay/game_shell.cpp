#include "sources/gameplay/game_shell.h"

namespace {

bool (*gIsInitedHook)() = nullptr;
void (*gReconnectChatHook)() = nullptr;

} // namespace

namespace game {

bool isInited() {
    return gIsInitedHook && gIsInitedHook();
}

void setIsInitedHook(bool (*hook)()) {
    gIsInitedHook = hook;
}

} // namespace game

namespace root {

void reconnectChat() {
    if (gReconnectChatHook) gReconnectChatHook();
}

void setReconnectChatHook(void (*hook)()) {
    gReconnectChatHook = hook;
}

} // namespace root
