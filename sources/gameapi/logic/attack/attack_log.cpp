#include "sources/gameapi/logic/attack/attack_log.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/game.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace gameAPI {

using namespace attack_log;

namespace {

enum ArmyType { atOwn = 0, atReinf, atMerc, atDailyUnits };

// A map coordinate as the int16 the log stores: truncated toward zero, clamped to the range.
double cell(float value) {
    return truncClamped(value, INT16_MIN, INT16_MAX);
}

int8_t pathCoordinate(float value) {
    return int8_t(truncClamped(value, -128, 127));
}

} // namespace

AttackLog::AttackLog() : mActionBuffer(MemoryBuffer::fSafeMode) {}

AttackLog::~AttackLog() {
    _reportDropped();
    if (mReplaySpeed != 1) game::setGameSpeed(1);
}

uint32_t AttackLog::getDataSize() const {
    return mMode == modePlayer ? mActionBuffer.getSize() : mActionBuffer.getPos();
}

bool AttackLog::initRecorder() {
    if (!KIV_ASSERT(mMode == numModes && mStatus == numStatuses)) return false;
    mMode = modeRecorder;
    mStatus = sInitial;
    return true;
}

bool AttackLog::startRecord(int timeLeft) {
    if (!KIV_ASSERT(mMode == modeRecorder && mStatus == sInitial)) return false;
    mClock = 0.0;
    mSendTimer = 0.0f;
    mLastRecordTime = 0.0;
    mStatus = sRecording;
    mTimeLeft = float(timeLeft);
    vary::add(this, kQueue);
    return true;
}

bool AttackLog::update(float dt) {
    if (mStatus == sRecording) {
        mClock += dt;
        mTimeLeft -= dt;
        _updateSendTimer(dt);
    } else if (mStatus == sPlaying) {
        mClock += dt;
        if (!mTimerRecorded) {
            mTimeLeft -= dt;
            if (mListener) mListener->onTimeLeft(mTimeLeft);
        }
        processReplay(dt);
    } else if (mStatus == sFinished && mMode == modeRecorder && mSentBytes < mActionBuffer.getPos()) {
        // The end of a log that the protocol did not take at the finish goes with a later update.
        if (_handOverUnsent()) protocol::sendActions(false);
    }
    return true;
}

bool AttackLog::_updateSendTimer(float dt) {
    if (!KIV_ASSERT(mMode == modeRecorder && mStatus == sRecording)) return false;
    mSendTimer += dt;
    return mSendTimer > 1.0f ? _sendNewData() : true;
}

bool AttackLog::_sendNewData() {
    if (!KIV_ASSERT(mMode == modeRecorder && mStatus == sRecording)) return false;
    if (!_handOverUnsent()) return false; // kept for the next tick
    mSendTimer = 0.0f;
    return true;
}

bool AttackLog::_handOverUnsent() {
    const uint32_t pos = mActionBuffer.getPos();
    if (pos <= mSentBytes) return true;
    if (!protocol::sendAttackLogData(mActionBuffer.getBuffer() + mSentBytes, int(pos - mSentBytes)))
        return false;
    mSentBytes = pos;
    return true;
}

// The guard every recording operation starts with: *result is what to return when it says stop.
bool AttackLog::_guardRecording(bool* result) const {
    if (mStatus == sInitial) {
        *result = true;
        return false;
    }
    if (mMode == modePlayer) {
        *result = false;
        return false;
    }
    return true;
}

static_assert(kMaxAttackLogBytes < MemoryBuffer::kMaxSize, "the log's bound is below the buffer's");
static_assert(uint64_t(kLongestReservedBattle) * kReservedBytesPerSecond + kEndReserveBytes <
                  kMaxAttackLogBytes,
              "the longest battle's reserve fits the log");

