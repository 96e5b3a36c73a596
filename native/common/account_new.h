// The account service: the player's account id kept in a small scrambled account file, the
// define service's control parameters, the application start request that confirms or creates the
// account, and the sign-in state of the external services (web publishers, Facebook, Game Center,
// idnet, Steam) bound to the account. Main thread only; one instance per process.
#pragma once

#include "native/core/event.h"
#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <cstdint>

namespace GSProtocol {
struct Queue;
}
namespace gs_protocol {
class KeyValues;
}

// Events of the account service.
constexpr uint8_t EVENT_ACCOUNT_AUTHENTICATED = EVENT_APPLICATION_STARTED; // 106, no data

namespace account_new {

using AccountId = SimpleString<64>;
using PathString = SimpleString<512>;

// The account file "z[_<publisher>[_<custom publisher>]]" in the documents storage: an MD5 hex
// control sum with its zero byte (33 bytes), then the binary plist, scrambled as a whole: byte 0
// XOR this key, then each byte XOR the scrambled byte before it.
constexpr uint8_t kAccountFileKey = 0xA7;

enum Service : int {
    svGameCenter = 0,
    svFacebook,
    svKongregate,
    svArmorGames,
    svVK,
    svRambler,
    svFotostrana,
    svRBKgames,
    svForgamer,
    svMailru,
    svChrome,
    svSteam,
    svIdnet,
    svOk,
    numServices
};

enum ServiceState : int {
    ssDisconnected = 0,
    ssSigningIn,
    ssSigningOut,
    ssRequestingStatus,
    ssStatusReceived,
    ssConnecting,
    ssConnected,
    numServiceStates
};

const char* getServiceName(int service);    // "GameCenter" ... "ok"; "" outside the table
const char* getServiceStateName(int state); // "Disconnected" ... "Connected"; "" outside the table

// Life cycle: init once before authenticate, shutdown from the application core's stop.
void init();
bool authenticate(); // starts the application start request; true when started or not needed
void shutdown();

const AccountId& getAccountId();
bool hasAccountId();
void setAccountId(const char* id);    // set and save
void changeAccountId(const char* id); // bind to another account and reconnect the services

// The define service's answer: a handle on the kept tree (null before the answer), valid until the
// next answer or shutdown.
plist::Elem getControlParams();
const char* getControlParam(const char* name); // a string of the answer, null when absent

GSProtocol::Queue* getGSQueue(); // the override when set, else the service's own queue
void setGSQueue(GSProtocol::Queue* queue);
bool isNewAccount();
bool isExistEarlier();

int getServiceState(int service);              // numServiceStates for an invalid service
plist::Elem getServiceStatusInfo(int service); // handle on the kept status answer, null when none
// The e-mail address a signed-in service shares; no service here shares one: always "".
const char* getServiceEmail(int service);

// Service sign-in (the game's account tools).
bool signInService(int service);
bool signOutService(int service);
bool connectService(int service);

// The base address of the define service; only "https://" addresses are taken. Tests point it at
// a local server.
bool setDefineServiceURL(const char* url);
const char* getDefineServiceURL();

// The start record's device id and advertising id, either empty when unknown: the define service's
// address carries them. The application core hands them over at start-up; both stay until the next.
void setDeviceIds(const char* deviceId, const char* advertisingId);

// Internal steps, reachable for the platform's callbacks and for tests.
void _setServiceState(int service, int state);
void _setAuthenticatedID(const char* id, bool save);
void _setNewAccount(bool newAccount); // as a start that found no account file says
bool _load();
bool _save();
const char* _getAccountFileName();
bool _makeDefineURL(PathString& out); // false when the address does not fit
void _onEvent(uint8_t eventId, void* data);
void _onReauthenticate();
void _checkWebPublishersWhileAuthenticate(PathString& path, gs_protocol::KeyValues& args);
void _onFacebookLoginResult(bool success, const char* data, int size);
void _onFacebookLogoutResult(bool success);
void _onIdnetSigned(bool isSigned);

} // namespace account_new
