// Every repeated field of an answer, found from the field table that tools/answer_fields writes
// from protoc's descriptors, and answers whose one repeated field holds many distinct entries.
// The answers are made on the wire format, so the lite messages need no descriptors:
//
//   test::AnswerFields fields(KIV_ANSWER_FIELDS);
//   fields.setMaker("star_base.builds", [](int i) { return buildOfKind(i).SerializeAsString(); });
//   for (const test::FieldPath& path : fields.repeatedPaths("game_logic.profile_data.ProfileData"))
//       std::string bytes = fields.inflate(sample, path, 4096);
//
// Entry i is the template entry (the first one the answer carries; without one, a message made
// with every required field set to the enum's first value, 1, "x" or a made message, so the
// answer still parses) with its identity varied by i, so a load that merges equal entries or
// drops repeats still sees every one:
//   - a number gets base + i, base the largest value the list already holds in that place;
//   - a string gets "<template>-<i>";
//   - an enum cannot vary: its entries stay copies;
//   - a message gets each of its own identity fields varied by the rules above: the top-level
//     fields named id, uid, name or key, or ending in _id, _uid, _name or _key. An identity the
//     template lacks is added (the first identity field of the type, when it has one).
// A maker set for the path's name overrides the rule where only config-known values load
// (building kinds, module types): it gives entry i's bytes (a message's serialised bytes, a
// string's text, a number's decimal digits). A packed field gets its entries unpacked, which
// parsers accept as well.
#pragma once

#include "native/network/protocol/answer_door.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct AnswerField {
    int number = 0;
    std::string name;
    char label = 'o';   // o optional, r required, p repeated
    std::string kind;   // varint, zigzag, fixed32, fixed64, bytes, message, enum; packed-<kind>
    std::string detail; // the message type, the enum's first value, or "-"
};

struct FieldPath {
    std::vector<const AnswerField*> hops; // message fields down to the repeated field
    std::vector<std::string> types;       // the message type each hop is read in
    std::string name() const {
        std::string text;
        for (const AnswerField* hop : hops)
            text += (text.empty() ? "" : ".") + hop->name;
        return text;
    }
};

// The fields of a message as the answers' builders write them (no groups), read and written
// again by the checks that edit answers on the wire.
namespace answer_wire {

struct Wire {
    uint32_t number;
    uint32_t type; // 0 varint, 1 fixed64, 2 length-delimited, 5 fixed32
    uint64_t value;
    std::string bytes;
};

inline bool readVarint(const std::string& in, size_t* at, uint64_t* value) {
    *value = 0;
    for (int shift = 0; shift < 64 && *at < in.size(); shift += 7) {
        const uint8_t byte = uint8_t(in[(*at)++]);
        *value |= uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

inline void writeVarint(std::string* out, uint64_t value) {
    answer_door::writeVarint(out, value);
}

inline std::vector<Wire> decode(const std::string& in) {
    std::vector<Wire> fields;
    size_t at = 0;
    uint64_t key = 0;
    while (at < in.size() && readVarint(in, &at, &key)) {
        Wire w{uint32_t(key >> 3), uint32_t(key & 7), 0, {}};
        if (w.type == 0) {
            readVarint(in, &at, &w.value);
        } else if (w.type == 1 || w.type == 5) {
            const size_t size = w.type == 1 ? 8 : 4;
            w.bytes = in.substr(at, size);
            at += size;
        } else if (w.type == 2) {
            uint64_t size = 0;
            readVarint(in, &at, &size);
            w.bytes = in.substr(at, size_t(size));
            at += size_t(size);
        } else {
            break; // groups are not used by the answers
        }
        fields.push_back(std::move(w));
    }
    return fields;
}

inline std::string encode(const std::vector<Wire>& fields) {
    std::string out;
    for (const Wire& w : fields) {
        writeVarint(&out, (uint64_t(w.number) << 3) | w.type);
        if (w.type == 0) {
            writeVarint(&out, w.value);
        } else if (w.type == 2) {
            writeVarint(&out, w.bytes.size());
            out += w.bytes;
        } else {
            out += w.bytes;
        }
    }
    return out;
}

} // namespace answer_wire

// Entry i of a list, as its bytes on the wire (see setMaker).
using EntryMaker = std::function<std::string(int i)>;

class AnswerFields {
public:
    explicit AnswerFields(const char* tablePath) {
        std::ifstream in(tablePath);
        std::string line, current;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "message") {
                words >> current;
                mMessages[current];
            } else if (word == "field") {
                AnswerField field;
                words >> field.number >> field.name >> field.label >> field.kind >> field.detail;
                mMessages[current].push_back(field);
            }
        }
    }
    bool has(const std::string& type) const { return mMessages.count(type) > 0; }