// Reached from scripts and from a log that no longer grows: both are reported, not fatal. The
// first record refused (past the log's bound, or not written) closes the log: what the battle
// does after it would be missing from its replay, so the log takes its end records only, the
// protocol refuses further attack actions at once, and the attack finishes at its next update.
// Nothing else is ended here: the caller may be deep inside a battle step or a script call.
bool AttackLog::_record(int action, const double* values, int count, const int8_t* points) {
    bool result = false;
    if (!_guardRecording(&result)) return result;
    if (!KIV_REPORT_MSG(action < numLogActions && mStatus == sRecording && mMode == modeRecorder,
                        "action < numLogActions && mStatus == sRecording && mMode == modeRecorder"))
        return false;
    const bool end = action == laBattleEnd || action == laLogEnd;
    if (mClosed && !end) {
        ++mDroppedRecords;
        return false;
    }
    // A record is written whole or not at all: a failed write takes back its time records and,
    // for the first record, the header, so the next record starts clean.
    const bool hadBuffer = mActionBuffer.getBuffer() != nullptr;
    const uint32_t start = mActionBuffer.getPos();
    const double lastRecordTime = mLastRecordTime;
    const WriteResult written = _writeRecord(action, values, count, points);
    if (written == wrWritten) return true;
    if (written == wrFailed) {
        KIV_REPORT_MSG(false, "res");
        if (hadBuffer)
            mActionBuffer.seek(start);
        else
            mActionBuffer.release();
        mLastRecordTime = lastRecordTime;
    }
    ++mDroppedRecords;
    _close();
    return false;
}

void AttackLog::_close() {
    if (std::exchange(mClosed, true)) return;
    mClosedAt = mActionBuffer.getPos();
    protocol::endAttackActions();
}

namespace {

// The bytes of a record of that action without points (its code and arguments); 0 for no record.
uint64_t recordBytes(int action) {
    uint8_t args[kMaxArgBytes];
    int pointCount = 0;
    const int argBytes = encodeArgs(args, action, nullptr, 0, nullptr, &pointCount);
    return argBytes < 0 ? 0 : 1 + uint64_t(argBytes);
}

} // namespace

// The records after the first go at the same instant: no time record comes between them (the
// first one's time records leave less than a millisecond of the gap).
bool AttackLog::hasRoomFor(std::initializer_list<LogAction> actions) const {
    int first = numLogActions;
    uint64_t bytes = 0, following = 0;
    for (LogAction action : actions) {
        const uint64_t size = recordBytes(action);
        if (size == 0) continue;
        if (first == numLogActions) {
            first = action;
            bytes = size;
        } else {
            following += size;
        }
    }
    return first == numLogActions || (!mClosed && _measure(first, bytes, following).fits);
}

bool AttackLog::admit(std::initializer_list<LogAction> actions) {
    if (mMode != modeRecorder || mStatus != sRecording) return true; // _record answers these itself
    if (hasRoomFor(actions)) return true;
    for (LogAction action : actions)
        mDroppedRecords += recordBytes(action) > 0 ? 1 : 0;
    _close();
    return false;
}

AttackLog::LogAction AttackLog::spawnAction(int armyType, bool isClone) {
    if (isClone) return laSpawnClone;
    switch (armyType) {
    case atOwn:
        return laSpawnOwnUnit;
    case atReinf:
        return laSpawnReinfUnit;
    case atMerc:
        return laSpawnMercUnit;
    case atDailyUnits:
        return laSpawnDailyUnit;
    default:
        return numLogActions;
    }
}

AttackLog::LogAction AttackLog::techUseAction(int armyType) {
    return armyType == atOwn ? laTechUse : numLogActions; // the log keeps the own army's alone
}

// Every record leaves room for the end ones; they leave room for what follows them. An end record
// of a log that filled long before it takes the minutes that fit and drops the rest of the gap.
AttackLog::Room AttackLog::_measure(int action, uint64_t recordBytes, uint64_t following) const {
    Room room;
    room.first = !mActionBuffer.getBuffer();
    // The gap is measured from the time the records so far encode, so a remainder below a
    // millisecond is carried into the next gap instead of being lost. Whole minutes are rare and
    // written as they come; the count is the one repeated subtraction of 60 gives (exact in
    // doubles).
    double gap = room.first ? 0.0 : mClock - mLastRecordTime;
    uint64_t minutes = gap >= 60.0 ? uint64_t(gap / 60.0) : 0;
    while (minutes > 0 && gap - 60.0 * double(minutes) < 0.0)
        --minutes;
    while (gap - 60.0 * double(minutes) >= 60.0)
        ++minutes;
    room.gap = gap;
    const bool millis = gap - 60.0 * double(minutes) >= 0.001;
    const uint64_t fixed = (room.first ? kHeaderSize : 0) + recordBytes + following;
    const bool end = action == laBattleEnd || action == laLogEnd;
    const uint64_t limit = end ? kMaxAttackLogBytes - kTrailerSize - (action == laBattleEnd ? 1 : 0)
                               : kMaxAttackLogBytes - kEndReserveBytes;
    const uint64_t pos = mActionBuffer.getPos();
    if (pos + fixed + minutes + (millis ? 3 : 0) > limit) {
        if (!end || pos + fixed > limit) return room;
        minutes = std::min<uint64_t>(minutes, limit - pos - fixed);
        room.dropGap = true;
    }
    room.fits = true;
    room.minutes = minutes;
    room.millis = millis && !room.dropGap;
    room.need = fixed - following + minutes + (room.millis ? 3 : 0);
    return room;
}

