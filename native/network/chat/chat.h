// The chat service: one chat at a time, from init to shutdown, on the main thread. It asks the
// game server for the chat credentials, drives one XMPP transport, keeps four room slots whose
// history it loads before joining them, seals and opens message bodies, reconnects after errors
// and background time, and reports through engine events 110 to 113.
#pragma once

#include "native/core/plist/elem.h"
#include "native/network/chat/xmpp.h"

#include <cstdint>

namespace GSProtocol {
struct Request;
}

constexpr uint8_t EVENT_CHAT_MESSAGE_RECEIVED = 110;  // data: the chat::AbstractMessageResponse
constexpr uint8_t EVENT_CHAT_CONNECTION_RESULT = 111; // tell success from error with chat::isConnected
constexpr uint8_t EVENT_CHAT_DISCONNECTED = 112;      // after a requested disconnect
constexpr uint8_t EVENT_CHAT_ROOM_CONNECTED = 113;    // data: the room index

namespace chat {

constexpr int kNumChatRooms = 4;

struct ChatRoom {
    SimpleString<128> jid; // empty: a free slot
    GSProtocol::Request* historyRequest = nullptr;
    bool historyLoaded = false;
    bool autoJoin = true; // history requested and room joined on each new connection
    int unavailable = 1;  // 1: not joined
    bool historyDeferred = false;
};

// What the chat needs of the application; unset entries read as "active, not in background,
// no config".
struct AppHooks {
    bool (*isInBackground)() = nullptr;
    bool (*isActive)() = nullptr;
    plist::Elem (*getConfig)(int index) = nullptr; // settings come from config 3
};
void setAppHooks(const AppHooks& hooks);

void init(const char* userId, const char* displayName, bool autoReconnect);
void shutdown();
bool connect(const char* countryCode); // null or empty keeps the last country
bool disconnect();
void update(float dt); // per frame, from vary queue 0
void onEvent(uint8_t eventId, void* data);

bool setChatRoom(const char* jid, int index, bool autoJoin);
bool getChatRoomHistory(int index);
void setRoomAvailable(int index, bool withHistory);
void setAvailable(); // own presence available, history of the auto-join rooms
void setAway();      // unavailable everywhere
void pauseRooms();   // every joined room inactive; the chat stays connected and present
bool sendRoomMessage(int index, const char* type, const char* text);
bool sendPrivateMessage(const char* targetJID, const char* type, const char* text);
void setCustomInfoValue(const char* key, const char* value); // empty value removes the key
void setDisplayName(const char* name);

const char* getChatRoom(int index); // null outside 0..3
const char* getGlobalChatJID();
const char* getGroupChatDomain();
const char* getPrivateChatDomain();
const char* getSystemJID();
const char* getUserJID();
const Credentials& getCredentials();
bool hasConnectionError();
bool isConnected();
bool isConnecting();
bool isBusy();
bool isChatRoomAvailable(int index);
bool isRoomReady(int index);

// The sealed body of text from the chat's own credentials (see sealMessage).
char* encryptMessage(const char* text, int* outSize, uint32_t key);
// The room whose JID, followed by "/" or the end, starts the message's sender; -1 when none.
int getChatRoomIndexByJID(const AbstractMessageResponse& message);

// Back to the state of program start (after shutdown). Tests only.
void _reset();

} // namespace chat
