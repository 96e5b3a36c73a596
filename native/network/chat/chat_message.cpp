#include "native/network/chat/chat_message.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/time.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/tools/base64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace chat {

namespace {

// Stores an outside text cut to the field, logging the cut with the given format.
template <uint32_t N>
void storeChecked(SimpleString<N>& field, const char* value, const char* tooLongFormat) {
    const uint32_t len = static_cast<uint32_t>(std::strlen(value));
    if (len > field.maxLength())
        kiv_log(elError, __FILE__, __PRETTY_FUNCTION__, __LINE__, tooLongFormat, static_cast<int>(len),
                static_cast<int>(field.maxLength()));
    field.assignTruncated(value);
}

enum class Decode { ok, badText, noMemory };

// Base64 from a peer into a zeroed kiv_malloc'd buffer one byte longer than the decoded bytes.
// A length that is not a multiple of four is refused here, before the codec would report it.
Decode decodeBase64(const char* text, uint8_t** out, int32_t* outSize) {
    *out = nullptr;
    *outSize = 0;
    const size_t len = std::strlen(text);
    if (len % 4 != 0 || len > 0x3fffffff) return Decode::badText;
    const uint32_t cap = base64_decoded_len(static_cast<uint32_t>(len));
    uint8_t* buffer = static_cast<uint8_t*>(kiv_malloc(cap + 1));
    if (!buffer) return Decode::noMemory;
    std::memset(buffer, 0, cap + 1);
    *outSize = len ? base64_decode(text, static_cast<int32_t>(len), buffer, cap) : 0;
    *out = buffer;
    return Decode::ok;
}

} // namespace

const char* PlistMessage::getText() {
    return mBody.getElement("#text").getString("");
}

const char* PlistMessage::getAttribute(const char* name) {
    SimpleString<128> key;
    key.formatTruncated("@%s", name ? name : "");
    return mBody.getElement(key.c_str()).getString("");
}

int32_t currentServerTime() {
    return static_cast<int32_t>(GSProtocol::getServerTimeCurrent());
}

bool AbstractMessageResponse::setup(const char* inUserId, const char* inUserJID, const char* inDisplayName,
                                    const char* inTargetJID, const char* inMessageType, int32_t time,
                                    const void* body, int32_t bodySize, bool isHistory,
                                    const char* inCustomInfo) {
    if (!KIV_ASSERT_MSG(inMessageType, "_messageType")) return false;
    if (!KIV_ASSERT_MSG(body || bodySize == 0, "_messageBody")) return false;
    if (bodySize < 0) bodySize = 0;
    KIV_REPORT_MSG(inTargetJID, "_targetJID");

    if (inUserId)
        storeChecked(userId, inUserId, "chat 'userId' field is bigger than buffer, %d (%d buffer size)\n");
    if (inUserJID)
        storeChecked(userJID, inUserJID, "chat 'userJID' field is bigger than buffer, %d (%d buffer size)\n");
    if (inTargetJID)
        storeChecked(targetJID, inTargetJID,
                     "chat 'target' field is bigger than buffer, %d (%d buffer size)\n");
    storeChecked(messageType, inMessageType,
                 "chat 'type' field is bigger than buffer, %d (%d buffer size)\n");
    messageTime = time;
    uint32_t size = static_cast<uint32_t>(bodySize);
    if (size > messageBody.maxLength()) {
        KIV_LOG_ERROR("chat 'messageBody' is bigger than buffer, %d (%d buffer size)\n",
                      static_cast<int>(size), static_cast<int>(messageBody.maxLength()));
        size = messageBody.maxLength();
    }
    if (size)
        messageBody.assign(static_cast<const char*>(body), size);
    else
        messageBody.clear();
    if (inDisplayName)
        storeChecked(displayName, inDisplayName,
                     "chat 'displayName' field is bigger than buffer, %d (%d buffer size)\n");
    isHistoryMessage = isHistory;
    chatroomId = -1;
    if (inCustomInfo) customInfo.assignTruncated(inCustomInfo);
    return true;
}

