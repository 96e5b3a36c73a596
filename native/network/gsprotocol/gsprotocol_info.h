// The game-server client's addressing and request envelope: the base URL (replaceable by the
// define service), full URLs from request paths, the one shared Request envelope with the
// installation's client information, its arguments and the request signature.
// Main thread only.
#pragma once

#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"

#include <cstdint>

namespace GSProtocol {

constexpr uint32_t kURLSize = 512; // characters of a URL, terminator included
using URLString = SimpleString<kURLSize>;

// The longest request path the client makes. A base URL must leave room for it: every URL is
// the base (ending with "/") followed by a path.
constexpr char kLongestRequestPath[] = "proto_gs_api/star_base/owner/apply_authorization_special_offer";
constexpr uint32_t kMaxBaseURLLength = kURLSize - 1 - (sizeof(kLongestRequestPath) - 1); // "/" included

constexpr const char* kDefaultBaseURL = "https://gs.kivgames.com/";
// Default of the signing salt shared with the game server; replace it with setSignatureSalt.
constexpr const char* kDefaultSignatureSalt = "k7Qv2mX9pL4sR8tW";

// What the client information needs from the application and the services above this library.
// Each may be null: no account id, no define-service parameters, the language "english".
struct InfoSources {
    const char* (*accountId)() = nullptr;                    // the account service's id, "" when none
    const char* (*controlParam)(const char* name) = nullptr; // a define-service text, null when absent
    const char* (*languageName)() = nullptr;                 // name of the current language
};
void setInfoSources(const InfoSources& sources);
// The start record's device identifiers: the device id and the second and third id strings.
void setDeviceIds(const char* deviceId, const char* secondId, const char* thirdId);
void setSignatureSalt(const char* salt); // never logged

// Builds the full URL of a path under the base URL, or takes a text beginning with "http" as a full
// URL. out must be empty on entry. False (logged) for an empty path or a result over 511 characters.
bool constructURL(URLString& out, const char* actionOrURL);
// Fills the shared envelope for one request: data (when text is not null), a copy of the params and
// the signature. False (and no signature left) for a URL that is not "https://"; false when the
// signature cannot be made or the envelope is incomplete (no account).
bool fillRequestInfo(const char* url, const char* text, const gs_protocol::KeyValues& params);
gs_protocol::Request& getRequestEnvelope(); // serialised by the request client after fillRequestInfo
void clearRequestEnvelope();                // at shutdown: drops client information and arguments

bool initClientInfo(); // clears client_info and fills it from the platform; false (logged) on failure
void updateAccountInfo();
void setAccountProfileFlag(bool flag);
// Callback for the events 116 (account id changed), 118 (define service finished) and 120
// (language changed); the request client registers it at init.
void onEvent(uint8_t eventId, void* data);
constexpr uint8_t kInfoEvents[] = {116, 118, 120};

const char* getBaseURL();
// Replaces the base URL; only "https://" addresses that leave room for the longest request path
// in a URL are taken (false and logged otherwise). A new address ends with "/" and empties the
// server tag.
bool setBaseURL(const char* url);
void lockBaseURL(bool locked); // true: the define service no longer replaces the base URL

// Back to the state of program start (default base URL and salt, no sources, empty envelope).
// Tests only.
void _resetInfo();

} // namespace GSProtocol
