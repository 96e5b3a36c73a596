// Fuzzes the MD5 mesh reader: the input is parsed as a ".md5mesh" text with room for 32 and for 24
// joints; every index must name a built vertex and every bone index one of the 24 bone matrices.
#include "native/graphics/3d/md5_loader.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    for (unsigned maxJoints : {32u, 24u, 0u}) {
        Joint joints[32];
        unsigned numJoints = 0;
        MeshBuild build;
        if (!md5_loader::parseMesh(reinterpret_cast<const char*>(data), uint32_t(size), joints, maxJoints,
                                   &numJoints, build))
            continue;
        const uint32_t numVertices = build.numVertices();
        if (numVertices > kMaxIndexedVertices) __builtin_trap();
        for (uint16_t index : build.indices)
            if (index >= numVertices) __builtin_trap();
        for (uint32_t v = 0; v < numVertices; ++v) {
            const float* f = build.vertex(v); // position, uv, normal, 4 bone indices, 4 weights
            const float normal = f[5] * f[5] + f[6] * f[6] + f[7] * f[7];
            if (!(std::fabs(normal - 1.0f) < 1e-3f)) __builtin_trap();
            for (int b = 0; b < 4; ++b)
                if (!(f[8 + b] >= 0.0f && f[8 + b] < float(kMaxJoints))) __builtin_trap();
        }
        for (unsigned j = 0; j < maxJoints && j < numJoints; ++j)
            if (joints[j].parent >= int(j)) __builtin_trap();
    }
    return 0;
}
