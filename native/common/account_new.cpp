// The account id, the account file, the define service and the application start request.
#include "native/common/account_new.h"

#include "native/common/account_new_internal.h"
#include "native/common/config.h"
#include "native/common/content.h"
#include "native/common/game_center.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/plist/serializable.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/stream/network_stream.h"
#include "native/resources/localization.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"

#include <cstring>
#include <vector>

namespace account_new {

using detail::state;

namespace {

using detail::ServiceRecord;
using detail::State;

const char* const gServiceNames[numServices] = {
    "GameCenter", "Facebook", "Kongregate", "ArmorGames", "VK",    "Rambler", "Fotostrana",
    "RBKgames",   "Forgamer", "Mailru",     "Chrome",     "Steam", "Idnet",   "ok"};
const char* const gServiceStateNames[numServiceStates] = {"Disconnected",     "SigningIn",      "SigningOut",
                                                          "RequestingStatus", "StatusReceived", "Connecting",
                                                          "Connected"};

constexpr const char* kDefaultAccountFileName = "z";
constexpr const char* kDefaultDefineURL = "https://define.kivgames.com/api/get/";
constexpr const char* kStartPath = "proto_gs_api/application/start";
constexpr const char* kVersion = "4.0.1";
constexpr const char* kEnv = "win32";
constexpr int kPublisherCustom = 4;
constexpr int kPublisherRambler = 6;
constexpr uint32_t kDigestSize = 33; // 32 hexadecimal characters and a zero byte
constexpr uint32_t kMinFileSize = 49;
constexpr int32_t kSaveArenaSize = 1024; // the saved tree: the id and up to every service
constexpr int32_t kUpdateRequiredCode = 505;
constexpr int32_t kAuthenticateErrorCode = 999006;
const uint8_t kEvents[] = {EVENT_GS_REQUEST_FINISHED, EVENT_GAME_CENTER_LOGIN_STATUS,
                           EVENT_IDNET_LOGGED_IN_STATUS};

PathString gDefineBaseURL{kDefaultDefineURL};

void trackStep(const char* label, const char* value) {
    platform::trackEvent("start_game", "engine_init", label, value);
}

bool startsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Unreserved characters stay, everything else becomes %XX, so an id cannot change the address.
void appendPercentEncoded(PathString& out, const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            const char one[2] = {char(c), 0};
            out.appendTruncated(one);
        } else {
            const char three[4] = {'%', kHex[c >> 4], kHex[c & 15], 0};
            out.appendTruncated(three);
        }
    }
}

bool isRambler() {
    return detail::webPublisher() == kPublisherRambler;
}

// "z", then "_<publisher>" for a known publisher and "_<custom_publisher>" for the custom one, whose
// "_" stays when the parameter is empty. The outside parameter joins the name only when it is a
// plain, safe file name.
void buildAccountFileName() {
    SimpleString<128>& name = detail::state().fileName;
    name = kDefaultAccountFileName;
    const int publisher = detail::webPublisher();
    SimpleString<64> publisherName;
    if (platform::getWebPublisherName(publisher, publisherName)) {
        name.append("_");
        name.append(publisherName);
        if (publisher == kPublisherCustom) {
            platform::ParamString custom;
            platform::getWebPublisherParam("custom_publisher", custom);
            name.append("_");
            const bool fits = name.length() + custom.length() <= SimpleString<128>::maxLength();
            if (!custom.empty() && fits && file::isSafeName(custom) && !std::strchr(custom, '/')) {
                name.append(custom);
            } else if (!custom.empty()) {
                KIV_LOG_ERROR("Custom publisher name is not a valid file name, it's ignored!\n");
            }
        }
    }
    KIV_LOG_INFO("gAccountFileName = '%s'\n", name.c_str());
}

void resetServiceRecords() {
    for (ServiceRecord& record : detail::state().services) {
        detail::destroyStatusInfo(record);
        record = ServiceRecord();
    }
}

void resetAccount() {
    for (int i = 0; i < numServices; ++i)
        _setServiceState(i, ssDisconnected);
    detail::state().accountId.clear();
}

