// Writes the answer door's field table from protoc's descriptors (a descriptor set made with
// --include_imports) and the caps file, and fails when a repeated field of an answer has no cap:
//
//   kiv_answer_caps <descriptor set> <caps file> <output .cpp>
//
// The caps file holds, one a line ('#' starts a comment):
//   root <message full name>                      a message the program parses as an answer
//   budget <C++ value, to the line's end>         the heap bytes a root's parse may take at most
//   cap <message full name> <field> <C++ value> [answer <C++ value>] [refuse]
// Every message type reachable from a root through message fields is in the table; each of its
// repeated fields needs a cap row, and each cap row a repeated field of such a type. A cap holds
// for each record and, unless the row gives the answer's own figure, over the whole answer too.
// A row marked refuse refuses the enclosing record whole when the field passes its cap; the others
// cut the list.
//
// The table also holds, per root, a bound of the heap its parse takes (kRoots), computed by the
// compiler from the messages' sizes, and a static_assert that it stays within the budget: a cap
// that raises a root past the budget does not build. The bound counts, for each message type, the
// records the caps let through (a repeated field's entries: its answer cap, or its record cap
// times the records holding it, the less; a singular field's: one per record holding it) times the
// record's size with its texts' string objects and its unknown fields' holder; each list's slots,
// twice its entries for the list's growth, and its array's header; and the bytes of the texts and
// unknown fields, at most twice the transport's answer size (an unknown fields' text grows by
// doubling); and the door's copy of an answer it cuts, the transport's answer size. It counts
// the bytes the program asks of the allocator, not the allocator's own.
#include "tools/answer_fields/descriptor_set.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

struct Cap {
    std::string value;
    std::string answer; // the cap over the whole answer, the record's when empty
    bool refuse = false;
    int line = 0;
    bool used = false;
};

const char* kindOf(const FieldDescriptor& field) {
    switch (field.type()) {
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_FLOAT:
        return "Kind::fixed32";
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_DOUBLE:
        return "Kind::fixed64";
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
        return "Kind::bytes";
    case FieldDescriptor::TYPE_MESSAGE:
        return "Kind::message";
    case FieldDescriptor::TYPE_GROUP:
        return nullptr; // the door does not walk groups
    default:
        return "Kind::varint";
    }
}

// The generated header of the file's messages.
std::string headerOf(const google::protobuf::FileDescriptor& file) {
    std::string name = file.name();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".proto") == 0) name.resize(name.size() - 6);
    return "proto/" + name + ".pb.h";
}

// The message's C++ class.
std::string classOf(const Descriptor& message) {
    std::string name = message.full_name();
    const std::string package = message.file()->package();
    std::string scope = "::";
    for (char c : package)
        scope += c == '.' ? std::string("::") : std::string(1, c);
    name.erase(0, package.empty() ? 0 : package.size() + 1);
    for (char& c : name)
        if (c == '.') c = '_';
    return (package.empty() ? scope : scope + "::") + name;
}

