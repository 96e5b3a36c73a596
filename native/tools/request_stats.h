// The timing record of one network request, filled by the transfer layer when it finishes.
#pragma once

#include <cstdint>

namespace network_stream {

struct RequestStats {
    bool valid = false;  // the figures below were read
    int32_t lookup = -1; // milliseconds for each phase
    int32_t connect = -1;
    int32_t appConnect = -1;
    int32_t preTransfer = -1;
    int32_t startTransfer = -1;
    int32_t endTransfer = -1;
    int32_t total = -1;
    int32_t downloadSpeed = -1; // bytes per second
    int32_t uploadSpeed = -1;
};

} // namespace network_stream