// The record's bytes are measured first and refused whole when they pass the log's bound; they
// are put together on the stack and written at once: the header before the first record, the
// time records for the gap since the previous one, the code and the arguments; a path's points
// follow from the caller's memory.
AttackLog::WriteResult AttackLog::_writeRecord(int action, const double* values, int count,
                                               const int8_t* points) {
    uint8_t args[kMaxArgBytes];
    int pointCount = 0;
    const int argBytes = encodeArgs(args, action, values, count, points, &pointCount);
    if (argBytes < 0) return wrFailed;
    const uint32_t pointBytes = uint32_t(2 * pointCount);
    const Room room = _measure(action, 1 + uint64_t(argBytes) + pointBytes, 0);
    if (!room.fits) return wrDropped;
    const bool first = room.first;
    double gap = room.gap;
    const uint64_t minutes = room.minutes;
    const uint64_t need = room.need;
    const uint64_t pos = mActionBuffer.getPos();
    // The block grows no further than the bound (the trailer after laLogEnd counted).
    const uint64_t capacity = mActionBuffer.getSize();
    if (!first && pos + need + (action == laLogEnd ? kTrailerSize : 0) > capacity &&
        2 * capacity > kMaxAttackLogBytes && capacity < kMaxAttackLogBytes &&
        !mActionBuffer.reallocate(kMaxAttackLogBytes))
        return wrFailed;

    uint8_t bytes[kHeaderSize + 3 + 1 + kMaxArgBytes + 2 * 64];
    uint32_t size = 0;
    bool ok = true;
    if (first) {
        const float seconds = mTimeLeft > 0.0f ? std::min(mTimeLeft, float(kLongestReservedBattle)) : 0.0f;
        const uint32_t expected = uint32_t(seconds) * kReservedBytesPerSecond;
        ok = mActionBuffer.allocate(std::max(kInitialBufferSize, expected),
                                    MemoryBuffer::fSafeMode | MemoryBuffer::fGrowable);
        mStartTimeLeft = mTimeLeft;
        mLastRecordTime = mClock;
        const uint32_t header = std::bit_cast<uint32_t>(mStartTimeLeft);
        bytes[size++] = kFormatVersion;
        for (int i = 0; i < 4; ++i)
            bytes[size++] = uint8_t(header >> (8 * i));
    }
    if (minutes > 0) {
        ok = ok && mActionBuffer.write(bytes, size);
        size = 0;
        for (uint64_t i = 0; ok && i < minutes; ++i, gap -= 60.0, mLastRecordTime += 60.0)
            ok = mActionBuffer.write(uint8_t(laTime60s));
    }
    if (room.dropGap) {
        mLastRecordTime = mClock;
    } else if (room.millis) {
        const int ms = std::min(59999, truncClamped(gap * 1000.0 + 1e-6, 0, 59999));
        bytes[size++] = laTimeMs;
        bytes[size++] = uint8_t(ms);
        bytes[size++] = uint8_t(ms >> 8);
        mLastRecordTime += ms / 1000.0;
    }
    bytes[size++] = uint8_t(action);
    if (!ok) return wrFailed;
    std::memcpy(bytes + size, args, size_t(argBytes));
    size += uint32_t(argBytes);
    if (pointBytes <= sizeof bytes - size) { // a short path goes with the rest
        if (pointBytes > 0) std::memcpy(bytes + size, points, pointBytes);
        return mActionBuffer.write(bytes, size + pointBytes) ? wrWritten : wrFailed;
    }
    return mActionBuffer.write(bytes, size) && mActionBuffer.write(points, pointBytes) ? wrWritten : wrFailed;
}