    // Every repeated field reachable from the type through message fields, each message type at
    // most once on a path.
    std::vector<FieldPath> repeatedPaths(const std::string& type) const {
        std::vector<FieldPath> paths;
        FieldPath path;
        std::set<std::string> onPath;
        walk(type, path, onPath, paths);
        return paths;
    }

    // The answer with count entries in the path's repeated field: the ones it had first, then
    // distinct made ones (a list that already holds count or more is left as it is). Inside the
    // path, the first record of each list on the way holds them.
    std::string inflate(const std::string& answer, const FieldPath& path, int count) const {
        return inflateAt(answer, path, 0, count);
    }

    // Whether inflate makes the path's entries distinct: a maker, or a scalar that is no enum, or
    // a message with an identity field that is no enum. Other lists are filled with copies.
    bool variesEntries(const FieldPath& path) const {
        if (mMakers.count(path.name())) return true;
        const AnswerField& field = *path.hops.back();
        const std::string kind = plainKind(field);
        if (kind == "enum") return false;
        if (kind != "message") return true;
        const std::vector<AnswerField>* table = fieldsOf(field.detail);
        for (size_t f = 0; table && f < table->size(); ++f)
            if (isIdentity((*table)[f].name) && plainKind((*table)[f]) != "enum" &&
                plainKind((*table)[f]) != "message")
                return true;
        return false;
    }

    // Entry i of the path (FieldPath::name) comes from maker, not from the template entry.
    void setMaker(const std::string& pathName, EntryMaker maker) { mMakers[pathName] = std::move(maker); }

