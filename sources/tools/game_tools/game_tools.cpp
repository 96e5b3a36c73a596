#include "sources/tools/game_tools/game_tools.h"

#include "native/core/log.h"
#include "native/core/vary.h"
#include "sources/gameapi/profile/profile.h"

namespace game_tools {

namespace {

// Runs the profile's restart once and leaves the queue.
class GameRestartCaller : public Vary {
public:
    bool update(float) override {
        gScheduled = nullptr;
        gameAPI::profile::runRestartGameHook();
        return false;
    }
    void destroy() override { delete this; }
    ~GameRestartCaller() override {
        if (gScheduled == this) gScheduled = nullptr;
    }
    static GameRestartCaller* gScheduled;
};

GameRestartCaller* GameRestartCaller::gScheduled = nullptr;

} // namespace

void restartGame() {
    if (GameRestartCaller::gScheduled) return;
    auto* caller = new GameRestartCaller();
    if (!vary::add(caller, gameAPI::profile::kRootVaryQueue)) {
        KIV_LOG_ERROR("restartGame(): the root queue is missing, the game restarts at once.\n");
        delete caller;
        gameAPI::profile::runRestartGameHook();
        return;
    }
    GameRestartCaller::gScheduled = caller;
}

bool isRestartScheduled() {
    return GameRestartCaller::gScheduled != nullptr;
}

} // namespace game_tools
