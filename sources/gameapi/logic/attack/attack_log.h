// The attack log: a compact byte record of every battle event. In an attack it records and
// streams its new bytes to the server about once a second ("attack_log" actions); in a replay it
// plays a recorded log back against time into a ReplayListener. The byte format is in
// attack_log_format.h. The log lives in Vary queue 14 while it records or plays.
#pragma once

#include "native/core/vary.h"
#include "native/math/vec.h"
#include "native/tools/memory_buffer.h"
#include "sources/gameapi/logic/attack/attack_log_format.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gameAPI {

class AttackLog : public Vary {
public:
    enum Mode { modeRecorder = 0, modePlayer, numModes };
    enum Status { sInitial = 0, sRecording, sPlaying, sFinished, numStatuses };
    using LogAction = attack_log::LogAction;
    static constexpr int kQueue = 14; // GAME_ATTACK_LOG_QUEUE
    // The records one frame of a replay plays at most; the rest wait for the next frame, in
    // order. The figure is the largest burst a battle records at one instant: every spawn it can
    // record, each once. Those are each army's drop (the four army kinds and the own army of each
    // of the five star ports, 84 x 84 units each: AttackInfo::kMaxArmyUnits), one clone for each
    // technology use (84 x 84: AttackInfo::kMaxArmyTechUses) and every hero with its clones (3
    // kinds of 256: HeroesInventory::kMaxLoadedHeroesPerType). Other records are not bounded by
    // the spawns, but a log holds at most attack_log::kMaxAttackLogBytes, each record one byte at
    // least, so a replay carries records over for some sixty frames at most.
    static constexpr int kReplaySpawnArmies = 4 + 5;
    static constexpr int kReplayGridCells = 84 * 84;
    static constexpr int kReplayHeroes = 3 * 256;
    static constexpr int kMaxReplayRecordsPerFrame =
        (kReplaySpawnArmies + 1) * kReplayGridCells + kReplayHeroes;

    // What a replay drives: one operation per replayed record. Coordinates of spawns arrive as
    // the int16 they were written as; the point bytes of onUnitMove are (int8 x, int8 y) pairs
    // inside the log, valid during the call only.
    class ReplayListener {
    public:
        virtual void onSpawnOwnUnit(uint8_t group, int x, int y) = 0;
        virtual void onSpawnReinfUnit(uint8_t group, int x, int y) = 0;
        virtual void onSpawnMercUnit(uint8_t group, int x, int y) = 0;
        virtual void onSpawnDailyUnit(uint8_t group, int x, int y) = 0;
        virtual void onSpawnClone(uint8_t group, int x, int y) = 0;
        virtual void onUnitDamage(int unitId, int percent) = 0;
        virtual void onUnitRespawn(int unitId) = 0;
        virtual void onUnitAnabiosis(int unitId) = 0;
        virtual void onUnitDurability(int unitId, bool flag) = 0;
        virtual void onTowerDurability(int towerUid, bool flag) = 0;
        virtual void onTowerAbsorbDamage(int towerUid) = 0;
        virtual void onUnitAbsorbDamage(int unitId) = 0;
        virtual void onUnitReactivity(int unitId, float value) = 0;
        virtual void onUnitReversibility(int unitId) = 0;
        virtual void onUnitAttack(int unitId) = 0;
        virtual void onUnitMove(int unitId, math::Vec2 curPos, math::Vec2 lastPoint, const int8_t* points,
                                int pathLen, float angle) = 0;
        virtual void onUnitTarget(int unitId, uint8_t targetKind, int targetId) = 0;
        virtual void onUnitTargetCrit(int unitId) = 0;
        virtual void onTowerTargetCrit(int towerUid, int value) = 0;
        virtual void onUnitBerserk(int unitId) = 0;
        virtual void onTowerBerserk(int towerUid) = 0;
        virtual void onUnitQuantum(int unitId) = 0;
        virtual void onUnitReflectDamage(int unitId, int value) = 0;
        virtual void onTowerReflectDamage(int towerUid, int value) = 0;
        virtual void onTowerQuantum(int towerUid) = 0;
        virtual void onUnitShield(int unitId, bool on) = 0;
        virtual void onHeroSpawn(uint8_t heroType, int x, int y) = 0;
        virtual void onHeroSpawnAtPad(int heroType) = 0;
        virtual void onHeroHealth(int heroId, int percent) = 0;
        virtual void onHeroAbility(int heroId, uint8_t ability, float p1, float p2, float p3) = 0;
        virtual void onHeroGoToPad(int heroId) = 0;
        virtual void onHealEffect(int id) = 0;
        virtual void onBuildingDamage(int uid, int percent) = 0;
        virtual void onTowerTarget(int towerUid, int targetId, bool targetIsUnit) = 0;
        virtual void onTowerShoot(int towerUid) = 0;
        virtual void onTimeLeft(float seconds) = 0;
        virtual void onTechUse(uint8_t armyType, uint8_t group, math::Vec2 position) = 0;
        virtual void onTechAction(uint8_t kind, int targetId, bool flag) = 0;
        virtual void onTechUpdateBuff(uint8_t a, int b, int c, int d) = 0;
        virtual void onTechFinish(int techId) = 0;
        virtual void onBattleEnd() = 0;

