/*
 * Translates decoration kinds between game number, protocol value and configuration name. The
 * names expand from the same macro list as the enum, so a kind's number is also its index in the
 * name table and both grow together.
 */
#include "sources/gameapi/protocol/rules/decorations_rules.h"

#include <cstring>

namespace gameAPI {
namespace decorations {

namespace {

constexpr const char* kNames[numDecorationTypes] = {
#define KIV_DECORATION_NAME(kind, name) name,
    KIV_DECORATION_TYPES(KIV_DECORATION_NAME)
#undef KIV_DECORATION_NAME
};

} // namespace

bool decorationTypeFromWire(int32_t wire, DecorationType* out) {
    // The upper bound is inclusive because protocol values start at 1: 28 gives kind 27, while 0
    // and 29 are refused.
    if (wire < 1 || wire > numDecorationTypes) return false;
    if (out) *out = DecorationType(wire - 1);
    return true;
}

int32_t decorationTypeToWire(int32_t type) {
    return type >= 0 && type < numDecorationTypes ? type + 1 : 0;
}

const char* decorationTypeName(int32_t type) {
    return type >= 0 && type < numDecorationTypes ? kNames[type] : "";
}

bool decorationTypeByName(const char* name, DecorationType* out) {
    if (!name) return false;
    for (int32_t type = 0; type < numDecorationTypes; ++type) {
        if (std::strcmp(kNames[type], name) == 0) {
            if (out) *out = DecorationType(type);
            return true;
        }
    }
    return false;
}

} // namespace decorations
} // namespace gameAPI
