/*
 * Runs the chat session on top of the Xmpp transport: it fetches credentials from the game server,
 * connects, joins rooms, and reconnects after errors and drops. The update handler drives it,
 * turning timers, arrived credentials and transport state changes into actions and then delivering
 * queued messages. Answers from the game server come in through onEvent and are matched to the
 * pending request handles. A room is normally joined in two steps, its history first and its
 * presence once the history has arrived. The state is shared in globals, so init must run before
 * connecting and shutdown before the transport is replaced by another init.
 */
#include "native/network/chat/chat.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/network/chat/chat_filter.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace chat {

namespace {

constexpr float kReconnectAfterDropSeconds = 0.2f;
constexpr int kConfigIndex = 3;
// The chat thread waits this long at most in one run of its event loop, so it still sends, and
// ends when asked, in good time; the server's value is refused beyond it.
constexpr int kMaxRuntimeTimeoutMs = 1000;
constexpr int kMaxPort = 65535;

Xmpp* gXmpp = nullptr;
// The transport state last handled by update, not the live one. numXmppStates stands for none
// handled yet.
int gXmppState = Xmpp::numXmppStates;
Credentials gCredentials;
SimpleString<128> gGlobalChatJID;
SimpleString<64> gGroupChatDomain;
SimpleString<64> gClientDomain;
SimpleString<32> gCountry;
GSProtocol::Request* gRequestCredentialsHandle = nullptr;
std::array<ChatRoom, kNumChatRooms> gChatRooms;
bool gInitialised = false;
bool gCredentialsArrived = false; // connect from the next update, outside the event dispatch
bool gAutoReconnect = false;
bool gHasConnectionError = false;
bool gDisconnectRequested = false;
bool gReconnecting = false;
// The overall presence last sent: 1 is unavailable, 0 is available. Each room keeps its own value
// beside it.
int gUnavailable = 1;
float gReconnectTimer = 0.0f;
float gHistoryRetryTimer = 0.0f;
float gLifetimeInBackground = 5.0f;
float gReconnectOnErrorTimeout = 3.0f;
float gReconnectInBackgroundTimeout = 2.0f;
int64_t gBackgroundTime = 0;
task::CriticalSection* gCriticalSection = nullptr;
seams::Slot<AppHooks> gHooks({"chat::setAppHooks", seams::kProgram, seams::kStart,
                              "the application core (app::init)"},
                             [](const AppHooks& h) { return h.isInBackground && h.isActive && h.getConfig; });

bool inBackground() {
    // A missing hook reads as being in the foreground; appActive likewise takes a missing hook as
    // active.
    return gHooks->isInBackground && gHooks->isInBackground();
}

bool appActive() {
    return !gHooks->isActive || gHooks->isActive();
}

bool validIndex(int index) {
    return index >= 0 && index < kNumChatRooms;
}

void readSettings() {
    if (!gHooks->getConfig) return;
    const plist::Elem config = gHooks->getConfig(kConfigIndex);
    const plist::Elem lifetime = config.getElementByPath("network.chat_lifetime_in_bg");
    // A setting absent from the configuration keeps the value it has, which may come from an
    // earlier init. The first two settings are read as whole seconds, the third may have a
    // fraction.
    if (lifetime.isValid()) gLifetimeInBackground = static_cast<float>(lifetime.getInt(5));
    const plist::Elem onError = config.getElementByPath("network.chat_reconnect_on_error_timeout");
    if (onError.isValid()) gReconnectOnErrorTimeout = static_cast<float>(onError.getInt(3));
    const plist::Elem inBg =
        config.getElementByPath("network.chat_reconnect_on_disconnected_in_background_timeout");
    if (inBg.isValid()) gReconnectInBackgroundTimeout = inBg.getFloat(2.0f);
}

void resetRooms() {
    for (ChatRoom& room : gChatRooms)
        room = ChatRoom();
}

void clearCredentials() {
    // The runtime timeout outlives a shutdown; all other credential fields go back to their
    // defaults.
    const int runtimeTimeout = gCredentials.runtimeTimeout;
    gCredentials = Credentials();
    gCredentials.runtimeTimeout = runtimeTimeout;
}

void scheduleReconnect(float seconds) {
    // A running timer is never shortened or extended: with 3 seconds pending, a drop asking for
    // 0.2 changes nothing.
    if (gReconnectTimer <= 0.0f) gReconnectTimer = seconds;
}

void onConnectionError() {
    {
        // Not held while the event is out: listeners run under the event lock.
        task::ScopedLock lock(gCriticalSection);
        gHasConnectionError = true;
        if (gAutoReconnect) scheduleReconnect(gReconnectOnErrorTimeout);
    }
    event::send(EVENT_CHAT_CONNECTION_RESULT, nullptr);
}

bool onGotCredentials() {
    if (!KIV_REPORT(gXmpp)) {
        KIV_LOG_ERROR("Failed to try to connect, xmpp not initialized!\n");
        return false;
    }
    // A transport that failed never connects again: a fresh one takes its place.
    if (gXmpp->getState() == Xmpp::xsError) {
        Xmpp* fresh = Xmpp::create();
        if (fresh) {
            gXmpp->destroy();
            gXmpp = fresh;
            // No real state equals this value, so the first state of the fresh transport counts as
            // a change in update, even if it is xsError again.
            gXmppState = Xmpp::numXmppStates;
        }
    }
    return gXmpp->connect(gCredentials);
}

void sendRoomPresence(ChatRoom& room, int unavailable) {
    gXmpp->sendPresence(room.jid, unavailable);
    room.unavailable = unavailable;
}

void setPresence(int unavailable) {
    if (!KIV_REPORT(gXmpp)) return;
    if (unavailable != gUnavailable) {
        gXmpp->sendPresence(nullptr, unavailable);
        gUnavailable = unavailable;
    }
    // Going unavailable is sent to every room that has a JID. Going available reaches only the
    // auto-join rooms; others are entered through setRoomAvailable or when their history arrives.
    for (ChatRoom& room : gChatRooms) {
        if (room.jid.empty()) continue;
        if (unavailable == 0 && !room.autoJoin) continue;
        sendRoomPresence(room, unavailable);
    }
}

// System messages count only from the system JID or a room itself, compared whole; a free slot
// (empty JID) never matches, so history messages without a sender are not system messages.
bool isFromSystem(const AbstractMessageResponse& message) {
    // A room occupant such as room@host/nick does not pass as the room, although
    // getChatRoomIndexByJID does assign that sender to the room.
    if (message.fromJID.empty()) return false;
    if (!gCredentials.systemJID.empty() && message.fromJID == gCredentials.systemJID.c_str()) return true;
    for (const ChatRoom& room : gChatRooms)
        if (!room.jid.empty() && message.fromJID == room.jid.c_str()) return true;
    return false;
}

void onNewMessageIn(AbstractMessageResponse& message) {
    if (message.messageType == "system") {
        if (!isFromSystem(message)) {
            KIV_LOG_ERROR("got system message from non-system jid! sender jid is: '%s'\n",
                          message.fromJID.c_str());
            return;
        }
    } else if (!decryptMessage(&message, getMessageKey())) {
        return;
    }
    event::send(EVENT_CHAT_MESSAGE_RECEIVED, &message);
}

void onStateChanged(int state) {
    switch (state) {
    case Xmpp::xsError:
        // One failure is announced once. The flag stays set until connect clears it, so an error
        // already reported for the credentials is not reported again for the transport.
        if (!gHasConnectionError) onConnectionError();
        break;
    case Xmpp::xsConnected:
        // With automatic reconnection, a disconnect request left over from before is dropped here.
        // Otherwise the next lost connection would be taken for a wanted one and not retried.
        if (gAutoReconnect) gDisconnectRequested = false;
        // After a drop the session is restored quietly: no history is loaded and no connection
        // result is sent. Rooms that were available are sent unavailable and then available, in
        // that order, so they end as they were.
        if (gReconnecting) {
            gReconnecting = false;
            if (gUnavailable == 0) gXmpp->sendPresence(nullptr, 0);
            for (ChatRoom& room : gChatRooms) {
                if (room.jid.empty() || room.unavailable != 0) continue;
                gXmpp->sendPresence(room.jid, 1);
                gXmpp->sendPresence(room.jid, 0);
            }
        } else {
            // A new session is unavailable until told otherwise, whatever was last sent on an
            // earlier one (a connection error leaves gUnavailable at 0).
            gXmpp->sendPresence(nullptr, 0);
            gUnavailable = 0;
            // Rooms are not entered here. The history is requested first, and onHistoryAnswer
            // sends the room presence when it arrives.
            for (int i = 0; i < kNumChatRooms; ++i)
                if (!gChatRooms[i].jid.empty() && gChatRooms[i].autoJoin) getChatRoomHistory(i);
            event::send(EVENT_CHAT_CONNECTION_RESULT, nullptr);
        }
        break;
    case Xmpp::xsDisconnected:
        if (gDisconnectRequested) {
            gDisconnectRequested = false;
            event::send(EVENT_CHAT_DISCONNECTED, nullptr);
        } else {
            // The credentials are still held, so the reconnect normally goes straight to the
            // transport. Room presence values are left alone, because the reconnecting branch
            // reads them to know which rooms to enter again.
            scheduleReconnect(kReconnectAfterDropSeconds);
            gReconnecting = true;
        }
        break;
    default:
        break;
    }
}

void onCredentialsAnswer(const GSProtocol::Response& response) {
    // Cleared before anything else, so that isConnecting no longer counts the request when
    // listeners hear of a failure.
    gRequestCredentialsHandle = nullptr;
    if (response.status != sCompleted || !response.info.isValid()) {
        onConnectionError();
        return;
    }
    const plist::Elem info = response.info;
    const int port = info.getElement("custom_port").getInt(0);
    // Checked before the first assignment: a refused answer leaves the stored credentials whole
    // instead of half replaced.
    if (port < 0 || port > kMaxPort) {
        KIV_LOG_ERROR("Chat credentials refused: custom port %d is out of range\n", port);
        onConnectionError();
        return;
    }
    gCredentials.webSocketConnectionUrl.assignTruncated(
        info.getElement("web_socket_connection_url").getString(""));
    gCredentials.jid.assignTruncated(info.getElement("jid").getString(""));
    gCredentials.password.assignTruncated(info.getElement("password").getString(""));
    gGroupChatDomain.assignTruncated(info.getElement("group_chat_domain").getString(""));
    gClientDomain.assignTruncated(info.getElement("client_domain").getString(""));
    gCredentials.customPort = port;
    gCredentials.systemJID.assignTruncated(info.getElement("system_chat").getString(""));
    gGlobalChatJID.assignTruncated(info.getElement("global_chat").getString(""));
    const plist::Elem timeout = info.getElement("chat_runtime_timeout");
    if (timeout.isValid()) {
        const int ms = timeout.getInt(gCredentials.runtimeTimeout);
        // Both ends are taken: 1 and 1000 pass, while 0 and 1001 keep the previous value.
        if (ms >= 1 && ms <= kMaxRuntimeTimeoutMs)
            gCredentials.runtimeTimeout = ms;
        else
            KIV_LOG_ERROR("Chat runtime timeout %d ms refused, kept %d ms (1..%d taken)\n", ms,
                          gCredentials.runtimeTimeout, kMaxRuntimeTimeoutMs);
    }
    // The transport starts its thread from the next frame, not from inside the dispatch of the
    // game server's event (task creation takes the task lock, which event delivery must not nest).
    gCredentialsArrived = true;
}

void onHistoryAnswer(int index, const GSProtocol::Response& response) {
    ChatRoom& room = gChatRooms[index];
    room.historyRequest = nullptr;
    if (response.status != sCompleted) {
        // One timer serves all rooms. When it runs out, update asks again for each auto-join room
        // that has neither its history nor a request pending, so several failures lead to one
        // round of retries.
        gHistoryRetryTimer = gReconnectOnErrorTimeout;
        return;
    }
    if (response.info.isValid()) {
        const plist::Elem entries = response.info;
        for (uint32_t i = 0; i < entries.getNumElems(); ++i) {
            PlistMessage entry(entries.getElementAt(i).getElement("body"));
            AbstractMessageResponse message;
            if (!message.setup(entry, gCredentials.jid, gCredentials.systemJID)) continue;
            const char* stamp = entry.getAttribute("utc_timestamp");
            if (stamp && *stamp) message.messageTime = simple_string::toInt(stamp);
            // The room is known from the request, so it is set directly and not looked up by
            // sender as update does for live messages.
            message.chatroomId = index;
            message.isHistoryMessage = true;
            onNewMessageIn(message);
        }
        if (!room.jid.empty() && gXmpp) sendRoomPresence(room, 0);
    }
    room.historyLoaded = true;
    // The room index itself travels in the pointer, so room 0 arrives as a null pointer. Listeners
    // must convert the value back and not follow it.
    event::send(EVENT_CHAT_ROOM_CONNECTED, reinterpret_cast<void*>(static_cast<intptr_t>(index)));
}

// Removes the first entry "key=value," whose key is exactly key.
void removeCustomInfoEntry(SimpleString<1025>& list, const char* key) {
    // In "a=1,b=2,c=3," the key b is found in the second entry, with start 4 and end 8, one past
    // its comma. The '=' test keeps the key "ab" from matching "abc=1", and the bound keeps the
    // match inside the current entry.
    const size_t keyLen = std::strlen(key);
    uint32_t start = 0;
    while (start < list.length()) {
        const int32_t comma = list.find(',', start);
        const uint32_t end = comma < 0 ? list.length() : static_cast<uint32_t>(comma) + 1;
        const char* entry = list.c_str() + start;
        if (std::strncmp(entry, key, keyLen) == 0 && entry[keyLen] == '=' && start + keyLen < end) {
            list.erase(start, end - 1);
            return;
        }
        start = end;
    }
}

} // namespace

