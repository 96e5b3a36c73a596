/*
 * Tests the battle log from both ends: recorders are driven with game events and their bytes
 * compared with hand-written hex, and players are fed bytes and the calls their listener hears are
 * compared with text. The fixture's play() carries most replays, and kCodeCases ties one recording
 * call to its bytes and its heard call, so the same table serves the round trip and the size-bound
 * test. withTrailer() builds whole logs by hand, which lets tests replay old versions and odd
 * contents that a recorder does not write. Calls follow a fixed order: initRecorder, startRecord,
 * records mixed with update, finishRecord; or initPlayer, startReplay, setReplayListener, update.
 * The later parts replay a small battle at two speeds and fill logs to their size bound.
 */
#include "sources/gameapi/logic/attack/attack_log.h"

#include "native/core/vary.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace attack_log_test {

using gameAPI::AttackLog;
using namespace gameAPI::attack_log;
using Bytes = std::vector<uint8_t>;

// Two lowercase digits per byte with single spaces between and none at the ends, so the result can
// be compared directly with the literals in the tests. The four-char buffer holds exactly a space,
// two digits and the terminator.
std::string hex(const uint8_t* data, size_t size) {
    std::string out;
    char byte[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, i ? " %02x" : "%02x", data[i]);
        out += byte;
    }
    return out;
}
std::string hex(const Bytes& bytes) {
    return hex(bytes.data(), bytes.size());
}
// Inverse of hex(): reads two digits, then steps three characters over the separator, so the text
// needs exactly one space between bytes and no space at the front or the end. Empty text gives no
// bytes.
Bytes unhex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size() + 1; i += 3)
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}
// Returns a copy, so a caller can go on writing to the log, or let it be destroyed, and still
// compare the earlier bytes.
Bytes bytesOf(const AttackLog& log) {
    return Bytes(log.getData(), log.getData() + log.getDataSize());
}
// A whole log: the bytes, then the trailer of size and digest.
Bytes withTrailer(Bytes body) {
    // The size is taken before anything is appended, because it counts the records and header
    // only. It goes in low byte first: a body of 7 bytes gets 07 00 00 00.
    const uint32_t size = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        body.push_back(uint8_t(size >> (8 * i)));
    SimpleString<33> digest;
    // Only the first size bytes are hashed, although the four size bytes already follow them in
    // the vector. The 33 bytes appended afterwards are 32 hex digits and the terminating zero,
    // which makes the trailer 37 bytes long.
    tools::getMD5Hex(body.data(), int32_t(size), digest);
    body.insert(body.end(), digest.c_str(), digest.c_str() + 33);
    return body;
}

// Gives each test a fresh scheduler with the log's queue in it, and a player and listener that
// stay alive after play() returns.
class AttackLogTest : public ::testing::Test {
protected:
    // The queue must exist before a test plays or records. The ASSERT makes a failed creation end
    // the test here instead of leaving later checks to fail for an unrelated reason.
    void SetUp() override {
        vary::init();
        vary::QueueInfo info = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        ASSERT_TRUE(vary::createQueue(AttackLog::kQueue, info));
    }
    void TearDown() override { vary::shutdown(); }

    // Plays bytes with the given battle time in steps of dt until the replay ends or maxTime
    // passes; the listener hears with the log time (clock since startReplay) attached.
    std::vector<std::string> play(const Bytes& bytes, float dt = 0.1f, float maxTime = 400.0f,
                                  int battleTime = 180) {
        // Both objects are kept in the fixture instead of being locals, since tests read the
        // player's status and the listener's times after this returns. A second call replaces
        // them, so what an earlier replay heard has to be taken from the returned copy.
        mPlayer = std::make_unique<AttackLog>();
        mListener = std::make_unique<test::RecordingReplayListener>(mPlayer.get());
        EXPECT_TRUE(mPlayer->initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
        EXPECT_TRUE(mPlayer->startReplay(battleTime));
        mPlayer->setReplayListener(mListener.get());
        // Time is fed by calling update() directly, so the queue's time scale plays no part here.
        // The loop ends as soon as the status leaves sPlaying; maxTime stops a replay that would
        // not end by itself.
        for (float t = 0; t < maxTime && mPlayer->getStatus() == AttackLog::sPlaying; t += dt) {
            // Set before the update, so a call heard during a step is stamped with the time at
            // that step's end. With dt 0.25 a record due at 2.0 is heard in the eighth step and
            // stamped 2.0.
            mListener->now = t + dt;
            mPlayer->update(dt);
        }
        return mListener->calls;
    }
    std::unique_ptr<AttackLog> mPlayer;
    // Declared after mPlayer and therefore destroyed before it, so the player that the listener
    // was given a pointer to outlives the listener.
    std::unique_ptr<test::RecordingReplayListener> mListener;
};

// Shows the layout by example. The header is the version byte 12 and a float, written together
// with the first record: 00 80 32 43 is 178.5, the 180 s of the battle less the 1.5 s that passed
// before the record.
TEST_F(AttackLogTest, ExampleRecordingGivesItsBytes) {
    AttackLog log;
    ASSERT_TRUE(log.initRecorder());
    ASSERT_TRUE(log.startRecord(180));
    log.update(1.5f);
    EXPECT_TRUE(log.unitAttack(5));
    EXPECT_TRUE(log.setTimeLeft(log.getTimeLeft())); // the owner's timer, once the first record exists
    // After the header come the attack of unit 5, 06 05 00, and the time left, 0f b2 00: 178.5 is
    // cut to 178, which is b2. No time record stands between them because no time passed.
    Bytes expected = unhex("12 00 80 32 43 06 05 00 0f b2 00");
    EXPECT_EQ(hex(bytesOf(log)), hex(expected));

    AttackLog plain; // the same events without the timer's records: the 15 bytes of the example
    plain.initRecorder();
    plain.startRecord(180);
    plain.update(1.5f);
    plain.unitAttack(5);
    // A gap after the first record is written just before the next one: 2.25 s becomes 00 ca 08,
    // since 08ca is 2250 milliseconds.
    plain.update(2.25f);
    EXPECT_TRUE(plain.unitDamage(5, 30));
    EXPECT_EQ(hex(bytesOf(plain)), "12 00 80 32 43 06 05 00 00 ca 08 05 05 00 1e");
}

// Finishing with no record still writes the header, the battle end 0c and the log end 0e, 7 bytes
// in all. With 4 bytes of size and 33 of digest that makes 44. The header holds the full 180 s, 00
// 00 34 43, as no time has passed.
TEST_F(AttackLogTest, EmptyRecordingIsACompleteLogOf44Bytes) {
    AttackLog log;
    log.initRecorder();
    log.startRecord(180);
    ASSERT_TRUE(log.finishRecord());
    EXPECT_EQ(log.getStatus(), AttackLog::sFinished);
    const Bytes bytes = bytesOf(log);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(hex(bytes.data(), 11), "12 00 00 34 43 0c 0e 07 00 00 00");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 11),
              "b9310dd4d22ad13bc91574fac8a283bb");
    // The digest's terminating zero is part of the log, its last byte.
    EXPECT_EQ(bytes[43], 0);
}

