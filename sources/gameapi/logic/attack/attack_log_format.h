// The attack log's byte format: one table of the record codes with the arguments each carries.
// The recorder, the player, the tests and the fuzz target all read their layouts from it.
//
// A log is a 5-byte header (uint8 version, float32 time left), then records (one code byte and its
// arguments, preceded by time records for the gap since the previous one), then after laLogEnd a
// trailer: uint32 size of everything before it, 32 hex digits of its MD5 and a zero byte. Numbers
// are little-endian, without padding.
#pragma once

#include <cmath>
#include <cstdint>

class MemoryBuffer;

namespace gameAPI::attack_log {

// One line per record code, in code order: name, then the listener operation that replays it
// ("" for codes the player handles itself).
#define KIV_ATTACK_LOG_ACTIONS(X)                                                                            \
    X(laTimeMs, "")                                                                                          \
    X(laTime60s, "")                                                                                         \
    X(laSpawnOwnUnit, "onSpawnOwnUnit")                                                                      \
    X(laSpawnReinfUnit, "onSpawnReinfUnit")                                                                  \
    X(laSpawnMercUnit, "onSpawnMercUnit")                                                                    \
    X(laUnitDamage, "onUnitDamage")                                                                          \
    X(laUnitAttack, "onUnitAttack")                                                                          \
    X(laUnitMove, "onUnitMove")                                                                              \
    X(laUnitTarget, "onUnitTarget")                                                                          \
    X(laBuildingDamage, "onBuildingDamage")                                                                  \
    X(laTowerTarget, "onTowerTarget")                                                                        \
    X(laTowerShoot, "onTowerShoot")                                                                          \
    X(laBattleEnd, "onBattleEnd")                                                                            \
    X(laUnitShield, "onUnitShield")                                                                          \
    X(laLogEnd, "")                                                                                          \
    X(laTimeLeft, "onTimeLeft")                                                                              \
    X(laSpawnDailyUnit, "onSpawnDailyUnit")                                                                  \
    X(laTechUse, "onTechUse")                                                                                \
    X(laTechAction, "onTechAction")                                                                          \
    X(laTechUpdateBuff, "onTechUpdateBuff")                                                                  \
    X(laTechFinish, "onTechFinish")                                                                          \
    X(laUnitRespawn, "onUnitRespawn")                                                                        \
    X(laUnitAnabiosis, "onUnitAnabiosis")                                                                    \
    X(laSpawnClone, "onSpawnClone")                                                                          \
    X(laUnitTargetCrit, "onUnitTargetCrit")                                                                  \
    X(laUnitBerserk, "onUnitBerserk")                                                                        \
    X(laUnitQuantum, "onUnitQuantum")                                                                        \
    X(laUnitDurability, "onUnitDurability")                                                                  \
    X(laUnitAbsorbDamage, "onUnitAbsorbDamage")                                                              \
    X(laUnitReactivity, "onUnitReactivity")                                                                  \
    X(laUnitReversibility, "onUnitReversibility")                                                            \
    X(laUnitReflectDamage, "onUnitReflectDamage")                                                            \
    X(laHeroSpawn, "onHeroSpawn")                                                                            \
    X(laHeroHealth, "onHeroHealth")                                                                          \
    X(laHeroAbility, "onHeroAbility")                                                                        \
    X(laHeroGoToPad, "onHeroGoToPad")                                                                        \
    X(laHealEffect, "onHealEffect")                                                                          \
    X(laHeroSpawnAtPad, "onHeroSpawnAtPad")                                                                  \
    X(laTowerDurability, "onTowerDurability")                                                                \
    X(laTowerReflectDamage, "onTowerReflectDamage")                                                          \
    X(laTowerAbsorbDamage, "onTowerAbsorbDamage")                                                            \
    X(laTowerQuantum, "onTowerQuantum")                                                                      \
    X(laTowerTargetCrit, "onTowerTargetCrit")                                                                \
    X(laTowerBerserk, "onTowerBerserk")

enum LogAction {
#define KIV_ATTACK_LOG_ENUM(name, listener) name,
    KIV_ATTACK_LOG_ACTIONS(KIV_ATTACK_LOG_ENUM)
#undef KIV_ATTACK_LOG_ENUM
        numLogActions
};

constexpr uint8_t kFormatVersion = 18;        // written by the recorder
constexpr uint32_t kHeaderSize = 5;           // version and time left
constexpr uint32_t kTrailerSize = 37;         // size, digest text, zero
constexpr uint32_t kInitialBufferSize = 8192; // the recorder's first block, at least
// The recorder's first block holds this much per second of the battle's time, up to the longest
// battle counted, so a battle records without growing it.
constexpr uint32_t kReservedBytesPerSecond = 512;
constexpr int kLongestReservedBattle = 1800; // seconds
// The longest log the recorder writes, trailer included: more than four times what the longest
// battle counted reserves, so no battle that plays as designed comes near it; an eighth of the
// largest answer (answer_caps::kAnswerBytes) in which the server hands the log back as a replay,
// and far below the buffer's own MemoryBuffer::kMaxSize. The first record refused there closes the
// log and ends the battle where the log ends (AttackLog::isClosed); the records refused are said
// once, with their count, at the finish.
constexpr uint32_t kMaxAttackLogBytes = 4u << 20;
// What every record but the end ones leaves free below kMaxAttackLogBytes, so that a log at its
// bound still finishes: laBattleEnd with a millisecond record and one minute record for each
// minute of the longest battle, laLogEnd (recorded at the same time: no time record) and the
// trailer.
constexpr uint32_t kEndReserveBytes = 3 + kLongestReservedBattle / 60 + 1 + 1 + kTrailerSize;

// How one argument is stored. akPoints is an int16 count followed by count (int8 x, int8 y) pairs.
enum ArgKind : uint8_t { akU8, akI8, akU16, akI16, akF32, akBool, akPoints };

struct ArgLayout {
    ArgKind kind;
    uint8_t sinceVersion;   // logs of older versions lack the argument
    int8_t valueWhenAbsent; // what the player uses then
};

constexpr int kMaxArgs = 7;

struct ActionLayout {
    const char* name;     // "laUnitDamage"
    const char* listener; // "onUnitDamage", "" when the player handles the code itself
    int argCount;
    ArgLayout args[kMaxArgs];
};

// The layout of a code; null for codes outside 0..numLogActions-1.
const ActionLayout* getLayout(int action);

// A decoded record: integer arguments sign- or zero-extended, floats as read (non-finite ones
// read as 0), bools as 0/1. For akPoints the value is the count and points the pairs inside the
// read buffer (valid while it lives).
struct Record {
    int action = numLogActions;
    int argCount = 0;
    double args[kMaxArgs] = {};
    const int8_t* points = nullptr;
};

constexpr int kMaxArgBytes = 4 * kMaxArgs; // the fixed bytes of one record's arguments at most

// Encodes the arguments of action as laid out into out (kMaxArgBytes at least): values beyond
// argCount are 0, integers keep their low bits. An akPoints argument is encoded as its int16
// count (0 without points); *pointCount receives it, and the 2 * count point bytes (already
// truncated int8 pairs) follow the encoded ones. The number of bytes, -1 for an unknown action.
int encodeArgs(uint8_t* out, int action, const double* values, int count, const int8_t* points,
               int* pointCount);

enum ReadResult { rrOk, rrShort, rrBadPath };
// Reads the arguments of action for a log of the given version. rrShort: the buffer ended inside
// the record (what could not be read is 0); rrBadPath: a negative point count or more points than
// remain, the position is then at the end of the buffer.
ReadResult readArgs(MemoryBuffer& buffer, int action, int version, Record* out);

// Float to integer, truncated toward zero and clamped to lo..hi; NaN gives 0. Inline: the
// recorder converts every path coordinate with it.
inline int32_t truncClamped(double value, int32_t lo, int32_t hi) {
    if (std::isnan(value)) return 0;
    if (value <= double(lo)) return lo;
    if (value >= double(hi)) return hi;
    return int32_t(value);
}

} // namespace gameAPI::attack_log
