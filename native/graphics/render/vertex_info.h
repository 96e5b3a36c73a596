// Vertex formats: the layout record that meshes, shaders and shader items share, and the engine's
// constant formats.
#pragma once

#include <cstdint>

enum AttribType : int32_t {
    tPosition = 0,
    tTexCoord = 1,
    tColor = 2,
    tNormal = 3,
    tBoneIndicies = 4,
    tBoneWeights = 5,
    tTangent = 6,
    tBiTangent = 7,
    numAttribTypes = 8,
};

enum ComponentType : int32_t {
    ctFloat = 0,
    ctInt = 1,
    ctUInt = 2,
    ctShort = 3,
    ctUShort = 4,
    ctChar = 5,
    ctByte = 6, // unsigned 8-bit
    numComponentTypes = 7,
};

struct VertexAttrib {
    int32_t type;          // AttribType
    int32_t numComponents; // 1..4
    int32_t componentType; // ComponentType
    int32_t offset;        // bytes from the start of a vertex
};

constexpr int kMaxVertexAttribs = 8;

struct VertexInfo {
    uint16_t size;       // stride in bytes
    uint16_t numAttribs; // used slots, 1..8; the others are zero
    VertexAttrib attribs[kMaxVertexAttribs];
    uint32_t usageMask; // bit n: an attribute of AttribType n is present
};

extern const VertexInfo gVertexP2T2;
extern const VertexInfo gVertexP2T2C4;
extern const VertexInfo gVertexP4C4;
extern const VertexInfo gVertexP3C4b;
extern const VertexInfo gVertexP3T2N3;
extern const VertexInfo gVertexP3T2N3T3B3;
extern const VertexInfo gVertexP3T2N3I4W4;
extern const VertexInfo gVertexP3T2N3I4W4T3B3;

const char* attribTypeName(int type);    // "tPosition".."tBiTangent", "?" outside
const char* componentTypeName(int type); // "ctFloat".."ctByte", "?" outside
