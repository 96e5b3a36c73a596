// Module state of the account service, shared by its start sequence (account_new.cpp) and its
// service sign-in (account_new_services.cpp). Not for other modules.
#pragma once

#include "native/common/account_new.h"
#include "native/network/gsprotocol/gsprotocol.h"

namespace plist {
class Element;
}

namespace account_new {
namespace detail {

struct ServiceRecord {
    int32_t state = ssDisconnected;
    GSProtocol::HeldRequest request;      // the service's request in flight
    plist::Element* statusInfo = nullptr; // owned deep copy of the last status answer
};

struct State {
    AccountId accountId;
    SimpleString<128> fileName;
    bool newAccount = false;
    bool rewrite = false;
    bool existEarlier = false;
    GSProtocol::HeldRequest authRequest;
    GSProtocol::Queue* queue = nullptr;
    GSProtocol::Queue* queueOverride = nullptr;
    plist::Element* controlParams = nullptr;
    PathString defineURL; // the define download in flight
    SimpleString<256> updateURL;
    SimpleString<64> deviceId; // from the start record
    SimpleString<64> advertisingId;
    ServiceRecord services[numServices];
};

State& state();
int webPublisher(); // the platform's publisher index, platform::kNoWebPublisher when none
bool isPublisher(const char* name);
void destroyStatusInfo(ServiceRecord& record);
// The event 80 branch for service requests (any handle that is not the start request's).
void onServiceRequestFinished(void* response);
void onGameCenterLoggedIn();
void onIdnetLoggedIn();

} // namespace detail
} // namespace account_new
