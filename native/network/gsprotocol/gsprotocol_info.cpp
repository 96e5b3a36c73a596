// The base URL, the request envelope with its client information and the request signature.
#include "native/network/gsprotocol/gsprotocol_info.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/tools/tools.h"

#include <cstring>

namespace GSProtocol {

namespace {

// Used both in the client information and in the signed text, so changing it also changes every
// signature.
constexpr const char* kPlatformName = "win32";
constexpr const char* kHttpsPrefix = "https://";

using IdString = SimpleString<64>;
using SaltString = SimpleString<64>;

// One envelope serves all requests: the client information stays in it, while data, parameters and
// signature are replaced for each request.
struct InfoState {
    URLString baseURL{kDefaultBaseURL};
    bool baseURLLocked = false;
    gs_protocol::Request envelope;
    IdString deviceId;
    IdString secondId;
    IdString thirdId;
    SaltString salt{kDefaultSignatureSalt};
};

seams::Slot<InfoSources> gSources({"GSProtocol::setInfoSources", seams::kProgram, seams::kStart,
                                   "the application core (app::init)"},
                                  [](const InfoSources& s) {
                                      return s.accountId && s.controlParam && s.languageName;
                                  });

InfoState& state() {
    static InfoState* instance = new InfoState(); // lives to process end: no destruction-order issues
    return *instance;
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const char* currentLanguageName() {
    // The sources are empty after _resetInfo, so the callback itself is tested before the call. A
    // missing or empty name falls back to English.
    const char* name = gSources->languageName ? gSources->languageName() : nullptr;
    return name && *name ? name : "english";
}

// Never returns null, so callers only test the first character to see whether a value was given.
const char* controlParam(const char* name) {
    const char* value = gSources->controlParam ? gSources->controlParam(name) : nullptr;
    return value ? value : "";
}

// The platform parameters of the client information, in the order they are checked.
struct ParamField {
    int id;
    const char* name;
    void (*store)(gs_protocol::ClientInfo& info, const char* value);
};

// Each row pairs the id passed to platform::getParam with a setter for the matching envelope
// field. A row added here becomes mandatory, because initClientInfo fails when a value is missing.
const ParamField kParamFields[] = {
    {0, "DeviceModel", [](gs_protocol::ClientInfo& i, const char* v) { i.mutable_device()->set_model(v); }},
    {7, "DeviceVendor", [](gs_protocol::ClientInfo& i, const char* v) { i.mutable_device()->set_vendor(v); }},
    {1, "SystemName", [](gs_protocol::ClientInfo& i, const char* v) { i.mutable_os()->set_name(v); }},
    {2, "SystemVersion", [](gs_protocol::ClientInfo& i, const char* v) { i.mutable_os()->set_version(v); }},
    {3, "TimeZone",
     [](gs_protocol::ClientInfo& i, const char* v) { i.mutable_location()->set_time_zone(v); }},
    {5, "Locale", [](gs_protocol::ClientInfo& i, const char* v) { i.mutable_location()->set_locale(v); }},
};

constexpr int kParamBundleId = 6;

} // namespace

void setInfoSources(const InfoSources& sources) {
    gSources = sources;
}

// Ids that are too long are cut to fit. They reach the client information when initClientInfo
// runs, so they have to be set before that.
void setDeviceIds(const char* deviceId, const char* secondId, const char* thirdId) {
    state().deviceId.assignTruncated(deviceId);
    state().secondId.assignTruncated(secondId);
    state().thirdId.assignTruncated(thirdId);
}

// Refused rather than cut when too long, because a shortened salt would give different signatures.
// The earlier salt then stays in use.
void setSignatureSalt(const char* salt) {
    if (!salt || !*salt || std::strlen(salt) > SaltString::maxLength()) {
        KIV_LOG_ERROR("GSProtocol: signature salt refused, it must have 1..%u characters\n",
                      SaltString::maxLength());
        return;
    }
    state().salt = salt;
}

bool constructURL(URLString& out, const char* actionOrURL) {
    if (!actionOrURL || !*actionOrURL) {
        KIV_LOG_ERROR("Fail to construct URL because actionOrURL is invalid!\n");
        return false;
    }
    out.clear();
    // Text beginning with "http" is taken as a full URL, and everything else is joined to the
    // base.
    if (!startsWith(actionOrURL, "http")) out = state().baseURL;
    if (std::strlen(actionOrURL) + out.length() >= kURLSize) {
        KIV_LOG_ERROR("Couldn't construct URL because url are too long (>%d)!\n", int(kURLSize - 1));
        out.clear();
        return false;
    }
    if (!out.empty()) {
        // Leaves exactly one slash at the joint: a base ending in "/" gives the same result for
        // "shop" and "/shop".
        if (out.back() == '/') {
            if (actionOrURL[0] == '/') out.removeLast(1);
        } else if (actionOrURL[0] != '/') {
            out.pushBack('/');
        }
    }
    out.append(actionOrURL);
    return true;
}

// Replaces the parts of the shared envelope that belong to one request and then signs it. False
// means the envelope must not be sent.
bool fillRequestInfo(const char* url, const char* text, const gs_protocol::KeyValues& params) {
    // The client information and the signature go to TLS addresses only (a full URL may name any).
    InfoState& s = state();
    if (!url || !startsWith(url, kHttpsPrefix)) {
        KIV_LOG_ERROR("GS request to '%.128s' refused: only https addresses get the client information\n",
                      url ? url : "");
        // The signature of the previous request would otherwise remain in the envelope.
        s.envelope.clear_signature();
        return false;
    }
    gs_protocol::Request& envelope = s.envelope;
    if (text) {
        envelope.set_data(text);
    } else {
        // Removes the text left by the previous request, so that none is sent when this one has
        // none.
        envelope.clear_data();
    }
    envelope.clear_params();
    for (const gs_protocol::KeyValue& pair : params.values()) {
        gs_protocol::KeyValue* copy = envelope.add_params();
        copy->set_key(pair.key());
        copy->set_value(pair.value());
    }
    // Cleared before the checks below, so each early return leaves the envelope unsigned.
    envelope.clear_signature();

    const char* urlForSignature = url ? url : "";
    // Requests under the base URL are signed by their path alone: base plus "shop/buy" leaves
    // "shop/buy", and the first part below puts "/" in front. A URL elsewhere is signed whole.
    if (!s.baseURL.empty() && startsWith(urlForSignature, s.baseURL)) urlForSignature += s.baseURL.length();
    if (!KIV_ASSERT_MSG(*urlForSignature != 0, "!urlForSignature.empty()")) return false;

    // The text is refused rather than cut when it does not fit: a cut text would sign another request.
    const gs_protocol::ClientInfo& info = envelope.client_info();
    // The parts are joined in this order without separators, so the order is part of the
    // signature. The ids are read from the envelope itself and therefore agree with what is sent.
    const char* parts[] = {
        urlForSignature[0] == '/' ? "" : "/",   urlForSignature, kPlatformName, info.account().id().c_str(),
        info.device().device_id().id().c_str(), s.salt.c_str()};
    URLString signatureText;
    for (const char* part : parts) {
        if (signatureText.length() + std::strlen(part) > URLString::maxLength()) {
            KIV_LOG_ERROR(
                "Couldn't sign GS request because the signature text is too long (>%u), url is '%s'\n",
                URLString::maxLength(), url ? url : "");
            return false;
        }
        signatureText.append(part);
    }
    // An MD5 in hexadecimal has 32 characters, plus one for the closing zero.
    SimpleString<33> signature;
    tools::getMD5Hex(signatureText.c_str(), static_cast<int32_t>(signatureText.length()), signature);
    envelope.set_signature(signature.c_str());
    // Protobuf reports here whether every required field is set, so an incomplete envelope is
    // refused before serialization.
    return envelope.IsInitialized();
}

// Returns the shared object, not a copy; the next fillRequestInfo overwrites its contents.
gs_protocol::Request& getRequestEnvelope() {
    return state().envelope;
}

void clearRequestEnvelope() {
    state().envelope.Clear();
}

// Builds the client information anew. False means a platform parameter was missing and the
// information is only partly filled.
bool initClientInfo() {
    InfoState& s = state();
    gs_protocol::ClientInfo& info = *s.envelope.mutable_client_info();
    // This also drops the account and the country code, which onEvent fills in when their events
    // arrive.
    info.Clear();

    gs_protocol::ClientInfo_Env& env = *info.mutable_env();
    env.set_type(gs_protocol::ClientInfo_EnvType_ENV_TYPE_DESKTOP);
    env.set_name(kPlatformName);

    gs_protocol::ClientInfo_Application& application = *info.mutable_application();
    application.set_company("KIV Games");
    application.set_name("VarnholtGame");
    application.set_version("4.0.1");
    platform::ParamString bundleId;
    // The result is not checked: unlike the parameters in the table, a missing bundle id does not
    // stop the start.
    platform::getParam(kParamBundleId, bundleId);
    application.set_bundle_id(bundleId.c_str());
    application.set_platform(kPlatformName);

    gs_protocol::ClientInfo_Device& device = *info.mutable_device();
    device.mutable_device_id()->set_type(gs_protocol::ClientInfo_DeviceIDType_DEVICE_ID_GENERATED);
    device.mutable_device_id()->set_id(s.deviceId.c_str());
    device.set_text5(s.secondId.c_str());
    device.set_text6(s.thirdId.c_str());

    gs_protocol::ClientInfo_OS& os = *info.mutable_os();
    os.set_type(gs_protocol::ClientInfo_OSType_OS_WINDOWS);
    os.set_vendor("MS");

    for (const ParamField& field : kParamFields) {
        platform::ParamString value;
        if (!platform::getParam(field.id, value)) {
            KIV_LOG_ERROR("Couldn't fill client info: fail to get platform '%s' param!\n", field.name);
            return false;
        }
        field.store(info, value.c_str());
    }
    platform::DeviceIdString extra;
    // Optional: without this id the field is simply left unset.
    if (platform::getExtraDeviceId(extra)) device.set_text7(extra.c_str());
    return true;
}

// Puts the current player into the client information. While there is no account id, the device id
// stands in and the account type says so.
void updateAccountInfo() {
    InfoState& s = state();
    const char* accountId = gSources->accountId ? gSources->accountId() : nullptr;
    if (!accountId) accountId = "";
    gs_protocol::ClientInfo_Account& account = *s.envelope.mutable_client_info()->mutable_account();
    // The same player keeps the language and profile flag already stored.
    if (account.has_id() && account.id() == accountId) return;
    // Clearing the whole account keeps the previous player's profile flag from passing to the new
    // one.
    account.Clear();
    if (*accountId) {
        account.set_id(accountId);
        account.set_type(gs_protocol::ClientInfo_AccountType_ACCOUNT_PLAYER);
    } else {
        account.set_id(s.deviceId.c_str());
        account.set_type(gs_protocol::ClientInfo_AccountType_ACCOUNT_DEVICE);
    }
    account.set_language(currentLanguageName());
}

void setAccountProfileFlag(bool flag) {
    state().envelope.mutable_client_info()->mutable_account()->set_profile_flag(flag);
}

void onEvent(uint8_t eventId, void*) {
    InfoState& s = state();
    switch (eventId) {
    case EVENT_ACCOUNT_ID_CHANGED:
        updateAccountInfo();
        break;
    case EVENT_CONTROL_PARAMS_RECEIVED: {
        // The lock holds back the new address and the account refresh; the country code below is
        // taken either way.
        if (!s.baseURLLocked) {
            const char* url = controlParam("url");
            if (*url) {
                KIV_LOG_INFO("GSProtocol URL changed by define service to '%s'\n", url);
                setBaseURL(url);
            }
            updateAccountInfo();
        }
        const char* countryCode = controlParam("create_country_code");
        // An empty value leaves the country code received earlier.
        if (*countryCode) s.envelope.mutable_client_info()->mutable_location()->set_country_code(countryCode);
        break;
    }
    case EVENT_LANGUAGE_CHANGED:
        s.envelope.mutable_client_info()->mutable_account()->set_language(currentLanguageName());
        break;
    default:
        break;
    }
}

const char* getBaseURL() {
    return state().baseURL.c_str();
}

// Takes a new base only if it passes the checks; otherwise the current one remains and false is
// returned. Null is treated as empty text and so is refused.
bool setBaseURL(const char* url) {
    InfoState& s = state();
    if (!url) url = "";
    if (s.baseURL == url) return true;
    // Only the game server over TLS may receive the client information and the signatures, and
    // only at an address that leaves room for every request path.
    const size_t length = std::strlen(url);
    // The length after the closing slash is added: 20 characters without one count as 21, and with
    // one as 20.
    const size_t stored = length + (length > 0 && url[length - 1] == '/' ? 0 : 1);
    if (!startsWith(url, kHttpsPrefix) || length <= std::strlen(kHttpsPrefix) || stored > kMaxBaseURLLength) {
        KIV_LOG_ERROR(
            "GSProtocol URL '%.*s' refused: only https addresses up to %u characters (with the closing "
            "'/') are taken\n",
            int(length > 128 ? 128 : length), url, kMaxBaseURLLength);
        return false;
    }
    s.baseURL = url;
    // constructURL and the signature both work from a base that ends in a slash.
    if (s.baseURL.back() != '/') s.baseURL.pushBack('/');
    // Reached only when a new address was stored; the early return for an equal one keeps the tag.
    clearServerTag();
    return true;
}

// Affects only the address arriving with the control parameters; a direct call to setBaseURL still
// works.
void lockBaseURL(bool locked) {
    state().baseURLLocked = locked;
}

// Returns to the defaults and empties the sources and device ids, which have to be set again
// before the next initClientInfo.
void _resetInfo() {
    InfoState& s = state();
    s.baseURL = kDefaultBaseURL;
    s.baseURLLocked = false;
    s.envelope.Clear();
    gSources = InfoSources();
    s.deviceId.clear();
    s.secondId.clear();
    s.thirdId.clear();
    s.salt = kDefaultSignatureSalt;
}

} // namespace GSProtocol
