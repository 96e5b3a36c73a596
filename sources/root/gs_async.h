// Game-server requests of the scripts: one shared argument list, requests to a path, and one
// global Lua handler that receives the end of every request with its id and its Response.
// A request is known by a 64-bit id that is never reused in a process; the client's request
// handle is looked up through it, so a handle the client hands out again after a queue was
// removed never reaches an older request's callback. Main thread only.
#pragma once

#include "native/network/gsprotocol/gsprotocol.h"

#include <cstdint>

namespace gs_protocol {
class KeyValues;
}

namespace GSAsync {

constexpr uint32_t kMaxRequests = 32;

using FinishCallback = void (*)(GSProtocol::Response* response);

bool init();
void shutdown();

// The id of the request (0 when none was made). useGameAPIQueue: the game API's queue, else ours.
uint64_t makeRequest(const char* path, const gs_protocol::KeyValues* args, FinishCallback callback,
                     bool useGameAPIQueue);
bool isRequestPending(uint64_t id);
void cancelRequest(uint64_t id); // the callback runs before this returns
uint32_t getNumPending();
// The id of an outstanding request with this client handle, 0 when none.
uint64_t findRequestId(const GSProtocol::Request* request);

void addArgInt(const char* key, int value);
void addArgString(const char* key, const char* value);
void clearArgs();
uint32_t getNumArgs();                                              // the arguments the next request takes
const char* makeLuaRequest(const char* path, bool useGameAPIQueue); // the id as decimal text, "0" when none
void cancelLuaRequest(const char* idText);
void setLuaHandlerName(const char* name); // null clears it

void onEvent(uint8_t eventId, void* data);

} // namespace GSAsync
