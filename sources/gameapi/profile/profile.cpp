#include "sources/gameapi/profile/profile.h"

#include "native/core/assert.h"

namespace gameAPI {
namespace profile {

namespace {
StarBase* gStarBase = nullptr;
}

StarBase* getStarBase() {
    return gStarBase;
}

StarBase* getStarBaseChecked() {
    KIV_REPORT_MSG(gStarBase, "starBase");
    return gStarBase;
}

void setStarBase(StarBase* starBase) {
    gStarBase = starBase;
}

void releaseStarBase(const StarBase* starBase) {
    if (gStarBase == starBase) gStarBase = nullptr;
}

} // namespace profile
} // namespace gameAPI
