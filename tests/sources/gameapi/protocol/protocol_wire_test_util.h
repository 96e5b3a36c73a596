// Test helpers for protocol messages: raw wire bytes built by hand (for values the generated
// setters cannot produce: unknown fields, invalid enum values, packed runs), hex text for
// failure output, and the check that clearing any required field makes a parse fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <string>
#include <vector>

namespace wire {

typedef std::vector<uint8_t> Bytes;

enum WireType : uint32_t { wtVarint = 0, wtFixed64 = 1, wtLength = 2, wtFixed32 = 5 };

inline Bytes varint(uint64_t value) {
    Bytes out;
    do {
        uint8_t b = value & 0x7F;
        value >>= 7;
        if (value) b |= 0x80;
        out.push_back(b);
    } while (value);
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes tag(uint32_t field, WireType type) {
    return varint((uint64_t(field) << 3) | type);
}

// A varint field; negative int32 values go out sign-extended to ten bytes, as int32 fields do.
inline Bytes vfield(uint32_t field, int64_t value) {
    return cat({tag(field, wtVarint), varint(uint64_t(value))});
}

inline Bytes lfield(uint32_t field, const Bytes& payload) {
    return cat({tag(field, wtLength), varint(payload.size()), payload});
}

inline Bytes lfield(uint32_t field, const std::string& text) {
    return lfield(field, Bytes(text.begin(), text.end()));
}

inline Bytes f32field(uint32_t field, uint32_t bits) {
    Bytes out = tag(field, wtFixed32);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}

// A packed run of varints as one length-delimited field.
inline Bytes packed(uint32_t field, std::initializer_list<int64_t> values) {
    Bytes payload;
    for (int64_t v : values) {
        const Bytes b = varint(uint64_t(v));
        payload.insert(payload.end(), b.begin(), b.end());
    }
    return lfield(field, payload);
}

inline std::string str(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline std::string hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

inline std::string hex(const std::string& text) {
    return hex(bytes(text));
}

// The checking parse of a whole answer: required fields everywhere.
template <class M> bool parses(const Bytes& data, M* out = nullptr) {
    M local;
    M* m = out ? out : &local;
    return m->ParseFromString(str(data));
}

// Parses without the required-field check and writes the message again.
template <class M> Bytes roundTrip(const Bytes& data, M* out = nullptr) {
    M local;
    M* m = out ? out : &local;
    EXPECT_TRUE(m->ParsePartialFromString(str(data)));
    return bytes(m->SerializePartialAsString());
}

// One required field somewhere in a message tree, and how to remove it.
template <class M> struct RequiredPath {
    const char* path;
    std::function<void(M*)> clear;
};

// The complete message parses; with any one path cleared, its bytes no longer do.
template <class M> void expectRequiredPaths(const M& complete, std::span<const RequiredPath<M>> paths) {
    ASSERT_TRUE(complete.IsInitialized());
    ASSERT_TRUE(parses<M>(bytes(complete.SerializeAsString())));
    for (const RequiredPath<M>& path : paths) {
        M broken = complete;
        path.clear(&broken);
        EXPECT_FALSE(broken.IsInitialized()) << path.path;
        EXPECT_FALSE(parses<M>(bytes(broken.SerializePartialAsString()))) << path.path;
    }
}

// A required field of any message of a file: a complete message that parses, and the same
// message without that field, whose bytes must fail the checking parse.
struct RequiredField {
    const char* path;
    std::function<std::string()> problem; // empty when the field behaves as required
};

template <class M>
RequiredField required(const char* path, const M& complete,
                       std::type_identity_t<std::function<void(M*)>> clear) {
    return {path, [complete, clear]() -> std::string {
                if (!parses<M>(bytes(complete.SerializePartialAsString())))
                    return "complete message does not parse";
                M broken = complete;
                clear(&broken);
                if (broken.IsInitialized()) return "still initialised without the field";
                if (parses<M>(bytes(broken.SerializePartialAsString()))) return "parses without the field";
                return {};
            }};
}

inline void expectRequired(std::span<const RequiredField> fields) {
    for (const RequiredField& field : fields)
        EXPECT_EQ(field.problem(), "") << field.path;
}

} // namespace wire
