// The attack log. Recording: a 3-minute battle at 60 updates a second, 200 units each moving once
// a second on a 20-point path, with the timer's record every update, against encoding the same
// records by hand into a std::vector (target: at most 3 times as long). Both sides are timed over
// the same records: the log's finish (end records, digest, report, send) and both frees fall
// outside the timed part. Validation: playing a
// 4 MB log of long path records to its end, which checks its digest, against OpenSSL's MD5 of the
// same bytes (target: at most 1.5 times as long). The counters give the ratios.
#include "bench/targets.h"
#include "bench/star_base_bench_engine.h"
#include "sources/gameapi/logic/attack/attack_log.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using gameAPI::AttackLog;
namespace al = gameAPI::attack_log;

constexpr int kFrames = 180 * 60;
constexpr int kUnits = 200;
constexpr int kPathPoints = 20;

void startVary() {
    bench::makeVaryQueue(AttackLog::kQueue, {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"});
}

math::Vec2 gPath[kPathPoints];

bool moves(int frame, int unit) {
    return (frame + unit) % 60 == 0;
}

// Records the battle into the log, up to its finish.
void recordBattle(AttackLog& log) {
    log.initRecorder();
    log.startRecord(180);
    for (int frame = 0; frame < kFrames; ++frame) {
        log.update(1.0f / 60.0f);
        log.setTimeLeft(log.getTimeLeft());
        for (int unit = 0; unit < kUnits; ++unit)
            if (moves(frame, unit)) log.unitMove(10000 + unit, {1.0f, 2.0f}, gPath, kPathPoints, 0.5f);
    }
}

// The reference encoder: the same records appended field by field to a vector.
template <class T> void put(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

std::vector<uint8_t> encodeBattle() {
    std::vector<uint8_t> out;
    out.reserve(8192);
    double clock = 0.0, encoded = 0.0;
    float timeLeft = 180.0f;
    bool header = false;
    auto record = [&](uint8_t action) {
        if (!header) {
            header = true;
            put<uint8_t>(out, al::kFormatVersion);
            put<float>(out, timeLeft);
            encoded = clock;
        }
        double gap = clock - encoded;
        for (; gap >= 60.0; gap -= 60.0, encoded += 60.0)
            put<uint8_t>(out, al::laTime60s);
        if (gap >= 0.001) {
            const int ms = std::min(59999, int(gap * 1000.0 + 1e-6));
            put<uint8_t>(out, al::laTimeMs);
            put<uint16_t>(out, uint16_t(ms));
            encoded += ms / 1000.0;
        }
        put<uint8_t>(out, action);
    };
    for (int frame = 0; frame < kFrames; ++frame) {
        clock += 1.0f / 60.0f;
        timeLeft -= 1.0f / 60.0f;
        if (header) {
            record(al::laTimeLeft);
            put<int16_t>(out, int16_t(timeLeft));
        }
        for (int unit = 0; unit < kUnits; ++unit) {
            if (!moves(frame, unit)) continue;
            record(al::laUnitMove);
            put<int16_t>(out, int16_t(10000 + unit));
            put<float>(out, 1.0f), put<float>(out, 2.0f);
            put<float>(out, gPath[kPathPoints - 1].x), put<float>(out, gPath[kPathPoints - 1].y);
            put<int16_t>(out, 500);
            put<int16_t>(out, kPathPoints);
            for (const math::Vec2& p : gPath)
                put<int8_t>(out, int8_t(p.x)), put<int8_t>(out, int8_t(p.y));
        }
    }
    return out;
}

void recording(benchmark::State& state) {
    startVary();
    for (int i = 0; i < kPathPoints; ++i)
        gPath[i] = math::Vec2(float(i % 50), float(-i));
    std::vector<uint8_t> log;
    {
        AttackLog recorded;
        recordBattle(recorded);
        // Both sides encode the same records; the finish adds the end records and the trailer.
        const std::vector<uint8_t> reference = encodeBattle();
        if (recorded.getDataSize() != reference.size() ||
            std::memcmp(reference.data(), recorded.getData(), reference.size()) != 0) {
            state.SkipWithError("the reference encodes other bytes");
            return;
        }
        recorded.finishRecord();
        log.assign(recorded.getData(), recorded.getData() + recorded.getDataSize());
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration recorder{}, vector{};
    for (auto _ : state) {
        Clock::time_point start, end;
        {
            AttackLog recorded;
            start = Clock::now();
            recordBattle(recorded);
            end = Clock::now();
            benchmark::DoNotOptimize(recorded.getData());
            recorded.finishRecord();
        }
        recorder += end - start;
        const Clock::duration recorded = end - start;
        {
            start = Clock::now();
            const std::vector<uint8_t> encoded = encodeBattle();
            end = Clock::now();
            benchmark::DoNotOptimize(encoded.data());
        }
        vector += end - start;
        state.SetIterationTime(std::chrono::duration<double>(recorded + (end - start)).count());
    }
    bench::setTimePair(state, "recorder_ms", recorder, "vector_ms", vector, "recorder_over_vector");
    state.counters["log_bytes"] = double(log.size());
}

// A complete log of path records of the longest length (65,557 bytes each), as many as the log's
// bound holds: 63, 4 MB.
std::vector<uint8_t> bigLog() {
    std::vector<math::Vec2> path(32767, math::Vec2(1.0f, -1.0f));
    AttackLog log;
    log.initRecorder();
    log.startRecord(180);
    for (uint32_t i = 0; i < (al::kMaxAttackLogBytes - al::kEndReserveBytes - al::kHeaderSize) / 65557; ++i)
        log.unitMove(10000, {0, 0}, path.data(), int(path.size()), 0.0f);
    log.finishRecord();
    return std::vector<uint8_t>(log.getData(), log.getData() + log.getDataSize());
}

void validation(benchmark::State& state) {
    startVary();
    const std::vector<uint8_t> log = bigLog();
    using Clock = std::chrono::steady_clock;
    Clock::duration player{}, md5{};
    for (auto _ : state) {
        AttackLog replay;
        replay.initPlayer(reinterpret_cast<const char*>(log.data()), int(log.size()));
        const auto start = Clock::now();
        replay.startReplay(180); // validateReplay: one pass over the records, then the trailer
        replay.update(10.0f);    // plays every record
        const auto middle = Clock::now();
        unsigned char digest[MD5_DIGEST_LENGTH];
        EVP_Digest(log.data(), log.size() - al::kTrailerSize, digest, nullptr, EVP_md5(), nullptr);
        char text[33];
        for (int i = 0; i < MD5_DIGEST_LENGTH; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
        benchmark::DoNotOptimize(
            std::strcmp(text, reinterpret_cast<const char*>(log.data()) + log.size() - 33));
        const auto end = Clock::now();
        player += middle - start;
        md5 += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    bench::setTimePair(state, "validate_ms", player, "openssl_md5_ms", md5, "validate_over_md5");
    state.counters["log_bytes"] = double(log.size());
}

BENCHMARK(recording)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
BENCHMARK(validation)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

bool checkAttackLog(const bench::RecordingReporter& reporter) {
    const bool recorder =
        bench::checkAtMost("attack log: recording over a plain vector",
                           reporter.counterSamples("recording", "recorder_over_vector"), 3.0);
    const bool validate = bench::checkAtMost("attack log: validation over OpenSSL's MD5",
                                             reporter.counterSamples("validation", "validate_over_md5"), 1.5);
    return recorder && validate;
}
const bench::TargetRegistration kTargets(&checkAttackLog);

} // namespace