bool fitsAccountId(const char* id, const char* function) {
    if (std::strlen(id) <= AccountId::maxLength()) return true;
    KIV_LOG_ERROR("%s: account ID of %u characters is too long (max len is %u), it's refused!\n", function,
                  unsigned(std::strlen(id)), unsigned(AccountId::maxLength()));
    return false;
}

// Stores the id; resetServices false keeps the services of an id that did not change.
void setAuthenticatedID(const char* id, bool save, bool resetServices) {
    if (!KIV_ASSERT_MSG(id != nullptr, "v")) return;
    if (!fitsAccountId(id, "setAuthenticatedID")) return;
    AccountId copy{id}; // id may point into state that the reset clears
    if (resetServices) resetAccount();
    platform::setCustomParam("kiv_account_id", copy);
    KIV_LOG_INFO("KIV Account ID is '%s'\n", copy.c_str());
    detail::state().accountId = copy;
    if (save) _save();
    event::send(EVENT_ACCOUNT_ID_CHANGED, nullptr);
}

void onControlParamsResponse(const char* url, uint8_t* data, unsigned size, bool* keep, bool ok);

void requestControlParams() {
    State& s = state();
    PathString url;
    if (!_makeDefineURL(url)) {
        KIV_LOG_ERROR("Define service URL is too long, it's not requested!\n");
        s.defineURL.clear();
        return;
    }
    // Kept before the start: a transport may report a failed start through the completion.
    s.defineURL = url;
    if (!network_stream::startRequest(url, &onControlParamsResponse)) {
        KIV_LOG_ERROR("Fail to request control params from define service!\n");
        s.defineURL.clear();
        return;
    }
    trackStep("define_service_start", "");
}

void onControlParamsResponse(const char* url, uint8_t* data, unsigned size, bool*, bool ok) {
    State& s = state();
    if (!url || s.defineURL.empty() || std::strcmp(url, s.defineURL) != 0) return;
    s.defineURL.clear();
    plist::Element::release(s.controlParams);
    s.controlParams = nullptr;

    SimpleString<512> stats;
    if (const network_stream::LastRequestStats* last = network_stream::getRequestStats(url))
        tools::formatNetworkStats(stats, true, last->timings, last->networkCode);
    trackStep("define_service_finish", stats);

    if (ok && data && size > 0 && plist::isPlist(data, size)) {
        s.controlParams = plist::load(data, size, plist::Kept::defineParams);
        if (s.controlParams && plist::Elem(s.controlParams).getType() != plist::tDict) {
            KIV_LOG_ERROR("Define service answer is not a dictionary, it's ignored!\n");
            plist::Element::release(s.controlParams);
            s.controlParams = nullptr;
        }
    }
    if (s.controlParams) {
        const char* id = plist::Elem(s.controlParams).getElement("account_id").getString("");
        if (*id) {
            if (std::strlen(id) > AccountId::maxLength()) {
                KIV_LOG_ERROR("Account ID from define service is too long, it's ignored!\n");
            } else {
                KIV_LOG_INFO("Account ID changed by define service to '%s'\n", id);
                _setAuthenticatedID(id, true);
            }
        }
    }
    // The content service checks its packs where the define service says (its default without one).
    content::setCheckPath(getControlParam("url_static_content"));
    event::send(EVENT_CONTROL_PARAMS_RECEIVED, nullptr);
    authenticate();
}

class AuthenticateCaller : public Vary {
public:
    bool update(float) override {
        authenticate();
        return false;
    }
    void destroy() override { delete this; }
};

void openUpdateURL() {
    const SimpleString<256>& url = state().updateURL;
    if (url.empty()) return;
    if (!startsWith(url, "https://")) {
        KIV_LOG_ERROR("Update address from the server is not https, it's not opened!\n");
        return;
    }
    platform::openURL(url);
}

void showStartError(const char* text) {
    if (!platform::showMessageBox("Network error", text, &_onReauthenticate)) {
        // Without a message box the player could never ask for the retry.
        _onReauthenticate();
    }
}

