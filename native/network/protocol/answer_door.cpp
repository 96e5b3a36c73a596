#include "native/network/protocol/answer_door.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/plist/document.h"
#include "native/network/protocol/answer_caps.h"

#include <google/protobuf/message_lite.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace answer_door {

static_assert(answer_caps::kAnswerBytes == plist::kMaxDocumentBytes,
              "a document from outside is held to the transport's largest answer");

namespace {

using table::Field;
using table::kFields;
using table::kMessageCount;
using table::kMessages;

// The refusal mark: a varint field of the highest field number, holding the number of the field
// that passed its cap. No answer message uses the number, so the parse keeps it as unknown.
constexpr uint32_t kRefusalMark = (1u << 29) - 1;
// Nesting past the parser's own recursion limit does not parse either.
constexpr int kMaxDepth = 100;

enum Wire : uint32_t { wVarint = 0, wFixed64 = 1, wBytes = 2, wGroupStart = 3, wGroupEnd = 4, wFixed32 = 5 };

bool readVarint(const uint8_t*& at, const uint8_t* end, uint64_t* value) {
    *value = 0;
    for (int shift = 0; shift < 70 && at < end; shift += 7) {
        const uint8_t byte = *at++;
        if (shift < 64) *value |= uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// A tag as the parser reads it: at most five bytes and below 2^32. The parser keeps the low 32 bits
// of a longer one, so a field number read from all of it would differ from the parser's: such a
// tag refuses the answer.
enum class Tag { read, broken, overlong };
Tag readTag(const uint8_t*& at, const uint8_t* end, uint64_t* tag) {
    const uint8_t* start = at;
    if (!readVarint(at, end, tag)) return Tag::broken;
    return at - start > 5 || *tag > UINT32_MAX ? Tag::overlong : Tag::read;
}

// The value in exactly bytes bytes (the parser reads a varint padded with continuation bytes).
void writePaddedVarint(char* at, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        if (i + 1 < bytes) byte |= 0x80;
        at[i] = char(byte);
    }
}

// Skips one field's value of the wire type; a group is skipped up to its end. An overlong tag in
// a group sets overlong.
bool skipValue(const uint8_t*& at, const uint8_t* end, uint32_t wire, uint32_t number, int depth,
               bool* overlong = nullptr) {
    uint64_t value = 0;
    switch (wire) {
    case wVarint:
        return readVarint(at, end, &value);
    case wFixed64:
        if (end - at < 8) return false;
        at += 8;
        return true;
    case wFixed32:
        if (end - at < 4) return false;
        at += 4;
        return true;
    case wBytes:
        if (!readVarint(at, end, &value) || value > uint64_t(end - at)) return false;
        at += value;
        return true;
    case wGroupStart:
        if (depth >= kMaxDepth) return false;
        while (at < end) {
            uint64_t tag = 0;
            const Tag read = readTag(at, end, &tag);
            if (read != Tag::read) {
                if (overlong && read == Tag::overlong) *overlong = true;
                return false;
            }
            if ((tag & 7) == wGroupEnd) return (tag >> 3) == number;
            if (!skipValue(at, end, uint32_t(tag & 7), uint32_t(tag >> 3), depth + 1, overlong)) return false;
        }
        return false;
    default:
        return false;
    }
}

uint32_t scalarWire(Kind kind) {
    return kind == Kind::fixed32 ? wFixed32 : kind == Kind::fixed64 ? wFixed64 : wVarint;
}

int findMessage(const std::string& type) {
    const table::Message* end = kMessages + kMessageCount;
    const table::Message* found =
        std::lower_bound(kMessages, end, type, [](const table::Message& m, const std::string& name) {
            return name.compare(m.name) > 0;
        });
    return found != end && type == found->name ? int(found - kMessages) : -1;
}

int findField(int message, uint32_t number) {
    const Field* first = kFields + kMessages[message].first;
    const Field* last = first + kMessages[message].count;
    const Field* found =
        std::lower_bound(first, last, number, [](const Field& f, uint32_t n) { return f.number < n; });
    return found != last && found->number == number ? int(found - kFields) : -1;
}

// Entries met so far in one record's lists, and the records of its message fields: a message field
// that comes more than once merges into one record, so its lists count together.
struct Counts {
    std::vector<std::pair<int, uint32_t>> lists;
    std::vector<std::pair<int, std::unique_ptr<Counts>>> records;

    uint32_t& list(int field) {
        for (auto& entry : lists)
            if (entry.first == field) return entry.second;
        return lists.emplace_back(field, 0).second;
    }
    Counts& record(int field) {
        for (auto& entry : records)
            if (entry.first == field) return *entry.second;
        return *records.emplace_back(field, std::make_unique<Counts>()).second;
    }
};

struct Walk {
    std::string* out;
    std::map<int, Cut> cuts; // by field
    const Dropped* dropped = nullptr;
    int droppedField = -1; // the field whose dropped entries it sees
    std::vector<uint32_t> answerCounts = std::vector<uint32_t>(size_t(table::kFieldCount)); // by field
    bool overlong = false; // the walk met a tag the parser reads otherwise

    Cut& cutOf(int field, int message) {
        Cut& cut = cuts[field];
        if (cut.field.empty()) {
            cut.field = std::string(kMessages[message].name) + "." + kFields[field].name;
            cut.cap = kFields[field].cap;
            cut.answerCap = kFields[field].answerCap;
        }
        return cut;
    }
};

bool walkMessage(Walk& walk, int message, const uint8_t* at, const uint8_t* end, Counts& counts, int depth,
                 int* refusedBy);

// A record whose list passed a refuse cap: its own scalar fields and the refusal mark. The record
// has walked, so its tags read.
void writeRefused(std::string* out, int message, const uint8_t* at, const uint8_t* end, int refusedBy) {
    while (at < end) {
        const uint8_t* start = at;
        uint64_t tag = 0;
        readTag(at, end, &tag);
        skipValue(at, end, uint32_t(tag & 7), uint32_t(tag >> 3), 0);
        const int field = findField(message, uint32_t(tag >> 3));
        if (field < 0 || (!kFields[field].repeated && kFields[field].kind != Kind::message))
            out->append(reinterpret_cast<const char*>(start), size_t(at - start));
    }
    writeVarint(out, uint64_t(kRefusalMark) << 3 | wVarint);
    writeVarint(out, kFields[refusedBy].number);
}

// Copies one embedded record (the field's tag already written): its length in as many bytes as
// the answer gave it, then the record walked. A record refused inside is written as refused.
bool copyRecord(Walk& walk, int field, const uint8_t* tagStart, const uint8_t* lengthStart,
                const uint8_t* value, const uint8_t* valueEnd, Counts& counts, int depth) {
    std::string* out = walk.out;
    const size_t fieldAt = out ? out->size() : 0;
    if (out) out->append(reinterpret_cast<const char*>(tagStart), size_t(value - tagStart));
    const size_t lengthBytes = size_t(value - lengthStart);
    const size_t valueAt = out ? out->size() : 0;
    int refusedBy = -1;
    if (!walkMessage(walk, kFields[field].child, value, valueEnd, counts, depth + 1, &refusedBy))
        return false;
    if (refusedBy >= 0) {
        walk.cutOf(refusedBy, kFields[field].child).refusedRecords++;
        if (!out) return true;
        out->resize(valueAt);
        writeRefused(out, kFields[field].child, value, valueEnd, refusedBy);
    }
    if (out) {
        // A cut record is never longer than the answer's. A refused one gains the refusal mark, so
        // one refused for few entries (a part of a record sent in parts, the rest counted in its
        // earlier parts) may be longer: the answer is refused when its length outgrows the bytes
        // the answer gave it.
        const size_t length = out->size() - valueAt;
        if (lengthBytes < 10 && length >= (uint64_t(1) << (7 * lengthBytes))) {
            out->resize(fieldAt);
            return false;
        }
        writePaddedVarint(out->data() + valueAt - lengthBytes, length, lengthBytes);
    }
    return true;
}

bool walkMessage(Walk& walk, int message, const uint8_t* at, const uint8_t* end, Counts& counts, int depth,
                 int* refusedBy) {
    if (depth > kMaxDepth) return false;
    std::string* out = walk.out;
    while (at < end) {
        const uint8_t* start = at;
        uint64_t tag = 0;
        const Tag read = readTag(at, end, &tag);
        if (read != Tag::read) {
            walk.overlong = read == Tag::overlong;
            return false;
        }
        const uint32_t number = uint32_t(tag >> 3), wire = uint32_t(tag & 7);
        if (number == 0 || wire == wGroupEnd) return false;
        const uint8_t* lengthStart = at;
        if (!skipValue(at, end, wire, number, depth, &walk.overlong)) return false;
        const int field = findField(message, number);
        const Field* f = field >= 0 ? &kFields[field] : nullptr;
        const bool embedded = f && wire == wBytes;
        const uint8_t* value = lengthStart;
        uint64_t length = 0;
        if (embedded) readVarint(value, end, &length);
        if (f && f->kind == Kind::message && !f->repeated && embedded) {
            if (!copyRecord(walk, field, start, lengthStart, value, at, counts.record(field), depth))
                return false;
            continue;
        }
        const bool packed =
            f && f->repeated && wire == wBytes && f->kind != Kind::message && f->kind != Kind::bytes;
        const bool entry = f && f->repeated && !packed &&
                           (f->kind == Kind::message || f->kind == Kind::bytes ? wire == wBytes
                                                                               : wire == scalarWire(f->kind));
        if (packed) {
            uint32_t& seen = counts.list(field);
            uint32_t& total = walk.answerCounts[size_t(field)];
            const uint32_t recordRoom = seen < f->cap ? f->cap - seen : 0;
            const uint32_t room = std::min(recordRoom, total < f->answerCap ? f->answerCap - total : 0);
            // The elements, and the bytes of those that fit.
            uint64_t elements = 0;
            const uint8_t* keptEnd = value;
            for (const uint8_t* element = value; element < at; ++elements) {
                if (f->kind == Kind::varint) {
                    uint64_t ignored = 0;
                    if (!readVarint(element, at, &ignored)) return false;
                } else {
                    const ptrdiff_t size = f->kind == Kind::fixed32 ? 4 : 8;
                    if (at - element < size) return false;
                    element += size;
                }
                if (elements < room) keptEnd = element;
            }
            if (elements <= room) {
                seen += uint32_t(elements);
                total += uint32_t(elements);
                if (out) out->append(reinterpret_cast<const char*>(start), size_t(at - start));
                continue;
            }
            seen += room;
            total += room;
            Cut& cut = walk.cutOf(field, message);
            cut.dropped += elements - room;
            cut.droppedForAnswer += std::min<uint64_t>(elements, recordRoom) - room;
            if (f->refuse) *refusedBy = field;
            if (out && room > 0) {
                writeVarint(out, tag);
                writeVarint(out, uint64_t(keptEnd - value));
                out->append(reinterpret_cast<const char*>(value), size_t(keptEnd - value));
            }
            continue;
        }
        if (entry) {
            uint32_t& seen = counts.list(field);
            uint32_t& total = walk.answerCounts[size_t(field)];
            if (seen >= f->cap || total >= f->answerCap) {
                Cut& cut = walk.cutOf(field, message);
                cut.dropped++;
                cut.droppedForAnswer += seen < f->cap;
                if (f->refuse) *refusedBy = field;
                if (field == walk.droppedField) walk.dropped->see(value, size_t(at - value));
                continue;
            }
            ++seen;
            ++total;
            if (f->kind == Kind::message) {
                Counts own;
                if (!copyRecord(walk, field, start, lengthStart, value, at, own, depth)) return false;
                continue;
            }
        }
        // Scalars, texts and fields the table does not walk pass as they are.
        if (out) out->append(reinterpret_cast<const char*>(start), size_t(at - start));
    }
    return at == end;
}

// The table's index of a "<message type>.<field name>" list of records or texts, -1 for none.
int findListField(const char* name) {
    const char* dot = std::strrchr(name, '.');
    const int message = dot ? findMessage(std::string(name, size_t(dot - name))) : -1;
    for (int i = 0; message >= 0 && i < kMessages[message].count; ++i) {
        const Field& field = kFields[kMessages[message].first + i];
        if (field.repeated && (field.kind == Kind::message || field.kind == Kind::bytes) &&
            std::strcmp(field.name, dot + 1) == 0)
            return kMessages[message].first + i;
    }
    return -1;
}

// cut(), telling whether the bytes hold a tag the parser reads otherwise.
bool cutAnswer(const std::string& type, const void* data, size_t size, std::string* out,
               std::vector<Cut>* cuts, const Dropped* dropped, bool* overlong) {
    const int message = findMessage(type);
    if (message < 0 || (!data && size > 0)) return false;
    Walk walk{out, {}};
    if (dropped && dropped->see) {
        walk.dropped = dropped;
        walk.droppedField = findListField(dropped->field);
        KIV_ASSERT_MSG(walk.droppedField >= 0, "the door sees the dropped entries of no such list");
    }
    if (out) {
        out->clear();
        out->reserve(size);
    }
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    Counts counts;
    int refusedBy = -1;
    if (size > 0 && !walkMessage(walk, message, begin, begin + size, counts, 0, &refusedBy)) {
        if (overlong) *overlong = walk.overlong;
        return false;
    }
    if (refusedBy >= 0) {
        walk.cutOf(refusedBy, message).refusedRecords++;
        if (out) {
            out->clear();
            writeRefused(out, message, begin, begin + size, refusedBy);
        }
    }
    if (cuts) {
        cuts->clear();
        for (auto& [field, cut] : walk.cuts)
            cuts->push_back(std::move(cut));
    }
    return true;
}

} // namespace

bool cut(const std::string& type, const void* data, size_t size, std::string* out, std::vector<Cut>* cuts,
         const Dropped* dropped) {
    return cutAnswer(type, data, size, out, cuts, dropped, nullptr);
}

void writeVarint(std::string* out, uint64_t value) {
    do {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        if (value) byte |= 0x80;
        out->push_back(char(byte));
    } while (value);
}

bool parse(google::protobuf::MessageLite& message, const void* data, size_t size, Rule rule,
           const Dropped* dropped) {
    if (!data && size > 0) return false;
    const std::string type = message.GetTypeName();
    if (size > answer_caps::kAnswerBytes) {
        KIV_LOG_WARNING("answer %s: %zu bytes, past the %u the transport takes, refused\n", type.c_str(),
                        size, answer_caps::kAnswerBytes);
        return false;
    }
    // A walk that only counts first: an answer under every cap is parsed from its own bytes, and
    // only one with cuts is copied (the copy is in its root's bound).
    std::vector<Cut> cuts;
    bool overlong = false;
    bool walked = cutAnswer(type, data, size, nullptr, &cuts, nullptr, &overlong);
    std::string copy;
    if (walked && !cuts.empty()) walked = cutAnswer(type, data, size, &copy, &cuts, dropped, &overlong);
    if (!walked) {
        if (findMessage(type) < 0) KIV_LOG_ERROR("answer %s: no caps for this answer type\n", type.c_str());
        if (overlong)
            KIV_LOG_WARNING("answer %s: a tag longer than five bytes or past 32 bits, the answer refused\n",
                            type.c_str());
        return false;
    }
    for (const Cut& c : cuts) {
        if (c.refusedRecords)
            KIV_LOG_WARNING("answer %s: %s passed its cap of %u in %llu record(s), refused whole\n",
                            type.c_str(), c.field.c_str(), c.cap, (unsigned long long)c.refusedRecords);
        else if (c.answerCap == c.cap)
            KIV_LOG_WARNING("answer %s: %s keeps %u entries a record, %llu further dropped\n", type.c_str(),
                            c.field.c_str(), c.cap, (unsigned long long)c.dropped);
        else
            KIV_LOG_WARNING(
                "answer %s: %s keeps %u entries a record and %u in the answer, %llu further dropped\n",
                type.c_str(), c.field.c_str(), c.cap, c.answerCap, (unsigned long long)c.dropped);
    }
    // An answer under every cap is parsed as it came.
    const void* bytes = cuts.empty() ? data : copy.data();
    const int length = cuts.empty() ? int(size) : int(copy.size());
    return rule == Rule::partial ? message.ParsePartialFromArray(bytes, length)
                                 : message.ParseFromArray(bytes, length);
}

bool isRefusalMarked(const std::string& unknownFields) {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(unknownFields.data());
    const uint8_t* end = at + unknownFields.size();
    while (at < end) {
        uint64_t tag = 0;
        if (readTag(at, end, &tag) != Tag::read) return false;
        if ((tag >> 3) == kRefusalMark && (tag & 7) == wVarint) return true;
        if (!skipValue(at, end, uint32_t(tag & 7), uint32_t(tag >> 3), 0)) return false;
    }
    return false;
}

bool lastBytesField(const void* record, size_t size, uint32_t number, const char** value, size_t* length) {
    const uint8_t* at = static_cast<const uint8_t*>(record);
    const uint8_t* end = at + (record ? size : 0);
    bool found = false;
    while (at < end) {
        uint64_t tag = 0;
        if (readTag(at, end, &tag) != Tag::read) return false;
        const uint8_t* valueStart = at;
        if (!skipValue(at, end, uint32_t(tag & 7), uint32_t(tag >> 3), 0)) return false;
        if ((tag >> 3) != number || (tag & 7) != wBytes) continue;
        uint64_t bytes = 0;
        readVarint(valueStart, end, &bytes);
        *value = reinterpret_cast<const char*>(valueStart);
        *length = size_t(bytes);
        found = true;
    }
    return found;
}

namespace {

const Field* findRepeated(const std::string& type, const char* name) {
    const int message = findMessage(type);
    for (int i = 0; message >= 0 && i < kMessages[message].count; ++i) {
        const Field& field = kFields[kMessages[message].first + i];
        if (field.repeated && std::strcmp(field.name, name) == 0) return &field;
    }
    return nullptr;
}

} // namespace

uint32_t capOf(const std::string& type, const char* name) {
    const Field* field = findRepeated(type, name);
    return field ? field->cap : 0;
}

uint32_t answerCapOf(const std::string& type, const char* name) {
    const Field* field = findRepeated(type, name);
    return field ? field->answerCap : 0;
}

uint64_t parseBoundOf(const std::string& type) {
    for (int i = 0; i < table::kRootCount; ++i)
        if (type == table::kRoots[i].name) return table::kRoots[i].bound;
    return 0;
}

const google::protobuf::MessageLite* rootMessageOf(const std::string& type) {
    for (int i = 0; i < table::kRootCount; ++i)
        if (type == table::kRoots[i].name) return table::rootMessage(i);
    return nullptr;
}

} // namespace answer_door
