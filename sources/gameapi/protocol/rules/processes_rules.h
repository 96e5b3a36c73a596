// Timing of the star base's timed processes as the server reports it.
#pragma once

#include <cstdint>

namespace game_logic::processes {
class ProcessData;
} // namespace game_logic::processes

namespace gameAPI {
namespace processes {

// What a restored process takes from the server: elapsed seconds, full duration, working drone.
struct ProcessTiming {
    float elapsed = 0;
    uint32_t duration = 0;
    bool hasDrone = false;
    uint32_t droneUID = 0;
};

// The timing of a research, upgrade, repair or removal process (fields 2, 3 and 8).
ProcessTiming timingFromProto(const game_logic::processes::ProcessData& data);
// Seconds left: the duration less the elapsed time, kept between 0 and the duration.
float remainingTime(float elapsed, uint32_t duration);
// A process is finished once its elapsed time reaches or passes its duration.
bool isFinished(float elapsed, uint32_t duration);
// The server time a production process keeps: field 7 when present, else the current server time.
int64_t productionStartTime(const game_logic::processes::ProcessData& data, int64_t serverNow);

} // namespace processes
} // namespace gameAPI
