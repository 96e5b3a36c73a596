// One load of a star-base answer through the program's own handler, as the answer to the
// star-base request in flight, measured for the answer checks (tests/support/answer_loads.h); the
// base it makes is released after the measure.
#pragma once

#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "tests/support/answer_loads.h"

#include <string>

namespace test {

inline AnswerLoad loadStarBaseAnswer(const std::string& bytes) {
    namespace profile = gameAPI::profile;
    static int inFlight = 0; // the request's stand-in: no real request's address
    auto* request = reinterpret_cast<GSProtocol::Request*>(&inFlight);
    profile::detail::state().requestStarBaseHandle = request;
    GSProtocol::Response response(request, nullptr, "/star_base", 0, nullptr);
    response.status = sCompleted;
    response.data = bytes.data();
    response.dataSize = uint32_t(bytes.size());
    AnswerLoad load = measureAnswerLoad(true, [&] { profile::detail::onStarBaseAnswer(&response); });
    load.parsed = profile::getStarBase() != nullptr;
    if (profile::getStarBase()) profile::releaseStarBase();
    return load;
}

} // namespace test
