// A binary plist document built by the test, as the bytes a file or an answer carries, and the
// digest of such bytes.
#pragma once

#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <functional>
#include <string>

namespace test {

// A dictionary filled by fill, in its binary form.
inline std::string plistBytes(const std::function<void(plist::Elem)>& fill) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    fill(plist::Elem(root));
    uint32_t size = 0;
    void* bytes = plist::save(root, true, &size);
    std::string out(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    plist::Element::release(root);
    return out;
}

// A dictionary of one integer, in its binary form.
inline std::string plistBytes(const char* key, int value) {
    return plistBytes([&](plist::Elem root) { root.addInt(key, value); });
}

// A binary document whose root is an array of count Bools (each record two bytes), its size field
// as the writer gives it: 17 + 2 * count bytes.
inline std::string boolArrayBytes(uint32_t count) {
    std::string out("SAS3_PBH", 8);
    const auto put32 = [&out](uint64_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(uint8_t(value >> (8 * i))));
    };
    const uint64_t arena = 8 + 8 * uint64_t(count);
    put32(arena > INT32_MAX ? INT32_MAX : arena);
    out.push_back(char(plist::tArray));
    put32(count);
    out.reserve(out.size() + 2 * size_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        out.push_back(char(plist::tBool));
        out.push_back(1);
    }
    return out;
}

// The dearest binary document a byte: a dictionary of Bools with distinct 3-byte names (a member
// record of 6 bytes), as many as fit size bytes, in ascending or descending name order. Its arena
// field is what the arena's packing takes, 8 + 12 bytes a member (a table slot, a name of 4 bytes
// unaligned), unless arenaField says another; the writer's own field counts each name rounded to
// 8, 8 + 16 bytes a member.
inline std::string worstDictBytes(uint32_t size, bool descending = false, int64_t arenaField = -1) {
    const uint32_t count = size > 17 ? (size - 17) / 6 : 0;
    std::string out("SAS3_PBH", 8);
    const auto put32 = [&out](uint64_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(uint8_t(value >> (8 * i))));
    };
    const uint64_t written = (8 + 12 * uint64_t(count) + 7) & ~uint64_t(7);
    put32(arenaField >= 0 ? uint64_t(arenaField) : written > INT32_MAX ? INT32_MAX : written);
    out.push_back(char(plist::tDict));
    put32(count);
    out.reserve(out.size() + 6 * size_t(count));
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t i = descending ? count - 1 - n : n;
        const char member[6] = {
            3, char(1 + i / 65025), char(1 + i / 255 % 255), char(1 + i % 255), char(plist::tBool), 1};
        out.append(member, 6);
    }
    return out;
}

// A large server profile: a Dict whose first member is what record adds to an empty Dict (names
// before "p"), then count Bools with distinct 4-byte names from "p\x01\x01\x01" up, a member record
// of 7 bytes, in name order. Its arena field counts the members as the writer does, a table slot
// and a name rounded to 8 bytes each.
inline std::string profileBytes(uint32_t count, const std::function<void(plist::Elem)>& record) {
    const std::string small = plistBytes(record);
    if (small.size() < 17) return small;
    const auto get32 = [](const std::string& bytes, size_t at) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
        return value;
    };
    const auto put32 = [](std::string& out, size_t at, uint64_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char(uint8_t(value >> (8 * i)));
    };
    std::string out = small;
    const uint64_t field = get32(small, 8) + 16 * uint64_t(count);
    put32(out, 8, field > INT32_MAX ? INT32_MAX : field);
    put32(out, 13, get32(small, 13) + uint64_t(count));
    out.reserve(out.size() + 7 * size_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        const char member[7] = {
            4, 'p', char(1 + i / 65025), char(1 + i / 255 % 255), char(1 + i % 255), char(plist::tBool), 1};
        out.append(member, 7);
    }
    return out;
}

// The name of the i-th Bool of profileBytes.
inline std::string profileMemberName(uint32_t i) {
    return {'p', char(1 + i / 65025), char(1 + i / 255 % 255), char(1 + i % 255)};
}

// An XML document whose root array holds one record as many times as fit size bytes.
inline std::string xmlRepeatedBytes(const std::string& record, size_t size) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>";
    const std::string tail = "</array>\n</plist>";
    std::string out = head;
    const size_t room = size > head.size() + tail.size() ? size - head.size() - tail.size() : 0;
    out.reserve(size);
    for (size_t i = 0; i < room / record.size(); ++i)
        out += record;
    return out + tail;
}

// An XML document whose root array holds count Bools: 7 bytes of text a member, 2 in the binary
// form, about 40 heap bytes loaded. At 2^19 members (3,670,101 bytes) it loads within its budget,
// while its binary form (1,048,593 bytes) needs more than the floor of a load's budget.
inline std::string xmlBoolArrayBytes(uint32_t count) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>";
    out.reserve(out.size() + 7 * size_t(count) + 17);
    for (uint32_t i = 0; i < count; ++i)
        out += "<true/>";
    return out + "</array>\n</plist>";
}

// The i-th name of that length in the 91 printable characters XML holds unescaped.
inline std::string plainName(uint32_t i, uint32_t length) {
    static const std::string kChars = [] {
        std::string chars;
        for (char c = '!'; c <= '~'; ++c)
            if (c != '<' && c != '>' && c != '&') chars += c;
        return chars;
    }();
    std::string name(length, kChars[0]);
    for (uint32_t at = length; at-- > 0 && i;) {
        name[at] = kChars[i % kChars.size()];
        i /= uint32_t(kChars.size());
    }
    return name;
}

// A compact XML document whose root (a Dict, else an Array) holds count members member(i) gives.
inline std::string compactXml(bool dict, uint32_t count, const std::function<std::string(uint32_t)>& member) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    out += dict ? "<dict>" : "<array>";
    for (uint32_t i = 0; i < count; ++i)
        out += member(i);
    return out + (dict ? "</dict>" : "</array>") + "\n</plist>";
}

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits.
inline std::string md5Hex(const std::string& bytes) {
    SimpleString<33> digest;
    tools::getMD5Hex(bytes.data(), int32_t(bytes.size()), digest);
    return digest.c_str();
}

} // namespace test