void setAppHooks(const AppHooks& hooks) {
    gHooks = hooks;
}

void init(const char* userId, const char* displayName, bool autoReconnect) {
    // A second init starts from a closed session: handlers are not registered twice and the
    // earlier transport is destroyed first.
    shutdown();
    readSettings();
    gAutoReconnect = autoReconnect;
    // The stay in background is measured from here until the first background event arrives, so
    // starting up in the background also gets the full lifetime.
    gBackgroundTime = kiv_time::getPerformanceCounter();
    gCriticalSection = task::createCriticalSection();
    resetRooms();
    // An answer to a request from before this init now matches no handle and is ignored.
    gRequestCredentialsHandle = nullptr;
    gCredentials.userId.assignTruncated(userId ? userId : "");
    setDisplayName(displayName);
    gCredentials.customInfo.clear();
    vary::addVaryHandler(&update, 0);
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    event::registerCallback(EVENT_APP_ENTERED_BACKGROUND, &onEvent);
    gInitialised = true;
    gXmpp = Xmpp::create();
    gXmppState = Xmpp::numXmppStates;
}

void shutdown() {
    if (gInitialised) {
        // The callbacks go before the state they use, and in the reverse order of init.
        event::unregisterCallback(EVENT_APP_ENTERED_BACKGROUND, &onEvent);
        event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
        vary::removeVaryHandler(&update);
        // The block ends before the critical section is deleted, so the lock is released while its
        // object still exists.
        task::ScopedLock lock(gCriticalSection);
        gCredentialsArrived = false;
        resetRooms();
        clearCredentials();
        if (gXmpp) gXmpp->destroy();
        gXmpp = nullptr;
        gXmppState = Xmpp::numXmppStates;
        gInitialised = false;
    }
    task::deleteCriticalSection(gCriticalSection);
    gCriticalSection = nullptr;
}

