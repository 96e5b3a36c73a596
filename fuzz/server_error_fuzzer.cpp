// Fuzzes the server error checker over outside input: the bodies of game-server errors (503 and
// 4110 carry a Base64 plist document, 4100 none, any other code is not the checker's) in an order
// of events the input picks: server errors, the resources loaded, the game shut down. The
// interface script reads every notice it is handed and keeps it, and reads the kept one again
// after the checker let it go. No assertion may stop the run and no sanitizer may report.
#include "native/core/event.h"
#include "native/lua/luakiv.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/base64.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/tools/server_error_checker.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace {

namespace checker = server_error_checker;

constexpr const char* kScript = R"(
GUICallbackCenter = {}
local keys = {"title", "text", "message", "start", "end", "time", "duration", "url", "0", "1"}
local function read(info)
    if not info:isValid() then return end
    info:getType()
    info:getName()
    info:getBool()
    info:getInt()
    info:getFloat()
    info:getString()
    for i = 1, info:getNumElems() > 0 and #keys or 0 do
        local e = info:getElem(keys[i])
        e:getString()
        e:getInt()
        e:getNumElems()
    end
    info:getElemByPath("a.b.c")
end
function GUICallbackCenter.onServerMaintenace(info)
    read(info)
    kept = info
end
function GUICallbackCenter.onStarBaseUnderAttack() attacks = (attacks or 0) + 1 end
function GUICallbackCenter.readKept() if kept then read(kept) end end
)";

constexpr int kCodes[] = {checker::kErrorMaintenance, checker::kErrorMaintenanceSoon,
                          checker::kErrorUnderAttack};

// A server error whose body is the input's bytes, often as the Base64 text of a plist document.
void sendError(FuzzedDataProvider& in) {
    const int code = in.ConsumeBool() ? kCodes[in.ConsumeIntegralInRange<size_t>(0, std::size(kCodes) - 1)]
                                      : in.ConsumeIntegral<int>();
    std::string body;
    const int form = in.ConsumeIntegralInRange(0, 3);
    std::string bytes = in.ConsumeRandomLengthString(2048);
    if (form == 1) bytes = "bplist00" + bytes;
    if (form == 2) bytes = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + bytes;
    if (form == 0) {
        body = bytes;
    } else {
        body.resize(base64_encoded_len(uint32_t(bytes.size())));
        base64_encode(bytes.data(), int32_t(bytes.size()), body.data(), uint32_t(body.size()));
    }
    GSProtocol::Response response(nullptr, nullptr, "proto_gs_api/star_base/owner/enter", code, nullptr);
    response.status = sFailed;
    response.errorCode = code;
    response.data = body.empty() ? nullptr : body.data();
    response.dataSize = uint32_t(body.size());
    event::send(EVENT_GAME_SERVER_ERROR, in.ConsumeIntegralInRange(0, 15) == 0 ? nullptr : &response);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/server_error_fuzzer_XXXXXX");
    if (luaL_dostring(luaKiv::getLuaState(), kScript) != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzedDataProvider in(data, size);
    checker::init();
    for (int i = 0; i < 64 && in.remaining_bytes() > 0; ++i) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            sendError(in);
            break;
        case 1:
            event::send(EVENT_RESOURCES_LOADED, nullptr);
            break;
        case 2:
            event::send(checker::kEventGameShutdown, nullptr);
            break;
        default:
            luaKiv::callLuaProc("GUICallbackCenter", "readKept");
            break;
        }
    }
    checker::shutdown();
    luaKiv::callLuaProc("GUICallbackCenter", "readKept");
    return 0;
}
