// Fuzzes the OBJ reader: the input is parsed as an ".obj" text with and without tangents; every
// index must name a built vertex, and the plain form holds whole triangles.
#include "native/graphics/3d/obj_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    for (bool withTangents : {false, true}) {
        MeshBuild build;
        if (!obj_loader::parseMesh(reinterpret_cast<const char*>(data), uint32_t(size), withTangents, build))
            continue;
        const uint32_t numVertices = build.numVertices();
        if (withTangents) {
            if (numVertices > kMaxIndexedVertices || build.indices.size() % 3 != 0) __builtin_trap();
            for (uint16_t index : build.indices)
                if (index >= numVertices) __builtin_trap();
        } else if (numVertices % 3 != 0 || !build.indices.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
