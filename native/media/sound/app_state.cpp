/*
 * Holds the query in a slot and copies it to a local before the null test and the call, so both
 * work on one value.
 */
#include "native/core/seams.h"
#include "native/media/sound/app_state.h"

#include <atomic>

namespace sound {

namespace {
seams::Slot<ActiveQuery> gQuery({"sound::setActiveQuery", seams::kProgram, seams::kStart,
                                 "the application core (app::init)"});
}

void setActiveQuery(ActiveQuery query) {
    gQuery = query;
}

bool isAppActive() {
    const ActiveQuery query = gQuery;
    return !query || query();
}

} // namespace sound
