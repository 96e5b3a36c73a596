// Fuzzes the answer to a star-base request. The first byte picks how the server answered (served,
// refused with 404, refused with another code) and the rest is the answer's body: decoded as the
// profile, its carried configs checked and applied, the base built and the action protocol
// started, exactly as for an answer of the game server; a retried search is answered as failed.
// Then the base is released. No assertion may stop the run and no sanitizer may report.
#include "native/core/event.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"

#include <cstdint>
#include <cstdio>

namespace {

GSProtocol::Request gRequest;

// Every request of the profile gets the same handle; nothing leaves the process.
GSProtocol::Request* keepRequest(const char*, GSProtocol::Queue*) {
    return &gRequest;
}

void answer(int kind, const uint8_t* body, size_t size) {
    GSProtocol::Response response(&gRequest, gameAPI::profile::getGameAPIQueue(), "fuzz", 0, nullptr);
    response.status = kind == 0 ? sCompleted : sFailed;
    response.errorCode = kind == 0 ? 0 : kind == 1 ? 404 : 500;
    response.data = body;
    response.dataSize = uint32_t(size);
    gameAPI::profile::onEvent(EVENT_GS_REQUEST_FINISHED, &response);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/profile_answer_fuzzer_XXXXXX");
    gameAPI::protocol::setRequestProxy(&keepRequest);
    test::registerTestBuildingKinds(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    if (!gameAPI::profile::requestStarBaseForAttack("", false, false, false)) return 0;
    answer(data[0] % 3, data + 1, size - 1);
    for (int retries = 0; gameAPI::profile::isStarBaseRequesting() && retries < 4; ++retries)
        answer(2, nullptr, 0);
    gameAPI::profile::releaseStarBase();
    return 0;
}
