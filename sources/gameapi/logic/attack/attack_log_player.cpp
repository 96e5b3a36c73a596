// The attack log as a player: reads the records of a recorded log as the clock reaches them and
// hands each to the replay listener.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "sources/gameapi/logic/attack/attack_log.h"
#include "sources/gameplay/game.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gameAPI {

using namespace attack_log;

// An instance takes a log once: after success the mode is modePlayer and another call is refused.
// If copyFrom fails, mode and status are still unset, so the call can be repeated.
bool AttackLog::initPlayer(const char* data, int dataSize) {
    constexpr const char* kCheck = "mMode == numModes && mStatus == numStatuses && data && dataSize > 0";
    if (!KIV_ASSERT_MSG(mMode == numModes && mStatus == numStatuses, kCheck)) return false;
    // The bytes are a downloaded replay: an empty one is refused with a report, never fatal.
    if (!KIV_REPORT_MSG(data && dataSize > 0, kCheck)) return false;
    if (!mActionBuffer.copyFrom(data, uint32_t(dataSize), MemoryBuffer::fSafeMode | MemoryBuffer::fReadOnly))
        return false;
    mMode = modePlayer;
    mStatus = sInitial;
    mSentBytes = 0;
    return true;
}

// Has to follow initPlayer and runs once per loaded log, since it leaves sInitial. It returns true
// even when the log fails its check; that shows only later, when processReplay reports the end and
// calls the listener's onBattleEnd.
bool AttackLog::startReplay(int battleTime) {
    if (!KIV_ASSERT_MSG(mMode == modePlayer && mStatus == sInitial && mActionBuffer.getBuffer(),
                        "mMode == modePlayer && mStatus == sInitial && mActionBuffer.isCreated()"))
        return false;
    // Starts two seconds short of mNextActionTime, so no record is played until the clock has
    // covered that gap.
    mClock = -2.0;
    mStatus = sPlaying;
    mNextActionTime = 0.0;
    mEndReported = false;
    mActionBuffer.seek(0);
    // This read and the next consume the 5 header bytes and leave the position at the first
    // record, where processReplay picks up.
    mFormatVersion = mActionBuffer.read<uint8_t>(0);
    const float header = mActionBuffer.read<float>(0.0f);
    mStartTimeLeft = std::isfinite(header) ? header : 0.0f;
    mTimerRecorded = mFormatVersion >= 3;
    // From version 18 on the header holds the time left itself; in older logs it is an amount to
    // subtract from the battle's length. With battleTime 180 and a header value of 30, a version
    // 18 log starts at 30 and a version 17 log at 150.
    mTimeLeft = mFormatVersion >= 18 ? mStartTimeLeft : float(battleTime) - mStartTimeLeft;
    // A damaged log plays nothing: the first update ends the battle.
    if (!validateReplay()) mActionBuffer.seek(mActionBuffer.getSize());
    vary::add(this, kQueue);
    return true;
}

// Null is accepted: records are then still consumed on time, but _playRecord drops them.
void AttackLog::setReplayListener(ReplayListener* listener) {
    if (!KIV_ASSERT(mMode == modePlayer)) return;
    mListener = listener;
}

void AttackLog::setReplaySpeed(int speed) {
    if (!KIV_ASSERT(mMode == modePlayer)) return;
    // A speed outside 1..4 is reported and the current one kept; setting the current speed again
    // does not reach the game.
    if (!KIV_REPORT(speed > 0 && speed <= 4) || speed == mReplaySpeed) return;
    mReplaySpeed = speed;
    game::setGameSpeed(speed);
}

// Only changes the status; the buffer stays where it is. A replay that is still sPlaying when
// processReplay runs out of log counts as ended unexpectedly, so this has to be called by then,
// for instance from the listener's onBattleEnd.
bool AttackLog::finishReplay() {
    if (!KIV_ASSERT(mMode == modePlayer && mStatus == sPlaying)) return false;
    mStatus = sFinished;
    return true;
}

void AttackLog::_endUnexpectedly() {
    if (mEndReported) return;
    // Set before the listener is called, because processReplay comes back here on each call while
    // the status stays sPlaying; without the flag the battle's end would be delivered repeatedly.
    // startReplay clears it.
    mEndReported = true;
    KIV_REPORT_MSG(false, "!\"Unexpected end of replay stream!\"");
    if (mListener) mListener->onBattleEnd();
}