    // Whether a field is an identity of its message (see the header's rule).
    static bool isIdentity(const std::string& name) {
        static const char* const kWhole[] = {"id", "uid", "name", "key"};
        static const char* const kEnds[] = {"_id", "_uid", "_name", "_key"};
        for (const char* whole : kWhole)
            if (name == whole) return true;
        for (const char* end : kEnds) {
            const std::string tail(end);
            if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
        return false;
    }

    // A message of the type with every required field set, as it goes on the wire.
    std::string made(const std::string& type) const { return madeMessage(type, 0); }

private:
    using Wire = answer_wire::Wire;
    static bool readVarint(const std::string& in, size_t* at, uint64_t* value) {
        return answer_wire::readVarint(in, at, value);
    }
    static void writeVarint(std::string* out, uint64_t value) { answer_wire::writeVarint(out, value); }
    static std::vector<Wire> decode(const std::string& in) { return answer_wire::decode(in); }
    static std::string encode(const std::vector<Wire>& fields) { return answer_wire::encode(fields); }

    const std::vector<AnswerField>* fieldsOf(const std::string& type) const {
        auto it = mMessages.find(type);
        return it == mMessages.end() ? nullptr : &it->second;
    }

    void walk(const std::string& type, FieldPath& path, std::set<std::string>& onPath,
              std::vector<FieldPath>& paths) const {
        const std::vector<AnswerField>* fields = fieldsOf(type);
        if (!fields || !onPath.insert(type).second) return;
        for (const AnswerField& field : *fields) {
            path.hops.push_back(&field);
            path.types.push_back(type);
            if (field.label == 'p') paths.push_back(path);
            if (field.kind == "message") walk(field.detail, path, onPath, paths);
            path.hops.pop_back();
            path.types.pop_back();
        }
        onPath.erase(type);
    }

    // One element of the field with every required field set, as it goes on the wire.
    Wire made(const AnswerField& field, int depth) const {
        std::string kind = field.kind;
        if (kind.rfind("packed-", 0) == 0) kind = kind.substr(7);
        Wire w{uint32_t(field.number), 0, 1, {}};
        if (kind == "enum") w.value = uint64_t(int64_t(std::stoll(field.detail)));
        if (kind == "zigzag") w.value = 2;
        if (kind == "fixed32") w = {uint32_t(field.number), 5, 0, std::string("\1\0\0\0", 4)};
        if (kind == "fixed64") w = {uint32_t(field.number), 1, 0, std::string("\1\0\0\0\0\0\0\0", 8)};
        if (kind == "bytes") w = {uint32_t(field.number), 2, 0, "x"};
        if (kind == "message") w = {uint32_t(field.number), 2, 0, madeMessage(field.detail, depth + 1)};
        return w;
    }
    std::string madeMessage(const std::string& type, int depth) const {
        std::vector<Wire> fields;
        const std::vector<AnswerField>* table = fieldsOf(type);
        for (size_t i = 0; table && depth < 16 && i < table->size(); ++i)
            if ((*table)[i].label == 'r') fields.push_back(made((*table)[i], depth));
        return encode(fields);
    }

    static std::string plainKind(const AnswerField& field) {
        return field.kind.rfind("packed-", 0) == 0 ? field.kind.substr(7) : field.kind;
    }
    // The value of one element of a scalar field varied by i over base (the list's largest).
    static void vary(Wire* w, const std::string& kind, uint64_t base, int i) {
        if (kind == "enum") return;
        if (kind == "varint") w->value = base + uint64_t(i);
        if (kind == "zigzag") w->value = (base + uint64_t(i)) * 2; // the positive numbers' encoding
        if (kind == "bytes") w->bytes += "-" + std::to_string(i);
        if ((kind == "fixed32" || kind == "fixed64") && w->bytes.size() <= 8) {
            const uint64_t value = base + uint64_t(i);
            for (size_t b = 0; b < w->bytes.size(); ++b)
                w->bytes[b] = char(value >> (8 * b));
        }
    }
    // The number a scalar element holds, for the list's largest.
    static uint64_t numberOf(const Wire& w, const std::string& kind) {
        if (kind == "zigzag") return w.value / 2;
        uint64_t value = w.value;
        if (w.type == 1 || w.type == 5) {
            value = 0;
            for (size_t b = 0; b < w.bytes.size() && b < 8; ++b)
                value |= uint64_t(uint8_t(w.bytes[b])) << (8 * b);
        }
        return value;
    }
    // Entry i of a message list: the template with each identity field varied; bases holds the
    // largest value each identity field number has among the list's entries.
    std::string variedMessage(const std::string& entry, const std::string& type,
                              const std::map<uint32_t, uint64_t>& bases, int i) const {
        const std::vector<AnswerField>* table = fieldsOf(type);
        if (!table) return entry;
        std::vector<Wire> parts = decode(entry);
        bool varied = false;
        for (Wire& part : parts)
            for (const AnswerField& field : *table)
                if (uint32_t(field.number) == part.number && isIdentity(field.name) &&
                    field.kind != "message") {
                    const auto base = bases.find(part.number);
                    vary(&part, plainKind(field), base == bases.end() ? 0 : base->second, i);
                    varied = varied || plainKind(field) != "enum";
                }
        for (size_t f = 0; !varied && f < table->size(); ++f) {
            const AnswerField& field = (*table)[f];
            const std::string kind = plainKind(field);
            if (!isIdentity(field.name) || kind == "message" || kind == "enum") continue;
            Wire part = made(field, 0);
            if (kind == "bytes") part.bytes = field.name;
            vary(&part, kind, 0, i);
            parts.push_back(part);
            varied = true;
        }
        return encode(parts);
    }

    std::string inflateAt(const std::string& message, const FieldPath& path, size_t hop, int count) const {
        std::vector<Wire> fields = decode(message);
        const AnswerField& field = *path.hops[hop];
        const std::string kind = plainKind(field);
        size_t first = fields.size();
        int held = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].number != uint32_t(field.number)) continue;
            if (first == fields.size()) first = i;
            ++held;
        }
        const bool packed = first < fields.size() && field.kind.rfind("packed-", 0) == 0 &&
                            fields[first].type == 2 && field.kind != "packed-bytes";
        if (first == fields.size() || packed) {
            fields.push_back(made(field, 0));
            first = fields.size() - 1;
            held = packed ? held : 1;
        }
        if (hop + 1 < path.hops.size()) {
            fields[first].bytes = inflateAt(fields[first].bytes, path, hop + 1, count);
            return encode(fields);
        }
        // The largest number each identity (or the scalar itself) holds, so made entries follow it.
        std::map<uint32_t, uint64_t> bases;
        const std::vector<AnswerField>* entryFields = kind == "message" ? fieldsOf(field.detail) : nullptr;
        for (const Wire& w : fields) {
            if (w.number != uint32_t(field.number) || (packed && w.type == 2)) continue;
            if (!entryFields) {
                bases[0] = std::max(bases[0], numberOf(w, kind));
                continue;
            }
            for (const Wire& part : decode(w.bytes))
                for (const AnswerField& f : *entryFields)
                    if (uint32_t(f.number) == part.number && isIdentity(f.name))
                        bases[part.number] = std::max(bases[part.number], numberOf(part, plainKind(f)));
        }
        const auto maker = mMakers.find(path.name());
        const Wire entry = fields[first];
        for (int i = 1; held < count; ++i, ++held) {
            Wire next = entry;
            if (maker != mMakers.end()) {
                const std::string made = maker->second(i);
                if (next.type == 2)
                    next.bytes = made;
                else if (next.type == 0)
                    next.value = std::stoull(made);
                else
                    vary(&next, kind, std::stoull(made), 0);
            } else if (entryFields) {
                next.bytes = variedMessage(entry.bytes, field.detail, bases, i);
            } else {
                vary(&next, kind, bases[0], i);
            }
            fields.push_back(std::move(next));
        }
        return encode(fields);
    }

    std::map<std::string, std::vector<AnswerField>> mMessages;
    std::map<std::string, EntryMaker> mMakers;
};

} // namespace test