    protected:
        ~ReplayListener() = default; // the log never deletes its listener
    };

    AttackLog();
    ~AttackLog() override;
    AttackLog(const AttackLog&) = delete;
    AttackLog& operator=(const AttackLog&) = delete;

    bool update(float dt) override; // always true
    void destroy() override {}      // a member of its owner

    // Recorder.
    bool initRecorder();
    bool startRecord(int timeLeft);
    bool finishRecord(); // end records, trailer, the rest sent at once
    bool setTimeLeft(float seconds);
    float getTimeLeft() const { return mTimeLeft; }
    float getStartTimeLeft() const { return mStartTimeLeft; }
    // A record was refused (past attack_log::kMaxAttackLogBytes, or not written): the log takes
    // its end records only, attack actions are refused from then on, and the battle ends there.
    bool isClosed() const { return mClosed; }
    int getMode() const { return mMode; }
    int getStatus() const { return mStatus; }

    // Room for records, asked before an operation that will write them changes the model or sends
    // anything, so that what the model and the server hold never passes what the replay plays.
    // hasRoomFor: whether records of these actions (without points), written now one after
    // another, would all be taken; the measure every record is written by. admit: true when the
    // log would take them, or while it takes no records (not started, a player); otherwise it
    // refuses them as it refuses a record past its bound (it closes: the battle ends there) and the
    // operation is refused whole. numLogActions stands for no record.
    bool hasRoomFor(std::initializer_list<LogAction> actions) const;
    bool admit(std::initializer_list<LogAction> actions);
    // The record a spawn or a technology use writes; numLogActions when it writes none.
    static LogAction spawnAction(int armyType, bool isClone);
    static LogAction techUseAction(int armyType);

    // Recording operations: true when the record was written whole, or while not started; false
    // once the log is closed.
    bool spawnUnit(int armyType, int group, math::Vec2 position, bool isClone);
    bool unitDamage(int unitId, int percent); // percent clamped to -100..100
    bool unitAttack(int unitId);
    bool unitMove(int unitId, math::Vec2 curPos, const math::Vec2* path, int pathLen, float angle);
    bool unitTarget(int unitId, int targetKind, int targetId);
    bool buildingDamage(int uid, int percent); // percent clamped to -100..100
    bool towerTarget(int towerUid, int targetId, bool targetIsUnit);
    bool towerShoot(int towerUid);
    bool unitShield(int unitId, bool active);
    bool techUse(int armyType, int group, math::Vec2 position); // own army only
    bool techAction(int kind, int targetId, bool flag);
    bool techUpdateBuff(int a, int b, int c, int d);
    bool techFinish(int techId);
    bool unitRespawn(int unitId);
    bool unitAnabiosis(int unitId);
    bool unitTargetCrit(int unitId);
    bool unitStartBerserkEffect(int unitId);
    bool unitStartQuantumEffect(int unitId);
    bool unitAbsorbDamage(int unitId);
    bool unitStartReversibility(int unitId);
    bool unitDurability(int unitId, bool flag);
    bool unitStartReactivity(int unitId, float value);
    bool unitReflectDamage(int unitId, int value);
    bool heroSpawn(int heroType, math::Vec2 position);
    bool heroHealth(int heroId, int percent); // percent clamped to 0..100
    bool heroAbility(int heroId, int ability, float p1, float p2, float p3);
    bool heroGoToHeroPad(int heroId);
    bool healEffect(int id);
    bool heroSpawnAtPad(int heroType);
    bool towerDurability(int uid, bool flag);
    bool towerReflectDamage(int uid, int value);
    bool towerTargetCrit(int uid, int value);
    bool towerAbsorbDamage(int uid);
    bool towerStartQuantumEffect(int uid);
    bool towerStartBerserkEffect(int uid);