// The heap of one entry of a repeated field's list: its slot, with a text's string object (a
// record's own heap is counted with its type's records).
std::string entryBytesOf(const FieldDescriptor& field) {
    if (!field.is_repeated()) return "0";
    switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_MESSAGE:
        return "sizeof(void*)";
    case FieldDescriptor::CPPTYPE_STRING:
        return "sizeof(void*) + sizeof(std::string)";
    case FieldDescriptor::CPPTYPE_BOOL:
        return "1";
    case FieldDescriptor::CPPTYPE_INT64:
    case FieldDescriptor::CPPTYPE_UINT64:
    case FieldDescriptor::CPPTYPE_DOUBLE:
        return "8";
    default:
        return "4";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <descriptor set> <caps file> <output .cpp>\n", argv[0]);
        return 2;
    }
    google::protobuf::FileDescriptorSet set;
    google::protobuf::DescriptorPool pool;
    if (!loadDescriptorSet(argv[1], &set, &pool)) return 1;

    std::ifstream capsFile(argv[2]);
    if (!capsFile) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
        return 1;
    }
    int errors = 0;
    std::vector<std::string> roots;
    std::string budget;
    std::map<std::string, Cap> caps; // "<message>.<field>"
    std::string line;
    for (int number = 1; std::getline(capsFile, line); ++number) {
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.resize(comment);
        std::istringstream words(line);
        std::string word, message, field;
        if (!(words >> word)) continue;
        if (word == "root" && words >> message) {
            roots.push_back(message);
            continue;
        }
        if (word == "budget" && std::getline(words >> std::ws, message) && !message.empty()) {
            if (!budget.empty()) {
                std::fprintf(stderr, "%s:%d: a second budget\n", argv[2], number);
                ++errors;
            }
            budget = message;
            continue;
        }
        Cap cap;
        cap.line = number;
        std::string flag;
        if (word != "cap" || !(words >> message >> field >> cap.value)) {
            std::fprintf(stderr, "%s:%d: not a root or cap row\n", argv[2], number);
            ++errors;
            continue;
        }
        while (words >> flag) {
            if (flag == "answer" && cap.answer.empty() && !cap.refuse && words >> cap.answer) continue;
            if (flag == "refuse" && !cap.refuse) {
                cap.refuse = true;
                continue;
            }
            std::fprintf(stderr, "%s:%d: '%s' is not 'answer <cap>' or refuse\n", argv[2], number,
                         flag.c_str());
            ++errors;
            break;
        }
        if (!caps.emplace(message + "." + field, cap).second) {
            std::fprintf(stderr, "%s:%d: %s.%s has a second cap\n", argv[2], number, message.c_str(),
                         field.c_str());
            ++errors;
        }
    }

    // Every message type reachable from the roots, in name order.
    std::map<std::string, const Descriptor*> reached;
    std::vector<const Descriptor*> pending;
    for (const std::string& root : roots) {
        const Descriptor* message = pool.FindMessageTypeByName(root);
        if (!message) {
            std::fprintf(stderr, "%s: root %s is no message type\n", argv[2], root.c_str());
            ++errors;
        } else if (reached.emplace(root, message).second) {
            pending.push_back(message);
        }
    }
    while (!pending.empty()) {
        const Descriptor* message = pending.back();
        pending.pop_back();
        for (int i = 0; i < message->field_count(); ++i) {
            const Descriptor* type = message->field(i)->message_type();
            if (type && reached.emplace(type->full_name(), type).second) pending.push_back(type);
        }
    }
    std::map<std::string, int> indexOf;
    for (const auto& [name, message] : reached)
        indexOf.emplace(name, int(indexOf.size()));

    // The types in an order where each comes after every type that holds it: the bound counts a
    // type's records once all its holders' are counted. A type that holds itself has no bound.
    std::vector<int> order;
    {
        std::map<const Descriptor*, int> state; // 1 being visited, 2 done
        std::vector<const Descriptor*> post;
        const std::function<bool(const Descriptor*)> visit = [&](const Descriptor* message) {
            int& mark = state[message];
            if (mark == 2) return true;
            if (mark == 1) {
                std::fprintf(stderr, "%s holds itself: the heap of its parse has no bound\n",
                             message->full_name().c_str());
                return false;
            }
            mark = 1;
            for (int i = 0; i < message->field_count(); ++i)
                if (const Descriptor* type = message->field(i)->message_type(); type && !visit(type))
                    return false;
            state[message] = 2;
            post.push_back(message);
            return true;
        };
        for (const auto& [name, message] : reached)
            if (!visit(message)) {
                ++errors;
                break;
            }
        for (auto it = post.rbegin(); it != post.rend(); ++it)
            order.push_back(indexOf.at((*it)->full_name()));
    }
    if (budget.empty()) {
        std::fprintf(stderr, "%s: no budget row\n", argv[2]);
        ++errors;
    }

    std::ostringstream fields, messages, records, entries, orderText;
    std::set<std::string> headers;
    int fieldCount = 0;
    for (const auto& [name, message] : reached) {
        const int first = fieldCount;
        headers.insert(headerOf(*message->file()));
        std::vector<const FieldDescriptor*> walked;
        int texts = 0;
        for (int i = 0; i < message->field_count(); ++i) {
            const FieldDescriptor* field = message->field(i);
            if (field->is_repeated() || field->message_type()) walked.push_back(field);
            if (!field->is_repeated() && field->cpp_type() == FieldDescriptor::CPPTYPE_STRING) ++texts;
        }
        records << "    sizeof(" << classOf(*message) << ") + kHolderBytes + " << texts
                << " * kTextObjectBytes, // " << name << "\n";
        std::sort(walked.begin(), walked.end(), [](const FieldDescriptor* a, const FieldDescriptor* b) {
            return a->number() < b->number();
        });
        for (const FieldDescriptor* field : walked) {
            const char* kind = kindOf(*field);
            const std::string key = name + "." + field->name();
            if (!kind) {
                std::fprintf(stderr, "%s is a group, which the door does not walk\n", key.c_str());
                ++errors;
                continue;
            }
            std::string cap = "0", answer = "0";
            bool refuse = false;
            if (field->is_repeated()) {
                auto found = caps.find(key);
                if (found == caps.end()) {
                    std::fprintf(stderr, "%s has no cap: add a cap row to %s\n", key.c_str(), argv[2]);
                    ++errors;
                    continue;
                }
                found->second.used = true;
                cap = found->second.value;
                answer = found->second.answer.empty() ? cap : found->second.answer;
                refuse = found->second.refuse;
            }
            const int child = field->message_type() ? indexOf.at(field->message_type()->full_name()) : -1;
            fields << "    {" << field->number() << ", " << kind << ", "
                   << (field->is_repeated() ? "true" : "false") << ", " << (refuse ? "true" : "false")
                   << ", uint32_t(" << cap << "), uint32_t(" << answer << "), " << child << ", \""
                   << field->name() << "\"},\n";
            entries << "    " << entryBytesOf(*field) << ",\n";
            ++fieldCount;
        }
        messages << "    {\"" << name << "\", " << first << ", " << (fieldCount - first) << "},\n";
    }
    for (const auto& [key, cap] : caps)
        if (!cap.used) {
            std::fprintf(stderr, "%s:%d: %s is no repeated field of an answer\n", argv[2], cap.line,
                         key.c_str());
            ++errors;
        }
    if (errors) {
        std::fprintf(stderr, "%d error(s) in the answers' caps\n", errors);
        return 1;
    }
    for (size_t i = 0; i < order.size(); ++i)
        orderText << (i % 16 ? " " : "\n    ") << order[i] << ",";

    std::ostringstream rootText, checks, prototypes;
    for (size_t i = 0; i < roots.size(); ++i) {
        prototypes << "    case " << i << ":\n        return &" << classOf(*reached.at(roots[i]))
                   << "::default_instance();\n";
        checks << "static_assert(boundOf(" << indexOf.at(roots[i]) << ") <= kBudget, \"the parse of "
               << roots[i] << " may take more heap than the budget of answer_caps.txt: a cap raised it\");\n";
        rootText << "    {\"" << roots[i] << "\", boundOf(" << indexOf.at(roots[i]) << ")},\n";
    }

    std::ofstream out(argv[3], std::ios::trunc);
    out << "// Written by kiv_answer_caps from the messages' descriptors and "
        << "answer_caps.txt; do not edit.\n"
        << "#include \"native/network/protocol/answer_caps.h\"\n"
        << "#include \"native/network/protocol/answer_door.h\"\n\n";
    for (const std::string& header : headers)
        out << "#include \"" << header << "\"\n";
    out << "\n#include <algorithm>\n#include <cstdint>\n#include <string>\n\n"
        << "namespace answer_door::table {\n\n"
        << "constexpr Field kFields[] = {\n"
        << fields.str() << (fieldCount ? "" : "    {0, Kind::varint, false, false, 0, 0, -1, \"\"},\n")
        << "};\n"
        << "constexpr int kFieldCount = " << fieldCount << ";\n\n"
        << "constexpr Message kMessages[] = {\n"
        << messages.str() << "};\n\n"
        << "constexpr int kMessageCount = " << reached.size() << ";\n\n"
        << "namespace {\n\n"
        << "constexpr uint64_t kBudget = uint64_t(" << budget << ");\n"
        << "// The transport's largest answer: its texts and unknown fields take at most twice its bytes.\n"
        << "constexpr uint64_t kTextBytes = 2 * uint64_t(answer_caps::kAnswerBytes);\n"
        << "// The door's copy of an answer it cuts, held while the copy is parsed.\n"
        << "constexpr uint64_t kCopyBytes = uint64_t(answer_caps::kAnswerBytes) + 1;\n"
        << "// A record's holder of unknown fields, and the string object of a text field.\n"
        << "constexpr uint64_t kHolderBytes = sizeof(void*) + sizeof(std::string);\n"
        << "constexpr uint64_t kTextObjectBytes = sizeof(std::string);\n"
        << "// A list's array header and the four slots it starts with.\n"
        << "constexpr uint64_t kListBytes = 8 + 4 * 8;\n\n"
        << "// The heap of one record of each type, its lists apart.\n"
        << "constexpr uint64_t kRecordBytes[] = {\n"
        << records.str() << "};\n\n"
        << "// The heap of one entry of each field's list (0 for a singular field).\n"
        << "constexpr uint64_t kEntryBytes[] = {\n"
        << entries.str() << (fieldCount ? "" : "    0,\n") << "};\n\n"
        << "// Holders before what they hold.\n"
        << "constexpr int kOrder[] = {" << orderText.str() << "\n};\n\n"
        << "// The most heap bytes a parse of the root's cut answer takes.\n"
        << "constexpr uint64_t boundOf(int root) {\n"
        << "    uint64_t records[kMessageCount] = {};\n"
        << "    records[root] = 1;\n"
        << "    uint64_t bytes = kTextBytes + kCopyBytes;\n"
        << "    for (const int message : kOrder) {\n"
        << "        const uint64_t held = records[message];\n"
        << "        if (held == 0) continue;\n"
        << "        bytes += held * kRecordBytes[message];\n"
        << "        for (int i = kMessages[message].first; i < kMessages[message].first + "
           "kMessages[message].count; ++i) {\n"
        << "            const Field& field = kFields[i];\n"
        << "            uint64_t count = held;\n"
        << "            if (field.repeated) {\n"
        << "                count = field.cap == 0 || held <= field.answerCap / field.cap\n"
        << "                            ? std::min<uint64_t>(field.answerCap, held * field.cap)\n"
        << "                            : field.answerCap;\n"
        << "                bytes += 2 * count * kEntryBytes[i] + std::min(held, count) * kListBytes;\n"
        << "            }\n"
        << "            if (field.child >= 0) records[field.child] += count;\n"
        << "        }\n"
        << "    }\n"
        << "    return bytes;\n"
        << "}\n\n"
        << checks.str() << "\n"
        << "} // namespace\n\n"
        << "constexpr uint64_t kParseBudget = kBudget;\n\n"
        << "constexpr Root kRoots[] = {\n"
        << rootText.str() << (roots.empty() ? "    {\"\", 0},\n" : "") << "};\n"
        << "constexpr int kRootCount = " << roots.size() << ";\n\n"
        << "const google::protobuf::MessageLite* rootMessage(int root) {\n"
        << "    switch (root) {\n"
        << prototypes.str() << "    default:\n        return nullptr;\n    }\n}\n\n"
        << "} // namespace answer_door::table\n";
    return out ? 0 : 1;
}
