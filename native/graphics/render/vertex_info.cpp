#include "native/graphics/render/vertex_info.h"

#include <initializer_list>

namespace {

constexpr VertexInfo makeInfo(uint16_t size, std::initializer_list<VertexAttrib> attribs) {
    VertexInfo info{};
    info.size = size;
    for (const VertexAttrib& a : attribs) {
        info.attribs[info.numAttribs++] = a;
        info.usageMask |= 1u << a.type;
    }
    return info;
}

constexpr VertexAttrib kP2{tPosition, 2, ctFloat, 0};
constexpr VertexAttrib kP3{tPosition, 3, ctFloat, 0};
constexpr VertexAttrib kT2At8{tTexCoord, 2, ctFloat, 8};
constexpr VertexAttrib kT2At12{tTexCoord, 2, ctFloat, 12};
constexpr VertexAttrib kN3At20{tNormal, 3, ctFloat, 20};

const char* const kAttribNames[] = {"tPosition",     "tTexCoord",    "tColor",   "tNormal",
                                    "tBoneIndicies", "tBoneWeights", "tTangent", "tBiTangent"};
const char* const kComponentNames[] = {"ctFloat",  "ctInt",  "ctUInt", "ctShort",
                                       "ctUShort", "ctChar", "ctByte"};

} // namespace

constinit const VertexInfo gVertexP2T2 = makeInfo(16, {kP2, kT2At8});
constinit const VertexInfo gVertexP2T2C4 = makeInfo(32, {kP2, kT2At8, {tColor, 4, ctFloat, 16}});
constinit const VertexInfo gVertexP4C4 = makeInfo(32, {{tPosition, 4, ctFloat, 0}, {tColor, 4, ctFloat, 16}});
constinit const VertexInfo gVertexP3C4b = makeInfo(16, {kP3, {tColor, 4, ctByte, 12}});
constinit const VertexInfo gVertexP3T2N3 = makeInfo(32, {kP3, kT2At12, kN3At20});
constinit const VertexInfo gVertexP3T2N3T3B3 =
    makeInfo(56, {kP3, kT2At12, kN3At20, {tTangent, 3, ctFloat, 32}, {tBiTangent, 3, ctFloat, 44}});
constinit const VertexInfo gVertexP3T2N3I4W4 =
    makeInfo(64, {kP3, kT2At12, kN3At20, {tBoneIndicies, 4, ctFloat, 32}, {tBoneWeights, 4, ctFloat, 48}});
constinit const VertexInfo gVertexP3T2N3I4W4T3B3 = makeInfo(88, {kP3,
                                                                 kT2At12,
                                                                 kN3At20,
                                                                 {tBoneIndicies, 4, ctFloat, 32},
                                                                 {tBoneWeights, 4, ctFloat, 48},
                                                                 {tTangent, 3, ctFloat, 60},
                                                                 {tBiTangent, 3, ctFloat, 72}});

const char* attribTypeName(int type) {
    return type >= 0 && type < numAttribTypes ? kAttribNames[type] : "?";
}

const char* componentTypeName(int type) {
    return type >= 0 && type < numComponentTypes ? kComponentNames[type] : "?";
}
