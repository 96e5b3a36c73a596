// The large own-base profile that the profile and star-base benchmarks decode and build.
#pragma once

#include "proto/profile_data.pb.h"

namespace bench {

// 400 buildings with processes, 64 garbage objects, 30 configs of 50 KB and 100 rewards.
game_logic::profile_data::ProfileData largeOwnBaseProfile();

} // namespace bench
