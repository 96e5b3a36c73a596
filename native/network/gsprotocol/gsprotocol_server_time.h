// The game server's clock as the client knows it: the time of the last answer, advanced by the
// high-resolution counter between answers and never running backwards, and the values every answer
// may carry for the client as a whole (debug flag, server info, server tag).
#pragma once

#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"

#include <cstdint>

namespace GSProtocol {

using ServerInfoString = SimpleString<64>;
using ServerTagString = SimpleString<32>;

// Creates the server-time lock and resets the clock (no server time yet) and the server tag.
bool initServerTime();
void shutdownServerTime(); // deletes the lock

int64_t getServerTimeCurrent();    // seconds since 1970 on the server's clock
int64_t getServerTimeLastUpdate(); // the time of the last accepted answer; 0 while none has come
bool isDebug();
const char* getServerInfo();
const char* getServerTag();
void clearServerTag(); // the base URL changed

// Takes the per-answer values of a parsed answer (served or refused). firstByteSeconds: the
// transfer's time to the first answer byte, added in whole seconds to the server's time.
void updateFromResponse(const gs_protocol::Response& response, double firstByteSeconds);

namespace detail {
// Replaces the high-resolution counter the clock advances with (null: the engine's). Tests only.
void setCounterSource(int64_t (*counter)());
// Back to the state of program start. Tests only.
void resetServerTime();
} // namespace detail

} // namespace GSProtocol