void onStartFinished(GSProtocol::Response* response) {
    State& s = state();
    s.authRequest = nullptr;
    const bool completed = response->status == sCompleted;
    SimpleString<512> stats;
    tools::formatNetworkStats(stats, completed, response->stats, response->resultCode);
    trackStep("application_start_finish", stats);

    if (!completed) {
        const char* message = response->errorMessage ? response->errorMessage : "";
        if (response->status == sFailed && response->errorCode == kUpdateRequiredCode && *message) {
            s.updateURL.assignTruncated(message);
            platform::showMessageBox(
                localization::getString("IDS_UPDATE_AVAILABLE_TITLE", "New version is available"),
                localization::getString("IDS_UPDATE_AVAILABLE_TEXT",
                                        "Please update the game to continue playing!"),
                &openUpdateURL);
            return;
        }
        if (response->status == sFailed) {
            showStartError(response->errorCode == kAuthenticateErrorCode
                               ? "Authenticate error!"
                               : "Couldn't connect to server. Please try again later.");
        } else {
            showStartError("Couldn't connect to server. Please check your internet connection.");
        }
        return;
    }

    plist::Elem info = response->info;
    plist::Elem accountInfo = info.getElement("generate_account");
    if (accountInfo.getElement("error").isValid()) {
        plist::Elem error = accountInfo.getElement("error");
        KIV_LOG_ERROR(
            "Error in application start request, step: 'generate_account', code: '%d', message: '%s'\n",
            int(error.getElement("code").getInt(0)), error.getElement("message").getString(""));
    }
    const char* id = accountInfo.getElement("id").getString(nullptr);
    if (id) {
        if (std::strlen(id) > AccountId::maxLength()) {
            KIV_LOG_ERROR("Account ID from application start is too long, it's ignored!\n");
        } else {
            s.existEarlier = accountInfo.getElement("existEarlier").getBool(false);
            // The id already held keeps the services the player connected; another id resets them.
            setAuthenticatedID(id, true, !(s.accountId == id));
        }
    }
    plist::Elem configs = info.getElement("update_configs");
    event::send(EVENT_CONFIG_START_INFO, &configs);
    config::processDownloaded(config::kAllConfigs);
    plist::Elem content = info.getElement("update_static_content");
    event::send(EVENT_CONTENT_START_INFO, &content);
    event::send(EVENT_ACCOUNT_AUTHENTICATED, nullptr);
}

// Scrambles in place: each byte XORed with the scrambled byte before it.
void scramble(std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    bytes[0] ^= kAccountFileKey;
    for (size_t i = 1; i < bytes.size(); ++i)
        bytes[i] ^= bytes[i - 1];
}

void unscramble(std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    for (size_t i = bytes.size() - 1; i >= 1; --i)
        bytes[i] ^= bytes[i - 1];
    bytes[0] ^= kAccountFileKey;
}

// The file's bytes, or false. Falls back to the default name and copies it under the own name.
bool readAccountFile(std::vector<uint8_t>& out) {
    const SimpleString<128>& name = state().fileName;
    uint32_t size = 0;
    void* data = file::readData(file::stDocuments, name, file::Reader::Document, &size);
    if (!data && std::strcmp(name, kDefaultAccountFileName) != 0) {
        data = file::readData(file::stDocuments, kDefaultAccountFileName, file::Reader::Document, &size);
        if (data) {
            KIV_LOG_INFO("Fail to open account file '%s', but open account file default! Resaving it...\n",
                         name.c_str());
            file::writeData(file::stDocuments, name, file::Reader::Document, data, size, true, false);
        }
    }
    if (!data) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.assign(bytes, bytes + size);
    kiv_free(data);
    return true;
}

} // namespace

namespace detail {

State& state() {
    static State* instance = new State(); // lives to process end: no destruction-order issues
    return *instance;
}

int webPublisher() {
    int publisher = platform::kNoWebPublisher;
    platform::getWebPublisher(&publisher);
    return publisher;
}

bool isPublisher(const char* name) {
    SimpleString<64> current;
    return platform::getWebPublisherName(webPublisher(), current) && std::strcmp(current, name) == 0;
}

void destroyStatusInfo(ServiceRecord& record) {
    plist::Element::release(record.statusInfo);
    record.statusInfo = nullptr;
}

} // namespace detail

