// Coupons: the player's code goes to the server, which grants crystals for a valid code not used
// before; the crystals are credited to the own base and the scripts learn the outcome through
// the base handler's "onCouponApplyResult" (crystals, error name). One request at a time.
#pragma once

#include <cstdint>

namespace gameAPI {
namespace coupons {

// First call: forgets a request and starts; returns whether it was started before.
bool init();
void shutdown(); // drops a registration still waiting for an answer
// Sends the code; false without a code, while a request is in flight, or without an own base.
bool useKey(const char* code);
void onEvent(uint8_t eventId, void* data);
bool isRequestActive();

// The error name passed to the scripts for a server error code ("" for an unknown one).
const char* errorNameOf(int errorCode);

} // namespace coupons
} // namespace gameAPI
