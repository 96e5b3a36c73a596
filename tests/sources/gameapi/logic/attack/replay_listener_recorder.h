// A replay listener that writes down every call it hears as "onName arg arg ..." with the log
// time it heard it at, and, like the game's listener, finishes the replay on onBattleEnd.
#pragma once

#include "sources/gameapi/logic/attack/attack_log.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

// add() puts one entry in `calls` and one in `times` for a call heard, so the same index in both
// belongs to the same call. Tests compare the texts instead of setting up an expectation for each
// callback.
class RecordingReplayListener : public gameAPI::AttackLog::ReplayListener {
public:
    // Without a log the listener only records. The pointer is borrowed, so a log that is passed
    // must still exist when onBattleEnd comes.
    explicit RecordingReplayListener(gameAPI::AttackLog* log = nullptr) : mLog(log) {}
    std::vector<std::string> calls;
    std::vector<double> times; // the caller's clock when each call came
    // Nothing here advances it: the test sets it before each step, or the times all read 0.
    double now = 0.0;
    // Set to false, it leaves the replay open after onBattleEnd, for the test to finish.
    bool finishOnBattleEnd = true;

    // %g drops trailing zeros and keeps six significant digits: 3.0 becomes " 3", 0.5 becomes "
    // 0.5" and 1234567 becomes " 1.23457e+06", so large ids that differ only in their last digits
    // read the same.
    void add(const char* name, std::initializer_list<double> args) {
        std::string text = name;
        char number[32];
        for (double a : args) {
            std::snprintf(number, sizeof number, " %g", a);
            text += number;
        }
        calls.push_back(text);
        times.push_back(now);
    }

// The parameter list comes in its own parentheses so that its commas do not split the macro
// argument; what follows it goes to add(). Integers and bools are cast because a braced list of
// doubles refuses them as narrowing, while floats widen without a cast. A call onUnitDamage(5, 80)
// is recorded as "onUnitDamage 5 80".
#define KIV_HEAR(name, params, ...)                                                                          \
    void name params override {                                                                              \
        add(#name, {__VA_ARGS__});                                                                           \
    }
    KIV_HEAR(onSpawnOwnUnit, (uint8_t g, int x, int y), double(g), double(x), double(y))
    KIV_HEAR(onSpawnReinfUnit, (uint8_t g, int x, int y), double(g), double(x), double(y))
    KIV_HEAR(onSpawnMercUnit, (uint8_t g, int x, int y), double(g), double(x), double(y))
    KIV_HEAR(onSpawnDailyUnit, (uint8_t g, int x, int y), double(g), double(x), double(y))
    KIV_HEAR(onSpawnClone, (uint8_t g, int x, int y), double(g), double(x), double(y))
    KIV_HEAR(onUnitDamage, (int id, int p), double(id), double(p))
    KIV_HEAR(onUnitRespawn, (int id), double(id))
    KIV_HEAR(onUnitAnabiosis, (int id), double(id))
    KIV_HEAR(onUnitDurability, (int id, bool f), double(id), double(f))
    KIV_HEAR(onTowerDurability, (int id, bool f), double(id), double(f))
    KIV_HEAR(onTowerAbsorbDamage, (int id), double(id))
    KIV_HEAR(onUnitAbsorbDamage, (int id), double(id))
    KIV_HEAR(onUnitReactivity, (int id, float v), double(id), double(v))
    KIV_HEAR(onUnitReversibility, (int id), double(id))
    KIV_HEAR(onUnitAttack, (int id), double(id))
    KIV_HEAR(onUnitTarget, (int id, uint8_t kind, int target), double(id), double(kind), double(target))
    KIV_HEAR(onUnitTargetCrit, (int id), double(id))
    KIV_HEAR(onTowerTargetCrit, (int id, int v), double(id), double(v))
    KIV_HEAR(onUnitBerserk, (int id), double(id))
    KIV_HEAR(onTowerBerserk, (int id), double(id))
    KIV_HEAR(onUnitQuantum, (int id), double(id))
    KIV_HEAR(onUnitReflectDamage, (int id, int v), double(id), double(v))
    KIV_HEAR(onTowerReflectDamage, (int id, int v), double(id), double(v))
    KIV_HEAR(onTowerQuantum, (int id), double(id))
    KIV_HEAR(onUnitShield, (int id, bool on), double(id), double(on))
    KIV_HEAR(onHeroSpawn, (uint8_t type, int x, int y), double(type), double(x), double(y))
    KIV_HEAR(onHeroSpawnAtPad, (int type), double(type))
    KIV_HEAR(onHeroHealth, (int id, int p), double(id), double(p))
    KIV_HEAR(onHeroAbility, (int id, uint8_t a, float p1, float p2, float p3), double(id), double(a), p1, p2,
             p3)
    KIV_HEAR(onHeroGoToPad, (int id), double(id))
    KIV_HEAR(onHealEffect, (int id), double(id))
    KIV_HEAR(onBuildingDamage, (int uid, int p), double(uid), double(p))
    KIV_HEAR(onTowerTarget, (int uid, int target, bool unit), double(uid), double(target), double(unit))
    KIV_HEAR(onTowerShoot, (int uid), double(uid))
    KIV_HEAR(onTimeLeft, (float s), double(s))
    KIV_HEAR(onTechUse, (uint8_t army, uint8_t g, math::Vec2 p), double(army), double(g), p.x, p.y)
    KIV_HEAR(onTechAction, (uint8_t kind, int target, bool f), double(kind), double(target), double(f))
    KIV_HEAR(onTechUpdateBuff, (uint8_t a, int b, int c, int d), double(a), double(b), double(c), double(d))
    KIV_HEAR(onTechFinish, (int id), double(id))
#undef KIV_HEAR

    void onUnitMove(int id, math::Vec2 cur, math::Vec2 last, const int8_t* points, int len,
                    float angle) override {
        // The count and the angle come before the points, which are x, y pairs: with len 2 and
        // points 1, 2, 3, 4 the text ends in the count 2, the angle and then "1 2 3 4". The loop
        // extends the entry add() has just made, so `times` still gets one entry.
        add("onUnitMove", {double(id), cur.x, cur.y, last.x, last.y, double(len), angle});
        for (int i = 0; i < 2 * len; ++i)
            calls.back() += " " + std::to_string(int(points[i]));
    }
    void onBattleEnd() override {
        add("onBattleEnd", {});
        // The call is recorded first, so "onBattleEnd" is already in `calls` when finishReplay()
        // runs.
        if (mLog && finishOnBattleEnd) mLog->finishReplay();
    }

private:
    gameAPI::AttackLog* mLog;
};

} // namespace test