const char* getServiceName(int service) {
    return service >= 0 && service < numServices ? gServiceNames[service] : "";
}

const char* getServiceStateName(int st) {
    return st >= 0 && st < numServiceStates ? gServiceStateNames[st] : "";
}

void init() {
    State& s = state();
    s.newAccount = false;
    s.rewrite = false;
    buildAccountFileName();
    s.authRequest = nullptr;
    resetServiceRecords();
    for (uint8_t id : kEvents)
        event::registerCallback(id, &_onEvent);

    s.queue = GSProtocol::createQueue(5, false, 15, 2, false);
    if (!KIV_ASSERT_MSG(s.queue != nullptr, "gGSQueue != 0"))
        KIV_LOG_ERROR("Fail to create GS queue for account subsystem!\n");

    if (!_load()) {
        s.newAccount = true;
        _setAuthenticatedID("", false);
    }
    requestControlParams();
}

bool authenticate() {
    State& s = state();
    if (!s.defineURL.empty()) return true;
    if (s.newAccount) {
        if (s.accountId.empty()) {
            platform::UUIDString uuid;
            if (platform::generateUUID(uuid) && !uuid.empty()) _setAuthenticatedID(uuid, true);
        }
        if (!s.accountId.empty()) {
            event::send(EVENT_ACCOUNT_AUTHENTICATED, nullptr);
            return true;
        }
    }
    if (s.authRequest) {
        KIV_LOG_WARNING("Authentication already in progress!\n");
        return true;
    }
    GSProtocol::Queue* queue = getGSQueue();
    if (queue) GSProtocol::cancelQueue(queue);

    gs_protocol::KeyValues args;
    if (s.accountId.empty()) args.addString("generate_account_id", "1");
    gs_protocol::KeyValues configs;
    config::checkForUpdates(config::kAllConfigs, &configs);
    args.addMessage("configs", configs);
    gs_protocol::KeyValues packs;
    content::checkForUpdates(&packs);
    args.addMessage("static_content_packs", packs);

    s.authRequest = queue ? GSProtocol::makeRequest(kStartPath, &args, queue) : nullptr;
    if (!KIV_ASSERT_MSG(bool(s.authRequest), "gAuthRequestHandle != 0")) {
        KIV_LOG_ERROR("Fail to authenticate Account, fail to make request to url: '%s'\n", kStartPath);
        return false;
    }
    trackStep("application_start_start", "");
    return true;
}

void shutdown() {
    State& s = state();
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &_onEvent);
    if (s.queue) GSProtocol::removeQueue(s.queue);
    s.queue = nullptr;
    s.queueOverride = nullptr;
    s.authRequest = nullptr;
    plist::Element::release(s.controlParams);
    s.controlParams = nullptr;
    s.defineURL.clear();
    for (ServiceRecord& record : s.services) {
        record.request = nullptr;
        detail::destroyStatusInfo(record);
    }
}

const AccountId& getAccountId() {
    return state().accountId;
}

bool hasAccountId() {
    return !state().accountId.empty();
}

void setAccountId(const char* id) {
    _setAuthenticatedID(id, true);
}

void changeAccountId(const char* id) {
    if (!KIV_ASSERT_MSG(id != nullptr, "v")) return;
    // The id comes from the server: one that does not fit leaves the account and its services as they are.
    if (!fitsAccountId(id, "changeAccountId")) return;
    State& s = state();
    int before[numServices];
    for (int i = 0; i < numServices; ++i)
        before[i] = s.services[i].state;
    _setAuthenticatedID(id, true);
    static const Service kReconnectOrder[] = {
        svGameCenter, svFacebook, svSteam,    svKongregate, svArmorGames, svVK, svRambler,
        svFotostrana, svMailru,   svRBKgames, svForgamer,   svChrome,     svOk};
    s.rewrite = true;
    for (Service service : kReconnectOrder) {
        if (before[service] != ssConnected) continue;
        if (service == svGameCenter && !game_center::isLoggedIn()) continue;
        connectService(service);
    }
    s.rewrite = false;
}