// The recorder's first block holds a battle of the time it was started with, so a battle's
// records never move the log's bytes to a larger block.
TEST_F(AttackLogTest, TheRecorderReservesItsBattlesLengthUpFront) {
    const struct {
        int seconds;
        float bytesPerSecond; // what the battle writes
    } cases[] = {{180, 400.0f}, {60, 500.0f}, {0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        AttackLog log;
        log.initRecorder();
        log.startRecord(c.seconds);
        // The first record comes before the pointer is taken, since the log holds no bytes until
        // then. Comparing the pointer later shows whether the data has moved.
        ASSERT_TRUE(log.towerShoot(100));
        const uint8_t* block = log.getData();
        // The block has a floor of 7000 bytes, which is what the battle of 0 seconds is tested
        // against. For 180 s the log is filled to 72000 bytes and for 60 s to 30000, three bytes a
        // shot.
        const uint32_t want = std::max(uint32_t(float(c.seconds) * c.bytesPerSecond), 7000u);
        while (log.getDataSize() < want)
            ASSERT_TRUE(log.towerShoot(100));
        EXPECT_EQ(log.getData(), block);
    }
}

// Between initRecorder and startRecord the recording calls answer true but write nothing, so game
// code can call them without asking whether a recording runs. finishRecord does the same here and
// leaves the status at sInitial.
TEST_F(AttackLogTest, UnstartedRecorderWritesNothing) {
    AttackLog log;
    log.initRecorder();
    const math::Vec2 path[] = {{1, 1}};
    EXPECT_TRUE(log.unitAttack(1));
    EXPECT_TRUE(log.unitMove(1, {0, 0}, path, 1, 0.0f));
    EXPECT_TRUE(log.setTimeLeft(10.0f));
    EXPECT_TRUE(log.finishRecord());
    EXPECT_EQ(log.getDataSize(), 0u);
    EXPECT_EQ(log.getStatus(), AttackLog::sInitial);
}

// Every recording operation: the bytes after the header, and what a replay of them makes the
// listener hear.
struct CodeCase {
    int code;
    std::function<bool(AttackLog&)> record;
    const char* bytes; // after the header
    const char* heard; // the listener's calls, joined by ';'
};

const math::Vec2 kPath3[] = {{1.9f, -2.9f}, {3.0f, 4.0f}, {-5.5f, 6.25f}};

// Ids keep their low 16 bits, low byte first: 0x12345 is written 45 23 and heard as 9029. Damage
// is held to -100..100, so 150 becomes 64 and -130 becomes 9c; hero health is held to 0..100. The
// time-left entry records an attack first, because before the first record a new time left goes
// into the header instead of a record of its own.
const CodeCase kCodeCases[] = {
    {laSpawnOwnUnit,
     [](AttackLog& l) {
         // The first argument picks the code: 0, 1, 2 and 3 give 02, 03, 04 and 10. Coordinates
         // are cut toward zero to signed 16-bit numbers, so -3.7 becomes -3, bytes fd ff, and 40.2
         // becomes 40.
         return l.spawnUnit(0, 2, {-3.7f, 40.2f}, false);
     },
     "02 02 fd ff 28 00", "onSpawnOwnUnit 2 -3 40"},
    {laSpawnReinfUnit,
     [](AttackLog& l) {
         return l.spawnUnit(1, 1, {5, 6}, false);
     },
     "03 01 05 00 06 00", "onSpawnReinfUnit 1 5 6"},
    {laSpawnMercUnit,
     [](AttackLog& l) {
         return l.spawnUnit(2, 0, {7, 8}, false);
     },
     "04 00 07 00 08 00", "onSpawnMercUnit 0 7 8"},
    {laSpawnDailyUnit,
     [](AttackLog& l) {
         return l.spawnUnit(3, 4, {1, 2}, false);
     },
     "10 04 01 00 02 00", "onSpawnDailyUnit 4 1 2"},
    {laSpawnClone,
     [](AttackLog& l) {
         // With the last argument true, kind 2 is written under the clone's code 17 instead of 04.
         return l.spawnUnit(2, 3, {9, 10}, true);
     },
     "17 03 09 00 0a 00", "onSpawnClone 3 9 10"},
    {laUnitDamage, [](AttackLog& l) { return l.unitDamage(10001, 150); }, "05 11 27 64",
     "onUnitDamage 10001 100"},
    {laUnitDamage, [](AttackLog& l) { return l.unitDamage(7, -130); }, "05 07 00 9c", "onUnitDamage 7 -100"},
    {laUnitAttack, [](AttackLog& l) { return l.unitAttack(0x12345); }, "06 45 23", "onUnitAttack 9029"},
    {laUnitMove,
     [](AttackLog& l) {
         // A move without a path takes 23 bytes: code, id, position and end point as four floats,
         // angle, and point count. The end point is then 0, 0. The angle is kept in whole
         // thousandths, so 1.5708 becomes 1570, bytes 22 06, and is heard as 1.57.
         return l.unitMove(3, {1.5f, -2.0f}, nullptr, 0, 1.5708f);
     },
     "07 03 00 00 00 c0 3f 00 00 00 c0 00 00 00 00 00 00 00 00 22 06 00 00",
     "onUnitMove 3 1.5 -2 0 0 0 1.57"},
    {laUnitMove,
     [](AttackLog& l) {
         // Each path point adds two signed bytes, so three points make 23 + 6 = 29 bytes. The end
         // point's floats come from the last point, -5.5 and 6.25. The listener hears the end
         // point, the count and the angle before the points.
         return l.unitMove(4, {0, 0}, kPath3, 3, -0.5f);
     },
     "07 04 00 00 00 00 00 00 00 00 00 00 00 b0 c0 00 00 c8 40 0c fe 03 00 01 fe 03 04 fb 06",
     "onUnitMove 4 0 0 -5.5 6.25 3 -0.5 1 -2 3 4 -5 6"},
    {laUnitTarget, [](AttackLog& l) { return l.unitTarget(3, 0, 10002); }, "08 03 00 00 12 27",
     "onUnitTarget 3 0 10002"},
    {laBuildingDamage, [](AttackLog& l) { return l.buildingDamage(12, 55); }, "09 0c 00 37",
     "onBuildingDamage 12 55"},
    {laTowerTarget, [](AttackLog& l) { return l.towerTarget(12, -1, false); }, "0a 0c 00 ff ff 00",
     "onTowerTarget 12 -1 0"},
    {laTowerShoot, [](AttackLog& l) { return l.towerShoot(12); }, "0b 0c 00", "onTowerShoot 12"},
    {laUnitShield, [](AttackLog& l) { return l.unitShield(3, true); }, "0d 03 00 01", "onUnitShield 3 1"},
    {laTimeLeft, [](AttackLog& l) { return l.unitAttack(1) && l.setTimeLeft(42.9f); }, "06 01 00 0f 2a 00",
     "onUnitAttack 1;onTimeLeft 42"},
    {laTechUse,
     [](AttackLog& l) {
         return l.techUse(0, 1, {-2.5f, 3.5f});
     },
     "11 00 01 fe ff 03 00", "onTechUse 0 1 -2 3"},
    {laTechAction, [](AttackLog& l) { return l.techAction(2, 10003, true); }, "12 02 13 27 01",
     "onTechAction 2 10003 1"},
    {laTechUpdateBuff, [](AttackLog& l) { return l.techUpdateBuff(1, -2, 300, 4); },
     "13 01 fe ff 2c 01 04 00", "onTechUpdateBuff 1 -2 300 4"},
    {laTechFinish, [](AttackLog& l) { return l.techFinish(6); }, "14 06 00", "onTechFinish 6"},
    {laUnitRespawn, [](AttackLog& l) { return l.unitRespawn(6); }, "15 06 00", "onUnitRespawn 6"},
    {laUnitAnabiosis, [](AttackLog& l) { return l.unitAnabiosis(6); }, "16 06 00", "onUnitAnabiosis 6"},
    {laUnitTargetCrit, [](AttackLog& l) { return l.unitTargetCrit(6); }, "18 06 00", "onUnitTargetCrit 6"},
    {laUnitBerserk, [](AttackLog& l) { return l.unitStartBerserkEffect(6); }, "19 06 00", "onUnitBerserk 6"},
    {laUnitQuantum, [](AttackLog& l) { return l.unitStartQuantumEffect(6); }, "1a 06 00", "onUnitQuantum 6"},
    {laUnitDurability, [](AttackLog& l) { return l.unitDurability(6, false); }, "1b 06 00 00",
     "onUnitDurability 6 0"},
    {laUnitAbsorbDamage, [](AttackLog& l) { return l.unitAbsorbDamage(6); }, "1c 06 00",
     "onUnitAbsorbDamage 6"},
    {laUnitReactivity, [](AttackLog& l) { return l.unitStartReactivity(6, 0.25f); }, "1d 06 00 00 00 80 3e",
     "onUnitReactivity 6 0.25"},
    {laUnitReversibility, [](AttackLog& l) { return l.unitStartReversibility(6); }, "1e 06 00",
     "onUnitReversibility 6"},
    {laUnitReflectDamage, [](AttackLog& l) { return l.unitReflectDamage(6, -20); }, "1f 06 00 ec ff",
     "onUnitReflectDamage 6 -20"},
    {laHeroSpawn,
     [](AttackLog& l) {
         // 300 needs the second byte, 2c 01: spawn positions are 16-bit, unlike the one-byte
         // points of a path.
         return l.heroSpawn(2, {-1.5f, 300.0f});
     },
     "20 02 ff ff 2c 01", "onHeroSpawn 2 -1 300"},
    {laHeroHealth, [](AttackLog& l) { return l.heroHealth(10005, -5); }, "21 15 27 00",
     "onHeroHealth 10005 0"},
    {laHeroHealth, [](AttackLog& l) { return l.heroHealth(10005, 120); }, "21 15 27 64",
     "onHeroHealth 10005 100"},
    {laHeroAbility, [](AttackLog& l) { return l.heroAbility(10005, 2, 1.0f, -2.0f, 0.5f); },
     "22 15 27 02 00 00 80 3f 00 00 00 c0 00 00 00 3f", "onHeroAbility 10005 2 1 -2 0.5"},
    {laHeroGoToPad, [](AttackLog& l) { return l.heroGoToHeroPad(10005); }, "23 15 27", "onHeroGoToPad 10005"},
    {laHealEffect, [](AttackLog& l) { return l.healEffect(33); }, "24 21 00", "onHealEffect 33"},
    {laHeroSpawnAtPad, [](AttackLog& l) { return l.heroSpawnAtPad(1); }, "25 01 00", "onHeroSpawnAtPad 1"},
    {laTowerDurability, [](AttackLog& l) { return l.towerDurability(12, true); }, "26 0c 00 01",
     "onTowerDurability 12 1"},
    {laTowerReflectDamage, [](AttackLog& l) { return l.towerReflectDamage(12, 9); }, "27 0c 00 09 00",
     "onTowerReflectDamage 12 9"},
    {laTowerAbsorbDamage, [](AttackLog& l) { return l.towerAbsorbDamage(12); }, "28 0c 00",
     "onTowerAbsorbDamage 12"},
    {laTowerQuantum, [](AttackLog& l) { return l.towerStartQuantumEffect(12); }, "29 0c 00",
     "onTowerQuantum 12"},
    {laTowerTargetCrit, [](AttackLog& l) { return l.towerTargetCrit(12, 3); }, "2a 0c 00 03 00",
     "onTowerTargetCrit 12 3"},
    {laTowerBerserk, [](AttackLog& l) { return l.towerStartBerserkEffect(12); }, "2b 0c 00",
     "onTowerBerserk 12"},
};

std::string joined(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& c : calls)
        out += (out.empty() ? "" : ";") + c;
    return out;
}

