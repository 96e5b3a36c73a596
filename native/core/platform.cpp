#include "native/core/platform.h"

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
Hooks gHooks;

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

} // namespace

#define KIV_PLATFORM_SETTER(name, Name)                                                                      \
    void set##Name##Callback(Name##Hook hook) {                                                              \
        gHooks.name.store(hook, std::memory_order_release);                                                  \
    }
#define KIV_PLATFORM_DEFINE_R(name, Name, Result, Default, Params, Args)                                     \
    KIV_PLATFORM_SETTER(name, Name)                                                                          \
    Result name Params {                                                                                     \
        if (Name##Hook hook = gHooks.name.load(std::memory_order_acquire)) return hook Args;                 \
        return Default;                                                                                      \
    }
#define KIV_PLATFORM_DEFINE_T(name, Name, Params, Args)                                                      \
    KIV_PLATFORM_SETTER(name, Name)                                                                          \
    bool name Params {                                                                                       \
        Name##Hook hook = gHooks.name.load(std::memory_order_acquire);                                       \
        if (!hook) return false;                                                                             \
        hook Args;                                                                                           \
        return true;                                                                                         \
    }
#define KIV_PLATFORM_DEFINE_V(name, Name, Params, Args)                                                      \
    KIV_PLATFORM_SETTER(name, Name)                                                                          \
    void name Params {                                                                                       \
        if (Name##Hook hook = gHooks.name.load(std::memory_order_acquire)) hook Args;                        \
    }
#define KIV_PLATFORM_DEFINE_H(name, Name, Result, Params) KIV_PLATFORM_SETTER(name, Name)
KIV_PLATFORM_HOOKS(KIV_PLATFORM_DEFINE_R, KIV_PLATFORM_DEFINE_T, KIV_PLATFORM_DEFINE_V, KIV_PLATFORM_DEFINE_H)

bool getParam(int id, ParamString& out) {
    return copyParam(gHooks.getParam.load(std::memory_order_acquire), id, out);
}

bool getWebPublisherParam(const char* name, ParamString& out) {
    return copyParam(gHooks.getWebPublisherParam.load(std::memory_order_acquire), name, out);
}

void reset() {
#define KIV_PLATFORM_CLEAR_R(name, Name, Result, Default, Params, Args) gHooks.name.store(nullptr);
#define KIV_PLATFORM_CLEAR_T(name, Name, Params, Args) gHooks.name.store(nullptr);
#define KIV_PLATFORM_CLEAR_H(name, Name, Result, Params) gHooks.name.store(nullptr);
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