const char* getServiceEmail(int) {
    return "";
}

plist::Elem getControlParams() {
    return plist::Elem(state().controlParams);
}

const char* getControlParam(const char* name) {
    plist::Elem value = getControlParams().getElement(name);
    return value.getType() == plist::tString ? value.getString(nullptr) : nullptr;
}

GSProtocol::Queue* getGSQueue() {
    return state().queueOverride ? state().queueOverride : state().queue;
}

void setGSQueue(GSProtocol::Queue* queue) {
    state().queueOverride = queue;
}

bool isNewAccount() {
    return state().newAccount;
}

void _setNewAccount(bool newAccount) {
    state().newAccount = newAccount;
}

bool isExistEarlier() {
    return state().existEarlier;
}

int getServiceState(int service) {
    if (service < 0 || service >= numServices) {
        KIV_LOG_ERROR("Couldn't get service state, because service is invalid: '%d'\n", service);
        return numServiceStates;
    }
    return state().services[service].state;
}

plist::Elem getServiceStatusInfo(int service) {
    if (service < 0 || service >= numServices) {
        KIV_LOG_ERROR("Couldn't get service info, because service is invalid: '%d'\n", service);
        return plist::Elem();
    }
    return plist::Elem(state().services[service].statusInfo);
}

bool setDefineServiceURL(const char* url) {
    if (!startsWith(url, "https://") || std::strlen(url) >= 256) {
        KIV_LOG_ERROR("Define service address refused, only https addresses are taken!\n");
        return false;
    }
    gDefineBaseURL = url;
    return true;
}

const char* getDefineServiceURL() {
    return gDefineBaseURL.c_str();
}

void setDeviceIds(const char* deviceId, const char* advertisingId) {
    State& s = state();
    s.deviceId.assignTruncated(deviceId ? deviceId : "");
    s.advertisingId.assignTruncated(advertisingId ? advertisingId : "");
}

void _setServiceState(int service, int st) {
    if (!KIV_ASSERT_MSG(service >= 0 && service < numServices && st >= 0 && st < numServiceStates,
                        "service < numServices && state < numServiceStates"))
        return;
    ServiceRecord& record = state().services[service];
    if (record.state == st) return;
    record.state = st;
    event::send(EVENT_ACCOUNT_SERVICE_STATE_CHANGED, reinterpret_cast<void*>(intptr_t(service)));
}

void _setAuthenticatedID(const char* id, bool save) {
    setAuthenticatedID(id, save, true);
}

bool _load() {
    std::vector<uint8_t> bytes;
    if (!readAccountFile(bytes)) return false;
    if (bytes.size() < kMinFileSize) {
        KIV_LOG_ERROR("Fail to load Account ID from file, it's corrupted!\n");
        return false;
    }
    unscramble(bytes);
    const uint8_t* plistBytes = bytes.data() + kDigestSize;
    const uint32_t plistSize = uint32_t(bytes.size() - kDigestSize);
    SimpleString<33> digest;
    tools::getMD5Hex(plistBytes, int32_t(plistSize), digest);
    // The stored text ends at its zero byte, which must lie inside the digest field.
    const char* stored = reinterpret_cast<const char*>(bytes.data());
    if (std::memchr(stored, 0, kDigestSize) == nullptr || std::strcmp(stored, digest) != 0) {
        KIV_LOG_ERROR("Fail to load Account ID from file, invalid control summ!\n");
        return false;
    }
    plist::Element* root = plist::load(plistBytes, plistSize);
    plist::Elem doc(root);
    plist::Elem accountId = doc.getElement("AccountID");
    const bool idOk =
        !accountId.isValid() || (accountId.getType() == plist::tString &&
                                 std::strlen(accountId.getString("")) <= AccountId::maxLength());
    if (!root || doc.getType() != plist::tDict || !idOk) {
        KIV_LOG_ERROR("Fail to load Account ID from file, invalid data!\n");
        plist::Element::release(root);
        return false;
    }
    _setAuthenticatedID(isRambler() ? "" : accountId.getString(""), false);
    plist::Elem services = doc.getElement("Services");
    for (int i = 0; i < numServices; ++i) {
        plist::Elem connected = services.getElement(gServiceNames[i]);
        const bool on = connected.getType() == plist::tBool && connected.getBool(false);
        _setServiceState(i, on ? ssConnected : ssDisconnected);
    }
    plist::Element::release(root);
    return true;
}

