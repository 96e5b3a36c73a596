#include "sources/tools/game_tools/game_tools.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/vary.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/tools/indexed_name.h"
#include "sources/gameapi/profile/profile.h"

#include <array>
#include <cmath>
#include <string>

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

int rotationToIntRange(float angle, int count) {
    if (count < 1 || !std::isfinite(angle)) return 0;
    const float turns = angle / 2.0f / 3.1415927f;
    const float wrapped = turns - std::floor(turns);
    if (wrapped >= 1.0f) return 0; // a turn a rounding short of whole
    // In double, a fraction below 1 keeps the product below count for every int count.
    const int sector = int(double(wrapped) * double(count));
    return sector < count ? sector : count - 1;
}

int _loadAnimFrames(const char* nameFormat, int first, int last, bool pingPong, bool ignoreNonExistentMats,
                    AnimFramesError* error) {
    const auto addError = [error](const char* format, const char* text) {
        if (error) error->appendFormatTruncated(format, text);
    };
    std::string name;
    if (tools::formatIndexedName(nameFormat, 0, &name) < 0) {
        KIV_LOG_WARNING("_loadAnimFrames: '%s' is no frame name format\n",
                        nameFormat ? nameFormat : "(null)");
        addError("_loadAnimFrames() '%s' is no frame name format\n", nameFormat ? nameFormat : "(null)");
        return -1;
    }
    const int64_t from = first < 0 ? 1 : first;
    const int64_t to = last < 0 ? kMaxAnimFrames : last;
    const int64_t step = last < 0 || to >= from ? 1 : -1;
    std::array<Material*, kMaxAnimFrames> frames;
    int numFrames = 0;
    for (int64_t n = from; (step > 0 ? n <= to : n >= to) && numFrames < kMaxAnimFrames; n += step) {
        tools::formatIndexedName(nameFormat, int(n), &name);
        Material* material = Material::get(name.c_str());
        if (!material) {
            if (!ignoreNonExistentMats && last >= 0) {
                addError("_loadAnimFrames() Couldn't find material with name '%s'(ignoreNonExistentMats is "
                         "false)\n",
                         name.c_str());
                KIV_LOG_ERROR("Couldn't find material with name '%s'\n", name.c_str());
                KIV_REPORT_MSG(false, "mat || last < 0");
            }
            addError("_loadAnimFrames() Couldn't find material with name '%s'\n", name.c_str());
            break;
        }
        frames[size_t(numFrames++)] = material;
    }
    if (numFrames == 0) {
        if (error) error->appendTruncated("_loadAnimFrames() numFrames is zero.\n");
        return -1;
    }
    if (pingPong) {
        const int forward = numFrames;
        for (int i = forward - 2; i >= 0 && numFrames < kMaxAnimFrames; --i)
            frames[size_t(numFrames++)] = frames[size_t(i)];
        if (numFrames < 2 * forward - 1)
            KIV_LOG_WARNING("_loadAnimFrames: the way back of '%s' is cut at %d frames\n", nameFormat,
                            numFrames);
    }
    const int storage = AnimSprite::addFramesStorage(frames.data(), numFrames);
    if (storage < 0 && error)
        error->appendTruncated("_loadAnimFrames() Couldn't add frames to storage, limit is reached!\n");
    return storage;
}

} // namespace game_tools
