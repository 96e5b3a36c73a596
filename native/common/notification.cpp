#include "native/common/notification.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/resources/localization.h"
#include "native/tools/simple_array.h"
#include "proto/gs_protocol.pb.h"

#include <cstring>

namespace notification {

char Notification::messagesBuffer[kBufferSize];

namespace {

constexpr uint32_t kLastUsable = kBufferSize - 1; // start + length stays at or below this
constexpr int kParamTimeZone = 4;
constexpr int kParamBundleId = 6;

SimpleArray<Notification, kMaxNotifications> gQueue;

uint32_t alignUp4(uint32_t value) {
    return (value + 3u) & ~3u;
}

uint32_t endOf(const Notification& n) {
    return n.msgStartPos + n.msgLen;
}

// Where a new text would start now, and where it would start once the oldest entry is dropped
// (popping moves the second entry to the front of the buffer).
uint32_t nextStart() {
    return gQueue.empty() ? 0 : alignUp4(endOf(gQueue.back()));
}

uint32_t nextStartAfterDrop() {
    if (gQueue.size() < 2) return 0;
    return nextStart() - gQueue[1].msgStartPos;
}

void onNotificationEvent(int value) {
    event::send(kNotificationEvent, reinterpret_cast<void*>(intptr_t(value)));
}

void onPushRegistered(int status, const char* tokenOrError) {
    onPushRegisterResult(status != 0, tokenOrError);
}

} // namespace

void init() {
    gQueue.clear();
    std::memset(Notification::messagesBuffer, 0, kBufferSize);
    platform::setOnNotificationTextCallback(&addNotification);
    platform::setOnNotificationEventCallback(&onNotificationEvent);
}

void shutdown() {
    gQueue.clear();
    platform::setOnNotificationTextCallback(nullptr);
    platform::setOnNotificationEventCallback(nullptr);
}

void addNotification(const char* text) {
    if (!text) {
        KIV_LOG_ERROR("Fail to add notification, text is null!\n");
        return;
    }
    const size_t length = std::strlen(text);
    // The fit is checked before anything is dropped, so a text that cannot be stored costs no entry.
    const uint32_t start = gQueue.canAdd() ? nextStart() : nextStartAfterDrop();
    if (length >= kBufferSize || start + length + 1 > kLastUsable) {
        KIV_REPORT_MSG(false, "Fail to fill notification buffer!");
        KIV_LOG_ERROR("Notification text of %u characters does not fit, it's dropped!\n", unsigned(length));
        return;
    }
    if (!gQueue.canAdd()) popNotification();
    Notification* entry = gQueue.add();
    if (!entry) return;
    entry->msgStartPos = start;
    entry->msgLen = uint32_t(length + 1);
    std::memcpy(Notification::messagesBuffer + start, text, length + 1);
}

bool popNotification() {
    if (gQueue.empty()) return false;
    const Notification first = gQueue[0];
    KIV_ASSERT_MSG(endOf(first) <= kLastUsable,
                   "n.msgStartPos+n.msgLen < ARR_SZ(Notification::messagesBuffer)");
    // The next entry moves to the front, padding included, so popping never loses room.
    const uint32_t shift = gQueue.size() > 1 ? gQueue[1].msgStartPos : endOf(first);
    if (shift < kBufferSize)
        std::memmove(Notification::messagesBuffer, Notification::messagesBuffer + shift, kBufferSize - shift);
    gQueue.remove(0, true);
    for (Notification& n : gQueue)
        n.msgStartPos -= shift;
    if (gQueue.empty()) config::checkForUpdates(config::kAllConfigs, nullptr);
    return !gQueue.empty();
}

const char* getPendingPushId() {
    return gQueue.empty() ? nullptr : Notification::messagesBuffer + gQueue[0].msgStartPos;
}

uint32_t getNumNotifications() {
    return gQueue.size();
}

const Notification& getNotification(uint32_t index) {
    return gQueue[index];
}

bool registerForPushNotifications() {
    return platform::registerForPushNotifications(&onPushRegistered);
}

void onPushRegisterResult(bool success, const char* tokenOrError) {
    if (!KIV_REPORT_MSG(tokenOrError != nullptr && *tokenOrError, "tokenOrError != 0 && *tokenOrError")) {
        KIV_LOG_ERROR("Push registration result without token or error text!\n");
        return;
    }
    gs_protocol::KeyValues args;
    platform::ParamString bundleId;
    platform::getParam(kParamBundleId, bundleId);
    args.addString("bundle_id", bundleId);
    const char* path = nullptr;
    if (success) {
        // The device token is a secret of the device: it goes to the server, never to the log.
        KIV_LOG_INFO("Succeeded registering for push notifications with device token:\n'%s'\n", "***");
        path = "proto_gs_api/push_notifications/register";
        args.addString("token", tokenOrError);
        const char* language = localization::getLanguageName(localization::getLanguage());
        if (language && *language) args.addString("language", language);
        platform::ParamString timeZone;
        if (platform::getParam(kParamTimeZone, timeZone)) args.addString("timezone", timeZone);
    } else {
        KIV_LOG_ERROR("Fail to register for push notifications with error:\n'%s'\n", tokenOrError);
        path = "proto_gs_api/push_notifications/register_failed";
        args.addString("error", tokenOrError);
    }
    GSProtocol::makeRequest(path, &args, GSProtocol::getDefaultQueue());
}

bool scheduleLocalNotification(const char* text1, const char* text2, int value3, int value4, int value5,
                               int value6, const char* text7) {
    if (!text1 || !text2 || value3 < 0) {
        KIV_LOG_ERROR("Fail to schedule local notification, params are invalid!\n");
        return false;
    }
    return platform::scheduleLocalNotification(text1, text2, value3, value4, value5 != 0, value6 != 0,
                                               text7 ? text7 : "");
}

bool cancelLocalNotification(int id) {
    return platform::cancelLocalNotification(id);
}

bool cancelAllLocalNotifications() {
    return platform::cancelAllLocalNotifications();
}

} // namespace notification