// One line for a battle whose log closed, when it finishes or ends unfinished.
void AttackLog::_reportDropped() {
    if (mDroppedRecords == 0) return;
    KIV_LOG_ERROR("Attack log refused a record at %u bytes (bound %u): the battle ends there, %llu "
                  "records of the battle dropped\n",
                  unsigned(mClosedAt), unsigned(kMaxAttackLogBytes),
                  static_cast<unsigned long long>(mDroppedRecords));
    mDroppedRecords = 0;
}

bool AttackLog::setTimeLeft(float seconds) {
    if (mStatus == sInitial) return true;
    mTimeLeft = seconds;
    if (mMode == modePlayer) return false;
    if (mMode != modeRecorder || mStatus != sRecording || !mActionBuffer.getBuffer()) return false;
    return _record(laTimeLeft, {double(truncClamped(seconds, INT16_MIN, INT16_MAX))});
}

bool AttackLog::finishRecord() {
    if (mStatus == sInitial) return true;
    if (!KIV_ASSERT(mMode == modeRecorder && mStatus == sRecording)) return false;
    if (!_record(laBattleEnd, {})) return false;
    if (_record(laLogEnd, {})) {
        const uint32_t size = mActionBuffer.getPos();
        SimpleString<33> digest;
        tools::getMD5Hex(mActionBuffer.getBuffer(), int32_t(size), digest);
        const bool ok = mActionBuffer.write(size) && mActionBuffer.write(digest.c_str(), 33);
        if (ok)
            KIV_LOG_INFO("Recorded data length is '%d'\n", int(mActionBuffer.getPos()));
        else
            mActionBuffer.seek(size);
    }
    _reportDropped();
    _sendNewData();
    protocol::sendActions(false);
    mStatus = sFinished;
    return true;
}

bool AttackLog::spawnUnit(int armyType, int group, math::Vec2 position, bool isClone) {
    const int action = spawnAction(armyType, isClone);
    bool result = false;
    if (!_guardRecording(&result)) return result;
    if (action == numLogActions) return false;
    return _record(action, {double(group), cell(position.x), cell(position.y)});
}

bool AttackLog::unitDamage(int unitId, int percent) {
    return _record(laUnitDamage, {double(unitId), double(std::clamp(percent, -100, 100))});
}

bool AttackLog::buildingDamage(int uid, int percent) {
    return _record(laBuildingDamage, {double(uid), double(std::clamp(percent, -100, 100))});
}

bool AttackLog::unitMove(int unitId, math::Vec2 curPos, const math::Vec2* path, int pathLen, float angle) {
    bool result = false;
    if (!_guardRecording(&result)) return result;
    if (!KIV_ASSERT((path && pathLen > 0) || (!path && pathLen == 0))) {
        if (!path || pathLen <= 0) return false;
    }
    // Positions may come from scripts: one out of the map's range is reported and clamped.
    KIV_REPORT(curPos.x >= -127 && curPos.x <= 127);
    KIV_REPORT(curPos.y >= -127 && curPos.y <= 127);
    const int count = std::min(pathLen, int(INT16_MAX));
    // Paths are short as a rule: their points are packed on the stack, longer ones into a block
    // the log keeps for the next long path.
    int8_t local[2 * 64];
    int8_t* points = local;
    if (count > 64) {
        if (mLongPath.size() < size_t(2 * count)) mLongPath.resize(size_t(2 * count));
        points = mLongPath.data();
    }
    for (int i = 0; i < count; ++i) {
        const float x = path[i].x, y = path[i].y;
        if (x >= -127 && x <= 127 && y >= -127 && y <= 127) { // the map's points: truncated
            points[2 * i] = int8_t(x);
            points[2 * i + 1] = int8_t(y);
            continue;
        }
        KIV_REPORT(path[i].x >= -127 && path[i].x <= 127);
        KIV_REPORT(path[i].y >= -127 && path[i].y <= 127);
        points[2 * i] = pathCoordinate(x);
        points[2 * i + 1] = pathCoordinate(y);
    }
    const math::Vec2 last = count > 0 ? path[count - 1] : math::Vec2(0.0f, 0.0f);
    const double values[] = {
        double(unitId), curPos.x, curPos.y,
        last.x,         last.y,   double(truncClamped(double(angle) * 1000.0, INT16_MIN, INT16_MAX)),
        double(count)};
    return _record(laUnitMove, values, 7, points);
}