bool connect(const char* countryCode) {
    if (isConnected() || isConnecting()) {
        KIV_LOG_WARNING("is already connected (%d) or in connecting (%d)!\n", isConnected() ? 1 : 0,
                        isConnecting() ? 1 : 0);
        return true;
    }
    if (!gXmpp) return false;
    bool countryChanged = false;
    if (countryCode && *countryCode) {
        // The country is remembered, so a later connect(nullptr) keeps it. A different one forces
        // new credentials even when a full set is held: going from "DE" to "FR" asks the server
        // again, "DE" to "DE" does not.
        countryChanged = !(gCountry == countryCode);
        gCountry.assignTruncated(countryCode);
    }
    gHasConnectionError = false;
    gReconnectTimer = 0.0f;
    if (gCredentials.jid.empty() || gCredentials.password.empty() || countryChanged) {
        gs_protocol::KeyValues params;
        if (!gCountry.empty()) params.addString("country", gCountry);
        gRequestCredentialsHandle = GSProtocol::makeRequest("proto_gs_api/chat/get_credentials", &params,
                                                            GSProtocol::getDefaultQueue());
        // A request that could not be made is handled like a failed answer, so listeners hear of
        // it and the automatic retry is scheduled. The caller also gets false.
        if (!KIV_REPORT(gRequestCredentialsHandle != 0)) onConnectionError();
        return gRequestCredentialsHandle != nullptr;
    }
    return onGotCredentials();
}

