// Reads a descriptor set (protoc's --descriptor_set_out with --include_imports) into a pool, for
// the host tools on the full protobuf runtime; false, with the reason on stderr, when it cannot.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <cstdio>
#include <fstream>

inline bool loadDescriptorSet(const char* path, google::protobuf::FileDescriptorSet* set,
                              google::protobuf::DescriptorPool* pool) {
    std::ifstream in(path, std::ios::binary);
    if (!in || !set->ParseFromIstream(&in)) {
        std::fprintf(stderr, "%s: not a descriptor set\n", path);
        return false;
    }
    for (const auto& file : set->file())
        if (!pool->BuildFile(file)) {
            std::fprintf(stderr, "%s: %s does not build\n", path, file.name().c_str());
            return false;
        }
    return true;
}