bool AttackLog::unitTarget(int unitId, int targetKind, int targetId) {
    return _record(laUnitTarget, {double(unitId), double(targetKind), double(targetId)});
}

bool AttackLog::towerTarget(int towerUid, int targetId, bool targetIsUnit) {
    return _record(laTowerTarget, {double(towerUid), double(targetId), double(targetIsUnit)});
}

bool AttackLog::techUse(int armyType, int group, math::Vec2 position) {
    bool result = false;
    if (!_guardRecording(&result)) return result;
    if (techUseAction(armyType) == numLogActions) return false;
    return _record(laTechUse, {double(armyType), double(group), cell(position.x), cell(position.y)});
}

bool AttackLog::techAction(int kind, int targetId, bool flag) {
    return _record(laTechAction, {double(kind), double(targetId), double(flag)});
}

bool AttackLog::techUpdateBuff(int a, int b, int c, int d) {
    return _record(laTechUpdateBuff, {double(a), double(b), double(c), double(d)});
}

bool AttackLog::heroSpawn(int heroType, math::Vec2 position) {
    return _record(laHeroSpawn, {double(heroType), cell(position.x), cell(position.y)});
}

bool AttackLog::heroHealth(int heroId, int percent) {
    return _record(laHeroHealth, {double(heroId), double(std::clamp(percent, 0, 100))});
}

bool AttackLog::heroAbility(int heroId, int ability, float p1, float p2, float p3) {
    return _record(laHeroAbility, {double(heroId), double(ability), p1, p2, p3});
}

bool AttackLog::unitStartReactivity(int unitId, float value) {
    return _record(laUnitReactivity, {double(unitId), value});
}

// Records of an id alone, or an id and one integer or flag.
#define KIV_ID_RECORD(op, action)                                                                            \
    bool AttackLog::op(int id) {                                                                             \
        return _record(action, {double(id)});                                                                \
    }
#define KIV_ID_VALUE_RECORD(op, action, Type)                                                                \
    bool AttackLog::op(int id, Type value) {                                                                 \
        return _record(action, {double(id), double(value)});                                                 \
    }
KIV_ID_RECORD(unitAttack, laUnitAttack)
KIV_ID_RECORD(towerShoot, laTowerShoot)
KIV_ID_RECORD(techFinish, laTechFinish)
KIV_ID_RECORD(unitRespawn, laUnitRespawn)
KIV_ID_RECORD(unitAnabiosis, laUnitAnabiosis)
KIV_ID_RECORD(unitTargetCrit, laUnitTargetCrit)
KIV_ID_RECORD(unitStartBerserkEffect, laUnitBerserk)
KIV_ID_RECORD(unitStartQuantumEffect, laUnitQuantum)
KIV_ID_RECORD(unitAbsorbDamage, laUnitAbsorbDamage)
KIV_ID_RECORD(unitStartReversibility, laUnitReversibility)
KIV_ID_RECORD(heroGoToHeroPad, laHeroGoToPad)
KIV_ID_RECORD(healEffect, laHealEffect)
KIV_ID_RECORD(heroSpawnAtPad, laHeroSpawnAtPad)
KIV_ID_RECORD(towerAbsorbDamage, laTowerAbsorbDamage)
KIV_ID_RECORD(towerStartQuantumEffect, laTowerQuantum)
KIV_ID_RECORD(towerStartBerserkEffect, laTowerBerserk)
KIV_ID_VALUE_RECORD(unitShield, laUnitShield, bool)
KIV_ID_VALUE_RECORD(unitDurability, laUnitDurability, bool)
KIV_ID_VALUE_RECORD(towerDurability, laTowerDurability, bool)
KIV_ID_VALUE_RECORD(unitReflectDamage, laUnitReflectDamage, int)
KIV_ID_VALUE_RECORD(towerReflectDamage, laTowerReflectDamage, int)
KIV_ID_VALUE_RECORD(towerTargetCrit, laTowerTargetCrit, int)
#undef KIV_ID_RECORD
#undef KIV_ID_VALUE_RECORD

} // namespace gameAPI