// Takes each entry of the table through a full round: record it, compare the bytes behind the
// header, finish the log, play it and compare what is heard. The added onBattleEnd comes from
// finishRecord, which closes the log with its end records.
TEST_F(AttackLogTest, EveryCodeIsRecordedReplayedAndHeard) {
    bool covered[numLogActions] = {};
    // These four codes are written by the log itself, for passing time and at the finish, so they
    // have no recording call to put in the table.
    covered[laTimeMs] = covered[laTime60s] = covered[laBattleEnd] = covered[laLogEnd] = true; // tests below
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(getLayout(c.code)->name);
        covered[c.code] = true;
        AttackLog log;
        log.initRecorder();
        log.startRecord(100);
        ASSERT_TRUE(c.record(log));
        const Bytes bytes = bytesOf(log);
        ASSERT_GE(bytes.size(), kHeaderSize);
        EXPECT_EQ(hex(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize), c.bytes);
        ASSERT_TRUE(log.finishRecord());
        EXPECT_EQ(joined(play(bytesOf(log))), std::string(c.heard) + ";onBattleEnd");
        EXPECT_EQ(mPlayer->getStatus(), AttackLog::sFinished);
    }
    // Makes the table complete by force: a code added to the enumeration without an entry above
    // fails here, under its layout's name.
    for (int code = 0; code < numLogActions; ++code)
        EXPECT_TRUE(covered[code]) << getLayout(code)->name;
}

// Three kinds of refusal: an argument with no code for it returns false without an assertion, a
// broken path or a wrong state returns false with one, and a position out of range is reported but
// still recorded.
TEST_F(AttackLogTest, RefusedRecords) {
    AttackLog log;
    log.initRecorder();
    log.startRecord(100);
    EXPECT_FALSE(log.spawnUnit(4, 0, {0, 0}, false));
    EXPECT_FALSE(log.techUse(1, 0, {0, 0}));
    EXPECT_TRUE(log.setTimeLeft(50.0f) == false); // no record yet: the header will carry it
    // The value is kept although the call returned false. The first record, at line of unitAttack
    // below, then puts it into the header, which getStartTimeLeft confirms with 50.
    EXPECT_EQ(log.getTimeLeft(), 50.0f);
    EXPECT_EQ(log.getDataSize(), 0u);
    {
        test::AssertCapture asserts;
        const math::Vec2 p[] = {{1, 1}};
        // Pointer and length have to agree: a null path with length 2 and a real path with length
        // -1 are both refused, and neither leaves a byte behind.
        EXPECT_FALSE(log.unitMove(1, {0, 0}, nullptr, 2, 0));
        EXPECT_FALSE(log.unitMove(1, {0, 0}, p, -1, 0));
        EXPECT_EQ(asserts.count(), 2u);
        EXPECT_TRUE(asserts.has("(path && pathLen > 0) || (!path && pathLen == 0)"));
    }
    EXPECT_EQ(log.getDataSize(), 0u);
    EXPECT_TRUE(log.unitAttack(1));
    EXPECT_EQ(log.getStartTimeLeft(), 50.0f);
    {
        test::AssertCapture asserts;
        const math::Vec2 far[] = {{200.0f, -300.0f}};
        // Positions are limited to -127..127 because path points are stored as single signed
        // bytes. 130 breaks the limit for the position, and 200 and -300 break it for the point,
        // which gives the three reports below.
        EXPECT_TRUE(log.unitMove(2, {130.0f, 0.0f}, far, 1, 0)); // reported, written clamped
        EXPECT_TRUE(asserts.has("curPos.x >= -127 && curPos.x <= 127"));
        EXPECT_TRUE(asserts.has("path[i].x >= -127 && path[i].x <= 127"));
        EXPECT_TRUE(asserts.has("path[i].y >= -127 && path[i].y <= 127"));
    }
    // Finishing is final for the object: recording, initialising and starting are all refused
    // afterwards, and a new recording needs a new AttackLog.
    log.finishRecord();
    {
        test::AssertCapture asserts;
        EXPECT_FALSE(log.unitAttack(1));
        EXPECT_FALSE(log.initRecorder());
        EXPECT_FALSE(log.startRecord(5));
        EXPECT_TRUE(asserts.has("action < numLogActions && mStatus == sRecording && mMode == modeRecorder"));
        EXPECT_TRUE(asserts.has("mMode == numModes && mStatus == numStatuses"));
        EXPECT_TRUE(asserts.has("mMode == modeRecorder && mStatus == sInitial"));
    }
}

