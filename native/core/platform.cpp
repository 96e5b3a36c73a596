#include "native/core/platform.h"

#include "native/core/seams.h"

#include <atomic>
#include <cstring>

namespace platform {
namespace {

// Atomic slots make the unlocked reads from worker threads well defined; they cost nothing
// over plain pointer accesses.
struct Hooks {
#define KIV_PLATFORM_SLOT_R(name, Name, Result, Default, Params, Args) std::atomic<Name##Hook> name{nullptr};
#define KIV_PLATFORM_SLOT_T(name, Name, Params, Args) std::atomic<Name##Hook> name{nullptr};
#define KIV_PLATFORM_SLOT_H(name, Name, Result, Params) std::atomic<Name##Hook> name{nullptr};
    KIV_PLATFORM_HOOKS(KIV_PLATFORM_SLOT_R, KIV_PLATFORM_SLOT_T, KIV_PLATFORM_SLOT_T, KIV_PLATFORM_SLOT_H)
};

const char* const kNetworkTypeNames[] = {"no_net", "wifi", "3g", "unknown", "lan"};
const char* const kWebPublisherNames[] = {
    "default",  "kongregate", "facebook", "armor_games", "custom", "vk",    "rambler", "fotostrana",
    "rbkgames", "forgamer",   "mailru",   "chrome",      "xsolla", "steam", "y8",      "ok"};
static_assert(sizeof kWebPublisherNames / sizeof *kWebPublisherNames == kNoWebPublisher);

template <class Table> const char* nameAt(const Table& table, int index) {
    return index >= 0 && index < int(sizeof table / sizeof *table) ? table[index] : nullptr;
}

// Runs a buffer-filling hook on a local buffer and copies the text out only when it succeeded.
template <class Hook, class Key> bool copyParam(Hook hook, Key key, ParamString& out) {
    if (!hook) return false;
    char buffer[kParamBufferSize];
    buffer[0] = 0;
    if (!hook(key, buffer, kParamBufferSize)) return false;
    buffer[kParamBufferSize - 1] = 0; // a hook that filled the whole buffer still gives a text
    out = buffer;
    return true;
}

// Who fills each hook in the program: the platform layer, unless listed here with its filler or
// with why nothing fills it on this platform.
struct HookFiller {
    const char* name;
    seams::Filler filler;
    const char* by;
};
constexpr const char* kNoStore = "no store on this platform";
constexpr const char* kNoNotifications = "no push or local notifications on this platform";
constexpr const char* kNoGameCenter = "no Game Center on this platform";
constexpr const char* kNoPublisher = "no web publisher on this platform";
constexpr const char* kReserved = "nothing installs or calls it";
constexpr HookFiller kFillers[] = {
    {"setDeviceBGMode", seams::kNone, "no background mode to set on this platform"},
    {"getBackgroundRunTime", seams::kProgram, "the root (root::installHooks)"},
    {"getExtraDeviceId", seams::kNone, "no second device id on this platform"},
    {"isIphoneX", seams::kNone, "no notched screen on this platform"},
    {"requestProductsInfo", seams::kNone, kNoStore},
    {"startPurchase", seams::kNone, kNoStore},
    {"consumePurchase", seams::kNone, kNoStore},
    {"restorePurchases", seams::kNone, kNoStore},
    {"startSubscription", seams::kNone, kNoStore},
    {"collectPendingPurchases", seams::kNone, kNoStore},
    {"isSubscriptionSupported", seams::kNone, kNoStore},
    {"isSubscriptionUpdateSupported", seams::kNone, kNoStore},
    {"registerForPushNotifications", seams::kNone, kNoNotifications},
    {"scheduleLocalNotification", seams::kNone, kNoNotifications},
    {"cancelLocalNotification", seams::kNone, kNoNotifications},
    {"cancelAllLocalNotifications", seams::kNone, kNoNotifications},
    {"onNotificationText", seams::kProgram, "the notifications module (notification::init)"},
    {"onNotificationEvent", seams::kProgram, "the notifications module (notification::init)"},
    {"gameCenterSetStatusCallback", seams::kNone, kNoGameCenter},
    {"gameCenterIsSupported", seams::kNone, kNoGameCenter},
    {"gameCenterIsLoggedIn", seams::kNone, kNoGameCenter},
    {"gameCenterLogin", seams::kNone, kNoGameCenter},
    {"gameCenterLogout", seams::kNone, kNoGameCenter},
    {"gameCenterGetPlayerName", seams::kNone, kNoGameCenter},
    {"gameCenterGetPlayerId", seams::kNone, kNoGameCenter},
    {"gameCenterGetPlayerEmail", seams::kNone, kNoGameCenter},
    {"gameCenterShowAchievementsUI", seams::kNone, kNoGameCenter},
    {"gameCenterSubmitScore", seams::kNone, kNoGameCenter},
    {"gameCenterShowLeaderboardsUI", seams::kNone, kNoGameCenter},
    {"gameCenterSaveGame", seams::kNone, kNoGameCenter},
    {"gameCenterLoadGame", seams::kNone, kNoGameCenter},
    {"getWebPublisher", seams::kNone, kNoPublisher},
    {"getWebPublisherParam", seams::kNone, kNoPublisher},
    {"getWebPublisherLongParam", seams::kNone, kNoPublisher},
    {"requestAttributionData", seams::kNone, "no attribution service on this platform"},
    {"facebookConnect", seams::kNone, "no Facebook sign-in on this platform"},
    {"facebookSignIn", seams::kNone, "no Facebook sign-in on this platform"},
    {"startOfferPurchase", seams::kNone, "no offer wall on this platform"},
    {"requestVideoAd", seams::kNone, "no video ads on this platform"},
    {"showVideoAd", seams::kNone, "no video ads on this platform"},
    {"trackEvent", seams::kNone, "no analytics service on this platform"},
    {"setCustomParam", seams::kNone, "no analytics service on this platform"},
    {"reportAssert", seams::kProgram, "the root (root::installHooks)"},
    {"drawGlyph", seams::kNone, "the text rasteriser draws its glyphs itself"},
    {"webPublisherReserved1", seams::kNone, kReserved},
    {"webPublisherReserved2", seams::kNone, kReserved},
    {"webPublisherReserved3", seams::kNone, kReserved},
    {"gameCenterReserved1", seams::kNone, kReserved},
    {"gameCenterReserved2", seams::kNone, kReserved},
    {"gameCenterReserved3", seams::kNone, kReserved},
    {"gameCenterReserved4", seams::kNone, kReserved},
    {"reserved1", seams::kNone, kReserved},
    {"reserved2", seams::kNone, kReserved},
    {"reserved3", seams::kNone, kReserved},
    {"reserved4", seams::kNone, kReserved},
    {"reserved5", seams::kNone, kReserved},
};

const HookFiller* fillerOf(const char* name) {
    for (const HookFiller& filler : kFillers)
        if (std::strcmp(filler.name, name) == 0) return &filler;
    return nullptr;
}

seams::Seam hookSeam(const char* seamName, const char* name) {
    const HookFiller* filler = fillerOf(name);
    return {seamName, filler ? filler->filler : seams::kProgram, seams::kStart,
            filler ? filler->by : "the platform layer (kiv_win32::installHooks)"};
}

// The table, with one row per hook.
#define KIV_PLATFORM_ENTRY(name, Name)                                                                       \
    {hookSeam("platform::set" #Name "Callback", #name),                                                      \
     [](const Hooks& hooks) { return hooks.name.load() != nullptr; }},
#define KIV_PLATFORM_ENTRY_R(name, Name, Result, Default, Params, Args) KIV_PLATFORM_ENTRY(name, Name)
#define KIV_PLATFORM_ENTRY_T(name, Name, Params, Args) KIV_PLATFORM_ENTRY(name, Name)
#define KIV_PLATFORM_ENTRY_H(name, Name, Result, Params) KIV_PLATFORM_ENTRY(name, Name)
seams::Slot<Hooks> gHooks({KIV_PLATFORM_HOOKS(KIV_PLATFORM_ENTRY_R, KIV_PLATFORM_ENTRY_T,
                                              KIV_PLATFORM_ENTRY_T, KIV_PLATFORM_ENTRY_H)});
#undef KIV_PLATFORM_ENTRY
#undef KIV_PLATFORM_ENTRY_R
#undef KIV_PLATFORM_ENTRY_T
#undef KIV_PLATFORM_ENTRY_H

} // namespace

#define KIV_PLATFORM_SETTER(name, Name)                                                                      \
    void set##Name##Callback(Name##Hook hook) {                                                              \
        gHooks->name.store(hook, std::memory_order_release);                                                 \
    }
#define KIV_PLATFORM_DEFINE_R(name, Name, Result, Default, Params, Args)                                     \
    KIV_PLATFORM_SETTER(name, Name)                                                                          \
    Result name Params {                                                                                     \
        if (Name##Hook hook = gHooks->name.load(std::memory_order_acquire)) return hook Args;                \
        return Default;                                                                                      \
    }
#define KIV_PLATFORM_DEFINE_T(name, Name, Params, Args)                                                      \
    KIV_PLATFORM_SETTER(name, Name)                                                                          \
    bool name Params {                                                                                       \
        Name##Hook hook = gHooks->name.load(std::memory_order_acquire);                                      \
        if (!hook) return false;                                                                             \
        hook Args;                                                                                           \
        return true;                                                                                         \
    }
#define KIV_PLATFORM_DEFINE_V(name, Name, Params, Args)                                                      \
    KIV_PLATFORM_SETTER(name, Name)                                                                          \
    void name Params {                                                                                       \
        if (Name##Hook hook = gHooks->name.load(std::memory_order_acquire)) hook Args;                       \
    }
#define KIV_PLATFORM_DEFINE_H(name, Name, Result, Params) KIV_PLATFORM_SETTER(name, Name)
KIV_PLATFORM_HOOKS(KIV_PLATFORM_DEFINE_R, KIV_PLATFORM_DEFINE_T, KIV_PLATFORM_DEFINE_V, KIV_PLATFORM_DEFINE_H)

bool getParam(int id, ParamString& out) {
    return copyParam(gHooks->getParam.load(std::memory_order_acquire), id, out);
}

bool getWebPublisherParam(const char* name, ParamString& out) {
    return copyParam(gHooks->getWebPublisherParam.load(std::memory_order_acquire), name, out);
}

void reset() {
#define KIV_PLATFORM_CLEAR_R(name, Name, Result, Default, Params, Args) gHooks->name.store(nullptr);
#define KIV_PLATFORM_CLEAR_T(name, Name, Params, Args) gHooks->name.store(nullptr);
#define KIV_PLATFORM_CLEAR_H(name, Name, Result, Params) gHooks->name.store(nullptr);
    KIV_PLATFORM_HOOKS(KIV_PLATFORM_CLEAR_R, KIV_PLATFORM_CLEAR_T, KIV_PLATFORM_CLEAR_T, KIV_PLATFORM_CLEAR_H)
}

namespace detail {
const char* networkTypeName(int index) {
    return nameAt(kNetworkTypeNames, index);
}
const char* webPublisherName(int index) {
    return nameAt(kWebPublisherNames, index);
}
} // namespace detail

} // namespace platform