bool disconnect() {
    if (gRequestCredentialsHandle) {
        // Forgotten first: the cancellation's completion event must not count as an error.
        GSProtocol::Request* pending = gRequestCredentialsHandle;
        gRequestCredentialsHandle = nullptr;
        GSProtocol::cancelRequest(pending);
    }
    // Credentials that arrived but were not yet handed to the transport no longer connect it.
    gCredentialsArrived = false;
    if (!gXmpp) return false;
    // Sent before the transport is told to disconnect, while the session can still carry it. It
    // also marks the rooms unavailable, so the next session enters them through their history and
    // not as a restored drop.
    if (isConnected()) setPresence(1);
    // Tells onStateChanged that the coming xsDisconnected is wanted: it then sends
    // EVENT_CHAT_DISCONNECTED and schedules no reconnect.
    gDisconnectRequested = true;
    return gXmpp->disconnect();
}

void update(float dt) {
    // Once per stay in background: the disconnect it asked for is under way until reported.
    if (gXmpp && inBackground() && !gDisconnectRequested && (isConnected() || isConnecting()) &&
        kiv_time::getElapsedMsSince(gBackgroundTime) >= gLifetimeInBackground * 1000.0) {
        KIV_LOG_INFO("Disconnecting chat in background, %f seconds passed\n",
                     static_cast<double>(gLifetimeInBackground));
        disconnect();
        if (gAutoReconnect) scheduleReconnect(gReconnectInBackgroundTimeout);
    }
    // The reconnect timer stands still while the application is not active. After a disconnect in
    // background, its 2 seconds by default therefore count down once the application is active
    // again.
    if (gReconnectTimer > 0.0f && appActive()) {
        gReconnectTimer -= dt;
        if (gReconnectTimer <= 0.0f) connect(nullptr);
    }
    if (gHistoryRetryTimer > 0.0f) {
        gHistoryRetryTimer -= dt;
        if (gHistoryRetryTimer <= 0.0f)
            for (int i = 0; i < kNumChatRooms; ++i) {
                const ChatRoom& room = gChatRooms[i];
                // Rooms whose history has arrived or is still on its way are left out, so the
                // retry does not replace a request that may yet succeed.
                if (!room.jid.empty() && room.autoJoin && !room.historyLoaded && !room.historyRequest)
                    getChatRoomHistory(i);
            }
    }
    if (gCredentialsArrived) {
        // Cleared before connecting, so one answer leads to one attempt. A failure is then left to
        // the state change or to the caller's next connect.
        gCredentialsArrived = false;
        onGotCredentials();
    }
    if (!gXmpp) return;
    // Only the state found in this frame is handled; one that came and went between two updates is
    // not seen.
    const int state = gXmpp->getState();
    if (state != gXmppState) {
        gXmppState = state;
        onStateChanged(state);
    }
    // Taken in every state: what arrived before a disconnect is still delivered.
    AbstractMessageResponse message;
    // The transport is tested again on each turn, because a listener of the message event may shut
    // the chat down. Senders that belong to no room get the room index -1.
    while (gXmpp && gXmpp->popMessage(message)) {
        message.chatroomId = getChatRoomIndexByJID(message);
        onNewMessageIn(message);
    }
}

