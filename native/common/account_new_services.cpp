// Service sign-in: binding web publishers, Facebook, Game Center, idnet and Steam to the account
// through the game server's credentials requests, and the service states that follow them.
#include "native/common/account_new.h"

#include "native/common/account_new_internal.h"
#include "native/common/game_center.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"

#include <cstring>

namespace account_new {

using detail::ServiceRecord;
using detail::state;

namespace {

using LongParam = SimpleString<256>;
// Sizes for readParam, not limits of the launch parameter itself: kShort sends long values through
// a SimpleString<64>, kLong passes the value on as read.
constexpr uint32_t kShort = 64;
constexpr uint32_t kLong = 256;
// Game Center and Facebook have a check path and a connect path because they sign in in two steps:
// the check answer is kept as the status info, and connecting is a separate call.
constexpr const char* kGameCenterStatusPath = "proto_gs_api/credentials/gamecenter/check";
constexpr const char* kGameCenterConnectPath = "proto_gs_api/credentials/gamecenter/connect";
constexpr const char* kFacebookCheckPath = "proto_gs_api/credentials/facebook/check";
constexpr const char* kFacebookConnectPath = "proto_gs_api/credentials/facebook/connect";
constexpr const char* kMasked = "***";

// A launch parameter of the publisher, cut to the size its reader takes; empty when the running
// publisher is another one (publisher null: whatever the platform offers).
void readParam(const char* publisher, const char* name, uint32_t size, LongParam& out) {
    // Clearing first means each early return leaves an empty string, so callers see a wrong
    // publisher, an absent parameter and an empty value as the same case.
    out.clear();
    if (publisher && !detail::isPublisher(publisher)) return;
    platform::ParamString value;
    if (!platform::getWebPublisherParam(name, value)) return;
    // Only a long value for a short reader takes the detour: 70 characters read with kShort are
    // truncated to what SimpleString<64> holds, 40 characters are copied unchanged, and 70
    // characters read with kLong are not cut here.
    if (size == kShort && value.length() >= kShort) {
        SimpleString<kShort> shortValue;
        shortValue.assignTruncated(value);
        out = shortValue.c_str();
    } else {
        out = value.c_str();
    }
}

// The common way out of a failed or finished service step. The state is set before _save runs, so
// the save already sees the service as disconnected.
void disconnectAndSave(int service) {
    _setServiceState(service, ssDisconnected);
    _save();
}

// Connect requests carry this flag as the text "True" or "False"; the check and authenticate
// requests do not.
void addRewrite(gs_protocol::KeyValues& args) {
    args.addString("rewrite", state().rewrite ? "True" : "False");
}

// Sends a service request and keeps its handle. The request in flight is cancelled first unless
// replaceOnly; its cancellation runs the failure path of the current state before the new one.
bool sendServiceRequest(int service, const char* path, const gs_protocol::KeyValues& args, bool replaceOnly,
                        int newState) {
    // On failure the new state is not entered and the kept handle is not replaced here, so callers
    // that get false must set the service state themselves, mostly through disconnectAndSave.
    ServiceRecord& record = state().services[service];
    // Cancelling comes before the new handle and state are stored. In the other order the old
    // request's failure path would run against the new state and could disconnect the service that
    // has just started.
    if (!replaceOnly && record.request) GSProtocol::cancelRequest(record.request.get());
    GSProtocol::Queue* queue = getGSQueue();
    GSProtocol::Request* request = queue ? GSProtocol::makeRequest(path, &args, queue) : nullptr;
    if (!request) return false;
    // With replaceOnly the old handle is simply overwritten here. The old request then no longer
    // belongs to any service record, so a late answer to it finds no service in
    // onServiceRequestFinished.
    record.request = request;
    _setServiceState(service, newState);
    return true;
}

// One parameter of a publisher request: read under the name, sent under the argument key.
struct ParamArg {
    // The name a publisher uses and the key the server expects often differ: for vk, "viewer_id"
    // is read and its value is sent as "player_id".
    const char* param;
    const char* arg;
    uint32_t size;
    bool required;
    bool secret; // masked in log texts
};

// A publisher's connect request, all of the same shape.
struct PublisherConnect {
    Service service;
    const char* publisher; // parameters are read only while this publisher runs
    const char* path;
    // Rows with fewer than five parameters leave the remaining entries zero-initialized, and the
    // loops stop at the first null param. Entries must therefore be filled from the front without
    // gaps.
    ParamArg params[5];
    const char* emptyText;   // error when a required parameter is empty; %s: the service name
    const char* notSentText; // error when the request cannot be made; %s: the path or service name
    bool notSentWithName;
};

// clang-format off
const PublisherConnect kPublisherConnects[] = {
    {svVK, "vk", "proto_gs_api/credentials/vk/connect",
     {{"viewer_id", "player_id", kShort, true, false}},
     "Fail to connect VK service, because player ID is empty!",
     "Fail to request VK service status, fail to make request!", false},
    {svRambler, "rambler", "proto_gs_api/credentials/rambler/connect",
     {{"user_id", "player_id", kShort, true, false}, {"game_id", "game_id", kShort, true, false},
      {"slug", "slug", kShort, true, false}, {"timestamp", "timestamp", kShort, true, false},
      {"sig", "sig", kShort, true, true}},
     "Fail to connect RAMBLER service, because params is invalid!",
     "Fail to request RAMBLER service status, fail to make request!", false},
    {svFotostrana, "fotostrana", "proto_gs_api/credentials/fotostrana/connect",
     {{"viewerId", "player_id", kShort, true, false}},
     "Fail to connect FS service, because player ID is empty!",
     "Fail to request FS service status, fail to make request!", false},
    {svRBKgames, "rbkgames", "proto_gs_api/credentials/rbkgames/connect",
     {{"user_id", "player_id", kLong, true, false}},
     "Fail to connect %s service, because user ID is empty!",
     "Fail to request %s service status, fail to make request!", true},
    {svForgamer, "forgamer", "proto_gs_api/credentials/forgamer/connect",
     {{"user_id", "player_id", kLong, true, false}},
     "Fail to connect %s service, because user ID is empty!",
     "Fail to request %s service status, fail to make request!", true},
    {svMailru, "mailru", "proto_gs_api/credentials/mailru/connect",
     {{"uid", "player_id", kLong, true, false}},
     "Fail to connect Mailru service, because player ID is empty!",
     "Fail to request Mailru service status, fail to make request!", false},
    {svChrome, "chrome", "proto_gs_api/credentials/webstore/connect",
     {{"player_id", "player_id", kLong, true, false}},
     "Fail to connect Chrome service, because player ID is empty!",
     "Fail to request Chrome service status, fail to make request!", false},
    {svOk, "ok", "proto_gs_api/credentials/ok/connect",
     {{"logged_user_id", "player_id", kShort, true, false}},
     "Fail to connect OK service, because player ID is empty!",
     "Fail to request OK service status, fail to make request!", false},
};
// clang-format on

const PublisherConnect* findPublisherConnect(int service) {
    // Null is a normal result here: Facebook, Game Center, Kongregate, Armor Games, idnet and
    // Steam have no row and are handled by their own cases in connect.
    for (const PublisherConnect& entry : kPublisherConnects)
        if (entry.service == service) return &entry;
    return nullptr;
}

bool connectPublisher(const PublisherConnect& entry) {
    gs_protocol::KeyValues args;
    // Parameters are checked while the arguments are being built, so a missing one ends the
    // attempt before sendServiceRequest is reached: nothing partial is sent, and a request already
    // in flight is not cancelled.
    for (const ParamArg& p : entry.params) {
        // A null name marks the end of a short row; rambler fills all five entries and ends with
        // the array instead.
        if (!p.param) break;
        LongParam value;
        readParam(entry.publisher, p.param, p.size, value);
        if (p.required && value.empty()) {
            // The service name is passed for every row. Texts without %s ignore the surplus
            // argument, as printf-style formatting allows.
            KIV_LOG_ERROR(entry.emptyText, getServiceName(entry.service));
            disconnectAndSave(entry.service);
            return false;
        }
        args.addString(p.arg, value);
    }
    addRewrite(args);
    // An earlier request of this service is cancelled first, so repeating a connect leaves the
    // service with one request, the latest.
    if (!sendServiceRequest(entry.service, entry.path, args, false, ssConnecting)) {
        KIV_LOG_ERROR(entry.notSentText, entry.notSentWithName ? getServiceName(entry.service) : entry.path);
        disconnectAndSave(entry.service);
        return false;
    }
    return true;
}

bool connectKongregate() {
    if (!detail::isPublisher("kongregate")) {
        KIV_LOG_ERROR("Fail to connect Kongregate publisher, because web publisher is not kongregate!\n");
        return false;
    }
    LongParam isGuest, userId, authToken, userName;
    readParam("kongregate", "is_guest", kLong, isGuest);
    // Anything other than the exact text "false" counts as a guest, including an absent parameter,
    // which reads as empty. The checks up to the request return without touching the service state
    // or saving.
    if (std::strcmp(isGuest, "false") != 0) {
        KIV_LOG_INFO("Fail to connect Kongregate publisher, because user is Guest!\n");
        return false;
    }
    readParam("kongregate", "user_id", kLong, userId);
    readParam("kongregate", "auth_token", kLong, authToken);
    readParam("kongregate", "user_name", kLong, userName);
    // The id and the token are both required, while user_name may be empty and is then sent as an
    // empty display name.
    if (userId.empty() || authToken.empty()) {
        KIV_LOG_ERROR("Fail to connect Kongregate publisher, because user_id or auth_token are invalid!\n");
        return false;
    }
    gs_protocol::KeyValues args;
    args.addString("user_id", userId);
    args.addString("auth_token", authToken);
    args.addString("display_name", userName);
    addRewrite(args);
    const char* path = "proto_gs_api/credentials/kongregate/connect";
    // replaceOnly is set, so an earlier request is dropped by overwriting its handle, without
    // running its failure path.
    if (!sendServiceRequest(svKongregate, path, args, true, ssConnecting)) {
        KIV_LOG_ERROR("Fail to connect Kongregate publisher, fail to make request to url: '%s'\n", path);
        disconnectAndSave(svKongregate);
        return false;
    }
    return true;
}

bool connectArmorGames() {
    if (!detail::isPublisher("armor_games")) {
        KIV_LOG_ERROR("Fail to connect Armor Games publisher, because web publisher is not Armor Games!\n");
        return false;
    }
    LongParam userId;
    readParam("armor_games", "user_id", kLong, userId);
    if (userId.empty()) {
        KIV_LOG_ERROR("Fail to connect Armor Games publisher, because user_id is invalid!\n");
        return false;
    }
    gs_protocol::KeyValues args;
    args.addString("user_id", userId);
    addRewrite(args);
    const char* path = "proto_gs_api/credentials/armorgames/connect";
    if (!sendServiceRequest(svArmorGames, path, args, true, ssConnecting)) {
        KIV_LOG_ERROR("Fail to connect Armor Games publisher, fail to make request to url: '%s'\n", path);
        disconnectAndSave(svArmorGames);
        return false;
    }
    return true;
}

bool connectFacebook() {
    LongParam fid, token, email;
    // Inside the Facebook publisher the identity comes from the launch parameters. Elsewhere it
    // comes from the kept status info, which is first the login data and then, once the check
    // request has completed, the server's answer to it.
    if (detail::isPublisher("facebook")) {
        readParam("facebook", "email", kLong, email);
        readParam("facebook", "uid", kLong, fid);
        readParam("facebook", "token", kLong, token);
    } else {
        plist::Elem info(state().services[svFacebook].statusInfo);
        // The values are copied into local strings, so the arguments no longer depend on the
        // status tree when sendServiceRequest cancels an older request.
        email.assignTruncated(info.getElement("email").getString(""));
        fid.assignTruncated(info.getElement("id").getString(""));
        token.assignTruncated(info.getElement("token").getString(""));
    }
    // Only the id is required; an empty token or email is still sent. This is also where a connect
    // ends when no login has filled the status info.
    if (fid.empty()) {
        KIV_LOG_ERROR("Fail to connect Facebook service, because fbId is empty!\n");
        disconnectAndSave(svFacebook);
        return false;
    }
    gs_protocol::KeyValues args;
    args.addString("fid", fid);
    args.addString("token", token);
    args.addString("email", email);
    addRewrite(args);
    if (!sendServiceRequest(svFacebook, kFacebookConnectPath, args, false, ssConnecting)) {
        KIV_LOG_ERROR("Fail to request Facebook service status, fail to make request!\n");
        disconnectAndSave(svFacebook);
        return false;
    }
    return true;
}

bool connectGameCenter() {
    // The login is checked again because connectService can be called at any time, also after the
    // player has left Game Center.
    if (!game_center::isLoggedIn()) {
        disconnectAndSave(svGameCenter);
        return false;
    }
    gs_protocol::KeyValues args;
    args.addString("player_id", game_center::getPlayerId());
    // The player name is UTF-8 and is sent as a wide string, so it needs the conversion; the
    // player id goes as a plain string.
    args.addWideString("display_name", tools::utf8ToWide(game_center::getPlayerName()));
    addRewrite(args);
    if (!sendServiceRequest(svGameCenter, kGameCenterConnectPath, args, true, ssConnecting)) {
        KIV_LOG_ERROR("Fail to connect Game Center service, fail to make request to url: '%s'\n",
                      kGameCenterConnectPath);
        disconnectAndSave(svGameCenter);
        return false;
    }
    return true;
}

bool connectIdnet() {
    KIV_LOG_INFO("_connectIdnet\n");
    disconnectAndSave(svIdnet);
    return false;
}

bool connectRBKgames(int publisher) {
    if (publisher != 8 && publisher != 9) {
        KIV_LOG_ERROR("Wrong WebPublisher for RBKGames/ForGamer( %d )!\n", publisher);
        return false;
    }
    // The lookup result is dereferenced without a null check because both services have a row in
    // kPublisherConnects; removing either row would break this line. Publisher 8 selects
    // svRBKgames and 9 selects svForgamer.
    return connectPublisher(*findPublisherConnect(publisher == 8 ? svRBKgames : svForgamer));
}

// Expects a service index that its callers have already range-checked. True means that a request
// was sent, not that the service is connected; the outcome arrives later in
// onServiceRequestFinished.
bool connect(int service) {
    switch (service) {
    case svGameCenter:
        return connectGameCenter();
    case svFacebook:
        return connectFacebook();
    case svKongregate:
        return connectKongregate();
    case svArmorGames:
        return connectArmorGames();
    case svRBKgames:
        return connectRBKgames(8);
    case svForgamer:
        return connectRBKgames(9);
    case svSteam:
        return false;
    case svIdnet:
        return connectIdnet();
    default:
        break;
    }
    // VK, Rambler, Fotostrana, Mailru, Chrome and Ok arrive here and find their row. The assertion
    // below is reached only by a service that has neither a case nor a row, such as one newly
    // added to the enum.
    if (const PublisherConnect* entry = findPublisherConnect(service)) return connectPublisher(*entry);
    KIV_ASSERT_MSG(false, "Forgot anything?");
    return false;
}

void onFacebookLogin(int status, const char* data, int size) {
    _onFacebookLoginResult(status != 0, data, size);
}

void onFacebookLogout(int status) {
    _onFacebookLogoutResult(status != 0);
}

bool signInFacebook() {
    // The Facebook publisher already supplies the uid and token at launch, so the platform login
    // and the check request are skipped.
    if (detail::isPublisher("facebook")) return connectFacebook();
    // The state is set before the platform call, so a callback that ran during the call would not
    // have its result overwritten by ssSigningIn.
    _setServiceState(svFacebook, ssSigningIn);
    if (!platform::facebookConnect(&onFacebookLogin)) {
        disconnectAndSave(svFacebook);
        return false;
    }
    return true;
}

bool signInGameCenter() {
    if (!game_center::isSupported()) {
        KIV_LOG_WARNING("Fail to connect Game Center, it's not supported\n");
        disconnectAndSave(svGameCenter);
        return false;
    }
    if (game_center::isLoggedIn()) {
        // With an existing login there is no login to wait for, so the status request is sent
        // directly. True is returned whatever becomes of that request; the service state tells the
        // outcome.
        detail::onGameCenterLoggedIn();
        return true;
    }
    _setServiceState(svGameCenter, ssSigningIn);
    if (!game_center::login()) {
        disconnectAndSave(svGameCenter);
        return false;
    }
    return true;
}

bool signOutFacebook() {
    _setServiceState(svFacebook, ssSigningOut);
    // When the platform does not take the call, no logout result is awaited and the service is
    // closed at once. The function reports success either way.
    if (!platform::facebookSignIn(&onFacebookLogout)) disconnectAndSave(svFacebook);
    return true;
}

bool signOutGameCenter() {
    _setServiceState(svGameCenter, ssSigningOut);
    if (!game_center::logout()) disconnectAndSave(svGameCenter);
    return true;
}

bool signOutSimple(int service) {
    // These services have no platform session of their own to end, so resetting the state is the
    // whole sign-out.
    disconnectAndSave(service);
    return true;
}

// The outcome of a connect answer.
void applyConnectAnswer(int service, plist::Elem info) {
    // For example, "reference_already_exists" with exists_account_id "abc" makes "abc" the account
    // id and ends connected; the same result with an empty or overlong id ends disconnected, as
    // does an unknown or absent result.
    const char* result = info.getElement("result").getString("");
    if (!std::strcmp(result, "success_connect") || !std::strcmp(result, "success_rewrite") ||
        !std::strcmp(result, "already_connect")) {
        _setServiceState(service, ssConnected);
    } else if (!std::strcmp(result, "new_empty_reference")) {
        // The current account id is cleared and saved while the service still counts as connected.
        _setAuthenticatedID("", true);
        _setServiceState(service, ssConnected);
    } else if (!std::strcmp(result, "reference_already_exists") &&
               *info.getElement("exists_account_id").getString("") &&
               std::strlen(info.getElement("exists_account_id").getString("")) <= AccountId::maxLength()) {
        // The length was checked in the condition above, so the id is stored whole; a truncated id
        // would name a different account. It is set before the state, so code reacting to
        // ssConnected finds the new account.
        AccountId id{info.getElement("exists_account_id").getString("")};
        _setAuthenticatedID(id, true);
        _setServiceState(service, ssConnected);
    } else {
        _setServiceState(service, ssDisconnected);
    }
}

// A publisher's authentication request: its path and arguments.
struct PublisherAuth {
    // Unlike the connect table, this one is searched by publisher name, and its path and arguments
    // go into the application start request rather than a service request.
    const char* publisher;
    const char* path;
    ParamArg params[5];
    const char* errorText; // %s in parameter order, secrets masked
};

// clang-format off
const PublisherAuth kPublisherAuths[] = {
    {"facebook", "proto_gs_api/credentials/facebook/authenticate",
     {{"uid", "uid", kLong, true, false}}, "Facebook publisher uid is invalid!\n"},
    {"armor_games", "proto_gs_api/credentials/armorgames/authenticate",
     {{"user_id", "user_id", kLong, true, false}}, "Armor Games publisher user_id is invalid!\n"},
    {"vk", "proto_gs_api/credentials/vk/authenticate",
     {{"viewer_id", "player_id", kShort, true, false}, {"auth_key", "auth_key", kShort, true, true}},
     "VK publisher viewer_id is invalid!\n"},
    {"rambler", "proto_gs_api/credentials/rambler/authenticate",
     {{"user_id", "user_id", kShort, true, false}, {"game_id", "game_id", kShort, true, false},
      {"slug", "slug", kShort, true, false}, {"timestamp", "timestamp", kShort, true, false},
      {"sig", "sig", kShort, true, true}},
     "RAMBLER publisher params is invalid!\n"},
    {"fotostrana", "proto_gs_api/credentials/fotostrana/authenticate",
     {{"viewerId", "player_id", kShort, true, false}, {"authKey", "auth_key", kShort, true, true}},
     "FS publisher params is invalid!\n"},
    {"rbkgames", "proto_gs_api/credentials/rbkgames/authenticate",
     {{"session_key", "session_key", kLong, true, true}}, "RBKgames publisher, session_key(%s) is invalid!\n"},
    {"forgamer", "proto_gs_api/credentials/forgamer/authenticate",
     {{"session_key", "session_key", kLong, true, true}}, "Forgamer publisher, session_key(%s) is invalid!\n"},
    {"mailru", "proto_gs_api/credentials/mailru/authenticate",
     {{"uid", "player_id", kLong, true, false}, {"hash", "hash", kLong, true, true}},
     "Mailru publisher user_id or hash is invalid!\n"},
    {"chrome", "proto_gs_api/credentials/webstore/authenticate",
     {{"player_id", "player_id", kLong, true, false}}, "Chrome publisher user_id is invalid!\n"},
    {"ok", "proto_gs_api/credentials/ok/authenticate",
     {{"session_key", "session_key", kLong, true, true}, {"logged_user_id", "logged_user_id", kLong, true, false},
      {"auth_sig", "auth_sig", kLong, false, true}},
     "Odnoklassniki publisher, session_key = '%s' or logged_user_id = '%s' or auth_sig = '%s' is invalid!\n"},
};
// clang-format on

const char* shown(const ParamArg& p, const LongParam& value) {
    // An empty secret is shown as empty, not masked, so the log still reveals which parameter was
    // missing.
    return p.secret && !value.empty() ? kMasked : value.c_str();
}

} // namespace

namespace detail {

void onServiceRequestFinished(void* data) {
    GSProtocol::Response* response = static_cast<GSProtocol::Response*>(data);
    int service = -1;
    for (int i = 0; i < numServices; ++i) {
        // The answer carries no service index, so its owner is found by comparing it with the
        // handle held in each record.
        if (state().services[i].request.answers(*response)) {
            service = i;
            break;
        }
    }
    // An answer that belongs to no record, for instance because a newer request took the handle's
    // place, is dropped without any state change.
    if (service < 0) return;
    ServiceRecord& record = state().services[service];
    // The handle is released before the answer is handled, so a request started by one of the
    // calls below would not be wiped out afterwards.
    record.request = nullptr;
    const bool completed = response->status == sCompleted;
    // The error message may be null, which must not reach a %s in the log texts.
    const char* message = response->errorMessage ? response->errorMessage : "";
    // The state, not the path, tells which question was asked, since each service holds one
    // request. In any other state, such as after a sign-out, the answer only releases the handle.
    if (record.state == ssRequestingStatus) {
        plist::Element* copy = nullptr;
        if (completed && KIV_REPORT_MSG(response->info.isValid(), "response->info.isValid()"))
            copy = tools::copyPlistElement(response->info.getElement(), nullptr, nullptr);
        // The copy is null when the request failed, the answer held no valid info or copying gave
        // nothing. The old status info is destroyed only once its replacement exists.
        if (copy) {
            destroyStatusInfo(record);
            record.statusInfo = copy;
            _setServiceState(service, ssStatusReceived);
        } else {
            KIV_LOG_ERROR(
                "Request status for service '%s' was failed and return error code '%d' and msg '%s'\n",
                getServiceName(service), int(response->errorCode), message);
            disconnectAndSave(service);
        }
    } else if (record.state == ssConnecting) {
        if (!completed) {
            KIV_LOG_ERROR(
                "Request for connect service '%s' was failed and return error code '%d' and msg '%s'\n",
                getServiceName(service), int(response->errorCode), message);
            _setServiceState(service, ssDisconnected);
        } else {
            // A completed request is not yet a connected service: the result text inside the
            // answer decides that.
            applyConnectAnswer(service, response->info);
        }
        // Shared by both outcomes, so the failure branch above sets the state without
        // disconnectAndSave and the file is not written twice.
        _save();
    }
}

void onGameCenterLoggedIn() {
    ServiceRecord& record = state().services[svGameCenter];
    if (game_center::isLoggedIn()) {
        // The old request is cancelled here, which is why sendServiceRequest is then told to
        // replace only. Its failure path runs under the old state, before ssRequestingStatus is
        // set.
        if (record.request) GSProtocol::cancelRequest(record.request.get());
        gs_protocol::KeyValues args;
        args.addString("player_id", game_center::getPlayerId());
        if (sendServiceRequest(svGameCenter, kGameCenterStatusPath, args, true, ssRequestingStatus)) return;
        KIV_LOG_ERROR("Fail to request Game Center service status, fail to make request to url: '%s'\n",
                      kGameCenterStatusPath);
    }
    // Reached both without a Game Center login and when the status request could not be made.
    disconnectAndSave(svGameCenter);
}

void onIdnetLoggedIn() {
    KIV_LOG_INFO("_onIdnetLoggedIn\n");
}

} // namespace detail

bool signInService(int service) {
    // The range check must come first because the index is used directly on the services array
    // below.
    if (service < 0 || service >= numServices) {
        KIV_LOG_ERROR("Fail to sign in! Service is invalid: '%d'\n", service);
        KIV_ASSERT_MSG(false, "Try to sign in unknown service!");
        return false;
    }
    const int current = state().services[service].state;
    // A repeated call during a login is harmless and counts as success, so the platform login is
    // not started twice.
    if (current == ssSigningIn) {
        KIV_LOG_INFO("Service '%s' already signing in.\n", getServiceName(service));
        return true;
    }
    // Refused because a new attempt would cancel or replace the request whose answer is still
    // awaited.
    if (current == ssRequestingStatus || current == ssConnecting) {
        KIV_LOG_WARNING("Fail to sign in service '%s', request is in progress.\n", getServiceName(service));
        return false;
    }
    // Game Center and Facebook need a login before the server can be asked. The services in the
    // default case go straight to connect, where those with a connect request take their identity
    // from the launch parameters.
    switch (service) {
    case svGameCenter:
        return signInGameCenter();
    case svFacebook:
        return signInFacebook();
    case svIdnet:
        return false;
    default:
        return connect(service);
    }
}

// Skips the state checks of signInService. This is the second step for Game Center and Facebook:
// sign-in stops at ssStatusReceived, and this call sends the connect request.
bool connectService(int service) {
    if (service < 0 || service >= numServices) return false;
    return connect(service);
}

bool signOutService(int service) {
    if (service < 0 || service >= numServices) {
        KIV_LOG_ERROR("Fail to sign out! Service is invalid: '%d'\n", service);
        KIV_ASSERT_MSG(false, "Try to sign out unknown service!");
        return false;
    }
    ServiceRecord& record = state().services[service];
    // Signing out twice is a success and does not write the account file again.
    if (record.state == ssDisconnected) return true;
    // An unexpected state, such as ssConnecting, is only logged; the sign-out still goes ahead.
    if (record.state != ssStatusReceived && record.state != ssConnected)
        KIV_LOG_WARNING("Signing out service '%s' from invalid state: '%s'.\n", getServiceName(service),
                        getServiceStateName(record.state));
    // The status info can hold the Facebook id and token that connectFacebook reads, so it is
    // dropped before the sign-out starts, whatever the platform then reports.
    detail::destroyStatusInfo(record);
    switch (service) {
    case svGameCenter:
        return signOutGameCenter();
    case svFacebook:
        return signOutFacebook();
    default:
        return signOutSimple(service);
    }
}

// The path and arguments arrive as the caller prepared them and are changed only when a publisher
// is recognized and its required parameters are present. Otherwise the start request goes out as
// it was.
void _checkWebPublishersWhileAuthenticate(PathString& path, gs_protocol::KeyValues& args) {
    if (detail::isPublisher("y8")) return;
    if (detail::isPublisher("kongregate")) {
        LongParam isGuest, userId;
        readParam("kongregate", "is_guest", kLong, isGuest);
        // The id is read only for a signed-in player, so one empty check below covers both a guest
        // and a missing id.
        if (std::strcmp(isGuest, "false") == 0) readParam("kongregate", "user_id", kLong, userId);
        if (userId.empty()) {
            KIV_LOG_INFO("Kongregate publisher is in guest mode!\n");
            return;
        }
        path = "proto_gs_api/credentials/kongregate/authenticate";
        args.addString("user_id", userId);
        return;
    }
    for (const PublisherAuth& entry : kPublisherAuths) {
        if (!detail::isPublisher(entry.publisher)) continue;
        LongParam values[5];
        bool missing = false;
        int count = 0;
        // The count ends at the first null name or at five, and the later loops use it so that
        // they touch only filled entries.
        for (; count < 5 && entry.params[count].param; ++count) {
            const ParamArg& p = entry.params[count];
            readParam(entry.publisher, p.param, p.size, values[count]);
            // Reading goes on after a missing value, so the error text can show all parameters of
            // the row.
            missing = missing || (p.required && values[count].empty());
        }
        // The log calls always pass five strings, and unused places must be valid text. For "ok"
        // with a session key but no user id, the message shows '***' for the key and '' for the
        // id.
        const char* shownValues[5] = {"", "", "", "", ""};
        for (int i = 0; i < count; ++i)
            shownValues[i] = shown(entry.params[i], values[i]);
        if (!std::strcmp(entry.publisher, "rambler"))
            KIV_LOG_INFO("AUTHENTICATE RAMBLER publisher with parmas: '%s', '%s', '%s', '%s', '%s'.\n",
                         shownValues[0], shownValues[1], shownValues[2], shownValues[3], shownValues[4]);
        if (missing) {
            KIV_LOG_ERROR(entry.errorText, shownValues[0], shownValues[1], shownValues[2], shownValues[3],
                          shownValues[4]);
            return;
        }
        // The arguments are added only after the whole row has passed, so the request never
        // carries half a publisher identity. An optional value such as auth_sig is sent even when
        // empty.
        path = entry.path;
        for (int i = 0; i < count; ++i)
            args.addString(entry.params[i].arg, values[i]);
        return;
    }
    KIV_LOG_INFO("WebPublisher not detected!\n");
}

void _onFacebookLoginResult(bool success, const char* data, int size) {
    ServiceRecord& record = state().services[svFacebook];
    // Stays false through every failure, from a refused login and unreadable data to a request
    // that could not be made, so a single cleanup at the end serves them all.
    bool sent = false;
    if (success) {
        plist::Element* root = nullptr;
        // The size is tested as a signed number before the cast, because a negative one would turn
        // into a huge unsigned length.
        if (data && size > 0 && plist::isPlist(data, uint32_t(size)))
            root = plist::load(data, uint32_t(size));
        if (root) {
            detail::destroyStatusInfo(record);
            // The record takes ownership of the loaded tree without a copy, so it must not be
            // freed here; a later status answer or a sign-out destroys it.
            record.statusInfo = root;
            gs_protocol::KeyValues args;
            args.addString("player_id", plist::Elem(root).getElement("id").getString(""));
            sent = sendServiceRequest(svFacebook, kFacebookCheckPath, args, false, ssRequestingStatus);
            if (!sent) KIV_LOG_ERROR("Fail to request Facebook service status, fail to make request!\n");
        } else {
            KIV_LOG_ERROR("Fail to request Facebook service status, has no response!\n");
        }
    }
    if (!sent) {
        // The state is already closed here, so the platform call that signOutFacebook also uses is
        // made without a callback.
        disconnectAndSave(svFacebook);
        platform::facebookSignIn(nullptr);
    }
}

void _onFacebookLogoutResult(bool success) {
    if (success) disconnectAndSave(svFacebook);
}

void _onIdnetSigned(bool isSigned) {
    KIV_LOG_INFO("_onIdnetSigned %d\n", int(isSigned));
    // A sign-in is only announced as an event and leaves the service state alone, while a sign-out
    // is applied and saved directly.
    if (isSigned) {
        event::send(EVENT_IDNET_LOGGED_IN_STATUS, nullptr);
    } else {
        disconnectAndSave(svIdnet);
    }
}

} // namespace account_new
