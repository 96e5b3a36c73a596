// Writes the field structure of every message in a descriptor set (protoc's
// --descriptor_set_out with --include_imports) as plain text, so that programs built on the lite
// runtime, which has no descriptors, can walk every field of an answer:
//
//   message <full name>
//   field <number> <name> <label> <kind> <message type or enum's first value or ->
//
// label is o (optional), r (required) or p (repeated); kind is varint, zigzag, fixed32, fixed64,
// bytes, message or enum. A packed repeated scalar has the kind packed-<kind>.
#include "tools/answer_fields/descriptor_set.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

const char* kindOf(const FieldDescriptor& field) {
    switch (field.type()) {
    case FieldDescriptor::TYPE_SINT32:
    case FieldDescriptor::TYPE_SINT64:
        return "zigzag";
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_FLOAT:
        return "fixed32";
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_DOUBLE:
        return "fixed64";
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
        return "bytes";
    case FieldDescriptor::TYPE_MESSAGE:
    case FieldDescriptor::TYPE_GROUP:
        return "message";
    case FieldDescriptor::TYPE_ENUM:
        return "enum";
    default:
        return "varint";
    }
}

void writeMessage(const Descriptor& message, std::ostream& out) {
    out << "message " << message.full_name() << "\n";
    for (int i = 0; i < message.field_count(); ++i) {
        const FieldDescriptor& field = *message.field(i);
        const char label = field.is_repeated() ? 'p' : field.is_required() ? 'r' : 'o';
        const std::string kind = (field.is_packed() ? "packed-" : "") + std::string(kindOf(field));
        std::string detail = "-";
        if (field.message_type()) detail = field.message_type()->full_name();
        if (field.enum_type()) detail = std::to_string(field.enum_type()->value(0)->number());
        out << "field " << field.number() << " " << field.name() << " " << label << " " << kind << " "
            << detail << "\n";
    }
    for (int i = 0; i < message.nested_type_count(); ++i)
        writeMessage(*message.nested_type(i), out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <descriptor set> <output>\n", argv[0]);
        return 2;
    }
    google::protobuf::FileDescriptorSet set;
    google::protobuf::DescriptorPool pool;
    if (!loadDescriptorSet(argv[1], &set, &pool)) return 1;
    std::ofstream out(argv[2], std::ios::trunc);
    for (const auto& file : set.file()) {
        const google::protobuf::FileDescriptor* built = pool.FindFileByName(file.name());
        for (int i = 0; built && i < built->message_type_count(); ++i)
            writeMessage(*built->message_type(i), out);
    }
    return out ? 0 : 1;
}