void onEvent(uint8_t eventId, void* data) {
    if (eventId == EVENT_APP_ENTERED_BACKGROUND) {
        gBackgroundTime = kiv_time::getPerformanceCounter();
        return;
    }
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const GSProtocol::Response& response = *static_cast<const GSProtocol::Response*>(data);
    // Rooms without a pending request hold a null handle, so a response without a request would
    // otherwise match all of them.
    if (!response.request) return;
    if (response.request == gRequestCredentialsHandle) {
        onCredentialsAnswer(response);
        return;
    }
    for (int i = 0; i < kNumChatRooms; ++i)
        if (gChatRooms[i].historyRequest == response.request) onHistoryAnswer(i, response);
}

bool setChatRoom(const char* jid, int index, bool autoJoin) {
    if (!KIV_REPORT_MSG(validIndex(index), "index >= 0 && index < gChatRooms.size()")) return false;
    if (!KIV_REPORT(gXmpp)) {
        KIV_LOG_ERROR("Failed to set chat room, xmpp not initialized!\n");
        return false;
    }
    ChatRoom& room = gChatRooms[index];
    const char* newJid = jid ? jid : "";
    // Setting the JID a room already has changes nothing: autoJoin, history and presence all stay
    // as they are.
    if (room.jid == newJid) return true;
    // The old room is left while its JID is still stored; the assignment below overwrites it.
    if (isConnected() && !room.jid.empty()) sendRoomPresence(room, 1);
    // An answer still on its way for the old room no longer matches, so its history cannot land in
    // the new one.
    room.historyRequest = nullptr;
    room.historyLoaded = false;
    room.jid.assignTruncated(newJid);
    room.autoJoin = autoJoin;
    room.unavailable = 1;
    if (isConnected() && !room.jid.empty() && (room.autoJoin || room.historyDeferred)) {
        getChatRoomHistory(index);
        room.historyDeferred = false;
    }
    return true;
}

