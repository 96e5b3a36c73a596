// Harness pieces shared by the fuzz targets that drive an own star base and answer its requests.
#pragma once

#include "native/core/event.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

namespace fuzz {

// Hands a fuzzed body, served or failed, to whoever waits on the handle, as the game server would.
inline void sendAnswer(GSProtocol::Request* handle, FuzzedDataProvider& in) {
    const std::string body = in.ConsumeRandomLengthString(4096);
    GSProtocol::Response response(handle, nullptr, "", 0, nullptr);
    response.status = in.ConsumeBool() ? sCompleted : sFailed;
    response.data = body.data();
    response.dataSize = uint32_t(body.size());
    event::send(EVENT_GS_REQUEST_FINISHED, &response);
}

// The input is a two-byte little-endian length, a ProfileData of that length and the operation
// bytes: the own base of the profile is built, started, given up to 64 operations and destroyed.
template <class Operate> int runOnOwnBase(const uint8_t* data, size_t size, Operate operate) {
    if (size < 2 || size > (1u << 20)) return 0;
    const size_t profileSize = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 2);
    game_logic::profile_data::ProfileData profile;
    if (!profile.ParsePartialFromArray(data + 2, int(profileSize))) return 0;
    profile.set_mode(game_logic::profile_data::MODE_OWN);
    FuzzedDataProvider in(data + 2 + profileSize, size - 2 - profileSize);
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    auto* base = new gameAPI::StarBase(&profile);
    gameAPI::profile::setStarBase(base);
    base->start();
    for (int i = 0; i < 64 && in.remaining_bytes() > 0; ++i)
        operate(base, in);
    gameAPI::profile::setStarBase(nullptr);
    base->destroy();
    gameAPI::protocol::reset();
    return 0;
}

} // namespace fuzz
