// Fuzzes what the game-server client takes from outside: an answer body decoded as a
// gs_protocol.Response and handed to the server clock, a base URL from the define service, and
// an error text searched for its script location. An answer that decodes must encode and decode
// to the same bytes, and the server clock must never go backwards.
#include "native/network/analytics/exception_report.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/gs_protocol.pb.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "gs_envelope_fuzzer: %s\n", what);
        std::abort();
    }
}

void fuzzAnswer(const std::string& bytes) {
    gs_protocol::Response response;
    if (!response.ParseFromString(bytes)) return;
    std::string encoded;
    check(response.SerializeToString(&encoded), "a decoded answer does not encode");
    gs_protocol::Response again;
    check(again.ParseFromString(encoded), "an encoded answer does not decode");
    std::string reencoded;
    check(again.SerializeToString(&reencoded) && reencoded == encoded, "encoding is not stable");

    const int64_t before = GSProtocol::getServerTimeCurrent();
    GSProtocol::updateFromResponse(response, 0.5);
    check(GSProtocol::getServerTimeCurrent() >= before, "the server clock went backwards");
    check(GSProtocol::getServerTimeLastUpdate() >= 0, "negative server time");
}

void fuzzText(const std::string& text) {
    GSProtocol::_resetInfo();
    if (GSProtocol::setBaseURL(text.c_str())) {
        check(std::string(GSProtocol::getBaseURL()).rfind("https://", 0) == 0,
              "a base URL that is not https");
        GSProtocol::URLString url;
        GSProtocol::constructURL(url, "proto_gs_api/a");
    }
    SimpleString<game_analytics::kNameSize> name;
    game_analytics::composeReportName("Lua Error", text.c_str(), true, name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = GSProtocol::initServerTime();
    (void)started;
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        fuzzText(std::string(body.c_str())); // texts end at their first zero byte
    } else {
        fuzzAnswer(body);
    }
    return 0;
}