bool _save() {
    State& s = state();
    // Another serialisation's arena still current would take this tree's elements.
    if (!KIV_ASSERT_MSG(plist::Serializable::getAllocator() == nullptr,
                        "plist::Serializable::getAllocator() == 0"))
        return false;
    plist::Allocator* arena = new plist::Allocator(kSaveArenaSize);
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, arena);
    plist::Element* services = plist::Element::create(plist::tDict, "Services", arena);
    plist::Serializable::setAllocator(arena);
    plist::Serializable::serialize(root, isRambler() ? "" : s.accountId.c_str(), "AccountID");
    for (int i = 0; i < numServices; ++i)
        if (s.services[i].state == ssConnected)
            plist::Serializable::serialize(services, true, gServiceNames[i]);
    const bool built = plist::Serializable::attach(root, services);
    plist::Serializable::setAllocator(nullptr);
    arena->release();
    if (!built) {
        KIV_LOG_ERROR("Fail to serialize plist!\n");
        plist::Element::release(root);
        return false;
    }
    uint32_t size = 0;
    void* plistBytes = plist::save(root, true, &size);
    plist::Element::release(root);
    if (!plistBytes) {
        KIV_LOG_ERROR("Fail to serialize plist!\n");
        return false;
    }
    SimpleString<33> digest;
    tools::getMD5Hex(plistBytes, int32_t(size), digest);
    std::vector<uint8_t> bytes(kDigestSize + size, 0);
    std::memcpy(bytes.data(), digest.c_str(), digest.length());
    std::memcpy(bytes.data() + kDigestSize, plistBytes, size);
    kiv_free(plistBytes);
    scramble(bytes);
    // writeData goes through a temporary file, so a failed write leaves the old file whole.
    if (!file::writeData(file::stDocuments, s.fileName, file::Reader::Document, bytes.data(),
                         uint32_t(bytes.size()), true, false)) {
        trackStep("store_account_fail", "");
        KIV_LOG_ERROR("Fail to save Account ID!\n");
        return false;
    }
    return true;
}

bool _makeDefineURL(PathString& url) {
    const State& s = state();
    url = gDefineBaseURL;
    if (!s.accountId.empty()) {
        appendPercentEncoded(url, s.accountId);
    } else if (!s.advertisingId.empty()) {
        appendPercentEncoded(url, s.advertisingId.c_str());
    } else {
        url.appendTruncated("no_adv_id");
    }
    url.appendTruncated("?version=");
    url.appendTruncated(kVersion);
    url.appendTruncated("&env=");
    url.appendTruncated(kEnv);
    if (!s.deviceId.empty()) {
        url.appendTruncated("&device_uid=");
        appendPercentEncoded(url, s.deviceId.c_str());
    }
    return url.length() < PathString::maxLength();
}

const char* _getAccountFileName() {
    return state().fileName.c_str();
}

void _onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_GS_REQUEST_FINISHED: {
        GSProtocol::Response* response = static_cast<GSProtocol::Response*>(data);
        if (!response) return;
        if (state().authRequest.answers(*response)) {
            onStartFinished(response);
        } else {
            detail::onServiceRequestFinished(response);
        }
        break;
    }
    case EVENT_GAME_CENTER_LOGIN_STATUS:
        detail::onGameCenterLoggedIn();
        break;
    case EVENT_IDNET_LOGGED_IN_STATUS:
        KIV_LOG_ERROR("event EVENT_IDNET_LOGGED_IN_STATUS\n");
        detail::onIdnetLoggedIn();
        break;
    default:
        break;
    }
}

void _onReauthenticate() {
    Vary* caller = new AuthenticateCaller;
    if (!vary::add(caller, 0)) {
        KIV_LOG_ERROR("Fail to schedule the application start retry!\n");
        caller->destroy();
    }
}

} // namespace account_new
