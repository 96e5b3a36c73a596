// The one door every server answer goes through: the answer's bytes are walked on the wire format,
// counting each repeated field's entries at every depth (packed lists too); an answer under every
// cap is parsed from its own bytes, and one past a cap is copied with the entries past it dropped
// and the copy parsed (the copy is in its root's bound). A field has two caps: the entries one
// record keeps, and the entries the whole answer keeps over all its records, so the heap a root's
// parse can take is bounded by a figure the build computes and checks against a budget (kRoots). A
// tag is read as the parser reads it: one longer than five bytes or past 32 bits refuses the
// answer. The caps come from answer_caps.txt, from which the build writes the table below
// (kiv_answer_caps); a repeated field of an answer without a cap does not build. The lite runtime
// cannot walk a parsed message, and an answer may be large, so the parse never sees what the loads
// will not keep.
//
//   game_logic::news::GdprList list;
//   if (!answer_door::parse(list, data, size)) return false;
//
// Each field cut is logged once per answer with the count dropped. A field whose row says refuse
// does not cut its list: the enclosing record reaches the parse with its repeated fields emptied
// and a refusal mark, which the load reads with answer_door::refused(record) and then refuses the
// record whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace google::protobuf {
class MessageLite;
}

namespace answer_door {

enum class Kind : uint8_t { varint, fixed32, fixed64, bytes, message };

namespace table {
// A repeated or message field of a message the door walks (other fields pass as they are).
struct Field {
    uint32_t number;
    Kind kind;
    bool repeated;
    bool refuse;        // past the cap the enclosing record is refused instead of the list cut
    uint32_t cap;       // entries of one record's list kept (repeated fields)
    uint32_t answerCap; // entries kept over every record of the answer
    int child;          // index into kMessages of a message field's type, -1 otherwise
    const char* name;   // the field's name, for the log
};
struct Message {
    const char* name; // the full type name, as MessageLite::GetTypeName gives it
    int first;        // the fields in kFields, in field-number order
    int count;
};
// A root's bound: the most heap bytes a parse of the message can take of the door's cut.
struct Root {
    const char* name;
    uint64_t bound;
};
extern const Field kFields[];
extern const int kFieldCount;
extern const Message kMessages[]; // sorted by name
extern const int kMessageCount;
extern const Root kRoots[];
extern const int kRootCount;
extern const uint64_t kParseBudget; // the bound every root's stays within (answer_caps.txt)
const google::protobuf::MessageLite* rootMessage(int root); // kRoots[root]'s default instance
} // namespace table

// How the parse treats required fields: whole refuses an answer that lacks one, partial keeps it.
enum class Rule { whole, partial };

// One field of one answer past its cap: entries dropped, or records refused whole.
struct Cut {
    std::string field; // "<message type>.<field name>"
    uint32_t cap = 0;
    uint32_t answerCap = 0;
    uint64_t dropped = 0;          // entries past the cap (of refused records too)
    uint64_t droppedForAnswer = 0; // of those, entries their record had room for
    uint64_t refusedRecords = 0;
};

// Sees each entry the door drops of one list of records or texts, its bytes on the wire in the
// answer's order, so a load can read what it needs of every entry without keeping them all.
// The entries are seen before the parse, which may still refuse the answer.
struct Dropped {
    const char* field; // "<message type>.<field name>"
    std::function<void(const void* bytes, size_t size)> see;
};

// The answer's bytes (size 0 is the empty message) parsed into message, cut on the wire first.
// False for bytes that do not parse, an answer longer than the transport takes
// (answer_caps::kAnswerBytes, refused with one line before any walk), or a message type the table
// does not know (an answer type that is no root of answer_caps.txt).
bool parse(google::protobuf::MessageLite& message, const void* data, size_t size, Rule rule = Rule::whole,
           const Dropped* dropped = nullptr);

// The cut alone: the bytes of an answer of the type with every list cut to its cap, and the
// fields cut. False for bytes that do not walk as the type or an unknown type. Bytes under every
// cap come back unchanged.
bool cut(const std::string& type, const void* data, size_t size, std::string* out, std::vector<Cut>* cuts,
         const Dropped* dropped = nullptr);

// The last value of a text or bytes field of one record on the wire, as the parser keeps it.
// False when the record holds none or does not walk.
bool lastBytesField(const void* record, size_t size, uint32_t number, const char** value, size_t* length);

// Whether the door refused the record (its unknown fields carry the refusal mark).
bool isRefusalMarked(const std::string& unknownFields);
template <class Record> bool refused(const Record& record) {
    return isRefusalMarked(record.unknown_fields());
}

// Appends the value as the wire format's base-128 varint.
void writeVarint(std::string* out, uint64_t value);

// The table's cap of a repeated field for one record, and over the whole answer; 0 when the
// table has no such field.
uint32_t capOf(const std::string& type, const char* field);
uint32_t answerCapOf(const std::string& type, const char* field);

// The heap bytes a parse of the answer type can take at most (its root's bound), 0 for a type
// that is no root.
uint64_t parseBoundOf(const std::string& type);

// The default instance of the answer type (New() makes a message of it), null for a type that is
// no root.
const google::protobuf::MessageLite* rootMessageOf(const std::string& type);

} // namespace answer_door