bool getChatRoomHistory(int index) {
    if (!KIV_REPORT_MSG(validIndex(index), "roomIndex >= 0 && roomIndex < gChatRooms.size()")) return false;
    ChatRoom& room = gChatRooms[index];
    if (room.jid.empty()) {
        // Remembers the wish for history until the slot gets a JID; setChatRoom then requests it
        // if connected, even for a room without autoJoin.
        room.historyDeferred = true;
        return false;
    }
    room.historyLoaded = false;
    gs_protocol::KeyValues params;
    params.addString("chat_jid", room.jid);
    // A second call replaces the handle, so only the answer to the newest request is taken.
    room.historyRequest =
        GSProtocol::makeRequest("proto_gs_api/chat/get_chat_history", &params, GSProtocol::getDefaultQueue());
    if (!KIV_REPORT_MSG(room.historyRequest != 0, "gChatRooms[roomIndex].historyRequest != 0")) {
        KIV_LOG_ERROR("couldn't get chat history for room '%s', room number: %d\n", room.jid.c_str(), index);
        return false;
    }
    return true;
}

void setRoomAvailable(int index, bool withHistory) {
    if (!KIV_REPORT_MSG(validIndex(index) && gXmpp, "roomId >= 0 && roomId < gChatRooms.size() && gXmpp"))
        return;
    ChatRoom& room = gChatRooms[index];
    if (!isConnected() || room.jid.empty()) return;
    // Enters the room whatever its autoJoin says. With history, the presence is sent a second time
    // when the answer arrives.
    sendRoomPresence(room, 0);
    if (withHistory) getChatRoomHistory(index);
}

