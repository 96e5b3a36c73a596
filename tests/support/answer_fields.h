// Every repeated field of an answer, found from the field table that tools/answer_fields writes
// from protoc's descriptors, and answers whose one repeated field holds many copies of an entry.
// The answers are made on the wire format, so the lite messages need no descriptors:
//
//   test::AnswerFields fields(KIV_ANSWER_FIELDS);
//   for (const test::FieldPath& path : fields.repeatedPaths("game_logic.profile_data.ProfileData"))
//       std::string bytes = fields.inflate(sample, path, 8192);
//
// The copied entry is the first one the answer carries; without one it is made with every
// required field set (to the enum's first value, 1, "x" or a made entry), so the answer still
// parses. A packed field gets its copies unpacked, which parsers accept as well.
#pragma once

#include "native/network/protocol/answer_door.h"

#include <cstdint>
#include <fstream>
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

    // The answer with copies entries in the path's repeated field (the ones it had are kept).
    std::string inflate(const std::string& answer, const FieldPath& path, int copies) const {
        return inflateAt(answer, path, 0, copies);
    }

    // A message of the type with every required field set, as it goes on the wire.
    std::string made(const std::string& type) const { return madeMessage(type, 0); }

private:
    struct Wire {
        uint32_t number;
        uint32_t type; // 0 varint, 1 fixed64, 2 length-delimited, 5 fixed32
        uint64_t value;
        std::string bytes;
    };

    static bool readVarint(const std::string& in, size_t* at, uint64_t* value) {
        *value = 0;
        for (int shift = 0; shift < 64 && *at < in.size(); shift += 7) {
            const uint8_t byte = uint8_t(in[(*at)++]);
            *value |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    }
    static void writeVarint(std::string* out, uint64_t value) { answer_door::writeVarint(out, value); }
    static std::vector<Wire> decode(const std::string& in) {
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
    static std::string encode(const std::vector<Wire>& fields) {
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

    std::string inflateAt(const std::string& message, const FieldPath& path, size_t hop, int copies) const {
        std::vector<Wire> fields = decode(message);
        const AnswerField& field = *path.hops[hop];
        size_t first = fields.size();
        for (size_t i = 0; i < fields.size() && first == fields.size(); ++i)
            if (fields[i].number == uint32_t(field.number)) first = i;
        const bool packed = first < fields.size() && field.kind.rfind("packed-", 0) == 0 &&
                            fields[first].type == 2 && field.kind != "packed-bytes";
        if (first == fields.size() || packed) {
            fields.push_back(made(field, 0));
            first = fields.size() - 1;
        }
        if (hop + 1 < path.hops.size()) {
            fields[first].bytes = inflateAt(fields[first].bytes, path, hop + 1, copies);
        } else {
            const Wire entry = fields[first];
            for (int i = 1; i < copies; ++i)
                fields.push_back(entry);
        }
        return encode(fields);
    }

    std::map<std::string, std::vector<AnswerField>> mMessages;
};

} // namespace test
