#include "native/media/sound/app_state.h"

#include <atomic>

namespace sound {

namespace {
std::atomic<ActiveQuery> gQuery{nullptr};
}

void setActiveQuery(ActiveQuery query) {
    gQuery = query;
}

bool isAppActive() {
    const ActiveQuery query = gQuery;
    return !query || query();
}

} // namespace sound