// Time records between two records a gap apart.
TEST_F(AttackLogTest, TimeRecords) {
    // Whole minutes are written as the single byte 01 and the rest as 00 with 16-bit milliseconds.
    // For 130.5 s that is 01 01 and then 10500 ms, hex 2904, written 00 04 29. Milliseconds are
    // cut, not rounded: 59.9995 s gives 59999, hex ea5f, and half a millisecond gives no record.
    const struct {
        float gap;
        const char* bytes;
    } cases[] = {
        {0.0f, ""},           {0.0005f, ""},          {0.001f, "00 01 00"},
        {60.0f, "01"},        {59.9995f, "00 5f ea"}, {130.5f, "01 01 00 04 29"},
        {180.0f, "01 01 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        AttackLog log;
        log.initRecorder();
        log.startRecord(200);
        log.unitAttack(1);
        log.update(c.gap);
        log.unitAttack(2);
        const Bytes bytes = bytesOf(log);
        // Cuts out what lies between the two attacks: the header and the first 3-byte attack are
        // skipped at the front, and the second attack at the back, hence the 6.
        const std::string between = hex(bytes.data() + kHeaderSize + 3, bytes.size() - kHeaderSize - 6);
        EXPECT_EQ(between, c.bytes);
    }
}

// The time a log encodes: the sum of its time records up to laLogEnd.
double encodedTime(const Bytes& bytes) {
    MemoryBuffer buffer(MemoryBuffer::fSafeMode);
    buffer.copyFrom(bytes.data(), uint32_t(bytes.size()), MemoryBuffer::fSafeMode);
    // The header is skipped, as its float is the time left and not a record.
    buffer.seek(kHeaderSize);
    double time = 0;
    for (int code = buffer.read<uint8_t>(numLogActions); code != laLogEnd && code < numLogActions;
         code = buffer.read<uint8_t>(numLogActions)) {
        Record record;
        // Arguments are read for every code, not just the time codes, because this is what moves
        // the buffer to the next record. The format version is needed since record sizes differ
        // between versions.
        readArgs(buffer, code, kFormatVersion, &record);
        if (code == laTimeMs) time += record.args[0] / 1000.0;
        if (code == laTime60s) time += 60.0;
    }
    return time;
}

// A frame of 1/60 s is 16.67 ms but a record holds whole milliseconds. If the fraction were
// dropped each time, 10800 frames would lose about 0.67 ms each, some 7 s over the battle. The
// tolerance of 2 ms requires the remainder to be carried into the next gap.
TEST_F(AttackLogTest, SubMillisecondRemaindersAreCarried) {
    AttackLog log;
    log.initRecorder();
    log.startRecord(180);
    log.unitAttack(1);
    for (int frame = 0; frame < 180 * 60; ++frame) {
        log.update(1.0f / 60.0f);
        log.unitAttack(2);
    }
    log.finishRecord();
    EXPECT_NEAR(encodedTime(bytesOf(log)), 180.0, 0.002);
}

// The step of 0.25 s and its multiples are exact in floating point, which is why the times can be
// compared for equality.
TEST_F(AttackLogTest, PlaybackTiming) {
    // unitAttack at 0, then 60.5 s later unitAttack 2, then end.
    const Bytes bytes = withTrailer(unhex("12 00 00 34 43 06 01 00 01 00 f4 01 06 02 00 0c 0e"));
    play(bytes, 0.25f);
    ASSERT_EQ(mListener->calls,
              (std::vector<std::string>{"onUnitAttack 1", "onUnitAttack 2", "onBattleEnd"}));
    EXPECT_DOUBLE_EQ(mListener->times[0], 2.0);  // the first record plays two seconds in
    EXPECT_DOUBLE_EQ(mListener->times[1], 62.5); // 60 s and 500 ms later
    EXPECT_DOUBLE_EQ(mListener->times[2], 62.5);
}

// Here the players are advanced by vary::update, so the replay speed works as the time scale of
// their queue. A record due at 2 + 10 = 12 s of log time is heard after 12 s at speed 1 and after
// 3 s at speed 4.
TEST_F(AttackLogTest, SpeedScalesThroughTheQueue) {
    const Bytes bytes = withTrailer(unhex("12 00 00 34 43 06 01 00 00 10 27 06 02 00 0c 0e")); // 10 s apart
    for (int speed : {1, 4}) {
        SCOPED_TRACE(speed);
        AttackLog player;
        test::RecordingReplayListener listener(&player);
        player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        player.startReplay(180);
        player.setReplayListener(&listener);
        player.setReplaySpeed(speed);
        EXPECT_EQ(vary::getTimeScale(AttackLog::kQueue), float(speed));
        double real = 0;
        // The loop asks for two calls but three are expected: the battle end is due at the same
        // instant as the second attack and is heard in the same update. The 30 s limit keeps a
        // stalled replay from looping for ever.
        while (listener.calls.size() < 2 && real < 30) {
            real += 0.05;
            listener.now = real;
            vary::update(0.05f);
        }
        ASSERT_EQ(listener.calls.size(), 3u);
        // A call is noticed at the end of a 0.05 s step, so the tolerance is one step and a little
        // for rounding.
        EXPECT_NEAR(listener.times[1], 12.0 / speed, 0.051);
    }
    EXPECT_EQ(vary::getTimeScale(AttackLog::kQueue), 1.0f); // the speed-4 player put it back
    AttackLog player;
    player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    test::AssertCapture asserts;
    // Speeds 0 and 5 are refused with an assertion each, and 1 is accepted silently, so two
    // reports are expected from three calls.
    for (int speed : {0, 5, 1})
        player.setReplaySpeed(speed);
    EXPECT_EQ(player.getReplaySpeed(), 1);
    EXPECT_EQ(asserts.count(), 2u);
}

// Older format versions: which bytes the target records carry and how the time left is kept.
TEST_F(AttackLogTest, FormatVersions) {
    // The flag in the unit's target record exists from version 7 on; without it the listener hears
    // 1. The flag at the end of the tower's target record exists from version 6 on, and version 5
    // is heard with 1 as well. So for version 6 the same events take one byte less than for 7, and
    // for 5 two bytes less.
    const struct {
        int version;
        const char* records;
        const char* heard;
    } cases[] = {
        {18, "08 03 00 00 05 00 0a 01 00 05 00 00", "onUnitTarget 3 0 5;onTowerTarget 1 5 0"},
        {7, "08 03 00 00 05 00 0a 01 00 05 00 00", "onUnitTarget 3 0 5;onTowerTarget 1 5 0"},
        {6, "08 03 00 05 00 0a 01 00 05 00 00", "onUnitTarget 3 1 5;onTowerTarget 1 5 0"},
        {5, "08 03 00 05 00 0a 01 00 05 00", "onUnitTarget 3 1 5;onTowerTarget 1 5 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The version byte is a placeholder filled in on the next line, before withTrailer()
        // hashes the body; a change after that would break the digest.
        Bytes body = unhex("00 00 00 34 43 " + std::string(c.records) + " 0c 0e");
        body[0] = uint8_t(c.version);
        std::vector<std::string> heard = play(withTrailer(body));
        // Timer calls are left out of the comparison, since an old version can add them on updates
        // without a record, as TimeLeftByVersion shows for version 2.
        std::vector<std::string> records;
        for (const std::string& h : heard)
            if (h.rfind("onTimeLeft", 0) != 0) records.push_back(h);
        EXPECT_EQ(joined(records), std::string(c.heard) + ";onBattleEnd");
    }
}

TEST_F(AttackLogTest, TimeLeftByVersion) {
    // In version 18 the header's number is the time left itself, so the replay starts with 30. For
    // 17 and 2 it is time already used, so 180 - 30 = 150 is left.
    const struct {
        int version;
        float startsWith;
        bool everyUpdate;
    } cases[] = {{18, 30.0f, false}, {17, 150.0f, false}, {2, 150.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Bytes body = unhex("00 00 00 f0 41 06 01 00 0c 0e"); // header 30 s
        body[0] = uint8_t(c.version);
        const Bytes bytes = withTrailer(body);
        AttackLog player;
        test::RecordingReplayListener listener(&player);
        player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        player.startReplay(180);
        EXPECT_EQ(player.getTimeLeft(), c.startsWith);
        player.setReplayListener(&listener);
        // Two half-second steps stay below the two seconds before the first record, so what is
        // heard comes from the timer alone. Version 2 reports on both updates; after the second,
        // 149 s are left.
        player.update(0.5f);
        player.update(0.5f);
        EXPECT_EQ(listener.calls.size(), c.everyUpdate ? 2u : 0u);
        if (c.everyUpdate) {
            EXPECT_EQ(listener.calls[1], "onTimeLeft 149");
        }
    }
}

// A log is checked whole before its first record plays: a damaged one plays nothing, the battle
// ends at the first update, and the report says why.
TEST_F(AttackLogTest, DamagedReplaysPlayNothingAndSayWhy) {
    // An attack by unit 1 and a damage of 10 to unit 2, then both end records. The table's damaged
    // copies are mostly made from these bytes.
    const Bytes good = withTrailer(unhex("12 00 00 34 43 06 01 00 05 02 00 0a 0c 0e"));
    // Index of the first trailer byte, which is also the length of the part the digest covers. So
    // size + 10 lies in the digest, after the four size bytes, and size - 1 is the end record's
    // own byte.
    const size_t size = good.size() - kTrailerSize;
    // Flips one bit, so the length stays the same and just the content differs.
    const auto changed = [&good](size_t index) {
        Bytes bytes = good;
        bytes[index] ^= 0x01;
        return bytes;
    };
    const auto cut = [&good](size_t length) { return Bytes(good.begin(), good.begin() + long(length)); };
    // Ends just before the point count, so a case can append a count of its choice. ff ff then
    // reads as -1, and 05 00 promises ten bytes of points where two follow.
    std::string moveHead = "12 00 00 34 43 07 01 00"; // unit 1, four zero floats, angle 0
    for (int i = 0; i < 18; ++i)
        moveHead += " 00";
    const char* kSize = "!\"Incorrect replay buffer size!\"";
    const char* kDigest = "!\"Incorrect replay buffer MD5!\"";
    // The table also fixes which check speaks first: a missing end record, an unknown code or a
    // broken record is named even where the trailer is absent or matches. Code 2c is one past the
    // last code, 2b. A float that is not a number, 00 00 c0 7f, does not count as damage; the
    // listener hears 0 for it.
    const struct {
        const char* name;
        Bytes bytes;
        const char* heard;
        const char* report; // null: the log is whole
    } cases[] = {
        {"untouched", good, "onUnitAttack 1;onUnitDamage 2 10;onBattleEnd", nullptr},
        {"non-finite floats", withTrailer(unhex("12 00 00 34 43 1d 01 00 00 00 c0 7f 0c 0e")),
         "onUnitReactivity 1 0;onBattleEnd", nullptr},
        {"a record byte", changed(kHeaderSize + 1), "onBattleEnd", kDigest},
        {"the size", changed(size), "onBattleEnd", kSize},
        {"a digest digit", changed(size + 10), "onBattleEnd", kDigest},
        {"the digest cut short", cut(size + 20), "onBattleEnd", kDigest},
        {"the trailer missing", cut(size), "onBattleEnd", kSize},
        {"the end record missing", cut(size - 1), "onBattleEnd", "!\"Replay has no end record!\""},
        {"header only", unhex("12"), "onBattleEnd", "!\"Replay has no end record!\""},
        {"unknown code", withTrailer(unhex("12 00 00 34 43 06 01 00 2c 06 02 00 0c 0e")), "onBattleEnd",
         "!\"Unknown log action!\""},
        {"negative path length", withTrailer(unhex(moveHead + " ff ff 01 0c 0e")), "onBattleEnd",
         "!\"Broken path record in replay!\""},
        {"path longer than the log", unhex(moveHead + " 05 00 01 02"), "onBattleEnd",
         "!\"Broken path record in replay!\""},
        {"cut inside a record", unhex("12 00 00 34 43 06 01 00 05 01"), "onBattleEnd",
         "!\"Replay record runs past the end!\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssertCapture asserts;
        EXPECT_EQ(joined(play(c.bytes)), c.heard);
        // A damaged log still reaches sFinished through its battle end, so the game can leave the
        // replay in the usual way.
        EXPECT_EQ(mPlayer->getStatus(), AttackLog::sFinished);
        if (c.report) {
            EXPECT_TRUE(asserts.has(c.report));
            // Two reports come for a damaged log: the reason, and then the general one about the
            // stream's end. None may be fatal, as the loop at the end checks.
            EXPECT_TRUE(asserts.has("!\"Unexpected end of replay stream!\""));
        } else {
            EXPECT_EQ(asserts.count(), 0u);
        }
        for (const auto& raised : asserts.raised())
            EXPECT_FALSE(raised.fatal) << raised.expression;
    }
}

// Checking a log costs one pass over it, however many end-record bytes it holds.
TEST_F(AttackLogTest, LargeReplaysAreCheckedInOnePass) {
    constexpr size_t kSize = 4u << 20;
    // 37 bytes are added per turn, one end code and 36 zeros, so each end record has room for a
    // trailer behind it. A check that hashed everything before each candidate would do work
    // growing with the square of the size.
    Bytes endRecords = unhex("12 00 00 34 43");
    while (endRecords.size() < kSize) { // an end record with a trailer-sized gap, again and again
        endRecords.push_back(laLogEnd);
        endRecords.resize(endRecords.size() + kTrailerSize - 1);
    }
    Bytes body = unhex("12 00 00 34 43");
    // Hero and ability are both 14, the value of the log end's code, so the bytes are full of 0e
    // that are arguments and not records. They are told apart only by walking the log record by
    // record.
    const Bytes ability = unhex("22 0e 00 0e 00 00 00 00 00 00 00 00 00 00 00 00"); // hero 14, ability 14
    size_t records = 0;
    for (; body.size() < kSize; ++records)
        body.insert(body.end(), ability.begin(), ability.end());
    body.push_back(laBattleEnd);
    body.push_back(laLogEnd);
    const struct {
        const char* name;
        Bytes bytes;
        size_t heard;
    } cases[] = {{"end records", endRecords, 1}, {"a whole log", withTrailer(body), records + 1}};
    // The step of 5 s is beyond the two seconds before the first record, so everything is due in
    // the first frame and the cap alone decides how many frames are needed. The first log is not
    // whole, and just the battle end is heard from it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssertCapture asserts;
        const double start = test::threadSeconds();
        // Frames enough for every record due at once, kMaxReplayRecordsPerFrame a frame.
        play(c.bytes, 5.0f, 5.0f * float(records / AttackLog::kMaxReplayRecordsPerFrame + 2));
        const double elapsed = test::threadSeconds() - start;
        EXPECT_EQ(mListener->calls.size(), c.heard);
        EXPECT_EQ(mPlayer->getStatus(), AttackLog::sFinished);
        EXPECT_LT(elapsed, 20.0);
    }
}

// A frame plays at most kMaxReplayRecordsPerFrame records; the rest follow in the next frame, in
// order, and the replay ends as recorded.
TEST_F(AttackLogTest, AFramePlaysNoMoreRecordsThanItsCapAndCarriesTheRest) {
    // Counts shots instead of recording them, so calls holds nothing but the battle end. The ids
    // run from 0 to 99 and start over, which the modulo follows to check the order.
    struct ShotCounter : test::RecordingReplayListener {
        using RecordingReplayListener::RecordingReplayListener;
        int shots = 0;
        bool inOrder = true;
        void onTowerShoot(int uid) override { inOrder = inOrder && uid == shots++ % 100; }
    };
    constexpr int kShots = AttackLog::kMaxReplayRecordsPerFrame + 1;
    AttackLog recorder;
    recorder.initRecorder();
    recorder.startRecord(180);
    for (int i = 0; i < kShots; ++i) // all due at once
        ASSERT_TRUE(recorder.towerShoot(i % 100));
    ASSERT_TRUE(recorder.finishRecord());
    AttackLog player;
    ShotCounter listener(&player);
    ASSERT_TRUE(
        player.initPlayer(reinterpret_cast<const char*>(recorder.getData()), int(recorder.getDataSize())));
    ASSERT_TRUE(player.startReplay(180));
    player.setReplayListener(&listener);
    // Three seconds pass the two-second lead, so all the shots are due at once, one more than the
    // cap allows. The status is still sPlaying afterwards because something remains to be read.
    player.update(3.0f);
    EXPECT_LE(listener.shots, AttackLog::kMaxReplayRecordsPerFrame);
    EXPECT_GE(listener.shots, AttackLog::kMaxReplayRecordsPerFrame - 2); // a time record or two
    EXPECT_EQ(player.getStatus(), AttackLog::sPlaying);
    // No time passes here, which shows that the rest was already due and had been held back by the
    // cap alone.
    player.update(0.0f);
    EXPECT_EQ(listener.shots, kShots);
    EXPECT_TRUE(listener.inOrder);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"onBattleEnd"});
    EXPECT_EQ(player.getStatus(), AttackLog::sFinished);
}

// Without a listener the records are still read, and the end is reported a single time although
// update() goes on being called. The status stays sPlaying: in this case nobody answers the battle
// end.
TEST_F(AttackLogTest, ListenerlessPlayerReadsToTheEndAndReportsOnce) {
    const Bytes bytes = withTrailer(unhex("12 00 00 34 43 06 01 00 0c 0e"));
    AttackLog player;
    player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    player.startReplay(180);
    test::AssertCapture asserts;
    for (int i = 0; i < 5; ++i)
        player.update(1.0f);
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"!\"Unexpected end of replay stream!\""});
    EXPECT_EQ(player.getStatus(), AttackLog::sPlaying);
}

