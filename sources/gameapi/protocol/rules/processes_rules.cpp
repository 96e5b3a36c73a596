#include "sources/gameapi/protocol/rules/processes_rules.h"

#include "proto/processes.pb.h"

namespace gameAPI {
namespace processes {

ProcessTiming timingFromProto(const game_logic::processes::ProcessData& data) {
    ProcessTiming timing;
    timing.elapsed = float(data.elapsed_time());
    timing.duration = data.duration();
    timing.hasDrone = data.has_drone_uid();
    timing.droneUID = timing.hasDrone ? data.drone_uid() : 0;
    return timing;
}

float remainingTime(float elapsed, uint32_t duration) {
    const float total = float(duration);
    // Written so that a NaN elapsed time gives the whole duration, never a NaN.
    if (!(elapsed > 0)) return total;
    if (elapsed >= total) return 0;
    return total - elapsed;
}

bool isFinished(float elapsed, uint32_t duration) {
    return elapsed >= float(duration);
}

int64_t productionStartTime(const game_logic::processes::ProcessData& data, int64_t serverNow) {
    return data.has_start_time() ? int64_t(data.start_time()) : serverNow;
}

} // namespace processes
} // namespace gameAPI
