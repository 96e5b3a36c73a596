// Golden-byte cases for protocol messages: a message built through its setters must encode to the
// given bytes, and those bytes must decode and encode again unchanged.
#pragma once

#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <functional>
#include <string>
#include <vector>

namespace golden {

struct Case {
    const char* name;
    std::function<std::string()> problem; // empty when the bytes match both ways
};

template <class M> Case bytesOf(const char* name, const M& message, const wire::Bytes& expected) {
    return {name, [message, expected]() -> std::string {
                const wire::Bytes written = wire::bytes(message.SerializePartialAsString());
                if (written != expected)
                    return "writes " + wire::hex(written) + ", expected " + wire::hex(expected);
                M parsed;
                if (!parsed.ParsePartialFromString(wire::str(expected))) return "does not parse";
                const wire::Bytes again = wire::bytes(parsed.SerializePartialAsString());
                if (again != expected) return "re-encodes as " + wire::hex(again);
                return {};
            }};
}

// Bytes that decode into a message whose re-encoding is `expected` (unknown fields move behind
// the known ones); `check` looks at the decoded fields and returns a problem or "".
template <class M>
Case decodes(const char* name, const wire::Bytes& input, const wire::Bytes& expected,
             std::function<std::string(const M&)> check) {
    return {name, [input, expected, check]() -> std::string {
                M parsed;
                if (!parsed.ParsePartialFromString(wire::str(input))) return "does not parse";
                const std::string fields = check(parsed);
                if (!fields.empty()) return fields;
                const wire::Bytes again = wire::bytes(parsed.SerializePartialAsString());
                if (again != expected)
                    return "re-encodes as " + wire::hex(again) + ", expected " + wire::hex(expected);
                return {};
            }};
}

inline void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(c.problem(), "") << c.name;
}

} // namespace golden
