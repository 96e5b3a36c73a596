// Notifications: a small fixed queue of the texts the platform delivers until the game has used
// them, push registration with the game server once the platform has a device token, and local
// (scheduled) notifications forwarded to the platform. Main thread only; no allocation.
#pragma once

#include <cstdint>

namespace notification {

constexpr uint32_t kMaxNotifications = 4;
constexpr uint32_t kBufferSize = 2048;
constexpr uint8_t kNotificationEvent = 8; // sent with the platform's notification value

// One queued text inside Notification::messagesBuffer.
struct Notification {
    uint32_t msgStartPos; // offset of the text in the buffer, a multiple of 4
    uint32_t msgLen;      // length including the terminating zero

    static char messagesBuffer[kBufferSize];
};

void init(); // empties the queue and gives the platform the text and event receivers
void shutdown();

void addNotification(const char* text); // the platform's text receiver
bool popNotification();                 // drops the first entry; true while entries remain
const char* getPendingPushId();         // the first text, or null
uint32_t getNumNotifications();
const Notification& getNotification(uint32_t index); // index below getNumNotifications()

bool registerForPushNotifications();
void onPushRegisterResult(bool success, const char* tokenOrError);

bool scheduleLocalNotification(const char* text1, const char* text2, int value3, int value4, int value5,
                               int value6, const char* text7);
bool cancelLocalNotification(int id);
bool cancelAllLocalNotifications();

} // namespace notification
