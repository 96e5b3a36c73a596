/*
 * Reads the program's settings from environment variables and hands each value to the module it
 * belongs to. applySettings walks the table kSettings; every row pairs a variable with a function
 * that checks the value, passes it on, logs it and returns false to refuse it. The first refusal
 * ends the walk, and the caller is expected to stop the program. It has to run before
 * offline_mode::init, which needs its state key by then. installWindowCalls is separate and only
 * connects the developer hot keys with the window and console.
 */
#include "sources/root/program_settings.h"

#include "native/common/account_new.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/lua/binding.h"
#include "native/network/chat/chat_filter.h"
#include "native/network/chat/xmpp.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/tools/compression.h"
#include "platform/console.h"
#include "platform/device_id.h"
#include "platform/kiv_window.h"
#include "sources/root/debug_hotkeys.h"
#include "sources/root/offline_mode.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxCaFilePath = 1023; // the curl pool keeps 1023 characters

// Scheme, host and port of an address: paths, queries and user information may carry tokens and
// stay out of the log.
std::string addressForLog(const char* url) {
    const std::string text(url);
    // An address without a scheme, such as a bare chat host, starts at 0.
    const size_t hostStart = text.find("://") == std::string::npos ? 0 : text.find("://") + 3;
    size_t hostEnd = text.find_first_of("/?#", hostStart);
    if (hostEnd == std::string::npos) hostEnd = text.size();
    std::string host = text.substr(hostStart, hostEnd - hostStart);
    // The last "@" counts, since a password may hold one itself: "u:p@q@h:80" becomes "h:80".
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    return text.substr(0, hostStart) + host;
}

// Opens the file and closes it again, so a wrong path is refused at startup and not at the first
// connection.
bool isReadableFile(const char* path) {
    std::FILE* f = file::openForRead(path);
    if (!f) return false;
    std::fclose(f);
    return true;
}

// A refusal by the setter is logged only by applySettings, which names the variable.
bool applyDefineURL(const char* value) {
    if (!account_new::setDefineServiceURL(value)) return false;
    KIV_LOG_INFO("Define service address set by ORLQ_DEFINE_URL to '%s'\n", addressForLog(value).c_str());
    return true;
}

// The define service's "url" still replaces this address when it sends one.
bool applyServerURL(const char* value) {
    if (!GSProtocol::setBaseURL(value)) return false;
    KIV_LOG_INFO("Game server address set by ORLQ_SERVER_URL to '%s'\n", addressForLog(value).c_str());
    return true;
}

bool applyCaFile(const char* value) {
    // The length is checked first, so a path the curl pool would cut short is refused instead of
    // pointing somewhere else.
    if (std::strlen(value) > kMaxCaFilePath || !isReadableFile(value)) {
        KIV_LOG_ERROR("Certificate bundle of ORLQ_CA_FILE is not a readable file!\n");
        return false;
    }
    kiv_curl::setCaFile(value);
    KIV_LOG_INFO("Certificate bundle set by ORLQ_CA_FILE to '%s'\n", value);
    return true;
}

// A built-in key made a setting: a decimal or 0x hexadecimal number of at most `bits` bits.
struct KeySetting {
    const char* name;
    const char* what; // as the log names it
    int bits;
    // A plain function pointer, so the lambdas below must stay without captures. They narrow the
    // key to the setter's type, which loses nothing because applyKey has checked the bits.
    void (*set)(uint64_t key);
};
constexpr KeySetting kOfflineStateKey{"ORLQ_OFFLINE_STATE_KEY", "Offline state key", 32,
                                      [](uint64_t key) { offline_mode::setStateKey(uint32_t(key)); }};
constexpr KeySetting kDeviceIdKey{"ORLQ_DEVICE_ID_KEY", "Device id key", 32,
                                  [](uint64_t key) { kiv_win32::setDeviceIdKey(int32_t(uint32_t(key))); }};
constexpr KeySetting kContainerKey{"ORLQ_CONTAINER_KEY", "Container key", 8,
                                   [](uint64_t key) { compression::setKivaKey(uint8_t(key)); }};
constexpr KeySetting kChatMessageKey{"ORLQ_CHAT_MESSAGE_KEY", "Chat message key", 32,
                                     [](uint64_t key) { chat::setMessageKey(uint32_t(key)); }};