    // Player.
    bool initPlayer(const char* data, int dataSize);
    bool startReplay(int battleTime);
    void setReplayListener(ReplayListener* listener);
    ReplayListener* getReplayListener() const { return mListener; }
    void setReplaySpeed(int speed); // 1..4, applied as the game speed
    int getReplaySpeed() const { return mReplaySpeed; }
    bool finishReplay();
    void processReplay(float dt); // plays the records that are due, up to kMaxReplayRecordsPerFrame
    // Checks the whole log in one pass: every record up to the end record complete, then the
    // trailer's size and digest. startReplay calls it; a log that fails plays nothing.
    bool validateReplay();

    // The log's bytes: written so far (recorder) or the copy being played.
    const uint8_t* getData() const { return mActionBuffer.getBuffer(); }
    uint32_t getDataSize() const;
    uint32_t getSentBytes() const { return mSentBytes; }

private:
    bool _record(int action, const double* values, int count, const int8_t* points = nullptr);
    bool _record(int action, std::initializer_list<double> values) {
        return _record(action, values.begin(), int(values.size()));
    }
    enum WriteResult { wrWritten, wrDropped, wrFailed };
    WriteResult _writeRecord(int action, const double* values, int count, const int8_t* points);
    // Where a record of that many bytes (code, arguments and points) would go now, followed by
    // `following` bytes of records written at the same instant.
    struct Room {
        bool fits = false;
        bool first = false;   // the header goes before it
        uint64_t minutes = 0; // minute records before it
        bool millis = false;  // a millisecond record before it
        bool dropGap = false; // an end record of a full log: the rest of the gap is not recorded
        uint64_t need = 0;    // its bytes with the header and time records
        double gap = 0.0;     // the time since the records so far
    };
    Room _measure(int action, uint64_t recordBytes, uint64_t following) const;
    void _close();
    void _reportDropped();
    bool _guardRecording(bool* result) const;
    bool _updateSendTimer(float dt);
    bool _sendNewData();
    bool _handOverUnsent(); // false when the protocol did not take the bytes
    void _playRecord(const attack_log::Record& record);
    void _endUnexpectedly();
    bool _checkLog();

    int mMode = numModes;
    int mStatus = numStatuses;
    float mStartTimeLeft = 0.0f;
    double mClock = 0.0;
    float mSendTimer = 0.0f;
    MemoryBuffer mActionBuffer;
    double mLastRecordTime = 0.0; // the time the records so far encode, on the clock's scale
    uint32_t mSentBytes = 0;
    ReplayListener* mListener = nullptr;
    uint8_t mFormatVersion = 0;
    int mReplaySpeed = 1;
    double mNextActionTime = 0.0;
    bool mTimerRecorded = false;
    float mTimeLeft = 0.0f;
    bool mEndReported = false;
    std::vector<int8_t> mLongPath; // the points of a path longer than 64
    uint64_t mDroppedRecords = 0;  // records refused, the first one closing the log; said once
    bool mClosed = false;
    uint32_t mClosedAt = 0; // the log's size when it closed
};

} // namespace gameAPI