void setAvailable() {
    if (!gXmpp || !isConnected()) return;
    // Presence goes out before the histories are requested again. Messages missed while away can
    // only come through that reload.
    setPresence(0);
    for (int i = 0; i < kNumChatRooms; ++i)
        if (!gChatRooms[i].jid.empty() && gChatRooms[i].autoJoin) getChatRoomHistory(i);
}

void setAway() {
    if (!gXmpp || !isConnected()) return;
    setPresence(1);
}

void pauseRooms() {
    if (!gXmpp || !isConnected()) return;
    // Unlike setAway, this leaves the overall presence and gUnavailable alone: the user stays
    // online but is out of the rooms.
    for (ChatRoom& room : gChatRooms)
        if (!room.jid.empty() && room.unavailable == 0) sendRoomPresence(room, 1);
}

char* encryptMessage(const char* text, int* outSize, uint32_t key) {
    // The caller owns the returned buffer and frees it with kiv_free, as both send functions do.
    // They treat null as a failure.
    return sealMessage(text, gCredentials.userId, gCredentials.jid, gCredentials.displayName, outSize, key);
}

bool sendRoomMessage(int index, const char* type, const char* text) {
    if (!KIV_REPORT_MSG(validIndex(index) && gXmpp, "roomId >= 0 && roomId < gChatRooms.size() && gXmpp"))
        return false;
    const ChatRoom& room = gChatRooms[index];
    if (room.jid.empty()) return false;
    SimpleString<1025> filtered;
    filtered.assignTruncated(_checkForLengthAndSwearing(text ? text : ""));
    // When the filter leaves nothing, the call succeeds without sending, so true does not prove
    // that a message went out.
    if (filtered.empty()) return true;
    int size = 0;
    char* sealed = encryptMessage(filtered, &size, getMessageKey());
    if (!sealed) return false;
    const bool sent = gXmpp->sendMessage(room.jid, type ? type : "", sealed, size, false);
    kiv_free(sealed);
    return sent;
}

bool sendPrivateMessage(const char* targetJID, const char* type, const char* text) {
    if (!gXmpp) return false;
    int size = 0;
    char* sealed = encryptMessage(text ? text : "", &size, getMessageKey());
    if (!sealed) return false;
    const bool sent = gXmpp->sendMessage(targetJID ? targetJID : "", type ? type : "", sealed, size, true);
    if (sent) {
        // The sender gets a copy of the private message as an event. It holds the sealed form
        // because onNewMessageIn decrypts it like an incoming one. A failed send makes no copy.
        AbstractMessageResponse copy;
        copy.setup(gCredentials.userId, gCredentials.jid, gCredentials.displayName,
                   targetJID ? targetJID : "", type ? type : "",
                   static_cast<int32_t>(kiv_time::getSecondsSince1970()), sealed, size, false,
                   gCredentials.customInfo);
        kiv_free(sealed);
        onNewMessageIn(copy);
    } else {
        kiv_free(sealed);
    }
    return sent;
}

void setCustomInfoValue(const char* key, const char* value) {
    SimpleString<1025> list = gCredentials.customInfo;
    // The old entry is removed first, so a key appears once and moves to the end: setting a to 3
    // in "a=1,b=2," gives "b=2,a=3,". A null or empty value only removes the entry.
    if (key && *key) removeCustomInfoEntry(list, key);
    if (key && *key && value && *value) {
        // Entries are split at commas, so one is added when the existing list does not end with
        // it.
        if (!list.empty() && list.back() != ',') list.appendTruncated(",");
        list.appendTruncated(key);
        list.appendTruncated("=");
        list.appendTruncated(value);
        list.appendTruncated(",");
    }
    gCredentials.customInfo = list;
    if (gXmpp) gXmpp->setCustomInfo(gCredentials.customInfo);
}