// Null data and a size of zero or less are each refused with one assertion that is not fatal, so a
// game with an empty replay at hand keeps running.
TEST_F(AttackLogTest, AnEmptyReplayIsRefusedWithoutAFatalAssertion) {
    const char byte = 18;
    const struct {
        const char* data;
        int size;
    } cases[] = {{nullptr, 0}, {&byte, 0}, {&byte, -1}, {nullptr, 3}};
    for (const auto& c : cases) {
        test::AssertCapture asserts;
        AttackLog log;
        EXPECT_FALSE(log.initPlayer(c.data, c.size));
        ASSERT_EQ(asserts.count(), 1u);
        EXPECT_FALSE(asserts.raised()[0].fatal);
        // Works on the same object because a refusal changes neither mode nor status, and
        // initPlayer requires both to be unset.
        EXPECT_TRUE(log.initPlayer(&byte, 1)); // the refused bytes left the log unused
    }
}

// Runs the player's calls in the wrong order first, each answered by its own assertion, and then
// in the right order. The capture is created before the log so that it receives every report.
TEST_F(AttackLogTest, PlayerStateChecks) {
    test::AssertCapture asserts;
    AttackLog log;
    EXPECT_FALSE(log.initPlayer(nullptr, 3));
    EXPECT_FALSE(log.startReplay(10));
    EXPECT_FALSE(log.finishReplay());
    log.setReplayListener(nullptr);
    EXPECT_TRUE(asserts.has("mMode == numModes && mStatus == numStatuses && data && dataSize > 0"));
    EXPECT_TRUE(asserts.has("mMode == modePlayer && mStatus == sInitial && mActionBuffer.isCreated()"));
    EXPECT_TRUE(asserts.has("mMode == modePlayer && mStatus == sPlaying"));
    EXPECT_TRUE(asserts.has("mMode == modePlayer"));
    const char data[] = {18, 0, 0, 0, 0};
    ASSERT_TRUE(log.initPlayer(data, 5));
    // The answers follow the status before the mode: a player not yet started says true like an
    // idle recorder, and once it plays the same call says false.
    EXPECT_TRUE(log.unitAttack(1)); // sInitial: nothing to record
    EXPECT_TRUE(log.startReplay(10));
    EXPECT_FALSE(log.unitAttack(1)); // a player records nothing
    EXPECT_FALSE(log.setTimeLeft(3.0f));
    // As with a recorder before its first record, the time is stored although the call returns
    // false.
    EXPECT_EQ(log.getTimeLeft(), 3.0f);
}

} // namespace attack_log_test