bool AbstractMessageResponse::setup(Message& message, const char* ownJID, const char* systemJID) {
    const char* type = message.getAttribute("type");
    if (!type) {
        KIV_LOG_ERROR("Incoming message has no 'type' param\n");
        return false;
    }
    const bool isSystem = std::strcmp(type, "system") == 0;

    // What a peer sends is logged and dropped, never asserted: this runs on the chat thread too.
    const char* versionString = message.getAttribute("version");
    if (!versionString) {
        KIV_LOG_ERROR("incoming message has no version param\n");
        return false;
    }
    if (simple_string::toInt(versionString) != kChatVersion) {
        KIV_LOG_ERROR("chat version mismatch: our version is: %d, incoming message version: '%s'\n",
                      kChatVersion, versionString);
        return false;
    }
    const char* target = message.getAttribute("targetJID");
    if (!isSystem && !target) {
        KIV_LOG_ERROR("Incoming message has no 'targetJID' param\n");
        return false;
    }

    const char* name = message.getAttribute("displayName");
    uint8_t* decodedName = nullptr;
    const char* nameBase64 = message.getAttribute("displayName_base64");
    if (nameBase64 && *nameBase64) {
        int32_t decodedSize = 0;
        switch (decodeBase64(nameBase64, &decodedName, &decodedSize)) {
        case Decode::badText:
            KIV_LOG_ERROR("Incoming message has a 'displayName_base64' of invalid length (%d)\n",
                          static_cast<int>(std::strlen(nameBase64)));
            return false;
        case Decode::noMemory:
            KIV_LOG_ERROR("Fail to setup Chat Message, because alloca return 0!\n");
            return false;
        case Decode::ok:
            name = reinterpret_cast<const char*>(decodedName);
            break;
        }
    }

    const char* encode = message.getAttribute("encode");
    const bool isBase64 = encode && std::strcmp(encode, "base64") == 0;

    const char* text = message.getText();
    if (!text) {
        KIV_LOG_ERROR("received empty message! body text is NULL!\n");
        kiv_free(decodedName);
        return false;
    }

    uint8_t* body = nullptr;
    int32_t bodySize = 0;
    if (isBase64) {
        switch (decodeBase64(text, &body, &bodySize)) {
        case Decode::badText:
            KIV_LOG_ERROR("Incoming message has a Base64 body of invalid length (%d)\n",
                          static_cast<int>(std::strlen(text)));
            kiv_free(decodedName);
            return false;
        case Decode::noMemory:
            KIV_LOG_ERROR("Fail to setup Chat Message, because alloca return NULL!\n");
            kiv_free(decodedName);
            return false;
        case Decode::ok:
            break;
        }
    } else {
        const size_t len = std::strlen(text);
        body =
            len <= 0x3fffffff ? static_cast<uint8_t*>(kiv_malloc(static_cast<uint32_t>(len + 1))) : nullptr;
        if (!body) {
            KIV_LOG_ERROR("Fail to setup Chat Message, because alloca return NULL!\n");
            kiv_free(decodedName);
            return false;
        }
        std::memcpy(body, text, len + 1);
        bodySize = static_cast<int32_t>(len);
    }

    const int32_t time = currentServerTime();
    if (isSystem)
        setup("", systemJID ? systemJID : "", "system", ownJID ? ownJID : "", "system", time, body, bodySize,
              false, "");
    else
        setup(message.getAttribute("userId"), message.getAttribute("_userJID"), name ? name : "", target,
              type, time, body, bodySize, message.isHistory(), message.getAttribute("customInfo"));
    kiv_free(body);
    kiv_free(decodedName);
    return true;
}

bool applyDelayStamp(AbstractMessageResponse& message, const char* stamp) {
    if (!stamp) return false;
    kiv_time::TimeDate date{};
    date.year = date.month = date.mday = date.hour = date.minute = date.seconds = -1;
    // Field widths keep a peer's overlong digit runs from overflowing the conversions.
    const int res = std::sscanf(stamp, "%4d-%2d-%2dT%2d:%2d:%2d", &date.year, &date.month, &date.mday,
                                &date.hour, &date.minute, &date.seconds);
    if (res != 6) return false;
    if (date.year <= 0 || date.month <= 0 || date.mday <= 0 || date.hour < 0 || date.minute < 0 ||
        date.seconds < 0)
        return false;
    const int64_t seconds = date.toSeconds(true);
    if (seconds < 0 || seconds > INT32_MAX) return false;
    message.messageTime = static_cast<int32_t>(seconds);
    return true;
}

} // namespace chat
