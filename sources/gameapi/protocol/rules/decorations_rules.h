// Decoration kinds: the game's numbering, the protocol's and the configuration names.
#pragma once

#include <cstdint>

namespace gameAPI {
namespace decorations {

// Game kinds 0 to 27 with their configuration names; the protocol value is the kind plus 1.
#define KIV_DECORATION_TYPES(X)                                                                              \
    X(dtFlagRus, "flag_rus")                                                                                 \
    X(dtFlagAUS, "flag_aus")                                                                                 \
    X(dtFlagBLR, "flag_blr")                                                                                 \
    X(dtFlagBRA, "flag_bra")                                                                                 \
    X(dtFlagCAN, "flag_can")                                                                                 \
    X(dtFlagDEU, "flag_deu")                                                                                 \
    X(dtFlagDNK, "flag_dnk")                                                                                 \
    X(dtFlagFRA, "flag_fra")                                                                                 \
    X(dtFlagGBR, "flag_gbr")                                                                                 \
    X(dtFlagIDN, "flag_idn")                                                                                 \
    X(dtFlagIND, "flag_ind")                                                                                 \
    X(dtFlagJPN, "flag_jpn")                                                                                 \
    X(dtFlagKAZ, "flag_kaz")                                                                                 \
    X(dtFlagKOR, "flag_kor")                                                                                 \
    X(dtFlagMYS, "flag_mys")                                                                                 \
    X(dtFlagSGP, "flag_sgp")                                                                                 \
    X(dtFlagSWE, "flag_swe")                                                                                 \
    X(dtFlagUKR, "flag_ukr")                                                                                 \
    X(dtFlagUSA, "flag_usa")                                                                                 \
    X(dtFlagVNM, "flag_vnm")                                                                                 \
    X(dtAncientIdol_1, "dec_ancient_idol_1")                                                                 \
    X(dtAncientIdol_2, "dec_ancient_idol_2")                                                                 \
    X(dtAncientIdol_3, "dec_ancient_idol_3")                                                                 \
    X(dtAncientIdol_4, "dec_ancient_idol_4")                                                                 \
    X(dtAncientIdol_5, "dec_ancient_idol_5")                                                                 \
    X(dtAtomium, "dec_atomium")                                                                              \
    X(dtBones, "dec_bones")                                                                                  \
    X(dtOldSpaceship, "dec_old_spaceship")

enum DecorationType : int32_t {
#define KIV_DECORATION_ENUM(kind, name) kind,
    KIV_DECORATION_TYPES(KIV_DECORATION_ENUM)
#undef KIV_DECORATION_ENUM
        numDecorationTypes
};

// The game kind of a protocol value (wire − 1); false outside 1 to 28.
bool decorationTypeFromWire(int32_t wire, DecorationType* out);
// The protocol value of a game kind (kind + 1), as the argument "decoration_type" carries it;
// 0 outside the kinds.
int32_t decorationTypeToWire(int32_t type);
// The configuration name ("flag_rus" …); "" outside the kinds.
const char* decorationTypeName(int32_t type);
// The kind of a configuration name; false for an unknown or null name.
bool decorationTypeByName(const char* name, DecorationType* out);

} // namespace decorations
} // namespace gameAPI