// Plays the records that are due. Time records push mNextActionTime forward by a gap, so times add
// up: laTime60s followed by laTimeMs with 500 makes the next record due 60.5 seconds after the
// previous one. Records with no time record between them share one moment and play in the same
// call, up to the limit per frame.
void AttackLog::processReplay(float) {
    if (!KIV_ASSERT(mMode == modePlayer && mStatus == sPlaying)) return;
    for (int played = 0; mClock >= mNextActionTime && !mActionBuffer.isEnd(); ++played) {
        // Time records count towards this limit too. Position and mNextActionTime are kept, so the
        // next call continues with the record that follows.
        if (played == kMaxReplayRecordsPerFrame) return; // the rest is due the next frame
        const int code = mActionBuffer.read<uint8_t>(numLogActions);
        if (code == laTimeMs) {
            mNextActionTime += 0.001 * mActionBuffer.read<uint16_t>(0);
        } else if (code == laTime60s) {
            mNextActionTime += 60.0;
        } else if (code == laLogEnd) {
            mActionBuffer.seek(mActionBuffer.getSize()); // the trailer was checked before playing
        } else if (code < numLogActions) {
            Record record;
            if (readArgs(mActionBuffer, code, mFormatVersion, &record) != rrOk) {
                mActionBuffer.seek(mActionBuffer.getSize()); // never a record with made-up values
                break;
            }
            _playRecord(record);
        } else {
            KIV_LOG_ERROR("Unknown log action '%d'\n", code);
            KIV_REPORT_MSG(false, "!\"Unknown log action!\"");
            mActionBuffer.seek(mActionBuffer.getSize()); // nothing after it can be trusted
            break;
        }
    }
    // The status is checked again because a listener called in the loop may have finished the
    // replay. Passing laLogEnd also leads here, so even an undamaged log is reported if nobody has
    // called finishReplay.
    if (mActionBuffer.isEnd() && mStatus == sPlaying) _endUnexpectedly();
}

// Doubles hold each stored integer and float exactly, so the casts give back the logged values.
// The indexes follow the code's row in kArgs: a change to a row needs the same change in its case
// here.
void AttackLog::_playRecord(const Record& record) {
    ReplayListener* l = mListener; // looked up per record: a listener may remove itself
    if (!l) return;
    const double* a = record.args;
    auto i = [a](int index) { return int(a[index]); };
    auto f = [a](int index) { return float(a[index]); };
    switch (record.action) {
    case laSpawnOwnUnit:
        l->onSpawnOwnUnit(uint8_t(i(0)), i(1), i(2));
        break;
    case laSpawnReinfUnit:
        l->onSpawnReinfUnit(uint8_t(i(0)), i(1), i(2));
        break;
    case laSpawnMercUnit:
        l->onSpawnMercUnit(uint8_t(i(0)), i(1), i(2));
        break;
    case laSpawnDailyUnit:
        l->onSpawnDailyUnit(uint8_t(i(0)), i(1), i(2));
        break;
    case laSpawnClone:
        l->onSpawnClone(uint8_t(i(0)), i(1), i(2));
        break;
    case laUnitDamage:
        l->onUnitDamage(i(0), i(1));
        break;
    case laUnitAttack:
        l->onUnitAttack(i(0));
        break;
    case laUnitMove:
        // i(6) is the number of pairs, so 3 means six bytes at record.points. The int16 at index 5
        // counts thousandths: 1500 is passed as 1.5.
        l->onUnitMove(i(0), math::Vec2(f(1), f(2)), math::Vec2(f(3), f(4)), record.points, i(6),
                      float(i(5)) * 0.001f);
        break;
    case laUnitTarget:
        l->onUnitTarget(i(0), uint8_t(i(1)), i(2));
        break;
    case laBuildingDamage:
        l->onBuildingDamage(i(0), i(1));
        break;
    case laTowerTarget:
        l->onTowerTarget(i(0), i(1), i(2) != 0);
        break;
    case laTowerShoot:
        l->onTowerShoot(i(0));
        break;
    case laBattleEnd:
        l->onBattleEnd();
        break;
    case laUnitShield:
        l->onUnitShield(i(0), i(1) != 0);
        break;
    case laTimeLeft:
        l->onTimeLeft(float(i(0)));
        break;
    case laTechUse:
        // Indexes 2 and 3 are stored as int16, so unlike the coordinates of laUnitMove these are
        // whole numbers.
        l->onTechUse(uint8_t(i(0)), uint8_t(i(1)), math::Vec2(f(2), f(3)));
        break;
    case laTechAction:
        l->onTechAction(uint8_t(i(0)), i(1), i(2) != 0);
        break;
    case laTechUpdateBuff:
        l->onTechUpdateBuff(uint8_t(i(0)), i(1), i(2), i(3));
        break;
    case laTechFinish:
        l->onTechFinish(i(0));
        break;
    case laUnitRespawn:
        l->onUnitRespawn(i(0));
        break;
    case laUnitAnabiosis:
        l->onUnitAnabiosis(i(0));
        break;
    case laUnitTargetCrit:
        l->onUnitTargetCrit(i(0));
        break;
    case laUnitBerserk:
        l->onUnitBerserk(i(0));
        break;
    case laUnitQuantum:
        l->onUnitQuantum(i(0));
        break;
    case laUnitDurability:
        l->onUnitDurability(i(0), i(1) != 0);
        break;
    case laUnitAbsorbDamage:
        l->onUnitAbsorbDamage(i(0));
        break;
    case laUnitReactivity:
        l->onUnitReactivity(i(0), f(1));
        break;
    case laUnitReversibility:
        l->onUnitReversibility(i(0));
        break;
    case laUnitReflectDamage:
        l->onUnitReflectDamage(i(0), i(1));
        break;
    case laHeroSpawn:
        l->onHeroSpawn(uint8_t(i(0)), i(1), i(2));
        break;
    case laHeroHealth:
        l->onHeroHealth(i(0), i(1));
        break;
    case laHeroAbility:
        l->onHeroAbility(i(0), uint8_t(i(1)), f(2), f(3), f(4));
        break;
    case laHeroGoToPad:
        l->onHeroGoToPad(i(0));
        break;
    case laHealEffect:
        l->onHealEffect(i(0));
        break;
    case laHeroSpawnAtPad:
        l->onHeroSpawnAtPad(i(0));
        break;
    case laTowerDurability:
        l->onTowerDurability(i(0), i(1) != 0);
        break;
    case laTowerReflectDamage:
        l->onTowerReflectDamage(i(0), i(1));
        break;
    case laTowerAbsorbDamage:
        l->onTowerAbsorbDamage(i(0));
        break;
    case laTowerQuantum:
        l->onTowerQuantum(i(0));
        break;
    case laTowerTargetCrit:
        l->onTowerTargetCrit(i(0), i(1));
        break;
    case laTowerBerserk:
        l->onTowerBerserk(i(0));
        break;
    // laTimeMs, laTime60s and laLogEnd have no case, since processReplay consumes them itself.
    default:
        break;
    }
}

