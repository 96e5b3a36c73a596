// Fuzzes the attack log's player: arbitrary bytes checked with validateReplay and played as a
// replay at a chosen speed and step, through a listener that reads every path point it is handed;
// when the data asks for it, checked once more where the replay stopped.
// Data may only raise non-fatal reports; a fatal assertion or a sanitizer report is a finding.
#include "native/core/assert.h"
#include "native/core/vary.h"
#include "sources/gameapi/logic/attack/attack_log.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace {

using gameAPI::AttackLog;

void stopOnFatal(const char*, int, const char*, bool fatal) {
    if (fatal) std::abort();
}

// Touches what it is given, so reads past the log show up.
class ReadingListener : public AttackLog::ReplayListener {
public:
    explicit ReadingListener(AttackLog* log) : mLog(log) {}
    int sum = 0;
#define KIV_TOUCH(name, params, ...)                                                                         \
    void name params override {                                                                              \
        sum += int(__VA_ARGS__);                                                                             \
    }
    KIV_TOUCH(onSpawnOwnUnit, (uint8_t g, int x, int y), g + x + y)
    KIV_TOUCH(onSpawnReinfUnit, (uint8_t g, int x, int y), g + x + y)
    KIV_TOUCH(onSpawnMercUnit, (uint8_t g, int x, int y), g + x + y)
    KIV_TOUCH(onSpawnDailyUnit, (uint8_t g, int x, int y), g + x + y)
    KIV_TOUCH(onSpawnClone, (uint8_t g, int x, int y), g + x + y)
    KIV_TOUCH(onUnitDamage, (int id, int p), id + p)
    KIV_TOUCH(onUnitRespawn, (int id), id)
    KIV_TOUCH(onUnitAnabiosis, (int id), id)
    KIV_TOUCH(onUnitDurability, (int id, bool f), id + f)
    KIV_TOUCH(onTowerDurability, (int id, bool f), id + f)
    KIV_TOUCH(onTowerAbsorbDamage, (int id), id)
    KIV_TOUCH(onUnitAbsorbDamage, (int id), id)
    KIV_TOUCH(onUnitReactivity, (int id, float v), id + (v > 0))
    KIV_TOUCH(onUnitReversibility, (int id), id)
    KIV_TOUCH(onUnitAttack, (int id), id)
    KIV_TOUCH(onUnitTarget, (int id, uint8_t kind, int target), id + kind + target)
    KIV_TOUCH(onUnitTargetCrit, (int id), id)
    KIV_TOUCH(onTowerTargetCrit, (int id, int v), id + v)
    KIV_TOUCH(onUnitBerserk, (int id), id)
    KIV_TOUCH(onTowerBerserk, (int id), id)
    KIV_TOUCH(onUnitQuantum, (int id), id)
    KIV_TOUCH(onUnitReflectDamage, (int id, int v), id + v)
    KIV_TOUCH(onTowerReflectDamage, (int id, int v), id + v)
    KIV_TOUCH(onTowerQuantum, (int id), id)
    KIV_TOUCH(onUnitShield, (int id, bool on), id + on)
    KIV_TOUCH(onHeroSpawn, (uint8_t type, int x, int y), type + x + y)
    KIV_TOUCH(onHeroSpawnAtPad, (int type), type)
    KIV_TOUCH(onHeroHealth, (int id, int p), id + p)
    KIV_TOUCH(onHeroAbility, (int id, uint8_t a, float, float, float), id + a)
    KIV_TOUCH(onHeroGoToPad, (int id), id)
    KIV_TOUCH(onHealEffect, (int id), id)
    KIV_TOUCH(onBuildingDamage, (int uid, int p), uid + p)
    KIV_TOUCH(onTowerTarget, (int uid, int target, bool unit), uid + target + unit)
    KIV_TOUCH(onTowerShoot, (int uid), uid)
    KIV_TOUCH(onTimeLeft, (float s), s > 0)
    KIV_TOUCH(onTechUse, (uint8_t army, uint8_t g, math::Vec2 p), army + g + (p.x > 0))
    KIV_TOUCH(onTechAction, (uint8_t kind, int target, bool f), kind + target + f)
    KIV_TOUCH(onTechUpdateBuff, (uint8_t a, int b, int c, int d), a + b + c + d)
    KIV_TOUCH(onTechFinish, (int id), id)
#undef KIV_TOUCH
    void onUnitMove(int id, math::Vec2, math::Vec2, const int8_t* points, int len, float) override {
        sum += id;
        for (int i = 0; i < 2 * len; ++i)
            sum += points[i];
    }
    void onBattleEnd() override {
        if (mLog->getStatus() == AttackLog::sPlaying) mLog->finishReplay();
    }

private:
    AttackLog* mLog;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        kiv_setAssertObserver(&stopOnFatal);
        vary::init();
        vary::QueueInfo info = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        return vary::createQueue(AttackLog::kQueue, info);
    }();
    (void)started;
    FuzzedDataProvider in(data, size);
    const int speed = in.ConsumeIntegralInRange(0, 5);
    const float step = in.ConsumeFloatingPointInRange(0.001f, 90.0f);
    const int battleTime = in.ConsumeIntegralInRange(-10, 400);
    const bool withListener = in.ConsumeBool();
    const bool validateAtEnd = in.ConsumeBool(); // also where the bytes hold no end record
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    AttackLog player;
    ReadingListener listener(&player);
    if (!player.initPlayer(bytes.data(), int(bytes.size()))) return 0;
    player.startReplay(battleTime);
    if (withListener) player.setReplayListener(&listener);
    player.setReplaySpeed(speed);
    for (int i = 0; i < 2000 && player.getStatus() == AttackLog::sPlaying; ++i)
        vary::update(step);
    if (validateAtEnd) player.validateReplay();
    return 0;
}