namespace attack_log_test {

// A battle as a table of events at frame numbers; the test plays the battle simulation's part.
struct BattleEvent {
    int frame;
    std::function<bool(AttackLog&)> record;
};
const math::Vec2 kPath[] = {{1.5f, 2.5f}, {2.5f, 3.5f}, {4.0f, -1.0f}};
// Entries have to be in rising order of frame: recordBattle() walks the table with one index and
// tests for equality, so an entry with an earlier frame than its predecessor would hold up itself
// and all that follow.
const BattleEvent kBattle[] = {
    {10,
     [](AttackLog& l) {
         return l.spawnUnit(0, 0, {3, 4}, false);
     }},
    {12,
     [](AttackLog& l) {
         return l.unitMove(10000, {3, 4}, kPath, 3, 0.7f);
     }},
    {40, [](AttackLog& l) { return l.unitTarget(10000, 1, 12); }},
    {41,
     [](AttackLog& l) {
         return l.techUse(0, 0, {8, 9});
     }},
    {95, [](AttackLog& l) { return l.buildingDamage(12, 35); }},
    {96,
     [](AttackLog& l) {
         return l.heroSpawn(1, {2, 2});
     }},
    {150, [](AttackLog& l) { return l.heroHealth(10001, 40); }},
    {151, [](AttackLog& l) { return l.unitDamage(10000, 60); }},
    {400, [](AttackLog& l) { return l.towerShoot(12); }},
};

// Plays the table at 60 frames a second for 421 frames, about 7 s. The update comes first in a
// frame, so an event of frame 10 is recorded with 11 frames of time behind it.
Bytes recordBattle() {
    AttackLog log;
    log.initRecorder();
    log.startRecord(180);
    size_t next = 0;
    for (int frame = 0; frame <= 420; ++frame) {
        log.update(1.0f / 60.0f);
        log.setTimeLeft(log.getTimeLeft()); // the owner's timer tick
        for (; next < std::size(kBattle) && kBattle[next].frame == frame; ++next)
            EXPECT_TRUE(kBattle[next].record(log)) << frame;
    }
    log.finishRecord();
    return bytesOf(log);
}

// Recording the battle twice has to give identical bytes. The replay is then compared with itself
// at speeds 1 and 4: the same calls in the same order, at a quarter of the time.
TEST_F(AttackLogTest, OneBattleRecordsAndReplaysTheSameAtBothSpeeds) {
    const Bytes first = recordBattle();
    EXPECT_EQ(hex(recordBattle()), hex(first));
    std::vector<std::string> heardAt[2];
    std::vector<double> timesAt[2];
    const int speeds[] = {1, 4};
    for (int s = 0; s < 2; ++s) {
        AttackLog player;
        test::RecordingReplayListener listener(&player);
        player.initPlayer(reinterpret_cast<const char*>(first.data()), int(first.size()));
        player.startReplay(180);
        player.setReplayListener(&listener);
        player.setReplaySpeed(speeds[s]);
        // At most 1200 frames, 20 s, which is enough for the two-second lead and the battle of 7 s
        // even at speed 1.
        for (int frame = 0; frame < 60 * 20 && player.getStatus() == AttackLog::sPlaying; ++frame) {
            listener.now = (frame + 1) / 60.0;
            vary::update(1.0f / 60.0f);
        }
        heardAt[s] = listener.calls;
        timesAt[s] = listener.times;
    }
    ASSERT_EQ(heardAt[0], heardAt[1]);
    std::vector<std::string> events;
    for (const std::string& call : heardAt[0])
        if (call.rfind("onTimeLeft", 0) != 0) events.push_back(call);
    // The heard values show what storage does to the input: path points lose their fractions, 1.5,
    // 2.5 giving 1 2, and the angle 0.7, a little less than that as a float, is cut to 0.699.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "onSpawnOwnUnit 0 3 4", "onUnitMove 10000 3 4 4 -1 3 0.699 1 2 2 3 4 -1",
                          "onUnitTarget 10000 1 12", "onTechUse 0 0 8 9", "onBuildingDamage 12 35",
                          "onHeroSpawn 1 2 2", "onHeroHealth 10001 40", "onUnitDamage 10000 60",
                          "onTowerShoot 12", "onBattleEnd"}));
    for (size_t i = 0; i < timesAt[0].size(); ++i) // four times as fast, to a frame
        EXPECT_NEAR(timesAt[1][i], timesAt[0][i] / 4, 1.0 / 60 + 1e-9) << heardAt[0][i];
}

} // namespace attack_log_test