void setDisplayName(const char* name) {
    gCredentials.displayName.assignTruncated(name ? name : "");
    if (gXmpp) gXmpp->setDisplayName(name);
}

const char* getChatRoom(int index) {
    if (!KIV_REPORT_MSG(validIndex(index), "index >= 0 && index < gChatRooms.size()")) return nullptr;
    // Points into the room's own storage, so the text changes with the next setChatRoom for this
    // index.
    return gChatRooms[index].jid;
}

const char* getGlobalChatJID() {
    return gGlobalChatJID;
}

const char* getGroupChatDomain() {
    return gGroupChatDomain;
}

const char* getPrivateChatDomain() {
    return gClientDomain;
}

const char* getSystemJID() {
    return gCredentials.systemJID;
}

const char* getUserJID() {
    return gCredentials.jid;
}

const Credentials& getCredentials() {
    return gCredentials;
}

bool hasConnectionError() {
    return gHasConnectionError;
}

bool isConnected() {
    return gXmppState == Xmpp::xsConnected;
}

bool isConnecting() {
    // Covers three phases in turn: the request is pending, its answer waits for the next update,
    // and the transport is connecting. Without the middle one, a second connect in that gap would
    // start over.
    return gRequestCredentialsHandle != nullptr || gCredentialsArrived || gXmppState == Xmpp::xsConnecting;
}

bool isBusy() {
    if (isConnecting()) return true;
    // A room whose history request failed keeps the chat busy until a retry succeeds, since
    // historyLoaded stays false.
    for (const ChatRoom& room : gChatRooms)
        if (!room.jid.empty() && room.autoJoin && (room.historyRequest || !room.historyLoaded)) return true;
    return false;
}

bool isChatRoomAvailable(int index) {
    if (!KIV_REPORT_MSG(validIndex(index), "index >= 0 && index < gChatRooms.size()")) return false;
    // The connection is not checked: after an unexpected drop the room still reads as available,
    // because its presence value is kept for the reconnect. isRoomReady does require a connection.
    return !gChatRooms[index].jid.empty() && gChatRooms[index].unavailable == 0;
}

bool isRoomReady(int index) {
    if (!KIV_REPORT_MSG(validIndex(index), "roomId >= 0 && roomId < gChatRooms.size()")) return false;
    return isConnected() && !gChatRooms[index].jid.empty() && gChatRooms[index].historyLoaded;
}

int getChatRoomIndexByJID(const AbstractMessageResponse& message) {
    if (message.fromJID.empty()) return -1;
    for (int i = 0; i < kNumChatRooms; ++i) {
        const SimpleString<128>& jid = gChatRooms[i].jid;
        // The length test keeps the read of the following character within the sender's text.
        if (jid.empty() || message.fromJID.length() < jid.length()) continue;
        if (std::strncmp(message.fromJID.c_str(), jid.c_str(), jid.length()) != 0) continue;
        const char next = message.fromJID.c_str()[jid.length()];
        if (next == '/' || next == 0) return i;
    }
    return -1;
}

void _reset() {
    shutdown();
    gCountry.clear();
    // Goes further than shutdown, which keeps the runtime timeout. The timeouts below repeat the
    // starting values of their declarations and must be changed together with them.
    gCredentials = Credentials();
    gGlobalChatJID.clear();
    gGroupChatDomain.clear();
    gClientDomain.clear();
    gHasConnectionError = false;
    gDisconnectRequested = false;
    gReconnecting = false;
    gUnavailable = 1;
    gReconnectTimer = 0.0f;
    gHistoryRetryTimer = 0.0f;
    gLifetimeInBackground = 5.0f;
    gReconnectOnErrorTimeout = 3.0f;
    gReconnectInBackgroundTimeout = 2.0f;
    gHooks = AppHooks();
}

} // namespace chat
