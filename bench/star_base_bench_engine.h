// The engine modules under kiv_bench's benchmarks, started once per program: the benchmarks run
// in passes and in any selection, and a second start would drop the update queues that an
// earlier benchmark made and still uses.
#pragma once

#include "native/core/vary.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"

namespace bench {

// The engine a star base uses, over a scratch folder, with the test building kinds registered
// and every kind given thirteen level entries.
inline void startStarBaseEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    test::startStarBaseEngine("/tmp/star_base_bench_XXXXXX");
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    // The storages, mines and centres of the tests record their figures by uid, so that
    // storage-type builds have their storage.
    test::registerTestBuildingKinds(true);
    // Every kind has its level entries, as the server's configs give them.
    test::installBuildingLevels(13, 100);
}

// Starts the engine unless started, and makes the queue unless it exists.
inline void makeVaryQueue(int index, const vary::QueueInfo& info) {
    startStarBaseEngine();
    if (!vary::hasQueue(index)) vary::createQueue(index, info);
}

} // namespace bench
