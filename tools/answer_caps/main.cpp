// Writes the answer door's field table from protoc's descriptors (a descriptor set made with
// --include_imports) and the caps file, and fails when a repeated field of an answer has no cap:
//
//   kiv_answer_caps <descriptor set> <caps file> <output .cpp>
//
// The caps file holds, one a line ('#' starts a comment):
//   root <message full name>                      a message the program parses as an answer
//   cap <message full name> <field> <C++ value> [refuse]
// Every message type reachable from a root through message fields is in the table; each of its
// repeated fields needs a cap row, and each cap row a repeated field of such a type. A row marked
// refuse refuses the enclosing record whole when the field passes its cap; the others cut the list.
#include "tools/answer_fields/descriptor_set.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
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
        Cap cap;
        cap.line = number;
        std::string flag;
        if (word != "cap" || !(words >> message >> field >> cap.value)) {
            std::fprintf(stderr, "%s:%d: not a root or cap row\n", argv[2], number);
            ++errors;
            continue;
        }
        if (words >> flag) {
            if (flag != "refuse") {
                std::fprintf(stderr, "%s:%d: '%s' is not refuse\n", argv[2], number, flag.c_str());
                ++errors;
            }
            cap.refuse = true;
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

    std::ostringstream fields, messages;
    int fieldCount = 0;
    for (const auto& [name, message] : reached) {
        const int first = fieldCount;
        std::vector<const FieldDescriptor*> walked;
        for (int i = 0; i < message->field_count(); ++i) {
            const FieldDescriptor* field = message->field(i);
            if (field->is_repeated() || field->message_type()) walked.push_back(field);
        }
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
            std::string cap = "0";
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
                refuse = found->second.refuse;
            }
            const int child = field->message_type() ? indexOf.at(field->message_type()->full_name()) : -1;
            fields << "    {" << field->number() << ", " << kind << ", "
                   << (field->is_repeated() ? "true" : "false") << ", " << (refuse ? "true" : "false")
                   << ", uint32_t(" << cap << "), " << child << ", \"" << field->name() << "\"},\n";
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

    std::ofstream out(argv[3], std::ios::trunc);
    out << "// Written by kiv_answer_caps from the messages' descriptors and "
        << "answer_caps.txt; do not edit.\n"
        << "#include \"native/network/protocol/answer_caps.h\"\n"
        << "#include \"native/network/protocol/answer_door.h\"\n\n"
        << "namespace answer_door::table {\n\n"
        << "const Field kFields[] = {\n"
        << fields.str() << (fieldCount ? "" : "    {0, Kind::varint, false, false, 0, -1, \"\"},\n")
        << "};\n\n"
        << "const Message kMessages[] = {\n"
        << messages.str() << "};\n\n"
        << "const int kMessageCount = " << reached.size() << ";\n\n"
        << "} // namespace answer_door::table\n";
    return out ? 0 : 1;
}
