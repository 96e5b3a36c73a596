/*
 * Turns attack log records into bytes and back, driven by one table. The argument rows below and
 * the names and listeners expanded from the header's action list are merged at compile time into
 * kLayouts, whose entries getLayout hands out. encodeArgs and readArgs walk the same entry, so
 * writing and reading agree on order and width; only readArgs takes the log's version into
 * account. Neither keeps state between calls: encodeArgs fills the caller's array, and readArgs
 * advances the buffer's position.
 */
#include "sources/gameapi/logic/attack/attack_log_format.h"

#include "native/tools/memory_buffer.h"

#include <bit>
#include <cmath>
#include <type_traits>

namespace gameAPI::attack_log {
namespace {

// With sinceVersion 0 these are present in a log of any version, so their third field is not used.
constexpr ArgLayout U8{akU8, 0, 0}, I8{akI8, 0, 0}, U16{akU16, 0, 0}, I16{akI16, 0, 0}, F32{akF32, 0, 0},
    BOOL{akBool, 0, 0}, POINTS{akPoints, 0, 0};
// A version 6 log has no byte for this argument: readArgs supplies 1 and reads the next argument
// from the same position.
constexpr ArgLayout kTargetKindSince7{akU8, 7, 1};
// In a version 5 log laTowerTarget has four argument bytes instead of five, and this flag then
// reads as 1.
constexpr ArgLayout kTargetIsUnitSince6{akBool, 6, 1};

// Argument layouts in code order; the names come from the code list.
struct Args {
    int count;
    ArgLayout args[kMaxArgs];
};
// Rows are matched to codes by position alone. A row missing at the end would still compile, as a
// code without arguments. A row out of place would shift the reading of everything after such a
// record, because records carry no length of their own.
constexpr Args kArgs[numLogActions] = {
    {1, {U16}},                                  // laTimeMs
    {0, {}},                                     // laTime60s
    {3, {U8, I16, I16}},                         // laSpawnOwnUnit
    {3, {U8, I16, I16}},                         // laSpawnReinfUnit
    {3, {U8, I16, I16}},                         // laSpawnMercUnit
    {2, {I16, I8}},                              // laUnitDamage
    {1, {I16}},                                  // laUnitAttack
    {7, {I16, F32, F32, F32, F32, I16, POINTS}}, // laUnitMove
    {3, {I16, kTargetKindSince7, I16}},          // laUnitTarget
    {2, {I16, I8}},                              // laBuildingDamage
    {3, {I16, I16, kTargetIsUnitSince6}},        // laTowerTarget
    {1, {I16}},                                  // laTowerShoot
    {0, {}},                                     // laBattleEnd
    {2, {I16, BOOL}},                            // laUnitShield
    {0, {}},                                     // laLogEnd
    {1, {I16}},                                  // laTimeLeft
    {3, {U8, I16, I16}},                         // laSpawnDailyUnit
    {4, {U8, U8, I16, I16}},                     // laTechUse
    {3, {U8, I16, BOOL}},                        // laTechAction
    {4, {U8, I16, I16, I16}},                    // laTechUpdateBuff
    {1, {I16}},                                  // laTechFinish
    {1, {I16}},                                  // laUnitRespawn
    {1, {I16}},                                  // laUnitAnabiosis
    {3, {U8, I16, I16}},                         // laSpawnClone
    {1, {I16}},                                  // laUnitTargetCrit
    {1, {I16}},                                  // laUnitBerserk
    {1, {I16}},                                  // laUnitQuantum
    {2, {I16, BOOL}},                            // laUnitDurability
    {1, {I16}},                                  // laUnitAbsorbDamage
    {2, {I16, F32}},                             // laUnitReactivity
    {1, {I16}},                                  // laUnitReversibility
    {2, {I16, I16}},                             // laUnitReflectDamage
    {3, {U8, I16, I16}},                         // laHeroSpawn
    {2, {I16, U8}},                              // laHeroHealth
    {5, {I16, U8, F32, F32, F32}},               // laHeroAbility
    {1, {I16}},                                  // laHeroGoToPad
    {1, {I16}},                                  // laHealEffect
    {1, {I16}},                                  // laHeroSpawnAtPad
    {2, {I16, BOOL}},                            // laTowerDurability
    {2, {I16, I16}},                             // laTowerReflectDamage
    {1, {I16}},                                  // laTowerAbsorbDamage
    {1, {I16}},                                  // laTowerQuantum
    {2, {I16, I16}},                             // laTowerTargetCrit
    {1, {I16}},                                  // laTowerBerserk
};

// Expanding the same list as the LogAction enum keeps each index equal to its code when the list
// changes.
constexpr const char* kNames[numLogActions] = {
#define KIV_ATTACK_LOG_NAME(name, listener) #name,
    KIV_ATTACK_LOG_ACTIONS(KIV_ATTACK_LOG_NAME)
#undef KIV_ATTACK_LOG_NAME
};
constexpr const char* kListeners[numLogActions] = {
#define KIV_ATTACK_LOG_LISTENER(name, listener) listener,
    KIV_ATTACK_LOG_ACTIONS(KIV_ATTACK_LOG_LISTENER)
#undef KIV_ATTACK_LOG_LISTENER
};

struct Layouts {
    ActionLayout table[numLogActions];
    // Evaluated at compile time, because kLayouts is constexpr, so other static initializers can
    // use the table whatever order they run in.
    constexpr Layouts() : table() {
        for (int i = 0; i < numLogActions; ++i) {
            table[i].name = kNames[i];
            table[i].listener = kListeners[i];
            table[i].argCount = kArgs[i].count;
            for (int a = 0; a < kMaxArgs; ++a)
                table[i].args[a] = kArgs[i].args[a];
        }
    }
};
constexpr Layouts kLayouts;

} // namespace

const ActionLayout* getLayout(int action) {
    return action >= 0 && action < numLogActions ? &kLayouts.table[action] : nullptr;
}

namespace {

// Little-endian bytes of a value at out; the position after them.
template <class T> uint8_t* put(uint8_t* out, T value) {
    using Bits =
        std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>;
    // Keeps a float's bit pattern, where a plain conversion would turn 1.5f into 1. The shifts
    // below then give the same byte order on any platform: 0x1234 is written as 34 12.
    const Bits bits = std::bit_cast<Bits>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = uint8_t(bits >> (8 * i));
    return out + sizeof(T);
}

} // namespace

int encodeArgs(uint8_t* out, int action, const double* values, int count, const int8_t* points,
               int* pointCount) {
    *pointCount = 0;
    const ActionLayout* layout = getLayout(action);
    if (!layout) return -1;
    uint8_t* p = out;
    for (int a = 0; a < layout->argCount; ++a) {
        const double v = a < count ? values[a] : 0.0;
        // Clamping to int32 first keeps the conversion defined for huge values and NaN. The casts
        // below then drop the high bits: 300 in an akU8 argument is stored as 44, and -1 as 255,
        // which akI8 reads back as -1.
        const int32_t i = truncClamped(v, INT32_MIN, INT32_MAX);
        switch (layout->args[a].kind) {
        case akU8:
        case akI8:
            p = put(p, uint8_t(i));
            break;
        case akU16:
        case akI16:
            p = put(p, uint16_t(i));
            break;
        case akF32:
            p = put(p, float(v));
            break;
        case akBool:
            // Tested after truncation, so 2 is stored as 1 but 0.5 as 0.
            p = put(p, uint8_t(i != 0));
            break;
        // The count is clamped instead of keeping its low bits, because the reader takes it as a
        // signed int16: 40000 becomes 32767, where the low bits would read as negative. The caller
        // must append exactly *pointCount pairs, or the reader takes the following record's bytes
        // for points.
        case akPoints:
            *pointCount = i < 0 || !points ? 0 : truncClamped(v, 0, INT16_MAX);
            p = put(p, uint16_t(*pointCount));
            break;
        }
    }
    // laUnitMove gives the longest result: 2 + 4 * 4 + 2 + 2 = 22 bytes, within the 28 of
    // kMaxArgBytes.
    return int(p - out);
}

// The caller has already consumed the code byte, so the buffer stands at the first argument. An
// unknown action consumes nothing and also gives rrShort.
ReadResult readArgs(MemoryBuffer& buffer, int action, int version, Record* out) {
    *out = Record();
    out->action = action;
    const ActionLayout* layout = getLayout(action);
    if (!layout) return rrShort;
    out->argCount = layout->argCount;
    bool whole = true;
    for (int a = 0; a < layout->argCount && whole; ++a) { // after a short read the rest stay 0
        const ArgLayout& arg = layout->args[a];
        double& v = out->args[a];
        if (version < arg.sinceVersion) {
            v = arg.valueWhenAbsent;
            continue;
        }
        // A failed read is recognised by a position that did not move, since the 0 it returns
        // could equally be a stored value.
        const uint32_t before = buffer.getPos();
        switch (arg.kind) {
        case akU8:
            v = buffer.read<uint8_t>(0);
            break;
        case akI8:
            v = buffer.read<int8_t>(0);
            break;
        case akU16:
            v = buffer.read<uint16_t>(0);
            break;
        case akI16:
            v = buffer.read<int16_t>(0);
            break;
        case akBool:
            v = buffer.read<uint8_t>(0) != 0 ? 1 : 0;
            break;
        case akF32: {
            const float f = buffer.read<float>(0.0f);
            v = std::isfinite(f) ? f : 0.0;
            break;
        }
        case akPoints: {
            const int n = buffer.read<int16_t>(0);
            v = n;
            // Leaves only the switch; the check after it then marks the record as short.
            if (buffer.getPos() == before) break;
            const uint32_t remaining = buffer.getSize() - buffer.getPos();
            // A pair takes two bytes, so a count of 3 with 5 bytes left needs 6 and is refused.
            if (n < 0 || uint32_t(2 * n) > remaining) {
                buffer.seek(buffer.getSize());
                return rrBadPath;
            }
            out->points = reinterpret_cast<const int8_t*>(buffer.getBuffer() + buffer.getPos());
            buffer.seekRelative(2 * n);
            continue;
        }
        }
        if (buffer.getPos() == before) whole = false;
    }
    return whole ? rrOk : rrShort;
}

} // namespace gameAPI::attack_log