// Puts the position back after the pass, so startReplay can call it between reading the header and
// playing the first record.
bool AttackLog::validateReplay() {
    if (!KIV_ASSERT(mMode == modePlayer && mActionBuffer.getBuffer())) return false;
    const uint32_t position = mActionBuffer.getPos();
    const bool result = _checkLog();
    mActionBuffer.seek(position);
    return result;
}

// One pass over the records to the first end record, then the trailer: size and digest.
bool AttackLog::_checkLog() {
    mActionBuffer.seek(0);
    // Read from the bytes and not taken from mFormatVersion, so the check does not depend on
    // startReplay having set that. The version decides which arguments readArgs expects.
    const int version = mActionBuffer.read<uint8_t>(0);
    // A buffer shorter than the header is placed at its end, and the loop then refuses it for
    // lacking an end record.
    mActionBuffer.seek(std::min(kHeaderSize, mActionBuffer.getSize()));
    for (;;) {
        const uint32_t at = mActionBuffer.getPos();
        if (mActionBuffer.isEnd()) {
            KIV_LOG_ERROR("Replay ends at '%u' without its end record\n", at);
            return KIV_REPORT_MSG(false, "!\"Replay has no end record!\"");
        }
        const int code = mActionBuffer.read<uint8_t>(numLogActions);
        // Stops right after the code byte, which makes the position equal to the size the trailer
        // should state.
        if (code == laLogEnd) break;
        if (code >= numLogActions) {
            KIV_LOG_ERROR("Unknown log action '%d' at '%u'\n", code, at);
            return KIV_REPORT_MSG(false, "!\"Unknown log action!\"");
        }
        Record record;
        const ReadResult read = readArgs(mActionBuffer, code, version, &record);
        if (read == rrBadPath) {
            KIV_LOG_ERROR("Broken path record at '%u' in replay\n", at);
            return KIV_REPORT_MSG(false, "!\"Broken path record in replay!\"");
        }
        if (read != rrOk) {
            KIV_LOG_ERROR("Record '%d' at '%u' runs past the end of the replay\n", code, at);
            return KIV_REPORT_MSG(false, "!\"Replay record runs past the end!\"");
        }
    }
    // Taken before the trailer is read, as it is also the length to digest. A log of header,
    // laBattleEnd and laLogEnd gives 5 + 1 + 1 = 7.
    const uint32_t actual = mActionBuffer.getPos();
    // If the size is cut off this reads 0, which cannot match: at least the header and one code
    // byte precede it.
    const uint32_t recorded = mActionBuffer.read<uint32_t>(0);
    // A wrong size does not return at once, so the log also shows whether the digest differs.
    bool result = true;
    if (recorded != actual) {
        KIV_LOG_ERROR("Recorded size '%u' not equal actual size '%u'\n", recorded, actual);
        KIV_REPORT_MSG(false, "!\"Incorrect replay buffer size!\"");
        result = false;
    }
    SimpleString<33> computed;
    tools::getMD5Hex(mActionBuffer.getBuffer(), int32_t(actual), computed);
    // 32 digits and a terminator; the read fills only the first 32, so the last zero stays and
    // strcmp finds an end.
    char saved[33] = {};
    // A trailer too short for the digest leaves an empty text, which does not equal 32 computed
    // digits.
    if (!mActionBuffer.read(saved, 32)) saved[0] = 0;
    if (std::strcmp(saved, computed.c_str()) != 0) {
        KIV_LOG_ERROR("Recorded md5 '%s' not equal actual md5 '%s'\n", saved, computed.c_str());
        KIV_REPORT_MSG(false, "!\"Incorrect replay buffer MD5!\"");
        result = false;
    }
    return result;
}

} // namespace gameAPI
