/*
 * Gives Lua scripts the fields of a received chat message and the calls of the chat service. Small
 * adapters take the message by reference and read one field each; the method registrations bind
 * them to the script class, and none of them writes to the message. The free functions bind
 * straight to the chat namespace, except chat_setChatRoom, which goes through a local wrapper that
 * fixes one argument. No state is kept here.
 */
#include "native/lua/script_chat.h"

#include "native/network/chat/chat.h"

#include <string_view>

namespace {

using chat::AbstractMessageResponse;

// clang-format off
const char* getUserId(AbstractMessageResponse& m) { return m.userId.c_str(); }
// The pointer leads into the message's own string, so it holds only while the message lives and
// that field is unchanged. No length goes with it, so a reader takes the text to end at the first
// zero byte.
const char* getUserJID(AbstractMessageResponse& m) { return m.userJID.c_str(); }
const char* getUserDisplayName(AbstractMessageResponse& m) { return m.displayName.c_str(); }
const char* getTargetJID(AbstractMessageResponse& m) { return m.targetJID.c_str(); }
const char* getType(AbstractMessageResponse& m) { return m.messageType.c_str(); }
// The body is bytes of an explicit length.
std::string_view getMessage(AbstractMessageResponse& m) { return {m.messageBody.c_str(), m.messageBody.length()}; }
const char* getCustomInfo(AbstractMessageResponse& m) { return m.customInfo.c_str(); }
// The stored number goes out as it is; no unit is converted here.
int getMessageTimeSeconds(AbstractMessageResponse& m) { return m.messageTime; }
int getChatroomId(AbstractMessageResponse& m) { return m.chatroomId; }
bool isHistoryMessage(AbstractMessageResponse& m) { return m.isHistoryMessage; }
// clang-format on

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(AbstractMessageResponse, lent);
KIV_LUA_METHOD(AbstractMessageResponse, getUserId, &getUserId);
KIV_LUA_METHOD(AbstractMessageResponse, getUserJID, &getUserJID);
KIV_LUA_METHOD(AbstractMessageResponse, getUserDisplayName, &getUserDisplayName);
KIV_LUA_METHOD(AbstractMessageResponse, getTargetJID, &getTargetJID);
KIV_LUA_METHOD(AbstractMessageResponse, getType, &getType);
KIV_LUA_METHOD(AbstractMessageResponse, getMessage, &getMessage);
KIV_LUA_METHOD(AbstractMessageResponse, getCustomInfo, &getCustomInfo);
KIV_LUA_METHOD(AbstractMessageResponse, getMessageTimeSeconds, &getMessageTimeSeconds);
KIV_LUA_METHOD(AbstractMessageResponse, getChatroomId, &getChatroomId);
KIV_LUA_METHOD(AbstractMessageResponse, isHistoryMessage, &isHistoryMessage);

// The chat functions; bad room indexes are reported by the chat service and refused.
bool setChatRoom(const char* jid, int index) {
    // The third argument is fixed, so a script passes just two: chat_setChatRoom(jid, 2) ends up
    // as chat::setChatRoom(jid, 2, true).
    return chat::setChatRoom(jid, index, true);
}

} // namespace

KIV_LUA_FUNCTION(chat_isConnected, &chat::isConnected);
KIV_LUA_FUNCTION(chat_isConnecting, &chat::isConnecting);
KIV_LUA_FUNCTION(chat_isBusy, &chat::isBusy);
KIV_LUA_FUNCTION(chat_hasConnectionError, &chat::hasConnectionError);
KIV_LUA_FUNCTION(chat_getUserJID, &chat::getUserJID);
KIV_LUA_FUNCTION(chat_getSystemJID, &chat::getSystemJID);
KIV_LUA_FUNCTION(chat_getGlobalChatJID, &chat::getGlobalChatJID);
KIV_LUA_FUNCTION(chat_getGroupChatDomain, &chat::getGroupChatDomain);
KIV_LUA_FUNCTION(chat_getPrivateChatDomain, &chat::getPrivateChatDomain);
KIV_LUA_FUNCTION(chat_getChatRoom, &chat::getChatRoom);
// The unqualified name picks the wrapper above; chat::setChatRoom here would bind the function
// that also takes the third argument.
KIV_LUA_FUNCTION(chat_setChatRoom, &setChatRoom);
KIV_LUA_FUNCTION(chat_getChatRoomHistory, &chat::getChatRoomHistory);
KIV_LUA_FUNCTION(chat_isChatRoomAvailable, &chat::isChatRoomAvailable);
KIV_LUA_FUNCTION(chat_isRoomReady, &chat::isRoomReady);
KIV_LUA_FUNCTION(chat_setRoomAvailable, &chat::setRoomAvailable);
KIV_LUA_FUNCTION(chat_setAvailable, &chat::setAvailable);
KIV_LUA_FUNCTION(chat_sendRoomMessage, &chat::sendRoomMessage);
KIV_LUA_FUNCTION(chat_sendPrivateMessage, &chat::sendPrivateMessage);