// The setting is a template argument, so each key gets a function of its own that fits the plain
// pointer in Setting::apply. The argument has to be an object with static storage, as the
// constants above are.
template <const KeySetting& kKey> bool applyKey(const char* value) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // refuse a good key.
    errno = 0;
    const unsigned long long key = std::strtoull(value, &end, 0);
    // strtoull would skip leading spaces and accept a sign, turning "-1" into a huge number;
    // asking for a digit first rules that out. The end test refuses "12ab". With 8 bits 255 passes
    // and 256 does not. The limit's shift needs bits below 64.
    if (errno != 0 || !std::isdigit(static_cast<unsigned char>(*value)) || *end != '\0' ||
        key > (1ull << kKey.bits) - 1) {
        // The messages name the setting but not its value, so a key never gets into the log from
        // here.
        KIV_LOG_ERROR("%s is not %s %d-bit unsigned number!\n", kKey.name, kKey.bits == 8 ? "an" : "a",
                      kKey.bits);
        return false;
    }
    kKey.set(key);
    KIV_LOG_INFO("%s set by %s\n", kKey.what, kKey.name);
    return true;
}

// The salt is a secret: the log says only that it was set.
bool applySignatureSalt(const char* value) {
    GSProtocol::setSignatureSalt(value);
    KIV_LOG_INFO("Request signature salt set by ORLQ_SIGNATURE_SALT\n");
    return true;
}

bool applyXmppCaFile(const char* value) {
    if (!isReadableFile(value)) {
        KIV_LOG_ERROR("Certificate bundle of ORLQ_XMPP_CA_FILE is not a readable file!\n");
        return false;
    }
    chat::setXmppCaFile(value);
    KIV_LOG_INFO("Chat certificate bundle set by ORLQ_XMPP_CA_FILE to '%s'\n", value);
    return true;
}

bool applyXmppHost(const char* value) {
    chat::setXmppServerHost(value);
    KIV_LOG_INFO("Chat server host set by ORLQ_XMPP_HOST to '%s'\n", addressForLog(value).c_str());
    return true;
}

// 1 lets a buffer swap wait for the display's refresh (the default); 0 lets frames run unpaced.
bool applySwapInterval(const char* value) {
    // The whole text is compared, so "01" and "10" are refused and the first character alone gives
    // the number below.
    if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0) {
        KIV_LOG_ERROR("ORLQ_SWAP_INTERVAL is not 0 or 1!\n");
        return false;
    }
    kiv_window::setSwapInterval(value[0] - '0');
    KIV_LOG_INFO("Swap interval set by ORLQ_SWAP_INTERVAL to %s\n", value);
    return true;
}

// The sample game's run names the script globals it calls in that file.
bool applyScriptCallsFile(const char* value) {
    luaKiv::recordGlobalCalls(value);
    KIV_LOG_INFO("Script calls recorded by ORLQ_SCRIPT_CALLS_FILE in '%s'\n", value);
    return true;
}

struct Setting {
    const char* name;
    bool (*apply)(const char* value);
};
// Rows are applied from top to bottom. A new setting needs a row here and a function that returns
// false for a bad value.
const Setting kSettings[] = {
    {"ORLQ_DEFINE_URL", &applyDefineURL},
    {"ORLQ_SERVER_URL", &applyServerURL},
    {"ORLQ_CA_FILE", &applyCaFile},
    {kOfflineStateKey.name, &applyKey<kOfflineStateKey>},
    {kDeviceIdKey.name, &applyKey<kDeviceIdKey>},
    {kContainerKey.name, &applyKey<kContainerKey>},
    {kChatMessageKey.name, &applyKey<kChatMessageKey>},
    {"ORLQ_SIGNATURE_SALT", &applySignatureSalt},
    {"ORLQ_XMPP_CA_FILE", &applyXmppCaFile},
    {"ORLQ_XMPP_HOST", &applyXmppHost},
    {"ORLQ_SWAP_INTERVAL", &applySwapInterval},
    {"ORLQ_SCRIPT_CALLS_FILE", &applyScriptCallsFile},
};

// The window and console operations of the developer hot keys.
const debug_hotkeys::WindowCalls kWindowCalls = {&kiv_window::setWindowSize, &kiv_window::toggleTranslucency,
                                                 &kiv_console::clear};

} // namespace

namespace orlq {

// An empty variable counts as unset and keeps the built-in value. After a refusal the settings
// applied earlier stay in force and the later ones are not read, so false must not be ignored.
bool applySettings() {
    for (const Setting& setting : kSettings) {
        const char* value = std::getenv(setting.name);
        if (!value || !*value) continue;
        if (!setting.apply(value)) {
            KIV_LOG_ERROR("Setting %s refused, the program stops!\n", setting.name);
            return false;
        }
    }
    return true;
}

// Hands over the address of a constant with static storage, so the pointer stays valid until the
// program ends.
void installWindowCalls() {
    debug_hotkeys::setWindowCalls(&kWindowCalls);
}

} // namespace orlq