namespace attack_log_test {

// A log at its bound has a whole trailer, and a replay takes it.
void expectFinishedWithin(AttackLog& log) {
    ASSERT_TRUE(log.finishRecord());
    EXPECT_EQ(log.getStatus(), AttackLog::sFinished);
    EXPECT_LE(log.getDataSize(), kMaxAttackLogBytes);
    AttackLog player;
    ASSERT_TRUE(player.initPlayer(reinterpret_cast<const char*>(log.getData()), int(log.getDataSize())));
    EXPECT_TRUE(player.validateReplay());
}

// Every kind of record offered again and again, for twice the log's bound in bytes: the log
// stops below the room the end keeps and closes, nothing is reported per record, the drop is one
// line at the finish, and the log finishes within its bound.
TEST_F(AttackLogTest, EveryRecordKindStopsAtTheLogsBoundAndTheLogStillFinishes) {
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(getLayout(c.code)->name);
        // The hex text has three characters per byte less the last space, so "0b 0c 00" with 8
        // characters gives (8 + 1) / 3 = 3 bytes.
        const uint64_t recordBytes = (std::strlen(c.bytes) + 1) / 3; // one offer, no time record
        test::LogCapture logs;
        test::AssertCapture asserts;
        AttackLog log;
        log.initRecorder();
        log.startRecord(180);
        uint64_t refused = 0;
        // Offers go on to twice the bound, so about half of them have to be refused. The first
        // check below asks for a quarter of all offers, which leaves a wide margin.
        for (uint64_t offered = 0; offered < 2ull * kMaxAttackLogBytes; offered += recordBytes)
            refused += c.record(log) ? 0 : 1;
        EXPECT_GT(refused, kMaxAttackLogBytes / 2 / recordBytes);
        EXPECT_LE(log.getDataSize(), kMaxAttackLogBytes - kEndReserveBytes);
        // The lower side of the limit: the log may not give up early. Less than two offers' worth
        // of room may be left when it closes.
        EXPECT_GT(log.getDataSize() + kEndReserveBytes + 2 * recordBytes, kMaxAttackLogBytes);
        EXPECT_TRUE(log.isClosed());
        EXPECT_EQ(asserts.count(), 0u);
        log.update(2.5f); // the end comes later, with its time record
        expectFinishedWithin(log);
        EXPECT_EQ(logs.countOf("records of the battle dropped"), 1u) << logs.text();
        EXPECT_EQ(logs.countOf("Fail to allocate"), 0u);
    }
}

// A record that does not fit the log's bound is refused whole, and the log takes no record after
// it but its end, however small: the bound met by a long path, by a short record that fills the
// rest, and by a short record whose time record does not fit. The end, however long after, still
// fits: whole minutes as far as the end's room holds them.
TEST_F(AttackLogTest, ARecordPastTheBoundIsRefusedWholeAndClosesTheLog) {
    // 32767 is the largest count a signed 16-bit field holds, and 23 + 2 * 32767 = 65557.
    const std::vector<math::Vec2> path(32767, math::Vec2(1.0f, -1.0f)); // 65557-byte records
    constexpr uint64_t kLimit = kMaxAttackLogBytes - kEndReserveBytes;  // what records may fill
    enum Way { byAPath, byAShortRecord, byATimeRecord };
    const struct {
        const char* name;
        Way way;
        float endGap;          // seconds from the last offered record to the finish
        double encodedAtLeast; // what the end's time records encode of the gap at least
    } cases[] = {{"a path, the end at once", byAPath, 0.0f, 0.0},
                 {"a short record, the end ten minutes later", byAShortRecord, 600.0f, 600.0},
                 {"a time record, the end hours later", byATimeRecord, 3 * 3600.0f,
                  60.0 * (kLongestReservedBattle / 60)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AttackLog log;
        log.initRecorder();
        log.startRecord(180);
        test::AssertCapture asserts;
        test::LogCapture logs;
        // Puts the header in place, so the room computed from here on shrinks by the records
        // alone.
        ASSERT_TRUE(log.unitAttack(1));
        // Long paths while one fits, a quarter of a second apart.
        const auto room = [&] { return kLimit - log.getDataSize(); };
        // The 3 is the time record of the quarter second before each path. For the two short ways
        // the loop stops one path earlier, which leaves them space to fill with 3-byte records.
        while (room() >= 3 + 65557 + (c.way == byAPath ? 0 : 65557)) {
            log.update(0.25f);
            ASSERT_TRUE(log.unitMove(10000, {0, 0}, path.data(), int(path.size()), 0.0f));
        }
        // This gap alone costs 3 bytes. For byAPath the loop has left less than 3 + 65557, so the
        // next path with its time record cannot fit.
        log.update(0.25f);
        if (c.way == byAShortRecord) { // 3 bytes each, no time between them
            ASSERT_TRUE(log.unitAttack(7));
            while (room() >= 3)
                ASSERT_TRUE(log.unitAttack(8));
        } else if (c.way == byATimeRecord) { // 3 to 5 bytes left
            ASSERT_TRUE(log.unitAttack(7));
            // Stops while 3 to 5 bytes are left: enough for an attack alone, but not for the
            // 3-byte time record that the millisecond below puts before it.
            while (room() >= 6)
                ASSERT_TRUE(log.unitAttack(8));
            log.update(0.001f);
        }
        // The filling must not have met the bound yet, or the refusal tested next would be caused
        // by the closed state and not by the size.
        ASSERT_FALSE(log.isClosed());
        const Bytes before = bytesOf(log);
        if (c.way == byAPath)
            EXPECT_FALSE(log.unitMove(10000, {0, 0}, path.data(), int(path.size()), 0.0f));
        else
            EXPECT_FALSE(log.unitAttack(9));
        EXPECT_TRUE(log.isClosed());
        EXPECT_EQ(bytesOf(log), before) << "the refused record left bytes";
        // Closed: a record that would fit alone is refused too.
        log.update(0.25f);
        EXPECT_FALSE(log.unitAttack(10));
        EXPECT_FALSE(log.unitTarget(10, 1, 2));
        EXPECT_EQ(bytesOf(log), before) << "a record after the refusal";
        EXPECT_EQ(asserts.count(), 0u);
        EXPECT_EQ(logs.countOf("Fail to allocate"), 0u);

        const double encodedBefore = encodedTime(withTrailer(bytesOf(log)));
        log.update(c.endGap);
        expectFinishedWithin(log);
        const double encodedEndGap = encodedTime(bytesOf(log)) - encodedBefore;
        EXPECT_GE(encodedEndGap, c.encodedAtLeast - 0.01);
        // The 0.5 covers the two quarter-second steps around the refusal, whose time may first be
        // written with the end; the rest is tolerance for rounding.
        EXPECT_LE(encodedEndGap, c.endGap + 0.5 + 0.01 + 0.01); // with the gaps around the refusal
        EXPECT_EQ(logs.countOf("records of the battle dropped"), 1u);
        EXPECT_EQ(logs.countOf("the battle ends there"), 1u);
        EXPECT_EQ(asserts.count(), 0u);
        // The replay ends with the records the log took: none after the refusal.
        const std::vector<std::string> calls = play(bytesOf(log), 1.0f, 4 * 3600.0f);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "onBattleEnd");
        for (const char* refused : {"onUnitAttack 9", "onUnitAttack 10", "onUnitTarget 10 1 2"})
            EXPECT_EQ(std::count(calls.begin(), calls.end(), refused), 0) << refused;
    }
}

} // namespace attack_log_test

