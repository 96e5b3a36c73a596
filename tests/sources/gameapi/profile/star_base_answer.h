// A star-base answer through the program's own handler, as the answer to the star-base request
// in flight; its load measured for the answer checks (tests/support/answer_loads.h), the base it
// makes released after the measure.
#pragma once

#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "tests/support/answer_loads.h"

#include <string>

namespace test {

// The answer through the program's handler, as the answer to the star-base request in flight;
// its base, if it makes one, stays the profile's current one.
inline void deliverStarBaseAnswer(const std::string& bytes) {
    namespace profile = gameAPI::profile;
    static int inFlight = 0; // the request's stand-in: no real request's address
    auto* request = reinterpret_cast<GSProtocol::Request*>(&inFlight);
    profile::detail::state().requestStarBaseHandle = request;
    GSProtocol::Response response(request, nullptr, "/star_base", 0, nullptr);
    response.status = sCompleted;
    response.data = bytes.data();
    response.dataSize = uint32_t(bytes.size());
    profile::detail::onStarBaseAnswer(&response);
}

inline AnswerLoad loadStarBaseAnswer(const std::string& bytes) {
    namespace profile = gameAPI::profile;
    AnswerLoad load = measureAnswerLoad(true, [&] { deliverStarBaseAnswer(bytes); });
    load.parsed = profile::getStarBase() != nullptr;
    if (profile::getStarBase()) profile::releaseStarBase();
    return load;
}

} // namespace test
