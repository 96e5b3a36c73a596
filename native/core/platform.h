// The platform callback table: everything that differs between platforms goes through one hook
// per operation, a plain function pointer the platform layer or a service installs at start-up.
// Without a hook every operation returns a fixed default, so the engine runs on a platform that
// offers nothing. The table is written on the main thread at start-up and shut-down and may be
// read from any thread.
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>
#include <string>

namespace platform {

class TextFieldListener; // implemented by the UI's text-edit property

// Completion functions the platform calls later on the main thread.
using MessageBoxCallback = void (*)();
using DialogCallback = void (*)(int result);
using PurchaseCallback = void (*)(void* record, int status); // record: the purchase or the product list
using PushRegistrationCallback = void (*)(int status, const char* text);
using GameCenterStatusCallback = void (*)(int status, int value);
using GameCenterSaveCallback = void (*)(int status, void* userData);
using GameCenterLoadCallback = void (*)(void* data, int size, void* userData);
using AttributionCallback = void (*)(const char* text);
using FacebookConnectCallback = void (*)(int status, const char* text, int value);
using FacebookSignInCallback = void (*)(int status);
using OfferPurchaseCallback = void (*)(bool ok, const void* data, int size);
using VideoAdRequestCallback = void (*)(int service, void* record, int value);
using VideoAdShowCallback = void (*)(int service, int result);

using ParamString = SimpleString<256>; // getParam, getWebPublisherParam
using UUIDString = SimpleString<37>;   // 36 characters of a UUID text
using DeviceIdString = SimpleString<256>;

constexpr int kParamBufferSize = 256;
constexpr int kNoLanguage = 14;
constexpr int kNoWebPublisher = 16;

// clang-format off
// The hooks, one line each. R: the operation returns the hook's result (result type, default
// without a hook). T: the hook returns nothing; the operation returns true after calling it and
// false without one. V: nothing is returned. H: the hook fills a character buffer that its
// operation, declared below the table, copies out. Parameter and argument lists are in parentheses.
#define KIV_PLATFORM_HOOKS(R, T, V, H)                                                                       \
    /* application and window */                                                                             \
    T(closeLoadingWindow, CloseLoadingWindow, (), ())                                                        \
    T(terminateApp, TerminateApp, (), ())                                                                    \
    T(setLoadingProgress, SetLoadingProgress, (int progress), (progress)) /* 0..10000 */                     \
    T(showActivityIndicator, ShowActivityIndicator, (bool show), (show))                                     \
    R(isFullScreen, IsFullScreen, bool, true, (), ())                                                        \
    V(setFullScreen, SetFullScreen, (bool on), (on))                                                         \
    T(setDeviceBGMode, SetDeviceBGMode, (bool allowed), (allowed))                                           \
    R(getBackgroundRunTime, GetBackgroundRunTime, int, 0, (), ()) /* seconds */                              \
    T(showMessageBox, ShowMessageBox, (const char* title, const char* text, MessageBoxCallback onClose),     \
      (title, text, onClose))                                                                                \
    T(showDialog, ShowDialog,                                                                                \
      (const char* title, const char* text, int value1, DialogCallback onClose, int value2, int value3),     \
      (title, text, value1, onClose, value2, value3))                                                        \
    /* device facts */                                                                                       \
    H(getParam, GetParam, bool, (int id, char* buffer, int size))                                            \
    R(getLanguage, GetLanguage, int, kNoLanguage, (), ())                                                    \
    R(getNetworkType, GetNetworkType, int, 0, (), ())                                                        \
    R(getTotalMemory, GetTotalMemory, int64_t, 0, (), ()) /* kilobytes */                                    \
    R(getCpuFrequency, GetCpuFrequency, bool, false, (int* frequencyMHz), (frequencyMHz))                    \
    R(getFreeSpace, GetFreeSpace, int64_t, 0, (const char* path), (path)) /* bytes */                        \
    T(generateUUID, GenerateUUID, (UUIDString & out), (out))                                                 \
    T(getExtraDeviceId, GetExtraDeviceId, (DeviceIdString & out), (out))                                     \
    R(isIphoneX, IsIphoneX, bool, false, (), ())                                                             \
    /* text input, web and mail */                                                                           \
    R(showTextField, ShowTextField, bool, false,                                                             \
      (int x, int y, int width, int height, const char* fontName, int fontSize, int maxLength,               \
       const char* text, const char* holder, int32_t textColor, TextFieldListener* listener,                 \
       int keyboardType, bool centered, bool reserved, bool capitalize, bool option),                        \
      (x, y, width, height, fontName, fontSize, maxLength, text, holder, textColor, listener, keyboardType,  \
       centered, reserved, capitalize, option))                                                              \
    R(hideTextField, HideTextField, bool, false, (), ())                                                     \
    T(openURL, OpenURL, (const char* url), (url))                                                            \
    R(sendMail, SendMail, bool, false, (const char* address, const char* subject, const char* body),         \
      (address, subject, body))                                                                              \
    /* purchases */                                                                                          \
    R(requestProductsInfo, RequestProductsInfo, bool, false,                                                 \
      (const char** productIds, int productCount, const char** subscriptionIds, int subscriptionCount,       \
       PurchaseCallback onDone),                                                                             \
      (productIds, productCount, subscriptionIds, subscriptionCount, onDone))                                \
    R(startPurchase, StartPurchase, bool, false,                                                             \
      (const char* productId, const char* payload, bool productFlag, PurchaseCallback onDone),               \
      (productId, payload, productFlag, onDone))                                                             \
    R(consumePurchase, ConsumePurchase, bool, false,                                                         \
      (const char* productId, const char* purchase, PurchaseCallback onDone), (productId, purchase, onDone)) \
    R(restorePurchases, RestorePurchases, bool, false, (PurchaseCallback onDone), (onDone))                  \
    R(startSubscription, StartSubscription, bool, false,                                                     \
      (const char* productId, const char* payload, const char* replacedId, PurchaseCallback onDone),         \
      (productId, payload, replacedId, onDone))                                                              \
    R(collectPendingPurchases, CollectPendingPurchases, bool, false, (PurchaseCallback onDone), (onDone))    \
    R(isSubscriptionSupported, IsSubscriptionSupported, bool, false, (), ())                                 \
    R(isSubscriptionUpdateSupported, IsSubscriptionUpdateSupported, bool, false, (), ())                     \
    /* notifications */                                                                                      \
    R(registerForPushNotifications, RegisterForPushNotifications, bool, false,                               \
      (PushRegistrationCallback onDone), (onDone))                                                           \
    R(scheduleLocalNotification, ScheduleLocalNotification, bool, false,                                     \
      (const char* text1, const char* text2, int value3, int value4, bool flag5, bool flag6,                 \
       const char* extra),                                                                                   \
      (text1, text2, value3, value4, flag5, flag6, extra))                                                   \
    T(cancelLocalNotification, CancelLocalNotification, (int id), (id))                                      \
    T(cancelAllLocalNotifications, CancelAllLocalNotifications, (), ())                                      \
    V(onNotificationText, OnNotificationText, (const char* text), (text))                                    \
    V(onNotificationEvent, OnNotificationEvent, (int value), (value))                                        \
    /* game centre */                                                                                        \
    T(gameCenterSetStatusCallback, GameCenterSetStatusCallback, (GameCenterStatusCallback callback),         \
      (callback))                                                                                            \
    R(gameCenterIsSupported, GameCenterIsSupported, bool, false, (), ())                                     \
    R(gameCenterIsLoggedIn, GameCenterIsLoggedIn, bool, false, (), ())                                       \
    R(gameCenterLogin, GameCenterLogin, bool, false, (), ())                                                 \
    R(gameCenterLogout, GameCenterLogout, bool, false, (), ())                                               \
    R(gameCenterGetPlayerName, GameCenterGetPlayerName, bool, false, (std::string & out), (out))             \
    R(gameCenterGetPlayerId, GameCenterGetPlayerId, bool, false, (std::string & out), (out))                 \
    R(gameCenterGetPlayerEmail, GameCenterGetPlayerEmail, bool, false, (std::string & out), (out))           \
    R(gameCenterShowAchievementsUI, GameCenterShowAchievementsUI, bool, false, (), ())                       \
    R(gameCenterSubmitScore, GameCenterSubmitScore, bool, false, (int score, const char* leaderboard),       \
      (score, leaderboard))                                                                                  \
    R(gameCenterShowLeaderboardsUI, GameCenterShowLeaderboardsUI, bool, false, (const char* leaderboard),    \
      (leaderboard))                                                                                         \
    R(gameCenterSaveGame, GameCenterSaveGame, bool, false,                                                   \
      (const void* data, int size, const char* name, GameCenterSaveCallback onDone),                         \
      (data, size, name, onDone))                                                                            \
    R(gameCenterLoadGame, GameCenterLoadGame, bool, false,                                                   \
      (const char* name, GameCenterLoadCallback onDone),                                                     \
      (name, onDone))                                                                                        \
    /* accounts, web publishers, offers and advertisements */                                                \
    T(getWebPublisher, GetWebPublisher, (int* publisher), (publisher))                                       \
    H(getWebPublisherParam, GetWebPublisherParam, bool, (const char* name, char* buffer, int size))          \
    R(getWebPublisherLongParam, GetWebPublisherLongParam, bool, false, (const char* name, std::string& out), \
      (name, out))                                                                                           \
    T(requestAttributionData, RequestAttributionData, (AttributionCallback onDone), (onDone))                \
    R(facebookConnect, FacebookConnect, bool, false, (FacebookConnectCallback onDone), (onDone))             \
    R(facebookSignIn, FacebookSignIn, bool, false, (FacebookSignInCallback onDone), (onDone))                \
    R(startOfferPurchase, StartOfferPurchase, bool, false,                                                   \
      (const char* offerId, const char* offerText, OfferPurchaseCallback onDone, int value),                 \
      (offerId, offerText, onDone, value))                                                                   \
    T(requestVideoAd, RequestVideoAd, (int service, const char* text, VideoAdRequestCallback onDone),        \
      (service, text, onDone))                                                                               \
    R(showVideoAd, ShowVideoAd, bool, false,                                                                 \
      (int value1, int value2, const char* text, VideoAdShowCallback onDone),                                \
      (value1, value2, text, onDone))                                                                        \
    /* analytics, reports, resources and fonts */                                                            \
    R(trackEvent, TrackEvent, bool, false,                                                                   \
      (const char* category, const char* action, const char* label, const char* value),                      \
      (category, action, label, value))                                                                      \
    R(setCustomParam, SetCustomParam, bool, false, (const char* key, const char* value), (key, value))       \
    T(reportAssert, ReportAssert, (const char* file, int line, const char* expression, const char* info),    \
      (file, line, expression, info ? info : ""))                                                            \
    R(acquireLoaderContext, AcquireLoaderContext, bool, false, (), ())                                       \
    R(releaseLoaderContext, ReleaseLoaderContext, bool, false, (), ())                                       \
    R(drawGlyph, DrawGlyph, bool, false, (const void* glyph, void* target, int value, void* userData),       \
      (glyph, target, value, userData))                                                                      \
    /* hooks nothing installs or calls, kept for platform layers that provide them */                        \
    R(webPublisherReserved1, WebPublisherReserved1, bool, false, (void* data), (data))                       \
    T(webPublisherReserved2, WebPublisherReserved2, (void* data), (data))                                    \
    T(webPublisherReserved3, WebPublisherReserved3, (), ())                                                  \
    R(gameCenterReserved1, GameCenterReserved1, bool, false, (void* data), (data))                           \
    R(gameCenterReserved2, GameCenterReserved2, bool, false, (void* data), (data))                           \
    R(gameCenterReserved3, GameCenterReserved3, bool, false, (void* data, int value), (data, value))         \
    R(gameCenterReserved4, GameCenterReserved4, bool, false, (void* data, float value, void* userData),      \
      (data, value, userData))                                                                               \
    T(reserved1, Reserved1, (void* data, int value1, int value2, int value3, int value4),                    \
      (data, value1, value2, value3, value4))                                                                \
    T(reserved2, Reserved2, (void* data, void* userData), (data, userData))                                  \
    T(reserved3, Reserved3, (void* data, void* target, int value, void* userData),                           \
      (data, target, value, userData))                                                                       \
    T(reserved4, Reserved4, (uint8_t byte, int value1, int value2, int value3),                              \
      (byte, value1, value2, value3))                                                                        \
    T(reserved5, Reserved5, (double value, void* data), (value, data))
// clang-format on

// Hook types (<Name>Hook) and setters (set<Name>Callback; null removes the hook).
#define KIV_PLATFORM_DECLARE_R(name, Name, Result, Default, Params, Args)                                    \
    using Name##Hook = Result(*) Params;                                                                     \
    void set##Name##Callback(Name##Hook hook);
#define KIV_PLATFORM_DECLARE_T(name, Name, Params, Args)                                                     \
    KIV_PLATFORM_DECLARE_R(name, Name, void, , Params, Args)
#define KIV_PLATFORM_DECLARE_V(name, Name, Params, Args)                                                     \
    KIV_PLATFORM_DECLARE_R(name, Name, void, , Params, Args)
#define KIV_PLATFORM_DECLARE_H(name, Name, Result, Params)                                                   \
    KIV_PLATFORM_DECLARE_R(name, Name, Result, , Params, )
KIV_PLATFORM_HOOKS(KIV_PLATFORM_DECLARE_R, KIV_PLATFORM_DECLARE_T, KIV_PLATFORM_DECLARE_V,
                   KIV_PLATFORM_DECLARE_H)
#undef KIV_PLATFORM_DECLARE_R
#undef KIV_PLATFORM_DECLARE_T
#undef KIV_PLATFORM_DECLARE_V
#undef KIV_PLATFORM_DECLARE_H

// The forwarding operations.
#define KIV_PLATFORM_FORWARD_R(name, Name, Result, Default, Params, Args) Result name Params;
#define KIV_PLATFORM_FORWARD_T(name, Name, Params, Args) bool name Params;
#define KIV_PLATFORM_FORWARD_V(name, Name, Params, Args) void name Params;
#define KIV_PLATFORM_FORWARD_H(name, Name, Result, Params)
KIV_PLATFORM_HOOKS(KIV_PLATFORM_FORWARD_R, KIV_PLATFORM_FORWARD_T, KIV_PLATFORM_FORWARD_V,
                   KIV_PLATFORM_FORWARD_H)
#undef KIV_PLATFORM_FORWARD_R
#undef KIV_PLATFORM_FORWARD_T
#undef KIV_PLATFORM_FORWARD_V
#undef KIV_PLATFORM_FORWARD_H

// A device or system string by parameter id (0 model, 1 system name, 2 system version, 3 time
// zone, 4 UTC offset in hours, 5 locale, 6 bundle id, 7 vendor, 8 country). out changes only when
// the hook succeeds.
bool getParam(int id, ParamString& out);
// A launch parameter of the web publisher by name; out changes only when the hook succeeds.
bool getWebPublisherParam(const char* name, ParamString& out);

// Empties the table; every operation returns its default afterwards.
void reset();

namespace detail {
const char* networkTypeName(int index);  // null outside 0..4
const char* webPublisherName(int index); // null outside 0..15
} // namespace detail

// "no_net", "wifi", "3g", "unknown", "lan" for 0..4; false and out unchanged otherwise.
template <uint32_t SIZE> bool getNetworkTypeName(int index, SimpleString<SIZE>& out) {
    const char* name = detail::networkTypeName(index);
    if (!name) return false;
    out = name;
    return true;
}

// The name of a web publisher 0..15 ("default" ... "ok"); false and out unchanged otherwise.
template <uint32_t SIZE> bool getWebPublisherName(int index, SimpleString<SIZE>& out) {
    const char* name = detail::webPublisherName(index);
    if (!name) return false;
    out = name;
    return true;
}

} // namespace platform
