// The engine modules under the star-base benchmarks, started once per program.
#pragma once

#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"
#include "bench/vary_start.h"

namespace bench {

// The engine a star base uses, over a scratch folder, with the test building kinds registered
// and every kind given thirteen level entries.
inline void startStarBaseEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    varyStarted() = true; // the engine starts it
    test::startStarBaseEngine("/tmp/star_base_bench_XXXXXX");
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    // The storages, mines and centres of the tests record their figures by uid, so that
    // storage-type builds have their storage.
    test::registerTestBuildingKinds(true);
    // Every kind has its level entries, as the server's configs give them.
    test::installBuildingLevels(13, 100);
}

} // namespace bench