namespace attack_log_test {

// Fills a recording log, at one instant, so that exactly `room` bytes are left for records below
// the end's reserve: long paths, then one of the length that leaves the rest.
void fillTo(AttackLog& log, uint64_t room) {
    static const std::vector<math::Vec2> path(32767, math::Vec2(1.0f, 1.0f)); // 23 + 2 n bytes
    const auto left = [&] { return kMaxAttackLogBytes - kEndReserveBytes - room - log.getDataSize(); };
    // Each path is sized to leave at least 27 bytes: with n = (d - 50) / 2 points it takes 23 +
    // 2n, at most d - 27. The loop therefore ends with 27 to 99 bytes left. No time passes, so no
    // time records disturb the count.
    for (uint64_t d = left(); d >= 100; d = left())
        ASSERT_TRUE(
            log.unitMove(10000, {0, 0}, path.data(), int(std::min<uint64_t>(32767, (d - 50) / 2)), 0.0f));
    // A move takes an odd number of bytes, 23 + 2n, so the rest must be odd too. From 28 left, an
    // attack makes it 25, and a move with one point fills that exactly. A point is always left to
    // write, which matters because a path of length 0 is refused.
    if (left() % 2 == 0) { // 3 bytes: what is left is odd
        ASSERT_TRUE(log.unitAttack(1));
    }
    ASSERT_TRUE(log.unitMove(10000, {0, 0}, path.data(), int((left() - 23) / 2), 0.0f));
    ASSERT_EQ(left(), 0u);
}

// The log's answer to whether records fit is what writing them does: at the bound, with the room
// left one byte short of them, just enough and one more, at once and after a gap that takes a time
// record, for one record and for two at one instant (a tower's durability, then its damage). An
// admit refused closes the log and writes nothing; one granted writes nothing either.
TEST_F(AttackLogTest, TheRoomAskedIsTheRoomAWriteFinds) {
    // bytes is the size of the listed records without a time record; the loop adds 3 for it where
    // there is a gap. It has to match what write() produces, as the pair at the end does with 4 +
    // 4 = 8.
    const struct {
        const char* name;
        std::initializer_list<LogAction> actions;
        uint64_t bytes;
        std::function<bool(AttackLog&)> write;
    } cases[] = {
        {"a spawn",
         {laSpawnOwnUnit},
         6,
         [](AttackLog& l) {
             return l.spawnUnit(0, 1, {2, 3}, false);
         }},
        {"a clone",
         {AttackLog::spawnAction(2, true)},
         6,
         [](AttackLog& l) {
             return l.spawnUnit(2, 1, {2, 3}, true);
         }},
        {"a technology",
         {AttackLog::techUseAction(0)},
         7,
         [](AttackLog& l) {
             return l.techUse(0, 1, {2, 3});
         }},
        {"a building's damage", {laBuildingDamage}, 4, [](AttackLog& l) { return l.buildingDamage(5, 20); }},
        {"a hero",
         {laHeroSpawn},
         6,
         [](AttackLog& l) {
             return l.heroSpawn(1, {2, 3});
         }},
        {"a durability and a damage",
         {laTowerDurability, laBuildingDamage},
         8,
         [](AttackLog& l) { return l.towerDurability(5, true) && l.buildingDamage(5, 20); }},
    };
    for (const auto& c : cases)
        for (const float gap : {0.0f, 0.002f})
            for (const int extra : {-1, 0, 1}) {
                // With extra at -1 the cast wraps round, and the unsigned sum still comes out one
                // less: 6 + 0 - 1 = 5.
                const uint64_t room = c.bytes + (gap > 0.0f ? 3 : 0) + uint64_t(int64_t(extra));
                SCOPED_TRACE(std::string(c.name) + (gap > 0.0f ? " after a gap" : "") + ", room " +
                             std::to_string(room));
                const bool fits = extra >= 0;
                // Two logs filled alike, because writing changes the first one and the admit has
                // to be tried on a log in the same state.
                AttackLog written, admitted;
                for (AttackLog* log : {&written, &admitted}) {
                    log->initRecorder();
                    log->startRecord(180);
                    fillTo(*log, room);
                    log->update(gap);
                }
                EXPECT_EQ(written.hasRoomFor(c.actions), fits);
                // numLogActions stands for no record, so the question is answered with yes however
                // little room is left.
                EXPECT_TRUE(written.hasRoomFor({numLogActions}));
                // For the pair, the write counts as fitting if both calls succeed. One byte short,
                // the durability alone would still fit, which is why the room for both is asked in
                // advance.
                EXPECT_EQ(c.write(written), fits) << "the write differs from the answer";
                const Bytes before = bytesOf(admitted);
                EXPECT_EQ(admitted.admit(c.actions), fits);
                // Bytes are compared after the gap, so this also shows that admit does not write
                // the pending time record ahead of the record it admits.
                EXPECT_EQ(bytesOf(admitted), before);
                EXPECT_EQ(admitted.isClosed(), !fits);
            }
}

// The other kinds of log take every admit and refuse none: one not started, and a player.
TEST_F(AttackLogTest, ALogThatRecordsNothingAdmitsEverything) {
    AttackLog idle;
    idle.initRecorder();
    EXPECT_TRUE(idle.admit({laSpawnOwnUnit}));
    AttackLog player;
    // The shortest whole log, the same records that finishing an empty recording writes: header,
    // battle end and log end, then the trailer.
    const Bytes log = withTrailer(unhex("12 00 00 34 43 0c 0e"));
    ASSERT_TRUE(player.initPlayer(reinterpret_cast<const char*>(log.data()), int(log.size())));
    EXPECT_TRUE(player.admit({laTechUse, laBuildingDamage}));
    EXPECT_FALSE(idle.isClosed());
    EXPECT_FALSE(player.isClosed());
}

} // namespace attack_log_test
